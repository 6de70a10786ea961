// Modulation 1 (tremolo family) and modulation 2 (chorus family) of the effect block.

// The control-value passes below vectorise only if the compiler may assume that float
// operations do not trap (clang's default).
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif

#include "engines/fx/Effects.h"

#include "engines/dsp/FastMath.h"
#include "engines/fx/FxMath.h"
#include "engines/dsp/Stereo.h"

namespace fx
{
namespace fm = fastmath;

namespace
{
    // Resonant state-variable wah coefficient: position p 0..1 puts its peak at
    // 350 Hz .. about 3447 Hz; g = 2 sin(pi f / sr).
    float wahCoefficient (float p, float invSr) noexcept
    {
        const float f = 350.0f * fm::exp (3.3f * 0.693147180559945309f * p);
        return 2.0f * fm::sinUnit (std::min (0.5f * f * invSr, 1.0f));
    }

    struct Wah
    {
        StereoPair low, band;

        StereoPair process (StereoPair x, float g) noexcept
        {
            band = band + g * (x - low - 0.22f * band);
            low = low + g * band;
            return 0.25f * x + 1.6f * band;
        }
    };

    // out := x + v (x gain - x) where v > 0, untouched where v is 0.
    void applyGains (float* left, float* right, const float* gainL, const float* gainR, const float* v, int m) noexcept
    {
        for (int j = 0; j < m; ++j)
        {
            const float L = left[j], R = right[j];
            const float mixedL = L + v[j] * (L * gainL[j] - L);
            const float mixedR = R + v[j] * (R * gainR[j] - R);
            left[j] = v[j] > 0.0f ? mixedL : L;
            right[j] = v[j] > 0.0f ? mixedR : R;
        }
    }

    // The per-sample part of modulation 2 over one chunk: the bypass keeps recording
    // into the lines; otherwise wet (sample, x) gives the effect's pair of samples and
    // may write the lines at `write`.
    template <typename Wet>
    void runModulation2 (int m, const float* v, bool on, int& write, int length, float* const* lines, float* const* io, Wet&& wet)
    {
        for (int j = 0; j < m; ++j)
        {
            const float xl = io[0][j], xr = io[1][j];
            if (! on && v[j] <= 0.0f)
            {
                lines[0][write] = xl;
                lines[1][write] = xr;
            }
            else
            {
                const StereoPair y = wet (j, stereo (xl, xr));
                io[0][j] = xl + v[j] * (y[0] - xl);
                io[1][j] = xr + v[j] * (y[1] - xr);
            }
            if (++write >= length)
                write = 0;
        }
    }

    // A kind that runs each channel on its own (its own line and state), left first;
    // the channels are spelled out so that their states become registers.
    template <typename Channel>
    auto perChannel (Channel&& channel)
    {
        return [&channel] (int j, StereoPair x) {
            const float l = channel (0, j, x[0]);
            const float r = channel (1, j, x[1]);
            return stereo (l, r);
        };
    }

    // First-order all-pass y = a u + s; s := u - a y, on both channels.
    StereoPair allPass (StereoPair u, StereoPair a, StereoPair& s) noexcept
    {
        const StereoPair y = a * u + s;
        s = u - a * y;
        return y;
    }
} // namespace

void Effects::processModulation1 (float* left, float* right, int n)
{
    const double sr = sampleRate;
    const double phaseStep = clampTo (params.mod1Rate, 0.01f, 20.0f) / sr;
    const bool on = params.mod1On;

    if (! on && mod1Ramp.value <= 0.0f)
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
    const auto envelopeK = (float) (1.0 - std::exp (-4.0 * narrowRate / sr));
    const auto invSr = (float) (1.0 / sr);
    const float fixedWahG = wahCoefficient (amount, invSr);

    Ramp ramp = mod1Ramp;
    double phase = mod1Phase, ring = ringPhase;
    float envelope = wahEnvelope;
    Wah wah { stereo (wahLow[0], wahLow[1]), stereo (wahBand[0], wahBand[1]) };

    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min (kChunk, n - start);
        float* L = left + start;
        float* R = right + start;
        float v[kChunk], cycles[kChunk], gainL[kChunk], gainR[kChunk];

        // Serial pass: crossfade, oscillator positions, and what depends on the past.
        for (int j = 0; j < m; ++j)
        {
            v[j] = ramp.advance (on);
            cycles[j] = (float) phase;
            if (v[j] > 0.0f)
            {
                if (type == 2)
                {
                    cycles[j] = (float) ring; // the carrier, not the oscillator
                    advancePhase (ring, ringStep);
                }
                else if (type == 4)
                {
                    // The pedal follows the level, rising 20 times faster than it falls.
                    const float e = std::max (std::fabs (L[j]), std::fabs (R[j]));
                    envelope += (e - envelope) * (e > envelope ? 20.0f * envelopeK : envelopeK);
                    cycles[j] = std::min (6.0f * envelope * (amount + 0.3f), 1.0f); // pedal position
                }
            }
            advancePhase (phase, phaseStep);
        }

        switch (type)
        {
            case 1: // Pan: the two gains swing in opposite phase
                for (int j = 0; j < m; ++j)
                {
                    const float s = fm::sinUnit (cycles[j]);
                    gainL[j] = 1.0f - amount * (1.0f + s) * 0.5f;
                    gainR[j] = 1.0f - amount * (1.0f - s) * 0.5f;
                }
                applyGains (L, R, gainL, gainR, v, m);
                break;
            case 2: // Ring Mod
                for (int j = 0; j < m; ++j)
                    gainL[j] = 1.0f - amount + amount * fm::sinUnit (cycles[j]);
                applyGains (L, R, gainL, gainL, v, m);
                break;
            case 3: // Wah: the amount is the pedal position; the rate is not used
            case 4: // Auto-Wah
                for (int j = 0; j < m; ++j)
                    gainL[j] = type == 4 ? wahCoefficient (cycles[j], invSr) : fixedWahG;
                for (int j = 0; j < m; ++j)
                    if (v[j] > 0.0f)
                    {
                        const float xl = L[j], xr = R[j];
                        const StereoPair y = wah.process (stereo (xl, xr), gainL[j]);
                        L[j] = xl + v[j] * (y[0] - xl);
                        R[j] = xr + v[j] * (y[1] - xr);
                    }
                break;
            case 5: // Pump: drops at the start of each cycle, recovers along a power curve
                for (int j = 0; j < m; ++j)
                    gainL[j] = 1.0f - amount * (1.0f - fm::pow (cycles[j], 0.6f));
                applyGains (L, R, gainL, gainL, v, m);
                break;
            default: // Tremolo
                for (int j = 0; j < m; ++j)
                    gainL[j] = 1.0f - amount * (1.0f + fm::sinUnit (cycles[j])) * 0.5f;
                applyGains (L, R, gainL, gainL, v, m);
                break;
        }
    }

    mod1Ramp = ramp;
    mod1Phase = phase;
    ringPhase = ring;
    wahEnvelope = envelope;
    for (int c = 0; c < 2; ++c)
    {
        wahLow[c] = wah.low[c];
        wahBand[c] = wah.band[c];
    }
}

void Effects::processModulation2 (float* left, float* right, int n)
{
    const double sr = sampleRate;
    const auto srf = (float) sr;
    const double invSrDouble = 1.0 / sr;
    const auto invSr = (float) (1.0 / sr);
    const int type = params.mod2Type < 0 || params.mod2Type > 5 ? 0 : params.mod2Type; // unknown kinds play as chorus
    const bool on = params.mod2On;
    const double phaseStep = clampTo (params.mod2Rate, 0.02f, 10.0f) / sr;
    const double ensembleStep = 6.0 / sr;
    const float spinTarget = clampTo (params.mod2Rate, 0.05f, 10.0f);
    const float amount = clampTo (params.mod2Amt, 0.0f, 1.0f);
    const float chorusDepth = 0.8f * amount + 0.2f;
    const float flangerFb = 0.6f * amount + 0.2f;
    const float phaserFb = 0.4f * amount + 0.3f;
    const float phaserWet = 0.6f * amount + 0.4f;
    const float vibeDepth = 0.7f * amount + 0.3f; // also the ensemble's and the spin's
    const float spinAmDepth = 0.35f * amount;
    const bool flanger = type == 1;
    const float base = flanger ? 0.0025f : 0.012f; // seconds
    const float depth = flanger ? 0.002f : 0.006f;  // seconds
    const int length = (int) modLine[0].size();
    float* lines[2] = { modLine[0].data(), modLine[1].data() };

    Ramp ramp = mod2Ramp;
    int write = modWrite;
    double phase = mod2Phase, ensemble = ensemblePhase, spin = spinPhase;
    float speed = spinSpeed;
    float flangerLast[2] = { flangerFeedback[0], flangerFeedback[1] };
    StereoPair phaserLast = stereo (phaserFeedback[0], phaserFeedback[1]);
    StereoPair phaser[6], vibe[4];
    for (int s = 0; s < 6; ++s)
        phaser[s] = stereo (phaserState[0][s], phaserState[1][s]);
    for (int s = 0; s < 4; ++s)
        vibe[s] = stereo (vibeState[0][s], vibeState[1][s]);

    for (int start = 0; start < n; start += kChunk)
    {
        const int m = std::min (kChunk, n - start);
        float* io[2] = { left + start, right + start };
        float v[kChunk];
        // Per channel: oscillator positions in cycles (0..1), then the values derived
        // from them; the ensemble uses three of each, the vibe four coefficients.
        float cyc[2][3][kChunk], fastCyc[3][kChunk], val[2][4][kChunk];

        // Serial pass: crossfade and oscillators; none of it depends on the signal.
        for (int j = 0; j < m; ++j)
        {
            v[j] = ramp.advance (on);
            for (int c = 0; c < 2; ++c)
            {
                const double offset = c == 1 ? 0.25 : 0.0; // right channel a quarter cycle on
                if (type == 4)
                {
                    const double o = c == 1 ? 1.0 / 6.0 : 0.0;
                    for (int k = 0; k < 3; ++k)
                        cyc[c][k][j] = (float) wrapCycles (o + phase + k / 3.0);
                }
                else if (type == 5)
                {
                    cyc[c][0][j] = (float) wrapCycles (offset + spin);
                    cyc[c][1][j] = (float) wrapCycles (offset + spin + 0.25); // for the cosine
                }
                else
                {
                    cyc[c][0][j] = (float) wrapCycles (offset + phase);
                }
            }
            if (type == 4)
                for (int k = 0; k < 3; ++k)
                    fastCyc[k][j] = (float) wrapCycles (ensemble + k / 3.0);

            advancePhase (ensemble, ensembleStep);
            advancePhase (phase, phaseStep);
            // Time constant 50000 samples: the rotor speeds up and slows down gradually.
            speed += (spinTarget - speed) * 0.00002f;
            advancePhase (spin, speed * invSrDouble);
        }

        // Vector pass: delays in samples, all-pass coefficients, gains.
        for (int c = 0; c < 2; ++c)
            switch (type)
            {
                case 2: // Phaser: sweep 200..3000 Hz
                    for (int j = 0; j < m; ++j)
                    {
                        const float y = (fm::sinUnit (cyc[c][0][j]) + 1.0f) * 0.5f;
                        const float f = 200.0f * fm::exp (2.70805020110221007f * y); // 200 * 15^y
                        val[c][0][j] = fm::allPassCoefficient (f * invSr);
                    }
                    break;
                case 3: // Vibe: four stages spread over the spectrum
                {
                    static constexpr float vibeBase[4] = { 90.0f, 207.0f, 459.0f, 990.0f };
                    for (int j = 0; j < m; ++j)
                    {
                        const float q = fm::pow ((fm::sinUnit (cyc[c][0][j]) + 1.0f) * 0.5f, 1.8f);
                        const float k = 1.0f + 3.0f * q * vibeDepth;
                        for (int s = 0; s < 4; ++s)
                            val[c][s][j] = fm::allPassCoefficient (std::min (vibeBase[s] * k, 0.4f * srf) * invSr);
                    }
                    break;
                }
                case 4: // Ensemble: three voices, slow sweep plus a fixed 6 Hz vibrato
                    for (int k = 0; k < 3; ++k)
                        for (int j = 0; j < m; ++j)
                        {
                            const float fast = 0.0004f * fm::sinUnit (fastCyc[k][j]);
                            val[c][k][j] = ((0.003f * fm::sinUnit (cyc[c][k][j]) + fast) * vibeDepth + 0.008f) * srf;
                        }
                    break;
                case 5: // Spin: the rotor's Doppler delay and its amplitude change
                    for (int j = 0; j < m; ++j)
                    {
                        val[c][0][j] = (0.0006f * fm::sinUnit (cyc[c][0][j]) * vibeDepth + 0.0012f) * srf;
                        val[c][1][j] = 1.0f - spinAmDepth * (1.0f + fm::sinUnit (cyc[c][1][j])) * 0.5f;
                    }
                    break;
                default: // Chorus or Flanger
                    for (int j = 0; j < m; ++j)
                        val[c][0][j] = (base + (fm::sinUnit (cyc[c][0][j]) + 1.0f) * 0.5f * depth * chorusDepth) * srf;
                    break;
            }

        // Serial pass: lines and filter recursions.
        switch (type)
        {
            case 2:
                runModulation2 (m, v, on, write, length, lines, io, [&] (int j, StereoPair x) {
                    const StereoPair a = stereo (val[0][0][j], val[1][0][j]);
                    StereoPair u = x + phaserLast * phaserFb;
                    for (StereoPair& s : phaser)
                        u = allPass (u, a, s);
                    phaserLast = u;
                    return (x + u * phaserWet) * 0.5f;
                });
                break;
            case 3:
                runModulation2 (m, v, on, write, length, lines, io, [&] (int j, StereoPair x) {
                    StereoPair u = x;
                    for (int s = 0; s < 4; ++s)
                        u = allPass (u, stereo (val[0][s][j], val[1][s][j]), vibe[s]);
                    return (x + u) * 0.55f;
                });
                break;
            case 4:
                runModulation2 (m, v, on, write, length, lines, io, perChannel ([&] (int c, int j, float x) {
                    float sum = 0.0f;
                    for (int k = 0; k < 3; ++k)
                        sum += readLine (lines[c], length, write - (double) val[c][k][j]);
                    lines[c][write] = x;
                    return 0.6f * x + 0.33f * sum;
                }));
                break;
            case 5:
                runModulation2 (m, v, on, write, length, lines, io, perChannel ([&] (int c, int j, float x) {
                    const float wet = readLine (lines[c], length, write - (double) val[c][0][j]) * val[c][1][j];
                    lines[c][write] = x;
                    return wet;
                }));
                break;
            default:
                runModulation2 (m, v, on, write, length, lines, io, perChannel ([&] (int c, int j, float x) {
                    const float y = readLine (lines[c], length, write - (double) val[c][0][j]);
                    float wet;
                    if (flanger)
                    {
                        lines[c][write] = x + flangerLast[c] * flangerFb;
                        wet = (x + y) * 0.5f;
                    }
                    else
                    {
                        lines[c][write] = x;
                        wet = 0.75f * x + 0.55f * y;
                    }
                    flangerLast[c] = y;
                    return wet;
                }));
                break;
        }
    }

    mod2Ramp = ramp;
    modWrite = write;
    mod2Phase = phase;
    ensemblePhase = ensemble;
    spinPhase = spin;
    spinSpeed = speed;
    for (int c = 0; c < 2; ++c)
    {
        flangerFeedback[c] = flangerLast[c];
        phaserFeedback[c] = phaserLast[c];
        for (int s = 0; s < 6; ++s)
            phaserState[c][s] = phaser[s][c];
        for (int s = 0; s < 4; ++s)
            vibeState[c][s] = vibe[s][c];
    }
}
} // namespace fx
