/*
 * Two stereo modulation stages that rewrite a block in place, one sample at a time. The first
 * works by gain changes, a ring carrier or a resonant filter; the second uses all-pass chains or
 * short swept delays read from modLine. In both, the wet signal is blended with the dry one by a
 * ramp value, so on/off switching fades rather than clicks. Phases, filter states and the write
 * index live in the object and carry over from block to block, while the clamped settings and step
 * sizes are worked out once at the top of a call.
 */
#include "engines/Effects.h"

#include "engines/FxMath.h"

namespace fx
{
namespace
{
    // Resonant state-variable wah: position p 0..1 puts its peak at 350 Hz .. about 3447 Hz.
    float wahCoefficient (float p, double sr) noexcept
    {
        const float f = 350.0f * std::exp2 (3.3f * p);
        // This tuning matches the update order in wah, so the peak lands on f itself. At 44100 Hz,
        // p = 0 gives about 0.050 and p = 1 about 0.486.
        return 2.0f * std::sin ((float) (kPi * f / sr));
    }

    // One step of the filter; low and band are the caller's state, one pair per channel. The
    // damping of 0.22 lets band reach about 1 / 0.22 = 4.5 times the input at the peak.
    float wah (float x, float g, float& low, float& band) noexcept
    {
        band = band + g * (x - low - 0.22f * band);
        // Uses the band value just updated, not the previous one; swapping or decoupling these two
        // updates would detune the filter and can make it unstable.
        low = low + g * band;
        return 0.25f * x + 1.6f * band;
    }

    // Coefficient of a first-order all-pass y = a u + s; s := u - a y with its
    // 90 degree point at f Hz.
    float allPassCoefficient (float f, double sr) noexcept
    {
        // The tangent has a pole at half the sample rate, so f must stay below that. At a quarter
        // of the sample rate t is 1 and the coefficient 0; lower frequencies move it towards -1.
        const float t = std::tan ((float) (kPi * f / sr));
        return (t - 1.0f) / (t + 1.0f);
    }

    float allPass (float u, float a, float& s) noexcept
    {
        // The output needs the old state and the new state needs this output, so the order is
        // fixed. Gain is 1 at every frequency; only the phase turns.
        const float y = a * u + s;
        s = u - a * y;
        return y;
    }

    // Multiplies in double before narrowing, and accepts phases above 1, so callers can add
    // channel and voice offsets without wrapping.
    float sinOfCycles (double cycles) noexcept { return std::sin ((float) (kTwoPi * cycles)); }
} // namespace

// First slot: computes a wet pair per sample from the chosen type, then crossfades it against the
// input with mod1Ramp.
void Effects::processModulation1 (float* left, float* right, int n)
{
    const double sr = sampleRate;
    const double phaseStep = clampTo (params.mod1Rate, 0.01f, 20.0f) / sr;

    // Both tests are needed: with the switch alone, the fade-out would be cut off at the start of
    // the next block.
    if (! params.mod1On && mod1Ramp.value <= 0.0f)
    {
        // Bypassed: only the oscillator keeps turning.
        for (int i = 0; i < n; ++i)
            advancePhase (mod1Phase, phaseStep);
        return;
    }

    const int type = params.mod1Type;
    const float amount = clampTo (params.mod1Amt, 0.0f, 1.0f);
    // Ring Mod and Auto-Wah use a narrower rate range of their own.
    const float narrowRate = clampTo (params.mod1Rate, 0.1f, 12.0f);
    const double ringStep = (25.0 + 80.0 * narrowRate) / sr; // carrier 33..985 Hz
    // The envelope's fall has a time constant of 1 / (4 * rate) seconds, so 250 ms at a rate of 1.
    // Even at the top rate of 12 and 44100 Hz, 20 times this is about 0.022, well below the 1 at
    // which it would overshoot.
    const auto envelopeK = (float) (1.0 - std::exp (-4.0 * narrowRate / sr));
    const float fixedWahG = wahCoefficient (amount, sr);

    for (int i = 0; i < n; ++i)
    {
        const float v = mod1Ramp.advance (params.mod1On);
        // At zero the input is left untouched and the filter and ring states stand still.
        if (v > 0.0f)
        {
            const float L = left[i], R = right[i];
            float wetL, wetR;
            switch (type)
            {
                case 1: // Pan: the two gains swing in opposite phase
                {
                    const float s = sinOfCycles (mod1Phase);
                    // With amount 1 and s = 1 the left is silent and the right at full level; at s
                    // = 0 both are at one half.
                    wetL = L * (1.0f - amount * (1.0f + s) * 0.5f);
                    wetR = R * (1.0f - amount * (1.0f - s) * 0.5f);
                    break;
                }
                case 2: // Ring Mod
                {
                    const float w = sinOfCycles (ringPhase);
                    advancePhase (ringPhase, ringStep);
                    // Amount 0 gives a constant gain of 1, amount 1 the bare carrier from -1 to 1.
                    const float gain = 1.0f - amount + amount * w;
                    wetL = L * gain;
                    wetR = R * gain;
                    break;
                }
                case 3: // Wah: the amount is the pedal position; the rate is not used
                    wetL = wah (L, fixedWahG, wahLow[0], wahBand[0]);
                    wetR = wah (R, fixedWahG, wahLow[1], wahBand[1]);
                    break;
                case 4: // Auto-Wah: the pedal follows the level, rising 20 times faster than it falls
                {
                    // The louder channel drives one shared envelope, so both filters move together
                    // and the stereo image holds still.
                    const float e = std::fmax (std::fabs (L), std::fabs (R));
                    wahEnvelope += (e - wahEnvelope) * (e > wahEnvelope ? 20.0f * envelopeK : envelopeK);
                    // The cap holds the peak at the top of the wah's range. At amount 1 the factor
                    // is 7.8, so an envelope of about 0.13 already reaches it.
                    const float p = std::fmin (6.0f * wahEnvelope * (amount + 0.3f), 1.0f);
                    const float g = wahCoefficient (p, sr);
                    wetL = wah (L, g, wahLow[0], wahBand[0]);
                    wetR = wah (R, g, wahLow[1], wahBand[1]);
                    break;
                }
                case 5: // Pump: drops at the start of each cycle, recovers along a power curve
                {
                    // At phase 0 the gain is 1 - amount; halfway through, 0.5^0.6 is about 0.66.
                    // The phase must not be negative, or the power is not a number.
                    const float gain = 1.0f - amount * (1.0f - std::pow ((float) mod1Phase, 0.6f));
                    wetL = L * gain;
                    wetR = R * gain;
                    break;
                }
                default: // Tremolo
                {
                    const float gain = 1.0f - amount * (1.0f + sinOfCycles (mod1Phase)) * 0.5f;
                    wetL = L * gain;
                    wetR = R * gain;
                    break;
                }
            }
            left[i] = L + v * (wetL - L);
            right[i] = R + v * (wetR - R);
        }
        advancePhase (mod1Phase, phaseStep);
    }
}

// Second slot: handles the channels one after the other within a sample. Both share one write
// index, which therefore moves on after the pair is done.
void Effects::processModulation2 (float* left, float* right, int n)
{
    const double sr = sampleRate;
    const int type = params.mod2Type;
    const bool on = params.mod2On;
    const double phaseStep = clampTo (params.mod2Rate, 0.02f, 10.0f) / sr;
    const double ensembleStep = 6.0 / sr;
    const float spinTarget = clampTo (params.mod2Rate, 0.05f, 10.0f);
    const float amount = clampTo (params.mod2Amt, 0.0f, 1.0f);
    const float chorusDepth = 0.8f * amount + 0.2f;
    // Ranges from 0.2 to 0.8; staying below 1 is what makes the flanger's repeats die away.
    const float flangerFb = 0.6f * amount + 0.2f;
    const float phaserFb = 0.4f * amount + 0.3f;
    const float phaserWet = 0.6f * amount + 0.4f;
    const float vibeDepth = 0.7f * amount + 0.3f; // also the ensemble's and the spin's
    const float spinAmDepth = 0.35f * amount;
    const auto srf = (float) sr;
    const int length = (int) modLine[0].size();
    static constexpr float vibeBase[4] = { 90.0f, 207.0f, 459.0f, 990.0f };

    for (int i = 0; i < n; ++i)
    {
        const float v = mod2Ramp.advance (on);
        if (! on && v <= 0.0f)
        {
            // Bypassed, but the lines keep recording so a later switch-on finds them full.
            modLine[0][(size_t) modWrite] = left[i];
            modLine[1][(size_t) modWrite] = right[i];
        }
        else
        {
            // The fast vibrato is common to both channels, so it is computed once per sample, and
            // just for the ensemble.
            float fast[3] {};
            if (type == 4)
                for (int k = 0; k < 3; ++k)
                    fast[k] = 0.0004f * sinOfCycles (ensemblePhase + k / 3.0);

            float* io[2] = { left + i, right + i };
            for (int c = 0; c < 2; ++c)
            {
                std::vector<float>& line = modLine[c];
                float& out = *io[c];
                const float x = out;
                const double offset = c == 1 ? 0.25 : 0.0; // right channel a quarter cycle on
                float wet;
                switch (type)
                {
                    case 2: // Phaser: six all-pass stages with feedback, 200..3000 Hz
                    {
                        const float lfo = sinOfCycles (offset + mod2Phase);
                        const float f = 200.0f * std::pow (15.0f, (lfo + 1.0f) * 0.5f);
                        const float a = allPassCoefficient (f, sr);
                        // The feedback is the chain's output from the previous sample. The chain
                        // has unity gain and phaserFb is at most 0.7, so the loop decays.
                        float u = x + phaserFeedback[c] * phaserFb;
                        for (float& s : phaserState[c])
                            u = allPass (u, a, s);
                        phaserFeedback[c] = u;
                        wet = (x + u * phaserWet) * 0.5f;
                        break;
                    }
                    case 3: // Vibe: four all-pass stages spread over the spectrum
                    {
                        const float lfo = sinOfCycles (offset + mod2Phase);
                        // The exponent keeps the sweep longer in its low part: at the middle of
                        // the cycle q is about 0.29, not 0.5. At full depth that makes k about
                        // 1.86 and moves the 90 Hz stage to about 167 Hz.
                        const float q = std::pow ((lfo + 1.0f) * 0.5f, 1.8f);
                        const float k = 1.0f + 3.0f * q * vibeDepth;
                        float u = x;
                        // The limit of 0.4 times the sample rate keeps the stages clear of the
                        // tangent's pole in allPassCoefficient.
                        for (int s = 0; s < 4; ++s)
                            u = allPass (u, allPassCoefficient (std::fmin (vibeBase[s] * k, 0.4f * srf), sr), vibeState[c][s]);
                        wet = (x + u) * 0.55f;
                        break;
                    }
                    case 4: // Ensemble: three voices, slow sweep plus a fixed 6 Hz vibrato
                    {
                        // Half the spacing between voices, so the six slow sweeps of the two
                        // channels are spread evenly over the cycle.
                        const double ensembleOffset = c == 1 ? 1.0 / 6.0 : 0.0;
                        float sum = 0.0f;
                        for (int k = 0; k < 3; ++k)
                        {
                            const float slow = sinOfCycles (ensembleOffset + mod2Phase + k / 3.0);
                            // At full depth the delay runs from 4.6 to 11.4 ms, so it stays
                            // positive whatever the two sweeps do.
                            const double d = ((0.003f * slow + fast[k]) * vibeDepth + 0.008f) * sr;
                            sum += readLine (line, modWrite - d);
                        }
                        line[(size_t) modWrite] = x;
                        wet = 0.6f * x + 0.33f * sum;
                        break;
                    }
                    case 5: // Spin: a rotor's Doppler shift and amplitude change
                    {
                        const auto angle = (float) (kTwoPi * (offset + spinPhase));
                        // At full depth the delay swings between 0.6 and 1.8 ms.
                        const double d = (0.0006f * std::sin (angle) * vibeDepth + 0.0012f) * sr;
                        const float y = readLine (line, modWrite - d);
                        line[(size_t) modWrite] = x;
                        // The cosine is the slope of the delay: the level is lowest while the
                        // delay grows fastest, which is also where the pitch is lowest.
                        wet = y * (1.0f - spinAmDepth * (1.0f + std::cos (angle)) * 0.5f);
                        break;
                    }
                    default: // Chorus (0 and unknown kinds) or Flanger (1)
                    {
                        const bool flanger = type == 1;
                        const float base = flanger ? 0.0025f : 0.012f; // seconds
                        const float depth = flanger ? 0.002f : 0.006f;  // seconds
                        const float lfo = sinOfCycles (offset + mod2Phase);
                        // At full depth this gives 12 to 18 ms for the chorus and 2.5 to 4.5 ms
                        // for the flanger.
                        const double d = (base + (lfo + 1.0f) * 0.5f * depth * chorusDepth) * sr;
                        const float y = readLine (line, modWrite - d);
                        if (flanger)
                        {
                            // Records the input plus the previous delayed sample, which is why
                            // flangerFeedback is updated after this.
                            line[(size_t) modWrite] = x + flangerFeedback[c] * flangerFb;
                            wet = (x + y) * 0.5f;
                        }
                        else
                        {
                            line[(size_t) modWrite] = x;
                            wet = 0.75f * x + 0.55f * y;
                        }
                        flangerFeedback[c] = y;
                        break;
                    }
                }
                out = x + v * (wet - x);
            }
        }

        if (++modWrite >= length)
            modWrite = 0;
        advancePhase (ensemblePhase, ensembleStep);
        advancePhase (mod2Phase, phaseStep);
        // Time constant 50000 samples: the rotor speeds up and slows down gradually.
        spinSpeed += (spinTarget - spinSpeed) * 0.00002f;
        // The phase is summed from the current speed, so a changing speed bends the rotation
        // without a jump.
        advancePhase (spinPhase, spinSpeed / sr);
    }
}
} // namespace fx
