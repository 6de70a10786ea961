// Tests of the fast single-precision functions against the library.
#include <gtest/gtest.h>

#include "engines/dsp/FastMath.h"

#include <cmath>
#include <functional>

TEST (FxFastMath, MatchesTheLibraryOverTheRangesInUse)
{
    namespace fm = fx::fastmath;
    // One row compares a fast function with its double-precision counterpart over a range.
    // std::function lets functions taking float and functions taking double share the table.
    struct Case
    {
        const char* what;
        double from, to;
        std::function<double (double)> fast, exact;
        double relative, absolute; // allowed error: absolute + relative x |exact value|
    };
    // Where the fast function takes a float, the exact side rounds its argument to float too.
    // Otherwise the rounding of x would count as error: near 88 it can reach 3.8e-6, which exp
    // turns into a relative error well above 3.0e-7. log needs an absolute part because its value
    // passes through 0 at x = 1.
    const Case cases[] = {
        { "exp", -87.0, 88.0, [] (double x) { return fm::exp ((float) x); }, [] (double x) { return std::exp ((double) (float) x); }, 3.0e-7, 0.0 },
        { "log", 1.0e-6, 1.0e6, [] (double x) { return fm::log ((float) x); }, [] (double x) { return std::log ((double) (float) x); }, 2.0e-7, 3.0e-7 },
        { "pow 0.6", 0.0, 1.0, [] (double x) { return fm::pow ((float) x, 0.6f); }, [] (double x) { return std::pow ((double) (float) x, 0.6); }, 0.0, 3.0e-7 },
        { "pow 1.8", 0.0, 1.0, [] (double x) { return fm::pow ((float) x, 1.8f); }, [] (double x) { return std::pow ((double) (float) x, 1.8); }, 0.0, 3.0e-7 },
        { "sin of cycles", -3.0, 40.0, [] (double c) { return fm::sinCycles (c); }, [] (double c) { return std::sin (2.0 * M_PI * c); }, 0.0, 4.0e-7 },
        { "cos of cycles", 0.0, 2.0, [] (double c) { return fm::cosCycles (c); }, [] (double c) { return std::cos (2.0 * M_PI * c); }, 0.0, 4.0e-7 },
        { "all-pass coefficient", 1.0e-4, 0.45, [] (double h) { return fm::allPassCoefficient (h); },
          [] (double h) { const double t = std::tan (M_PI * h); return (t - 1.0) / (t + 1.0); }, 0.0, 5.0e-7 },
        { "tanh", -20.0, 20.0, [] (double x) { return fm::tanh ((float) x); }, [] (double x) { return std::tanh ((double) (float) x); }, 3.0e-7, 0.0 },
        { "tanh near 0", -1.0e-3, 1.0e-3, [] (double x) { return fm::tanh ((float) x); }, [] (double x) { return std::tanh ((double) (float) x); }, 2.0e-7, 1.0e-12 },
    };
    for (const Case& c : cases)
    {
        double worst = 0.0, worstAt = c.from;
        const int steps = 200000;
        // Both ends are included. The wide tanh row steps by 40 / 200000 = 2.0e-4, which puts few
        // points close to 0, hence the separate narrow row.
        for (int i = 0; i <= steps; ++i)
        {
            const double x = c.from + (c.to - c.from) * i / steps;
            const double exact = c.exact (x), fast = c.fast (x);
            // The error is a fraction of what the row allows, so 1.0 is the limit for every row.
            // For log at 1.0e6, about 13.8, the allowance is 3.0e-7 + 2.0e-7 x 13.8 = 3.1e-6.
            const double error = std::fabs (fast - exact) / (c.absolute + c.relative * std::fabs (exact));
            if (! (error <= worst))
                worst = error, worstAt = x;
        }
        EXPECT_LE (worst, 1.0) << c.what << ": worst at " << worstAt;
    }
}
