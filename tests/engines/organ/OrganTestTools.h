// Measuring tools for the organ and rotary tests.
#pragma once

// Measuring tools for the organ and rotary tests: independent of the engines' own code.
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace organtest
{
constexpr double kPi = 3.14159265358979323846;

// The 32-bit xorshift generator (13, 17, 5), written again here from its definition.
inline uint32_t xorshift (uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline double rms (const float* x, size_t n)
{
    double e = 0.0;
    for (size_t i = 0; i < n; ++i)
        e += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (e / (double) n) : 0.0;
}

// Amplitude of the sinusoid at hz in x[0..n), by correlation; n should span whole periods
// or many of them.
inline double amplitudeAt (const float* x, size_t n, double hz, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 2.0 * kPi * hz * (double) i / sampleRate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) n;
}

inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> wl = std::polar (1.0, -2.0 * kPi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

// Frequency of the strongest spectral peak between loHz and hiHz: Hann window,
// zero-padded power-of-two FFT, parabolic interpolation on the log magnitude.
inline double peakFrequency (const std::vector<float>& x, double sampleRate, double loHz, double hiHz)
{
    size_t size = 1;
    while (size < x.size() * 2)
        size <<= 1;
    std::vector<std::complex<double>> a (size);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * kPi * (double) i / (double) (x.size() - 1));
        a[i] = x[i] * w;
    }
    fft (a);
    const double binHz = sampleRate / (double) size;
    size_t best = 0;
    double bestMag = -1.0;
    for (size_t k = (size_t) std::ceil (loHz / binHz); k <= (size_t) (hiHz / binHz) && k + 1 < size / 2; ++k)
        if (std::abs (a[k]) > bestMag)
        {
            bestMag = std::abs (a[k]);
            best = k;
        }
    if (best == 0)
        return 0.0;
    const double l = std::log (std::abs (a[best - 1]) + 1e-300);
    const double c = std::log (std::abs (a[best]) + 1e-300);
    const double r = std::log (std::abs (a[best + 1]) + 1e-300);
    const double d = 0.5 * (l - r) / (l - 2.0 * c + r);
    return ((double) best + d) * binHz;
}
} // namespace organtest
