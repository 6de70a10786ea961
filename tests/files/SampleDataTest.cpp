// Whole sample loads from plain files and bundle entries.
#include <gtest/gtest.h>

#include "files/SampleData.h"
#include "support/NsmpWriter.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <cmath>
#include <cstring>

using namespace testsupport::nsmpw;

namespace
{
// Puts the bytes in the test's temporary folder and hands back the path, ready for load(). The
// result of the write is dropped, so a write that fails shows up later as a load that cannot open
// its file.
juce::File write (const testsupport::TempFolder& folder, const juce::String& name, const Bytes& bytes)
{
    const auto f = folder.file (name);
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

// What one load left behind. `data` is null when the load failed or was cancelled, and `error`
// tells the two apart: a failure writes a text, a cancel leaves the marker load() put there.
struct Loaded
{
    std::unique_ptr<SampleData> data;
    juce::String error;
    float progress = -1.0f;
};

// Runs one load and gathers its outcome. The error starts as "untouched", so a test can tell that
// success and cancel write no text, which an empty start would hide. The progress is copied out of
// its atomic once the load has returned; a test that must see it during the load calls
// SampleData::load itself.
Loaded load (const juce::File& f, const std::function<bool()>& cancelled = {})
{
    Loaded out;
    out.error = "untouched";
    std::atomic<float> progress { -1.0f };
    out.data = SampleData::load (f, progress, cancelled, out.error);
    out.progress = progress.load();
    return out;
}

// Per-note records (0 dB, 0 cents unless set), then the zone table of the map version
// the generation uses: a counted table at 774 (generation 3, version 15) or a flat
// table at 1318 (generation 4, version 21).
Bytes zoneMap (int generation, const std::vector<Bytes>& records, std::uint32_t level = 1u << 20, std::int32_t detune = 0)
{
    // The 128 note records begin at offset 6, and each starts with its 24-bit level, 1 << 20 being
    // 0 dB. Tests that change one note rely on this: in a generation 3 map note n has its level at
    // 6 + 6n.
    auto m = mapHead (level, detune);
    const size_t record = generation >= 4 ? 10 : 6;
    for (size_t n = 0; n < 128; ++n)
        put24 (m, 6 + n * record, 1u << 20);
    // Fixes where the next byte lands: 6 + 128 x 6 = 774 for generation 3, where the count must
    // stand. Generation 4 ends its notes at 6 + 128 x 10 = 1286 and needs more padding, to 1317,
    // so that its records begin at 1318 after the byte pushed next.
    m.resize (6 + 128 * record, 0);
    if (generation >= 4)
        m.resize (1317, 0);
    // One byte holds the count, so a list of more than 255 records would wrap; the test that needs
    // 40000 zones builds its map by hand.
    m.push_back (std::uint8_t (records.size()));
    for (const auto& r : records)
        append (m, r);
    // Keeps at least 16 bytes after offset 1318 in a generation 4 map, even when the list of
    // records is empty.
    if (m.size() < 1334 && generation >= 4)
        m.resize (1334, 0);
    return m;
}

// Builds a stroke from its samples. An empty right channel makes it mono, and the channel count
// goes into the hint field too, so the two agree. The ID is what zone records refer to; loops,
// gain and rate are left for the test to set on the result.
InstrumentStroke strokeOf (std::uint32_t id, int root, std::vector<std::int32_t> left, std::vector<std::int32_t> right = {})
{
    InstrumentStroke s;
    s.fields.id = id;
    s.fields.rootKey = std::uint32_t (root);
    s.channels = right.empty() ? 1 : 2;
    s.fields.hint = std::uint32_t (s.channels);
    s.pcm[0] = std::move (left);
    s.pcm[1] = std::move (right);
    return s;
}

// A ramp that peaks at `peak` in the middle of `frames` samples.
std::vector<std::int32_t> peaked (size_t frames, std::int32_t peak)
{
    // Needs at least two frames, as it divides by frames / 2. Both ends are 0, and the product is
    // taken in 64 bits so a high peak over many frames cannot overflow.
    std::vector<std::int32_t> v (frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = std::int32_t ((std::int64_t (peak) * std::int64_t (std::min (i, frames - 1 - i))) / std::int64_t (frames / 2));
    // With an even count the ramp alone stops short of the peak: 1000 frames and a peak of 5000
    // give 5000 x 499 / 500 = 4990 on both middle samples. The exact peak is needed because the
    // expected gains are computed from it.
    v[frames / 2] = peak;
    return v;
}
} // namespace

// One stereo instrument taken through the whole load: samples, rate, gain, loop, zones and the
// summary text. Stroke and zone values differ between the two halves, so a mix-up of channels,
// strokes or zones would fail a check.
TEST (SampleData, LoadsStrokesZonesAndLoopsFromAPlainFile)
{
    testsupport::TempFolder folder;
    Instrument in;
    in.version = 405;
    in.name = "Warm Strings";
    in.mapVersion = 21;
    in.mapData = zoneMap (4, { record16 (48, 36, 59, 1, 0, 127), record16 (72, 60, 96, 2, 0, 127) });
    in.strokes.push_back (strokeOf (1, 48, peaked (4096, 12000), peaked (4096, 9000)));
    in.strokes.push_back (strokeOf (2, 72, peaked (2048, 6000), peaked (2048, 3000)));
    in.strokes[0].fields.rate = 32000;
    in.strokes[0].loopBlocks[0] = 0;
    in.strokes[0].loopBlocks[1] = 4;
    in.strokes[0].loopBlocks[2] = 8;
    // The loop runs from block 8 to the end of block 15, so it is expected at frames 8 x 256 =
    // 2048 to 16 x 256 = 4096: the end block is included.
    in.strokes[0].loopBlocks[3] = 15; // the last of 16 blocks of 256 frames
    in.strokes[0].fields.loopLevel = 1 << 22;

    const auto r = load (write (folder, "Warm.nsmp4", instrument (in)));
    ASSERT_NE (r.data, nullptr) << r.error;
    const auto& d = *r.data;
    EXPECT_EQ (r.error, "untouched");
    EXPECT_EQ (r.progress, 1.0f);
    EXPECT_EQ (d.name, "Warm Strings");
    EXPECT_EQ (d.info, "2 zones, 2 recordings, stereo, v4.05");
    ASSERT_EQ (d.strokes.size(), 2u);

    const auto& s0 = d.strokes[0];
    EXPECT_EQ (s0.channels, 2);
    EXPECT_EQ (s0.frames, 4096);
    EXPECT_EQ (s0.sampleRate, 32000.0);
    // The samples come back unchanged because the peak of 12000 fits in 16 bits. They are copied
    // into 32-bit vectors just to compare them with the source.
    EXPECT_EQ (std::vector<std::int32_t> (s0.pcm[0].begin(), s0.pcm[0].end()), in.strokes[0].pcm[0]);
    EXPECT_EQ (std::vector<std::int32_t> (s0.pcm[1].begin(), s0.pcm[1].end()), in.strokes[0].pcm[1]);
    // Both strokes get the gain of the loudest one, 12000, although the second peaks at 6000.
    // Dividing each by its own peak would lose the difference in loudness between them.
    EXPECT_FLOAT_EQ (s0.gain, 0.5f / 12000.0f);
    EXPECT_FLOAT_EQ (d.strokes[1].gain, 0.5f / 12000.0f);
    EXPECT_TRUE (s0.loop);
    EXPECT_EQ (s0.loopStart, 8u * 256u);
    EXPECT_EQ (s0.loopEnd, 4096u);
    EXPECT_NEAR (s0.loopLevel, 20.0 * std::log10 (2.0) * 21700.0, 1e-6);
    EXPECT_FALSE (d.strokes[1].loop);

    ASSERT_EQ (d.zones.size(), 2u);
    // A zone holds the index of its stroke in `strokes`, not the ID from the file: ID 2 has become
    // index 1.
    EXPECT_EQ (d.zones[1].stroke, 1);
    EXPECT_EQ (d.zones[1].rootKey, 72);
    EXPECT_EQ (d.zones[1].keyLow, 60);
    EXPECT_EQ (d.zones[1].keyHigh, 96);
    // The table is indexed by key, then velocity. Keys 40 and 60 lie inside a zone; keys 0 and 127
    // lie outside both and take the nearest.
    EXPECT_EQ (d.zoneTable[40][100], 0);
    EXPECT_EQ (d.zoneTable[60][0], 1);
    EXPECT_EQ (d.zoneTable[0][64], 0);
    EXPECT_EQ (d.zoneTable[127][127], 1);
    EXPECT_EQ (d.levelDb, 0.0);
    EXPECT_EQ (d.noteLevelDb[60], 0.0);
}

// Older versions share one summary text instead of showing their number, and an instrument with an
// empty name takes the file's name without its extension. With no map, the single zone covers just
// key 67, yet key 0 still finds it through the table.
TEST (SampleData, LegacyAndGenerationThreeFiles)
{
    testsupport::TempFolder folder;
    struct Case { const char* what; std::uint32_t version; const char* name; const char* info; };
    const Case cases[] = {
        { "legacy, generation 1", 120, "", "1 zones, 1 recordings, mono, Nord Sample 1/2" },
        { "legacy, generation 2", 200, "Flute", "1 zones, 1 recordings, mono, Nord Sample 1/2" },
        { "generation 3", 310, "Flute", "1 zones, 1 recordings, mono, v3.10" },
    };
    for (const auto& c : cases)
    {
        Instrument in;
        in.version = c.version;
        in.name = c.name;
        in.strokes.push_back (strokeOf (5, 67, peaked (3000, 8000)));
        const auto r = load (write (folder, "Solo Flute.nsmp", instrument (in)));
        ASSERT_NE (r.data, nullptr) << c.what << ": " << r.error;
        EXPECT_EQ (r.data->info, c.info) << c.what;
        EXPECT_EQ (r.data->name, *c.name != 0 ? juce::String (c.name) : juce::String ("Solo Flute")) << c.what;
        EXPECT_EQ (std::vector<std::int32_t> (r.data->strokes[0].pcm[0].begin(), r.data->strokes[0].pcm[0].end()), in.strokes[0].pcm[0]) << c.what;
        // No zone map: the stroke gets its own key at every velocity.
        EXPECT_EQ (r.data->zones[0].keyLow, 67) << c.what;
        EXPECT_EQ (r.data->zones[0].keyHigh, 67) << c.what;
        EXPECT_EQ (r.data->zoneTable[0][0], 0) << c.what;
    }
}

// Each way a load can fail, with the exact text the user gets. The texts name the file without its
// folder, and a file with no sections reads the same as one whose strokes cannot be decoded.
TEST (SampleData, FailuresAndTheirTexts)
{
    testsupport::TempFolder folder;
    const auto oneStroke = [] (std::uint32_t version) {
        Instrument in;
        in.version = version;
        in.strokes.push_back (strokeOf (1, 60, peaked (1000, 5000)));
        return instrument (in);
    };
    // Starts from a file that is otherwise complete and spoils one byte, so the refusal can come
    // from nothing but the changed byte at offset 8.
    Bytes notSample = oneStroke (305);
    notSample[8] = 'x';
    Bytes headerOnly = file (305, Layout::plain44, {});
    headerOnly.resize (48, 0);
    // Has a header section and a stroke section, so the load gets as far as searching the stroke
    // for audio and finds none in 400 bytes of 0xFF.
    Bytes undecodable = file (305, Layout::marker44, { { "shdr", 1, hdrData ("Broken") }, { "sstk", 1, Bytes (400, 0xFF) } });

    struct Case { const char* what; const char* fileName; Bytes bytes; bool create; const char* error; };
    const Case cases[] = {
        { "missing file", "Gone.nsmp", {}, false, "Couldn't open Gone.nsmp" },
        { "empty file", "Empty.nsmp", {}, true, "Couldn't open Empty.nsmp" },
        { "not a sample file", "Other.nsmp", notSample, true, "Other.nsmp isn't a Nord Sample file." },
        { "generation 5", "Future.nsmp", oneStroke (505), true, "Future.nsmp: this Nord Sample generation can't be decoded." },
        { "generation 2 without legacy headers", "Odd.nsmp", [] { Instrument in; in.version = 205; in.strokes.push_back (strokeOf (1, 60, peaked (1000, 5000)));
                                                                      auto b = instrument (in); std::memcpy (b.data() + 44, "NSMP", 4); return b; }(),
          true, "Odd.nsmp: this Nord Sample generation can't be decoded." },
        { "no sections", "Bare.nsmp3", headerOnly, true, "Bare.nsmp3: no playable audio found." },
        { "no stroke decodes", "Broken.nsmp3", undecodable, true, "Broken.nsmp3: no playable audio found." },
    };
    for (const auto& c : cases)
    {
        // The missing file is just a path that was never written.
        const auto f = c.create ? write (folder, c.fileName, c.bytes) : folder.file (c.fileName);
        const auto r = load (f);
        EXPECT_EQ (r.data, nullptr) << c.what;
        EXPECT_EQ (r.error, c.error) << c.what;
    }
}

// The gain brings the loudest weighted peak to 0.5. A stroke gain of 0 counts as unity and 1 << 19
// as a half: 30000 x 0.5 = 15000 still beats 10000, so the strokes get 0.5 x 0.5 / 15000 and 0.5 /
// 15000. A peak too high for 16 bits is scaled down in the samples and made up for in that
// stroke's gain, so 40000 gives 0.5 / 32767 for itself and 0.5 / 40000 for the other.
TEST (SampleData, GainNormalisesTheWholeInstrument)
{
    testsupport::TempFolder folder;
    struct Case { const char* what; std::int32_t peakA; std::uint32_t gainA; std::int32_t peakB; float expectA, expectB; double scaleA; };
    const Case cases[] = {
        { "peak 40000 is scaled to 32767", 40000, 0, 10000, 0.5f / 32767.0f, 0.5f / 40000.0f, 32767.0 / 40000.0 },
        { "peaks 10000 and 20000 keep their difference", 10000, 0, 20000, 0.5f / 20000.0f, 0.5f / 20000.0f, 1.0 },
        { "the stroke's own gain weights its peak", 30000, 1u << 19, 10000, 0.25f / 15000.0f, 0.5f / 15000.0f, 1.0 },
    };
    for (const auto& c : cases)
    {
        Instrument in;
        in.version = 305;
        in.strokes.push_back (strokeOf (1, 48, peaked (2000, c.peakA)));
        in.strokes.push_back (strokeOf (2, 72, peaked (2000, c.peakB)));
        in.strokes[0].fields.gain = c.gainA;
        const auto r = load (write (folder, "Gain.nsmp3", instrument (in)));
        ASSERT_NE (r.data, nullptr) << c.what << ": " << r.error;
        EXPECT_FLOAT_EQ (r.data->strokes[0].gain, c.expectA) << c.what;
        EXPECT_FLOAT_EQ (r.data->strokes[1].gain, c.expectB) << c.what;
        const auto& pcm = r.data->strokes[0].pcm[0];
        const auto& src = in.strokes[0].pcm[0];
        // Every 97th sample is enough to check the scale and the rounding to nearest. These steps
        // miss the peak at index 1000, which the check after the loop covers.
        for (size_t i = 0; i < pcm.size(); i += 97)
            ASSERT_EQ (pcm[i], std::int16_t (std::nearbyint (src[i] * c.scaleA))) << c.what << " sample " << i;
        EXPECT_EQ (*std::max_element (pcm.begin(), pcm.end()), std::int16_t (std::min (c.peakA, 32767))) << c.what;
    }
}

// The loop must start more than 16 frames before the end: 206 - 190 = 16 is refused and 207 - 190
// = 17 is taken. A refused loop leaves both its ends at 0.
TEST (SampleData, LoopNeedsSixteenFramesBeforeTheEnd)
{
    testsupport::TempFolder folder;
    // Blocks of 5 frames; the loop starts at block 38 (frame 190) and ends at the last.
    struct Case { const char* what; size_t frames; bool loop; };
    const Case cases[] = {
        { "loop starts 10 frames before the end", 200, false },
        { "loop starts 16 frames before the end", 206, false },
        { "loop starts 17 frames before the end", 207, true },
    };
    for (const auto& c : cases)
    {
        Instrument in;
        in.version = 305;
        auto s = strokeOf (1, 60, peaked (c.frames, 3000));
        s.framesPerBlock = 5;
        s.loopBlocks[0] = 0;
        s.loopBlocks[1] = 0;
        s.loopBlocks[2] = 38;
        // The last block, rounded up: 207 frames give 211 / 5 = 42 blocks, so index 41. That block
        // would end at frame 210, and the expected loop end of 207 shows that it is cut to the
        // samples there are.
        s.loopBlocks[3] = int ((c.frames + 4) / 5) - 1;
        in.strokes.push_back (std::move (s));
        const auto r = load (write (folder, "Loop.nsmp3", instrument (in)));
        ASSERT_NE (r.data, nullptr) << c.what << ": " << r.error;
        EXPECT_EQ (r.data->strokes[0].loop, c.loop) << c.what;
        EXPECT_EQ (r.data->strokes[0].loopStart, c.loop ? 190u : 0u) << c.what;
        EXPECT_EQ (r.data->strokes[0].loopEnd, c.loop ? std::uint32_t (c.frames) : 0u) << c.what;
    }
}

// Keys and velocities outside every zone go to the nearest one, so no note is silent. Two maps are
// used: one splits the same keys by velocity, the other has two zones of a single key each.
TEST (SampleData, NearestZoneTable)
{
    testsupport::TempFolder folder;
    Instrument split;
    split.version = 305;
    split.mapVersion = 15;
    // The second record stores its key and velocity ranges backwards (59 to 36, 127 to 64); the
    // load must put them in order before it measures any distance.
    split.mapData = zoneMap (3, { record16 (48, 36, 59, 1, 0, 63), record16 (48, 59, 36, 2, 127, 64) });
    split.strokes.push_back (strokeOf (1, 48, peaked (1000, 3000)));
    split.strokes.push_back (strokeOf (2, 48, peaked (1000, 6000)));

    Instrument roots; // no zone map: each stroke plays its own root key only
    roots.version = 305;
    roots.strokes.push_back (strokeOf (1, 48, peaked (1000, 3000)));
    roots.strokes.push_back (strokeOf (2, 72, peaked (1000, 3000)));

    const auto a = load (write (folder, "Split.nsmp3", instrument (split)));
    const auto b = load (write (folder, "Roots.nsmp3", instrument (roots)));
    ASSERT_NE (a.data, nullptr) << a.error;
    ASSERT_NE (b.data, nullptr) << b.error;

    // The pointers borrow from `a` and `b`, which outlive the table. Distances for the rows: key
    // 70 is 11 above both split zones, so velocity decides; key 60 is 12 from both roots, so the
    // lower index wins; key 61 is 13 from one and 11 from the other.
    struct Case { const char* what; const SampleData* d; int key, velocity, zone; };
    const Case cases[] = {
        { "inside the upper velocity zone", a.data.get(), 40, 100, 1 },
        { "key above both: velocity decides", a.data.get(), 70, 100, 1 },
        { "key above both, soft", a.data.get(), 70, 10, 0 },
        { "key below both, velocity 64", a.data.get(), 20, 64, 1 },
        { "key below both, velocity 63", a.data.get(), 0, 63, 0 },
        { "halfway between roots: lower index", b.data.get(), 60, 77, 0 },
        { "nearer the upper root", b.data.get(), 61, 0, 1 },
        { "below everything", b.data.get(), 0, 127, 0 },
        { "above everything", b.data.get(), 127, 5, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.d->zoneTable[c.key][c.velocity], c.zone) << c.what;

    // The ranges come out ordered whatever order the map stored them in.
    EXPECT_EQ (a.data->zones[1].keyLow, 36);
    EXPECT_EQ (a.data->zones[1].keyHigh, 59);
    EXPECT_EQ (a.data->zones[1].velocityLow, 64);
    EXPECT_EQ (a.data->zones[1].velocityHigh, 127);
}

// A level or detune outside its range is replaced by 0, not cut to the limit. Values on either
// side show where the limits lie: a note level is dropped at -50 dB and kept at -47.97, a note
// detune is dropped at 1250 cents and kept at 1195.3.
TEST (SampleData, LevelsOutsideTheirRangesBecomeZero)
{
    testsupport::TempFolder folder;
    // Detune counts in 1/256 of a semitone, so 154 is 154 x 100 / 256 = 60.2 cents. In the note
    // records it follows the level by three bytes: note n has it at 9 + 6n.
    auto m = zoneMap (3, {}, 1u << 20, 154); // global detune 60.2 cents
    put24 (m, 6 + 6 * 10, 0);                // note 10: silent, read as -96 dB
    put24 (m, 6 + 6 * 11, 1u << 24 >> 1);    // note 11: 8 x unity, +18 dB
    put24 (m, 9 + 6 * 12, 1536);             // note 12: +600 cents
    put24 (m, 9 + 6 * 13, 310000);           // note 13: about +121094 cents
    put24 (m, 6 + 6 * 14, 3316);             // note 14: -50 dB
    put24 (m, 9 + 6 * 15, 3200);             // note 15: +1250 cents
    put24 (m, 6 + 6 * 16, 4190);             // note 16: -47.97 dB, kept
    put24 (m, 9 + 6 * 17, 3060);             // note 17: +1195.3 cents, kept
    Instrument in;
    in.version = 305;
    in.mapData = m;
    in.strokes.push_back (strokeOf (1, 60, peaked (1000, 3000)));
    const auto r = load (write (folder, "Levels.nsmp3", instrument (in)));
    ASSERT_NE (r.data, nullptr) << r.error;
    EXPECT_EQ (r.data->detuneCents, 0.0);
    EXPECT_EQ (r.data->levelDb, 0.0);
    // A stored level of zero has no logarithm; it counts as -96 dB, falls outside the range and so
    // ends at 0 dB rather than silent.
    EXPECT_EQ (r.data->noteLevelDb[10], 0.0);
    EXPECT_NEAR (r.data->noteLevelDb[11], 20.0 * std::log10 (8.0), 1e-9);
    EXPECT_EQ (r.data->noteDetuneCents[12], 600.0);
    EXPECT_EQ (r.data->noteDetuneCents[13], 0.0);
    EXPECT_EQ (r.data->noteLevelDb[14], 0.0);
    EXPECT_EQ (r.data->noteDetuneCents[15], 0.0);
    EXPECT_NEAR (r.data->noteLevelDb[16], 20.0 * std::log10 (4190.0 / 1048576.0), 1e-9);
    EXPECT_NEAR (r.data->noteDetuneCents[17], 3060.0 * 100.0 / 256.0, 1e-9);

    // Just outside the global ranges: -50 dB and +50 cents.
    in.mapData = zoneMap (3, {}, 3316, 128);
    // The global limits are checked with the same instrument and another map. Detune has a much
    // tighter range here than for a note: 128 x 100 / 256 = 50 cents is already dropped, while
    // 122, or 47.66 cents, is kept further down.
    const auto o = load (write (folder, "Outside.nsmp3", instrument (in)));
    ASSERT_NE (o.data, nullptr) << o.error;
    EXPECT_EQ (o.data->levelDb, 0.0);
    EXPECT_EQ (o.data->detuneCents, 0.0);

    auto kept = zoneMap (3, {}, 1u << 21, 122); // +6.02 dB, 47.66 cents
    in.mapData = kept;
    const auto k = load (write (folder, "Kept.nsmp3", instrument (in)));
    ASSERT_NE (k.data, nullptr) << k.error;
    EXPECT_NEAR (k.data->levelDb, 20.0 * std::log10 (2.0), 1e-9);
    EXPECT_NEAR (k.data->detuneCents, 122.0 * 100.0 / 256.0, 1e-9);
}

// Zones must fit the lookup table: keys and velocities within 0 to 127, and no more zones than its
// entries can number.
TEST (SampleData, ZonesAreClampedAndCappedForTheTable)
{
    testsupport::TempFolder folder;
    // A counted table whose bytes lie outside MIDI ranges.
    Instrument wild;
    wild.version = 305;
    // Root 200 and keys 200 to 130 are each cut to 127, leaving a zone of one key. The velocities
    // 255 and 0 are cut to 127 and 0 and then put in order, so the zone covers every velocity.
    wild.mapData = zoneMap (3, { record16 (200, 200, 130, 1, 255, 0) });
    wild.strokes.push_back (strokeOf (1, 60, peaked (1000, 3000)));
    const auto w = load (write (folder, "Wild.nsmp3", instrument (wild)));
    ASSERT_NE (w.data, nullptr) << w.error;
    ASSERT_EQ (w.data->zones.size(), 1u);
    const auto& z = w.data->zones[0];
    EXPECT_EQ (z.rootKey, 127);
    EXPECT_EQ (z.keyLow, 127);
    EXPECT_EQ (z.keyHigh, 127);
    EXPECT_EQ (z.velocityLow, 0);
    EXPECT_EQ (z.velocityHigh, 127);

    // 40000 zones found by the run search: only the first 32767 can be addressed, so
    // key 127, which only zones from index 32768 on cover, falls to an addressable one.
    auto m = mapHead();
    // The first 32768 records cover keys 0 to 100 and the rest just key 127. Since the last index
    // kept is 32766, no zone for key 127 survives, and the table must give index 0, the lowest of
    // the equally near ones, instead of a number past the cap.
    for (int i = 0; i < 40000; ++i)
        append (m, i < 32768 ? record16 (60, 0, 100, 1, 0, 127) : record16 (127, 127, 127, 1, 0, 127));
    Instrument many;
    many.version = 405;
    many.mapVersion = 30;
    many.mapData = m;
    many.strokes.push_back (strokeOf (1, 60, peaked (1000, 3000)));
    const auto r = load (write (folder, "Many.nsmp4", instrument (many)));
    ASSERT_NE (r.data, nullptr) << r.error;
    EXPECT_EQ (r.data->zones.size(), 32767u);
    EXPECT_EQ (r.data->zoneTable[127][64], 0);
    EXPECT_EQ (r.data->zoneTable[50][64], 0);
}

// One bad stroke does not fail the load. Its zone goes with it, the zone left moves up to index 0,
// and the keys of the lost zone fall to it, so key 10 plays the stroke mapped from key 51.
TEST (SampleData, StrokesThatFailAreLeftOutWithTheirZones)
{
    testsupport::TempFolder folder;
    Instrument in;
    in.version = 305;
    in.mapData = zoneMap (3, { record16 (40, 0, 50, 7, 0, 127), record16 (80, 51, 127, 8, 0, 127) });
    in.strokes.push_back (strokeOf (8, 80, peaked (1000, 3000)));
    auto b = instrument (in);
    // A second stroke section with ID 7 whose audio cannot be found.
    Bytes dead (400, 0xFF);
    put32 (dead, 0, 7);
    dead[5] = 40;
    // A section header written by hand: four letters, a version of 1 and the size, high byte
    // first. Just the two low size bytes are filled, which is enough for 400 (1 x 256 + 144).
    b.insert (b.end(), { 's', 's', 't', 'k', 0, 0, 0, 1, 0, 0, std::uint8_t (dead.size() >> 8), std::uint8_t (dead.size()) });
    append (b, dead);
    const auto r = load (write (folder, "Half.nsmp3", b));
    ASSERT_NE (r.data, nullptr) << r.error;
    EXPECT_EQ (r.data->strokes.size(), 1u);
    ASSERT_EQ (r.data->zones.size(), 1u);
    EXPECT_EQ (r.data->zones[0].keyLow, 51);
    EXPECT_EQ (r.data->zoneTable[10][10], 0);
    EXPECT_EQ (r.data->info, "1 zones, 1 recordings, mono, v3.05");
}

// A cancel gives null and writes no error, so a caller can tell it from a failure. It is tried at
// two depths: between strokes, and inside the search for one stroke's audio.
TEST (SampleData, CancelReturnsNullWithoutText)
{
    testsupport::TempFolder folder;
    Instrument in;
    in.version = 305;
    for (std::uint32_t i = 0; i < 3; ++i)
        in.strokes.push_back (strokeOf (i + 1, 60, peaked (1000, 3000)));
    const auto f = write (folder, "Three.nsmp3", instrument (in));

    // Between strokes: the test is asked before each stroke section (and between the
    // candidate decodes of each), so it says yes once the first stroke is in.
    {
        int asked = 0;
        juce::String error = "untouched";
        std::atomic<float> progress { -1.0f };
        float progressWhenCancelled = -1.0f;
        // Calls the load directly because the progress must be read at the moment of the cancel.
        // The third question comes once one of three strokes is done; strokes account for 0.95 of
        // the progress, hence 0.95 / 3.
        const auto d = SampleData::load (f, progress, [&] {
            if (++asked < 3)
                return false;
            progressWhenCancelled = progress.load();
            return true;
        }, error);
        EXPECT_EQ (d, nullptr);
        EXPECT_EQ (error, "untouched");
        EXPECT_FLOAT_EQ (progressWhenCancelled, 0.95f / 3.0f);
    }

    // Inside one stroke's search: a stream at offset 200 takes 27 offsets to find.
    StreamSpec spec;
    std::vector<std::int32_t> pcm[2] { peaked (1000, 3000), {} };
    const auto slowFile = write (folder, "Slow.nsmp3", file (305, Layout::marker44, { { "sstk", 1, strokeData ({}, encode (pcm, spec).bytes, 200) } }));
    int asked = 0;
    // Says yes at the tenth question, well before the stream is found. The count must then stay at
    // 10: the load stops at the first yes and does not ask again.
    const auto r = load (slowFile, [&] { return ++asked >= 10; });
    EXPECT_EQ (r.data, nullptr);
    EXPECT_EQ (r.error, "untouched");
    EXPECT_EQ (asked, 10);

    asked = 0;
    // The same file without a cancel loads, and asks more than 27 times. This proves that the
    // tenth question above fell inside the search and that the null came from the cancel, not from
    // a stream that cannot be found.
    const auto whole = load (slowFile, [&] { ++asked; return false; });
    ASSERT_NE (whole.data, nullptr) << whole.error;
    EXPECT_GT (asked, 27);
}

// An entry is named as if the bundle were a folder, and loads like a plain file. The errors name
// the entry, not the bundle it lies in.
TEST (SampleData, LoadsAStoredBundleEntry)
{
    testsupport::TempFolder folder;
    Instrument in;
    in.version = 405;
    in.name = "Bundled Choir";
    in.strokes.push_back (strokeOf (3, 55, peaked (3000, 7000), peaked (3000, 5000)));
    testsupport::ZipWriter zip;
    zip.add ("Other/readme.txt", testsupport::ZipWriter::bytes ("not a sample"));
    // The extra field in the entry's local header pushes its data 37 bytes further on, and the
    // readme before it keeps it from the start of the bundle. A load that works out the data's
    // place without that field would read the wrong bytes.
    zip.add ("Samples/Choir.nsmp4", instrument (in)).localExtra = Bytes (37, 0xAB);
    const auto bundle = folder.file ("Library.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));

    const auto entry = bundle.getChildFile ("Samples/Choir.nsmp4");
    const auto r = load (entry);
    ASSERT_NE (r.data, nullptr) << r.error;
    EXPECT_EQ (r.data->file, entry);
    EXPECT_EQ (r.data->name, "Bundled Choir");
    EXPECT_EQ (r.data->info, "1 zones, 1 recordings, stereo, v4.05");
    // Compares the right channel, so the stereo stroke must have been read to its end from the
    // right place in the bundle.
    EXPECT_EQ (std::vector<std::int32_t> (r.data->strokes[0].pcm[1].begin(), r.data->strokes[0].pcm[1].end()), in.strokes[0].pcm[1]);

    struct Case { const char* what; const char* entry; const char* error; };
    const Case cases[] = {
        { "an entry the bundle lacks", "Samples/Gone.nsmp", "Couldn't open Gone.nsmp" },
        { "an entry that is no sample file", "Other/readme.txt", "readme.txt isn't a Nord Sample file." },
    };
    for (const auto& c : cases)
    {
        const auto bad = load (bundle.getChildFile (c.entry));
        EXPECT_EQ (bad.data, nullptr) << c.what;
        EXPECT_EQ (bad.error, c.error) << c.what;
    }
}
