// Sample zone maps of every layout, and the run search.
#include <gtest/gtest.h>

#include "files/NsmpFile.h"
#include "support/NsmpWriter.h"

#include <random>

using namespace testsupport::nsmpw;

namespace
{
// One stroke section reduced to the two values that zone reading is tested against.
struct Stub
{
    std::uint32_t id;
    int root;
};

// Zone tests need only the stroke sections' IDs and root keys.
Bytes mapFile (std::uint32_t version, std::uint32_t mapVersion, const Bytes& map, const std::vector<Stub>& strokes)
{
    // Versions 1xx and 2xx get the legacy layout without a marker, and the rest get the marker at
    // 44. The version thus sets both the header form and the generation the reader sees.
    const auto layout = (version / 100 == 1 || version / 100 == 2) ? Layout::plain44 : Layout::marker44;
    const std::string prefix = nineByteHeaders (layout, version) ? "." : "s";
    std::vector<SectionSpec> sections { { prefix + "map", mapVersion, map } };
    for (const auto& s : strokes)
    {
        // The ID takes the first four bytes and the root key is byte 5. The rest stays zero.
        Bytes d (49, 0);
        put32 (d, 0, s.id);
        put8 (d, 5, std::uint32_t (s.root));
        sections.push_back ({ prefix + "stk", 1, d });
    }
    return file (version, layout, sections);
}

// Zones are read through the section list, so readInfo has to run first on the same image.
std::vector<nsmp::Zone> zonesOf (const Bytes& b)
{
    const auto info = nsmp::readInfo (b.data(), b.size());
    return nsmp::readZones (b.data(), b.size(), info);
}

// Overwrites in place and grows the map, zero-filled, only when the piece reaches past its end.
// Placing 15 bytes at 21 in a 21-byte map makes it 36 long, while a 786-byte map keeps its length.
// Tests that depend on an exact length rely on this.
void place (Bytes& map, size_t at, const Bytes& what)
{
    if (map.size() < at + what.size())
        map.resize (at + what.size(), 0);
    std::copy (what.begin(), what.end(), map.begin() + long (at));
}

// {keyA, keyB, rootKey, strokeId} of every zone, for compact expectations.
std::vector<std::array<int, 4>> keys (const std::vector<nsmp::Zone>& zones)
{
    std::vector<std::array<int, 4>> out;
    for (const auto& z : zones)
        out.push_back ({ z.keyA, z.keyB, z.rootKey, z.strokeId });
    return out;
}

using KeyList = std::vector<std::array<int, 4>>;

// A legacy table map: the record count sits in the three bytes at 783 to 785 and the records
// follow directly. The extra bytes make the total length disagree with the count.
Bytes legacy15Map (const std::vector<std::pair<std::uint32_t, int>>& pairs, size_t extra = 0)
{
    auto m = mapHead();
    m.resize (786, 0);
    put24 (m, 783, std::uint32_t (pairs.size()));
    for (const auto& p : pairs)
        append (m, legacy15Record (p.first, p.second));
    m.resize (m.size() + extra, 0);
    return m;
}
} // namespace

TEST (NsmpZones, StrokeReferencesCoverDownToTheNextLowerKey)
{
    // Sorted from the top, each key covers down to one above the next lower key, and the lowest
    // reaches 0. Keys 72, 48 and 24 give 72..49, 48..25 and 24..0. With two equal keys of 60, the
    // first gets keyB 61, above its own keyA, and the second covers 60..0.
    struct Case { const char* what; std::vector<std::pair<std::uint32_t, int>> pairs; KeyList expected; };
    const Case cases[] = {
        { "keys 48, 72, 24 in file order", { { 1, 48 }, { 2, 72 }, { 3, 24 } },
          { { 72, 49, 70, 2 }, { 48, 25, 50, 1 }, { 24, 0, 20, 3 } } },
        { "equal keys keep file order", { { 1, 60 }, { 2, 60 } }, { { 60, 61, 50, 1 }, { 60, 0, 70, 2 } } },
        { "an ID without a stroke takes its own key as root", { { 9, 40 } }, { { 40, 0, 40, 9 } } },
    };
    for (const auto& c : cases)
    {
        const auto zones = zonesOf (mapFile (120, 10, legacy15Map (c.pairs), { { 1, 50 }, { 2, 70 }, { 3, 20 } }));
        EXPECT_EQ (keys (zones), c.expected) << c.what;
        for (const auto& z : zones)
        {
            EXPECT_EQ (z.velocityA, 127) << c.what;
            EXPECT_EQ (z.velocityB, 0) << c.what;
        }
    }
}

TEST (NsmpZones, LegacyTableShapeDecidesBetweenTableAndSearch)
{
    // Two codec-2 records at offset 6 that only the run search sees.
    const auto withCodec2 = [] (Bytes m) {
        // Both records lie in the area before the count at 783, so in a table map they change
        // neither its length nor its count.
        place (m, 6, codec2Record (1, 40));
        place (m, 21, codec2Record (2, 70));
        return m;
    };
    // The expected zones tell which path ran. Stroke 3 exists only in the table, strokes 1 and 2
    // only in the records at offset 6. A wrong length, a key above 127 or a count of 0 rejects the
    // whole table.
    struct Case { const char* what; Bytes map; KeyList expected; };
    const Case cases[] = {
        { "exact length reads the table", withCodec2 (legacy15Map ({ { 3, 30 } })), { { 30, 0, 20, 3 } } },
        { "one byte more falls back to the search", withCodec2 (legacy15Map ({ { 3, 30 } }, 1)), { { 70, 41, 70, 2 }, { 40, 0, 50, 1 } } },
        { "a key of 128 falls back to the search", withCodec2 (legacy15Map ({ { 3, 128 } })), { { 70, 41, 70, 2 }, { 40, 0, 50, 1 } } },
        { "count 0 falls back to the search", withCodec2 (legacy15Map ({})), { { 70, 41, 70, 2 }, { 40, 0, 50, 1 } } },
        { "short map: search only", withCodec2 (mapHead()), { { 70, 41, 70, 2 }, { 40, 0, 50, 1 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keys (zonesOf (mapFile (200, 10, c.map, { { 1, 50 }, { 2, 70 }, { 3, 20 } }))), c.expected) << c.what;
}

TEST (NsmpZones, Codec2RecordTest)
{
    // Starts from an all-zero record with ID 1 and sets just the listed offsets. Byte 7 holds the
    // key.
    const auto rec = [] (std::initializer_list<std::pair<int, int>> bytes) {
        Bytes r (15, 0);
        r[0] = 1; // known ID
        for (auto [at, v] : bytes)
            r[size_t (at)] = std::uint8_t (v);
        return r;
    };
    // Three patterns let a record through: bytes 8 and 9 equal to 0 and 1, byte 1 equal to 16, or
    // a nonzero key with the tested bytes all zero. The third row shows that bytes 1, 2, 3 and 9
    // are not among those tested, and the fifth that byte 13 is. A key of 128 or an unknown ID
    // fails even when bytes 8 and 9 match.
    struct Case { const char* what; Bytes record; bool accepted; };
    const Case cases[] = {
        { "bytes 8, 9 = 0, 1", rec ({ { 7, 50 }, { 9, 1 }, { 4, 9 }, { 12, 3 } }), true },
        { "byte 1 = 16 whatever the rest", rec ({ { 1, 16 }, { 7, 50 }, { 4, 9 }, { 8, 7 }, { 14, 255 } }), true },
        { "nonzero key, tested bytes all 0", rec ({ { 7, 50 }, { 1, 3 }, { 2, 3 }, { 3, 3 }, { 9, 3 } }), true },
        { "key 0, rest 0, byte 9 not 1", rec ({ { 9, 2 } }), false },
        { "nonzero key but byte 13 set", rec ({ { 7, 50 }, { 13, 1 } }), false },
        { "key 128", rec ({ { 7, 128 }, { 9, 1 } }), false },
        { "unknown ID", [] { Bytes r (15, 0); r[0] = 5; r[7] = 50; r[9] = 1; return r; }(), false },
    };
    for (const auto& c : cases)
    {
        auto m = mapHead();
        place (m, 6, c.record);
        const auto zones = zonesOf (mapFile (200, 10, m, { { 1, 50 } }));
        EXPECT_EQ (zones.size(), c.accepted ? 1u : 0u) << c.what;
    }
}

TEST (NsmpZones, LegacyTwelveByteTableNearestTheEnd)
{
    const std::vector<Stub> strokes { { 1, 50 }, { 2, 70 } };
    const auto table = [] (std::uint32_t idA, std::uint32_t keyA, std::uint32_t idB, std::uint32_t keyB) {
        Bytes t;
        // The count equals the number of strokes passed to mapFile, so changing one means changing
        // the other.
        put16 (t, 0, 2); // one record per stroke section
        append (t, legacy12Record (idA, keyA));
        append (t, legacy12Record (idB, keyB));
        return t;
    };
    struct Case { const char* what; Bytes map; KeyList expected; };
    Bytes two = mapHead();
    place (two, 40, table (1, 30, 2, 90));
    place (two, 100, table (2, 64, 1, 20));
    // The five trailing bytes show that a table need not end exactly at the end of the map to be
    // found.
    two.resize (two.size() + 5, 0xEE);
    Bytes bad = mapHead();
    // One bad record discards the table. ID 7 has no stroke, and the valid first record yields no
    // zone either. The key of 128 below does the same.
    place (bad, 40, table (1, 30, 7, 90));
    Bytes bigKey = mapHead();
    place (bigKey, 40, table (1, 30, 2, 128));
    // The later table holds keys 64 and 20, giving 64..21 and 20..0. Had the earlier one been
    // read, the top key would be 90.
    const Case cases[] = {
        { "the later of two tables", two, { { 64, 21, 70, 2 }, { 20, 0, 50, 1 } } },
        { "an unknown ID", bad, {} },
        { "a key above 127", bigKey, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keys (zonesOf (mapFile (200, 11, c.map, strokes))), c.expected) << c.what;
}

TEST (NsmpZones, Codec3RunForMapVersion12)
{
    auto m = mapHead();
    // Filler moves the run away from the head, so it has to be searched for.
    // UnknownStrokeIdsAreNeverAccepted has a run directly after the head.
    m.resize (17, 0x55);
    append (m, codec3Record (36, 1000));
    append (m, codec3Record (84, 2000));
    append (m, codec3Record (60, 3000)); // unknown: ends the run
    const auto zones = zonesOf (mapFile (405, 12, m, { { 1000, 40 }, { 2000, 72 } }));
    // The key ranges are derived as for legacy stroke references: 84 covers down to 37 and 36 down
    // to 0. The third record, key 60, must not split the upper range.
    EXPECT_EQ (keys (zones), (KeyList { { 84, 37, 72, 2000 }, { 36, 0, 40, 1000 } }));

    // Key bytes 1..127 are keys; 0 ends the run.
    auto low = mapHead();
    low.resize (17, 0x55);
    append (low, codec3Record (1, 1000));
    append (low, codec3Record (0, 2000));
    // Key 1 is the lowest accepted, and covers 1..0. The record with key 0 has a known ID, so only
    // its key can have ended the run.
    EXPECT_EQ (keys (zonesOf (mapFile (405, 12, low, { { 1000, 40 }, { 2000, 72 } }))), (KeyList { { 1, 0, 40, 1000 } }));

    // A stroke whose root byte is 128 or more is not known to this layout's test.
    EXPECT_EQ (zonesOf (mapFile (405, 12, m, { { 1000, 40 }, { 2000, 200 } })).size(), 1u);
}

TEST (NsmpZones, CountedSixteenByteTableBelowVersion21)
{
    auto m = mapHead();
    m.resize (774, 0);
    // The count byte is at 774 and the records start at 775. Three are announced but only two fit,
    // and those two are kept.
    put8 (m, 774, 3);
    append (m, record16 (60, 48, 72, 77, 10, 100)); // ID 77 has no stroke: taken as read
    append (m, record16 (200, 1, 2, 5, 0, 127));    // out-of-range bytes are taken as read too
    Bytes partial (10, 0);
    append (m, partial); // the third record does not fit
    const auto zones = zonesOf (mapFile (305, 15, m, { { 5, 60 } }));
    ASSERT_EQ (zones.size(), 2u);
    EXPECT_EQ (zones[0].rootKey, 60);
    EXPECT_EQ (zones[0].keyA, 48);
    EXPECT_EQ (zones[0].keyB, 72);
    EXPECT_EQ (zones[0].velocityA, 10);
    EXPECT_EQ (zones[0].velocityB, 100);
    EXPECT_EQ (zones[0].extra[0], 0);
    EXPECT_EQ (zones[0].strokeId, 77);
    EXPECT_EQ (zones[1].rootKey, 200);

    // A map of exactly 774 bytes ends just before the count byte, so there is nothing to read.
    EXPECT_TRUE (zonesOf (mapFile (305, 15, Bytes (774, 0), { { 5, 60 } })).empty());
}

TEST (NsmpZones, Version21TablesAndTheirFallbacks)
{
    const std::vector<Stub> strokes { { 11, 36 }, { 12, 48 }, { 13, 60 }, { 14, 72 } };
    // A run of four records near the start that only the run search reads.
    const auto withRun = [] () {
        auto m = mapHead();
        for (int i = 0; i < 4; ++i)
            append (m, record16 (36 + 12 * i, 30 + 12 * i, 41 + 12 * i, std::uint32_t (11 + i), 0, 127));
        // The filler byte 0xEE is 238, which is no valid key, so it cannot lengthen the run. It
        // ends at 1317, where the count byte goes.
        m.resize (1317, 0xEE);
        return m;
    };
    // Flat records start at 1318, so one record makes the map 1318 + 16 = 1334 bytes long. The
    // padding brings the count 0 case to that same length, so that its count, not a short map,
    // causes the fallback.
    const auto flat = [&] (int count, size_t leftover) {
        auto m = withRun();
        put8 (m, 1317, std::uint32_t (count));
        for (int i = 0; i < count; ++i)
            append (m, record16 (60, 50 + i, 50 + i, 13, 0, 127));
        m.resize (m.size() + leftover, 0);
        if (m.size() < 1334)
            m.resize (1334, 0);
        return m;
    };
    // Each group is a header with root, keys and entry count, followed by its entries. An entry
    // adds the stroke ID and a velocity range.
    const auto grouped = [&] (std::vector<int> entryCounts, size_t leftover) {
        auto m = withRun();
        put8 (m, 1317, std::uint32_t (entryCounts.size()));
        for (size_t g = 0; g < entryCounts.size(); ++g)
        {
            append (m, groupHeader (60 + int (g), 70 + int (g), 50 + int (g), entryCounts[g]));
            for (int e = 0; e < entryCounts[g]; ++e)
                append (m, groupEntry (std::uint32_t (11 + e % 4), 64 * e, 64 * e + 63));
        }
        m.resize (m.size() + leftover, 0);
        return m;
    };
    // The first keyA names the path taken: 50 for the flat table, 70 for the grouped one and 30
    // for the run search. Up to 8 bytes may be left after a table, and 9 cause the fallback. The
    // planted run has four records, more than the three in flat (3, 9), so the search prefers it.
    struct Case { const char* what; Bytes map; size_t zones; int firstKeyA; };
    const Case cases[] = {
        { "flat table, 8 bytes left", flat (3, 8), 3, 50 },
        { "flat table, 9 bytes left: run search", flat (3, 9), 4, 30 },
        { "grouped table", grouped ({ 2, 1 }, 0), 3, 70 },
        { "grouped table, 9 bytes left: run search", grouped ({ 2, 1 }, 9), 4, 30 },
        // Single-entry groups have the shape of flat records and read the same zones.
        { "every group one entry", grouped ({ 1, 1 }, 0), 2, 70 },
        { "count 0: run search", flat (0, 0), 4, 30 },
        { "flat table of one record in exactly 1334 bytes", flat (1, 0), 1, 50 },
        { "a group of 64 entries", grouped ({ 64 }, 0), 64, 70 },
        { "a group of 65 entries: run search", grouped ({ 65 }, 0), 4, 30 },
        { "map shorter than 1318: run search", withRun(), 4, 30 },
    };
    for (const auto& c : cases)
    {
        const auto zones = zonesOf (mapFile (405, 21, c.map, strokes));
        ASSERT_EQ (zones.size(), c.zones) << c.what;
        EXPECT_EQ (zones[0].keyA, c.firstKeyA) << c.what;
    }

    // Grouped zones take the group's keys and root and the entry's velocities.
    const auto g = zonesOf (mapFile (405, 21, grouped ({ 2 }, 0), strokes));
    // The second entry has index 1, hence velocities 64 to 127 and ID 12. Checking it, not the
    // first, shows that the group's keys and root carry over to later entries.
    ASSERT_EQ (g.size(), 2u);
    EXPECT_EQ (g[1].keyA, 70);
    EXPECT_EQ (g[1].keyB, 50);
    EXPECT_EQ (g[1].rootKey, 60);
    EXPECT_EQ (g[1].velocityA, 64);
    EXPECT_EQ (g[1].velocityB, 127);
    EXPECT_EQ (g[1].strokeId, 12);

    // No stroke sections: no zones at all.
    EXPECT_TRUE (zonesOf (mapFile (405, 21, flat (3, 0), {})).empty());
}

TEST (NsmpZones, RunSearchPrefersLongestThenFewestBytesLeft)
{
    const std::vector<Stub> strokes { { 21, 40 }, { 22, 50 } };
    // IDs alternate between the two known strokes, so every record qualifies and the run length
    // equals the count.
    const auto run = [] (int count, int key) {
        Bytes r;
        for (int i = 0; i < count; ++i)
            append (r, record16 (key, key, key, 21 + std::uint32_t (i % 2), 0, 127));
        return r;
    };
    // The first run is followed by 20 filler bytes, the second by 3. With five records each, the
    // first leaves 20 + 80 + 3 = 103 bytes and the second 3, so the second wins. In the 6 and 5
    // case the first still leaves 103 but wins on length.
    const auto map = [&] (int first, int second) {
        auto m = mapHead();
        append (m, run (first, 10));
        m.resize (m.size() + 20, 0xEE);
        append (m, run (second, 90));
        m.resize (m.size() + 3, 0xEE);
        return m;
    };
    struct Case { const char* what; Bytes map; size_t zones; int key; };
    const Case cases[] = {
        { "equal runs: the one leaving 3 bytes", map (5, 5), 5, 90 },
        { "a longer first run", map (6, 5), 6, 10 },
        { "a longer second run", map (4, 5), 5, 90 },
    };
    for (const auto& c : cases)
    {
        const auto zones = zonesOf (mapFile (405, 25, c.map, strokes));
        ASSERT_EQ (zones.size(), c.zones) << c.what;
        EXPECT_EQ (zones[0].keyA, c.key) << c.what;
    }
}

// The search counts runs in one pass from the end; it must choose exactly what
// testing every start separately chooses, on maps dense with overlapping runs.
TEST (NsmpZones, RunSearchMatchesTheStartByStartDefinition)
{
    // ID 257 is 00 00 01 01 in big-endian bytes and ID 1 is 00 00 00 01. Small bytes like these
    // also occur in the junk, so misaligned starts can pass for records and runs overlap.
    const std::vector<Stub> strokes { { 1, 60 }, { 257, 60 } };
    // The reference test for one record: three keys below 128, a known big-endian ID in bytes 8 to
    // 11, and either 0, 1, 0 in bytes 12 to 14 or a 1 in byte 7. The caller must make sure that 16
    // bytes are available at s.
    const auto accepted = [] (const Bytes& m, size_t s) {
        const auto* r = m.data() + s;
        const auto id = (std::uint32_t (r[8]) << 24) | (std::uint32_t (r[9]) << 16) | (std::uint32_t (r[10]) << 8) | r[11];
        return r[0] < 128 && r[1] < 128 && r[2] < 128 && (id == 1 || id == 257)
            && ((r[12] == 0 && r[13] == 1 && r[14] == 0) || r[7] == 1);
    };
    // The fixed seed makes a failing trial repeatable, and the trial number in the messages
    // identifies it.
    std::mt19937 rng (7);
    for (int trial = 0; trial < 40; ++trial)
    {
        // Runs of valid records at every alignment, broken by junk of random length.
        Bytes m = mapHead();
        // 0 and 1 can pass as keys, ID bytes or flags, while 200 breaks any record that has it as
        // a key.
        const std::uint8_t junk[] = { 0, 1, 200 };
        while (m.size() < 600)
        {
            for (auto k = rng() % 6; k > 0; --k)
                append (m, record16 (int (rng() % 128), 5, 9, rng() % 2 == 0 ? 1 : 257, 0, 127));
            // Zero to 20 junk bytes shift the next run to any offset modulo 16. Zero joins it to
            // the run before.
            for (auto k = rng() % 21; k > 0; --k)
                m.push_back (junk[rng() % 3]);
        }

        size_t bestStart = 0, bestCount = 0;
        for (size_t s = 6; s + 16 <= m.size(); ++s)
        {
            size_t n = 0;
            // The bound uses n + 1 because the record about to be tested must fit before accepted
            // reads it.
            while (s + 16 * (n + 1) <= m.size() && accepted (m, s + 16 * n))
                ++n;
            if (n == 0)
                continue;
            const auto left = m.size() - (s + 16 * n);
            const auto bestLeft = m.size() - (bestStart + 16 * bestCount);
            // With equal counts, fewer bytes left means a later start. Two different starts cannot
            // tie on both values, so the best run is unique and zones can be compared one by one.
            if (n > bestCount || (n == bestCount && left < bestLeft))
            {
                bestStart = s;
                bestCount = n;
            }
        }

        const auto zones = zonesOf (mapFile (405, 30, m, strokes));
        // The sizes must agree before the loop indexes zones. A map without any run gives 0 on
        // both sides.
        ASSERT_EQ (zones.size(), bestCount) << "trial " << trial;
        for (size_t i = 0; i < bestCount; ++i)
        {
            const auto* r = m.data() + bestStart + 16 * i;
            ASSERT_EQ (zones[i].rootKey, r[0]) << "trial " << trial;
            ASSERT_EQ (zones[i].keyA, r[1]) << "trial " << trial;
            ASSERT_EQ (zones[i].velocityA, r[15]) << "trial " << trial;
        }
    }
}

TEST (NsmpZones, UnknownStrokeIdsAreNeverAccepted)
{
    auto m16 = mapHead();
    append (m16, record16 (60, 0, 127, 99, 0, 127));
    auto mc3 = mapHead();
    append (mc3, codec3Record (60, 99));
    auto mc2 = mapHead();
    append (mc2, codec2Record (99, 60));
    // The version pair steers each map to its own record format, so the ID rule is checked
    // separately in all three.
    struct Case { const char* what; std::uint32_t version; std::uint32_t mapVersion; Bytes map; };
    const Case cases[] = {
        { "16-byte run", 405, 21, m16 },
        { "codec 3 run", 305, 12, mc3 },
        { "codec 2 run", 200, 10, mc2 },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (zonesOf (mapFile (c.version, c.mapVersion, c.map, { { 1, 60 } })).empty()) << c.what;
        // ...and the same record with its ID known is read, so the fixture itself is sound.
        EXPECT_EQ (zonesOf (mapFile (c.version, c.mapVersion, c.map, { { 99, 60 } })).size(), 1u) << c.what;
    }
}
