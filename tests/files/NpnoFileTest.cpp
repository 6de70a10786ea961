// Parsing synthesized piano files, their damaged forms and their texts.
#include <gtest/gtest.h>

#include "files/NpnoFile.h"
#include "support/NpnoWriter.h"

#include <functional>

using testsupport::NpnoWriter;

namespace
{
// Samples that exercise every width: a slow ramp plus a deterministic wobble, small
// enough for the widths the strokes below use.
std::vector<std::int32_t> wave (std::size_t frames, int seed, int amplitude)
{
    // One slot per frame is filled below, so a caller that passes whole multiples of
    // framesPerBlock gets strokes that end exactly on a block boundary.
    std::vector<std::int32_t> out (frames);
    // This seeds a 32-bit xorshift, so a given seed yields the same samples on each run and
    // neighbouring seeds differ. The state must not start at zero, because the three shifts would
    // keep it there; the seeds used here are 0 or more and leave it non-zero.
    std::uint32_t x = 0x9e3779b9u * (std::uint32_t) (seed + 1);
    for (std::size_t i = 0; i < frames; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The remainder takes 2 x amplitude + 1 values, which makes both ends reachable. With
        // amplitude 90 the divisor is 181, the remainders run from 0 to 180 and the samples from
        // -90 to 90.
        out[i] = (std::int32_t) (x % (std::uint32_t) (2 * amplitude + 1)) - amplitude;
    }
    return out;
}

// A two-zone mono piano: zone ID 30 on keys 0..40 with strokes at 0 and 20 plus a
// release, zone ID 50 on keys 41..127 with a normal, a pedal-down and a release stroke.
struct SmallPiano
{
    // Tests alter these fields first and call build afterwards; an image already built does not
    // follow later changes.
    NpnoWriter writer;
    std::vector<std::vector<std::int32_t>> samples[6]; // per stroke, per channel

    SmallPiano (int channels = 1)
    {
        writer.channels = channels;
        writer.format = 1000; // attenuation bytes count in steps of 5
        // The literal is split because a hex escape takes in all hex digits that follow, so
        // "\x01ab" would swallow the letters. The explicit length of 25 keeps the embedded zero
        // bytes, which end the two-letter run and the name run.
        writer.nameArea = std::string ("\x01" "ab\0  Grand Piano # XL  \0", 25);
        writer.firstUndampedByte = 90;
        writer.setZone (30, 0, 40);
        writer.setZone (50, 41, 127);
        // The counts 3 + 3 equal the six strokes, so the first three form the group for zone 30
        // and the next three the one for zone 50. Changing the number of strokes without these
        // counts makes parse group by attenuation instead.
        writer.keyCounts[10] = 3;
        writer.keyCounts[60] = 3;

        const int words = writer.blockWords();
        // The first number of a pair is the width handed to framesPerBlock. The six strokes mix
        // widths from 12 to 31 with second numbers from 0 to 4, so one piano takes the decoder
        // through six different codings.
        const NpnoWriter::Code codes[6] = { { 16, 0 }, { 12, 1 }, { 20, 2 }, { 15, 3 }, { 24, 4 }, { 31, 4 } };
        const int kinds[6] = { 0, 0, 2, 0, 1, 2 };
        const int atten[6] = { 0, 4, 0, 0, 0, 0 };

        for (int i = 0; i < 6; ++i)
        {
            const int perBlock = NpnoWriter::framesPerBlock (channels, words, codes[i].width);
            // The strokes get 1, 2, 3, 1, 2 and 3 full blocks. Several cases below rely on stroke
            // 0 and stroke 3 having a single block.
            const std::size_t frames = (std::size_t) perBlock * (std::size_t) (1 + i % 3);
            std::vector<std::vector<std::int32_t>> s;
            for (int c = 0; c < channels; ++c)
                s.push_back (wave (frames, 10 * i + c, 90));

            // A history that the first predicted samples depend on.
            const std::int16_t history[2][4] = { { -3, 100, -2000, 7 }, { 5, 6, 7, 8 } };
            auto stroke = NpnoWriter::coded (channels, words, s, { codes[i] }, history);
            // The kind sits in the low two bits: kind 0 is stored as 252 and kind 2 as 254, and
            // they must read back as 0 and 2.
            stroke.kindByte = kinds[i] | 0xfc; // the upper bits are ignored
            stroke.attenuationByte = atten[i];
            stroke.damper[0] = (std::uint8_t) (i + 1);
            stroke.damper[1] = 200;
            writer.strokes.push_back (stroke);
            // The uncoded input is kept so that decoded strokes can be compared with it sample by
            // sample.
            samples[i] = s;
        }

        // Stroke 0 gets a loop that ends at frame 110, well inside its 446 frames. Stroke 1 has
        // length 0, so its loop is invalid and its odd gain of 77 must not show in the parsed
        // result.
        writer.strokes[0].loopStart = 10;
        writer.strokes[0].loopLength = 100;
        writer.strokes[0].loopGain = 1u << 23;
        writer.strokes[1].loopStart = 0;
        writer.strokes[1].loopLength = 0;
        writer.strokes[1].loopGain = 77;
    }
};
} // namespace

TEST (NpnoFile, SynthesizedPianoReadsBackItsDirectoryAndSamples)
{
    // Stereo doubles the words per block, 511 to 1022, and brings the second history row and the
    // second output channel into play; the directory values stay the same.
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        SmallPiano piano (channels);
        const auto image = piano.writer.build();
        npno::Header h;
        // The preset text shows that a successful parse leaves the error string as it was, so
        // callers must go by the return value and not by an empty message.
        std::string error = "untouched";
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error)) << error;
        EXPECT_EQ (error, "untouched");

        // The run before the hash loses the blanks on both sides. The suffix keeps its leading
        // blank and loses the trailing ones, hence " XL".
        EXPECT_EQ (h.name, "Grand Piano");
        EXPECT_EQ (h.nameSuffix, " XL");
        EXPECT_EQ (h.version, 105);
        EXPECT_EQ (h.versionText, "1.05");
        EXPECT_EQ (h.cnspOffset, 32);
        EXPECT_EQ (h.format, 1000);
        EXPECT_EQ (h.channels, channels);
        EXPECT_EQ (h.blockWords, 511 * channels);
        EXPECT_EQ (h.firstUndampedKey, 90);

        ASSERT_EQ (h.zones.size(), 2u);
        EXPECT_EQ (h.zones[0].id, 30);
        EXPECT_EQ (h.zones[0].lowKey, 0);
        EXPECT_EQ (h.zones[0].highKey, 40);
        EXPECT_EQ (h.zones[1].id, 50);
        EXPECT_EQ (h.zones[1].lowKey, 41);
        EXPECT_EQ (h.zones[1].highKey, 127);
        // keyZone holds zone IDs (30, 50), while zoneForKey returns a position in zones (0, 1).
        // The two must not be mixed when indexing.
        EXPECT_EQ (h.keyZone[0], 30);
        EXPECT_EQ (h.keyZone[40], 30);
        EXPECT_EQ (h.keyZone[41], 50);
        EXPECT_EQ (h.keyZone[127], 50);
        EXPECT_EQ (h.zoneForKey (40), 0);
        EXPECT_EQ (h.zoneForKey (41), 1);

        ASSERT_EQ (h.strokes.size(), 6u);
        const int groups[6] = { 0, 0, 0, 1, 1, 1 };
        const int kinds[6] = { 0, 0, 2, 0, 1, 2 };
        const double attenuation[6] = { 0, 20, 0, 0, 0, 0 };
        const std::uint64_t d = 32;
        // The expected place of the first stroke is the tag offset plus 1842 header bytes plus 118
        // bytes for each directory entry: 32 + 1842 + 708 = 2582. The strokes then follow without
        // gaps, so the loop adds up their data sizes.
        std::uint64_t offset = d + 1842 + 118 * 6;

        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE (i);
            const auto& s = h.strokes[(size_t) i];
            EXPECT_EQ (s.index, i);
            EXPECT_EQ (s.group, groups[i]);
            EXPECT_EQ (s.kind, kinds[i]);
            EXPECT_EQ (s.release, kinds[i] == 2);
            // Format 1000 multiplies the byte by 5, so the byte 4 of stroke 1 becomes 20.
            EXPECT_EQ (s.attenuation, attenuation[i]);
            EXPECT_EQ (s.dataOffset, offset);
            // The history comes back in reverse: the writer's row -3, 100, -2000, 7 is read as 7
            // first and -3 last. In mono the second row has to be zero, whatever the writer was
            // given.
            EXPECT_EQ (s.history[0][0], 7);
            EXPECT_EQ (s.history[0][3], -3);
            EXPECT_EQ (s.history[1][0], channels == 2 ? 8 : 0);
            EXPECT_EQ (s.history[1][3], channels == 2 ? 5 : 0);
            EXPECT_EQ (s.damper[0], i + 1);
            EXPECT_EQ (s.damper[1], 200);
            offset += piano.writer.strokes[(size_t) i].data.size();

            std::vector<std::int32_t> out[2];
            std::string decodeError;
            // decodeStroke works from the image again, with the offsets and history that parse
            // stored, so a wrong directory field would also show up here as wrong samples.
            ASSERT_TRUE (npno::decodeStroke (image.data(), image.size(), h, s, out, decodeError)) << decodeError;
            EXPECT_EQ (out[0], piano.samples[i][0]);
            if (channels == 2)
                EXPECT_EQ (out[1], piano.samples[i][1]);
            else
                EXPECT_TRUE (out[1].empty());
        }

        EXPECT_TRUE (h.strokes[0].loopValid);
        EXPECT_EQ (h.strokes[0].loopStart, 10u);
        EXPECT_EQ (h.strokes[0].loopLength, 100u);
        // The raw gain counts in units of 2^-23, so the stored 2^23 gives exactly 1.0. The invalid
        // loop of stroke 1 also reports 1.0, its neutral value, and not 77 / 2^23.
        EXPECT_EQ (h.strokes[0].loopGain, 1.0);
        EXPECT_FALSE (h.strokes[1].loopValid);
        EXPECT_EQ (h.strokes[1].loopGain, 1.0);

        // The results are indexes into the whole directory, not positions within a group, which is
        // why group 1 answers with 5.
        EXPECT_EQ (npno::releaseStrokeFor (h, 0), 2);
        EXPECT_EQ (npno::releaseStrokeFor (h, 1), 5);
        EXPECT_EQ (npno::strokeForAttenuation (h, 0, 0.0, 0), 0);
        // No layer reaches 200, so the softest normal stroke, at 20, is the nearest. The release
        // stroke at index 2 is not considered, because the last argument asks for kind 0.
        EXPECT_EQ (npno::strokeForAttenuation (h, 0, 200.0, 0), 1);
        EXPECT_EQ (npno::strokeForAttenuation (h, 1, 0.0, 1), 4);
        EXPECT_EQ (npno::strokeForAttenuation (h, 1, 0.0, 2), 5);
    }
}

// Each case spoils one thing in an otherwise valid piano and expects one exact message, which pins
// both the check and its place in the order of checks. A case must therefore leave the fields that
// earlier checks look at intact.
TEST (NpnoFile, DamagedImagesFailWithTheirMessage)
{
    struct Case
    {
        const char* what;
        // This edits the writer's fields before the image is built, so the rest of the image stays
        // consistent with them; cut changes the finished bytes.
        std::function<void (NpnoWriter&)> damage;
        std::function<void (std::vector<std::uint8_t>&)> cut;
        const char* message;
    };

    const auto none = [] (std::vector<std::uint8_t>&) {};
    const auto keep = [] (NpnoWriter&) {};
    // The offset cases work on the distance between strokes 0 and 1, from which the block size is
    // derived: distance / (2 x blocks of stroke 0). Stroke 0 has one block, so a distance of 2
    // means one word and is refused, a distance of 4 means two words and passes that step, and
    // 1022 + 1 is odd and can't be divided.
    const Case cases[] = {
        { "47 bytes", keep, [] (auto& img) { img.resize (47); }, "Not a Nord Piano (.npno) file." },
        { "another type", [] (auto& w) { w.fileType = "nsmp"; }, none, "Not a Nord Piano (.npno) file." },
        { "no CBIN", keep, [] (auto& img) { img[0] = 'X'; }, "Not a Nord Piano (.npno) file." },
        { "tag starts at 125", [] (auto& w) { w.cnspOffset = 125; }, none, "The piano file has no readable directory." },
        { "image ends inside the header", keep, [] (auto& img) { img.resize (32 + 1841); },
          "The piano file has no readable directory." },
        { "three channels", [] (auto& w) { w.channels = 3; }, none, "The piano's stroke directory is damaged." },
        { "no channels", [] (auto& w) { w.channels = 0; }, none, "The piano's stroke directory is damaged." },
        { "no strokes", [] (auto& w) { w.strokeCount = 0; }, none, "The piano's stroke directory is damaged." },
        { "directory past the end", [] (auto& w) { w.strokeCount = 65535; }, none,
          "The piano's stroke directory is damaged." },
        { "no zones", [] (auto& w) { w.keyMap.fill (0); }, none, "The piano's key map doesn't match its recordings." },
        { "negative zone bytes only", [] (auto& w) { w.keyMap.fill (-5); }, none,
          "The piano's key map doesn't match its recordings." },
        { "three zones for two groups", [] (auto& w) { w.setZone (90, 100, 127); }, none,
          "The piano's key map doesn't match its recordings." },
        { "three groups for two zones", [] (auto& w) { w.keyCounts[10] = 2; w.keyCounts[20] = 1; }, none,
          "The piano's key map doesn't match its recordings." },
        { "second stroke before the first", [] (auto& w) { w.strokes[1].dataOffset = 100; }, none,
          "The piano's block size is unreadable." },
        { "same offset twice", [] (auto& w) { w.strokes[1].dataOffset = w.dataOffsetOf (0); }, none,
          "The piano's block size is unreadable." },
        { "distance not a multiple", [] (auto& w) { w.strokes[1].dataOffset = w.dataOffsetOf (1) + 1; }, none,
          "The piano's block size is unreadable." },
        { "one word per block", [] (auto& w) { w.strokes[1].dataOffset = w.dataOffsetOf (0) + 2 * w.strokes[0].blocks; },
          none, "The piano's block size is unreadable." },
        // Two words make a readable block size, too small to hold any frame.
        { "two words per block", [] (auto& w) { w.strokes[1].dataOffset = w.dataOffsetOf (0) + 4 * w.strokes[0].blocks; },
          none, "Piano stroke 0 runs past the end of the file." },
        { "last stroke cut short", keep, [] (auto& img) { img.pop_back(); }, "Piano stroke 5 runs past the end of the file." },
        { "too few blocks for the frames", [] (auto& w) { w.strokes[3].frames = 100000; }, none,
          "Piano stroke 3 runs past the end of the file." },
        // Each block holds (16 K - 16) / channels - 64 frames: one frame more does not fit.
        { "one frame more than the blocks hold",
          [] (auto& w) { w.strokes[3].frames = (std::uint32_t) (w.strokes[3].blocks * ((16 * w.blockWords() - 16) - 64) + 1); },
          none, "Piano stroke 3 runs past the end of the file." },
        { "offset near 4 GiB", [] (auto& w) { w.strokes[4].dataOffset = 0xfffffff0u; }, none,
          "Piano stroke 4 runs past the end of the file." },
        // 32767-word blocks: 65535 of them are 4294836450 bytes, which with the offset
        // wraps a 32-bit sum to a small number; the frame bound overflows 32 bits too.
        { "block sum that wraps 32 bits",
          [] (auto& w)
          {
              // Two strokes are enough: the first sets the block size through its distance to the
              // second, and the second makes the sum wrap.
              w.strokes.resize (2);
              // The old counts add up to six. They are replaced by one stroke for a key of either
              // zone, so two groups still face two zones and the key map check passes.
              w.keyCounts.fill (0);
              w.keyCounts[10] = 1;
              w.keyCounts[60] = 1;
              // With one block the distance of 65534 bytes divides by 2 into 32767 words, the
              // block size this case needs.
              w.strokes[0].blocks = 1;
              w.strokes[0].frames = 1;
              w.strokes[0].data.assign (65534, 0);
              // Stroke 1 then starts at 32 + 1842 + 236 + 70000 + 65534 = 137644. Adding
              // 4294836450 gives 4294974094, which is 6798 modulo 2^32, well inside the image, so
              // a 32-bit check would let it through.
              w.gapAfterDirectory = 70000; // puts stroke 1 far enough out for the wrap
              w.strokes[1].blocks = 65535;
              // One frame keeps the frame bound satisfied, so the block sum is what has to trigger
              // the failure.
              w.strokes[1].frames = 1;
              w.strokes[1].data.assign (16, 0);
          },
          none, "Piano stroke 1 runs past the end of the file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh piano for each case keeps one case's damage out of the next.
        SmallPiano piano;
        c.damage (piano.writer);
        auto image = piano.writer.build();
        // Cutting has to follow the build, since it works on bytes that don't exist before.
        c.cut (image);
        npno::Header h;
        std::string error;
        EXPECT_FALSE (npno::parse (image.data(), image.size(), h, error));
        EXPECT_EQ (error, c.message);
    }
}

// The version number is split by 100 with the remainder padded to two digits: 7 becomes "0.07" and
// 65535 "655.35". The second half covers how the undamped-key byte is replaced when it is too low.
TEST (NpnoFile, VersionTextsAndUndampedKeys)
{
    struct Case
    {
        int version;
        const char* text;
    } cases[] = { { 105, "1.05" }, { 1000, "10.00" }, { 7, "0.07" }, { 210, "2.10" }, { 65535, "655.35" } };

    for (const auto& c : cases)
    {
        SmallPiano piano;
        piano.writer.version = c.version;
        const auto image = piano.writer.build();
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error));
        EXPECT_EQ (h.versionText, c.text) << c.version;
    }

    // Bytes below 21 are read as key 109, so 20 and 0 both give 109, while 21 is taken as it
    // stands. There is no upper limit: 255 stays 255. The first element spells out std::pair
    // because the list's type is deduced from it.
    for (auto [byte, key] : { std::pair { 20, 109 }, { 21, 21 }, { 0, 109 }, { 255, 255 } })
    {
        SmallPiano piano;
        piano.writer.firstUndampedByte = (std::uint8_t) byte;
        const auto image = piano.writer.build();
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error));
        EXPECT_EQ (h.firstUndampedKey, key) << byte;
    }
}

TEST (NpnoFile, DirectoryTagIsSearchedInTheFirst128BytesOnly)
{
    // The tag is four bytes long and must lie wholly within the first 128, so 124 is the last
    // start that works and 125 would need byte 128.
    for (auto [offset, found] : { std::pair { 124, true }, { 125, false }, { 12, true } })
    {
        SmallPiano piano;
        piano.writer.cnspOffset = offset;
        const auto image = piano.writer.build();
        npno::Header h;
        std::string error;
        EXPECT_EQ (npno::parse (image.data(), image.size(), h, error), found) << offset << error;
        // The offset stays at -1 when parse fails, so it can't be used to tell where a late tag
        // was.
        EXPECT_EQ (h.cnspOffset, found ? offset : -1);
    }

    // A 100-byte image is searched for starts 0..96 only: a tag at 96 is found (then the
    // image is too short), one at 97 would run past the end.
    for (auto [offset, message] : { std::pair { 96, "The piano file has no readable directory." } })
    {
        // This image is put together by hand, since a built one would hold a full directory. It
        // has just enough to pass for the right file type: the two marks at 0 and 8, and the tag
        // in its last four bytes.
        std::vector<std::uint8_t> image (100, 0);
        std::copy_n ("CBIN", 4, image.begin());
        std::copy_n ("npno", 4, image.begin() + 8);
        std::copy_n ("CNSP", 4, image.begin() + offset);
        npno::Header h;
        std::string error;
        EXPECT_FALSE (npno::parse (image.data(), image.size(), h, error));
        EXPECT_EQ (error, message);
        EXPECT_EQ (h.cnspOffset, -1);
    }
}

// The name is the first run of at least three characters, split at its first hash. With no such
// run, or with nothing in front of the hash, the name falls back to "Piano".
TEST (NpnoFile, NameAreaTexts)
{
    struct Case
    {
        const char* what;
        std::string area;
        // An empty text here stands for the name of 103 x characters, which the comparison below
        // builds itself.
        const char* name;
        const char* suffix;
    } cases[] = {
        { "short run skipped", std::string ("\x01" "ab\0  Grand Piano # XL  \0", 25), "Grand Piano", " XL" },
        { "hash first", "#Felt", "Piano", "Felt" },
        { "no run of three", std::string ("ab\0cd\0e", 7), "Piano", "" },
        { "empty", "", "Piano", "" },
        { "two hashes", "Upright#A#B", "Upright", "A#B" },
        { "fills the area", std::string (103, 'x'), "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SmallPiano piano;
        piano.writer.nameArea = c.area;
        auto image = piano.writer.build();
        // The byte right after the area must not join the name.
        image[32 + 125] = 'Z';
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error));
        EXPECT_EQ (h.name, *c.name ? std::string (c.name) : std::string (103, 'x'));
        EXPECT_EQ (h.nameSuffix, c.suffix);
    }
}

// The file stores no block size that parse could trust on its own here: with two strokes it
// follows from their distance, 6132 / (2 x 3) = 1022 words in the stereo case. A single stroke has
// no neighbour, so the size falls back to 511 words per channel.
TEST (NpnoFile, BlockSizeComesFromTheFirstTwoStrokes)
{
    struct Case
    {
        const char* what;
        int channels;
        int strokes;
        int words; // coded block size
        int expected;
    } cases[] = {
        { "stereo, three blocks 2 x 3 x 1022 bytes apart", 2, 2, 1022, 1022 },
        { "mono, odd size", 1, 2, 700, 700 },
        { "single mono stroke", 1, 1, 511, 511 },
        { "single stereo stroke", 2, 1, 1022, 1022 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NpnoWriter w;
        w.channels = c.channels;
        w.setZone (1, 0, 127);
        for (int i = 0; i < c.strokes; ++i)
        {
            // Three full blocks make the divisor larger than one, so forgetting the block count
            // would give three times the expected size.
            const int frames = 3 * NpnoWriter::framesPerBlock (c.channels, c.words, 10);
            std::vector<std::vector<std::int32_t>> s (2, wave ((size_t) frames, i, 100));
            w.strokes.push_back (NpnoWriter::coded (c.channels, c.words, s, { { 10, 1 } }));
            // The second stroke is softer than the first, which keeps both in one group to match
            // the single zone. No key counts are set, so the grouping depends on this.
            w.strokes.back().attenuationByte = i * 10;
        }
        const auto image = w.build();
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error)) << error;
        EXPECT_EQ (h.blockWords, c.expected);
    }
}

// Key counts decide the groups when their sum equals the number of strokes. Otherwise a normal
// stroke at attenuation 0 after softer ones opens the next group; the release stroke at 0 in the
// second case does not.
TEST (NpnoFile, GroupsFollowKeyCountsElseTheLoudestLayers)
{
    struct Case
    {
        const char* what;
        std::vector<int> attenuation;
        std::vector<int> kind;
        std::vector<std::pair<int, int>> counts; // key, count
        std::vector<int> groups;
    } cases[] = {
        { "counts add up, attenuations disagree", { 0, 30, 0, 0 }, { 0, 0, 0, 0 }, { { 5, 1 }, { 70, 3 } }, { 0, 1, 1, 1 } },
        { "counts do not add up", { 0, 30, 60, 0, 0, 30 }, { 0, 0, 0, 2, 0, 0 }, { { 5, 1 } }, { 0, 0, 0, 0, 1, 1 } },
        { "no counts, softest first", { 20, 0, 10 }, { 0, 0, 0 }, {}, { 0, 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NpnoWriter w;
        w.format = 1124;
        // parse wants as many zones as groups, so the number of zones is taken from the highest
        // expected group. Each zone gets 20 keys of its own: 0 to 19, then 20 to 39.
        int highest = 0;
        for (int g : c.groups)
            highest = std::max (highest, g);
        for (int z = 0; z <= highest; ++z)
            w.setZone (10 + z, 20 * z, 20 * z + 19);
        // The counts are taken in key order, and the key need not lie in the matching zone: 70 is
        // outside 20 to 39, yet its three strokes form group 1.
        for (auto [key, n] : c.counts)
            w.keyCounts[(size_t) key] = (std::uint16_t) n;
        for (size_t i = 0; i < c.attenuation.size(); ++i)
        {
            std::vector<std::vector<std::int32_t>> s (1, wave ((size_t) NpnoWriter::framesPerBlock (1, 511, 16), (int) i, 50));
            auto stroke = NpnoWriter::coded (1, 511, s, { { 16, 0 } });
            stroke.attenuationByte = c.attenuation[i];
            stroke.kindByte = c.kind[i];
            w.strokes.push_back (stroke);
        }
        const auto image = w.build();
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error)) << error;
        ASSERT_EQ (h.strokes.size(), c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i)
            EXPECT_EQ (h.strokes[i].group, c.groups[i]) << i;
    }
}

// A loop is valid when its length is not zero and start + length does not pass the frame count.
// 4294967295 + 2 would be 1 in 32 bits and look harmless, so the sum needs a wider type.
TEST (NpnoFile, LoopsAreValidOnlyInsideTheStroke)
{
    struct Case
    {
        std::uint32_t start, length;
        bool valid;
        double gain;
    } cases[] = {
        { 4294967295u, 2, false, 1.0 },     // the sum is not taken modulo 2^32
        { 0, 0, false, 1.0 },
        { 0, 446, true, 3 * 1.1920928955078125e-7 }, // ends exactly at the last frame
        { 1, 446, false, 1.0 },
    };

    for (const auto& c : cases)
    {
        SmallPiano piano;
        piano.writer.strokes[0].loopStart = c.start;
        piano.writer.strokes[0].loopLength = c.length;
        piano.writer.strokes[0].loopGain = 3;
        const auto image = piano.writer.build();
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error));
        // The limits in the table hinge on this length: a mono block of 511 words leaves 8160
        // bits, which at width 16 is 510 values, less 64 makes 446 frames.
        ASSERT_EQ (h.strokes[0].frames, 446u);
        EXPECT_EQ (h.strokes[0].loopValid, c.valid) << c.start << "+" << c.length;
        EXPECT_EQ (h.strokes[0].loopGain, c.gain);
    }
}

// A zone spans from the lowest to the highest key that carries its ID, gaps included, so key 21
// belongs to zone 9 although the map doesn't name it. Where spans overlap, the earlier zone wins,
// even on key 15, which the map gives to zone 9.
TEST (NpnoFile, ZoneForKeyTakesTheFirstZoneHoldingTheKey)
{
    NpnoWriter w;
    w.setZone (5, 10, 20);
    w.setZone (9, 30, 40);
    w.keyMap[15] = 9; // zone 9 now spans 15..40 and overlaps zone 5's 10..20
    // One stroke for a key in each zone makes two groups, as many as there are zones; without that
    // parse would refuse the piano.
    w.keyCounts[10] = 1;
    w.keyCounts[30] = 1;
    for (int i = 0; i < 2; ++i)
    {
        std::vector<std::vector<std::int32_t>> s (1, wave (446, i, 10));
        w.strokes.push_back (NpnoWriter::coded (1, 511, s, { { 16, 0 } }));
    }
    const auto image = w.build();
    npno::Header h;
    std::string error;
    ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error)) << error;
    ASSERT_EQ (h.zones.size(), 2u);
    EXPECT_EQ (h.zones[1].lowKey, 15);

    const std::pair<int, int> expected[] = { { -1, -1 }, { 128, -1 }, { 9, -1 }, { 10, 0 }, { 15, 0 },
                                             { 20, 0 }, { 21, 1 }, { 40, 1 }, { 41, -1 } };
    for (auto [key, zone] : expected)
        EXPECT_EQ (h.zoneForKey (key), zone) << key;
}

// Velocities are limited to 1 to 127 and attenuation to 200, so 0 and 0.5 act like 1. The header
// is filled by hand here, as the layer choice needs nothing but the stroke list.
TEST (NpnoFile, TouchAttenuationAndLayerChoice)
{
    for (auto [velocity, attenuation] : { std::pair { 0.5, 200.0 }, { 1.0, 200.0 }, { 127.0, 0.0 }, { 200.0, 0.0 },
                                          { 0.0, 200.0 } })
        EXPECT_DOUBLE_EQ (npno::touchAttenuation (velocity), attenuation) << velocity;
    // The value agrees with 200 x log10 (127 / 64) = 59.52 tenths of a decibel.
    EXPECT_NEAR (npno::touchAttenuation (64.0), 59.5, 0.05);

    struct Case
    {
        std::vector<int> layers; // attenuation bytes in directory order
        double asked;
        // The nearest layer wins and a tie goes to the softer one: 25 lies midway between 0 and 50
        // and picks 50, while 24.9 still picks 0, so the request must not be rounded first.
        int chosen;
    } cases[] = {
        { { 0, 50, 100 }, 0, 0 },   { { 0, 50, 100 }, 24, 0 },  { { 0, 50, 100 }, 24.9, 0 },
        { { 0, 50, 100 }, 25, 1 },  { { 0, 50, 100 }, 74, 1 },  { { 0, 50, 100 }, 75, 2 },
        { { 0, 50, 100 }, 200, 2 }, { { 0, 5 }, 2, 0 },         { { 0, 5 }, 3, 1 },
        { { 30 }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        npno::Header h;
        for (size_t i = 0; i < c.layers.size(); ++i)
        {
            npno::StrokeInfo s;
            s.index = (int) i + 1;   // behind one stroke of another zone
            s.attenuation = c.layers[i];
            h.strokes.push_back (s);
        }
        npno::StrokeInfo other;
        other.group = 1;
        // The foreign stroke goes to the front, which shifts the layers by one. A function that
        // returned the position within the group would then be off by one.
        h.strokes.insert (h.strokes.begin(), other);
        EXPECT_EQ (npno::strokeForAttenuation (h, 0, c.asked, 0), c.chosen + 1) << c.asked;
        // There is no pedal-down stroke and no release in group 0, and both searches answer -1
        // instead of falling back to a normal stroke.
        EXPECT_EQ (npno::strokeForAttenuation (h, 0, c.asked, 1), -1);
        EXPECT_EQ (npno::releaseStrokeFor (h, 0), -1);
    }
}

// The step changes between 1123 and 1124: the same byte 6 means 30 in the first and 6 in the
// second.
TEST (NpnoFile, OlderFormatsCountAttenuationInStepsOfFive)
{
    struct Case
    {
        const char* what;
        int format;
        int byte;
        double attenuation; // tenths of a decibel
    };
    const Case cases[] = {
        { "format 1000", 1000, 6, 30.0 },
        { "format 1123, the last of the old ones", 1123, 6, 30.0 },
        { "format 1124 counts single steps", 1124, 6, 6.0 },
        { "format 2000", 2000, 45, 45.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NpnoWriter w;
        w.format = c.format;
        w.setZone (1, 0, 127);
        const int frames = NpnoWriter::framesPerBlock (1, 511, 16);
        std::vector<std::vector<std::int32_t>> s (1, wave ((size_t) frames, 1, 100));
        w.strokes.push_back (NpnoWriter::coded (1, 511, s, { { 16, 0 } }));
        w.strokes.back().attenuationByte = c.byte;
        const auto image = w.build();
        npno::Header h;
        std::string error;
        ASSERT_TRUE (npno::parse (image.data(), image.size(), h, error)) << error;
        ASSERT_EQ (h.strokes.size(), 1u);
        EXPECT_EQ (h.strokes[0].attenuation, c.attenuation);
    }
}
