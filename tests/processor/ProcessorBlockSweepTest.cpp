// Any host block length at any rate: every program plays, rests, wakes and sounds as at 256 samples.
#include "ProcessorRig.h"

#include "support/PadFiles.h"
#include "support/PadRig.h"
#include "support/TonePiano.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using processortest::Rig;

namespace
{
// The host block lengths; kRandom draws a new length (1 to 16384) for every call.
constexpr int kRandom = 0;
constexpr int kLengths[] = { 1, 2, 31, 64, 100, 255, 256, 257, 511, 1000, 1024, 2048, 4096, 8192, 16384, kRandom };
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr float kCeiling = 0.94406086f; // the output limiter's, -0.5 dBFS
constexpr double kFirstAt = 0.02;       // seconds: the first chord

// How a take at another block length must match the take at 256 samples.
enum class Likeness
{
    samples, // sample for sample, every difference 60 dB below the take's peak
    level,   // each chord's level within 1.5 dB (free-running wheels and rotors)
    none
};

struct Program
{
    const char* name;
    std::vector<int> keys;
    double hold;   // seconds each chord is held
    double wakeAt; // seconds: the second chord, once the instance has rested at every length
    Likeness likeness;
    std::function<void (Rig&)> setUp; // before prepare
    // Before every block of n samples that starts at sample `at`.
    std::function<void (Rig&, int at, int n)> beforeBlock = [] (Rig&, int, int) {};
};

struct Take
{
    std::vector<float> out[2];
    bool finite = true;
    float peak = 0.0f;
    bool rested = false; // the instance was idle when the second chord arrived
};

int samplesAt (double seconds, double rate)
{
    return (int) std::lround (seconds * rate);
}

int drawLength (juce::Random& random)
{
    switch (random.nextInt (3))
    {
        case 0: return 1 + random.nextInt (64);
        case 1: return 1 + random.nextInt (1024);
        default: return 1 + random.nextInt (16384);
    }
}

// The program at one rate in host blocks of one length, or of random lengths after a
// prepare that announced blocks of 512: a chord, the silence in which the instance
// rests, another chord. The events lie at the same sample of the take whatever the
// blocks, each at its own place in the block that holds it.
Take play (const Program& program, double rate, int length)
{
    Rig rig (rate, 512, false);
    program.setUp (rig);
    rig.p->prepareToPlay (rate, length == kRandom ? 512 : length);

    std::vector<std::pair<int, juce::MidiMessage>> cues;
    for (const double start : { kFirstAt, program.wakeAt })
        for (int k : program.keys)
        {
            cues.push_back ({ samplesAt (start, rate), Rig::on (k, 70 + k % 30) });
            cues.push_back ({ samplesAt (start + program.hold, rate), Rig::off (k) });
        }
    std::stable_sort (cues.begin(), cues.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    const int wake = samplesAt (program.wakeAt, rate);
    const int total = samplesAt (program.wakeAt + program.hold + 0.4, rate);

    Take take;
    juce::Random random ((juce::int64) rate);
    for (int at = 0; at < total;)
    {
        const int n = length == kRandom ? drawLength (random) : length;
        program.beforeBlock (rig, at, n);
        std::vector<std::pair<int, juce::MidiMessage>> events;
        for (const auto& [t, m] : cues)
            if (t >= at && t < at + n)
                events.push_back ({ t - at, m });
        if (wake >= at && wake < at + n)
            take.rested = rig.p->idle;
        rig.block (n, events);
        for (int c = 0; c < 2; ++c)
        {
            const float* x = rig.buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                take.finite = take.finite && std::isfinite (x[i]);
                take.peak = std::max (take.peak, std::abs (x[i]));
            }
            take.out[c].insert (take.out[c].end(), x, x + n);
        }
        at += n;
    }
    for (auto& channel : take.out)
        channel.resize ((size_t) total);
    return take;
}

template <typename Step>
void forSamples (const Take& take, double rate, double from, double to, Step&& step)
{
    for (const auto& channel : take.out)
        for (int i = samplesAt (from, rate); i < std::min ((int) channel.size(), samplesAt (to, rate)); ++i)
            step (channel[(size_t) i]);
}

float peakBetween (const Take& take, double rate, double from, double to)
{
    float p = 0.0f;
    forSamples (take, rate, from, to, [&] (float x) { p = std::max (p, std::abs (x)); });
    return p;
}

double levelDb (const Take& take, double rate, double from, double to)
{
    double sum = 0.0;
    int count = 0;
    forSamples (take, rate, from, to, [&] (float x) {
        sum += (double) x * x;
        ++count;
    });
    return 10.0 * std::log10 (std::max (sum / std::max (count, 1), 1.0e-30));
}

// The largest difference from the reference, in dB below the reference's peak.
double differenceDb (const Take& take, const Take& reference)
{
    float worst = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < reference.out[c].size(); ++i)
            worst = std::max (worst, std::abs (take.out[c][i] - reference.out[c][i]));
    return 20.0 * std::log10 (std::max ((double) worst, 1.0e-30) / std::max ((double) reference.peak, 1.0e-30));
}

// A piano of tones with a pedal-down set, so that the strings resonate.
std::shared_ptr<PianoData> testPiano()
{
    static const std::shared_ptr<PianoData> piano (testsupport::makeKeyboardPiano (21, 108, 2, true, 22050, 4));
    return piano;
}

void loadPianos (Rig& r, int layers)
{
    const juce::ScopedLock sl (r.p->pathsLock);
    const juce::SpinLock::ScopedLockType pl (r.p->pianoLock);
    for (int l = 0; l < layers; ++l)
        r.p->pendingPianos[l] = testPiano();
    r.p->publishedCount.fetch_add (layers);
}

void everyEffectOn (Rig& r)
{
    for (const char* id : { "pianoOn", "organOn", "synthOn", "rotOn", "revOn", "pianoLayer", "pianoLayer_B", "organLayer",
                            "organLayer_B", "synthLayer", "synthLayer_B", "synthLayer_C", "stringRes" })
        r.set (id, 1.0f);
    r.everyEffectOn();
    for (int set = 0; set < 7; ++set)
    {
        const juce::String suffix = CorradoProcessor::fxSuffix (set);
        r.set ("bass" + suffix, 3.0f);
        r.set ("treble" + suffix, -2.0f);
        // Single short echoes, so that the tails die away and the instance rests soon.
        r.set ("dlyFb" + suffix, 0.0f);
        r.set ("dlyTime" + suffix, 0.1f);
    }
    r.set ("revType", 0.0f); // the spring, with its band limits and diffuser
    loadPianos (r, 2);
}

const std::vector<Program>& programs()
{
    static const std::vector<Program> all = {
        { "organ with rotary", { 48, 60, 64, 67 }, 0.4, 4.5, Likeness::level, [] (Rig& r) {
              r.soloLayer ("organ", 0);
              r.set ("rotOn", 1.0f);
              r.set ("revOn", 0.0f);
          } },
        { "synth with the arpeggiator", { 60, 64, 67 }, 0.5, 4.5, Likeness::samples, [] (Rig& r) {
              r.soloLayer ("synth", 0);
              r.set ("arpOn", 1.0f);
              r.set ("arpRate", 3.0f); // sixteenths
              r.set ("revOn", 0.0f);
          } },
        { "piano with string resonance", { 48, 60, 64, 67 }, 0.4, 4.5, Likeness::samples, [] (Rig& r) {
              r.soloLayer ("piano", 0);
              r.set ("stringRes", 1.0f);
              r.set ("revOn", 0.0f);
              loadPianos (r, 1);
          } },
        // The pads fade in under the first chord and are stopped during it (their fade
        // out ends with the chord), so that the instance can rest before the second.
        { "drone pads playing", { 60, 64, 67 }, 0.4, 4.5, Likeness::none,
          [] (Rig& r) {
              r.soloLayer ("synth", 0);
              r.set ("revOn", 0.0f);
              const auto pads = r.home.folder().getChildFile ("Pads");
              pads.createDirectory();
              testsupport::writeSinePad (pads.getChildFile ("C.wav"), 48000.0, 48000, 220.0, 0.5f);
              r.p->dronePad.setFolder (pads);
          },
          [] (Rig& r, int at, int n) {
              auto& pad = r.p->dronePad;
              if (at == 0)
                  pad.start();
              else if (pad.playing && at >= samplesAt (0.3, r.rate))
                  pad.stop();
              // The disk thread's stream holds the block, so a slow machine hears no gap.
              testsupport::feedSlots (pad.engine, n, true);
          } },
        { "every effect on", { 48, 60, 64, 67 }, 0.4, 6.2, Likeness::none, everyEffectOn },
    };
    return all;
}

struct SweepCase
{
    int program;
    double rate;
};

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    for (int p = 0; p < (int) programs().size(); ++p)
        for (const double rate : kRates)
            cases.push_back ({ p, rate });
    return cases;
}

class ProcessorBlockSweep : public ::testing::TestWithParam<SweepCase>
{
};
} // namespace

// Every block length the table holds, at one rate, for one program: the output is
// finite and unclipped, both chords sound, the instance rests between them, and the
// synth and piano play as at 256 samples (the organ as loud).
TEST_P (ProcessorBlockSweep, EveryBlockLength)
{
    const Program& program = programs()[(size_t) GetParam().program];
    const double rate = GetParam().rate;
    const Take reference = play (program, rate, 256);
    for (const int length : kLengths)
    {
        const Take take = length == 256 ? reference : play (program, rate, length);
        const auto what = juce::String (program.name) + " at " + juce::String (rate) + " Hz in blocks of "
                          + (length == kRandom ? juce::String ("random length") : juce::String (length));
        EXPECT_TRUE (take.finite) << what;
        EXPECT_LE (take.peak, kCeiling * 1.0001f) << what;
        EXPECT_TRUE (take.rested) << what;
        for (const double start : { kFirstAt, program.wakeAt })
        {
            EXPECT_GT (peakBetween (take, rate, start, start + program.hold + 0.1), 0.01f) << what << ", chord at " << start;
            if (program.likeness == Likeness::level)
            {
                EXPECT_NEAR (levelDb (take, rate, start + 0.05, start + program.hold),
                             levelDb (reference, rate, start + 0.05, start + program.hold), 1.5)
                    << what << ", chord at " << start;
            }
        }
        if (program.likeness == Likeness::samples)
        {
            EXPECT_LT (differenceDb (take, reference), -60.0) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Programs, ProcessorBlockSweep, ::testing::ValuesIn (sweepCases()),
                          [] (const ::testing::TestParamInfo<SweepCase>& param) {
                              std::string name;
                              for (const char* c = programs()[(size_t) param.param.program].name; *c != 0; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      name += *c;
                              return name + "_" + std::to_string ((int) param.param.rate);
                          });

// A note anywhere in a long block, past the first chunk too, starts at its own sample:
// the same note moved by k samples starts exactly k samples later. An organ key's
// first sound also depends on where its free-running wheels stand and on its contacts'
// bounce, so it comes within a millisecond of that.
TEST (ProcessorBlockLengths, ANoteStartsAtItsOwnSampleAnywhereInALongBlock)
{
    constexpr int kBlock = 16384;
    struct Section
    {
        const char* name;
        std::function<void (Rig&)> setUp;
        int tolerance; // samples at 48 kHz
    };
    const Section sections[] = {
        { "synth", [] (Rig& r) { r.soloLayer ("synth", 0); }, 0 },
        { "piano", [] (Rig& r) { r.soloLayer ("piano", 0); loadPianos (r, 1); }, 0 },
        { "organ", [] (Rig& r) { r.soloLayer ("organ", 0); }, 48 },
    };
    const int offsets[] = { 1, 255, 256, 257, 1000, 4095, 4096, 4097, 8191, 12345, 16000 };
    for (const auto& section : sections)
    {
        const auto onsetAt = [&] (int offset) {
            Rig rig (48000.0, 512, false);
            section.setUp (rig);
            rig.set ("revOn", 0.0f);
            rig.p->prepareToPlay (48000.0, 512); // the host announced far shorter blocks
            rig.block (512);
            rig.block (kBlock, { { offset, Rig::on (69) } });
            return processortest::firstSound (rig.buffer);
        };
        const int onset = onsetAt (0);
        ASSERT_GE (onset, 0) << section.name;
        for (const int offset : offsets)
            EXPECT_NEAR (onsetAt (offset), onset + offset, section.tolerance) << section.name << " at " << offset;
    }
}

// A host may deliver events in a block of no samples: they are played there (a note
// sounds from the next block's first sample, a note-off ends the note), and nothing is
// rendered.
TEST (ProcessorBlockLengths, EventsOfABlockWithoutSamplesArePlayed)
{
    const auto synthRig = [] {
        auto rig = std::make_unique<Rig> (48000.0, 256);
        rig->soloLayer ("synth", 0);
        rig->set ("revOn", 0.0f);
        rig->blocks (4, 256);
        return rig;
    };
    auto reference = synthRig();
    reference->block (256, { { 0, Rig::on (69) } });
    const int onset = processortest::firstSound (reference->buffer);
    ASSERT_GE (onset, 0);

    auto rig = synthRig();
    rig->block (0, { { 0, Rig::on (69) } });
    EXPECT_EQ (rig->active().heldNotes[4][69], 69);
    rig->block (256);
    EXPECT_EQ (processortest::firstSound (rig->buffer), onset);
    rig->block (0, { { 0, Rig::off (69) } });
    EXPECT_EQ (rig->active().heldNotes[4][69], -1);
    EXPECT_EQ (rig->active().synths[0].activeVoices(), 1) << "released, not cut";
    EXPECT_FALSE (rig->active().synths[0].voices[0].held);
}

// The scene rendering takes any length: a stretch longer than its work buffers goes
// through them piece by piece, and sounds as the same stretch rendered in chunks does.
TEST (ProcessorBlockLengths, AScenePlaysAnyLengthAsInChunks)
{
    struct Case
    {
        const char* what;
        bool organ;
        int length;
    };
    // Without the organ first: a stretch of two chunks then stays inside the work
    // buffers even where they are overrun, so a fault shows in the sound.
    const Case cases[] = {
        { "piano and synth, two chunks", false, 512 },
        { "piano, organ and synth, a chunk and a sample", true, 257 },
        { "piano, organ and synth, 1000 samples", true, 1000 },
        { "piano, organ and synth, 4096 samples", true, 4096 },
    };
    for (const auto& c : cases)
    {
        const auto playing = [&c] {
            auto rig = std::make_unique<Rig> (48000.0, 256, false);
            for (const char* id : { "pianoOn", "synthOn", "pianoLayer", "synthLayer", "stringRes" })
                rig->set (id, 1.0f);
            rig->set ("organOn", c.organ ? 1.0f : 0.0f);
            rig->set ("organLayer", c.organ ? 1.0f : 0.0f);
            rig->set ("revOn", 0.0f);
            loadPianos (*rig, 1);
            rig->p->prepareToPlay (48000.0, 256);
            rig->block (256, { { 0, Rig::on (60) }, { 0, Rig::on (64) }, { 0, Rig::on (67) } });
            rig->blocks (4, 256);
            return rig;
        };
        std::vector<float> takes[2][2];
        for (int form = 0; form < 2; ++form)
        {
            auto rig = playing();
            auto& [left, right] = takes[form];
            left.assign ((size_t) c.length, 0.0f);
            right.assign ((size_t) c.length, 0.0f);
            const int step = form == 0 ? c.length : CorradoProcessor::kRenderChunk;
            for (int at = 0; at < c.length; at += step)
                rig->p->renderSections (rig->active(), left.data() + at, right.data() + at, std::min (step, c.length - at));
            EXPECT_FALSE (rig->p->idle) << c.what;
            EXPECT_EQ (rig->p->quietSamples, 0) << c.what;
        }
        float peak = 0.0f, worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.length; ++i)
            {
                peak = std::max (peak, std::abs (takes[1][ch][(size_t) i]));
                worst = std::max (worst, std::abs (takes[0][ch][(size_t) i] - takes[1][ch][(size_t) i]));
            }
        EXPECT_GT (peak, 0.01f) << c.what;
        EXPECT_EQ (worst, 0.0f) << c.what;
    }
}
