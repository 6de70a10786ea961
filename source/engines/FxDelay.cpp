#include "engines/Effects.h"

#include "engines/FxMath.h"

namespace fx
{
void Effects::processDelay (float* left, float* right, int n)
{
    const double sr = sampleRate;
    const float time = clampTo (params.dlyTime, 0.01f, 1.99f); // seconds
    const float fb = clampTo (params.dlyFb, 0.0f, 0.95f);
    const float mix = clampTo (params.dlyMix, 0.0f, 1.0f);
    // About 80 ms to follow a new time, which bends the pitch of the echoes on the way.
    const auto kTime = (float) (1.0 - std::exp (-1.0 / (0.08 * sr)));
    // One-pole low-pass at 4500 Hz in the echo path: each repeat is duller.
    const auto kDamp = (float) (1.0 - std::exp (-kTwoPi * 4500.0 / sr));
    const bool on = params.dlyOn;
    const bool ping = params.dlyPing;
    std::vector<float>& lineL = dlyLine[0];
    std::vector<float>& lineR = dlyLine[1];
    const int length = (int) lineL.size();

    for (int i = 0; i < n; ++i)
    {
        dlyTimeNow += (time - dlyTimeNow) * kTime;
        const float v = dlyRamp.advance (on);
        const double pos = dlyWrite - (double) dlyTimeNow * sr;
        dlyDamp[0] += (readLine (lineL, pos) - dlyDamp[0]) * kDamp;
        dlyDamp[1] += (readLine (lineR, pos) - dlyDamp[1]) * kDamp;

        const float L = left[i], R = right[i];
        // Switching off only stops new input; what is in the lines keeps repeating.
        if (ping)
        {
            // Mono in on the left; each echo crosses to the other side.
            lineL[(size_t) dlyWrite] = v * (L + R) * 0.5f + fb * dlyDamp[1];
            lineR[(size_t) dlyWrite] = fb * dlyDamp[0];
        }
        else
        {
            lineL[(size_t) dlyWrite] = v * L + fb * dlyDamp[0];
            lineR[(size_t) dlyWrite] = v * R + fb * dlyDamp[1];
        }
        if (++dlyWrite >= length)
            dlyWrite = 0;

        left[i] = L + mix * dlyDamp[0];
        right[i] = R + mix * dlyDamp[1];
    }
}
} // namespace fx
