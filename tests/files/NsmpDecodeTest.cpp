// Decoding sample strokes of every stream variant, with loops.
#include <gtest/gtest.h>

#include "files/NsmpFile.h"
#include "support/NsmpWriter.h"

#include <cmath>

using namespace testsupport::nsmpw;

namespace
{
// Integer division keeps the hundreds, so versions 100 to 299 count as legacy: 120 gives 1, 200
// gives 2 and 305 gives 3.
bool legacyVersion (std::uint32_t version) { return version / 100 == 1 || version / 100 == 2; }

// Wraps one coded stream in a file with a single stroke section. The offset is where the stream
// begins within the section and trailing is the number of bytes after it, the two distances that
// the searches below are sensitive to.
Bytes strokeFile (std::uint32_t version, const StrokeFields& fields, const Bytes& stream, size_t offset, size_t trailing = 0)
{
    const bool legacy = legacyVersion (version);
    return file (version, legacy ? Layout::plain44 : Layout::marker44,
                 { { legacy ? ".stk" : "sstk", 1, strokeData (fields, stream, offset, trailing) } });
}

// Runs the two steps a reader needs: readInfo finds the sections, then the last one is decoded if
// its tag ends in "stk", which fits both tags that strokeFile writes. The 3 is an arbitrary index
// that must come back in the stroke.
bool decode (const Bytes& b, nsmp::Stroke& stroke, const std::function<bool()>& cancelled = {})
{
    const auto info = nsmp::readInfo (b.data(), b.size());
    if (info.sections.empty() || ! nsmp::tagEndsWith (info.sections.back(), "stk"))
        return false;
    return nsmp::decodeStrokeSection (b.data(), b.size(), info, info.sections.back(), 3, stroke, cancelled);
}

// The coding has to match the version: 120 and 200 use samples3, 405 uses words4 and 305 uses
// samples4.
Coding codingFor (std::uint32_t version)
{
    return legacyVersion (version) ? Coding::samples3 : (version / 100 == 4 ? Coding::words4 : Coding::samples4);
}

// A decaying two-partial tone with a little deterministic noise; peak below 16384.
std::vector<std::int32_t> tone (size_t frames, double hz, std::uint32_t seed)
{
    std::vector<std::int32_t> out (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        // Unsigned arithmetic wraps by definition, so the noise is the same on each run. Its top
        // byte less 128 adds -128 to 127, which puts the peak below 9000 + 2500 + 128 = 11628. The
        // legacy search depends on that margin, because it goes on past loud decodes.
        seed = seed * 1664525u + 1013904223u;
        const double t = double (i) / 44100.0;
        const double v = 9000.0 * std::exp (-t * 3.0) * std::sin (2.0 * M_PI * hz * t)
                       + 2500.0 * std::sin (2.0 * M_PI * hz * 2.01 * t) + double (int (seed >> 24) - 128);
        out[i] = std::int32_t (std::lround (v));
    }
    return out;
}
} // namespace

// A round trip through each coding, mono and stereo, with and without a channel hint. The block
// sizes mostly don't divide 3000, so the last block is usually a short one.
TEST (NsmpDecode, DecodedSamplesEqualWhatWasCoded)
{
    struct Case { const char* what; std::uint32_t version; int channels; std::uint32_t hint; int order; int framesPerBlock; };
    const Case cases[] = {
        { "generation 3 mono", 305, 1, 1, 2, 256 },
        { "generation 3 stereo", 305, 2, 2, 3, 200 },
        { "generation 3 mono, no hint", 305, 1, 0, 1, 333 },
        { "generation 4 mono", 405, 1, 1, 2, 256 },
        { "generation 4 stereo", 405, 2, 2, 4, 300 },
        { "legacy mono", 120, 1, 1, 2, 256 },
        { "legacy stereo", 200, 2, 2, 2, 256 },
        { "legacy stereo, no hint", 200, 2, 0, 5, 256 },
    };
    for (const auto& c : cases)
    {
        std::vector<std::int32_t> pcm[2] { tone (3000, 220.0, 1), c.channels == 2 ? tone (3000, 330.0, 2) : std::vector<std::int32_t> {} };
        StreamSpec spec;
        spec.coding = codingFor (c.version);
        spec.channels = c.channels;
        spec.order = c.order;
        spec.framesPerBlock = c.framesPerBlock;
        if (legacyVersion (c.version))
            spec.firstOrder = 0;
        const auto stream = encode (pcm, spec);
        StrokeFields f;
        f.id = 4242;
        f.hint = c.hint;
        // Newer streams are looked for at 96 and then every four bytes, so 96 is the first try.
        // The legacy search is not bound to multiples of four, which 70 shows.
        const auto b = strokeFile (c.version, f, stream.bytes, legacyVersion (c.version) ? 70 : 96);

        nsmp::Stroke s;
        ASSERT_TRUE (decode (b, s)) << c.what;
        EXPECT_EQ (s.index, 3) << c.what;
        EXPECT_EQ (s.id, 4242u) << c.what;
        EXPECT_EQ (s.channels, c.channels) << c.what;
        EXPECT_EQ (s.pcm[0], pcm[0]) << c.what;
        // For mono both sides are empty, so this also checks that no second channel is made up.
        EXPECT_EQ (s.pcm[1], pcm[1]) << c.what;
        ASSERT_EQ (s.marks.size(), stream.blockPositions.size()) << c.what;
        EXPECT_EQ (s.marks.back().position, stream.blockPositions.back()) << c.what;
        EXPECT_EQ (s.marks.back().samples, stream.blockSamples.back()) << c.what;
    }
}

// The candidates for newer streams are 96, 100 and so on up to 384, the 73rd. 388 is past the last
// one, and 98 falls between two.
TEST (NsmpDecode, StreamStartIsSearchedInStepsOfFour)
{
    std::vector<std::int32_t> pcm[2] { tone (1000, 440.0, 3), {} };
    struct Case { const char* what; std::uint32_t version; size_t offset; bool found; };
    const Case cases[] = {
        { "offset 100, generation 3", 305, 100, true },
        { "offset 384, generation 3", 305, 384, true },
        { "offset 388, generation 3", 305, 388, false },
        { "offset 98, generation 3", 305, 98, false },
        { "offset 100, generation 4", 405, 100, true },
        { "offset 388, generation 4", 405, 388, false },
    };
    for (const auto& c : cases)
    {
        StreamSpec spec;
        spec.coding = codingFor (c.version);
        const auto b = strokeFile (c.version, {}, encode (pcm, spec).bytes, c.offset);
        nsmp::Stroke s;
        ASSERT_EQ (decode (b, s), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ (s.pcm[0], pcm[0]) << c.what;
        }
    }
}

// The stereo reading is tried first because of the hint and fails on length, as a newer stream
// needs more than 100 samples. The mono reading has 150 and is taken, so the hint is a preference
// and not a command.
TEST (NsmpDecode, StereoHintWithMonoAudioFallsBackToMono)
{
    // 150 mono frames: read as stereo, channel 0 would hold only 75 samples.
    std::vector<std::int32_t> pcm[2] { tone (150, 440.0, 4), {} };
    for (const auto version : { 305u, 405u })
    {
        StreamSpec spec;
        spec.coding = codingFor (version);
        StrokeFields f;
        f.hint = 2;
        nsmp::Stroke s;
        ASSERT_TRUE (decode (strokeFile (version, f, encode (pcm, spec).bytes, 96), s)) << version;
        EXPECT_EQ (s.channels, 1) << version;
        EXPECT_EQ (s.pcm[0], pcm[0]) << version;
        EXPECT_TRUE (s.pcm[1].empty()) << version;
    }
}

// The usual end marker is left out and a header with 0 samples and order 9 is put in its place.
// The coding with interleaved words takes it as the end; the one with interleaved samples gives
// up.
TEST (NsmpDecode, EndOfStreamByOrderNine)
{
    std::vector<std::int32_t> pcm[2] { tone (1000, 440.0, 5), {} };
    struct Case { const char* what; std::uint32_t version; bool found; };
    const Case cases[] = {
        { "samples interleaved: a failure", 305, false },
        { "words interleaved: the end", 405, true },
    };
    for (const auto& c : cases)
    {
        StreamSpec spec;
        spec.coding = codingFor (c.version);
        spec.endMarker = false;
        auto stream = encode (pcm, spec).bytes;
        const auto u = blockHeader (0, 9, 1, false);
        // The header value fills three bytes, high byte first, after one zero byte, which makes a
        // four-byte word.
        stream.insert (stream.end(), { 0, std::uint8_t (u >> 16), std::uint8_t (u >> 8), std::uint8_t (u) });
        nsmp::Stroke s;
        // 384 is the last candidate, so the result can't come from a later start that happens to
        // decode.
        EXPECT_EQ (decode (strokeFile (c.version, {}, stream, 384), s), c.found) << c.what;
    }
}

// Five bits hold -16 to 15, and 11000 is 24 - 32 = -8. With order 0 the stored values are the
// samples themselves, so no prediction hides a missing sign extension.
TEST (NsmpDecode, FiveBitSampleWithTopBitSetIsNegative)
{
    // 128 samples of the bits 11000 (24 as unsigned), order 0, width 5.
    Bytes stream { 0 };
    const auto u = blockHeader (128, 0, 5, false);
    stream.insert (stream.end(), { std::uint8_t (u >> 16), std::uint8_t (u >> 8), std::uint8_t (u) });
    // 128 samples of 5 bits are 640 bits, exactly 80 bytes.
    Bytes payload (80, 0);
    for (size_t k = 0; k < 128; ++k)
        for (size_t bit = 0; bit < 2; ++bit)
        {
            // Bits are packed from the top of each byte without padding between samples. Samples 0
            // and 1 set bits 0, 1, 5 and 6, so the first byte is 11000110.
            const auto at = 5 * k + bit;
            payload[at / 8] |= std::uint8_t (0x80 >> (at % 8));
        }
    append (stream, payload);
    // Four zero bytes form the end marker.
    stream.insert (stream.end(), { 0, 0, 0, 0 });
    nsmp::Stroke s;
    ASSERT_TRUE (decode (strokeFile (305, {}, stream, 96), s));
    EXPECT_EQ (s.pcm[0], std::vector<std::int32_t> (128, -8));
}

// Samples up to 2^26 - 1 are accepted and 2^26 is refused, for newer and legacy streams alike.
TEST (NsmpDecode, PeakLimitAndWrappingPredictor)
{
    // Order 1 climbs in steps of 32767 to a plateau, then order-7 blocks hold it: their
    // products (35 x 6.7e7) overflow 32 bits, yet the sum comes out exact.
    const auto plateau = [] (std::int32_t top, size_t length) {
        std::vector<std::int32_t> v;
        // For 2^26 - 1 the climb takes 2049 values, so it fits in the first block of 2100 frames.
        // The later blocks then see a flat line.
        for (std::int64_t x = 0; x < top; x += 32767)
            v.push_back (std::int32_t (x));
        while (v.size() < length)
            v.push_back (top);
        return v;
    };
    struct Case { const char* what; std::int32_t top; bool found; std::uint32_t version = 305; };
    const Case cases[] = {
        { "peak 2^26 - 1", 67108863, true },
        { "peak 2^26", 67108864, false },
        { "peak 4e7", 40000000, true },
        { "legacy, peak 2^26 - 1", 67108863, true, 120 },
        { "legacy, peak 2^26", 67108864, false, 120 },
    };
    for (const auto& c : cases)
    {
        // Stereo, so that the mono reading (the second candidate) climbs twice as high.
        const bool legacy = legacyVersion (c.version);
        const size_t length = legacy ? 22 * 2100 : 6000; // the loose legacy search wants 21 blocks
        std::vector<std::int32_t> pcm[2] { plateau (c.top, length), plateau (c.top, length) };
        StreamSpec spec;
        spec.coding = legacy ? Coding::samples3 : Coding::samples4;
        spec.channels = 2;
        // Order 1 stores differences, and a step of 32767 still fits in 16 bits. It also keeps the
        // legacy streams out of the strict search, which wants order 0 first, so they need the 22
        // blocks.
        spec.firstOrder = 1;
        spec.order = 7;
        spec.framesPerBlock = 2100;
        nsmp::Stroke s;
        // At the last candidate offset, so that no misaligned later start is tried.
        StrokeFields f;
        f.hint = 2;
        ASSERT_EQ (decode (strokeFile (c.version, f, encode (pcm, spec).bytes, legacy ? 607 : 384), s), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ (s.pcm[0], pcm[0]) << c.what;
        }
    }
}

// Out-of-range fields are replaced: a rate below 8000 becomes 35002, a root key above 127 becomes
// 60 and a gain of 0 becomes 1.0. Other gains count in units of 2^-20, so 2^19 is 0.5.
TEST (NsmpDecode, HeaderFieldsAndTheirDefaults)
{
    struct Case { const char* what; std::uint32_t rate, root, gain; int expectRate, expectRoot; double expectGain; };
    const Case cases[] = {
        { "rate 7999, root 200, gain 0", 7999, 200, 0, 35002, 60, 1.0 },
        { "rate 8000, root 127, gain 2^19", 8000, 127, 1u << 19, 8000, 127, 0.5 },
        { "rate 48000, root 0, gain 3 x 2^20", 48000, 0, 3u << 20, 48000, 0, 3.0 },
    };
    std::vector<std::int32_t> pcm[2] { tone (500, 440.0, 6), {} };
    StreamSpec spec;
    // The fields sit outside the stream, so one encoding serves all three cases.
    const auto stream = encode (pcm, spec);
    for (const auto& c : cases)
    {
        StrokeFields f;
        f.rate = c.rate;
        f.rootKey = c.root;
        f.gain = c.gain;
        nsmp::Stroke s;
        ASSERT_TRUE (decode (strokeFile (305, f, stream.bytes, 96), s)) << c.what;
        EXPECT_EQ (s.sampleRate, c.expectRate) << c.what;
        EXPECT_EQ (s.rootKey, c.expectRoot) << c.what;
        EXPECT_DOUBLE_EQ (s.gain, c.expectGain) << c.what;
    }
}

// The strict search wants a marked order-0 first block and at least 3 blocks; the loose one takes
// other starts but wants at least 21. The table stands on both sides of each limit.
TEST (NsmpDecode, LegacyStrictThenLooseSearch)
{
    struct Case { const char* what; int blocks; bool mark; int firstOrder; bool found; };
    const Case cases[] = {
        { "marked order-0 first block, 3 blocks", 3, true, 0, true },
        { "marked order-0 first block, 2 blocks", 2, true, 0, false },
        { "unmarked, 21 blocks", 21, false, 2, true },
        { "unmarked, 20 blocks", 20, false, 2, false },
        { "marked but order 2 first, 21 blocks", 21, true, 2, true },
        { "marked but order 2 first, 20 blocks", 20, true, 2, false },
    };
    for (const auto& c : cases)
    {
        // With 60 samples a block even two blocks make 120, above the legacy minimum of 100, so
        // the refusals come from the block count and not from the length.
        std::vector<std::int32_t> pcm[2] { tone (size_t (60 * c.blocks), 440.0, 7), {} };
        StreamSpec spec;
        spec.coding = Coding::samples3;
        spec.framesPerBlock = 60;
        spec.mark = c.mark;
        spec.firstOrder = c.firstOrder;
        StrokeFields f;
        f.hint = 1;
        nsmp::Stroke s;
        ASSERT_EQ (decode (strokeFile (120, f, encode (pcm, spec).bytes, 80), s), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ (s.pcm[0], pcm[0]) << c.what;
        }
    }
}

// A legacy stream may leave up to 3 bytes unused at the end of its section, so 4 are already too
// many. Newer streams are allowed 8.
TEST (NsmpDecode, LegacyEndMarkerMayStopShortOfTheSectionEnd)
{
    std::vector<std::int32_t> pcm[2] { tone (600, 440.0, 8), {} };
    StreamSpec spec;
    spec.coding = Coding::samples3;
    spec.firstOrder = 0;
    spec.framesPerBlock = 100;
    const auto stream = encode (pcm, spec).bytes;
    for (size_t trailing : { 0u, 3u, 4u })
    {
        nsmp::Stroke s;
        EXPECT_EQ (decode (strokeFile (200, {}, stream, 60, trailing), s), trailing <= 3) << trailing << " trailing bytes";
    }
}

// Loop fields count stream words, not samples. L1 is the reference point: the base is the last
// mark less (L4 - L1), here 500 - 200 = 300, and L3 lands on 300 + (200 - 100) = 400, the ninth
// mark, with 8 x 98 frames before it. If L3 then hits no mark, base 0 is tried: with L3 - L1 = 100
// that gives mark 100.
TEST (NsmpDecode, LoopPointsBecomeFramesThroughTheMarks)
{
    // Eleven marked blocks of 98 samples at width 16 and order 0: each block is one
    // header and 49 words, so the marks stand at positions 0, 50, ..., 500.
    std::vector<std::int32_t> pcm[2] { std::vector<std::int32_t> (11 * 98), {} };
    for (size_t i = 0; i < pcm[0].size(); ++i)
        pcm[0][i] = (i % 2 == 0) ? 20000 : -20000 + std::int32_t (i);
    StreamSpec spec;
    spec.order = 0;
    spec.framesPerBlock = 98;
    const auto stream = encode (pcm, spec);
    ASSERT_EQ (stream.blockPositions.back(), 500u);

    // A level field of 2^22 maps to this value, about 130647, and its sign doesn't matter.
    const double level2 = 20.0 * std::log10 (2.0) * 21700.0;
    struct Case { const char* what; std::uint32_t l1, l2, l3, l4; std::int32_t level; bool valid, on; std::uint32_t start, mid; double loopLevel; };
    const Case cases[] = {
        { "base 300: L3 to mark 400, L2 to mark 350", 100, 150, 200, 300, 1 << 22, true, true, 8 * 98, 7 * 98, level2 },
        { "negative level field", 100, 150, 200, 300, -(1 << 22), true, true, 8 * 98, 7 * 98, level2 },
        { "level field 0", 100, 150, 200, 300, 0, true, true, 8 * 98, 7 * 98, 0.0 },
        { "falls back to base 0", 0, 0, 100, 475, 1 << 22, true, true, 2 * 98, 0, level2 },
        { "no mark for L2", 100, 160, 200, 300, 1 << 22, true, true, 8 * 98, 0, level2 },
        { "L3 = L4: no loop inside", 100, 150, 300, 300, 1 << 22, true, false, 11 * 98, 7 * 98, 0.0 },
        { "L2 above L3", 100, 250, 200, 300, 1 << 22, false, false, 0, 0, 0.0 },
        { "L4 = L1", 100, 100, 100, 100, 1 << 22, false, false, 0, 0, 0.0 },
        { "span above 2^27", 0, 0, 100, 134217729, 1 << 22, false, false, 0, 0, 0.0 },
        { "span of exactly 2^27", 0, 0, 100, 134217728, 1 << 22, true, true, 2 * 98, 0, level2 },
        { "L3 has no mark", 100, 150, 210, 300, 1 << 22, false, false, 0, 0, 0.0 },
    };
    for (const auto& c : cases)
    {
        StrokeFields f;
        f.loop[0] = c.l1;
        f.loop[1] = c.l2;
        f.loop[2] = c.l3;
        f.loop[3] = c.l4;
        f.loopLevel = c.level;
        nsmp::Stroke s;
        ASSERT_TRUE (decode (strokeFile (305, f, stream.bytes, 96), s)) << c.what;
        EXPECT_EQ (s.loopValid, c.valid) << c.what;
        EXPECT_EQ (s.loopOn, c.on) << c.what;
        EXPECT_EQ (s.loopStart, c.start) << c.what;
        EXPECT_EQ (s.loopMid, c.mid) << c.what;
        // The loop end is the end of the audio for valid loops, even when L3 equals L4 and looping
        // stays off.
        EXPECT_EQ (s.loopEnd, c.valid ? 11u * 98u : 0u) << c.what;
        EXPECT_NEAR (s.loopLevel, c.loopLevel, 1e-6) << c.what;
    }
}

// Block 4 starts after 4 x 250 = 1000 frames; counting the samples of both channels would give
// 2000.
TEST (NsmpDecode, StereoLoopStartCountsFrames)
{
    std::vector<std::int32_t> pcm[2] { tone (2000, 220.0, 9), tone (2000, 330.0, 10) };
    StreamSpec spec;
    spec.channels = 2;
    spec.framesPerBlock = 250;
    const auto stream = encode (pcm, spec);
    StrokeFields f;
    f.hint = 2;
    // The added 10 shows that only the distances from L1 count. L4 - L1 equals the last mark, so
    // the base comes out as 0.
    f.loop[0] = 10 + stream.blockPositions[0];
    f.loop[1] = 10 + stream.blockPositions[2];
    f.loop[2] = 10 + stream.blockPositions[4];
    f.loop[3] = 10 + stream.blockPositions.back();
    nsmp::Stroke s;
    ASSERT_TRUE (decode (strokeFile (305, f, stream.bytes, 96), s));
    EXPECT_TRUE (s.loopOn);
    EXPECT_EQ (s.loopStart, 1000u);
    EXPECT_EQ (s.loopMid, 500u);
    EXPECT_EQ (s.loopEnd, 2000u);
}

TEST (NsmpDecode, RejectsShortOrDamagedSections)
{
    std::vector<std::int32_t> pcm[2] { tone (500, 440.0, 11), {} };
    StreamSpec spec;
    auto good = encode (pcm, spec).bytes;
    auto broken = good;
    // One changed byte in the middle and 40 missing bytes leave a stream that starts properly but
    // can't reach its end marker.
    broken[broken.size() / 2] ^= 0x5A;
    broken.resize (broken.size() - 40);

    struct Case { const char* what; Bytes section; };
    const Case cases[] = {
        { "48 bytes", Bytes (48, 0) },
        { "only fixed fields", strokeData ({}, {}, 49) },
        { "stream cut short", strokeData ({}, broken, 384) },
        { "no stream after filler", strokeData ({}, Bytes (400, 0xFF), 96) },
    };
    for (const auto& c : cases)
    {
        const auto b = file (305, Layout::marker44, { { "sstk", 1, c.section } });
        nsmp::Stroke s;
        // A value set beforehand shows whether a failed decode writes to the caller's stroke.
        s.id = 77;
        EXPECT_FALSE (decode (b, s)) << c.what;
        EXPECT_EQ (s.id, 77u) << c.what << ": a failed decode leaves the stroke alone";
    }
}

// The callback is asked between candidate starts, and the first true ends the search with a
// failure. Offset 200 is 96 + 26 x 4, so stopping at the fifth question comes well before the
// stream is found.
TEST (NsmpDecode, CancelBetweenCandidatesStopsTheSearch)
{
    std::vector<std::int32_t> pcm[2] { tone (500, 440.0, 12), {} };
    StreamSpec spec;
    const auto b = strokeFile (305, {}, encode (pcm, spec).bytes, 200); // found on the 27th offset
    int asked = 0;
    nsmp::Stroke s;
    EXPECT_FALSE (decode (b, s, [&] { return ++asked >= 5; }));
    EXPECT_EQ (asked, 5);
    EXPECT_TRUE (s.pcm[0].empty());

    asked = 0;
    // With a callback that never cancels, the same file decodes, and the count shows that it was
    // asked along the way and not just once at the start.
    EXPECT_TRUE (decode (b, s, [&] { ++asked; return false; }));
    EXPECT_GT (asked, 20);
}

TEST (NsmpDecode, StreamLengthsAndPlacesTheSearchAccepts)
{
    // A newer stream needs more than 100 samples and must end within 8 bytes of its
    // section; a legacy one needs at least 100 and starts 49 to 607 bytes into it.
    struct Case
    {
        const char* what;
        std::uint32_t version;
        size_t samples, offset, trailing;
        bool found;
    };
    const Case cases[] = {
        { "newer, 101 samples", 305, 101, 96, 0, true },
        { "newer, 100 samples", 305, 100, 96, 0, false },
        { "newer, 8 bytes after the stream", 305, 256, 96, 8, true },
        { "newer, 9 bytes after the stream", 305, 256, 96, 9, false },
        { "legacy, 100 samples", 120, 100, 80, 0, true },
        { "legacy, 99 samples", 120, 99, 80, 0, false },
        { "legacy, stream 49 bytes in", 120, 256, 49, 0, true },
        { "legacy, stream 607 bytes in", 120, 256, 607, 0, true },
        { "legacy, stream 608 bytes in", 120, 256, 608, 0, false },
    };
    for (const auto& c : cases)
    {
        std::vector<std::int32_t> pcm[2] { tone (c.samples, 440.0, 9), {} };
        StreamSpec spec;
        spec.coding = codingFor (c.version);
        // 99 and 100 samples both make three blocks of at most 40, so the two cases differ in
        // sample count alone.
        spec.framesPerBlock = 40; // the strict legacy search wants 3 blocks
        spec.firstOrder = 0;
        StrokeFields f;
        f.hint = 1;
        nsmp::Stroke s;
        ASSERT_EQ (decode (strokeFile (c.version, f, encode (pcm, spec).bytes, c.offset, c.trailing), s), c.found) << c.what;
        if (c.found)
        {
            EXPECT_EQ (s.pcm[0], pcm[0]) << c.what << ": the stream as it was coded";
        }
    }
}

TEST (NsmpDecode, LegacySearchGoesOnWhileTheDecodeIsLoud)
{
    // Every block of order 0 and marked, so the stream may also be read from any of its
    // block headers on. A first block that peaks at 16384 does not end the search: the
    // read from the next header, quieter, is taken instead; one that peaks just below does.
    struct Case { const char* what; std::int32_t peak; size_t skipped; };
    const Case cases[] = { { "peak 16384: the search goes on", 16384, 40 }, { "peak 16383: taken at once", 16383, 0 } };
    for (const auto& c : cases)
    {
        std::vector<std::int32_t> pcm[2] { tone (280, 440.0, 11), {} };
        // Sample 5 lies in the first block, so a read from the second header misses the peak. The
        // tone itself stays below 16384, which lets that quieter read, six blocks and 240 samples
        // long, end the search.
        pcm[0][5] = c.peak;
        StreamSpec spec;
        spec.coding = Coding::samples3;
        spec.framesPerBlock = 40;
        spec.order = 0;
        spec.firstOrder = 0;
        StrokeFields f;
        f.hint = 1;
        nsmp::Stroke s;
        // Offset 60 leaves later starts within the legacy range, so the search has somewhere to go
        // on to.
        ASSERT_TRUE (decode (strokeFile (120, f, encode (pcm, spec).bytes, 60), s)) << c.what;
        EXPECT_EQ (s.pcm[0], std::vector<std::int32_t> (pcm[0].begin() + (long) c.skipped, pcm[0].end())) << c.what;
    }
}
