// The compressor: peak detection with hold, static curve and make-up gain.

// The gain pass below vectorises only if the compiler may assume that float
// operations do not trap (clang's default).
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif

#include "engines/fx/Effects.h"

#include "engines/dsp/FastMath.h"
#include "engines/fx/FxMath.h"

#include <algorithm>

namespace fx
{
void Effects::processComp (float* left, float* right, int n)
{
    if (! isPrepared())
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        return;
    }

    const bool on = params.compOn;
    if (! on && compRamp.value <= 0.0f)
        return;

    const double sr = sampleRate;
    const float amount = clampTo (params.compAmt, 0.0f, 1.0f);
    const auto& constants = rateConstants();
    const float kAttack = constants.compAttack[params.compFast ? 1 : 0];
    const float kRelease = constants.compRelease[params.compFast ? 1 : 0];
    const int hold = (int) (0.025 * sr); // samples the peak is held before it may fall
    const float holdRelease = constants.compHoldRelease;
    const float q = 1.0f - 1.0f / (6.0f * amount + 2.0f); // ratio 2:1 .. 8:1
    const float threshold = -6.0f - 24.0f * amount;       // dB
    const float makeUp = -0.5f * q * threshold;           // dB

    Ramp ramp = compRamp;
    float envelope = compEnvelope, held = compHold;
    int holdCount = compHoldCount;
    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min (kChunk, n - start);
        float* L = left + start;
        float* R = right + start;
        float v[kChunk], level[kChunk];

        // Serial pass: the detector. One detector for both channels keeps the image still.
        for (int j = 0; j < m; ++j)
        {
            v[j] = ramp.advance (on);
            const float x = std::max (std::fabs (L[j]), std::fabs (R[j]));
            const float k = x > envelope ? kAttack : kRelease;
            envelope = k * envelope + (1.0f - k) * x;
            if (envelope >= held)
            {
                held = envelope;
                holdCount = hold;
            }
            else if (holdCount > 0)
            {
                --holdCount;
            }
            else
            {
                held += (envelope - held) * holdRelease;
            }
            level[j] = held;
        }

        // Vector pass: gain from the held level.
        for (int j = 0; j < m; ++j)
        {
            const float db = 8.68588963806503655f * fastmath::log (std::max (1.0e-6f, level[j])); // 20 log10
            const float reduction = std::max (q * (db - threshold), 0.0f); // above the threshold only
            const float gain = fastmath::exp ((makeUp - reduction) * 0.115129254649702284f); // 10^(dB / 20)
            const float g = 1.0f + v[j] * (gain - 1.0f);
            L[j] *= g;
            R[j] *= g;
        }
    }
    compRamp = ramp;
    compEnvelope = envelope;
    compHold = held;
    compHoldCount = holdCount;
}
} // namespace fx
