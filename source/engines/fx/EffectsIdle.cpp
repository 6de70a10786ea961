// The effect block at rest: its tails let go and its controls carried on over silence.
#include "engines/fx/Effects.h"

#include "engines/fx/FxMath.h"

#include <algorithm>
#include <cmath>

namespace fx
{
namespace
{
// n steps of advancePhase at once. Over a block the phase lands within a few units in
// the last place of a double of where the steps one by one take it; over hours of
// rest that stays far below what a float output can show.
void advancePhaseBy (double& phase, double step, int n) noexcept
{
    phase += step * n;
    phase -= std::floor (phase);
}

// A crossfade that has arrived: advancing it changes nothing.
bool settled (const Ramp& ramp, bool on) noexcept
{
    return on ? ramp.value >= 1.0f : ramp.value <= 0.0f;
}

// A smoothing x += (target - x) k that has come as close as it can: a step changes nothing.
bool arrived (float x, float target, float k) noexcept
{
    return x + (target - x) * k == x;
}

// Envelope levels this low give the same gains as none; at rest they are let go.
constexpr float kQuietLevel = 1.0e-6f;
} // namespace

void Effects::clearTails() noexcept
{
    clearLines();
    for (Biquad& section : ampFilters)
        section.reset();
    if (wahEnvelope < kQuietLevel)
        wahEnvelope = 0.0f;
    if (compEnvelope < kQuietLevel && compHold < kQuietLevel)
    {
        compEnvelope = compHold = 0.0f;
        compHoldCount = (int) (0.025 * sampleRate);
    }
}

void Effects::advanceIdle (int n) noexcept
{
    if (n <= 0)
        return;
    // As processModAndDelay: an effect set that is off and faded out stands still.
    if (params.mod1On || params.mod2On || params.dlyOn || mod1Ramp.value > 0.0f || mod2Ramp.value > 0.0f
        || dlyRamp.value > 0.0f)
    {
        idleModulation1 (n);
        idleModulation2 (n);
        idleDelay (n);
    }
    idleAmp (n);
    idleComp (n);
}

// processModulation1 on silence with its wah at rest.
void Effects::idleModulation1 (int n) noexcept
{
    const double sr = sampleRate;
    const double phaseStep = clampTo (params.mod1Rate, 0.01f, 20.0f) / sr;
    const bool on = params.mod1On;
    if (! on && mod1Ramp.value <= 0.0f)
    {
        advancePhaseBy (mod1Phase, phaseStep, n);
        return;
    }
    const int type = params.mod1Type;
    const float narrowRate = clampTo (params.mod1Rate, 0.1f, 12.0f);
    const double ringStep = (25.0 + 80.0 * narrowRate) / sr;
    if (settled (mod1Ramp, on) && ! (type == 4 && wahEnvelope != 0.0f))
    {
        if (mod1Ramp.value > 0.0f && type == 2)
            advancePhaseBy (ringPhase, ringStep, n);
        advancePhaseBy (mod1Phase, phaseStep, n);
        return;
    }
    const auto envelopeK = (float) (1.0 - std::exp (-4.0 * narrowRate / sr));
    for (int j = 0; j < n; ++j)
    {
        const float v = mod1Ramp.advance (on);
        if (v > 0.0f)
        {
            if (type == 2)
                advancePhase (ringPhase, ringStep);
            else if (type == 4)
                wahEnvelope += (0.0f - wahEnvelope) * (0.0f > wahEnvelope ? 20.0f * envelopeK : envelopeK);
        }
        advancePhase (mod1Phase, phaseStep);
    }
}

// processModulation2 on silence with its lines and recursions at rest.
void Effects::idleModulation2 (int n) noexcept
{
    const double sr = sampleRate;
    const double invSrDouble = 1.0 / sr;
    const bool on = params.mod2On;
    const double phaseStep = clampTo (params.mod2Rate, 0.02f, 10.0f) / sr;
    const double ensembleStep = 6.0 / sr;
    const float spinTarget = clampTo (params.mod2Rate, 0.05f, 10.0f);
    const int length = (int) modLine[0].size();
    if (length <= 0)
        return;

    if (settled (mod2Ramp, on) && arrived (spinSpeed, spinTarget, 0.00002f))
    {
        advancePhaseBy (ensemblePhase, ensembleStep, n);
        advancePhaseBy (mod2Phase, phaseStep, n);
        advancePhaseBy (spinPhase, spinSpeed * invSrDouble, n);
        modWrite = (int) ((modWrite + (long long) n) % length);
        return;
    }
    for (int j = 0; j < n; ++j)
    {
        mod2Ramp.advance (on);
        advancePhase (ensemblePhase, ensembleStep);
        advancePhase (mod2Phase, phaseStep);
        spinSpeed += (spinTarget - spinSpeed) * 0.00002f;
        advancePhase (spinPhase, spinSpeed * invSrDouble);
        if (++modWrite >= length)
            modWrite = 0;
    }
}

// processDelay on silence with its lines empty.
void Effects::idleDelay (int n) noexcept
{
    const float time = clampTo (params.dlyTime, 0.01f, 1.99f);
    const float kTime = rateConstants().dlyTime;
    const bool on = params.dlyOn;
    const int length = (int) dlyLine[0].size();
    if (length <= 0)
        return;

    if (settled (dlyRamp, on) && arrived (dlyTimeNow, time, kTime))
    {
        dlyWrite = (int) ((dlyWrite + (long long) n) % length);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        dlyTimeNow += (time - dlyTimeNow) * kTime;
        dlyRamp.advance (on);
        if (++dlyWrite >= length)
            dlyWrite = 0;
    }
}

// processAmp's choice of model and its crossfade; its sections rest at zero.
void Effects::idleAmp (int n) noexcept
{
    const bool on = params.ampType != 0;
    if (ampModelForBlock() == 0)
        return;
    if (settled (ampRamp, on))
        return;
    for (int j = 0; j < n; ++j)
        ampRamp.advance (on);
}

// processComp's detector on silence.
void Effects::idleComp (int n) noexcept
{
    const bool on = params.compOn;
    if (! on && compRamp.value <= 0.0f)
        return;
    const double sr = sampleRate;
    const int hold = (int) (0.025 * sr);
    if (settled (compRamp, on) && compEnvelope == 0.0f && compHold == 0.0f && compHoldCount == hold)
        return;
    const auto& constants = rateConstants();
    const float kAttack = constants.compAttack[params.compFast ? 1 : 0];
    const float kRelease = constants.compRelease[params.compFast ? 1 : 0];
    const float holdRelease = constants.compHoldRelease;
    for (int j = 0; j < n; ++j)
    {
        compRamp.advance (on);
        const float x = 0.0f;
        const float k = x > compEnvelope ? kAttack : kRelease;
        compEnvelope = k * compEnvelope + (1.0f - k) * x;
        if (compEnvelope >= compHold)
        {
            compHold = compEnvelope;
            compHoldCount = hold;
        }
        else if (compHoldCount > 0)
            --compHoldCount;
        else
            compHold += (compEnvelope - compHold) * holdRelease;
    }
}
} // namespace fx
