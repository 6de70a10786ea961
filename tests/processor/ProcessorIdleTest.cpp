// Tests of the idle instance: when it goes idle, what it keeps, and how it sounds after.
#include "ProcessorRig.h"

#include "engines/dsp/Shortcuts.h"
#include "support/TonePiano.h"

#include <gtest/gtest.h>

#include <functional>

using processortest::Rig;

namespace
{
struct Played
{
    std::vector<float> quiet;  // the silence between the phrases, left channel
    std::vector<float> after;  // the second phrase, both channels one after the other
    bool wentIdle = false;     // the instance was idle before the second phrase
};

// A phrase, fourteen seconds of nothing with settings changing on the way, and another
// phrase.
Played play (bool shortcut, const std::function<void (Rig&)>& program, const std::function<void (Rig&)>& atRest)
{
    shortcuts::setEnabled (shortcut);
    Rig rig (48000.0, 256);
    program (rig);
    rig.blocks (4, 256);
    std::vector<std::pair<int, juce::MidiMessage>> chord, release;
    for (int k : { 48, 55, 60, 64, 67 })
    {
        chord.push_back ({ k % 7, Rig::on (k, 60 + k % 40) });
        release.push_back ({ k % 5, Rig::off (k) });
    }
    rig.block (256, chord);
    rig.blocks (150, 256);
    rig.block (256, release);

    Played out;
    for (int b = 0; b < 2625; ++b) // 14 s
    {
        if (b == 2300)
            atRest (rig);
        rig.block (256);
        out.quiet.insert (out.quiet.end(), rig.buffer.getReadPointer (0), rig.buffer.getReadPointer (0) + 256);
    }
    out.wentIdle = rig.p->idle;

    std::vector<std::pair<int, juce::MidiMessage>> second;
    for (int k : { 50, 57, 62 })
        second.push_back ({ 100, Rig::on (k, 90) });
    rig.block (256, second);
    for (int b = 0; b < 300; ++b)
    {
        rig.block (256);
        for (int c = 0; c < 2; ++c)
            out.after.insert (out.after.end(), rig.buffer.getReadPointer (c), rig.buffer.getReadPointer (c) + 256);
    }
    shortcuts::setEnabled (true);
    return out;
}

// Pianos of short unlooped tones, with a pedal-down set: their voices end on their
// own, under the pedal too.
void loadPianos (Rig& r)
{
    std::vector<testsupport::ToneZone> zones;
    for (int low = 21; low <= 108; low += 12)
    {
        testsupport::ToneZone z;
        z.lowKey = low;
        z.highKey = std::min (108, low + 11);
        z.id = low + 2;
        for (int kind : { 0, 1, 2 })
        {
            testsupport::ToneStroke t;
            t.kind = kind;
            t.hz = kind == 2 ? 3000.0 : testsupport::keyHz (low + 6);
            t.amplitude = kind == 2 ? 0.1 : 0.5;
            t.frames = kind == 2 ? 2205 : 13230;
            z.strokes.push_back (t);
        }
        zones.push_back (z);
    }
    {
        const juce::ScopedLock sl (r.p->pathsLock);
        const juce::SpinLock::ScopedLockType pl (r.p->pianoLock);
        for (int l = 0; l < 2; ++l)
            r.p->pendingPianos[l] = std::shared_ptr<PianoData> (testsupport::makeTonePiano (zones, 2));
        r.p->publishedCount.fetch_add (2);
    }
    r.blocks (2, 256);
}

void everything (Rig& rig)
{
    for (const char* id : { "pianoOn", "organOn", "synthOn", "rotOn", "revOn", "pianoLayer", "pianoLayer_B", "organLayer",
                            "organLayer_B", "synthLayer", "synthLayer_B", "synthLayer_C" })
        rig.set (id, 1.0f);
}
} // namespace

TEST (ProcessorIdle, AnIdleInstanceSoundsAsOneThatRenderedTheSilence)
{
    // The same programs played twice, once on the straightforward paths, once with an
    // instance that goes idle in the silence: quiet there to -120 dBFS, and the next
    // phrase the same to float rounding or below -120 dBFS (and, near the amp's low
    // filters, to what their rounding makes of a change in the last place).
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> program, atRest;
        // A setting moved by a unit in its last place: how far the straightforward
        // paths' own rounding carries in this program.
        std::function<void (Rig&)> nudge = [] (Rig& r) { r.set ("volume", std::nextafter (0.0f, 1.0f)); };
    };
    const Case cases[] = {
        { "default program", loadPianos, [] (Rig& r) { r.set ("volume", -6.0f); } },
        { "organ, rotary and reverb", [] (Rig& r) {
              r.soloLayer ("organ", 0);
              r.set ("rotOn", 1.0f);
              r.set ("revOn", 1.0f);
              r.set ("vibOn", 1.0f);
              r.set ("percOn", 1.0f);
          },
          [] (Rig& r) { r.set ("rotFast", 1.0f); r.set ("db4", 8.0f); } },
        { "synth with LFO, chorus and delay", [] (Rig& r) {
              r.soloLayer ("synth", 0);
              r.set ("lfoPitch", 20.0f);
              r.set ("lfoWave", 3.0f);
              r.set ("mod2On_sA", 1.0f);
              r.set ("dlyOn_sA", 1.0f);
              r.set ("mod1On", 1.0f);
          },
          [] (Rig& r) { r.set ("lfoRate", 7.0f); r.set ("mod2Rate_sA", 3.0f); } },
        { "every layer and effect", [] (Rig& r) {
              everything (r);
              loadPianos (r);
              r.everyEffectOn();
          },
          [] (Rig& r) { r.set ("mod1Rate_sB", 9.0f); r.set ("dlyTime_org", 0.8f); r.set ("compOn", 0.0f); },
          [] (Rig& r) {
              for (int set = 0; set < 7; ++set)
                  r.set ("ampDrive" + juce::String (CorradoProcessor::fxSuffix (set)), std::nextafter (0.3f, 1.0f));
          } },
        { "pianos with string resonance, pedal held", [] (Rig& r) {
              r.soloLayer ("piano", 0);
              r.set ("pianoLayer_B", 1.0f);
              r.set ("stringRes", 1.0f);
              r.set ("stringRes_B", 1.0f);
              r.set ("revOn", 0.0f);
              loadPianos (r);
              r.block (256, { { 0, Rig::cc (64, 127) } });
          },
          [] (Rig& r) { r.set ("pianoVol", -3.0f); } },
    };
    for (const auto& c : cases)
    {
        const Played fast = play (true, c.program, c.atRest);
        const Played plain = play (false, c.program, c.atRest);
        const Played nudged = play (false, [&c] (Rig& r) { c.program (r); c.nudge (r); }, c.atRest);
        EXPECT_TRUE (fast.wentIdle) << c.what;
        EXPECT_FALSE (plain.wentIdle) << c.what;

        double quietWorst = 0.0;
        for (size_t i = fast.quiet.size() / 2; i < fast.quiet.size(); ++i)
            quietWorst = std::max (quietWorst, (double) std::abs (fast.quiet[i] - plain.quiet[i]));
        EXPECT_LT (quietWorst, 1e-6) << c.what;

        double level = 0.0, worst = 0.0, spread = 0.0;
        for (size_t i = 0; i < plain.after.size(); ++i)
        {
            level = std::max (level, (double) std::abs (plain.after[i]));
            worst = std::max (worst, (double) std::abs (fast.after[i] - plain.after[i]));
            spread = std::max (spread, (double) std::abs (nudged.after[i] - plain.after[i]));
        }
        ASSERT_GT (level, 0.01) << c.what;
        EXPECT_LT (worst, std::max ({ 1e-6, level * 1e-5, 4.0 * spread })) << c.what;
    }
}
