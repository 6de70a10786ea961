// Tests of the amp simulator's filters and shaping.
#include <gtest/gtest.h>

#include "FxTestSignals.h"

#include <complex>

using namespace fxtest;

namespace
{
// The model tables, written out again: kind, frequency, gain dB, Q.
enum Kind { HP, PK, LP };
struct Section
{
    Kind kind;
    double hz, db, q;
};
const Section models[3][4] = {
    { { HP, 80, 0, 0.7 }, { PK, 120, 2, 0.8 }, { PK, 2500, 3, 1.0 }, { LP, 6000, 0, 0.7 } },   // Twin
    { { HP, 70, 0, 0.7 }, { PK, 180, 1, 0.8 }, { PK, 3500, 2, 1.0 }, { LP, 9000, 0, 0.7 } },   // JC
    { { HP, 200, 0, 0.8 }, { PK, 1200, 5, 1.0 }, { PK, 400, -2, 1.0 }, { LP, 4200, 0, 0.8 } }, // Small
};

// Magnitude of the four-section cascade at hz, from the analogue prototypes mapped
// by the bilinear transform with prewarping at each section's frequency: the
// prototype is evaluated at s = j tan(w/2) / tan(w0/2).
double cascadeGain (int model, double hz, double rate, int first = 0, int last = 3)
{
    using C = std::complex<double>;
    std::complex<double> h = 1.0;
    for (int i = first; i <= last; ++i)
    {
        const Section& s = models[model - 1][i];
        const double f0 = std::min (s.hz, 0.45 * rate);
        const C x (0.0, std::tan (kPi * hz / rate) / std::tan (kPi * f0 / rate));
        const double A = std::pow (10.0, s.db / 40.0);
        switch (s.kind)
        {
            case HP: h *= x * x / (x * x + x / s.q + 1.0); break;
            case LP: h *= 1.0 / (x * x + x / s.q + 1.0); break;
            case PK: h *= (x * x + x * (A / s.q) + 1.0) / (x * x + x / (A * s.q) + 1.0); break;
        }
    }
    return std::abs (h);
}
} // namespace

TEST (FxAmp, SmallSignalResponseIsTheFilterCascadeTimesTheDriveGain)
{
    // For a small signal the shaper is linear with slope g (1 - tanh^2 b) / sqrt g,
    // g = 1 + k d^2, b = 0.08 d, k = 10 for JC and 24 otherwise.
    struct Case
    {
        const char* what;
        int model;
        float drive;
        double rate;
        double shaperGain;
        int fromModel = 0; // playing this model first: the change must rebuild at once
    };
    const double sech2 = 1.0 - std::pow (std::tanh (0.08), 2.0);
    const Case cases[] = {
        { "Twin, drive 0", 1, 0.0f, 48000.0, 1.0 },
        { "JC, drive 0", 2, 0.0f, 48000.0, 1.0 },
        { "Small, drive 0", 3, 0.0f, 48000.0, 1.0 },
        { "Twin, drive 1: gain 25 scaled by 1/5", 1, 1.0f, 48000.0, 5.0 * sech2 },
        { "JC, drive 1: gain 11", 2, 1.0f, 48000.0, std::sqrt (11.0) * sech2 },
        { "Small, drive 0.5", 3, 0.5f, 44100.0, std::sqrt (7.0) * (1.0 - std::pow (std::tanh (0.04), 2.0)) },
        { "JC at 16 kHz: the low-pass is limited to 7200 Hz", 2, 0.0f, 16000.0, 1.0 },
        { "Twin after Small", 1, 0.0f, 48000.0, 1.0, 3 },
        { "Small after JC", 3, 0.0f, 48000.0, 1.0, 2 },
    };
    const double freqs[] = { 40, 80, 120, 200, 400, 1000, 1200, 2500, 3500, 4200, 6000, 9000, 15000 };
    const float amplitude = 1.0e-4f;
    for (const Case& c : cases)
        for (double hz : freqs)
        {
            if (hz >= 0.45 * c.rate)
                continue;
            fx::Params p;
            p.ampType = c.fromModel != 0 ? c.fromModel : c.model;
            p.ampDrive = c.drive;
            auto e = prepared (p, c.rate);
            const auto settle = (size_t) (0.3 * c.rate), window = (size_t) (0.1 * c.rate); // 10 Hz grid: whole periods
            Stereo s = sine (settle + window, hz, c.rate, amplitude);
            run (e, Stage::amp, s, 0, 1024);
            e.params.ampType = c.model;
            run (e, Stage::amp, s, 1024);
            const double gain = amplitudeAt (s.left, settle, window, hz, c.rate) / amplitude;
            const double expected = c.shaperGain * cascadeGain (c.model, hz, c.rate);
            EXPECT_NEAR (dB (gain), dB (expected), 0.02) << c.what << " at " << hz << " Hz";
            EXPECT_NEAR (amplitudeAt (s.right, settle, window, hz, c.rate) / amplitude, gain, 1.0e-6 * gain)
                << c.what << ": both channels alike";
        }
}

TEST (FxAmp, DriveSaturatesLoudSignals)
{
    // At drive 1 the Twin shaper's output never exceeds (1 - tanh b) / 5 before the
    // post filters; a loud low note is held well under its clean level.
    fx::Params p;
    p.ampType = 1;
    p.ampDrive = 1.0f;
    auto e = prepared (p);
    Stereo s = sine (48000, 500.0, 48000.0, 1.0f);
    run (e, Stage::amp, s);
    const double loud = amplitudeAt (s.left, 24000, 24000, 500.0, 48000.0);
    EXPECT_LT (loud, (1.0 - std::tanh (0.08)) / 5.0 * 1.5);
    EXPECT_LT (loud, 0.1 * 5.0 * cascadeGain (1, 500.0, 48000.0)) << "compressed far below the small-signal gain";
}

TEST (FxAmp, BiasAddsASecondHarmonicThatGrowsWithTheDrive)
{
    // For a small input U (after the first section) the shaper's square term gives a
    // second harmonic of tanh(b) g U / 2 against the fundamental, b = 0.08 d, g = 1 + k d^2;
    // the three sections after the shaper weigh the two as at their frequencies.
    struct Case
    {
        const char* what;
        int model;
        float drive;
        double k;
    };
    const Case cases[] = {
        { "Twin, drive 1", 1, 1.0f, 24.0 },
        { "JC, drive 0.5", 2, 0.5f, 10.0 },
        { "Small, drive 0.7", 3, 0.7f, 24.0 },
    };
    const double rate = 48000.0, hz = 1000.0;
    for (const Case& c : cases)
    {
        const double g = 1.0 + c.k * c.drive * c.drive, b = 0.08 * c.drive;
        const float amplitude = (float) (0.05 / g); // g U stays small: the square term alone
        fx::Params p;
        p.ampType = c.model;
        p.ampDrive = c.drive;
        auto e = prepared (p, rate);
        const auto settle = (size_t) (0.3 * rate), window = (size_t) (0.1 * rate);
        Stereo s = sine (settle + window, hz, rate, amplitude);
        run (e, Stage::amp, s);
        const double fundamental = amplitudeAt (s.left, settle, window, hz, rate);
        const double second = amplitudeAt (s.left, settle, window, 2.0 * hz, rate);
        const double u = amplitude * cascadeGain (c.model, hz, rate, 0, 0);
        const double expected = std::tanh (b) * g * u / 2.0 * cascadeGain (c.model, 2.0 * hz, rate, 1, 3)
                              / cascadeGain (c.model, hz, rate, 1, 3);
        EXPECT_NEAR (second / fundamental / expected, 1.0, 0.02) << c.what;
    }
}
