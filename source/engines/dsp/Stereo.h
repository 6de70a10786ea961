// The stereo pair of floats the effects run their recursions on, and its biquad.
#pragma once

#include "engines/dsp/Biquad.h"

// A left/right pair of floats that recursions run on together: both channels share
// coefficients, so one vector operation does the work of two.
namespace dsp
{
#if defined(__GNUC__) || defined(__clang__)
typedef float StereoPair __attribute__ ((vector_size (8)));
#else
struct StereoPair
{
    float v[2];

    float& operator[] (int c) noexcept { return v[c]; }
    float operator[] (int c) const noexcept { return v[c]; }
    friend StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend StereoPair operator- (StereoPair a, StereoPair b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend StereoPair operator* (StereoPair a, StereoPair b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
    friend StereoPair operator* (float k, StereoPair a) noexcept { return { { k * a.v[0], k * a.v[1] } }; }
    friend StereoPair operator* (StereoPair a, float k) noexcept { return { { a.v[0] * k, a.v[1] * k } }; }
    friend StereoPair operator+ (StereoPair a, float k) noexcept { return { { a.v[0] + k, a.v[1] + k } }; }
};
#endif

inline StereoPair stereo (float left, float right) noexcept
{
    StereoPair p;
    p[0] = left;
    p[1] = right;
    return p;
}

// The biquad on both channels, coefficients shared.
using StereoBiquad = BiquadOf<float, StereoPair>;
} // namespace dsp

// The names the effects use.
namespace fx
{
using dsp::stereo;
using dsp::StereoBiquad;
using dsp::StereoPair;
} // namespace fx
