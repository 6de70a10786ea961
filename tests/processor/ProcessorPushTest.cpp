// Parameters pushed to the engines only when they change.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <complex>

using processortest::Rig;

namespace
{
// Checks what CorradoProcessor hands to its engines, filters and gains when parameters change.
// Tests drive the processor through a Rig: they set parameters by id, run blocks, then read the
// active scene or the shared master parts directly. A read comes after rig.block, or after a
// second prepareToPlay where gains must already stand at their targets. The filter tests compare
// frequency responses with known gains or with a design built in the test, and the fade tests
// count samples at 48 kHz. Piano categories are stored straight into the processor, so no piano
// has to be loaded.
struct Setting
{
    const char* id;
    float value;
};
} // namespace

TEST (CorradoProcessorPush, ParametersReachTheirEngineSettings)
{
    using P = CorradoProcessor;
    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        std::function<double (P&)> read;
        double expected;
    };
    // The explicit return type keeps this a reference; without it each read would copy a whole
    // scene.
    const auto scene = [] (P& p) -> P::Scene& { return p.scenes[p.activeScene]; };
    // Synced times follow from the tempo: at 120 a quarter lasts 0.5 s, so the LFO runs at 2 Hz, a
    // 1/32 (0.0625 s) gives 16 Hz, and four bars of four beats (8 s) give 0.125 Hz. At 40 a
    // quarter alone takes 1.5 s, already over the 1.49 s limit. followHost is 0 so that arpTempo
    // sets the tempo. layerFx is indexed by effect set, not by layer slot: "_org" is 1 and "_sA"
    // is 4.
    const Case cases[] = {
        { "piano B touch", { { "touch_B", 2.0f } }, [=] (P& p) { return scene (p).pianos[1].touch; }, 2 },
        { "piano A tune", { { "tune", 12.0f } }, [=] (P& p) { return scene (p).pianos[0].tune; }, 12 },
        { "piano unison", { { "pianoUnison_B", 3.0f } }, [=] (P& p) { return scene (p).pianos[1].unison; }, 3 },
        { "synth C cutoff", { { "cutoff_C", 800.0f } }, [=] (P& p) { return scene (p).synths[2].params.cutoff; }, 800 },
        { "synth bend range", {}, [=] (P& p) { return scene (p).synths[1].params.bendRange; }, 2 },
        { "synth arp range is one more than the choice", { { "arpRange", 2.0f } },
          [=] (P& p) { return scene (p).synths[0].params.arpRange; }, 3 },
        { "synced LFO at a quarter", { { "followHost", 0 }, { "arpTempo", 120 }, { "lfoSync", 1 }, { "lfoDiv", 4 } },
          [=] (P& p) { return scene (p).synths[0].params.lfoRate; }, 2.0 },
        { "synced LFO at a 1/32", { { "followHost", 0 }, { "arpTempo", 120 }, { "lfoSync", 1 }, { "lfoDiv", 10 } },
          [=] (P& p) { return scene (p).synths[0].params.lfoRate; }, 16.0 },
        { "synced delay at a quarter", { { "followHost", 0 }, { "arpTempo", 120 }, { "dlySync_sA", 1 }, { "dlyDiv_sA", 2 } },
          [=] (P& p) { return scene (p).layerFx[4].effects.params.dlyTime; }, 0.5 },
        { "synced delay is at most 1.49 s", { { "followHost", 0 }, { "arpTempo", 40 }, { "dlySync_sA", 1 }, { "dlyDiv_sA", 0 } },
          [=] (P& p) { return scene (p).layerFx[4].effects.params.dlyTime; }, 1.49 },
        { "synced modulation over four bars", { { "followHost", 0 }, { "arpTempo", 120 }, { "mod1Sync_org", 1 }, { "mod1Div_org", 0 } },
          [=] (P& p) { return scene (p).layerFx[1].effects.params.mod1Rate; }, 0.125 },
        { "global delay time", { { "dlyTime", 0.8f } }, [] (P& p) { return p.masterFx.params.dlyTime; }, 0.8 },
        { "organ B model", { { "organModel_B", 3.0f } }, [=] (P& p) { return scene (p).organParams[1].model; }, 3 },
        { "organ drawbar 4", { { "db4", 6.0f } }, [=] (P& p) { return scene (p).organs[0].params.drawbars[3]; }, 6 },
        { "reverb amount sets the dry level", { { "revmix", 1.0f } }, [] (P& p) { return p.reverbGain; }, 0.65 },
        { "hall pre-delay at 48 kHz", { { "revType", 3.0f } }, [] (P& p) { return p.preDelaySamples.load(); }, 1200 },
        { "volume at -40 dB is silent", { { "volume", -40.0f } }, [] (P& p) { return p.volumeRamp.getTargetValue(); }, 0 },
        { "rotor fast", { { "rotFast", 1.0f } }, [=] (P& p) { return scene (p).rotary.fast ? 1 : 0; }, 1 },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case keeps the settings of one row, such as a tempo or a sync
        // switch, out of the next.
        Rig rig;
        for (const auto& s : c.settings)
            rig.set (s.id, s.value);
        // Two blocks run before the read, so a setting that arrives only in the second one still
        // passes.
        rig.block (64);
        rig.block (64);
        // The expected values are doubles while many settings are floats, so 0.65 or 1.49 cannot
        // match exactly; the tolerance absorbs that rounding.
        EXPECT_NEAR (c.read (*rig.p), c.expected, 1.0e-4) << c.what;
    }
}

TEST (CorradoProcessorPush, PedalNoiseOnlyForOtherPianos)
{
    struct Case
    {
        int category;
        bool expected;
    };
    // Category 0 is the acoustic group in the EQ cases further down, 1 the electric one and 2 the
    // clavinet; only 0 may sound pedal noise.
    const Case cases[] = { { 0, true }, { 1, false }, { 2, false } };
    for (const auto& c : cases)
    {
        Rig rig;
        // The switch is on in all three cases, so a false result can only come from the category.
        rig.set ("pedalNoise", 1.0f);
        rig.p->pianoTimbreCategory[0].store (c.category);
        rig.block (64);
        EXPECT_EQ (rig.active().pianos[0].pedalNoise, c.expected) << c.category;
    }
}

// The organ is reconfigured only in a block where one of its settings changed.
TEST (CorradoProcessorPush, TheOrganIsReconfiguredOnlyOnChange)
{
    Rig rig;
    // This first block lets the initial settings reach the organ. Without it, the push that is
    // still due would overwrite the mark and the test would fail for the wrong reason.
    rig.block (64);
    auto& organ = rig.active().organs[0];
    organ.params.click = 0.123f; // a mark that only setParams would overwrite
    rig.block (64);
    EXPECT_FLOAT_EQ (organ.params.click, 0.123f);
    // Now the parameter itself changes, so the organ takes its settings again and the mark gives
    // way to 0.75.
    rig.set ("click", 0.75f);
    rig.block (64);
    EXPECT_FLOAT_EQ (organ.params.click, 0.75f);
}

TEST (CorradoProcessorPush, LayerEqIsBypassedWhileFlat)
{
    struct Case
    {
        const char* what;
        float bass, mid, treble;
        bool bypass;
    };
    // The limit is exclusive and applies to the magnitude: 0.04 and -0.04 dB still count as flat,
    // 0.05 dB does not. One band outside the limit is enough to run the EQ, as the last two rows
    // show.
    const Case cases[] = { { "all flat", 0, 0, 0, true },
                           { "within 0.05 dB", 0.04f, -0.04f, 0, true },
                           { "bass at 0.05 dB", 0.05f, 0, 0, false },
                           { "treble cut", 0, 0, -6, false } };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set ("bass_pB", c.bass);
        rig.set ("mid_pB", c.mid);
        rig.set ("treble_pB", c.treble);
        rig.block (64);
        // Index 3 is the effect set of piano layer B, the one the "_pB" parameters belong to.
        EXPECT_EQ (rig.active().layerFx[3].eqBypass, c.bypass) << c.what;
    }
}

TEST (CorradoProcessorPush, SwitchingALayerOffEndsItsNotes)
{
    Rig rig;
    rig.soloLayer ("organ", 0);
    rig.block (64, { { 0, Rig::on (60) } });
    // Proves that the note really sounds; otherwise the zero counts below would pass without
    // testing anything.
    ASSERT_EQ (rig.active().organs[0].keysDown, 1);
    rig.set ("organLayer", 0.0f);
    rig.block (64);
    EXPECT_EQ (rig.active().organs[0].keysDown, 0);
    // Row 2 is organ layer A. The entry must return to -1 along with the organ's own count, or a
    // later note-off would try to end a note that is already gone.
    EXPECT_EQ (rig.active().heldNotes[2][60], -1);
    // No note-off was sent, so the key is still held when the layer returns; only a new note-on
    // may start a note.
    rig.set ("organLayer", 1.0f);
    rig.block (64);
    EXPECT_EQ (rig.active().organs[0].keysDown, 0) << "switching it back on does not restart the note";
}

TEST (CorradoProcessorPush, LayerGainsStartAtTheirTargetsAndRampOver50ms)
{
    Rig rig (48000.0, 480);
    rig.soloLayer ("synth", 0);
    rig.set ("synthVol", -6.0f);
    // The Rig has already prepared once with the default volume. Preparing again makes the gain
    // jump to the new target, 10^(-6/20) = 0.5012, instead of ramping there.
    rig.p->prepareToPlay (48000.0, 480);
    // Slots 0 and 1 are the pianos, 2 and 3 the organs, 4 to 6 the synths, so this is synth layer
    // A.
    auto& gain = rig.active().layerGains[4];
    EXPECT_FALSE (gain.isSmoothing()) << "no fade at the first block after prepare";
    EXPECT_NEAR (gain.getCurrentValue(), 0.5011872f, 1.0e-5f);
    rig.set ("synthVol", 0.0f);
    // 50 ms at 48 kHz is 2400 samples, or five blocks of 480. After this one the ramp has done a
    // fifth of its way.
    rig.block (480);
    EXPECT_TRUE (gain.isSmoothing());
    // Four more blocks bring the total to exactly 2400 samples, the end of the ramp.
    for (int i = 0; i < 4; ++i)
        rig.block (480);
    EXPECT_FALSE (gain.isSmoothing()) << "2400 steps have passed";
    EXPECT_FLOAT_EQ (gain.getCurrentValue(), 1.0f);
}

TEST (CorradoProcessorPush, ReverbFadesOutIn20msAndIsCleared)
{
    Rig rig (48000.0, 480);
    rig.set ("revOn", 1.0f);
    rig.set ("revmix", 0.5f);
    // Preparing again with the reverb already on starts it at full level; a switch made after
    // prepare would fade in, as the end of this test shows.
    rig.p->prepareToPlay (48000.0, 480);
    EXPECT_FLOAT_EQ (rig.p->reverbLevel, 1.0f) << "a reverb that is on starts fully on";
    rig.block (480);
    rig.set ("revOn", 0.0f);
    rig.block (480);
    EXPECT_NEAR (rig.p->reverbLevel, 0.5f, 1.0e-3f) << "half of the 960 samples of 20 ms";
    // The second block completes the 960 samples, but repeated float steps may leave a tiny
    // remainder, hence a bound rather than an exact zero.
    rig.block (480);
    EXPECT_LT (rig.p->reverbLevel, 1.0e-4f);
    // One block later the level must be exactly 0, and the pre-delay line must be empty, so that
    // old sound cannot return when the reverb is switched on again.
    rig.block (480);
    EXPECT_EQ (rig.p->reverbLevel, 0.0f);
    for (float v : rig.p->preDelayLine[0])
        ASSERT_EQ (v, 0.0f) << "a faded-out reverb is cleared";
    rig.set ("revOn", 1.0f);
    // 240 of 960 samples is a quarter of the fade, starting from 0.
    rig.block (240);
    EXPECT_NEAR (rig.p->reverbLevel, 0.25f, 1.0e-3f) << "and fades in again over 20 ms";
}

// The EQ bands answer with the gains their designs promise, far inside each band.
TEST (CorradoProcessorPush, EqBandsHaveTheirDesignedGains)
{
    struct Case
    {
        const char* what;
        std::vector<Setting> settings;
        int category;
        std::function<juce::dsp::IIR::Coefficients<float>& (CorradoProcessor&)> band;
        double hz, expectedDb;
    };
    // Each layer owns six entries of timbreEq, two per band, and the first of each pair is read.
    // Layer 1, band 0 is therefore entry 6, and layer 0, band 2 is entry 4.
    const auto timbre = [] (int layer, int band) {
        // Captures by value, because layer and band are gone by the time the returned function
        // runs.
        return [=] (CorradoProcessor& p) -> juce::dsp::IIR::Coefficients<float>& {
            return *p.scenes[p.activeScene].timbreEq[layer * 6 + band * 2].coefficients;
        };
    };
    // Shelves are measured at 20 Hz or 20 kHz, where they have nearly reached their full gain, and
    // peaks at their centre. The "-> auto&" is needed: a plain lambda would return a copy, which
    // cannot serve as the reference that band returns.
    const Case cases[] = {
        { "master bass +6 dB", { { "bass", 6.0f } }, 0, [] (CorradoProcessor& p) -> auto& { return *p.eqLow.state; }, 20.0, 6.0 },
        { "master treble -9 dB", { { "treble", -9.0f } }, 0, [] (CorradoProcessor& p) -> auto& { return *p.eqHigh.state; }, 20000.0, -9.0 },
        { "master mid +4 dB at 1 kHz", { { "mid", 4.0f } }, 0, [] (CorradoProcessor& p) -> auto& { return *p.eqMid.state; }, 1000.0, 4.0 },
        { "synth B layer bass -12 dB", { { "bass_sB", -12.0f } }, 0,
          [] (CorradoProcessor& p) -> auto& { return *p.scenes[p.activeScene].layerFx[5].eq[0].coefficients; }, 20.0, -12.0 },
        { "acoustic soft: low shelf +2 dB", { { "pianoTimbre", 1.0f } }, 0, timbre (0, 0), 20.0, 2.0 },
        { "acoustic soft: high shelf -7 dB", { { "pianoTimbre", 1.0f } }, 0, timbre (0, 1), 20000.0, -7.0 },
        { "acoustic soft: third band neutral", { { "pianoTimbre", 1.0f } }, 0, timbre (0, 2), 1000.0, 0.0 },
        { "electric soft: high shelf -6 dB", { { "pianoTimbre_B", 1.0f } }, 1, timbre (1, 0), 20000.0, -6.0 },
        { "clav mid: high shelf +6 dB", { { "pianoTimbre", 2.0f } }, 2, timbre (0, 0), 20000.0, 6.0 },
        { "electric dyno 2: peak +7 dB at 3.2 kHz", { { "pianoTimbre", 5.0f } }, 1, timbre (0, 0), 3200.0, 7.0 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        // Both layers get the category, since a case may read the timbre of layer A or of layer B.
        rig.p->pianoTimbreCategory[0].store (c.category);
        rig.p->pianoTimbreCategory[1].store (c.category);
        for (const auto& s : c.settings)
            rig.set (s.id, s.value);
        rig.block (64);
        const double magnitude = c.band (*rig.p).getMagnitudeForFrequency (c.hz, 48000.0);
        // The magnitude is a linear factor, so it is turned into decibels first. The 0.3 dB margin
        // covers shelves that are still slightly short of their final gain at the measuring
        // frequency.
        EXPECT_NEAR (20.0 * std::log10 (magnitude), c.expectedDb, 0.3) << c.what;
        // This includes the neutral band. The framework's filter resets its state when the order
        // of its coefficients changes, which would interrupt the sound while a timbre is switched.
        EXPECT_EQ (c.band (*rig.p).getFilterOrder(), 2u) << c.what << ": every band stays second order";
    }
}

TEST (CorradoProcessorPush, ANewPianoCategoryRebuildsTheTimbre)
{
    Rig rig;
    rig.set ("pianoTimbre", 1.0f);
    rig.block (64);
    // Refers to the coefficients object itself, not to a copy. The last check reads through it
    // again, so it relies on the new design being written into this same object.
    auto& band0 = *rig.active().timbreEq[0].coefficients;
    EXPECT_NEAR (20.0 * std::log10 (band0.getMagnitudeForFrequency (20.0, 48000.0)), 2.0, 0.3);
    // The pianoTimbre parameter stays at 1, so the change of category alone has to trigger the
    // rebuild.
    rig.p->pianoTimbreCategory[0].store (2); // a clavinet arrives on layer A
    rig.block (64);
    EXPECT_EQ (rig.active().timbreCategory[0], 2);
    // The same timbre number means a different design here: the acoustic one has a low shelf in
    // band 0, the clavinet a high shelf of -9 dB, so the reading moves to 20 kHz.
    EXPECT_NEAR (20.0 * std::log10 (band0.getMagnitudeForFrequency (20000.0, 48000.0)), -9.0, 0.3);
}

TEST (CorradoProcessorPush, LayerVolumesAtTheirFloorAreSilent)
{
    // -40 dB or less: the layer's gain is exactly 0; just above it, the level in decibels.
    struct Case { const char* what; const char* section; int slot; float db; float gain; };
    // At -39 dB the gain is 10^(-39/20) = 0.01122. Plain conversion would give 0.01 at -40 dB, so
    // the expected 0 shows that the floor is a real cut.
    const Case cases[] = {
        { "piano at -40 dB", "piano", 0, -40.0f, 0.0f },
        { "piano at -39 dB", "piano", 0, -39.0f, 0.011220185f },
        { "synth at -40 dB", "synth", 4, -40.0f, 0.0f },
        { "synth at -39 dB", "synth", 4, -39.0f, 0.011220185f },
        { "organ at -40 dB", "organ", 2, -40.0f, 0.0f },
        { "organ at -39 dB", "organ", 2, -39.0f, 0.011220185f },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 480);
        rig.soloLayer (c.section, 0);
        rig.set (juce::String (c.section) + "Vol", c.db);
        rig.p->prepareToPlay (48000.0, 480);
        // The tolerance lies far below 0.01, so a floor that let the converted level through would
        // fail.
        EXPECT_NEAR (rig.active().layerGains[c.slot].getTargetValue(), c.gain, 1.0e-7f) << c.what;
    }
}

TEST (CorradoProcessorPush, ReverbTypesAndTonesSetTheRoomAndTheShelf)
{
    // Each type's room (size base + "revsize" x its share, damping, width), the tone's
    // damping offset, a wet level of 0.6 x "revmix", and the type's pre-delay: the
    // processor's reverb sounds as the framework's reverb set up so, and its tone shelf is
    // the cookbook high shelf at the tone's frequency and depth (Q 0.7).
    struct Type { double base, share, damping, preDelayMs, width; };
    // For example type 3 with a size of 0.6 gives a room of 0.70 + 0.6 x 0.25 = 0.85, and its 25
    // ms of pre-delay make 1200 samples.
    const Type types[5] = { { 0.25, 0.20, 0.25, 0, 0.6 }, { 0.35, 0.25, 0.50, 6, 1.0 }, { 0.30, 0.65, 0.45, 0, 1.0 },
                            { 0.70, 0.25, 0.35, 25, 1.0 }, { 0.85, 0.14, 0.25, 45, 1.0 } };
    struct Tone { double offset, hz, db; };
    const Tone tones[3] = { { 0.25, 3000.0, -2.5 }, { 0.0, 4000.0, 0.0 }, { -0.2, 4000.0, 2.0 } }; // db: 20 log10 of A
    const double rate = 48000.0;
    const float size = 0.6f, mix = 0.5f;
    // Every type is paired with every tone, because the damping depends on both: type 0 with tone
    // 0 gives 0.25 + 0.25 = 0.5, type 4 with tone 2 gives 0.25 - 0.2 = 0.05.
    for (int t = 0; t < 5; ++t)
        for (int o = 0; o < 3; ++o)
        {
            SCOPED_TRACE (juce::String ("type ") + juce::String (t) + ", tone " + juce::String (o));
            Rig rig (rate, 480);
            rig.set ("revOn", 1.0f);
            rig.set ("revmix", mix);
            rig.set ("revsize", size);
            rig.set ("revType", (float) t);
            rig.set ("revTone", (float) o);
            rig.block (480);
            EXPECT_EQ (rig.p->preDelaySamples.load(), (int) std::lround (types[t].preDelayMs * rate / 1000.0));

            juce::Reverb::Parameters expected;
            expected.roomSize = (float) (types[t].base + size * types[t].share);
            expected.damping = (float) juce::jlimit (0.0, 1.0, types[t].damping + tones[o].offset);
            expected.wetLevel = 0.6f * mix;
            expected.dryLevel = 0.0f;
            expected.width = (float) types[t].width;
            expected.freezeMode = 0.0f;
            juce::Reverb reference;
            // The order matters: setSampleRate moves the smoothed values to their targets at once,
            // so the targets have to be set first. The other way round, the reference would glide
            // to its settings during the comparison.
            reference.setParameters (expected);
            reference.setSampleRate (rate); // both jump to their settings
            rig.p->reverb.setSampleRate (rate);
            // Empties what the block above left in the reverb, so that both start from silence.
            rig.p->reverb.reset();
            std::vector<float> l (4800), r (4800);
            uint32_t seed = 1;
            for (size_t i = 0; i < l.size(); ++i)
            {
                // A fixed seed gives the same noise on every run; the unsigned arithmetic wraps by
                // definition. The top 16 bits are mapped to -1 up to just below 1, and only the
                // first 48 samples (1 ms) are kept, so the rest of the buffer shows the tail.
                seed = seed * 1664525u + 1013904223u;
                l[i] = (float) ((int) (seed >> 16) - 32768) / 32768.0f * (i < 48 ? 1.0f : 0.0f);
                r[i] = l[i] * 0.5f;
            }
            // Copies are taken before processing, because both reverbs work in place and need the
            // same input.
            auto refL = l, refR = r;
            rig.p->reverb.processStereo (l.data(), r.data(), (int) l.size());
            reference.processStereo (refL.data(), refR.data(), (int) refL.size());
            float worst = 0.0f, level = 0.0f;
            for (size_t i = 0; i < l.size(); ++i)
            {
                worst = std::max ({ worst, std::abs (l[i] - refL[i]), std::abs (r[i] - refR[i]) });
                level = std::max (level, std::abs (refL[i]));
            }
            // Two silent reverbs would agree as well, so the reference must be heard before the
            // difference means anything.
            ASSERT_GT (level, 1.0e-3f);
            // The allowed error is relative to the reference's peak: a peak of 0.1 allows a
            // difference below 0.00001.
            EXPECT_LT (worst, level * 1.0e-4f);

            // The tone shelf of the cookbook, with A as the tone gives it (a -5 dB or +4 dB shelf).
            const double A = std::pow (10.0, tones[o].db / 20.0), w = 2.0 * juce::MathConstants<double>::pi * tones[o].hz / rate;
            const double alpha = std::sin (w) / (2.0 * 0.7), cw = std::cos (w), sa = 2.0 * std::sqrt (A) * alpha;
            // With A = 1, as tone 1 gives, the b and a coefficients are equal and the shelf passes
            // everything unchanged.
            const double b0 = A * ((A + 1) + (A - 1) * cw + sa), b1 = -2 * A * ((A - 1) + (A + 1) * cw),
                         b2 = A * ((A + 1) + (A - 1) * cw - sa), a0 = (A + 1) - (A - 1) * cw + sa,
                         a1 = 2 * ((A - 1) - (A + 1) * cw), a2 = (A + 1) - (A - 1) * cw - sa;
            for (double hz : { 200.0, 1500.0, 3000.0, 4000.0, 8000.0, 15000.0 })
            {
                // This is z^-1 on the unit circle at the test frequency; putting it into both
                // polynomials gives the response there.
                const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
                const double want = std::abs ((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
                const auto& s = rig.p->toneFilters[4];
                // The processor's filter stores its coefficients already divided by a0, so its
                // denominator starts with 1, while the wanted response above still carries a0.
                const double got = std::abs (((double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z1 * z1)
                                             / (1.0 + (double) s.a1 * z1 + (double) s.a2 * z1 * z1));
                EXPECT_NEAR (20.0 * std::log10 (got), 20.0 * std::log10 (want), 0.02) << hz << " Hz";
            }
        }
}

TEST (CorradoProcessorPush, RotationSwitchedOffFadesOver30Ms)
{
    // While the organ sounds, switching the rotation off moves the rotary's share of the
    // rotating sound from 1 to 0 in 30 ms.
    Rig rig (48000.0, 480);
    rig.soloLayer ("organ", 0);
    rig.set ("rotOn", 1.0f);
    // The key stays down for the whole test, so the organ keeps sounding while the rotation fades.
    rig.block (480, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    ASSERT_EQ (rig.active().rotary.mix, 1.0);
    rig.set ("rotOn", 0.0f);
    rig.block (480);
    // 30 ms is 1440 samples, so after one block a third of the fade is done and the mix stands at
    // 2/3.
    EXPECT_NEAR (rig.active().rotary.mix, 1.0 - 480.0 / 1440.0, 1.0e-6);
    // These two blocks complete the 1440 samples.
    rig.block (480);
    rig.block (480);
    EXPECT_NEAR (rig.active().rotary.mix, 0.0, 1.0e-9);
}

TEST (CorradoProcessorPush, EveryTimbreIsItsThreeBandDesign)
{
    // The timbre table: per piano category and timbre, three bands of kind (L low shelf,
    // H high shelf, P peak, 0 none), frequency, Q and gain; each band of the layer's EQ
    // answers as the framework's design of it (a band of none passes everything).
    struct Band { char kind; float hz, q, db; };
    const Band none { 0, 0, 0, 0 };
    // Indexed by category, timbre and band. Timbre 0 is flat in every category, and acoustic
    // timbres 3 to 5 share one design.
    const Band table[3][6][3] = {
        { { none, none, none },
          { { 'L', 180, 0.7f, 2 }, { 'H', 2500, 0.7f, -7 }, none },
          { { 'L', 220, 0.7f, -4 }, { 'H', 6000, 0.7f, -4 }, { 'P', 1500, 0.9f, 3 } },
          { { 'H', 4500, 0.7f, 5 }, { 'P', 2500, 1.0f, 2 }, none },
          { { 'H', 4500, 0.7f, 5 }, { 'P', 2500, 1.0f, 2 }, none },
          { { 'H', 4500, 0.7f, 5 }, { 'P', 2500, 1.0f, 2 }, none } },
        { { none, none, none },
          { { 'H', 2000, 0.7f, -6 }, { 'P', 500, 1.0f, 1.5f }, none },
          { { 'P', 1800, 1.0f, 4 }, none, none },
          { { 'P', 1800, 1.0f, 3 }, { 'H', 6000, 0.7f, 4 }, none },
          { { 'P', 3200, 1.4f, 7 }, { 'H', 9000, 0.7f, 3 }, { 'L', 150, 0.7f, -2 } },
          { { 'P', 3200, 1.4f, 7 }, { 'L', 120, 0.7f, 5 }, { 'P', 600, 0.8f, -5 } } },
        { { none, none, none },
          { { 'H', 1800, 0.7f, -9 }, none, none },
          { { 'H', 3000, 0.7f, 6 }, none, none },
          { { 'P', 5000, 0.8f, 7 }, none, none },
          { { 'H', 3000, 0.7f, 6 }, { 'P', 5000, 0.8f, 7 }, none },
          { { 'H', 1800, 0.7f, -9 }, { 'H', 3000, 0.7f, 6 }, none } },
    };
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const double rate = 48000.0;
    for (int category = 0; category < 3; ++category)
        for (int timbre = 0; timbre < 6; ++timbre)
        {
            Rig rig (rate, 64);
            rig.p->pianoTimbreCategory[0].store (category);
            rig.set ("pianoTimbre", (float) timbre);
            rig.block (64);
            for (int b = 0; b < 3; ++b)
            {
                const Band& want = table[category][timbre][b];
                // The design functions take a linear gain: 7 dB becomes about 2.239, and the 0 dB
                // of an empty band becomes 1.
                const float g = juce::Decibels::decibelsToGain (want.db);
                // An empty band is compared with a peak of gain 1, whose response is 1 at every
                // frequency, so the centre and Q chosen for it make no difference.
                const auto design = want.kind == 'L'   ? Coefficients::makeLowShelf (rate, want.hz, want.q, g)
                                    : want.kind == 'H' ? Coefficients::makeHighShelf (rate, want.hz, want.q, g)
                                    : want.kind == 'P' ? Coefficients::makePeakFilter (rate, want.hz, want.q, g)
                                                       : Coefficients::makePeakFilter (rate, 1000.0f, 1.0f, 1.0f);
                const auto& band = *rig.active().timbreEq[b * 2].coefficients;
                // Ten points across the range also catch a wrong frequency or Q, which a single
                // reading at the centre or far inside a shelf could miss.
                for (double hz : { 80.0, 150.0, 300.0, 600.0, 1200.0, 2000.0, 3000.0, 4500.0, 7000.0, 12000.0 })
                    EXPECT_NEAR (juce::Decibels::gainToDecibels (band.getMagnitudeForFrequency (hz, rate)),
                                 juce::Decibels::gainToDecibels (design->getMagnitudeForFrequency (hz, rate)), 0.02)
                        << "category " << category << ", timbre " << timbre << ", band " << b << " at " << hz << " Hz";
            }
        }
}
