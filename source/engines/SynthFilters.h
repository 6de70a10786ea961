#pragma once

#include <cmath>

// The synth voice filters, one sample at a time on caller-owned state. g is the
// prewarped integrator gain tan(pi fc / rate); kd the damping (2 = no resonance,
// 0.04 at full resonance).
namespace synth::filters
{
// Zero-delay state-variable section (trapezoidal integrators).
struct Svf
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    Svf() = default;
    Svf (float g, float kd)
    {
        a1 = 1.0f / (1.0f + g * (g + kd));
        a2 = g * a1;
        a3 = g * a2;
    }

    // state = {ic1, ic2}. The first integrator is soft-limited to +-4 so that full
    // resonance cannot run away.
    inline void tick (float x, float (&state)[2], float& band, float& low) const
    {
        float& ic1 = state[0];
        float& ic2 = state[1];
        const float e = x - ic2;
        band = a1 * ic1 + a2 * e;
        low = ic2 + a2 * ic1 + a3 * e;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        if (std::abs (ic1) > 4.0f)
            ic1 = 4.0f * std::tanh (ic1 * 0.25f);
    }
};

// Four trapezoidal one-pole stages with saturated, resonant feedback; the feedback
// path uses a one-step estimate of the output instead of a unit delay.
struct Ladder
{
    float G = 0.0f, G2 = 0.0f, G3 = 0.0f, G4 = 0.0f;
    float inv1g = 1.0f;   // 1 / (1 + g)
    float invDen = 1.0f;  // 1 / (1 + 4 r G^4)
    float k = 0.0f;       // 4 r
    float drive = 1.0f;   // 1 + 0.5 r
    float outGain = 1.0f; // 1 + 0.6 r, makes up the level resonance takes away

    Ladder() = default;
    Ladder (float g, float r)
    {
        G = g / (1.0f + g);
        G2 = G * G;
        G3 = G2 * G;
        G4 = G2 * G2;
        inv1g = 1.0f / (1.0f + g);
        invDen = 1.0f / (1.0f + 4.0f * r * G4);
        k = 4.0f * r;
        drive = 1.0f + 0.5f * r;
        outGain = 1.0f + 0.6f * r;
    }

    inline float tick (float x, float (&s)[4]) const
    {
        const float estimate = (G4 * x + (G3 * s[0] + G2 * s[1] + G * s[2] + s[3]) * inv1g) * invDen;
        float y = std::tanh ((x - k * estimate) * drive);
        for (int i = 0; i < 4; ++i)
        {
            const float v = (y - s[i]) * G;
            y = v + s[i];
            s[i] = y + v;
        }
        return y * outGain;
    }
};
} // namespace synth::filters
