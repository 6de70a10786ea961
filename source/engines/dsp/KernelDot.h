// The 16-tap kernel dot product the delay-line readers share.
#pragma once

#include "engines/dsp/Resample.h"

#include <cstring>

// The 16-tap read the delay lines share: the kernel interpolated between two
// neighbouring phases and applied to 16 contiguous samples, four lanes at a time
// (a compiler vector type: SSE on x86, NEON on ARM). Plain loops over 16 floats are
// left scalar by the compiler, which costs several times as many instructions.
namespace kerneldot
{
typedef float F4 __attribute__ ((vector_size (16)));

inline F4 load4 (const float* p)
{
    F4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// Sum over k of (a[k] + (a[16 + k] - a[k]) t) d[k], where a is a phase of a kernel
// row (the next phase follows it). Partial sums j, j + 4, j + 8, j + 12 are paired
// first: short dependency chains, the same order whatever the vector width.
inline float apply (const float* a, float t, const float* d)
{
    static_assert (resample::kTaps == 16);
    F4 p[4];
    for (int k = 0; k < 4; ++k)
    {
        const F4 lo = load4 (a + 4 * k);
        const F4 hi = load4 (a + resample::kTaps + 4 * k);
        p[k] = (lo + (hi - lo) * t) * load4 (d + 4 * k);
    }
    const F4 lane = (p[0] + p[1]) + (p[2] + p[3]);
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}
} // namespace kerneldot
