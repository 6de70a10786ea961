// The global chain: reverb send and amount, master volume, tails ending in zeros.
#include "ProcessorRig.h"

#include "engines/dsp/Shortcuts.h"

#include <gtest/gtest.h>

#include <complex>

using processortest::Rig;

namespace
{
std::vector<float> sine (double hz, int n, float amplitude)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0);
    return v;
}

// The wet part of the reverb send's output for a sine, as RMS over its second half.
double wetLevel (int type, double hz)
{
    Rig rig (48000.0, 512);
    rig.set ("revOn", 1.0f);
    rig.set ("revmix", 1.0f);
    rig.set ("revType", (float) type);
    rig.set ("revTone", 1.0f);
    rig.block (512);
    auto& p = *rig.p;
    const int n = 48000;
    auto dryL = sine (hz, n, 0.5f);
    auto left = dryL, right = dryL;
    for (int at = 0; at < n; at += 512)
        p.processReverb (left.data() + at, right.data() + at, std::min (512, n - at));
    double sum = 0.0;
    for (int i = n / 2; i < n; ++i)
    {
        const double wet = left[(size_t) i] - p.reverbGain * dryL[(size_t) i];
        sum += wet * wet;
    }
    return std::sqrt (sum / (n / 2));
}
} // namespace

TEST (CorradoProcessorMaster, TheSpringSendsOnlyTheMiddleBand)
{
    const double springLowToMid = wetLevel (0, 40.0) / wetLevel (0, 1000.0);
    const double roomLowToMid = wetLevel (1, 40.0) / wetLevel (1, 1000.0);
    EXPECT_LT (springLowToMid, 0.25 * roomLowToMid);
}

TEST (CorradoProcessorMaster, AReverbAmountOfZeroPassesTheDrySignalUntouched)
{
    Rig rig (48000.0, 512);
    rig.set ("revOn", 1.0f);
    rig.set ("revmix", 0.0f);
    rig.block (512);
    auto left = sine (440.0, 512, 0.3f);
    auto right = left;
    const auto dry = left;
    rig.p->processReverb (left.data(), right.data(), 512);
    EXPECT_EQ (left, dry);
    EXPECT_EQ (right, dry);
}

TEST (CorradoProcessorMaster, VolumeAtItsFloorSilencesAfterTheRamp)
{
    Rig rig (48000.0, 480);
    rig.set ("volume", -40.0f);
    rig.set ("revOn", 0.0f);
    rig.block (480);
    juce::AudioBuffer<float> buffer (2, 480);
    float last = 1.0f;
    for (int b = 0; b < 8; ++b) // 80 ms: past the 50 ms ramp and the look-ahead
    {
        auto s = sine (440.0, 480, 0.5f);
        buffer.copyFrom (0, 0, s.data(), 480);
        buffer.copyFrom (1, 0, s.data(), 480);
        rig.p->processMasterChain (buffer, 480);
        last = processortest::peak (buffer);
    }
    EXPECT_EQ (last, 0.0f);
}

TEST (CorradoProcessorMaster, BandsAtZeroDecibelsSkippedSoundAsProcessed)
{
    // A master EQ band at 0 dB whose state is still zero is skipped. An organ chord
    // through bass, mid and treble moved away from 0 dB and back (after which their
    // states are no longer zero, so they run again): the same samples with the
    // shortcut as on the straightforward path.
    std::vector<float> takes[2];
    bool skipped[2][3] {};
    for (int form = 0; form < 2; ++form)
    {
        shortcuts::setEnabled (form == 0);
        Rig rig (48000.0, 256);
        rig.soloLayer ("organ", 0);
        rig.set ("revOn", 0.0f);
        rig.block (256, { { 0, Rig::on (48) }, { 0, Rig::on (60) }, { 0, Rig::on (67) } });
        for (int b = 0; b < 120; ++b)
        {
            if (b == 20)
                rig.set ("bass", 6.0f);
            if (b == 40)
                rig.set ("bass", 0.0f);
            if (b == 60)
                rig.set ("treble", -4.0f);
            if (b == 80)
                rig.set ("treble", 0.0f);
            rig.block (256);
            if (b == 10)
                for (int band = 0; band < 3; ++band)
                    skipped[form][band] = rig.p->eqStateZero[band];
            for (int c = 0; c < 2; ++c)
                takes[form].insert (takes[form].end(), rig.buffer.getReadPointer (c), rig.buffer.getReadPointer (c) + 256);
        }
        for (int band = 0; band < 3; ++band)
            EXPECT_EQ (rig.p->eqStateZero[band], form == 0 && band == 1) << form << " " << band;
    }
    shortcuts::setEnabled (true);
    for (int band = 0; band < 3; ++band)
    {
        EXPECT_TRUE (skipped[0][band]) << band;
        EXPECT_FALSE (skipped[1][band]) << band;
    }
    EXPECT_GT (*std::max_element (takes[1].begin(), takes[1].end()), 0.05f);
    EXPECT_EQ (takes[0], takes[1]);
}

TEST (CorradoProcessorMaster, EveryTailEndsInExactZeros)
{
    // A note through the reverb, then silence: the tail decays and the output settles to
    // zeros, not to a floor that circles for ever. Each reverb type, organ and synth.
    struct Case { const char* what; const char* section; int type; };
    const Case cases[] = { { "synth through the hall", "synth", 3 }, { "organ through the cathedral", "organ", 4 },
                           { "synth through the spring", "synth", 0 } };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512);
        rig.p->stopTimer();
        rig.soloLayer (c.section, 0);
        rig.set ("revOn", 1.0f);
        rig.set ("revmix", 1.0f);
        rig.set ("revType", (float) c.type);
        rig.block (512, { { 0, Rig::on (60) } });
        rig.blocks (90);
        rig.block (512, { { 0, Rig::off (60) } });
        rig.blocks (90);
        EXPECT_GT (processortest::peak (rig.buffer), 1.0e-5f) << c.what << ": the tail still sounds half a second later";
        float last = 1.0f;
        for (int i = 0; i < 30 * 48000 / 512 && last > 0.0f; ++i)
        {
            rig.block (512);
            last = processortest::peak (rig.buffer);
        }
        EXPECT_EQ (last, 0.0f) << c.what << ": after 30 s of silence";
    }
}

namespace
{
// Magnitude of a biquad section at hz.
double sectionGain (const dsp::Biquad& s, double hz, double rate)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
    return std::abs (((double) s.b0 + (double) s.b1 * z1 + (double) s.b2 * z1 * z1) / (1.0 + (double) s.a1 * z1 + (double) s.a2 * z1 * z1));
}
} // namespace

TEST (CorradoProcessorMaster, SpringBandLimitsAreSecondOrderAt150HzAnd4500Hz)
{
    // High-pass at 150 Hz and low-pass at 4.5 kHz, Q 0.7: at its corner a section passes Q,
    // an octave into its stopband about a quarter of that, in its passband all of it.
    struct Case { const char* what; int section; double hz, expected, tolerance; };
    const double q = 0.7;
    auto highPass = [q] (double ratio) { const double w = ratio; return w * w / std::sqrt ((1 - w * w) * (1 - w * w) + w * w / (q * q)); };
    auto lowPass = [q] (double ratio) { const double w = ratio; return 1.0 / std::sqrt ((1 - w * w) * (1 - w * w) + w * w / (q * q)); };
    const Case cases[] = {
        { "high-pass at its corner", 0, 150.0, q, 0.005 },
        { "high-pass an octave below", 0, 75.0, highPass (0.5), 0.01 },
        { "high-pass passband", 0, 2000.0, 1.0, 0.01 },
        { "low-pass at its corner", 2, 4500.0, q, 0.01 },
        { "low-pass an octave above, warped", 2, 9000.0, lowPass (std::tan (juce::MathConstants<double>::pi * 9000.0 / 48000.0)
                                                                     / std::tan (juce::MathConstants<double>::pi * 4500.0 / 48000.0)), 0.01 },
        { "low-pass passband", 2, 300.0, 1.0, 0.01 },
    };
    Rig rig (48000.0, 512);
    for (const auto& c : cases)
        for (int side = 0; side < 2; ++side)
            EXPECT_NEAR (sectionGain (rig.p->toneFilters[c.section + side], c.hz, 48000.0), c.expected, c.tolerance) << c.what;
}

TEST (CorradoProcessorMaster, MasterBandsAreTheirShelfAndPeakDesigns)
{
    // Each band as the framework's design at its frequency and Q: bass a low shelf at
    // 180 Hz Q 0.7, mid a peak at 1 kHz Q 0.8, treble a high shelf at 4.5 kHz Q 0.7.
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const double rate = 48000.0;
    Rig rig (rate, 512);
    rig.set ("bass", 9.0f);
    rig.set ("mid", -9.0f);
    rig.set ("treble", 6.0f);
    rig.block (512);
    const float g9 = juce::Decibels::decibelsToGain (9.0f), gm9 = juce::Decibels::decibelsToGain (-9.0f),
                g6 = juce::Decibels::decibelsToGain (6.0f);
    struct Case { const char* what; Coefficients::Ptr band; Coefficients::Ptr design; };
    const Case cases[] = {
        { "bass", rig.p->eqLow.state, Coefficients::makeLowShelf (rate, 180.0f, 0.7f, g9) },
        { "mid", rig.p->eqMid.state, Coefficients::makePeakFilter (rate, 1000.0f, 0.8f, gm9) },
        { "treble", rig.p->eqHigh.state, Coefficients::makeHighShelf (rate, 4500.0f, 0.7f, g6) },
    };
    for (const auto& c : cases)
        for (double hz : { 60.0, 120.0, 180.0, 400.0, 700.0, 1000.0, 1500.0, 3000.0, 4500.0, 9000.0 })
            EXPECT_NEAR (juce::Decibels::gainToDecibels (c.band->getMagnitudeForFrequency (hz, rate)),
                         juce::Decibels::gainToDecibels (c.design->getMagnitudeForFrequency (hz, rate)), 0.02)
                << c.what << " at " << hz << " Hz";
}

TEST (CorradoProcessorMaster, VolumeAndReverbSwitchRampOverTheirTimes)
{
    // The master volume ramps over 50 ms; the reverb's wet path fades over 20 ms.
    Rig rig (48000.0, 480);
    rig.p->volumeRamp.setTargetValue (0.0f);
    int steps = 0;
    while (rig.p->volumeRamp.isSmoothing() && steps < 48000)
    {
        rig.p->volumeRamp.getNextValue();
        ++steps;
    }
    EXPECT_EQ (steps, 2400);

    rig.set ("revOn", 1.0f);
    rig.set ("revmix", 0.5f);
    rig.block (480);
    ASSERT_EQ (rig.p->reverbLevel, 1.0f);
    rig.set ("revOn", 0.0f);
    rig.block (480);
    EXPECT_NEAR (rig.p->reverbLevel, 0.5f, 1.0e-4f) << "half way after 10 ms";
}

TEST (CorradoProcessorMaster, TheSpringDispersesItsInputThroughSixteenAllPasses)
{
    // The spring's wet path is band limits, a diffuser and the reverb, all linear: against
    // the framework's reverb fed the band-limited tone alone, its wet tone differs by the
    // diffuser: sixteen first-order all-passes of coefficient 0.62, (z^-1 - 0.62) / (1 -
    // 0.62 z^-1) each.
    const double rate = 48000.0;
    for (double hz : { 300.0, 1000.0, 2500.0 })
    {
        Rig rig (rate, 512);
        rig.set ("revOn", 1.0f);
        rig.set ("revmix", 1.0f);
        rig.set ("revsize", 0.5f);
        rig.set ("revType", 0.0f);
        rig.set ("revTone", 1.0f);
        rig.block (512);
        auto& p = *rig.p;
        p.reverb.setSampleRate (rate); // settled at its settings, and empty
        p.reverb.reset();

        juce::Reverb reference;
        juce::Reverb::Parameters spring;
        spring.roomSize = 0.25f + 0.5f * 0.20f;
        spring.damping = 0.25f;
        spring.wetLevel = 0.6f;
        spring.dryLevel = 0.0f;
        spring.width = 0.6f;
        reference.setParameters (spring);
        reference.setSampleRate (rate);
        dsp::Biquad limits[2] = { p.toneFilters[0], p.toneFilters[2] }; // left high-pass, low-pass
        for (auto& s : limits)
            s.reset();

        const int n = 96000;
        const auto dry = sine (hz, n, 0.25f);
        auto left = dry, right = dry;
        for (int at = 0; at < n; at += 512)
            p.processReverb (left.data() + at, right.data() + at, std::min (512, n - at));
        std::vector<float> refL (dry.size()), refR (dry.size());
        for (size_t i = 0; i < dry.size(); ++i)
            refL[i] = refR[i] = limits[1].process (limits[0].process (dry[i]));
        reference.processStereo (refL.data(), refR.data(), n);

        // The component at hz over the second second, when both have settled.
        auto component = [&] (auto wet) {
            std::complex<double> sum;
            for (int i = n / 2; i < n; ++i)
                sum += (double) wet (i) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            return sum;
        };
        const auto measured = component ([&] (int i) { return left[(size_t) i] - p.reverbGain * dry[(size_t) i]; })
                            / component ([&] (int i) { return (double) refL[(size_t) i]; });
        const std::complex<double> z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);
        const auto expected = std::pow ((z1 - 0.62) / (1.0 - 0.62 * z1), 16);
        EXPECT_NEAR (std::abs (measured - expected), 0.0, 0.02) << hz << " Hz";
    }
}
