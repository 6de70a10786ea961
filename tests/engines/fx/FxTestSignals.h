// Signals and measurements shared by the effect block's tests.
#pragma once

// Signals and measurements shared by the effect block's tests.
#include "engines/fx/Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fxtest
{
constexpr double kPi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n, float l = 0.0f, float r = 0.0f) : left (n, l), right (n, r) {}
    size_t size() const { return left.size(); }
};

// A prepared block with the given settings, reset so that what is on starts at full level.
inline fx::Effects prepared (const fx::Params& p, double rate = 48000.0)
{
    fx::Effects e;
    e.params = p;
    e.prepare (rate);
    return e;
}

enum class Stage { modAndDelay, amp, comp };

// Runs one of the three calls over the whole signal in host-sized blocks.
inline void run (fx::Effects& e, Stage stage, Stereo& s, size_t from = 0, size_t to = SIZE_MAX, int block = 256)
{
    to = std::min (to, s.size());
    for (size_t i = from; i < to; i += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, to - i);
        float* l = s.left.data() + i;
        float* r = s.right.data() + i;
        switch (stage)
        {
            case Stage::modAndDelay: e.processModAndDelay (l, r, n); break;
            case Stage::amp: e.processAmp (l, r, n); break;
            case Stage::comp: e.processComp (l, r, n); break;
        }
    }
}

// Deterministic noise in -0.5..0.5, different on each channel.
inline Stereo noise (size_t n, uint32_t seed = 12345u)
{
    Stereo s (n);
    uint32_t x = seed;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (float) (x >> 8) / 16777216.0f - 0.5f;
    };
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = next();
        s.right[i] = next();
    }
    return s;
}

inline Stereo sine (size_t n, double hz, double rate, float amplitude)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = amplitude * (float) std::sin (2.0 * kPi * hz * (double) i / rate);
    return s;
}

// Amplitude of the hz component of x[from, from + count), by projection; exact when the
// window holds a whole number of periods.
inline double amplitudeAt (const std::vector<float>& x, size_t from, size_t count, double hz, double rate)
{
    double c = 0.0, s = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double w = 2.0 * kPi * hz * (double) (from + i) / rate;
        c += x[from + i] * std::cos (w);
        s += x[from + i] * std::sin (w);
    }
    return 2.0 * std::sqrt (c * c + s * s) / (double) count;
}

// Indices where x rises through level.
inline std::vector<size_t> upwardCrossings (const std::vector<float>& x, float level, size_t from = 1)
{
    std::vector<size_t> at;
    for (size_t i = std::max<size_t> (from, 1); i < x.size(); ++i)
        if (x[i - 1] < level && x[i] >= level)
            at.push_back (i);
    return at;
}

// Frequency of a periodic signal from its first and last upward crossing of level.
inline double frequencyOf (const std::vector<float>& x, float level, double rate, size_t from = 1)
{
    const auto at = upwardCrossings (x, level, from);
    if (at.size() < 2)
        return 0.0;
    return (double) (at.size() - 1) * rate / (double) (at.back() - at.front());
}

inline double dB (double gain) { return 20.0 * std::log10 (gain); }
} // namespace fxtest
