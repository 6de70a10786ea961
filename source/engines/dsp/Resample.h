// The windowed-sinc interpolation table every fractional-position reader shares.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Windowed-sinc interpolation kernels shared by every engine that reads audio at a
// fractional position (piano voices, organ, synth, rotary delay lines).
// Row r is band-limited to 2^(-r/12) of Nyquist, so a reader moving r semitones
// faster than the output rate does not alias. Built once on first use, then only read.
namespace resample
{
constexpr int kRows = 37;
constexpr int kPhases = 257; // 0..256; phase 256 is the upper neighbour for interpolation
constexpr int kTaps = 16;    // tap k weights source sample n - 7 + k

// Kernels start on cache-line boundaries, so a 16-tap read never straddles two lines.
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!= (const CacheLineAllocator<U>&) const noexcept { return false; }
};

struct Tables
{
    Tables();

    // row r, phase p, tap k at (r * kPhases + p) * kTaps + k
    std::vector<float, CacheLineAllocator<float>> coeffs;

    const float* row (int r) const { return coeffs.data() + r * kPhases * kTaps; }
    const float* phase (int r, int p) const { return coeffs.data() + (r * kPhases + p) * kTaps; }
};

// The single process-wide table; thread-safe one-time construction.
const Tables& tables();

// Row for a reader that consumes `rate` source samples per output sample.
int rowForRate (double rate);

// The 16 coefficients for fraction f (0 <= f < 1) within a row, interpolated
// between the two nearest phases.
inline void coefficientsFor (const float* row, float f, float (&out)[kTaps])
{
    const float q = f * 256.0f;
    int p = (int) q;
    if (p > 255)
        p = 255;
    const float t = q - (float) p;
    const float* a = row + p * kTaps;
    const float* b = a + kTaps;
    for (int k = 0; k < kTaps; ++k)
        out[k] = a[k] + (b[k] - a[k]) * t;
}

// One interpolated sample: src points at source sample n, and taps reach src[-7]..src[8].
inline float interpolate (const float* row, float f, const float* src)
{
    float c[kTaps];
    coefficientsFor (row, f, c);
    float sum = 0.0f;
    for (int k = 0; k < kTaps; ++k)
        sum += c[k] * src[k - 7];
    return sum;
}
} // namespace resample
