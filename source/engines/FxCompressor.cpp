/*
 * Compresses a stereo block with one gain for both channels. A smoothed peak feeds a held level,
 * whose excess over the threshold sets the reduction; make-up gain is added and the ramp fades the
 * effect in and out. Envelope, hold and ramp carry over between blocks.
 */
#include "engines/Effects.h"

#include "engines/FxMath.h"

namespace fx
{
void Effects::processComp (float* left, float* right, int n)
{
    const bool on = params.compOn;
    if (! on && compRamp.value <= 0.0f)
        return;

    const double sr = sampleRate;
    const float amount = clampTo (params.compAmt, 0.0f, 1.0f);
    const double attack = params.compFast ? 0.001 : 0.01;  // seconds
    const double release = params.compFast ? 0.08 : 0.25;  // seconds
    const auto kAttack = (float) std::exp (-1.0 / (attack * sr));
    const auto kRelease = (float) std::exp (-1.0 / (release * sr));
    const int hold = (int) (0.025 * sr); // samples the peak is held before it may fall
    const auto holdRelease = (float) (1.0 - std::exp (-1.0 / (0.005 * sr)));
    // The share of the excess that is removed: 0.5 at amount 0, 0.875 at amount 1.
    const float q = 1.0f - 1.0f / (6.0f * amount + 2.0f); // ratio 2:1 .. 8:1
    const float threshold = -6.0f - 24.0f * amount;       // dB
    // Gives back half the reduction a full-scale signal would get: at amount 1, 0.5 * 0.875 * 30 =
    // 13.125 dB.
    const float makeUp = -0.5f * q * threshold;           // dB

    for (int i = 0; i < n; ++i)
    {
        const float v = compRamp.advance (on);
        // One detector for both channels keeps the stereo image still.
        const float x = std::fmax (std::fabs (left[i]), std::fabs (right[i]));
        const float k = x > compEnvelope ? kAttack : kRelease;
        compEnvelope = k * compEnvelope + (1.0f - k) * x;
        if (compEnvelope >= compHold)
        {
            compHold = compEnvelope;
            compHoldCount = hold;
        }
        else if (compHoldCount > 0)
        {
            --compHoldCount;
        }
        else
        {
            compHold += (compEnvelope - compHold) * holdRelease;
        }

        // The floor of -120 dB keeps silence from reaching the logarithm as zero.
        const float level = 20.0f * std::log10 (std::fmax (1.0e-6f, compHold));
        const float reduction = level > threshold ? q * (level - threshold) : 0.0f;
        const float gain = std::pow (10.0f, (makeUp - reduction) / 20.0f);
        const float g = 1.0f + v * (gain - 1.0f);
        left[i] *= g;
        right[i] *= g;
    }
}
} // namespace fx
