// The trapezoidal state-variable filter section the synth voices and the drone cuts share.
#pragma once

#include <cmath>

namespace dsp
{
// Zero-delay-feedback state-variable section with trapezoidal integrators. g is the
// prewarped integrator gain tan(pi fc / rate), k the damping (sqrt 2 gives a
// Butterworth pair of poles; 2 no resonance, near 0 full resonance). The state
// {ic1, ic2} belongs to the caller, so one set of coefficients serves many channels.
struct StateVariableFilter
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

    StateVariableFilter() = default;
    StateVariableFilter (float g, float k) noexcept
    {
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // One step: band and low are the section's band-pass and low-pass outputs (the
    // high-pass is x - k band - low). With LimitBand the first integrator is
    // soft-limited to +-4, so that full resonance cannot run away.
    template <bool LimitBand = false>
    void tick (float x, float& ic1, float& ic2, float& band, float& low) const noexcept
    {
        const float e = x - ic2;
        band = a1 * ic1 + a2 * e;
        low = ic2 + a2 * ic1 + a3 * e;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        if constexpr (LimitBand)
            if (std::abs (ic1) > 4.0f)
                ic1 = 4.0f * std::tanh (ic1 * 0.25f);
    }
};
} // namespace dsp
