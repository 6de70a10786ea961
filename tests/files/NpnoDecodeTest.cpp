// Decoding piano strokes from synthesized coded blocks.
#include <gtest/gtest.h>

#include "files/NpnoFile.h"
#include "support/NpnoWriter.h"

using testsupport::NpnoWriter;

namespace
{
// One stroke straight from raw blocks: the decoder needs only the image, the block size
// and channel count, and the stroke's entry.
struct RawStroke
{
    npno::Header header;
    npno::StrokeInfo info;
    std::vector<std::uint8_t> image;

    RawStroke (int channels, int words, const std::vector<std::vector<std::uint8_t>>& blocks, std::uint32_t frames)
    {
        header.channels = channels;
        header.blockWords = words;
        info.index = 7;
        info.frames = frames;
        info.dataOffset = 5; // anything before the data is never read
        info.blocks = (int) blocks.size();
        image.assign (5, 0xee);
        for (const auto& b : blocks)
            image.insert (image.end(), b.begin(), b.end());
    }

    bool decode (std::vector<std::int32_t> (&out)[2], std::string& error, std::size_t cut = 0) const
    {
        return npno::decodeStroke (image.data(), image.size() - cut, header, info, out, error);
    }
};
} // namespace

TEST (NpnoDecode, BlockCodesOutsideTheFormatAreRejected)
{
    struct Case
    {
        int code;
        bool accepted;
    } cases[] = { { 0x9f, true }, { 0x01, true }, { 0xa0, false }, { 0xa1, false }, { 0x00, false },
                  { 0x20, false }, { 0x80, false }, { 0xff, false } };

    for (const auto& c : cases)
    {
        // Width 31 in 1022 words: (16336 / 31) - 64 = 462 frames; other widths decode
        // their own count, so the frame count is taken from the width.
        const int width = c.code & 31;
        const int frames = width == 0 ? 1 : NpnoWriter::framesPerBlock (1, 1022, width);
        RawStroke s (1, 1022, { NpnoWriter::rawBlock (1022, c.code, {}) }, (std::uint32_t) std::max (frames, 0));
        std::vector<std::int32_t> out[2];
        std::string error;
        EXPECT_EQ (s.decode (out, error), c.accepted) << c.code << " " << error;
        if (! c.accepted)
        {
            EXPECT_EQ (error, "Bad block header in stroke 7") << c.code;
        }
    }
}

TEST (NpnoDecode, FramesPerBlockFollowWidthAndChannels)
{
    struct Case
    {
        const char* what;
        int channels, words, width;
        std::uint32_t frames; // what one block yields
    } cases[] = {
        { "mono 16 bits", 1, 1022, 16, 957 },
        { "stereo 16 bits", 2, 1022, 16, 446 },
        { "mono 31 bits", 1, 1022, 31, 462 },
        { "mono 16 bits in 511 words", 1, 511, 16, 446 },
        { "mono 16 bits in 66 words: 65 slots, one frame", 1, 66, 16, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto block = NpnoWriter::rawBlock (c.words, c.width, {});
        std::vector<std::int32_t> out[2];
        std::string error;

        RawStroke exact (c.channels, c.words, { block, block }, 2 * c.frames);
        EXPECT_TRUE (exact.decode (out, error)) << error;
        EXPECT_EQ (out[0].size(), 2 * c.frames);
        EXPECT_EQ (out[1].size(), c.channels == 2 ? 2 * c.frames : 0u);

        RawStroke oneShort (c.channels, c.words, { block, block }, 2 * c.frames - 1);
        EXPECT_FALSE (oneShort.decode (out, error));
        EXPECT_EQ (error, "Stroke 7 holds more frames than its directory says");

        RawStroke oneOver (c.channels, c.words, { block, block }, 2 * c.frames + 1);
        EXPECT_FALSE (oneOver.decode (out, error));
        EXPECT_EQ (error, "Stroke 7 decoded " + std::to_string (2 * c.frames) + " frames, directory says "
                              + std::to_string (2 * c.frames + 1));
    }

    // 8 words, 2 bits: 56 slots, none decoded.
    RawStroke tiny (1, 8, { NpnoWriter::rawBlock (8, 2, {}), NpnoWriter::rawBlock (8, 2, {}) }, 5);
    std::vector<std::int32_t> out[2];
    std::string error;
    EXPECT_FALSE (tiny.decode (out, error));
    EXPECT_EQ (error, "Stroke 7 decoded 0 frames, directory says 5");

    RawStroke none (1, 511, {}, 0);
    EXPECT_TRUE (none.decode (out, error));
    EXPECT_TRUE (out[0].empty());
}

TEST (NpnoDecode, BitFieldsPredictorsAndHistory)
{
    // Each case decodes one mono block of 1022 words and checks its first samples,
    // worked out by hand from the bit layout and the predictor.
    struct Case
    {
        const char* what;
        int code;
        std::vector<std::uint16_t> payload;
        std::int32_t history[4]; // newest first, as the header holds it
        std::vector<std::int32_t> first;
    } cases[] = {
        // Fields of 3 bits, least significant bit first: 5 = 101b is -3, then 3, then -1 (111b).
        { "3-bit fields", 3, { 5 | (3 << 3) | (7 << 6) }, {}, { -3, 3, -1, 0 } },
        // 12 bits: the second sample takes bits 12..15 of word 0 as its low four bits
        // and bits 0..7 of word 1 as its high eight; its top bit makes it negative.
        { "12-bit field across two words", 12, { 0x5123, 0x00ab }, {}, { 0x123, 0xab5 - 4096, 0 } },
        // Order 2 with h0 = 10, h1 = 4 and residual 1: 2 x 10 - 4 + 1 = 17, then 2 x 17 - 10 = 24.
        { "order 2 history", (2 << 5) | 4, { 1 }, { 10, 4, 99, 99 }, { 17, 24, 31 } },
        // Order 4: 4 x 1 - 6 x 2 + 4 x 3 - 4 = 0, plus residual -2.
        { "order 4 history", (4 << 5) | 4, { 0xe }, { 1, 2, 3, 4 }, { -2, 4 * -2 - 6 * 1 + 4 * 2 - 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int width = c.code & 31;
        const auto frames = (std::uint32_t) NpnoWriter::framesPerBlock (1, 1022, width);
        RawStroke s (1, 1022, { NpnoWriter::rawBlock (1022, c.code, c.payload) }, frames);
        for (int k = 0; k < 4; ++k)
            s.info.history[0][k] = c.history[k];
        std::vector<std::int32_t> out[2];
        std::string error;
        ASSERT_TRUE (s.decode (out, error)) << error;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ (out[0][i], c.first[i]) << i;
    }
}

TEST (NpnoDecode, PredictorArithmeticWrapsLikeTheFormat)
{
    // Three residuals of 2^30 - 1 with order 1: 1073741823, 2147483646, then
    // 3221225469, which as a 32-bit two's complement value is -1073741827.
    NpnoWriter::Stroke stroke;
    const int frames = NpnoWriter::framesPerBlock (1, 1022, 31);
    std::vector<std::vector<std::int32_t>> samples (1, std::vector<std::int32_t> ((size_t) frames, 0));
    std::int64_t value = 0;
    for (int i = 0; i < frames; ++i)
    {
        value += (i < 3) ? 1073741823 : 0;
        samples[0][(size_t) i] = (std::int32_t) (std::uint32_t) (std::uint64_t) value;
    }
    stroke = NpnoWriter::coded (1, 1022, samples, { { 31, 1 } });

    RawStroke s (1, 1022, { stroke.data }, (std::uint32_t) frames);
    std::vector<std::int32_t> out[2];
    std::string error;
    ASSERT_TRUE (s.decode (out, error)) << error;
    EXPECT_EQ (out[0][0], 1073741823);
    EXPECT_EQ (out[0][1], 2147483646);
    EXPECT_EQ (out[0][2], -1073741827);
    EXPECT_EQ (out[0][3], -1073741827);
}

TEST (NpnoDecode, StrokeMayEndExactlyAtTheEndOfTheImage)
{
    const auto block = NpnoWriter::rawBlock (511, 16, { 1, 2, 3 });
    RawStroke s (1, 511, { block, block, block }, 3 * 446);
    std::vector<std::int32_t> out[2];
    std::string error;
    EXPECT_TRUE (s.decode (out, error)) << error;
    EXPECT_EQ (out[0][446], 1);

    EXPECT_FALSE (s.decode (out, error, 1));
    EXPECT_EQ (error, "Stroke data runs past the end of the file.");

    // An offset past the end, and one so large that offset + block size would wrap.
    for (std::uint64_t offset : { std::uint64_t (s.image.size()), std::uint64_t (s.image.size()) + 7,
                                  ~std::uint64_t (0) - 100 })
    {
        RawStroke far = s;
        far.info.dataOffset = offset;
        EXPECT_FALSE (far.decode (out, error)) << offset;
        EXPECT_EQ (error, "Stroke data runs past the end of the file.");
    }
}

TEST (NpnoDecode, FailedDecodeLeavesZerosBehindTheLastFrame)
{
    const auto good = NpnoWriter::rawBlock (511, 16, { 9, 9 });
    const auto bad = NpnoWriter::rawBlock (511, 0xa0, {});
    RawStroke s (1, 511, { good, bad }, 2 * 446);
    std::vector<std::int32_t> out[2] = { std::vector<std::int32_t> (5000, 77), std::vector<std::int32_t> (3, 1) };
    std::string error;
    EXPECT_FALSE (s.decode (out, error));
    EXPECT_EQ (error, "Bad block header in stroke 7");
    ASSERT_EQ (out[0].size(), 2u * 446);
    EXPECT_EQ (out[0][1], 9);
    EXPECT_EQ (out[0][446], 0);
    EXPECT_TRUE (out[1].empty());
}

TEST (NpnoDecode, SixteenBitFormMatchesTheWideOne)
{
    // The loader decodes most strokes straight into 16 bits through a block-sized
    // scratch: the samples, the peak it reports and its failures must be those of the
    // 32-bit decode, over several blocks and both channels.
    struct Case
    {
        const char* what;
        std::int32_t loudest; // placed in the right channel of the third block
        std::int64_t peak;
    } cases[] = {
        { "fits 16 bits", -20000, 20000 },
        { "32767 still fits", 32767, 32767 },
        { "-32768 does not fit: the caller scales", -32768, 32768 },
        { "far beyond 16 bits", -1073741824, 1073741824 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int perBlock = NpnoWriter::framesPerBlock (2, 1022, 31);
        const int frames = 4 * perBlock;
        std::vector<std::vector<std::int32_t>> samples (2, std::vector<std::int32_t> ((size_t) frames));
        for (int n = 0; n < frames; ++n)
        {
            samples[0][(size_t) n] = (n * 37) % 2001 - 1000;
            samples[1][(size_t) n] = (n * 91) % 30001 - 15000;
        }
        samples[1][(size_t) (2 * perBlock + 5)] = c.loudest;
        const auto stroke = NpnoWriter::coded (2, 1022, samples, { { 31, 0 } });
        RawStroke s (2, 1022, { stroke.data }, (std::uint32_t) frames);
        s.info.blocks = (std::int32_t) stroke.blocks;

        std::vector<std::int32_t> wide[2];
        std::string wideError, error;
        ASSERT_TRUE (s.decode (wide, wideError)) << wideError;

        std::vector<std::int16_t> left { 1, 2, 3 }, right;
        std::vector<std::int32_t> scratch[2];
        std::int64_t peak = -1;
        ASSERT_TRUE (npno::decodeStroke16 (s.image.data(), s.image.size(), s.header, s.info, left, right, peak, scratch,
                                           error))
            << error;
        EXPECT_EQ (peak, c.peak);
        ASSERT_EQ (left.size(), (size_t) frames);
        ASSERT_EQ (right.size(), (size_t) frames);
        if (c.peak < 32768)
            for (int n = 0; n < frames; ++n)
            {
                ASSERT_EQ (left[(size_t) n], wide[0][(size_t) n]) << n;
                ASSERT_EQ (right[(size_t) n], wide[1][(size_t) n]) << n;
            }
        EXPECT_LE (scratch[0].size(), (size_t) perBlock) << "the scratch holds a block, not the stroke";

        // Cut inside the last block: the same error, zeros behind the last whole block.
        std::int64_t cutPeak = -1;
        EXPECT_FALSE (npno::decodeStroke16 (s.image.data(), s.image.size() - 100, s.header, s.info, left, right, cutPeak,
                                            scratch, error));
        EXPECT_FALSE (s.decode (wide, wideError, 100));
        EXPECT_EQ (error, wideError);
        ASSERT_EQ (left.size(), (size_t) frames);
        EXPECT_EQ (left[(size_t) (3 * perBlock)], 0);
        EXPECT_EQ (right.back(), 0);
        EXPECT_EQ (left[7], (std::int16_t) wide[0][7]);
    }
}
