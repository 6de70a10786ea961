// Writing synthesized sample files: headers, zone maps and coded streams.
#include "support/NsmpWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testsupport::nsmpw
{
// Builds sample library files in memory so that decoded audio can be compared with the PCM that
// went in. The widest path is instrument: encode turns each stroke's PCM into prediction residuals
// packed in blocks, strokeData puts that stream behind its fixed fields, and file wraps the
// sections in headers. Map records come from small builders of their own and reach the file as
// ready bytes. The put functions write big-endian and grow the vector with zeros up to the last
// byte written, so fields can be set in a vector that is still too short.
void put8 (Bytes& b, size_t at, std::uint32_t v)
{
    if (b.size() < at + 1)
        b.resize (at + 1, 0);
    b[at] = std::uint8_t (v);
}
void put16 (Bytes& b, size_t at, std::uint32_t v) { put8 (b, at, v >> 8); put8 (b, at + 1, v); }
void put24 (Bytes& b, size_t at, std::uint32_t v) { put8 (b, at, v >> 16); put16 (b, at + 1, v); }
void put32 (Bytes& b, size_t at, std::uint32_t v) { put16 (b, at, v >> 16); put16 (b, at + 2, v); }
void append (Bytes& b, const Bytes& more) { b.insert (b.end(), more.begin(), more.end()); }

namespace
{
// The fixed polynomial predictors: binomial coefficients with alternating signs,
// computed here independently of the reader's table.
struct Coefficients
{
    // Rows are orders and columns run from the newest sample back. Order 7 fills all seven
    // columns, so an order must stay within 0 to 7; the row of order 0 is all zeros and predicts
    // 0.
    std::int64_t c[8][7] {};
    Coefficients()
    {
        for (int order = 0; order < 8; ++order)
        {
            std::int64_t binomial = 1;
            for (int i = 0; i < order; ++i)
            {
                // Multiplying before dividing keeps this exact, since each product divides evenly
                // into the next binomial. Order 3 yields 3, 3, 1, stored as 3, -3, 1.
                binomial = binomial * (order - i) / (i + 1);
                c[order][i] = (i % 2 == 0) ? binomial : -binomial;
            }
        }
    }
};
const Coefficients kCoefficients;

struct Predictor
{
    std::uint32_t history[8] {}; // newest first

    // Unsigned arithmetic wraps modulo 2^32, so negative coefficients work and large samples
    // cannot overflow. With order 2 and samples 10 then 13, the prediction is 2 * 13 - 10 = 16.
    std::uint32_t predict (int order) const
    {
        std::uint32_t p = 0;
        for (int i = 0; i < order; ++i)
            p += std::uint32_t (kCoefficients.c[order][i]) * history[i];
        return p;
    }
    void push (std::uint32_t x)
    {
        // The ranges overlap, hence memmove; the oldest of the eight samples drops out.
        std::memmove (history + 1, history, sizeof (history) - sizeof (history[0]));
        history[0] = x;
    }
};

// MSB-first bit packing, padded with zero bits to a whole number of bytes.
struct BitWriter
{
    Bytes out;
    std::uint64_t acc = 0;
    int bits = 0;

    void put (std::uint32_t v, int width)
    {
        // The mask cuts a negative residual to its two's complement in width bits: -1 at width 3
        // becomes 111. Fewer than 8 bits wait between calls, and bits already written out may stay
        // higher up in acc because the cast to a byte drops them.
        acc = (acc << width) | (v & ((1u << width) - 1));
        bits += width;
        while (bits >= 8)
        {
            bits -= 8;
            out.push_back (std::uint8_t (acc >> bits));
        }
    }
    // Ends the writer's use: the 1 to 7 leftover bits move to the top of a last byte, and the
    // buffer is moved out. The caller's size must cover all bits put, or the resize would cut data
    // off.
    Bytes packed (size_t bytes)
    {
        if (bits > 0)
            out.push_back (std::uint8_t (acc << (8 - bits)));
        bits = 0;
        out.resize (bytes, 0);
        return std::move (out);
    }
};

// Finds the smallest signed width that holds every residual. The width only grows during the scan:
// 1 fits in 2 bits (-2 to 1), while 2 needs 3 bits (-4 to 3).
int widthFor (const std::vector<std::int32_t>& residuals)
{
    int width = 2; // width 1 with order 0 would read as the end marker
    for (auto r : residuals)
        while (width <= 16 && (r < -(1 << (width - 1)) || r > (1 << (width - 1)) - 1))
            ++width;
    if (width > 16)
        throw std::runtime_error ("residual needs more than 16 bits");
    return width;
}

void putHeader (Bytes& out, bool three, std::uint32_t u)
{
    if (! three)
        out.push_back (0);
    out.push_back (std::uint8_t (u >> 16));
    out.push_back (std::uint8_t (u >> 8));
    out.push_back (std::uint8_t (u));
}
} // namespace

// Sample count in bits 0 to 13, order in 14 to 17, flag in 18, width less one in 19 to 22, mark in
// 23. For n 256, order 2, width 5 and the mark set this gives 0xA08100. Values too large for their
// field are masked without an error, so encode checks the count itself.
std::uint32_t blockHeader (std::uint32_t n, std::uint32_t order, std::uint32_t width, bool mark, bool flag)
{
    return (n & 0x3FFF) | ((order & 0xF) << 14) | (flag ? 1u << 18 : 0) | (((width - 1) & 0xF) << 19) | (mark ? 1u << 23 : 0);
}

// The frame count comes from pcm[0], so for stereo pcm[1] must be at least as long. framesPerBlock
// must be above zero, as the loop advances by it; the last block may be shorter.
Stream encode (const std::vector<std::int32_t> (&pcm)[2], const StreamSpec& spec)
{
    Stream s;
    const bool three = spec.coding == Coding::samples3;
    const size_t h = three ? 3 : 4;
    const int channels = spec.channels == 2 ? 2 : 1;
    const size_t frames = pcm[0].size();
    // Predictor history lives outside the block loop and carries on from block to block; it is
    // zero only at the start of the stream.
    Predictor pred[2];
    std::uint64_t samples = 0;

    for (size_t f0 = 0; f0 < frames; f0 += size_t (spec.framesPerBlock))
    {
        const auto count = std::min (frames - f0, size_t (spec.framesPerBlock));
        const int order = (f0 == 0 && spec.firstOrder >= 0) ? spec.firstOrder : spec.order;

        // Residuals per channel, in frame order.
        std::vector<std::int32_t> res[2];
        for (int c = 0; c < channels; ++c)
            for (size_t i = 0; i < count; ++i)
            {
                const auto x = std::uint32_t (pcm[c][f0 + i]);
                // The difference wraps modulo 2^32, so adding the same prediction back restores
                // the sample exactly. Predicting has to come before the push, or the sample would
                // be part of its own prediction.
                res[c].push_back (std::int32_t (x - pred[c].predict (order)));
                pred[c].push (x);
            }
        // Both channels share one width, set by the largest residual of either; for mono res[1] is
        // empty.
        std::vector<std::int32_t> all (res[0]);
        all.insert (all.end(), res[1].begin(), res[1].end());
        const int width = widthFor (all);
        // The header counts samples of all channels, so a stereo block can hold at most 8191
        // frames.
        const auto n = std::uint32_t (count * size_t (channels));
        if (n > 0x3FFF)
            throw std::runtime_error ("block too long");

        // Taken before the header is written. The division is exact because headers and padded
        // data both fill whole units of h bytes.
        s.blockPositions.push_back (std::uint32_t (s.bytes.size() / h));
        s.blockSamples.push_back (samples);
        putHeader (s.bytes, three, blockHeader (n, std::uint32_t (order), std::uint32_t (width), spec.mark));

        if (spec.coding == Coding::words4)
        {
            // Each channel is padded to whole 32-bit words on its own: 100 frames at width 5 are
            // 500 bits, so 16 words.
            const size_t words = (count * size_t (width) + 31) / 32;
            Bytes channelWords[2];
            for (int c = 0; c < channels; ++c)
            {
                BitWriter w;
                for (auto r : res[c])
                    w.put (std::uint32_t (r), width);
                channelWords[c] = w.packed (words * 4);
            }
            // Words alternate between channels: first word of channel 0, first of channel 1, then
            // the second of each.
            for (size_t w = 0; w < words; ++w)
                for (int c = 0; c < channels; ++c)
                    s.bytes.insert (s.bytes.end(), channelWords[c].begin() + long (4 * w), channelWords[c].begin() + long (4 * w + 4));
        }
        else
        {
            BitWriter w;
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    w.put (std::uint32_t (res[c][i]), width);
            const size_t wordBits = 8 * h;
            // Rounds up to whole units of 24 or 32 bits. 256 samples at width 5 are 1280 bits: 54
            // units of 3 bytes, or 40 of 4.
            const size_t words = (size_t (n) * size_t (width) + wordBits - 1) / wordBits;
            append (s.bytes, w.packed (words * h));
        }
        samples += n;
    }
    // The end header has a zero sample count. For words4 it also carries order 8, one above the
    // highest data order, which makes 0x20000; the other codings use plain zero.
    if (spec.endMarker)
        putHeader (s.bytes, three, spec.coding == Coding::words4 ? blockHeader (0, 8, 1, false) : 0u);
    return s;
}

Bytes strokeData (const StrokeFields& f, const Bytes& stream, size_t streamOffset, size_t trailing)
{
    // The last fixed field ends at byte 48, hence 49 bytes. Bytes not set below stay zero.
    Bytes d (49, 0);
    put32 (d, 0, f.id);
    put8 (d, 5, f.rootKey);
    put16 (d, 6, f.rate);
    put8 (d, 8, f.hint);
    put24 (d, 9, f.gain);
    put32 (d, 18, f.loop[0]);
    put32 (d, 27, f.loop[1]);
    put32 (d, 36, f.loop[2]);
    put24 (d, 40, std::uint32_t (f.loopLevel) & 0xFFFFFF);
    put32 (d, 45, f.loop[3]);
    if (streamOffset > d.size())
        d.resize (streamOffset, 0xFF);
    // Makes the stream start exactly at streamOffset; an offset below 49 cuts the fixed fields
    // short.
    d.resize (streamOffset);
    append (d, stream);
    d.resize (d.size() + trailing, 0);
    return d;
}

bool nineByteHeaders (Layout layout, std::uint32_t version)
{
    const auto generation = version == 65535 ? 0u : version / 100;
    return layout == Layout::nws24 || (layout == Layout::plain44 && (generation == 1 || generation == 2));
}

Bytes file (std::uint32_t version, Layout layout, const std::vector<SectionSpec>& sections)
{
    Bytes b (layout == Layout::marker24 || layout == Layout::nws24 ? 24 : 44, 0);
    std::memcpy (b.data(), "CBIN", 4);
    std::memcpy (b.data() + 8, "nsmp", 4);
    // The version is little-endian, unlike the section fields: 305 is stored as 0x31, 0x01.
    b[20] = std::uint8_t (version);
    b[21] = std::uint8_t (version >> 8);

    const bool nine = nineByteHeaders (layout, version);
    // Appends one section. The position is fixed before the first write, since each put may
    // lengthen the file. The stored size covers the data alone, without the 9 or 12 header bytes.
    const auto section = [&] (const std::string& tag, std::uint32_t v, const Bytes& data) {
        const auto at = b.size();
        if (nine)
        {
            for (size_t i = 0; i < 3; ++i)
                put8 (b, at + i, std::uint8_t (tag[tag.size() - 3 + i]));
            put16 (b, at + 3, v);
            put32 (b, at + 5, std::uint32_t (data.size()));
        }
        else
        {
            for (size_t i = 0; i < 4; ++i)
                put8 (b, at + i, std::uint8_t (tag[i]));
            put32 (b, at + 4, v);
            put32 (b, at + 8, std::uint32_t (data.size()));
        }
        append (b, data);
    };
    if (layout == Layout::marker44 || layout == Layout::marker24)
        section ("NSMP", 0, {});
    if (layout == Layout::nws24)
        section ("NWS", 0, {});
    for (const auto& s : sections)
        section (s.tag, s.version, s.data);
    return b;
}

Bytes hdrData (const std::string& name)
{
    Bytes d (1 + name.size(), 0);
    std::copy (name.begin(), name.end(), d.begin() + 1);
    return d;
}

Bytes mapHead (std::uint32_t level, std::int32_t detune)
{
    Bytes d;
    put24 (d, 0, level);
    put24 (d, 3, std::uint32_t (detune) & 0xFFFFFF);
    return d;
}

// The second velocity is stored before the first, in bytes 14 and 15; groupEntry keeps the same
// order in its last two bytes.
Bytes record16 (int root, int keyA, int keyB, std::uint32_t id, int velocityA, int velocityB)
{
    Bytes r (16, 0);
    r[0] = std::uint8_t (root);
    r[1] = std::uint8_t (keyA);
    r[2] = std::uint8_t (keyB);
    r[7] = 1;
    put32 (r, 8, id);
    r[14] = std::uint8_t (velocityB);
    r[15] = std::uint8_t (velocityA);
    return r;
}

Bytes groupHeader (int root, int upper, int lower, int entries)
{
    Bytes h (8, 0);
    h[0] = std::uint8_t (root);
    h[1] = std::uint8_t (upper);
    h[2] = std::uint8_t (lower);
    put16 (h, 6, std::uint32_t (entries));
    return h;
}

Bytes groupEntry (std::uint32_t id, int velocityA, int velocityB)
{
    Bytes x (8, 0);
    put32 (x, 0, id);
    x[6] = std::uint8_t (velocityB);
    x[7] = std::uint8_t (velocityA);
    return x;
}

Bytes codec2Record (int id, int key)
{
    Bytes r (15, 0);
    r[0] = std::uint8_t (id);
    r[7] = std::uint8_t (key);
    r[9] = 1;
    return r;
}

Bytes codec3Record (int key, std::uint32_t id)
{
    Bytes r (11, 0);
    r[3] = std::uint8_t (key);
    r[6] = 1;
    put32 (r, 7, id);
    return r;
}

// The id has only 24 bits here and in legacy12Record, so higher bits are lost.
Bytes legacy15Record (std::uint32_t id, int key)
{
    Bytes r (15, 0);
    put24 (r, 0, id);
    r[9] = std::uint8_t (key);
    return r;
}

Bytes legacy12Record (std::uint32_t id, std::uint32_t key)
{
    Bytes r (12, 0);
    put24 (r, 0, id);
    put32 (r, 6, key);
    put16 (r, 10, 1);
    return r;
}

Bytes instrument (const Instrument& in)
{
    const auto generation = in.version / 100;
    const bool legacy = generation == 1 || generation == 2;
    const auto layout = legacy ? Layout::plain44 : Layout::marker44;
    const auto tag = [&] (const char* suffix) { return std::string (legacy ? "." : "s") + suffix; };

    std::vector<SectionSpec> sections;
    sections.push_back ({ tag ("hdr"), 1, hdrData (in.name) });
    if (! in.mapData.empty())
        sections.push_back ({ tag ("map"), in.mapVersion, in.mapData });
    for (const auto& st : in.strokes)
    {
        StreamSpec spec;
        spec.coding = legacy ? Coding::samples3 : (generation == 4 ? Coding::words4 : Coding::samples4);
        spec.channels = st.channels;
        spec.framesPerBlock = st.framesPerBlock;
        if (legacy)
            spec.firstOrder = 0; // a marked order-0 first block is what the strict search looks for
        const auto stream = encode (st.pcm, spec);
        auto fields = st.fields;
        // The first index decides for all four: once it is set, a -1 among the others makes at()
        // throw. Loop points are block positions plus 1000; in a mono generation 3 stream with 256
        // frames at width 5, block 1 starts at unit 1 + 40 = 41, giving 1041.
        if (st.loopBlocks[0] >= 0)
            for (int i = 0; i < 4; ++i)
                fields.loop[i] = 1000 + stream.blockPositions.at (size_t (st.loopBlocks[i]));
        sections.push_back ({ tag ("stk"), 1, strokeData (fields, stream.bytes, legacy ? 60 : 96) });
    }
    return file (in.version, layout, sections);
}
} // namespace testsupport::nsmpw
