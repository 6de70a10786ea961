// The effect block's preparation, reset and the order of its calls.
#include "engines/fx/Effects.h"

#include "engines/fx/FxMath.h"

#include <algorithm>

namespace fx
{
void Effects::prepare (double rate)
{
    sampleRate = rate;
    // Longest reads: chorus 18 ms, delay 1.99 s; the 4 spare samples keep the
    // interpolation's upper neighbour inside the line.
    const auto modLength = (size_t) std::ceil (0.03 * rate) + 4;
    const auto dlyLength = (size_t) std::ceil (2.0 * rate) + 4;
    for (int c = 0; c < 2; ++c)
    {
        modLine[c].assign (modLength, 0.0f);
        dlyLine[c].assign (dlyLength, 0.0f);
    }
    const auto step = (float) (1.0 / (0.02 * rate)); // every crossfade takes 20 ms
    for (Ramp* ramp : { &mod1Ramp, &mod2Ramp, &dlyRamp, &compRamp, &ampRamp })
        ramp->step = step;
    reset();
}

const Effects::RateConstants& Effects::rateConstants() noexcept
{
    if (rateCache.rate != sampleRate)
    {
        const double sr = sampleRate;
        rateCache.rate = sr;
        // About 80 ms to follow a new delay time, which bends the pitch of the echoes on the way.
        rateCache.dlyTime = (float) (1.0 - std::exp (-1.0 / (0.08 * sr)));
        // One-pole low-pass at 4500 Hz in the echo path: each repeat is duller.
        rateCache.dlyDamp = (float) (1.0 - std::exp (-kTwoPi * 4500.0 / sr));
        for (int fast = 0; fast < 2; ++fast)
        {
            const double attack = fast ? 0.001 : 0.01; // seconds
            const double release = fast ? 0.08 : 0.25; // seconds
            rateCache.compAttack[fast] = (float) std::exp (-1.0 / (attack * sr));
            rateCache.compRelease[fast] = (float) std::exp (-1.0 / (release * sr));
        }
        rateCache.compHoldRelease = (float) (1.0 - std::exp (-1.0 / (0.005 * sr)));
    }
    return rateCache;
}

void Effects::clearLines() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (modLine[c].begin(), modLine[c].end(), 0.0f);
        std::fill (dlyLine[c].begin(), dlyLine[c].end(), 0.0f);
        flangerFeedback[c] = 0.0f;
        std::fill (std::begin (phaserState[c]), std::end (phaserState[c]), 0.0f);
        phaserFeedback[c] = 0.0f;
        wahLow[c] = wahBand[c] = 0.0f;
        std::fill (std::begin (vibeState[c]), std::end (vibeState[c]), 0.0f);
        dlyDamp[c] = 0.0f;
    }
}

void Effects::reset()
{
    clearLines();
    modWrite = 0;
    dlyWrite = 0;
    mod1Phase = mod2Phase = ringPhase = ensemblePhase = spinPhase = 0.0;
    wahEnvelope = 0.0f;
    for (Biquad& section : ampFilters)
        section.s1 = section.s2 = 0.0f;
    ampBuiltFor = -1;
    compHold = compEnvelope = 0.0f;
    compHoldCount = 0;

    // Nothing fades in after a reset: an effect that is on starts at full level.
    mod1Ramp.value = params.mod1On ? 1.0f : 0.0f;
    mod2Ramp.value = params.mod2On ? 1.0f : 0.0f;
    dlyRamp.value = params.dlyOn ? 1.0f : 0.0f;
    compRamp.value = params.compOn ? 1.0f : 0.0f;
    ampRamp.value = params.ampType != 0 ? 1.0f : 0.0f;

    // Limited to the times the delay can play: an unlimited time here would read
    // outside the line (or loop without end) until the smoothing caught up.
    dlyTimeNow = clampTo (params.dlyTime, 0.01f, 1.99f);
}

void Effects::processModAndDelay (float* left, float* right, int n)
{
    if (! isPrepared())
    {
        std::fill_n (left, n, 0.0f);
        std::fill_n (right, n, 0.0f);
        return;
    }

    // Off and faded out: buffer, lines and every state stay exactly as they are.
    if (! params.mod1On && ! params.mod2On && ! params.dlyOn
        && mod1Ramp.value <= 0.0f && mod2Ramp.value <= 0.0f && dlyRamp.value <= 0.0f)
        return;

    // The three effects share no state, so running each over the whole buffer in
    // turn gives the same samples as running them one after another per sample.
    processModulation1 (left, right, n);
    processModulation2 (left, right, n);
    processDelay (left, right, n);
}
} // namespace fx
