// Fast single-precision exp, log, pow, sine and tanh for control values and shapers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Inline single-precision functions for per-sample control values and shapers. The
// library versions are calls that the compiler can neither inline nor vectorise;
// these are short branch-free polynomials, accurate to a few units in the last place
// of a float over the ranges in use, so the sound is that of the exact formulas.
// Loops over arrays of them vectorise.
namespace dsp::fastmath
{
inline float bitsToFloat (int32_t i) noexcept
{
    float f;
    std::memcpy (&f, &i, sizeof f);
    return f;
}

inline int32_t floatToBits (float f) noexcept
{
    int32_t i;
    std::memcpy (&i, &f, sizeof i);
    return i;
}

// c[0] + c[1] x + c[2] x^2 + ... by Horner's rule.
template <size_t N>
inline float polynomial (float x, const float (&c)[N]) noexcept
{
    float p = c[N - 1];
    for (size_t k = N - 1; k-- > 0;)
        p = p * x + c[k];
    return p;
}

// e^x, for |x| up to a few thousand; results below the smallest normal float come out
// as about 1.2e-38 and above the largest as about 2.4e38 (the exponent is limited as
// an integer, which keeps loops of this vectorisable).
inline float exp (float x) noexcept
{
    // Nearest integer by the 1.5 * 2^23 trick (round-to-nearest mode).
    const float fn = (x * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    // r = x - n ln 2 in two parts, so that r keeps its precision; |r| <= 0.35.
    const float r = (x - fn * 0.693359375f) + fn * 2.12194440e-4f;
    static constexpr float series[] = { 1.0f, 1.0f, 0.5f, 1.0f / 6.0f, 1.0f / 24.0f, 1.0f / 120.0f, 1.0f / 720.0f, 1.0f / 5040.0f };
    const float p = polynomial (r, series);
    const int32_t n = std::min (std::max ((int32_t) fn, -126), 127);
    return p * bitsToFloat ((n + 127) << 23);
}

// Natural logarithm of a positive normal float.
inline float log (float x) noexcept
{
    const int32_t bits = floatToBits (x);
    const float m1 = bitsToFloat ((bits & 0x007fffff) | 0x3f800000); // 1 <= m1 < 2
    const auto high = (float) (m1 > 1.41421356f); // 1: halve m and count one more octave
    const float m = m1 * (1.0f - 0.5f * high);
    const float e = (float) (((bits >> 23) & 255) - 127) + high;
    const float s = (m - 1.0f) / (m + 1.0f); // |s| <= 0.1716
    const float s2 = s * s;
    static constexpr float series[] = { 1.0f, 1.0f / 3.0f, 1.0f / 5.0f, 1.0f / 7.0f, 1.0f / 9.0f };
    const float p = polynomial (s2, series);
    return e * 0.693147180559945309f + 2.0f * s * p;
}

// x^y for x >= 0; 0 for x at or below 1e-30.
inline float pow (float x, float y) noexcept
{
    const float r = exp (y * log (std::max (x, 1.0e-30f)));
    return x > 1.0e-30f ? r : 0.0f;
}

// sin x for |x| <= pi / 2: the series to x^13.
inline float sinSeries (float x) noexcept
{
    static constexpr float series[] = { 1.0f, -1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f,
                                        1.0f / 362880.0f, -1.0f / 39916800.0f, 1.0f / 6227020800.0f };
    return x * polynomial (x * x, series);
}

// sin(2 pi c) for 0 <= c <= 1.
inline float sinUnit (float c) noexcept
{
    // sin(2 pi c) = -sin(2 pi u) with u = c - 1/2, folded onto -1/4..1/4.
    const float u = c - 0.5f;
    const float w = std::max (std::min (u, 0.5f - u), -0.5f - u);
    return -sinSeries (w * 6.28318530717958648f);
}

// Whole cycles removed: the part of c in 0..1.
inline float unitCycles (double c) noexcept
{
    auto whole = (double) (int64_t) c;
    whole -= whole > c ? 1.0 : 0.0;
    return (float) (c - whole);
}

inline float sinCycles (double cycles) noexcept { return sinUnit (unitCycles (cycles)); }
inline float cosCycles (double cycles) noexcept { return sinUnit (unitCycles (cycles + 0.25)); }

// Coefficient a = (tan(pi h) - 1) / (tan(pi h) + 1) of a first-order all-pass turning a
// quarter cycle at h = f / sr (0 <= h < 1/2): tan(pi h - pi / 4) from sine and cosine.
inline float allPassCoefficient (float h) noexcept
{
    const float x = 3.14159265358979324f * h;
    const float s = sinSeries (x), c = sinSeries (1.57079632679489662f - x);
    return (s - c) / (s + c);
}

inline float tanh (float x) noexcept
{
    // Near 0 the series to x^15 (the next term is below a float's precision there),
    // elsewhere 1 - 2 / (e^2|x| + 1); both are computed and one is kept.
    const float xs = std::min (std::max (x, -0.5f), 0.5f);
    static constexpr float series[] = { 1.0f, -1.0f / 3.0f, 2.0f / 15.0f, -17.0f / 315.0f, 62.0f / 2835.0f,
                                        -1382.0f / 155925.0f, 21844.0f / 6081075.0f, -929569.0f / 638512875.0f };
    const float near0 = xs * polynomial (xs * xs, series);
    const float ax = std::fabs (x);
    const float far = std::copysign (1.0f - 2.0f / (exp (2.0f * ax) + 1.0f), x);
    const auto isNear = (float) (ax < 0.5f);
    return near0 * isNear + far * (1.0f - isNear);
}
} // namespace dsp::fastmath

// The name the effects use.
namespace fx
{
namespace fastmath = dsp::fastmath;
} // namespace fx
