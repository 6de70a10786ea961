// Whole piano loads: zones, strokes, gains, workers, cancel, shared strokes, tuning.
#include <gtest/gtest.h>

#include "files/PianoData.h"
#include "files/PianoDataTuning.h"
#include "support/NpnoWriter.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <algorithm>
#include <cmath>
#include <thread>

using testsupport::NpnoWriter;
using testsupport::TempFolder;

namespace
{
constexpr double kPi = 3.14159265358979323846;

struct ZoneSpec
{
    int id, low, high;
};

struct StrokeSpec
{
    int zone;       // index into the zones
    int kind;       // 0 normal, 1 pedal-down, 2 release
    int attenuation;
    std::vector<std::vector<std::int32_t>> samples; // per channel
    NpnoWriter::Code code { 16, 0 };
};

// A piano whose strokes are grouped by per-key counts; the samples are padded with
// zeros to whole blocks so every stroke decodes.
NpnoWriter pianoOf (int channels, const std::vector<ZoneSpec>& zones, std::vector<StrokeSpec> strokes, int words = 0)
{
    NpnoWriter w;
    w.channels = channels;
    w.format = 1124;
    for (const auto& z : zones)
        w.setZone (z.id, z.low, z.high);

    std::stable_sort (strokes.begin(), strokes.end(), [] (auto& a, auto& b) { return a.zone < b.zone; });
    if (words == 0)
        words = w.blockWords();
    for (auto& s : strokes)
    {
        w.keyCounts[(size_t) zones[(size_t) s.zone].low]++;
        const auto perBlock = (std::size_t) NpnoWriter::framesPerBlock (channels, words, s.code.width);
        const std::size_t frames = (s.samples[0].size() + perBlock - 1) / perBlock * perBlock;
        for (auto& channel : s.samples)
            channel.resize (frames, 0);
        auto stroke = NpnoWriter::coded (channels, words, s.samples, { s.code });
        stroke.kindByte = s.kind;
        stroke.attenuationByte = s.attenuation;
        w.strokes.push_back (stroke);
    }
    return w;
}

std::vector<std::int32_t> ramp (std::size_t n, int step, int offset = 0)
{
    std::vector<std::int32_t> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = (std::int32_t) ((std::int64_t) (i * (std::size_t) step + (std::size_t) offset) % 20001 - 10000);
    return v;
}

// A recording of partials n = 1..count at n f0 2^(cents/1200) sqrt((1 + B n^2) / (1 + B)),
// amplitudes 1/n, at 44.1 kHz.
std::vector<std::int32_t> partials (int zoneId, double cents, double b, std::size_t frames, int count = 12)
{
    const double f0 = 440.0 * std::pow (2.0, (zoneId - 65) / 12.0) * std::pow (2.0, cents / 1200.0);
    std::vector<double> x (frames, 0.0);
    for (int n = 1; n <= count; ++n)
    {
        const double f = n * f0 * std::sqrt ((1.0 + b * n * n) / (1.0 + b));
        if (f >= 20000.0)
            break;
        for (std::size_t i = 0; i < frames; ++i)
            x[i] += std::sin (2.0 * kPi * f * (double) i / 44100.0) / n;
    }
    double peak = 0.0;
    for (double v : x)
        peak = std::max (peak, std::abs (v));
    std::vector<std::int32_t> out (frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = (std::int32_t) std::lround (x[i] / peak * 20000.0);
    return out;
}

double rootDefault (int zoneId)
{
    const double r = zoneId + 4;
    return std::exp (-0.0847 * r - 5.82) + std::exp (0.0926 * r - 13.64);
}

struct Loaded
{
    std::unique_ptr<PianoData> piano;
    juce::String error = "untouched";
    float progress = -1.0f;
    int workers = -1;
};

Loaded loadFile (const juce::File& f, PianoData::LoadOptions options = {}, std::function<bool()> cancel = {})
{
    Loaded r;
    std::atomic<float> progress { -1.0f };
    options.workersStarted = &r.workers;
    r.piano = PianoData::load (f, progress, cancel, r.error, options);
    r.progress = progress.load();
    return r;
}
} // namespace

TEST (PianoData, LoadsZonesLayersReleasesAndStereo)
{
    TempFolder tmp;
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        std::vector<StrokeSpec> strokes;
        for (int z = 0; z < 2; ++z)
            for (int layer = 0; layer < 3; ++layer)
            {
                StrokeSpec s { z, layer == 2 ? 2 : 0, layer == 1 ? 40 : 0, {} };
                for (int c = 0; c < channels; ++c)
                    s.samples.push_back (ramp (1000 + 300 * (size_t) layer, 7 + z + c, 100 * layer));
                strokes.push_back (s);
            }
        const auto writer = pianoOf (channels, { { 30, 0, 50 }, { 60, 51, 127 } }, strokes);
        const auto file = tmp.file ("Grand " + juce::String (channels) + ".npno");
        ASSERT_TRUE (writer.writeTo (file));

        const auto r = loadFile (file);
        ASSERT_NE (r.piano, nullptr) << r.error;
        EXPECT_EQ (r.error, "untouched");
        EXPECT_EQ (r.progress, 1.0f);
        const auto& p = *r.piano;
        EXPECT_EQ (p.file, file);
        EXPECT_EQ (p.header.channels, channels);
        ASSERT_EQ (p.header.zones.size(), 2u);
        ASSERT_EQ (p.strokes.size(), 6u);
        ASSERT_EQ (p.tuning.size(), 2u);

        for (size_t i = 0; i < 6; ++i)
        {
            SCOPED_TRACE (i);
            const auto& s = p.strokes[i];
            EXPECT_EQ (s.info.index, (int) i);
            EXPECT_EQ (s.info.group, (int) i / 3);
            EXPECT_EQ (s.info.release, i % 3 == 2);
            EXPECT_EQ (s.info.attenuation, i % 3 == 1 ? 40.0 : 0.0);
            EXPECT_EQ (s.info.frames, writer.strokes[i].frames);
            std::int32_t peak = 0;
            for (int c = 0; c < 2; ++c)
            {
                if (c >= channels)
                {
                    EXPECT_TRUE (s.pcm[c].empty());
                    continue;
                }
                // The samples are small, so they are kept exactly as written.
                auto expected = strokes[i].samples[(size_t) c];
                expected.resize (s.info.frames, 0);
                ASSERT_EQ (s.pcm[c].size(), expected.size());
                for (size_t n = 0; n < expected.size(); ++n)
                {
                    ASSERT_EQ (s.pcm[c][n], expected[n]) << n;
                    peak = std::max (peak, std::abs (expected[n]));
                }
            }
            EXPECT_FLOAT_EQ (s.gain, 1.0f / (float) peak);
        }
    }
}

TEST (PianoData, LoadsFromABundleEntry)
{
    TempFolder tmp;
    const auto writer = pianoOf (1, { { 40, 0, 127 } }, { { 0, 0, 0, { ramp (2000, 3) } } });
    testsupport::ZipWriter zip;
    zip.add ("Pianos/Upright.npno", writer.build());
    const auto bundle = tmp.file ("Lib.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));

    const auto entry = juce::File (bundle.getFullPathName() + "/Pianos/Upright.npno");
    const auto r = loadFile (entry);
    ASSERT_NE (r.piano, nullptr) << r.error;
    EXPECT_EQ (r.piano->file, entry);
    EXPECT_EQ (r.piano->strokes[0].pcm[0][5], ramp (2000, 3)[5]);

    const auto missing = loadFile (juce::File (bundle.getFullPathName() + "/Pianos/Missing.npno"));
    EXPECT_EQ (missing.piano, nullptr);
    EXPECT_EQ (missing.error, "Couldn't open Missing.npno");
}

TEST (PianoData, FailuresGiveTheirTexts)
{
    TempFolder tmp;
    const auto good = pianoOf (1, { { 40, 0, 127 } },
                               { { 0, 0, 0, { ramp (500, 3) } }, { 0, 0, 10, { ramp (500, 5) } }, { 0, 0, 20, { ramp (500, 9) } } });

    auto withBadBlock = [&] (std::initializer_list<int> strokes)
    {
        auto w = good;
        for (int s : strokes)
            w.strokes[(size_t) s].data[1] = 0xa0;
        return w.build();
    };

    struct Case
    {
        const char* what;
        const char* fileName;
        std::vector<std::uint8_t> bytes;
        bool write;
        std::vector<juce::String> texts; // any one of these, exactly
    } cases[] = {
        { "missing file", "Missing.npno", {}, false, { "Couldn't open Missing.npno" } },
        { "empty file", "Empty.npno", {}, true, { "Couldn't open Empty.npno" } },
        { "not a piano", "Text.npno", testsupport::ZipWriter::bytes (std::string (100, 'x')), true,
          { "Text.npno: Not a Nord Piano (.npno) file." } },
        { "a stroke that does not decode", "Broken.npno", withBadBlock ({ 1 }), true,
          { "Broken.npno: Bad block header in stroke 1" } },
        { "two strokes that do not decode", "Twice.npno", withBadBlock ({ 1, 2 }), true,
          { "Twice.npno: Bad block header in stroke 1", "Twice.npno: Bad block header in stroke 2" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = tmp.file (c.fileName);
        if (c.write)
        {
            ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        }
        for (int cpus : { 1, 4 })
        {
            const auto r = loadFile (file, { cpus });
            EXPECT_EQ (r.piano, nullptr);
            EXPECT_NE (std::find (c.texts.begin(), c.texts.end(), r.error), c.texts.end()) << r.error;
        }
    }

    // A folder is not a piano file either.
    EXPECT_EQ (loadFile (tmp.folder()).error, "Couldn't open " + tmp.folder().getFileName());
}

TEST (PianoData, GainsAndScaling)
{
    struct Case
    {
        const char* what;
        std::vector<std::int32_t> samples;
        NpnoWriter::Code code;
        std::vector<std::int16_t> expected; // first samples after scaling
        float gain;
    } cases[] = {
        { "peak 20000 kept as decoded", { 20000, -7, 3 }, { 16, 0 }, { 20000, -7, 3 }, 1.0f / 20000.0f },
        { "negative peak", { 5, -20000 }, { 16, 0 }, { 5, -20000 }, 1.0f / 20000.0f },
        { "peak 32767 kept", { 32767, -32767 }, { 17, 0 }, { 32767, -32767 }, 1.0f / 32767.0f },
        { "peak 32768 scaled", { -32768, 1 }, { 17, 0 }, { -32767, 1 }, 1.0f / 32767.0f },
        { "peak 65536 scaled by half less a bit", { 65536, 2 }, { 18, 0 }, { 32767, 1 }, 1.0f / 32767.0f },
        // A peak of 65534 scales by exactly 1/2: halves go to the even neighbour.
        { "halves to even", { 65534, 3, 5, -3, 1, -1, 7 }, { 18, 0 }, { 32767, 2, 2, -2, 0, 0, 4 }, 1.0f / 32767.0f },
        // -2^31: its magnitude does not fit 32 bits; with order 1, -2^30 then -2^30 more.
        { "most negative sample", { -1073741824, INT32_MIN, INT32_MIN, -1073741825, -2 }, { 31, 1 },
          { -16384, -32767, -32767 },
          1.0f / 32767.0f },
        { "silent", { 0, 0, 0 }, { 16, 0 }, { 0, 0, 0 }, 0.0f },
    };

    TempFolder tmp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto writer = pianoOf (1, { { 40, 0, 127 } }, { { 0, 0, 0, { c.samples }, c.code } });
        const auto file = tmp.file ("Gain.npno");
        ASSERT_TRUE (writer.writeTo (file));
        const auto r = loadFile (file);
        ASSERT_NE (r.piano, nullptr) << r.error;
        const auto& s = r.piano->strokes[0];
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (s.pcm[0][i], c.expected[i]) << i;
        EXPECT_EQ (s.gain, c.gain);
    }

    // The peak is taken over both channels.
    const auto writer = pianoOf (2, { { 40, 0, 127 } }, { { 0, 0, 0, { { 100, 2 }, { -40000, 6 } }, { 17, 0 } } });
    const auto file = tmp.file ("Stereo.npno");
    ASSERT_TRUE (writer.writeTo (file));
    const auto r = loadFile (file);
    ASSERT_NE (r.piano, nullptr) << r.error;
    EXPECT_EQ (r.piano->strokes[0].pcm[0][0], 82);      // 100 x 32767 / 40000 = 81.9175
    EXPECT_EQ (r.piano->strokes[0].pcm[1][0], -32767);
    EXPECT_EQ (r.piano->strokes[0].gain, 1.0f / 32767.0f);
}

TEST (PianoData, WorkerCountFollowsStrokesAndCpus)
{
    const auto padded = [] (std::vector<std::int32_t> v)
    {
        v.resize (446, 0);
        return std::vector<std::int16_t> (v.begin(), v.end());
    };

    struct Case
    {
        int strokes, cpus, workers;
    } cases[] = { { 300, 8, 8 }, { 300, 32, 12 }, { 3, 32, 3 }, { 300, 1, 1 }, { 1, 12, 1 } };

    TempFolder tmp;
    for (const auto& c : cases)
    {
        EXPECT_EQ (PianoData::workerCount ((size_t) c.strokes, c.cpus), c.workers);

        std::vector<StrokeSpec> strokes;
        for (int i = 0; i < c.strokes; ++i)
            strokes.push_back ({ 0, 0, i == 0 ? 0 : 1 + i % 200, { ramp (400, i + 1) } });
        const auto file = tmp.file ("Workers" + juce::String (c.strokes) + ".npno");
        ASSERT_TRUE (pianoOf (1, { { 40, 0, 127 } }, strokes).writeTo (file));

        const auto r = loadFile (file, { c.cpus });
        ASSERT_NE (r.piano, nullptr) << r.error;
        EXPECT_EQ (r.workers, c.workers) << c.strokes << " strokes, " << c.cpus << " cpus";
        EXPECT_EQ (r.piano->strokes[(size_t) c.strokes - 1].pcm[0], padded (ramp (400, c.strokes))) << "last stroke";
    }

    // Threads that cannot start: the ones that did share the work; with none at all
    // the calling thread decodes.
    for (int limit : { 2, 0 })
    {
        const auto r = loadFile (tmp.file ("Workers300.npno"), { 8, limit });
        ASSERT_NE (r.piano, nullptr) << r.error;
        EXPECT_EQ (r.workers, limit);
        EXPECT_EQ (r.progress, 1.0f);
        for (int i = 0; i < 300; i += 37)
            EXPECT_EQ (r.piano->strokes[(size_t) i].pcm[0], padded (ramp (400, i + 1))) << i;
    }
}

TEST (PianoData, CancelledLoadReturnsNothingAndNoText)
{
    TempFolder tmp;
    std::vector<StrokeSpec> strokes;
    for (int i = 0; i < 400; ++i)
        strokes.push_back ({ 0, 0, i == 0 ? 0 : 1 + i % 200, { ramp (50000, i + 1) } });
    const auto file = tmp.file ("Big.npno");
    ASSERT_TRUE (pianoOf (1, { { 40, 0, 127 } }, strokes).writeTo (file));

    // Uncancelled, the progress that the cancel test sees only rises, stays below 1
    // while strokes decode, and is 1 once the piano is returned.
    for (int limit : { 1 << 30, 0 })
    {
        std::atomic<float> progress { -1.0f };
        std::vector<float> seen;
        juce::String error;
        PianoData::LoadOptions options;
        options.logicalCpus = 2;
        options.threadLimit = limit;
        const auto piano = PianoData::load (file, progress, [&] { seen.push_back (progress.load()); return false; }, error, options);
        ASSERT_NE (piano, nullptr) << error;
        EXPECT_EQ (progress.load(), 1.0f);
        ASSERT_GE (seen.size(), 2u);
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
        EXPECT_GE (seen.front(), 0.0f);
        EXPECT_LT (seen.front(), 1.0f);
        EXPECT_LE (seen.back(), 1.0f);
    }

    for (int limit : { 1 << 30, 0 })
    {
        SCOPED_TRACE (limit);
        std::atomic<int> polls { 0 };
        // Yes from the second poll on: decoding has started by then.
        const auto r = loadFile (file, { 2, limit }, [&] { return ++polls > 1; });
        EXPECT_EQ (r.piano, nullptr);
        EXPECT_EQ (r.error, "untouched");
        EXPECT_LT (r.progress, 1.0f);
        EXPECT_GE (polls.load(), 2);
    }
}

TEST (PianoData, TuningOfSynthesizedPartials)
{
    struct Case
    {
        const char* what;
        int id;
        double cents;
        int k;               // inharmonicity = default x 2^(k / 8)
        std::size_t frames;
        bool valid;
        int slack = 0; // cents, and candidate steps of the inharmonicity, the reading may miss by
        int words = 265;        // per block: 265 words hold 200 frames at 16 bits
        bool pitchOnly = false; // the search keeps the default inharmonicity
        int foundK = 99;        // when set: the candidate 2^(k / 8) x the default that is found
    } cases[] = {
        { "sharp, stiff string", 40, 12.0, 4, 70000, true },
        { "flat, soft string", 30, -23.0, -9, 70000, true },
        // At 32.7 Hz a cent is 0.03 bins: the spectrum cannot pin the pitch closer.
        { "low zone, 12 partials", 20, 5.0, 0, 70000, true, 4 },
        { "ID 100: 3 partials", 100, -8.0, 8, 70000, true },
        { "above 6 kHz: pitch only", 112, 17.0, 0, 70000, true },
        { "on the edge of the search", 50, 45.0, 0, 70000, false },
        // The search spans -40..40 cents: a best match on either end is refused, one just
        // inside is taken, and a recording beyond the span reads as the best match inside
        // it (here a cent from the end, on a stiffer candidate), as long as one stands out.
        { "40 cents sharp: on the end of the search", 40, 40.0, 0, 70000, false },
        { "38 cents flat: inside the search", 40, -38.0, 0, 70000, true },
        { "42 cents flat: the best match inside the search", 40, -42.0, 16, 70000, true, 3, 265, false, 15 },
        { "8000 frames: analysed", 40, 9.0, 0, 8000, true, 1 },
        { "4600 frames: too short", 40, 9.0, 0, 4600, false },
        { "4800 frames: just long enough", 40, 9.0, 0, 4800, true, 1 },
        // 232 frames per block: 4640 frames skip 580 and leave 4060 to analyse.
        { "4640 frames: too short once the attack is skipped", 40, 9.0, 0, 4640, false, 0, 297 },
        // Up to 12000 / f0 partials: from 6000 Hz only the first, and the stiffness is not searched.
        { "ID 111 at 6.27 kHz: pitch only", 111, 6.0, 4, 70000, true, 0, 265, true },
        // The candidates reach 16 steps of 2^(1/8) either way: a stiffer string reads as the last.
        { "stiffer than the candidates reach", 40, 5.0, 19, 70000, true, 3, 265, false, 16 },
    };

    TempFolder tmp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double b = rootDefault (c.id) * std::pow (2.0, c.k / 8.0);
        const auto samples = partials (c.id, c.cents, b, c.frames);
        // Every length here is whole blocks of the row's size.
        const auto writer = pianoOf (1, { { c.id, 0, 127 } },
                                     { { 0, 0, 30, { ramp (c.frames, 3) } }, { 0, 0, 0, { samples } }, { 0, 2, 0, { ramp (3 * (size_t) (c.words - 65), 1) } } },
                                     c.words);
        const auto file = tmp.file ("Tune.npno");
        ASSERT_TRUE (writer.writeTo (file));
        const auto r = loadFile (file);
        ASSERT_NE (r.piano, nullptr) << r.error;
        ASSERT_EQ (r.piano->tuning.size(), 1u);
        const auto& t = r.piano->tuning[0];
        EXPECT_EQ (t.valid, c.valid);
        if (c.valid)
        {
            EXPECT_NEAR (t.cents, c.cents, c.slack);
            EXPECT_EQ (t.cents, std::round (t.cents)); // whole cents of the search
            if (c.pitchOnly)
            {
                EXPECT_FLOAT_EQ (t.inharmonicity, (float) rootDefault (c.id));
                continue;
            }
            if (c.foundK != 99)
            {
                EXPECT_NEAR (std::log2 (t.inharmonicity / rootDefault (c.id)) * 8.0, c.foundK, 1e-3);
                continue;
            }
            const double steps = std::log2 (t.inharmonicity / b) * 8.0;
            EXPECT_NEAR (steps, std::round (steps), 1e-4); // one of the candidates
            EXPECT_LE (std::abs (steps), c.slack + 1e-4);
        }
        else
        {
            EXPECT_EQ (t.cents, 0.0f);
            EXPECT_FLOAT_EQ (t.inharmonicity, (float) rootDefault (c.id));
        }
    }
}

TEST (PianoData, TuningIsSmoothedAcrossValidNeighbours)
{
    struct Case
    {
        const char* what;
        bool firstSilent;
        float middleCents;
    } cases[] = { { "three valid zones", false, 4.0f }, { "first zone not valid", true, 10.0f } };

    TempFolder tmp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int ids[4] = { 40, 41, 42, 43 };
        const double cents[4] = { 2, 10, 4, -6 };
        const int ks[4] = { -8, 8, 0, 3 };
        std::vector<StrokeSpec> strokes;
        std::vector<ZoneSpec> zones;
        double b[4];
        for (int z = 0; z < 4; ++z)
        {
            zones.push_back ({ ids[z], 30 * z, 30 * z + 29 });
            b[z] = rootDefault (ids[z]) * std::pow (2.0, ks[z] / 8.0);
            auto s = (z == 0 && c.firstSilent) ? std::vector<std::int32_t> (446 * 157, 0) : partials (ids[z], cents[z], b[z], 446 * 157);
            strokes.push_back ({ z, 0, 0, { s } });
        }
        const auto file = tmp.file ("Smooth.npno");
        ASSERT_TRUE (pianoOf (1, zones, strokes).writeTo (file));
        const auto r = loadFile (file);
        ASSERT_NE (r.piano, nullptr) << r.error;
        const auto& t = r.piano->tuning;
        ASSERT_EQ (t.size(), 4u);
        EXPECT_EQ (t[0].valid, ! c.firstSilent);
        EXPECT_TRUE (t[1].valid && t[2].valid && t[3].valid);
        EXPECT_EQ (t[1].cents, c.middleCents);
        // Zone 2 lies between 10 and -6 cents: the median is its own 4.
        EXPECT_EQ (t[2].cents, 4.0f);
        EXPECT_EQ (t[3].cents, -6.0f); // the last zone is never smoothed

        double around[3] = { b[0], b[1], b[2] };
        std::sort (around, around + 3);
        EXPECT_FLOAT_EQ (t[1].inharmonicity, (float) (c.firstSilent ? b[1] : around[1]));
    }
}

// The tuning is measured zone by zone after the strokes decode; a load asked to stop
// meanwhile ends between two zones and gives no piano (never one with zones unmeasured).
TEST (PianoData, ALoadStoppedDuringItsTuningGivesNoPiano)
{
    TempFolder tmp;
    std::vector<StrokeSpec> strokes;
    std::vector<ZoneSpec> zones;
    for (int z = 0; z < 4; ++z)
    {
        zones.push_back ({ 40 + z, 30 * z, 30 * z + 29 });
        strokes.push_back ({ z, 0, 0, { partials (40 + z, 0.0, rootDefault (40 + z), 446 * 157) } });
    }
    const auto file = tmp.file ("Four.npno");
    ASSERT_TRUE (pianoOf (1, zones, strokes).writeTo (file));

    const auto whole = loadFile (file);
    ASSERT_NE (whole.piano, nullptr) << whole.error;
    ASSERT_EQ (whole.piano->tuning.size(), 4u);
    int asked = 0;
    const auto two = pianotune::analyse (whole.piano->header, whole.piano->strokes, [&] { return ++asked > 2; });
    EXPECT_EQ (two.size(), 2u);
    EXPECT_EQ (asked, 3);

    // Decoded on the loading thread, the progress is 1 once every stroke is done: the
    // decode's own last question is answered no, and the stop arrives at the first zone.
    std::atomic<float> progress { -1.0f };
    int askedAtFull = 0;
    juce::String error = "untouched";
    PianoData::LoadOptions options;
    options.threadLimit = 0;
    const auto piano = PianoData::load (file, progress, [&] { return progress.load() >= 1.0f && ++askedAtFull > 1; },
                                        error, options);
    EXPECT_EQ (piano, nullptr);
    EXPECT_EQ (error, "untouched");
    EXPECT_GE (askedAtFull, 2);
}

TEST (PianoData, DisplayNameTidiesNameAndSuffix)
{
    struct Case
    {
        const char* name;
        const char* suffix;
        const char* shown;
    } cases[] = {
        { "Grand  [Bright]", "XL", "Grand Bright (XL)" },
        { "Piano", "", "Piano" },
        { "[EP]  Mk1", "  ", "EP Mk1" },
        { " Royal ", " [Felt]  Soft ", "Royal (Felt Soft)" },
        { "A[B]C", "]", "ABC" },
    };

    for (const auto& c : cases)
    {
        PianoData p;
        p.header.name = c.name;
        p.header.nameSuffix = c.suffix;
        EXPECT_EQ (p.displayName(), juce::String (c.shown)) << c.name;
    }
}

TEST (PianoData, StrokesThatNameTheSameDataShareOneRecording)
{
    TempFolder tmp;
    // Two recordings, then 600 more directory entries that point at the first one's data:
    // a small file that would hold 602 recordings if each were decoded.
    auto w = pianoOf (1, { { 1, 0, 63 }, { 2, 64, 127 } },
                      { { 0, 0, 0, { ramp (4000, 7) } }, { 1, 0, 0, { ramp (3000, 11) } } });
    const auto first = w.strokes[0];
    for (int k = 0; k < 600; ++k)
    {
        auto copy = first;
        copy.data.clear();
        copy.attenuationByte = 1 + k % 100; // the same recording at other levels of zone 2
        w.strokes.push_back (copy);
    }
    // Offsets once the directory has its final size.
    for (size_t i = 2; i < w.strokes.size(); ++i)
        w.strokes[i].dataOffset = w.dataOffsetOf (0);
    w.keyCounts = {};
    const auto f = tmp.file ("Shared.npno");
    ASSERT_TRUE (w.writeTo (f));

    const auto r = loadFile (f);
    ASSERT_NE (r.piano, nullptr) << r.error;
    const auto& strokes = r.piano->strokes;
    ASSERT_EQ (strokes.size(), 602u);
    EXPECT_FALSE (strokes[1].sharesRecordingWith (strokes[0]));
    for (size_t i = 2; i < strokes.size(); ++i)
    {
        ASSERT_TRUE (strokes[i].sharesRecordingWith (strokes[0])) << i;
        EXPECT_EQ (strokes[i].pcm[0].data(), strokes[0].pcm[0].data()) << i;
        EXPECT_EQ (strokes[i].info.index, (int) i) << "each stroke keeps its own directory entry";
        EXPECT_EQ (strokes[i].info.attenuation, (double) (1 + (i - 2) % 100)) << i;
        EXPECT_EQ (strokes[i].gain, strokes[0].gain) << i;
    }
    EXPECT_EQ (strokes[0].pcm[0][100], ramp (4000, 7)[100]);

    // A copy of a stroke has a recording of its own.
    auto copied = strokes[5];
    EXPECT_FALSE (copied.sharesRecordingWith (strokes[5]));
    EXPECT_EQ (copied.pcm[0], strokes[5].pcm[0]);
}

TEST (PianoData, StrokesThatAskForMoreAudioThanTheFileHoldsAreRefused)
{
    TempFolder tmp;
    // One long recording at the narrowest width, then entries that each start one block
    // later: every entry is inside the file, but together they overlap into far more
    // decoded audio than the file's bytes can carry.
    constexpr int blocks = 60;
    const int words = 511;
    const int perBlock = NpnoWriter::framesPerBlock (1, words, 1);
    auto w = pianoOf (1, { { 1, 0, 127 } }, { { 0, 0, 0, { std::vector<std::int32_t> ((size_t) (blocks * perBlock), 0) }, { 1, 0 } },
                                             { 0, 0, 10, { std::vector<std::int32_t> ((size_t) perBlock, 0) }, { 1, 0 } } });
    const auto first = w.strokes[0];
    for (int k = 1; k < blocks; ++k)
    {
        auto later = first;
        later.data.clear();
        later.blocks = (std::uint32_t) (blocks - k);
        later.frames = (std::uint32_t) ((blocks - k) * perBlock);
        later.attenuationByte = 20;
        w.strokes.push_back (later);
    }
    for (int k = 1; k < blocks; ++k)
        w.strokes[(size_t) (k + 1)].dataOffset = w.dataOffsetOf (0) + (std::uint32_t) (k * 2 * words);
    w.keyCounts = {};
    const auto f = tmp.file ("Overlapping.npno");
    ASSERT_TRUE (w.writeTo (f));
    ASSERT_LT (f.getSize(), 200000);

    const auto r = loadFile (f);
    EXPECT_EQ (r.piano, nullptr);
    EXPECT_EQ (r.error, "Overlapping.npno: The piano's strokes ask for more audio than the file holds.");
}

TEST (PianoData, TuningIsAcceptedOnlyWellAboveTheSpectrumBetweenThePartials)
{
    // Twelve partials of equal size with a tone of its own half way after each: the
    // reading at the partials (square roots of magnitudes) stands the square root of their
    // size ratio over the reading half way between. It is taken once the first reaches
    // 1.5 times the second: found here as the ratio where the zone turns valid.
    TempFolder tmp;
    const int id = 40;
    const double f0 = 440.0 * std::pow (2.0, (id - 65) / 12.0);
    auto validAt = [&] (double ratio) {
        const double between = 1.0 / (ratio * ratio); // amplitude of the tones half way
        std::vector<double> x (70000, 0.0);
        const double b = rootDefault (id); // the partials where the search expects them
        for (int n = 1; n <= 12; ++n)
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += std::sin (2.0 * kPi * n * f0 * std::sqrt ((1.0 + b * n * n) / (1.0 + b)) * (double) i / 44100.0)
                      + between * std::sin (2.0 * kPi * (n + 0.5) * f0 * (double) i / 44100.0);
        // A loud tone half way past the twelfth partial: outside the twelve the reading counts.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += std::sin (2.0 * kPi * 13.5 * f0 * (double) i / 44100.0);
        double peak = 0.0;
        for (double v : x)
            peak = std::max (peak, std::abs (v));
        std::vector<std::int32_t> samples (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            samples[i] = (std::int32_t) std::lround (x[i] / peak * 20000.0);
        // A release stroke besides: with two strokes the block size comes from their distance.
        const auto writer = pianoOf (1, { { id, 0, 127 } }, { { 0, 0, 0, { samples } }, { 0, 2, 0, { ramp (600, 1) } } }, 265);
        const auto file = tmp.file ("Between.npno");
        EXPECT_TRUE (writer.writeTo (file));
        const auto r = loadFile (file);
        return r.piano != nullptr && r.piano->tuning.size() == 1 && r.piano->tuning[0].valid;
    };
    double lo = 1.0, hi = 2.5; // not valid at lo, valid at hi
    ASSERT_FALSE (validAt (lo));
    ASSERT_TRUE (validAt (hi));
    for (int step = 0; step < 12; ++step)
        (validAt ((lo + hi) / 2.0) ? hi : lo) = (lo + hi) / 2.0;
    EXPECT_NEAR (hi, 1.5, 0.02);
}
