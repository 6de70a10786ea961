#include "files/NpnoFile.h"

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

// Reads the payload as one little-endian bit stream over big-endian 16-bit words.
// It never fetches a word past the payload: callers ask for at most the bits that
// the payload holds.
struct BitReader
{
    const std::uint8_t* word;
    std::uint64_t acc = 0;
    int bits = 0;

    explicit BitReader (const std::uint8_t* payload) : word (payload) {}

    std::uint32_t take (int width)
    {
        while (bits < width)
        {
            acc |= (std::uint64_t) ((std::uint32_t (word[0]) << 8) | word[1]) << bits;
            word += 2;
            bits += 16;
        }

        const auto value = (std::uint32_t) (acc & ((std::uint64_t (1) << width) - 1));
        acc >>= width;
        bits -= width;
        return value;
    }
};

// The predictor works modulo 2^32, as the format does; unsigned arithmetic keeps that defined.
template <int Order>
inline std::uint32_t predict (const std::uint32_t* h)
{
    std::uint32_t sum = 0;
    for (int k = 0; k < Order; ++k)
        sum += (std::uint32_t) kPredictors[Order][k] * h[k];
    return sum;
}

template <int Order>
void decodeFrames (BitReader& bits, int width, int channels, std::uint32_t (&state)[2][4],
                   std::vector<std::int32_t> (&out)[2], std::size_t first, std::size_t count)
{
    const std::uint32_t sign = std::uint32_t (1) << (width - 1);

    for (std::size_t n = first; n < first + count; ++n)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* h = state[c];
            const std::uint32_t residual = (bits.take (width) ^ sign) - sign; // sign-extended
            const std::uint32_t sample = residual + predict<Order> (h);
            h[3] = h[2];
            h[2] = h[1];
            h[1] = h[0];
            h[0] = sample;
            out[c][n] = (std::int32_t) sample;
        }
    }
}
} // namespace

bool decodeStroke (const std::uint8_t* data, std::size_t size, const Header& header,
                   const StrokeInfo& stroke, std::vector<std::int32_t> (&out)[2], std::string& error)
{
    const int channels = header.channels == 2 ? 2 : 1;
    const std::int64_t words = header.blockWords;

    try
    {
        out[0].assign (stroke.frames, 0);
        if (channels == 2)
            out[1].assign (stroke.frames, 0);
        else
            out[1].clear();
    }
    catch (const std::bad_alloc&)
    {
        // No message of its own: the loader reports the stroke as not decodable.
        error.clear();
        return false;
    }

    std::uint32_t state[2][4] {};
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < 4; ++k)
            state[c][k] = (std::uint32_t) stroke.history[c][k];

    const std::string index = std::to_string (stroke.index);
    const std::uint64_t blockBytes = words > 1 ? 2 * (std::uint64_t) words : 0;
    const std::uint64_t available = data != nullptr && stroke.dataOffset <= size ? size - stroke.dataOffset : 0;
    std::size_t n = 0;

    for (std::int64_t j = 0; j < stroke.blocks; ++j)
    {
        // Checked by subtraction so no sum can wrap past the end of the image.
        if (blockBytes == 0 || data == nullptr || stroke.dataOffset > size
            || available / blockBytes < (std::uint64_t) (j + 1))
        {
            error = "Stroke data runs past the end of the file.";
            return false;
        }

        const std::uint8_t* block = data + stroke.dataOffset + blockBytes * (std::uint64_t) j;
        const int code = block[1];
        const int width = code & 31;

        if (code > 159 || width == 0)
        {
            error = "Bad block header in stroke " + index;
            return false;
        }

        const std::int64_t slots = (16 * words - 16) / (channels * width);
        if (slots <= 64)
            continue;

        const std::size_t inBlock = (std::size_t) (slots - 64);
        const std::size_t remaining = stroke.frames - n;
        const std::size_t take = inBlock < remaining ? inBlock : remaining;

        BitReader bits (block + 2);

        switch (code >> 5)
        {
            case 0: decodeFrames<0> (bits, width, channels, state, out, n, take); break;
            case 1: decodeFrames<1> (bits, width, channels, state, out, n, take); break;
            case 2: decodeFrames<2> (bits, width, channels, state, out, n, take); break;
            case 3: decodeFrames<3> (bits, width, channels, state, out, n, take); break;
            default: decodeFrames<4> (bits, width, channels, state, out, n, take); break;
        }

        n += take;

        if (inBlock > remaining)
        {
            error = "Stroke " + index + " holds more frames than its directory says";
            return false;
        }
    }

    if (n != stroke.frames)
    {
        error = "Stroke " + index + " decoded " + std::to_string (n) + " frames, directory says "
                + std::to_string (stroke.frames);
        return false;
    }

    return true;
}
} // namespace npno
