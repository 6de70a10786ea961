// Small helpers shared by the effect units: clamping, phases, chunk size.
#pragma once

// Small helpers shared by the effect units' sources.
namespace fx
{
// Limits x to lo..hi; a value that is not a number is taken as lo, so a broken
// setting can never size a read beyond a line.
inline float clampTo (float x, float lo, float hi) noexcept
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

// A phase in 0..1 moved on by d (0 <= d < 1).
inline void advancePhase (double& phase, double d) noexcept
{
    phase += d;
    if (phase >= 1.0)
        phase -= 1.0;
}

// c - the whole cycles in it, for 0 <= c < 3.
inline double wrapCycles (double c) noexcept
{
    c -= c >= 1.0 ? 1.0 : 0.0;
    c -= c >= 1.0 ? 1.0 : 0.0;
    return c;
}

// Samples per chunk: the effects compute their control values for a chunk in one
// vectorisable pass, then run their recursions over it.
constexpr int kChunk = 64;

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = 3.1415926535897932384626433832795;
} // namespace fx
