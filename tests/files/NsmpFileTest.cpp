// The sample file container across its generations.
#include <gtest/gtest.h>

#include "files/NsmpFile.h"
#include "support/NsmpWriter.h"

#include <cmath>
#include <cstring>

using namespace testsupport::nsmpw;

namespace
{
nsmp::Info infoOf (const Bytes& b) { return nsmp::readInfo (b.data(), b.size()); }

// Builds a two-section image with the map written last, so a test can compare the map's end with
// the end of the image.
Bytes withMap (std::uint32_t version, Layout layout, std::uint32_t mapVersion, const Bytes& mapData)
{
    // The tag form follows the header form. Nine-byte headers take a dot, the others an "s", so
    // one helper serves every layout.
    const std::string prefix = nineByteHeaders (layout, version) ? "." : "s";
    return file (version, layout, { { prefix + "hdr", 1, hdrData ("Choir") }, { prefix + "map", mapVersion, mapData } });
}
} // namespace

TEST (NsmpFile, AcceptsOnlyTheMagicAndFileType)
{
    // 48 bytes is the smallest size accepted. The 47-byte row has a correct magic and type, so
    // only its length can reject it.
    struct Case { const char* what; size_t size; const char* type; bool valid; };
    const Case cases[] = {
        { "a 48-byte image typed nsmp", 48, "nsmp", true },
        { "type padded with a blank", 48, "nsm ", false },
        { "type 'nsm' and a zero byte", 48, "nsm", false },
        { "47 bytes", 47, "nsmp", false },
        { "another type", 48, "npno", false },
    };
    for (const auto& c : cases)
    {
        Bytes b (c.size, 0);
        std::memcpy (b.data(), "CBIN", 4);
        // strlen leaves out the terminator. For "nsm" three bytes are copied and byte 11 keeps its
        // zero fill, which is the "zero byte" row. "nsm " writes a real blank there.
        std::memcpy (b.data() + 8, c.type, std::strlen (c.type));
        // The version is little-endian at offset 20: 0x31 + 0x01 * 256 = 49 + 256 = 305.
        b[20] = 0x31; b[21] = 0x01; // version 305
        EXPECT_EQ (infoOf (b).valid, c.valid) << c.what;
    }

    // At 64 bytes the image is well over the 48-byte minimum and its type is right, so the magic
    // alone must reject it.
    Bytes wrongMagic (64, 0);
    std::memcpy (wrongMagic.data(), "CBIX", 4);
    std::memcpy (wrongMagic.data() + 8, "nsmp", 4);
    const auto info = infoOf (wrongMagic);
    EXPECT_FALSE (info.valid);
    EXPECT_TRUE (info.sections.empty());
    EXPECT_EQ (info.version, 0);
    // The size of 100 would pass a length check, so the null pointer has to be caught by itself,
    // before any byte is read.
    EXPECT_FALSE (nsmp::readInfo (nullptr, 100).valid);
}

TEST (NsmpFile, ChoosesTheSectionLayoutByMarkersThenGeneration)
{
    // The first data start is the chain's offset plus one header. Headers take 12 bytes in the
    // newer form and 9 in the legacy one, so "NWS at 24" gives 24 + 9 = 33 and "NSMP at 44" gives
    // 56. The last row has a generation 1 version, yet its marker makes it a newer file.
    struct Case { const char* what; std::uint32_t version; Layout layout; bool legacy; std::uint64_t firstDataStart; };
    const Case cases[] = {
        // First listed section is the marker (length 0), so its data starts right after its header.
        { "NSMP at 44, generation 4", 405, Layout::marker44, false, 44 + 12 },
        { "NSMP at 24, generation 3", 305, Layout::marker24, false, 24 + 12 },
        { "NWS at 24, generation 2", 200, Layout::nws24, true, 24 + 9 },
        { "no marker, generation 2", 200, Layout::plain44, true, 44 + 9 },
        { "no marker, generation 1", 120, Layout::plain44, true, 44 + 9 },
        { "no marker, generation 3", 305, Layout::plain44, false, 44 + 12 },
        { "NSMP at 44 wins over the generation", 120, Layout::marker44, false, 44 + 12 },
    };
    for (const auto& c : cases)
    {
        const auto b = withMap (c.version, c.layout, 15, mapHead());
        const auto info = infoOf (b);
        ASSERT_TRUE (info.valid) << c.what;
        EXPECT_EQ (info.legacy, c.legacy) << c.what;
        ASSERT_FALSE (info.sections.empty()) << c.what;
        EXPECT_EQ (info.sections.front().start, c.firstDataStart) << c.what;
        // The map is the last section, so its end meets the image size only if every header and
        // length before it was stepped over correctly.
        EXPECT_EQ (info.sections.back().end, b.size()) << c.what;
        EXPECT_EQ (info.name, "Choir") << c.what;
    }
}

TEST (NsmpFile, ReadsNineByteTagsWithALeadingDot)
{
    Bytes stk (10, 7);
    // Version 513 is 2 * 256 + 1, with two different nonzero bytes, so a swapped byte order would
    // show. The third tag is written without a dot and with a control byte. It comes back as
    // ".x.y", with a dot added in front and another in place of the control byte.
    auto b = file (200, Layout::plain44, { { ".hdr", 3, hdrData ("Pad") }, { ".stk", 513, stk }, { "x\x01y", 1, {} } });
    const auto info = infoOf (b);
    ASSERT_EQ (info.sections.size(), 3u);
    EXPECT_EQ (info.sections[0].tag, ".hdr");
    EXPECT_EQ (info.sections[1].tag, ".stk");
    EXPECT_EQ (info.sections[1].version, 513u);
    EXPECT_EQ (info.sections[1].length, 10u);
    // Chain offset 44, the hdr header of 9, its 4 bytes of data and the stk header of 9 give 66.
    EXPECT_EQ (info.sections[1].start, 44u + 9 + 4 + 9);
    EXPECT_EQ (info.sections[2].tag, ".x.y");
    EXPECT_EQ (info.strokeCount, 1);
}

TEST (NsmpFile, TruncatedChainKeepsTheSectionsBeforeIt)
{
    // The two strokes differ in length, so the check for 20 below proves that the first one was
    // kept.
    auto b = file (305, Layout::marker44, { { "shdr", 1, hdrData ("Bells") }, { "sstk", 1, Bytes (20, 1) }, { "sstk", 1, Bytes (30, 2) } });
    b.pop_back(); // the last section's length now reaches one byte past the image
    const auto info = infoOf (b);
    ASSERT_EQ (info.sections.size(), 3u); // marker, hdr, first stk
    EXPECT_EQ (info.sections[2].length, 20u);
    EXPECT_EQ (info.strokeCount, 1);

    // A section header that does not fit ends the chain too.
    auto shortHeader = file (305, Layout::marker44, { { "shdr", 1, hdrData ("Bells") } });
    // Seven bytes cannot hold a 12-byte header. The marker and hdr sections remain, which makes
    // two.
    shortHeader.insert (shortHeader.end(), { 's', 's', 't', 'k', 0, 0, 0 });
    EXPECT_EQ (infoOf (shortHeader).sections.size(), 2u);
}

TEST (NsmpFile, VersionText)
{
    // The layout, not the number, picks the text form. Legacy files print the plain number, while
    // newer ones print hundreds, a point and two padded digits, so 305 becomes "3.05" and 400
    // becomes "4.00". Generation is the version divided by 100, except that 65535 gives 0 while
    // the raw version is still reported.
    struct Case { const char* what; std::uint32_t version; Layout layout; const char* text; int generation; };
    const Case cases[] = {
        { "legacy undefined", 65535, Layout::nws24, "undefined", 0 },
        { "legacy 120", 120, Layout::plain44, "120", 1 },
        { "newer 305", 305, Layout::marker44, "3.05", 3 },
        { "newer 412", 412, Layout::marker24, "4.12", 4 },
        { "newer 400", 400, Layout::marker44, "4.00", 4 },
    };
    for (const auto& c : cases)
    {
        const auto info = infoOf (withMap (c.version, c.layout, 15, mapHead()));
        EXPECT_EQ (info.versionText, c.text) << c.what;
        EXPECT_EQ (info.generation, c.generation) << c.what;
        EXPECT_EQ (info.version, int (c.version)) << c.what;
    }
}

TEST (NsmpFile, NameIsTheFirstRunOfTwoOrMorePrintables)
{
    // A run of one printable is skipped when another byte follows it, but is taken when the data
    // ends there. Position beats length: "Ob" wins over the longer "Cde".
    struct Case { const char* what; Bytes data; const char* name; };
    const Case cases[] = {
        { "single letter dropped, blanks trimmed", { 0, 'A', 0, ' ', ' ', 'G', 'r', 'a', 'n', 'd', ' ', ' ' }, "Grand" },
        { "single letter at the end is taken", { 0, 'X' }, "X" },
        { "first long run wins", { 'O', 'b', 0, 'C', 'd', 'e', 0 }, "Ob" },
        { "run ended by a tab", { 'V', 'o', 'x', '\t', 'Z', 'Z' }, "Vox" },
        { "no printable bytes", { 0, 1, 2 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (infoOf (file (305, Layout::marker44, { { "shdr", 1, c.data } })).name, c.name) << c.what;

    // Without an hdr section there is nowhere to take a name from, and it stays empty.
    EXPECT_EQ (infoOf (file (305, Layout::marker44, { { "sstk", 1, Bytes (4, 0) } })).name, "");
}

TEST (NsmpFile, GlobalLevelAndDetune)
{
    // Level is linear with 1 << 20 as unity, so 524288 is one half, about -6.02 dB. Zero has no
    // logarithm and reads as -96. Detune is signed with 256 units to 100 cents, so 64 gives 25.
    // Two three-byte fields need six bytes, so the five-byte map yields zeros for both.
    struct Case { const char* what; Bytes map; double level; double detune; };
    const Case cases[] = {
        { "unity level", mapHead (1u << 20, 0), 0.0, 0.0 },
        { "half level", mapHead (524288, 0), 20.0 * std::log10 (0.5), 0.0 },
        { "zero level", mapHead (0, 0), -96.0, 0.0 },
        { "detune FF FF 00", mapHead (1u << 20, -256), 0.0, -100.0 },
        { "detune +64", mapHead (1u << 20, 64), 0.0, 25.0 },
        { "five bytes", Bytes (5, 0x40), 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto b = withMap (305, Layout::marker44, 15, c.map);
        // Starting from 99 shows that both outputs are written in every case, even when the map is
        // too short or absent.
        double level = 99, detune = 99;
        nsmp::readGlobalLevelDetune (b.data(), b.size(), infoOf (b), level, detune);
        EXPECT_NEAR (level, c.level, 1e-9) << c.what;
        EXPECT_NEAR (detune, c.detune, 1e-9) << c.what;
    }

    const auto noMap = file (305, Layout::marker44, { { "shdr", 1, hdrData ("Solo") } });
    double level = 99, detune = 99;
    nsmp::readGlobalLevelDetune (noMap.data(), noMap.size(), infoOf (noMap), level, detune);
    EXPECT_EQ (level, 0.0);
    EXPECT_EQ (detune, 0.0);
}

TEST (NsmpFile, PerNoteTableBySizeAndMapVersion)
{
    // Records start at offset 6, each with a 24-bit level followed by a 24-bit detune. Anything
    // left in a longer record is zero.
    const auto perNoteMap = [] (size_t record, size_t records) {
        auto m = mapHead();
        for (size_t n = 0; n < records; ++n)
        {
            put24 (m, 6 + n * record, n == 0 ? 0 : 1u << 19);      // note 0 silent, others -6 dB
            // At 256 units to 100 cents, note 3 stores 768 and is expected to read as 300.
            put24 (m, 9 + n * record, std::uint32_t (n) * 256u);   // n cents
        }
        m.resize (6 + records * record, 0);
        return m;
    };
    // A full table takes 6 + 128 * 6 = 774 bytes. At 773 the first 127 records are still whole,
    // but the table is refused as a unit.
    auto shortMap = perNoteMap (6, 128);
    shortMap.pop_back();
    // The record size follows the generation. Generation 4 needs 6 + 128 * 10 = 1286 bytes, so a
    // 774-byte map is too short for it.
    struct Case { const char* what; std::uint32_t version; Layout layout; std::uint32_t mapVersion; Bytes map; bool read; };
    const Case cases[] = {
        { "generation 3, 6-byte records", 305, Layout::marker44, 15, perNoteMap (6, 128), true },
        { "generation 4, 10-byte records", 405, Layout::marker44, 15, perNoteMap (10, 128), true },
        { "generation 4 with only 6-byte records", 405, Layout::marker44, 15, perNoteMap (6, 128), false },
        { "generation 4, map version 12", 405, Layout::marker44, 12, perNoteMap (10, 128), false },
        { "one byte short", 305, Layout::marker44, 15, shortMap, false },
        { "legacy file", 200, Layout::nws24, 15, perNoteMap (6, 128), false },
    };
    for (const auto& c : cases)
    {
        const auto b = withMap (c.version, c.layout, c.mapVersion, c.map);
        double level[128], detune[128];
        std::fill (level, level + 128, 99.0);
        std::fill (detune, detune + 128, 99.0);
        nsmp::readPerNote (b.data(), b.size(), infoOf (b), level, detune);
        if (c.read)
        {
            EXPECT_EQ (level[0], -96.0) << c.what;
            EXPECT_NEAR (level[64], 20.0 * std::log10 (0.5), 1e-9) << c.what;
            EXPECT_NEAR (detune[127], 127.0 * 100.0, 1e-9) << c.what;
            EXPECT_NEAR (detune[3], 300.0, 1e-9) << c.what;
        }
        else
        {
            // A refused table must still overwrite the 99 in all 128 slots with zero, so callers
            // never see stale values.
            for (int n = 0; n < 128; ++n)
            {
                ASSERT_EQ (level[n], 0.0) << c.what << " note " << n;
                ASSERT_EQ (detune[n], 0.0) << c.what << " note " << n;
            }
        }
    }
}
