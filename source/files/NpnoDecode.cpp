// Decoding the predictive-coded strokes of Nord Piano Library files.
#include "files/NpnoFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace npno
{
namespace
{
// Fixed polynomial predictors of order 0..4.
constexpr std::int32_t kPredictors[5][4] = {
    { 0, 0, 0, 0 },
    { 1, 0, 0, 0 },
    { 2, -1, 0, 0 },
    { 3, -3, 1, 0 },
    { 4, -6, 4, -1 },
};

// Predictor history of one channel, newest first; plain scalars so it stays in registers.
struct History
{
    std::uint32_t h0, h1, h2, h3;
};

template <int Order>
inline std::uint32_t next (History& h, std::uint32_t residual)
{
    // The predictor works modulo 2^32 as the format defines it; unsigned arithmetic
    // keeps the wrap defined.
    std::uint32_t sample = residual;
    if constexpr (Order >= 1) sample += (std::uint32_t) kPredictors[Order][0] * h.h0;
    if constexpr (Order >= 2) sample += (std::uint32_t) kPredictors[Order][1] * h.h1;
    if constexpr (Order >= 3) sample += (std::uint32_t) kPredictors[Order][2] * h.h2;
    if constexpr (Order >= 4) sample += (std::uint32_t) kPredictors[Order][3] * h.h3;
    h.h3 = h.h2;
    h.h2 = h.h1;
    h.h1 = h.h0;
    h.h0 = sample;
    return sample;
}

// Reads 64 bits at a word index of the block's words, lowest word first.
inline std::uint64_t load64 (const std::uint16_t* words)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        std::uint64_t v;
        std::memcpy (&v, words, sizeof (v));
        return v;
    }
    else
    {
        return (std::uint64_t) words[0] | ((std::uint64_t) words[1] << 16) | ((std::uint64_t) words[2] << 32)
               | ((std::uint64_t) words[3] << 48);
    }
}

// The payload is one little-endian bit stream over its 16-bit words, which the caller
// has turned into host order (and padded by four zero words). Every sample is read at
// its own bit position, so reads do not wait on each other; a sample of up to 31 bits
// at a shift of up to 15 always fits the 64 bits read.
template <int Order, int Channels>
void decodeFrames (const std::uint16_t* words, int width, std::uint32_t (&state)[2][4],
                   std::int32_t* const (&out)[2], std::size_t count)
{
    const std::uint32_t sign = std::uint32_t (1) << (width - 1);
    const std::uint64_t mask = (std::uint64_t (1) << width) - 1;
    std::size_t position = 0;

    const auto take = [&]
    {
        const auto raw = (std::uint32_t) ((load64 (words + (position >> 4)) >> (position & 15)) & mask);
        position += (std::size_t) width;
        return (raw ^ sign) - sign; // sign-extended
    };

    History left { state[0][0], state[0][1], state[0][2], state[0][3] };
    History right { state[1][0], state[1][1], state[1][2], state[1][3] };
    std::int32_t* const out0 = out[0];
    std::int32_t* const out1 = out[1];

    for (std::size_t n = 0; n < count; ++n)
    {
        out0[n] = (std::int32_t) next<Order> (left, take());
        if constexpr (Channels == 2)
            out1[n] = (std::int32_t) next<Order> (right, take());
    }

    state[0][0] = left.h0, state[0][1] = left.h1, state[0][2] = left.h2, state[0][3] = left.h3;
    state[1][0] = right.h0, state[1][1] = right.h1, state[1][2] = right.h2, state[1][3] = right.h3;
}

template <int Channels>
void decodeBlock (int order, const std::uint16_t* payload, int width, std::uint32_t (&state)[2][4],
                  std::int32_t* const (&out)[2], std::size_t count)
{
    switch (order)
    {
        case 0: decodeFrames<0, Channels> (payload, width, state, out, count); break;
        case 1: decodeFrames<1, Channels> (payload, width, state, out, count); break;
        case 2: decodeFrames<2, Channels> (payload, width, state, out, count); break;
        case 3: decodeFrames<3, Channels> (payload, width, state, out, count); break;
        default: decodeFrames<4, Channels> (payload, width, state, out, count); break;
    }
}

// The stroke's blocks in order. The sink gives the place for the next frames of each
// channel (sink.at (n, take, at)), takes them when they are decoded (sink.took) and
// clears what lies behind frame n on failure (sink.clearFrom). It has sized its
// output to the stroke's frames before.
template <class Sink>
bool decodeBlocks (const std::uint8_t* data, std::size_t size, const Header& header, const StrokeInfo& stroke,
                   Sink& sink, std::string& error)
{
    const int channels = header.channels == 2 ? 2 : 1;
    const std::int64_t words = header.blockWords;

    std::uint32_t state[2][4] {};
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < 4; ++k)
            state[c][k] = (std::uint32_t) stroke.history[c][k];

    const std::string index = std::to_string (stroke.index);
    std::vector<std::uint16_t> hostWords; // one block's payload words in host order
    const std::uint64_t blockBytes = words > 1 ? 2 * (std::uint64_t) words : 0;
    const std::uint64_t available = data != nullptr && stroke.dataOffset <= size ? size - stroke.dataOffset : 0;
    std::size_t n = 0;

    const auto fail = [&] (std::string message)
    {
        sink.clearFrom (n);
        error = std::move (message);
        return false;
    };

    for (std::int64_t j = 0; j < stroke.blocks; ++j)
    {
        // Checked by subtraction so no sum can wrap past the end of the image.
        if (blockBytes == 0 || data == nullptr || stroke.dataOffset > size
            || available / blockBytes < (std::uint64_t) (j + 1))
        {
            return fail ("Stroke data runs past the end of the file.");
        }

        const std::uint8_t* block = data + stroke.dataOffset + blockBytes * (std::uint64_t) j;
        const int code = block[1];
        const int width = code & 31;

        if (code > 159 || width == 0)
        {
            return fail ("Bad block header in stroke " + index);
        }

        const std::int64_t slots = (16 * words - 16) / (channels * width);
        if (slots <= 64)
            continue;

        const std::size_t inBlock = (std::size_t) (slots - 64);
        const std::size_t remaining = stroke.frames - n;
        const std::size_t take = inBlock < remaining ? inBlock : remaining;

        // Only the words the decoded frames use, in host order, plus the zero padding
        // the 64-bit reads may touch.
        const std::size_t used = (take * (std::size_t) channels * (std::size_t) width + 15) / 16;
        if (hostWords.size() < used + 4)
        {
            try
            {
                hostWords.resize (used + 4);
            }
            catch (const std::bad_alloc&)
            {
                return fail ({});
            }
        }
        const std::uint8_t* payload = block + 2;
        for (std::size_t w = 0; w < used; ++w)
            hostWords[w] = (std::uint16_t) ((payload[2 * w] << 8) | payload[2 * w + 1]);
        std::fill_n (hostWords.begin() + (std::ptrdiff_t) used, 4, 0);

        std::int32_t* at[2] {};
        if (! sink.at (n, take, at))
            return fail ({});
        if (channels == 2)
            decodeBlock<2> (code >> 5, hostWords.data(), width, state, at, take);
        else
            decodeBlock<1> (code >> 5, hostWords.data(), width, state, at, take);
        sink.took (n, take);

        n += take;

        if (inBlock > remaining)
        {
            return fail ("Stroke " + index + " holds more frames than its directory says");
        }
    }

    if (n != stroke.frames)
    {
        return fail ("Stroke " + index + " decoded " + std::to_string (n) + " frames, directory says "
                     + std::to_string (stroke.frames));
    }

    return true;
}

// Frames straight into the caller's 32-bit vectors.
struct WideSink
{
    std::vector<std::int32_t> (&out)[2];
    int channels;

    bool at (std::size_t n, std::size_t, std::int32_t* (&to)[2])
    {
        to[0] = out[0].data() + n;
        to[1] = channels == 2 ? out[1].data() + n : nullptr;
        return true;
    }
    void took (std::size_t, std::size_t) {}
    void clearFrom (std::size_t n)
    {
        for (int c = 0; c < channels; ++c)
            std::fill (out[c].begin() + (std::ptrdiff_t) n, out[c].end(), 0);
    }
};

// Frames through a block-sized 32-bit scratch into 16-bit vectors, with their extremes:
// the scratch stays in the cache, where a whole stroke in 32 bits would not.
struct NarrowSink
{
    std::vector<std::int16_t>* const out[2];
    std::vector<std::int32_t> (&scratch)[2];
    int channels;
    std::int32_t lowest = 0, highest = 0;

    bool at (std::size_t, std::size_t take, std::int32_t* (&to)[2])
    {
        for (int c = 0; c < channels; ++c)
        {
            if (scratch[c].size() < take)
            {
                try
                {
                    scratch[c].resize (take);
                }
                catch (const std::bad_alloc&)
                {
                    return false;
                }
            }
            to[c] = scratch[c].data();
        }
        return true;
    }
    void took (std::size_t n, std::size_t take)
    {
        for (int c = 0; c < channels; ++c)
        {
            const std::int32_t* const in = scratch[c].data();
            std::int16_t* const o = out[c]->data() + n;
            // Extremes in 32 bits, then the narrowed copy, from the block still in the
            // cache; each loop on its own vectorises. A value that does not fit shows in
            // the extremes, and the caller decodes again.
            std::int32_t low = lowest, high = highest;
            for (std::size_t k = 0; k < take; ++k)
            {
                low = std::min (low, in[k]);
                high = std::max (high, in[k]);
            }
            lowest = low;
            highest = high;
            for (std::size_t k = 0; k < take; ++k)
                o[k] = (std::int16_t) in[k];
        }
    }
    void clearFrom (std::size_t n)
    {
        for (int c = 0; c < channels; ++c)
            std::fill (out[c]->begin() + (std::ptrdiff_t) n, out[c]->end(), (std::int16_t) 0);
    }
};

// Sized, not cleared: a reused vector keeps an older stroke's samples until they are
// overwritten, and a failure clears whatever lies behind the last decoded frame.
template <class Sample>
bool sizeFor (std::vector<Sample>& first, std::vector<Sample>& second, int channels, std::size_t frames,
              std::string& error)
{
    try
    {
        first.resize (frames);
        if (channels == 2)
            second.resize (frames);
        else
            second.clear();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        // No message of its own: the loader reports the stroke as not decodable.
        error.clear();
        return false;
    }
}
} // namespace

bool decodeStroke (const std::uint8_t* data, std::size_t size, const Header& header,
                   const StrokeInfo& stroke, std::vector<std::int32_t> (&out)[2], std::string& error)
{
    const int channels = header.channels == 2 ? 2 : 1;
    if (! sizeFor (out[0], out[1], channels, stroke.frames, error))
        return false;
    WideSink sink { out, channels };
    return decodeBlocks (data, size, header, stroke, sink, error);
}

bool decodeStroke16 (const std::uint8_t* data, std::size_t size, const Header& header, const StrokeInfo& stroke,
                     std::vector<std::int16_t>& left, std::vector<std::int16_t>& right, std::int64_t& peak,
                     std::vector<std::int32_t> (&scratch)[2], std::string& error)
{
    peak = 0;
    const int channels = header.channels == 2 ? 2 : 1;
    if (! sizeFor (left, right, channels, stroke.frames, error))
        return false;
    NarrowSink sink { { &left, &right }, scratch, channels };
    const bool decoded = decodeBlocks (data, size, header, stroke, sink, error);
    // The magnitude in 64 bits: that of the most negative 32-bit sample does not fit 32.
    peak = std::max (-(std::int64_t) sink.lowest, (std::int64_t) sink.highest);
    return decoded;
}
} // namespace npno
