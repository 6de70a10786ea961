// Tests of synth voice rendering: waves, unison, filters and envelopes.
#include <gtest/gtest.h>

#include "engines/dsp/Shortcuts.h"
#include "engines/synth/SynthEngine.h"
#include "support/SignalMeasure.h"
#include "support/SynthSampleFixture.h"

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using synth::SynthEngine;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<SynthEngine> makeEngine()
{
    auto e = std::make_unique<SynthEngine>();
    e->prepare (kRate);
    return e;
}

// Settings that let the oscillator through untouched: no filter, no resonance make-up,
// full sustain, no filter modulation.
void plain (SynthEngine& e, int wave)
{
    e.params.wave = wave;
    e.params.filtType = 5;
    e.params.reso = 0.0f;
    e.params.aS = 1.0f;
    e.params.fEnv = 0.0f;
    e.params.fTrack = 0.0f;
    e.params.fVel = 0.0f;
}

struct Stereo
{
    std::vector<float> l, r;
};

// The largest difference of two takes of the same length, over both channels.
double largestDifference (const Stereo& a, const Stereo& b)
{
    double worst = 0.0;
    for (size_t k = 0; k < a.l.size(); ++k)
        worst = std::max ({ worst, (double) std::abs (a.l[k] - b.l[k]), (double) std::abs (a.r[k] - b.r[k]) });
    return worst;
}

Stereo render (SynthEngine& e, int samples, int block = 256)
{
    Stereo out;
    out.l.resize ((size_t) samples);
    out.r.resize ((size_t) samples);
    for (int pos = 0; pos < samples; pos += block)
    {
        const int n = std::min (block, samples - pos);
        e.render (out.l.data() + pos, out.r.data() + pos, n);
    }
    return out;
}

// Plays key with velocity 127, drops `settle` samples and returns the next `samples`.
Stereo play (SynthEngine& e, int key, int settle, int samples)
{
    e.noteOn (key, 127);
    render (e, settle);
    return render (e, samples);
}

// A key and bend that sound frequency f.
void tune (SynthEngine& e, double f, int& key)
{
    const double semis = 69.0 + 12.0 * std::log2 (f / 440.0);
    key = (int) std::lround (semis);
    e.bend = (float) (semis - key);
}
} // namespace

TEST (SynthVoice, SawAtKey69Is440HzAtTheSustainLevel)
{
    struct Case { const char* what; float reso; double amplitude; };
    const Case cases[] = {
        { "no resonance", 0.0f, 0.1 * 0.8 },
        { "default resonance takes 0.91 of it", 0.2f, 0.1 * 0.8 * 0.91 },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.filtType = 5;
        e->params.reso = c.reso;
        const auto out = play (*e, 69, 96000, 48000);
        EXPECT_NEAR (testsupport::zeroCrossingFrequency (out.l.data(), out.l.size(), kRate), 440.0, 0.02) << c.what;
        // A +-A saw has an RMS of A / sqrt 3; the band-limited edges take away very little.
        EXPECT_NEAR (testsupport::rms (out.l.data(), out.l.size()), c.amplitude / std::sqrt (3.0), 0.01 * c.amplitude) << c.what;
        EXPECT_LE (testsupport::peak (out.l.data(), out.l.size()), c.amplitude * 1.02) << c.what;
        EXPECT_EQ (out.l, out.r) << c.what << ": equal on both channels";
    }
}

TEST (SynthVoice, FilterResponses)
{
    // Gain of a sine through each filter against the same sine unfiltered, expected from
    // the analog prototypes at the prewarped frequency W = tan(pi f / rate) / tan(pi fc / rate).
    using C = std::complex<double>;
    auto lp2 = [] (double w, double k) { return 1.0 / C (1.0 - w * w, k * w); };
    const auto kdOf = [] (double r) { return 2.0 - 1.96 * r; };
    // tanh at the ladder's input turns a unit sine into this fundamental.
    double tanhFundamental = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const double t = (i + 0.5) / 100000.0 * 2.0 * kPi;
        tanhFundamental += std::tanh (std::sin (t)) * std::sin (t);
    }
    tanhFundamental *= 2.0 / 100000.0;

    enum { LP12 = 0, LP24 = 1, Ladder = 2, Band = 3, HP = 4 };
    struct Case { const char* what; int type; float reso; double cutoff; double f; };
    const Case cases[] = {
        { "LP12 -6 dB at cut-off", LP12, 0.0f, 1000.0, 1000.0 },
        { "LP12 passes below", LP12, 0.0f, 1000.0, 200.0 },
        { "LP12 12 dB per octave", LP12, 0.0f, 500.0, 4000.0 },
        { "LP12 resonance", LP12, 0.5f, 1000.0, 1000.0 },
        { "LP12 full resonance above cut-off", LP12, 1.0f, 1000.0, 4000.0 },
        { "LP24 at cut-off", LP24, 0.0f, 1000.0, 1000.0 },
        { "LP24 24 dB per octave", LP24, 0.0f, 500.0, 4000.0 },
        { "LP24 resonance", LP24, 0.6f, 2000.0, 2000.0 },
        { "Band peak at cut-off", Band, 0.0f, 1000.0, 1000.0 },
        { "Band skirt", Band, 0.3f, 1000.0, 4000.0 },
        { "HP stops below", HP, 0.0f, 1000.0, 250.0 },
        { "HP passes above", HP, 0.0f, 1000.0, 8000.0 },
        { "Ladder passes below", Ladder, 0.0f, 4000.0, 125.0 },
        { "Ladder at cut-off", Ladder, 0.0f, 1000.0, 1000.0 },
        { "Ladder 24 dB per octave", Ladder, 0.0f, 500.0, 4000.0 },
    };
    for (const auto& c : cases)
    {
        const double g = std::tan (kPi * c.cutoff / kRate);
        const double w = std::tan (kPi * c.f / kRate) / g;
        const double kd = kdOf (c.reso);
        double expected = 0.0;
        switch (c.type)
        {
            case LP12: expected = std::abs (lp2 (w, kd)); break;
            case LP24: expected = std::abs (lp2 (w, std::sqrt (2.0)) * lp2 (w, kd)); break;
            case Band: expected = std::abs (C (0.0, kd * w) * lp2 (w, kd)); break;
            case HP: expected = std::abs (-w * w * lp2 (w, kd)); break;
            case Ladder: expected = tanhFundamental / (1.0 + w * w) / (1.0 + w * w); break;
            default: break;
        }

        auto e = makeEngine();
        plain (*e, 4);
        e->params.filtType = c.type;
        e->params.cutoff = (float) c.cutoff;
        e->params.reso = c.reso;
        int key = 0;
        tune (*e, c.f, key);
        const auto out = play (*e, key, 24000, 48000);
        const double unfiltered = 0.1 * (1.0 - 0.45 * c.reso);
        const double gain = testsupport::toneAmplitude (out.l.data(), out.l.size(), c.f, kRate) / unfiltered;
        EXPECT_NEAR (20.0 * std::log10 (gain), 20.0 * std::log10 (expected), 0.1)
            << c.what << ": gain " << gain << ", expected " << expected;
    }
}

TEST (SynthVoice, FullResonanceStaysBounded)
{
    // A sine right at the cut-off with full resonance: a linear LP12 would gain 1 / 0.04
    // = 25 times. The first integrator's limit at 4 holds the output near 4 instead.
    struct Case { const char* what; int type; double bound; };
    const Case cases[] = {
        { "LP12", 0, 0.1 * 4.5 }, { "LP24", 1, 0.1 * 4.5 }, { "Band", 3, 0.1 * 0.04 * 4.5 }, { "Ladder", 2, 0.1 * 1.6 },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, 4);
        e->params.filtType = c.type;
        e->params.reso = 1.0f;
        e->params.cutoff = 1000.0f;
        int key = 0;
        tune (*e, 1000.0, key);
        e->noteOn (key, 127);
        const auto out = render (*e, 48000);
        const double peak = testsupport::peak (out.l.data(), out.l.size());
        EXPECT_TRUE (std::isfinite (peak)) << c.what;
        EXPECT_GT (peak, c.bound * 0.2) << c.what << ": it resonates";
        EXPECT_LT (peak, c.bound) << c.what;
        EXPECT_LE (std::abs (e->voices[0].svf1[0][0]), 4.0f) << c.what << ": band state limited to 4";
        EXPECT_LE (std::abs (e->voices[0].svf2[0][0]), 4.0f) << c.what;
    }
}

TEST (SynthVoice, FilterSettingsAreClamped)
{
    // Each pair of settings must sound the same, sample for sample.
    struct Setting { float cutoff; float reso; float fVel; int velocity; };
    struct Case { const char* what; int type; Setting a, b; };
    const Case cases[] = {
        { "cut-off below 16 Hz holds at 16 Hz", 0, { 5.0f, 0.3f, 0.0f, 100 }, { 16.0f, 0.3f, 0.0f, 100 } },
        { "modulation below 16 Hz holds at 16 Hz", 1, { 1000.0f, 0.3f, 4.0f, 1 }, { 16.0f, 0.3f, 0.0f, 1 } },
        { "cut-off above 0.45 x rate holds there", 0, { 1.0e6f, 0.3f, 0.0f, 100 }, { 21600.0f, 0.3f, 0.0f, 100 } },
        { "resonance above 1 is 1", 2, { 800.0f, 3.0f, 0.0f, 100 }, { 800.0f, 1.0f, 0.0f, 100 } },
        { "resonance below 0 is 0", 3, { 800.0f, -2.0f, 0.0f, 100 }, { 800.0f, 0.0f, 0.0f, 100 } },
    };
    for (const auto& c : cases)
    {
        Stereo outs[2];
        for (int i = 0; i < 2; ++i)
        {
            const Setting& s = i == 0 ? c.a : c.b;
            auto e = makeEngine();
            plain (*e, 0);
            e->params.filtType = c.type;
            e->params.cutoff = s.cutoff;
            e->params.reso = s.reso;
            e->params.fVel = s.fVel;
            e->noteOn (57, s.velocity);
            outs[i] = render (*e, 4800);
        }
        EXPECT_GT (testsupport::peak (outs[0].l.data(), outs[0].l.size()), 0.0) << c.what;
        EXPECT_EQ (outs[0].l, outs[1].l) << c.what;
    }
}

TEST (SynthVoice, EnvelopeTiming)
{
    // Level of an envelope at a time after the key went down (released at releaseAt).
    struct Case
    {
        const char* what;
        bool filter;
        float a, d, s, r;
        double releaseAt; // seconds, < 0: held
        double at;        // seconds
        float level;
        float tolerance;
    };
    const Case cases[] = {
        { "attack is linear", false, 0.01f, 1.0f, 0.5f, 0.3f, -1.0, 0.005, 0.5f, 0.003f },
        { "attack reaches 1 after its time", false, 0.01f, 1.0f, 0.5f, 0.3f, -1.0, 0.01 + 1.0 / kRate, 1.0f, 0.0005f },
        { "decay covers 40 dB toward sustain", false, 0.0005f, 0.5f, 0.2f, 0.3f, -1.0, 0.5005, 0.2f + 0.8f * 0.01f, 0.0005f },
        { "sustain holds", false, 0.0005f, 0.1f, 0.6f, 0.3f, -1.0, 1.5, 0.6f, 0.0f },
        { "release covers 40 dB", false, 0.0005f, 0.1f, 0.5f, 0.25f, 1.0, 1.25, 0.005f, 0.0002f },
        { "filter attack", true, 0.02f, 1.0f, 0.5f, 0.3f, -1.0, 0.01, 0.5f, 0.003f },
        { "filter decay", true, 0.0005f, 0.3f, 0.4f, 0.3f, -1.0, 0.3005, 0.4f + 0.6f * 0.01f, 0.0005f },
        { "filter release", true, 0.0005f, 0.1f, 0.5f, 0.1f, 1.0, 1.1, 0.005f, 0.0002f },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, 0);
        auto& p = e->params;
        (c.filter ? p.fA : p.aA) = c.a;
        (c.filter ? p.fD : p.aD) = c.d;
        (c.filter ? p.fS : p.aS) = c.s;
        (c.filter ? p.fR : p.aR) = c.r;
        if (c.filter)
            p.aR = 5.0f; // keep the voice alive through the filter release
        e->noteOn (60, 127);
        const int total = (int) std::lround (c.at * kRate);
        const int release = c.releaseAt < 0.0 ? total : (int) std::lround (c.releaseAt * kRate);
        render (*e, release);
        if (release < total)
        {
            e->noteOn (60, 0);
            render (*e, total - release);
        }
        const auto& v = e->voices[0];
        EXPECT_NEAR (c.filter ? v.filtLevel : v.ampLevel, c.level, c.tolerance) << c.what;
    }
}

TEST (SynthVoice, LongDecaysReachTheSustainStage)
{
    // A slow decay toward a high sustain level moves by less than the level's precision
    // long before it is within 1e-4 of the sustain: it must still arrive there.
    struct Case { const char* what; bool filter; float decay; float sustain; };
    const Case cases[] = {
        { "amplitude, 1 s to 0.8", false, 1.0f, 0.8f },
        { "amplitude, 20 s to 0.9", false, 20.0f, 0.9f },
        { "filter, 20 s to 0.7", true, 20.0f, 0.7f },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, 0);
        (c.filter ? e->params.fD : e->params.aD) = c.decay;
        (c.filter ? e->params.fS : e->params.aS) = c.sustain;
        e->noteOn (60, 127);
        // 40 dB per decay time; from 1 to within 1e-4 of the sustain, and a little more.
        const double seconds = c.decay * 20.0 * std::log10 ((1.0 - c.sustain) / 1.0e-4) / 40.0 + 0.1;
        render (*e, (int) (seconds * kRate), 4096);
        const auto& v = e->voices[0];
        EXPECT_EQ (c.filter ? v.filtVavov : v.ampVavov, 3) << c.what;
        EXPECT_EQ (c.filter ? v.filtLevel : v.ampLevel, c.sustain) << c.what;
    }
}

TEST (SynthVoice, VoiceEndsWhenTheReleaseFallsBelowMinus80dB)
{
    struct Case { const char* what; float aA; float aS; float aR; };
    const Case cases[] = {
        { "from sustain 0.5", 0.0005f, 0.5f, 0.25f },
        { "from sustain 1", 0.0005f, 1.0f, 0.1f },
        { "zero attack counts as 0.5 ms", 0.0f, 1.0f, 0.1f },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, 0);
        e->params.aA = c.aA;
        e->params.aS = c.aS;
        e->params.aR = c.aR;
        e->noteOn (60, 127);
        // attack time: linear steps of 1 / (max(aA, 0.5 ms) x rate)
        int attack = 0;
        while (e->voices[0].ampVavov == 1 && attack < 100000)
        {
            render (*e, 1);
            ++attack;
        }
        EXPECT_NEAR (attack, (int) (std::max (c.aA, 0.0005f) * kRate), 1) << c.what;
        render (*e, 48000);
        e->noteOn (60, 0);
        int samples = 0;
        while (e->voices[0].ampVavov != 0 && samples < 1000000)
        {
            render (*e, 1);
            ++samples;
        }
        // 40 dB per release time, from the sustain level down to 1e-4.
        const double expected = c.aR * 20.0 * std::log10 (c.aS / 1.0e-4) / 40.0 * kRate;
        EXPECT_NEAR (samples, expected, 2.0 + expected * 0.002) << c.what; // float rounding of the factor
        EXPECT_EQ (e->voices[0].note, -1) << c.what;
    }
}

TEST (SynthVoice, UnisonCopiesAreDetunedAndPannedLeftToRight)
{
    // Copy j of n: detune d * spread cents, d = 2 j / (n - 1) - 1; pan angle (0.8 d + 1) pi / 4;
    // each at 1 / sqrt n.
    struct Case { int unison; double spread; };
    for (const auto c : { Case { 1, 7.0 }, Case { 2, 11.0 }, Case { 3, 17.0 } })
    {
        auto e = makeEngine();
        plain (*e, 4);
        e->params.unison = c.unison;
        const auto out = play (*e, 69, 4800, 4 * 48000);
        const int copies = c.unison + 1;
        for (int j = 0; j < copies; ++j)
        {
            const double d = 2.0 * j / (copies - 1) - 1.0;
            const double f = 440.0 * std::pow (2.0, d * c.spread / 1200.0);
            const double theta = (0.8 * d + 1.0) * kPi / 4.0;
            const double left = 0.1 / std::sqrt ((double) copies) * std::sqrt (2.0) * std::cos (theta);
            const double right = 0.1 / std::sqrt ((double) copies) * std::sqrt (2.0) * std::sin (theta);
            if (d == 0.0)
                continue; // the middle copy of three sits at the key, with the others around it
            EXPECT_NEAR (testsupport::toneAmplitude (out.l.data(), out.l.size(), f, kRate), left, 0.01 * 0.05)
                << c.unison << " copies more, copy " << j;
            EXPECT_NEAR (testsupport::toneAmplitude (out.r.data(), out.r.size(), f, kRate), right, 0.01 * 0.05)
                << c.unison << " copies more, copy " << j;
        }
        if (copies % 2 == 0)
            EXPECT_LT (testsupport::toneAmplitude (out.l.data(), out.l.size(), 440.0, kRate), 0.002) << "no copy at the key itself";
    }
}

TEST (SynthVoice, ShapeControls)
{
    // Noise: uniform white noise has an RMS of 1/sqrt 3; a one-pole low-pass of factor a
    // keeps sqrt(a / (2 - a)) of it, and Colour 1 (a = 0.03) raises the gain to 3.
    // Pulse: the share of each period spent above the wave's mean is its width,
    // 0.33 - 0.28 x for the shape x; the square's is one half.
    enum Measure { rmsLevel, width };
    struct Case { const char* what; int wave; float shape; Measure measure; double expected; };
    const Case cases[] = {
        { "white noise", 5, 0.0f, rmsLevel, 0.1 / std::sqrt (3.0) },
        { "noise colour 1", 5, 1.0f, rmsLevel, 0.1 * 3.0 * std::sqrt (0.03 / 1.97) / std::sqrt (3.0) },
        { "pulse at shape 0", 2, 0.0f, width, 0.33 },
        { "pulse at shape 0.5", 2, 0.5f, width, 0.19 },
        { "pulse at shape 1", 2, 1.0f, width, 0.05 },
        { "square", 1, 0.0f, width, 0.5 },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, c.wave);
        e->params.shape = c.shape;
        if (c.measure == rmsLevel)
        {
            const auto out = play (*e, 60, 4800, 4 * 48000);
            EXPECT_NEAR (testsupport::rms (out.l.data(), out.l.size()), c.expected, c.expected * 0.04) << c.what;
        }
        else
        {
            const auto out = play (*e, 45, 4800, 48000); // 110 Hz: 436 samples a period
            const auto above = std::count_if (out.l.begin(), out.l.end(), [] (float v) { return v > 0.0f; });
            EXPECT_NEAR ((double) above / (double) out.l.size(), c.expected, 0.01) << c.what;
        }
    }
}

TEST (SynthVoice, LfoVibratoDepthAndSquareSmoothing)
{
    {
        auto e = makeEngine();
        plain (*e, 4);
        e->params.lfoWave = 0;
        e->params.lfoRate = 1.0f;
        e->params.lfoPitch = 100.0f;
        const auto out = play (*e, 69, 480, 2 * 48000);
        // Period by period: the pitch swings a semitone either way.
        double lo = 1e9, hi = 0.0, last = -1.0;
        for (size_t i = 1; i < out.l.size(); ++i)
            if (out.l[i - 1] < 0.0f && out.l[i] >= 0.0f)
            {
                const double t = (double) (i - 1) + out.l[i - 1] / (double) (out.l[i - 1] - out.l[i]);
                if (last >= 0.0)
                {
                    lo = std::min (lo, kRate / (t - last));
                    hi = std::max (hi, kRate / (t - last));
                }
                last = t;
            }
        EXPECT_NEAR (lo, 440.0 * std::pow (2.0, -1.0 / 12.0), 1.0);
        EXPECT_NEAR (hi, 440.0 * std::pow (2.0, 1.0 / 12.0), 1.0);
    }
    {
        auto e = makeEngine();
        e->params.lfoWave = 2;
        e->params.lfoRate = 2.0f;
        std::vector<float> l (16), r (16);
        for (int n = 1; n <= 6; ++n)
        {
            e->render (l.data(), r.data(), 16);
            EXPECT_NEAR (e->lfoValue, 1.0 - std::pow (0.65, n), 1e-5) << "after " << n << " x 16 samples";
        }
    }
}

TEST (SynthVoice, SamplePitchAndLevel)
{
    struct Case
    {
        const char* what;
        int key, root;
        double strokeRate;
        double noteDetune, detune, noteLevel, level;
        double frequency, amplitude; // expected; amplitude before the 0.1 output scale
    };
    const double a = 16000.0 / 32767.0;
    const Case cases[] = {
        { "root key", 69, 69, 44100.0, 0, 0, 0, 0, 440.0, a },
        { "an octave up", 81, 69, 44100.0, 0, 0, 0, 0, 880.0, a },
        { "an octave down", 57, 69, 44100.0, 0, 0, 0, 0, 220.0, a },
        { "stroke rate is followed", 69, 69, 96000.0, 0, 0, 0, 0, 440.0, a },
        { "per-key detune", 69, 69, 44100.0, 100, 0, 0, 0, 440.0 * std::pow (2.0, 1.0 / 12.0), a },
        { "global detune", 69, 69, 44100.0, 0, -50, 0, 0, 440.0 * std::pow (2.0, -0.5 / 12.0), a },
        { "per-key level", 69, 69, 44100.0, 0, 0, 6, 0, 440.0, a * std::pow (10.0, 6.0 / 20.0) },
        { "global level", 69, 69, 44100.0, 0, 0, 0, -6, 440.0, a * std::pow (10.0, -6.0 / 20.0) },
    };
    for (const auto& c : cases)
    {
        auto data = testsupport::instrument ({ testsupport::sineStroke (440.0, c.strokeRate, (int) (3 * c.strokeRate), 16000.0) }, { c.root });
        data->noteDetuneCents[c.key] = c.noteDetune;
        data->detuneCents = c.detune;
        data->noteLevelDb[c.key] = c.noteLevel;
        data->levelDb = c.level;
        auto e = makeEngine();
        plain (*e, 6);
        e->setSample (data.get());
        const auto out = play (*e, c.key, 9600, 48000);
        EXPECT_NEAR (testsupport::zeroCrossingFrequency (out.l.data(), out.l.size(), kRate), c.frequency, 0.02) << c.what;
        EXPECT_NEAR (testsupport::toneAmplitude (out.l.data(), out.l.size(), c.frequency, kRate), 0.1 * c.amplitude, 0.1 * c.amplitude * 0.005) << c.what;
    }
}

TEST (SynthVoice, SampleAtRootPlaysFrameForFrameOnEachSide)
{
    SampleStroke s;
    s.channels = 2;
    s.sampleRate = kRate;
    s.frames = 2000;
    s.gain = 1.0f / 32768.0f;
    for (int i = 0; i < s.frames; ++i)
    {
        s.pcm[0].push_back ((std::int16_t) ((i * 7919) % 20001 - 10000));
        s.pcm[1].push_back ((std::int16_t) ((i * 104729) % 30001 - 15000));
    }
    auto data = testsupport::instrument ({ s }, { 60 });
    auto e = makeEngine();
    plain (*e, 6);
    e->setSample (data.get());
    e->noteOn (60, 127);
    render (*e, 100); // past the attack
    const auto out = render (*e, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        // The kernel's other taps are zero to within 1e-17.
        const double level = 0.1 / 32768.0;
        ASSERT_NEAR (out.l[(size_t) i], s.pcm[0][(size_t) i + 100] * level, 1e-7 * 0.1) << i;
        ASSERT_NEAR (out.r[(size_t) i], s.pcm[1][(size_t) i + 100] * level, 1e-7 * 0.1) << i;
    }
}

TEST (SynthVoice, EachChannelIsFilteredOnItsOwn)
{
    // A stereo stroke with different sines on its two sides: through every filter each
    // side must sound exactly as the mono stroke of its own sine. Full resonance at the
    // left sine's frequency drives the filter into its limiter.
    const SampleStroke sineL = testsupport::sineStroke (800.0, 44100.0, 44100, 32000.0);
    const SampleStroke sineR = testsupport::sineStroke (500.0, 44100.0, 44100, 20000.0, 1.0);
    SampleStroke both = sineL;
    both.channels = 2;
    both.pcm[1] = sineR.pcm[0];
    auto dataL = testsupport::instrument ({ sineL }, { 60 });
    auto dataR = testsupport::instrument ({ sineR }, { 60 });
    auto dataBoth = testsupport::instrument ({ both }, { 60 });
    for (int type = 0; type <= 5; ++type)
    {
        const auto play = [type] (const SampleData* data) {
            auto e = makeEngine();
            plain (*e, 6);
            e->params.filtType = type;
            e->params.cutoff = 800.0f * 44100.0f / 48000.0f; // where the left sine lands
            e->params.reso = 1.0f;
            e->setSample (data);
            e->noteOn (60, 127);
            return render (*e, 9600, 100);
        };
        const auto left = play (dataL.get());
        const auto right = play (dataR.get());
        const auto stereo = play (dataBoth.get());
        ASSERT_GT (testsupport::peak (left.l.data(), left.l.size()), 0.0) << "type " << type;
        for (size_t k = 0; k < stereo.l.size(); ++k)
        {
            ASSERT_NEAR (stereo.l[k], left.l[k], 1e-6) << "type " << type << " sample " << k;
            ASSERT_NEAR (stereo.r[k], right.l[k], 1e-6) << "type " << type << " sample " << k;
        }
    }
}

TEST (SynthVoice, SampleTransposedUpIsBandLimited)
{
    // A tone at 0.4 of the stroke's rate. An octave up it lies above the new Nyquist
    // and must be filtered away (it would alias to 9.6 kHz); played at the root or below
    // it passes.
    struct Case { const char* what; int key; double outFrequency; double minGain, maxGain; };
    const Case cases[] = {
        { "octave up: removed", 72, 48000.0 - 2.0 * 19200.0, 0.0, 0.01 },
        { "root: passes", 60, 19200.0, 0.95, 1.01 },
        { "octave down: passes", 48, 9600.0, 0.9, 1.01 },
    };
    for (const auto& c : cases)
    {
        auto data = testsupport::instrument ({ testsupport::sineStroke (19200.0, kRate, 4 * 48000, 16000.0) }, { 60 });
        auto e = makeEngine();
        plain (*e, 6);
        e->setSample (data.get());
        const auto out = play (*e, c.key, 2400, 24000);
        const double gain = testsupport::toneAmplitude (out.l.data(), out.l.size(), c.outFrequency, kRate) / (0.1 * 16000.0 / 32767.0);
        EXPECT_GE (gain, c.minGain) << c.what;
        EXPECT_LE (gain, c.maxGain) << c.what;
    }
}

TEST (SynthVoice, SampleLoopIsSeamless)
{
    // Before the loop: silence; loop: 100 whole cycles of a 441 Hz sine; after it: a
    // value that must never be read. Played at 48 kHz from a 44.1 kHz stroke, so every
    // tap of the kernel counts, the output must be the pure sine through every wrap.
    constexpr int loopStart = 10000, loopEnd = 20000;
    SampleStroke s = testsupport::sineStroke (441.0, 44100.0, 30000, 20000.0);
    for (int i = 0; i < loopStart; ++i)
        s.pcm[0][(size_t) i] = 0;
    for (int i = loopEnd; i < s.frames; ++i)
        s.pcm[0][(size_t) i] = 30000;
    s.loop = true;
    s.loopStart = loopStart;
    s.loopEnd = loopEnd;
    auto data = testsupport::instrument ({ s }, { 60 });

    auto e = makeEngine();
    plain (*e, 6);
    e->setSample (data.get());
    e->noteOn (60, 127);
    const auto out = render (*e, 4 * 48000);

    const double step = 44100.0 / kRate;
    const double amplitude = 0.1 * 20000.0 / 32767.0;
    const int firstWrap = (int) std::ceil (loopEnd / step);
    double worst = 0.0;
    for (int n = (int) ((loopStart + 16) / step); n < (int) out.l.size(); ++n)
    {
        double pos = n * step;
        if (pos >= loopEnd)
            pos = loopStart + std::fmod (pos - loopStart, (double) (loopEnd - loopStart));
        const double expected = amplitude * std::sin (2.0 * kPi * 441.0 * pos / 44100.0);
        worst = std::max (worst, std::abs (out.l[(size_t) n] - expected));
    }
    EXPECT_LT (worst, amplitude * 0.0005) << "first wrap at output sample " << firstWrap;
    EXPECT_TRUE (e->voices[0].wrapped[0]);
}

TEST (SynthVoice, SampleLoopDecayAndEnd)
{
    {
        // loopLevel 6: the level falls 6 dB per second inside the loop.
        const SampleStroke s = testsupport::loopedSineStroke (441.0, 44100.0, 44300, 16000.0, 100, 44200, 6.0);
        auto data = testsupport::instrument ({ s }, { 60 });
        auto e = makeEngine();
        plain (*e, 6);
        e->setSample (data.get());
        e->noteOn (60, 127);
        const auto out = render (*e, 3 * 48000);
        const double first = testsupport::rms (out.l.data() + 48000, 4800);
        const double second = testsupport::rms (out.l.data() + 96000, 4800);
        EXPECT_NEAR (20.0 * std::log10 (second / first), -6.0, 0.05);
    }
    for (int unison : { 0, 1, 3 })
    {
        // Without a loop, the voice ends when every copy in use has played the last frame.
        auto data = testsupport::instrument ({ testsupport::sineStroke (440.0, kRate, 4800, 16000.0) }, { 60 });
        auto e = makeEngine();
        plain (*e, 6);
        e->params.unison = unison;
        e->setSample (data.get());
        e->noteOn (60, 127);
        render (*e, 4700, 16);
        EXPECT_EQ (e->activeVoices(), 1) << "unison " << unison;
        // The slowest copy is 17 cents flat: 4800 / 2^(-17/1200) frames of output.
        render (*e, (int) (4800 * 1.01) - 4700 + 16, 16);
        EXPECT_EQ (e->activeVoices(), 0) << "unison " << unison;
    }
}

TEST (SynthVoice, SampleStartControl)
{
    struct Case { const char* what; bool loop; float shape; double position; };
    const Case cases[] = {
        { "start at 0", true, 0.0f, 0.0 },
        { "full: half-way to the loop start", true, 1.0f, 3000.0 },
        { "half: a quarter of the way", true, 0.5f, 1500.0 },
        { "no loop: half-way to the end", false, 1.0f, 5000.0 },
    };
    for (const auto& c : cases)
    {
        SampleStroke s = testsupport::sineStroke (440.0, kRate, 10000, 16000.0);
        s.loop = c.loop;
        s.loopStart = c.loop ? 6000 : 0;
        s.loopEnd = c.loop ? 9000 : 0;
        auto data = testsupport::instrument ({ s }, { 60 });
        auto e = makeEngine();
        plain (*e, 6);
        e->params.shape = c.shape;
        e->params.unison = 2;
        e->setSample (data.get());
        e->noteOn (60, 127);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (e->voices[0].samplePos[j], c.position) << c.what << " copy " << j;
    }
}

TEST (SynthVoice, SampleVoiceWithoutDataStopsSilently)
{
    struct Case { const char* what; bool attach; bool zoneless; };
    const Case cases[] = {
        { "no sample attached", false, false },
        { "key without a zone", true, true },
    };
    for (const auto& c : cases)
    {
        auto data = testsupport::instrument ({ testsupport::sineStroke (440.0, kRate, 4800, 16000.0) }, { 60 });
        if (c.zoneless)
            for (auto& v : data->zoneTable[64])
                v = -1;
        auto e = makeEngine();
        plain (*e, 6);
        if (c.attach)
            e->setSample (data.get());
        e->noteOn (64, 127);
        const auto out = render (*e, 256);
        EXPECT_EQ (e->activeVoices(), 0) << c.what;
        EXPECT_EQ (testsupport::peak (out.l.data(), out.l.size()), 0.0) << c.what;
    }
}

TEST (SynthVoice, LoopWrapOfAHugeStepTakesOneRemainder)
{
    // A stroke rate absurdly above the output rate makes each step cross the one-frame
    // loop some 2e10 times; the wrap must still land inside the loop at once.
    SampleStroke s = testsupport::sineStroke (440.0, 1.0e15, 200, 16000.0);
    s.loop = true;
    s.loopStart = 100;
    s.loopEnd = 101;
    auto data = testsupport::instrument ({ s }, { 60 });
    auto e = makeEngine();
    plain (*e, 6);
    e->setSample (data.get());
    e->noteOn (60, 127);
    render (*e, 256);
    EXPECT_EQ (e->activeVoices(), 1);
    EXPECT_GE (e->voices[0].samplePos[0], 100.0);
    EXPECT_LT (e->voices[0].samplePos[0], 101.0);
}

TEST (SynthVoice, PortableAndVectorFormsSoundTheSame)
{
    // The hot loops have vector forms for CPUs that have them; both must give the same
    // sound (to rounding) on every path they take.
    const SampleStroke looped = testsupport::loopedSineStroke (441.0, 44100.0, 44100, 20000.0, 2000, 44100, 3.0);
    SampleStroke stereo = testsupport::sineStroke (300.0, 44100.0, 44100, 20000.0);
    stereo.channels = 2;
    stereo.pcm[1] = testsupport::sineStroke (450.0, 44100.0, 44100, 15000.0).pcm[0];
    auto loopedData = testsupport::instrument ({ looped }, { 60 });
    auto stereoData = testsupport::instrument ({ stereo }, { 60 });

    struct Case { const char* what; int wave; int filter; int unison; const SampleData* data; };
    const Case cases[] = {
        { "saw unison LP24", 0, 1, 3, nullptr },
        { "saw unison 1 LP12", 0, 0, 1, nullptr },
        { "looped sample unison LP24", 6, 1, 3, loopedData.get() },
        { "stereo sample LP24", 6, 1, 0, stereoData.get() },
        { "stereo sample unison HP", 6, 4, 2, stereoData.get() },
    };
    const bool saved = synth::detail::vectorPaths;
    if (! saved)
        GTEST_SKIP() << "no AVX2 forms in this build on this processor";
    for (const auto& c : cases)
    {
        Stereo outs[2];
        for (int form = 0; form < 2; ++form)
        {
            synth::detail::vectorPaths = form == 0 ? saved : false;
            auto e = makeEngine();
            e->params.wave = c.wave;
            e->params.filtType = c.filter;
            e->params.unison = c.unison;
            e->params.reso = 0.7f;
            e->params.lfoPitch = 30.0f;
            e->setSample (c.data);
            for (int k : { 48, 55, 60, 67, 79 })
                e->noteOn (k, 100);
            outs[form] = render (*e, 24000, 128);
        }
        synth::detail::vectorPaths = saved;
        const double level = testsupport::peak (outs[1].l.data(), outs[1].l.size());
        ASSERT_GT (level, 0.0) << c.what;
        const double worst = largestDifference (outs[0], outs[1]);
        EXPECT_LT (worst, level * 1e-4) << c.what;
    }
}

TEST (SynthVoice, ShortcutsSoundLikeTheStraightforwardPaths)
{
    // Voices render their oscillators first and are filtered two (LP24) or four (Ladder)
    // at a time, and sample reads sum eight samples' products together. The LP24 keeps
    // every operation and must give the same samples; the ladder's faster tanh and the
    // reads' other summing order may move a sample by float rounding, no more. Each
    // case is heard twice: over one block from the same state (copies of one engine),
    // and over a whole phrase from the start, where rounding may add up, except near
    // full resonance: there the filter rings on its own and amplifies any difference,
    // however small, as it would a change of a coefficient's last digit.
    const SampleStroke looped = testsupport::loopedSineStroke (441.0, 44100.0, 44100, 20000.0, 2000, 44100, 3.0);
    SampleStroke stereo = testsupport::sineStroke (300.0, 44100.0, 44100, 20000.0);
    stereo.channels = 2;
    stereo.pcm[1] = testsupport::sineStroke (450.0, 44100.0, 44100, 15000.0).pcm[0];
    // Short and unlooped: voices end at different samples of one call.
    const SampleStroke shortStroke = testsupport::sineStroke (500.0, 44100.0, 9000, 20000.0);
    auto loopedData = testsupport::instrument ({ looped }, { 60 });
    auto stereoData = testsupport::instrument ({ stereo }, { 60 });
    auto shortData = testsupport::instrument ({ shortStroke }, { 60 });

    struct Case { const char* what; int wave; int filter; int unison; float reso; const SampleData* data; bool exact; };
    const Case cases[] = {
        { "saw unison LP24", 0, 1, 3, 0.7f, nullptr, true },
        { "saw alone LP24", 0, 1, 0, 0.9f, nullptr, true },
        { "square unison LP24, full resonance", 1, 1, 2, 1.0f, nullptr, true },
        { "saw unison ladder", 0, 2, 3, 0.6f, nullptr, false },
        { "pulse alone ladder, full resonance", 2, 2, 0, 1.0f, nullptr, false },
        { "saw unison ladder, full resonance", 0, 2, 3, 1.0f, nullptr, false },
        { "looped sample unison LP24", 6, 1, 3, 0.7f, loopedData.get(), false },
        { "stereo sample ladder", 6, 2, 1, 0.5f, stereoData.get(), false },
        { "short samples ending apart, LP24", 6, 1, 2, 0.4f, shortData.get(), false },
        { "short samples ending apart, ladder", 6, 2, 0, 0.4f, shortData.get(), false },
        { "noise unison LP12", 5, 0, 3, 0.5f, nullptr, true },
    };
    const auto renderWith = [] (bool shortcut, SynthEngine& e, int samples, int block) {
        shortcuts::setEnabled (shortcut);
        Stereo out = render (e, samples, block);
        shortcuts::setEnabled (true);
        return out;
    };
    for (const auto& c : cases)
    {
        const auto start = [&c] {
            auto e = makeEngine();
            e->params.wave = c.wave;
            e->params.filtType = c.filter;
            e->params.unison = c.unison;
            e->params.reso = c.reso;
            e->params.lfoPitch = 30.0f;
            e->params.lfoFilter = 1.0f;
            e->setSample (c.data);
            // Nine voices, so the groups of two and four come out uneven.
            for (int k : { 36, 43, 48, 55, 60, 64, 67, 72, 79 })
                e->noteOn (k, 70 + k / 2);
            return e;
        };

        // One block from the same state, after half a second of playing.
        auto played = start();
        render (*played, 24000, 100);
        auto copy = std::make_unique<SynthEngine> (*played);
        const Stereo fast = renderWith (true, *played, 256, 256);
        const Stereo plain = renderWith (false, *copy, 256, 256);
        const double level = testsupport::peak (plain.l.data(), plain.l.size());
        ASSERT_GT (level, 0.01) << c.what;
        if (c.exact)
            EXPECT_EQ (largestDifference (fast, plain), 0.0) << c.what;
        else
            EXPECT_LT (largestDifference (fast, plain), level * 2e-6) << c.what;

        // A phrase from the start, with keys released on the way.
        if (c.reso >= 1.0f && ! c.exact)
            continue;
        Stereo outs[2];
        for (int form = 0; form < 2; ++form)
        {
            auto e = start();
            outs[form] = renderWith (form == 0, *e, 12000, 100);
            for (int k : { 43, 60, 72 })
                e->noteOn (k, 0);
            const Stereo tail = renderWith (form == 0, *e, 12000, 37);
            outs[form].l.insert (outs[form].l.end(), tail.l.begin(), tail.l.end());
            outs[form].r.insert (outs[form].r.end(), tail.r.begin(), tail.r.end());
        }
        if (c.exact)
            EXPECT_EQ (largestDifference (outs[0], outs[1]), 0.0) << c.what;
        else
            EXPECT_LT (largestDifference (outs[0], outs[1]), level * 1e-5) << c.what;
    }
}

TEST (SynthVoice, UnisonSampleCopiesReadTogetherSoundLikeOneByOne)
{
    // The copies of a sample voice are read in one pass while none of them is near a
    // seam, and each copy keeps its interpolation row from period to period while its
    // rate stays inside the row's band. Heard against the straightforward path (each
    // copy on its own, rows looked up anew) over phrases where copies cross the loop
    // start at different samples under loop decay, wrap at the loop end in different
    // periods, end apart, read a stereo stroke with a lane left unused, and sweep across
    // row boundaries with a deep LFO; blocks of 37 leave periods of 5 samples.
    const SampleStroke decaying = testsupport::loopedSineStroke (441.0, 44100.0, 6000, 20000.0, 300, 2900, 12.0);
    SampleStroke stereo = testsupport::loopedSineStroke (300.0, 44100.0, 30000, 20000.0, 1000, 30000);
    stereo.channels = 2;
    stereo.pcm[1] = testsupport::loopedSineStroke (450.0, 44100.0, 30000, 15000.0, 1000, 30000).pcm[0];
    const SampleStroke unlooped = testsupport::sineStroke (500.0, 44100.0, 20000, 20000.0);
    auto decayingData = testsupport::instrument ({ decaying }, { 60 });
    auto stereoData = testsupport::instrument ({ stereo }, { 60 });
    auto unloopedData = testsupport::instrument ({ unlooped }, { 60 });

    struct Case { const char* what; const SampleData* data; int unison; float lfoPitch; int block; };
    const Case cases[] = {
        { "short decaying loop, four copies", decayingData.get(), 3, 30.0f, 256 },
        { "short decaying loop, periods of 5", decayingData.get(), 3, 30.0f, 37 },
        { "stereo, three copies", stereoData.get(), 2, 30.0f, 100 },
        { "unlooped, copies ending apart", unloopedData.get(), 3, 30.0f, 64 },
        { "rows change under a deep LFO", stereoData.get(), 1, 700.0f, 256 },
    };
    for (const auto& c : cases)
    {
        Stereo outs[2];
        for (int form = 0; form < 2; ++form)
        {
            shortcuts::setEnabled (form == 0);
            auto e = makeEngine();
            e->params.wave = 6;
            e->params.filtType = 1;
            e->params.unison = c.unison;
            e->params.reso = 0.3f;
            e->params.lfoPitch = c.lfoPitch;
            e->params.lfoRate = 3.0f;
            e->setSample (c.data);
            for (int k : { 40, 52, 60, 67, 76, 88, 96 })
                e->noteOn (k, 100);
            outs[form] = render (*e, 30000, c.block);
            shortcuts::setEnabled (true);
        }
        const double level = testsupport::peak (outs[1].l.data(), outs[1].l.size());
        ASSERT_GT (level, 0.01) << c.what;
        const double worst = largestDifference (outs[0], outs[1]);
        EXPECT_LT (worst, level * 1e-5) << c.what;
    }
}

TEST (SynthVoice, HeldNotesAtRestAreFinishedLikeAnyOther)
{
    // A note whose envelopes sit at their sustain, with no crossfade and a settled
    // velocity, is scaled by one factor over the period. It must give the same samples
    // as the straightforward path while notes reach their sustain in the middle of a
    // period, the sustain settings move under held notes, a mono key change lets the
    // velocity glide, a key struck again crossfades, and keys are released.
    struct Case { const char* what; int voiceMode; float filterSustain; int block; };
    const Case cases[] = {
        { "poly, filter envelope sustaining", 0, 0.2f, 256 },
        { "poly, periods of 5", 0, 0.2f, 37 },
        { "mono, velocity gliding between keys", 1, 0.2f, 100 },
        { "poly, filter envelope at zero sustain", 0, 0.0f, 64 },
    };
    for (const auto& c : cases)
    {
        Stereo outs[2];
        for (int form = 0; form < 2; ++form)
        {
            shortcuts::setEnabled (form == 0);
            auto e = makeEngine();
            e->params.wave = 0;
            e->params.filtType = 1; // the LP24 pairs keep every operation: equal to the bit
            e->params.unison = 2;
            e->params.voiceMode = c.voiceMode;
            e->params.aA = 0.002f;
            e->params.aD = 0.005f; // at the sustain before a mono key's velocity has settled
            e->params.fD = 0.005f;
            e->params.fS = c.filterSustain;
            const auto add = [&outs, form] (const Stereo& part) {
                outs[form].l.insert (outs[form].l.end(), part.l.begin(), part.l.end());
                outs[form].r.insert (outs[form].r.end(), part.r.begin(), part.r.end());
            };
            for (int k : { 48, 55, 64 })
                e->noteOn (k, 60 + k);
            add (render (*e, 12000, c.block));
            e->params.aS = 0.5f;
            e->params.fS = 0.6f;
            add (render (*e, 6000, c.block));
            e->noteOn (67, 127);
            e->noteOn (55, 30); // struck again (mono: the key sounding, at another velocity)
            add (render (*e, 9000, c.block));
            e->noteOn (48, 0);
            add (render (*e, 9000, c.block));
            shortcuts::setEnabled (true);
        }
        const double level = testsupport::peak (outs[1].l.data(), outs[1].l.size());
        ASSERT_GT (level, 0.01) << c.what;
        ASSERT_EQ (outs[0].l.size(), outs[1].l.size());
        size_t differing = 0;
        for (size_t k = 0; k < outs[0].l.size(); ++k)
            differing += (size_t) (outs[0].l[k] != outs[1].l[k]) + (size_t) (outs[0].r[k] != outs[1].r[k]);
        EXPECT_EQ (differing, 0u) << c.what;
    }
}

TEST (SynthVoice, UnisonRaisedUnderAHeldSampleNoteSoundsAsOnTheStraightforwardPath)
{
    // The all-copies read moves four lanes whatever the number of copies; a copy not in
    // use must keep its position and loop level, so that raising the unison under a held
    // note brings it in where the copy-by-copy path does. The loop decays, so a lane that
    // ran along unheard would come in at another level (the loop starts at the first
    // frame, so every position is inside it).
    const SampleStroke decaying = testsupport::loopedSineStroke (441.0, 44100.0, 30000, 20000.0, 0, 29000, 12.0);
    auto data = testsupport::instrument ({ decaying }, { 60 });
    Stereo outs[2];
    for (int form = 0; form < 2; ++form)
    {
        shortcuts::setEnabled (form == 0);
        auto e = makeEngine();
        e->params.wave = 6;
        e->params.filtType = 1;
        e->params.unison = 1;
        e->setSample (data.get());
        for (int k : { 48, 60, 72 })
            e->noteOn (k, 100);
        outs[form] = render (*e, 24000, 256);
        e->params.unison = 3;
        const Stereo after = render (*e, 4800, 256);
        outs[form].l.insert (outs[form].l.end(), after.l.begin(), after.l.end());
        outs[form].r.insert (outs[form].r.end(), after.r.begin(), after.r.end());
        shortcuts::setEnabled (true);
    }
    const double level = testsupport::peak (outs[1].l.data(), outs[1].l.size());
    ASSERT_GT (level, 0.01);
    const double worst = largestDifference (outs[0], outs[1]);
    EXPECT_LT (worst, level * 1e-5);
}

TEST (SynthVoice, AWaveChangedWithinAControlPeriodSoundsAsOnTheStraightforwardPath)
{
    // The wave is switched under a held note at every sample of a control period, from
    // every wave to every other. The rest of the period must sound as on the
    // straightforward path, which forms everything anew at each call: a value kept for
    // the period that depends on the wave (the sample wave needs no frequency) must not
    // carry over to the new one, or an analog wave would stand still at 0 Hz.
    const SampleStroke looped = testsupport::loopedSineStroke (441.0, 44100.0, 44100, 20000.0, 2000, 44100);
    auto data = testsupport::instrument ({ looped }, { 60 });
    constexpr int kPeriod = SynthEngine::kControlPeriod;
    int compared = 0;
    for (int from = 0; from <= 6; ++from)
        for (int to = 0; to <= 6; ++to)
        {
            if (to == from)
                continue;
            for (int offset = 0; offset < kPeriod; ++offset)
            {
                Stereo outs[2];
                for (int form = 0; form < 2; ++form)
                {
                    shortcuts::setEnabled (form == 0);
                    auto e = makeEngine();
                    e->params.wave = from;
                    e->params.filtType = 5;
                    e->params.aS = 1.0f;
                    e->setSample (data.get());
                    e->noteOn (69, 127);
                    outs[form] = render (*e, 20 * kPeriod + offset, 64);
                    e->params.wave = to;
                    const Stereo after = render (*e, 3 * kPeriod, 64);
                    outs[form].l.insert (outs[form].l.end(), after.l.begin(), after.l.end());
                    outs[form].r.insert (outs[form].r.end(), after.r.begin(), after.r.end());
                    shortcuts::setEnabled (true);
                }
                // The sample reads may differ by float rounding of their sums, no more.
                EXPECT_LT (largestDifference (outs[0], outs[1]), 1.0e-6)
                    << synth::waveName (from) << " to " << synth::waveName (to) << " at sample " << offset;
                ++compared;
            }
        }
    EXPECT_EQ (compared, 42 * kPeriod);
}

// Notes, a controller and their timing given, the synth sounds the same whatever lengths
// render is called with: its control values come once per period of its own.
TEST (SynthVoice, SoundsTheSameWhateverLengthsRenderIsCalledWith)
{
    struct Case
    {
        const char* what;
        std::function<void (SynthEngine&)> set;
    };
    const Case cases[] = {
        { "filter envelope attack and decay", [] (SynthEngine&) {} },
        { "arpeggio of sixteenths", [] (SynthEngine& e) {
              e.params.arpOn = e.arpActive = true;
              e.params.arpRate = 3;
          } },
        { "glide and a square LFO on pitch and filter", [] (SynthEngine& e) {
              e.params.voiceMode = 2;
              e.params.glide = 0.2f;
              e.params.lfoWave = 2;
              e.params.lfoPitch = 50.0f;
              e.params.lfoFilter = 1.0f;
              e.params.wheelVib = 30.0f;
          } },
    };
    // Sample, then what happens there: a key (velocity 0 releases it) or the wheel.
    struct Cue
    {
        int at, key, velocity;
    };
    const Cue cues[] = { { 0, 60, 100 }, { 3001, 64, 90 }, { 7777, 67, 80 }, { 9000, -1, 127 }, { 20011, 60, 0 },
                         { 20500, 64, 0 }, { 26000, 67, 0 } };
    constexpr int kTotal = 36000;
    for (const auto& c : cases)
    {
        Stereo takes[2];
        for (int form = 0; form < 2; ++form)
        {
            auto e = makeEngine();
            c.set (*e);
            juce::Random random (7);
            auto& out = takes[form];
            out.l.resize (kTotal);
            out.r.resize (kTotal);
            size_t next = 0;
            for (int pos = 0; pos < kTotal;)
            {
                for (; next < std::size (cues) && cues[next].at == pos; ++next)
                {
                    if (cues[next].key < 0)
                        e->wheelTarget = cues[next].velocity / 127.0f;
                    else
                        e->noteOn (cues[next].key, cues[next].velocity);
                }
                // Calls of 256 samples, or of 1 to 700, cut where the next cue lies.
                int n = form == 0 ? 256 - pos % 256 : 1 + random.nextInt (700);
                n = std::min (n, kTotal - pos);
                if (next < std::size (cues))
                    n = std::min (n, cues[next].at - pos);
                e->render (out.l.data() + pos, out.r.data() + pos, n);
                pos += n;
            }
        }
        const double level = testsupport::peak (takes[0].l.data(), takes[0].l.size());
        ASSERT_GT (level, 0.01) << c.what;
        EXPECT_LT (largestDifference (takes[0], takes[1]), level * 1e-6) << c.what;
    }
}

TEST (SynthVoice, CutoffFollowsVelocityKeyAndFilterEnvelope)
{
    // The cut-off moves by octaves: (velocity / 127 - 1) x 3 fVel, (key - 60) fTrack / 12
    // and the filter envelope's level x 6 fEnv; it is held to 16 Hz .. 0.45 of the rate.
    // Read through LP12 without resonance at the tone's frequency.
    struct Case
    {
        const char* what;
        double cutoff, f;
        int velocity;
        float fVel, fTrack, fEnv;
        double octaves; // expected shift of the cut-off
        double floorOrTop = 0.0; // the cut-off held here instead, when not 0
    };
    const Case cases[] = {
        { "velocity 64 closes the filter", 1000.0, 1000.0, 64, 0.5f, 0.0f, 0.0f, (64.0 / 127.0 - 1.0) * 1.5 },
        { "velocity 127 adds nothing", 1000.0, 1000.0, 127, 1.0f, 0.0f, 0.0f, 0.0 },
        { "key tracking from key 60", 500.0, 1760.0, 127, 0.0f, 1.0f, 0.0f, 33.0 / 12.0 },
        { "filter envelope at its sustain", 500.0, 1000.0, 127, 0.0f, 0.0f, 0.5f, 0.5 * 0.5 * 6.0 },
        { "held at 16 Hz", 20.0, 100.0, 1, 1.0f, 0.0f, 0.0f, 0.0, 16.0 },
        { "held at 0.45 of the rate", 20000.0, 15000.0, 127, 0.0f, 0.0f, 1.0f, 0.0, 0.45 * kRate },
    };
    using C = std::complex<double>;
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, 4);
        e->params.filtType = 0;
        e->params.cutoff = (float) c.cutoff;
        e->params.fVel = c.fVel;
        e->params.fTrack = c.fTrack;
        e->params.fEnv = c.fEnv;
        e->params.fS = 0.5f;
        e->params.aVel = 0.0f;
        int key = 0;
        tune (*e, c.f, key);
        const double fc = c.floorOrTop > 0.0 ? c.floorOrTop : c.cutoff * std::pow (2.0, c.octaves);
        const double w = std::tan (kPi * c.f / kRate) / std::tan (kPi * fc / kRate);
        const double expected = std::abs (1.0 / C (1.0 - w * w, 2.0 * w));
        e->noteOn (key, c.velocity);
        render (*e, 48000); // the filter envelope has reached its sustain
        const auto out = render (*e, 48000);
        const double gain = testsupport::toneAmplitude (out.l.data(), out.l.size(), c.f, kRate) / 0.1;
        EXPECT_NEAR (20.0 * std::log10 (gain), 20.0 * std::log10 (expected), 0.1) << c.what;
    }
}

TEST (SynthVoice, VelocityCurveAndTheLfoWaves)
{
    // The level follows (velocity / 127)^1.6 at full velocity sensitivity.
    for (int velocity : { 32, 64, 100 })
    {
        auto e = makeEngine();
        plain (*e, 4);
        e->params.aVel = 1.0f;
        e->noteOn (69, velocity);
        render (*e, 4800);
        const auto out = render (*e, 48000);
        const double level = testsupport::toneAmplitude (out.l.data(), out.l.size(), 440.0, kRate) / 0.1;
        EXPECT_NEAR (level, std::pow (velocity / 127.0, 1.6), 0.002) << "velocity " << velocity;
    }

    // The LFO at 1 Hz, read a little after a quarter and just past half of its cycle:
    // saw 1 - 2 phase, triangle |phase - 0.5| 4 - 1, square +1 for the first half.
    struct Case { const char* what; int wave; double at; double value; };
    const Case cases[] = {
        { "saw falls", 1, 0.3, 1.0 - 2.0 * 0.3 },
        { "saw falls on", 1, 0.8, 1.0 - 2.0 * 0.8 },
        { "triangle", 0, 0.3, std::abs (0.3 - 0.5) * 4.0 - 1.0 },
        { "square just past the middle", 2, 0.53, -1.0 },
        { "square before the middle", 2, 0.47, 1.0 },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        e->params.lfoWave = c.wave;
        e->params.lfoRate = 1.0f;
        render (*e, (int) std::lround (c.at * kRate / 16.0) * 16, 16);
        EXPECT_NEAR (e->lfoValue, c.value, c.wave == 2 ? 1e-3 : 1e-3 + 16.0 / kRate * 4.0) << c.what;
    }
}

TEST (SynthVoice, SmoothingsFollowTheirTimes)
{
    // The mod wheel follows its target with 15 ms; a held mono voice struck again at
    // another velocity moves its velocity gain over 5 ms; the Random LFO moves toward each
    // new held value by 0.35 per 16 samples.
    for (bool playing : { true, false })
    {
        auto e = makeEngine();
        plain (*e, 4);
        if (playing)
            e->noteOn (60, 100);
        e->wheelTarget = 1.0f;
        render (*e, 720, 16);
        EXPECT_NEAR (e->wheel, 1.0 - std::exp (-1.0), 0.002) << (playing ? "mod wheel under a note" : "mod wheel, no note");
    }
    {
        auto e = makeEngine(); // carried over silence, as an idle layer is
        e->wheelTarget = 1.0f;
        e->advanceIdle (720);
        EXPECT_NEAR (e->wheel, 1.0 - std::exp (-1.0), 0.002) << "mod wheel at rest";
    }
    // A held mono voice at full velocity, then a key struck softly.
    const double target = std::pow (64.0 / 127.0, 1.6);
    auto softAfterLoud = [] (int first, int second) {
        auto e = makeEngine();
        plain (*e, 4);
        e->params.voiceMode = 1;
        e->params.aVel = 1.0f;
        e->noteOn (first, 127);
        render (*e, 4800);
        e->noteOn (second, 64);
        return e;
    };
    {
        auto e = softAfterLoud (60, 62);
        render (*e, 240, 16);
        EXPECT_NEAR ((e->voices[0].velSmooth - target) / (1.0 - target), std::exp (-1.0), 0.01) << "velocity gain";
    }
    {
        // The level follows the velocity gain while it moves: the same key struck again
        // softly; a high sine's energy over the glide against the gain's course. The voice
        // fades in over 6 ms while its earlier sound, in phase, fades out on a tail voice.
        auto e = softAfterLoud (105, 105);
        const auto out = render (*e, 218, 16); // 16 periods of 3520 Hz
        double energy = 0.0, expected = 0.0;
        for (int i = 0; i < 218; ++i)
        {
            energy += (double) out.l[(size_t) i] * out.l[(size_t) i];
            const double g = target + (1.0 - target) * std::exp (-(i + 1.0) / (0.005 * kRate));
            const double in = std::min (1.0, (i + 1.0) / (0.006 * kRate));
            const double level = 0.1 * (in * g + (1.0 - in));
            expected += 0.5 * level * level;
        }
        EXPECT_NEAR (std::sqrt (energy / expected), 1.0, 0.01) << "level during the velocity glide";
    }
    {
        auto e = makeEngine();
        e->params.lfoWave = 3;
        e->params.lfoRate = 1.0f;
        std::vector<float> l (16), r (16);
        const float first = e->lfoHold;
        int blocks = 0;
        while (e->lfoHold == first && blocks < 4000)
        {
            e->render (l.data(), r.data(), 16);
            ++blocks;
        }
        ASSERT_NE (e->lfoHold, first) << "a cycle has completed";
        const double d1 = e->lfoHold - e->lfoValue;
        e->render (l.data(), r.data(), 16);
        const double d2 = e->lfoHold - e->lfoValue;
        ASSERT_GT (std::abs (d1), 0.01);
        EXPECT_NEAR (d2 / d1, 0.65, 1e-4) << "random LFO";
    }
}

TEST (SynthVoice, ShapeControlsAddTheirPartials)
{
    // The fundamentals the shapes add, against the wave's own definition: the detune saw
    // (a second saw 25 cents up at 0.8, both over 1 + 0.5), the square's sub octave (at
    // full level, both over 1 + 0.4), the folded triangle and the self-modulated sine.
    const auto fundamental = [] (auto wave) {
        double re = 0.0, im = 0.0;
        const int n = 1 << 16;
        for (int i = 0; i < n; ++i)
        {
            const double p = (i + 0.5) / n;
            re += wave (p) * std::cos (2.0 * kPi * p);
            im += wave (p) * std::sin (2.0 * kPi * p);
        }
        return 2.0 * std::sqrt (re * re + im * im) / n;
    };
    const auto fold = [] (double x) {
        return [x] (double p) {
            const double t = std::abs (p - 0.5) * 4.0 - 1.0;
            return (1.0 - x) * t + x * std::sin ((4.0 * x + 1.0) * t * kPi / 2.0);
        };
    };
    const auto fm = [] (double x) { return [x] (double p) { return std::sin (2.0 * kPi * p + 4.0 * x * std::sin (4.0 * kPi * p)); }; };
    const double saw = 2.0 / kPi, square = 4.0 / kPi; // fundamentals of the unit waves
    struct Case { const char* what; int wave; float shape; double hz; double expected; };
    const Case cases[] = {
        { "detune: the saw at the key", 0, 1.0f, 440.0, saw / 1.5 },
        { "detune: the second saw 25 cents up", 0, 1.0f, 440.0 * std::pow (2.0, 25.0 / 1200.0), 0.8 * saw / 1.5 },
        { "detune at half: 12.5 cents up", 0, 0.5f, 440.0 * std::pow (2.0, 12.5 / 1200.0), 0.4 * saw / 1.25 },
        { "sub: the square at the key", 1, 1.0f, 440.0, square / 1.4 },
        { "sub: the octave below", 1, 1.0f, 220.0, square / 1.4 },
        { "fold at half", 3, 0.5f, 440.0, fundamental (fold (0.5)) },
        { "fold at 0.8", 3, 0.8f, 440.0, fundamental (fold (0.8)) },
        { "FM at half", 4, 0.5f, 440.0, fundamental (fm (0.5)) },
        { "FM full", 4, 1.0f, 440.0, fundamental (fm (1.0)) },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        plain (*e, c.wave);
        e->params.shape = c.shape;
        const auto out = play (*e, 69, 4800, 2 * 48000);
        EXPECT_NEAR (testsupport::toneAmplitude (out.l.data(), out.l.size(), c.hz, kRate) / 0.1, c.expected, c.expected * 0.01)
            << c.what;
    }
}

TEST (SynthVoice, LadderResonanceKeepsItsLowEndByItsMakeUpGain)
{
    // Far below the cut-off every stage passes its input u, so the zero-delay loop settles
    // where u = tanh((x - k e) d), e = (G^4 x + (1 - G^4) u) / (1 + k G^4), with k = 4 r,
    // d = 1 + 0.5 r, G = g / (1 + g); the output is u times the make-up gain 1 + 0.6 r.
    // Solved for each point of the input sine (amplitude 1 - 0.45 r after the voice's norm).
    for (float r : { 0.25f, 0.5f, 0.75f })
    {
        const double cutoff = 8000.0, f = 30.0;
        const double g = std::tan (kPi * cutoff / kRate), G = g / (1.0 + g), G4 = G * G * G * G;
        const double k = 4.0 * r, d = 1.0 + 0.5 * r, amplitude = 1.0 - 0.45 * r;
        double fundamental = 0.0;
        const int points = 4096;
        for (int i = 0; i < points; ++i)
        {
            const double x = amplitude * std::sin (2.0 * kPi * (i + 0.5) / points);
            double lo = -1.0, hi = 1.0; // u - tanh(...) rises with u: bisect
            for (int step = 0; step < 60; ++step)
            {
                const double u = (lo + hi) / 2.0;
                const double e = (G4 * x + (1.0 - G4) * u) / (1.0 + k * G4);
                (u - std::tanh ((x - k * e) * d) < 0.0 ? lo : hi) = u;
            }
            fundamental += (lo + hi) / 2.0 * std::sin (2.0 * kPi * (i + 0.5) / points);
        }
        fundamental *= 2.0 / points;
        const double expected = (1.0 + 0.6 * r) * fundamental / amplitude;
        auto e = makeEngine();
        plain (*e, 4);
        e->params.filtType = 2;
        e->params.cutoff = (float) cutoff;
        e->params.reso = r;
        int key = 0;
        tune (*e, f, key);
        const auto out = play (*e, key, 24000, 4 * 48000);
        const double unfiltered = 0.1 * (1.0 - 0.45 * r);
        EXPECT_NEAR (testsupport::toneAmplitude (out.l.data(), out.l.size(), f, kRate) / unfiltered / expected, 1.0, 0.015)
            << "resonance " << r;
    }
}
