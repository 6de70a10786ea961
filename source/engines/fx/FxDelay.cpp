// The stereo and ping-pong delay with damped feedback.
#include "engines/fx/Effects.h"

#include "engines/fx/FxMath.h"

namespace fx
{
void Effects::processDelay (float* left, float* right, int n)
{
    const double sr = sampleRate;
    const float time = clampTo (params.dlyTime, 0.01f, 1.99f); // seconds
    const float fb = clampTo (params.dlyFb, 0.0f, 0.95f);
    const float mix = clampTo (params.dlyMix, 0.0f, 1.0f);
    const auto& constants = rateConstants();
    const float kTime = constants.dlyTime;
    const float kDamp = constants.dlyDamp;
    const bool on = params.dlyOn;
    const bool ping = params.dlyPing;
    float* lineL = dlyLine[0].data();
    float* lineR = dlyLine[1].data();
    const int length = (int) dlyLine[0].size();
    const auto size = (double) length;

    Ramp ramp = dlyRamp;
    int write = dlyWrite;
    float timeNow = dlyTimeNow, dampL = dlyDamp[0], dampR = dlyDamp[1];
    for (int i = 0; i < n; ++i)
    {
        timeNow += (time - timeNow) * kTime;
        const float v = ramp.advance (on);
        // Both lines are read at the same place: find it once.
        double pos = write - (double) timeNow * sr;
        if (pos < 0.0)
            pos += size;
        if (! (pos >= 0.0 && pos < size))
        {
            pos -= std::floor (pos / size) * size;
            if (! (pos >= 0.0 && pos < size))
                pos = 0.0;
        }
        const int at = (int) pos;
        const int next = at + 1 < length ? at + 1 : 0;
        const auto frac = (float) (pos - (double) at);
        dampL += (lineL[at] + (lineL[next] - lineL[at]) * frac - dampL) * kDamp;
        dampR += (lineR[at] + (lineR[next] - lineR[at]) * frac - dampR) * kDamp;

        const float L = left[i], R = right[i];
        // Switching off only stops new input; what is in the lines keeps repeating.
        if (ping)
        {
            // Mono in on the left; each echo crosses to the other side.
            lineL[write] = v * (L + R) * 0.5f + fb * dampR;
            lineR[write] = fb * dampL;
        }
        else
        {
            lineL[write] = v * L + fb * dampL;
            lineR[write] = v * R + fb * dampR;
        }
        if (++write >= length)
            write = 0;

        left[i] = L + mix * dampL;
        right[i] = R + mix * dampR;
    }
    dlyRamp = ramp;
    dlyWrite = write;
    dlyTimeNow = timeNow;
    dlyDamp[0] = dampL;
    dlyDamp[1] = dampR;
}
} // namespace fx
