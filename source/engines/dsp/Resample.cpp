// The windowed-sinc interpolation table, built once on first use.
#include "engines/dsp/Resample.h"

#include <algorithm>
#include <cmath>

namespace resample
{
namespace
{
// Modified Bessel function of the first kind, order 0, as its power series.
double besselI0 (double x)
{
    double sum = 0.0;
    double term = 1.0; // (x/2)^n / n!
    for (int n = 0; n < 40; ++n)
    {
        // Each term grows from the one before, so no factorial is computed; at x = 8 the terms
        // peak near n = 4 and are negligible well before n = 40.
        if (n > 0)
            term *= (x / 2.0) / n;
        sum += term * term;
    }
    return sum;
}

constexpr double kI0OfBeta = 427.56411572180474; // I0(8)
constexpr double kBeta = 8.0;
constexpr double kHalfWidth = 8.0;
} // namespace

Tables::Tables() : coeffs ((size_t) kRows * kPhases * kTaps)
{
    const double pi = 3.14159265358979323846;

    for (int r = 0; r < kRows; ++r)
    {
        const double a = std::pow (2.0, -r / 12.0);

        for (int p = 0; p < kPhases; ++p)
        {
            // Phase 256 gives f = 1: the phase 0 kernel moved one tap later.
            const double f = p / 256.0;
            double h[kTaps];
            double total = 0.0;

            for (int k = 0; k < kTaps; ++k)
            {
                const double e = (k - 7) - f;
                double w = 0.0;
                // At f = 0 tap 15 has e = 8 and stays at weight zero.
                if (std::abs (e) < kHalfWidth)
                {
                    const double u = e / kHalfWidth;
                    w = besselI0 (kBeta * std::sqrt (1.0 - u * u)) / kI0OfBeta;
                }
                const double x = pi * a * e;
                const double s = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (x) / x;
                h[k] = s * a * w;
                total += h[k];
            }

            float* out = coeffs.data() + ((size_t) r * kPhases + (size_t) p) * kTaps;
            // Dividing by the sum gives every phase unit gain for a constant signal.
            for (int k = 0; k < kTaps; ++k)
                out[k] = (float) (h[k] / total);
        }
    }
}

const Tables& tables()
{
    // The first caller pays for the whole build, and concurrent callers wait for it.
    static const Tables instance;
    return instance;
}

int rowForRate (double rate)
{
    // Negated so that NaN also takes row 0.
    if (! (rate > 1.0))
        return 0;
    // Rounds up to the narrower band: rate 1.5 is 7.02 semitones, so row 8. The small offset keeps
    // exact semitones in their own row despite rounding.
    const double r = std::ceil (12.0 * std::log2 (rate) - 1.0e-6);
    return (int) std::clamp (r, 0.0, (double) (kRows - 1));
}
} // namespace resample
