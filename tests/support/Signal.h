#pragma once

#include <cstddef>
#include <vector>

namespace testsupport
{
// Frequency in Hz of a steady tone, from its rising zero crossings (interpolated
// between samples) within [begin, end). 0 when fewer than two crossings are found.
double measureHz (const std::vector<float>& x, double sampleRate, std::size_t begin, std::size_t end);

// Root mean square of x over [begin, end).
double rms (const std::vector<float>& x, size_t begin, size_t end);

// Largest |x[i+1] - 2 x[i] + x[i-1]| over [begin, end): a click shows as a jump.
double maxSecondDifference (const std::vector<float>& x, size_t begin, size_t end);

double peak (const std::vector<float>& x, size_t begin, size_t end);
} // namespace testsupport
