// Tests of the interpolation table and its row choice.
#include <gtest/gtest.h>

#include "engines/dsp/Resample.h"

#include <cmath>
#include <cstdint>

using namespace resample;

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
