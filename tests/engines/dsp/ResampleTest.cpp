// Tests of the interpolation table and its row choice.
#include <gtest/gtest.h>

#include "engines/dsp/Resample.h"

#include <cmath>
#include <cstdint>

using namespace resample;

namespace
{
// The magnitude of a kernel's response at a frequency in cycles per source sample.
double responseOf (const float* kernel, double cycles)
{
    const double pi = 3.14159265358979323846;
    double re = 0.0, im = 0.0;
    for (int t = 0; t < kTaps; ++t)
    {
        re += kernel[t] * std::cos (2.0 * pi * cycles * (t - 7));
        im -= kernel[t] * std::sin (2.0 * pi * cycles * (t - 7));
    }
    return std::sqrt (re * re + im * im);
}
} // namespace

TEST (Resample, IntegerPositionOnRowZeroReturnsTheSampleItself)
{
    const float* c = tables().phase (0, 0);
    for (int k = 0; k < kTaps; ++k)
        EXPECT_NEAR (c[k], k == 7 ? 1.0f : 0.0f, 1.0e-6f) << "tap " << k;
}

TEST (Resample, EveryPhaseHasUnityGain)
{
    for (int r = 0; r < kRows; ++r)
        for (int p = 0; p < kPhases; ++p)
        {
            const float* c = tables().phase (r, p);
            double sum = 0.0;
            for (int k = 0; k < kTaps; ++k)
                sum += c[k];
            ASSERT_NEAR (sum, 1.0, 1.0e-5) << "row " << r << " phase " << p;
        }
}

TEST (Resample, PhaseIsSymmetricAroundHalfASample)
{
    // The kernel at fraction f, taps reversed, is the kernel at fraction 1 - f.
    for (int r : { 0, 7, 36 })
    {
        for (int p = 0; p <= 256; ++p)
        {
            const float* a = tables().phase (r, p);
            const float* b = tables().phase (r, 256 - p);
            for (int k = 0; k < kTaps; ++k)
                ASSERT_NEAR (a[k], b[kTaps - 1 - k], 1.0e-6f) << "row " << r << " phase " << p << " tap " << k;
        }
    }
}

TEST (Resample, PhaseRunsContinuouslyIntoTheNextSample)
{
    // Phase 256 is the kernel one sample later: tap k of it matches tap k - 1 of phase 0.
    for (int r : { 0, 12, 36 })
    {
        const float* last = tables().phase (r, 256);
        const float* first = tables().phase (r, 0);
        for (int k = 1; k < kTaps; ++k)
            EXPECT_NEAR (last[k], first[k - 1], 1.0e-6f) << "row " << r << " tap " << k;
    }
}

TEST (Resample, RowForRate)
{
    struct Case { const char* what; double rate; int row; };
    const Case cases[] = {
        { "unity", 1.0, 0 },
        { "slower", 0.5, 0 },
        { "zero", 0.0, 0 },
        { "one semitone", std::pow (2.0, 1.0 / 12.0), 1 },
        { "a hair above a semitone", std::pow (2.0, 1.0 / 12.0) * (1.0 + 1.0e-12), 1 },
        { "octave", 2.0, 12 },
        { "three octaves", 8.0, 36 },
        { "far above", 1000.0, 36 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rowForRate (c.rate), c.row) << c.what;
}

TEST (Resample, FractionThatRoundsTo256UsesTheUpperNeighbour)
{
    // A fraction computed in double just below 1 becomes 1.0f in single precision.
    const float f = (float) (1.0 - 1.0e-12);
    ASSERT_EQ (f * 256.0f, 256.0f);
    float c[kTaps];
    coefficientsFor (tables().row (0), f, c);
    const float* upper = tables().phase (0, 256);
    for (int k = 0; k < kTaps; ++k)
        EXPECT_NEAR (c[k], upper[k], 1.0e-7f);
}

TEST (Resample, InterpolatesASlowSineAccurately)
{
    // A band-limited reader at a quarter sample of a slow sine reproduces the sine.
    float src[64];
    const double w = 2.0 * 3.14159265358979323846 / 32.0;
    for (int i = 0; i < 64; ++i)
        src[i] = (float) std::sin (w * i);
    const float got = interpolate (tables().row (0), 0.25f, src + 30);
    EXPECT_NEAR (got, std::sin (w * 30.25), 2.0e-3);
}

TEST (Resample, KernelsStartOnCacheLines)
{
    for (int r : { 0, 1, 36 })
        for (int p : { 0, 1, 256 })
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (tables().phase (r, p)) % 64, 0u) << r << "/" << p;
}

TEST (Resample, RowsFoundByComparisonAreTheRowsOfTheFormula)
{
    // Dense rates over every row, and rates a hair either side of each row's limit,
    // where the logarithm's rounding decides.
    const auto& t = tables();
    for (int i = 0; i <= 400000; ++i)
    {
        const double rate = std::pow (2.0, 37.0 / 12.0 * i / 400000.0) * 0.999;
        ASSERT_EQ (t.rowFor (rate), rowForRate (rate)) << rate;
    }
    for (int r = 0; r < kRows; ++r)
    {
        const double limit = std::pow (2.0, (r + 1.0e-6) / 12.0);
        for (double d : { -1e-7, -1e-12, -1e-15, 0.0, 1e-15, 1e-12, 1e-7 })
            EXPECT_EQ (t.rowFor (limit * (1.0 + d)), rowForRate (limit * (1.0 + d))) << r << " " << d;
    }
    EXPECT_EQ (t.rowFor (0.0), 0);
    EXPECT_EQ (t.rowFor (-3.0), 0);
    EXPECT_EQ (t.rowFor (std::nan ("")), 0);
    EXPECT_EQ (t.rowFor (1.0e9), kRows - 1);
}

TEST (Resample, EachRowLetsHalfThroughAtItsCutOff)
{
    // Row r reads a source r semitones faster than the output: its kernel passes the band
    // below 2^(-r/12) of the source's Nyquist frequency and lets half through at that
    // frequency, as a windowed sinc does at its cut-off.
    struct Case
    {
        const char* what;
        int row;
    };
    const Case cases[] = { { "a major third", 4 }, { "a fifth", 7 }, { "an octave", 12 } };
    for (const Case& c : cases)
    {
        const float* k = tables().phase (c.row, 0);
        auto response = [&] (double cycles) { return responseOf (k, cycles); };
        const double cutOff = 0.5 * std::pow (2.0, -c.row / 12.0); // cycles per source sample
        EXPECT_NEAR (response (cutOff), 0.5, 0.02) << c.what;
        EXPECT_NEAR (response (cutOff * 0.5), 1.0, 0.02) << c.what << ": the passband";
    }
}

TEST (Resample, EachRowsResponseAcrossItsTransitionBand)
{
    // The window sets how the response falls from the top of the passband through the
    // cut-off into the stopband: a wider or narrower window, or another shape, moves
    // these by tenths of a dB, although the cut-off itself stays at half. In dB at
    // fractions of each row's cut-off, for an integer read position.
    const double fractions[] = { 0.7, 0.8, 0.9, 0.95, 1.05, 1.1, 1.2, 1.3 };
    struct Case
    {
        int row;
        double db[8];
    };
    const Case cases[] = {
        { 4, { -0.098, -0.680, -2.410, -3.933, -8.771, -12.309, -21.687, -23.449 } },
        { 7, { -0.282, -1.074, -2.842, -4.229, -8.287, -11.090, -18.689, -29.979 } },
        { 12, { -0.806, -1.811, -3.487, -4.635, -7.673, -9.616, -14.514, -21.064 } },
    };
    for (const Case& c : cases)
    {
        const float* k = tables().phase (c.row, 0);
        const double cutOff = 0.5 * std::pow (2.0, -c.row / 12.0); // cycles per source sample
        for (size_t i = 0; i < std::size (fractions); ++i)
        {
            const double db = 20.0 * std::log10 (responseOf (k, fractions[i] * cutOff));
            EXPECT_NEAR (db, c.db[i], 0.02) << "row " << c.row << " at " << fractions[i] << " of the cut-off";
        }
    }
}
