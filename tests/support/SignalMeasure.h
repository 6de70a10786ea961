// Measurements of rendered audio for the engine tests.
#pragma once

#include <cstddef>

// Measurements of rendered audio for engine tests.
namespace testsupport
{
// Frequency in Hz from the rising zero crossings of x[0..n), interpolated between samples.
double zeroCrossingFrequency (const float* x, std::size_t n, double sampleRate);

// Amplitude of the component at `frequency` (Hann-windowed single-bin DFT): a sine of
// amplitude A gives A when the window holds many cycles.
double toneAmplitude (const float* x, std::size_t n, double frequency, double sampleRate);

double rms (const float* x, std::size_t n);
double peak (const float* x, std::size_t n);
} // namespace testsupport
