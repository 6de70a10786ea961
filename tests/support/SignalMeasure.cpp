// Measurements of rendered audio for the engine tests.
#include "support/SignalMeasure.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
double zeroCrossingFrequency (const float* x, std::size_t n, double sampleRate)
{
    // -1 stands for "no crossing yet"; a found one is above 0, as the earliest lies after sample
    // 0.
    double first = -1.0, last = -1.0;
    long crossings = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // A straight line between the two samples: -0.25 then 0.75 gives 0.25, a quarter
            // sample after i - 1. The divisor cannot be 0, since the first sample is negative and
            // the second is not.
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    if (crossings < 2)
        return 0.0;
    // Crossings enclose one period fewer than their count: 11 of them over 1000 samples at 44100
    // Hz give 10 / 1000 * 44100 = 441 Hz.
    return (crossings - 1) / (last - first) * sampleRate;
}

double toneAmplitude (const float* x, std::size_t n, double frequency, double sampleRate)
{
    const double pi = 3.14159265358979323846;
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        // The weight falls to 0 at both ends, so a tone cut off in mid-cycle leaks little into
        // other frequencies.
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) (n - 1));
        const double a = 2.0 * pi * frequency * (double) i / sampleRate;
        re += w * x[i] * std::cos (a);
        im -= w * x[i] * std::sin (a);
        wsum += w;
    }
    // A matching sine sums to about half its amplitude times wsum, hence the factor 2; taking the
    // magnitude of both parts removes the phase.
    return 2.0 * std::sqrt (re * re + im * im) / wsum;
}

double rms (const float* x, std::size_t n)
{
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (s / (double) n) : 0.0;
}

double peak (const float* x, std::size_t n)
{
    double p = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}
} // namespace testsupport
