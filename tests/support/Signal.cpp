#include "support/Signal.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{
double measureHz (const std::vector<float>& x, double sampleRate, size_t begin, size_t end)
{
    end = std::min (end, x.size());
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t> (begin, 1); i < end; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

double rms (const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min (end, x.size());
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return end > begin ? std::sqrt (sum / (double) (end - begin)) : 0.0;
}

double maxSecondDifference (const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min (end, x.size() - 1);
    double m = 0.0;
    for (size_t i = std::max<size_t> (begin, 1); i < end; ++i)
        m = std::max (m, std::abs ((double) x[i + 1] - 2.0 * x[i] + x[i - 1]));
    return m;
}

double peak (const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min (end, x.size());
    double m = 0.0;
    for (size_t i = begin; i < end; ++i)
        m = std::max (m, (double) std::abs (x[i]));
    return m;
}
} // namespace testsupport
