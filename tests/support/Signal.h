// Measurements over a range of a rendered take: level, pitch, envelope.
#pragma once

#include <cstddef>
#include <vector>

// Measurements over a range [begin, end) of a rendered take (end is clamped to its
// size), on top of the pointer-and-length measures of SignalMeasure.h.
namespace testsupport
{
// Frequency in Hz of a steady tone, from its rising zero crossings; 0 when fewer
// than two are found.
double measureHz (const std::vector<float>& x, double sampleRate, std::size_t begin, std::size_t end);

double rms (const std::vector<float>& x, std::size_t begin, std::size_t end);
double peak (const std::vector<float>& x, std::size_t begin, std::size_t end);

// Largest |x[i+1] - 2 x[i] + x[i-1]|: a click shows as a jump far above a sine's.
double maxSecondDifference (const std::vector<float>& x, std::size_t begin, std::size_t end);
} // namespace testsupport
