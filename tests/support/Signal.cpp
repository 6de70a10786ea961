// Measurements over ranges of rendered audio.
#include "support/Signal.h"

#include "support/SignalMeasure.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
namespace
{
// The range as pointer and length, empty when it starts past the end.
std::size_t span (const std::vector<float>& x, std::size_t begin, std::size_t& end)
{
    end = std::min (end, x.size());
    // Both values are unsigned, so the comparison guards the subtraction: with 100 samples, begin
    // 120 and end 200, end clamps to 100 and 100 - 120 would wrap to a huge length instead of
    // giving 0.
    return end > begin ? end - begin : 0;
}
} // namespace

double measureHz (const std::vector<float>& x, double sampleRate, std::size_t begin, std::size_t end)
{
    // A length above 0 also proves that begin lies inside the vector, which is what makes the
    // pointer offset below valid.
    const auto n = span (x, begin, end);
    return n > 0 ? zeroCrossingFrequency (x.data() + begin, n, sampleRate) : 0.0;
}

double rms (const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    const auto n = span (x, begin, end);
    return n > 0 ? rms (x.data() + begin, n) : 0.0;
}

double peak (const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    const auto n = span (x, begin, end);
    return n > 0 ? peak (x.data() + begin, n) : 0.0;
}

double maxSecondDifference (const std::vector<float>& x, std::size_t begin, std::size_t end)
{
    // With fewer than three samples none has two neighbours, and size() - 1 would wrap on an empty
    // vector.
    if (x.size() < 3)
        return 0.0;
    // The formula reads one sample to each side, so i stays within 1 to size - 2; neighbours just
    // outside the range still count.
    end = std::min (end, x.size() - 1);
    double m = 0.0;
    for (std::size_t i = std::max<std::size_t> (begin, 1); i < end; ++i)
        m = std::max (m, std::abs ((double) x[i + 1] - 2.0 * x[i] + x[i - 1]));
    return m;
}
} // namespace testsupport
