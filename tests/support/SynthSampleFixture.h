// Sample instruments built in memory for the synth's tests and benchmarks.
#pragma once

#include "files/SampleData.h"

#include <cstdint>
#include <memory>
#include <vector>

// Sample instruments built in memory for the synth's tests and benchmarks.
namespace testsupport
{
// A mono stroke of a sine: amplitude in 16-bit units, phase in radians at frame 0.
SampleStroke sineStroke (double frequency, double sampleRate, int frames, double amplitude, double phase = 0.0);

// The same, looping over [loopStart, loopEnd) and decaying there by loopLevel dB per second.
SampleStroke loopedSineStroke (double frequency, double sampleRate, int frames, double amplitude,
                               std::uint32_t loopStart, std::uint32_t loopEnd, double loopLevel = 0.0);

// An instrument of the given strokes, stroke i mapped over every key and velocity when
// it is the only one; with several strokes, stroke i covers the keys from rootKeys[i]
// up to the next root key. Gains are left as the strokes carry them.
std::unique_ptr<SampleData> instrument (std::vector<SampleStroke> strokes, std::vector<int> rootKeys);
} // namespace testsupport
