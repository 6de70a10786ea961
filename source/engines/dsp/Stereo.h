#pragma once

// A left/right pair of floats that the effects' recursions run on together: both
// channels share coefficients, so one vector operation does the work of two.
namespace fx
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

// A biquad in transposed direct form II on both channels, coefficients shared.
struct StereoBiquad
{
    float b0, b1, b2, a1, a2;
    StereoPair s1, s2;

    StereoPair process (StereoPair x) noexcept
    {
        const StereoPair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};
} // namespace fx
