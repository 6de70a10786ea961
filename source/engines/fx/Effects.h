// The effect block of every chain: modulations, delay, amp simulator and compressor.
#pragma once

#include "engines/dsp/Biquad.h"

#include <cmath>
#include <vector>

// The effect block of every effect chain: modulation 1 (tremolo family),
// modulation 2 (chorus family), a stereo or ping-pong delay, an amp simulator and a
// compressor, each switched on and off with its own 20 ms crossfade.
//
// The owner writes a complete `params` before every buffer and then calls, in this
// order, processModAndDelay, processAmp (its EQ, if any, goes here) and processComp.
// Everything except construction and prepare belongs to the audio thread; nothing
// after prepare allocates, locks or waits.
namespace fx
{
struct Params
{
    bool mod1On = false;
    int mod1Type = 0;       // 0 Tremolo, 1 Pan, 2 Ring Mod, 3 Wah, 4 Auto-Wah, 5 Pump
    float mod1Rate = 4.0f;  // Hz
    float mod1Amt = 0.5f;   // 0..1
    bool mod2On = false;
    int mod2Type = 0;       // 0 Chorus, 1 Flanger, 2 Phaser, 3 Vibe, 4 Ensemble, 5 Spin
    float mod2Rate = 0.6f;  // Hz
    float mod2Amt = 0.5f;   // 0..1
    bool dlyOn = false;
    float dlyTime = 0.35f;  // seconds
    float dlyFb = 0.35f;    // 0..0.95
    float dlyMix = 0.3f;    // level of the echoes added to the direct signal
    bool dlyPing = false;
    int ampType = 0;        // 0 Off, 1 Twin, 2 JC, 3 Small
    float ampDrive = 0.3f;  // 0..1
    bool compOn = false;
    float compAmt = 0.5f;   // 0..1
    bool compFast = false;
};

// On/off crossfade of one effect: value 0 is bypassed, 1 fully on.
struct Ramp
{
    float value = 0.0f;
    float step = 0.0f; // per sample; 1 / (20 ms in samples) once prepared

    float advance (bool on) noexcept
    {
        if (on)
            value = value + step < 1.0f ? value + step : 1.0f;
        else
            value = value - step > 0.0f ? value - step : 0.0f;
        return value;
    }
};

// The amp simulator's filter sections.
using Biquad = dsp::Biquad;

class Effects
{
public:
    static constexpr int kAmpSections = 4; // per channel: high-pass, two peaks, low-pass

    Effects() = default;

    // Sizes the lines for the rate and resets; the only call that allocates.
    void prepare (double rate);
    // Empties every line and filter state; an effect that is on starts at full level.
    void reset();

    // Before prepare there are no lines to read or write: each of these then leaves
    // the buffers silent.
    void processModAndDelay (float* left, float* right, int n);
    void processAmp (float* left, float* right, int n);
    void processComp (float* left, float* right, int n);

    // At rest (EffectsIdle.cpp), for an instance that has gone quiet: clearTails lets
    // go of what the lines and recursions still hold (all of it far below hearing by
    // then) and of envelope levels too low to change a gain; advanceIdle then carries
    // the oscillators, crossfades, smoothings and detectors over n samples of silence
    // as the three calls above would, and produces nothing.
    void clearTails() noexcept;
    void advanceIdle (int n) noexcept;

    bool isPrepared() const noexcept { return ! modLine[0].empty() && ! dlyLine[0].empty(); }

    // All state is open to the owner and its tests; the audio thread owns it.
    double sampleRate = 48000.0;

    // The smoothing and detector coefficients that depend on the rate alone, worked
    // out again only when the rate has changed (a block would otherwise spend a
    // handful of exponentials on them, an idle one most of its time).
    struct RateConstants
    {
        double rate = -1.0;
        float dlyTime = 0.0f, dlyDamp = 0.0f;
        float compAttack[2] {}, compRelease[2] {}; // [compFast]
        float compHoldRelease = 0.0f;
    };
    const RateConstants& rateConstants() noexcept;
    RateConstants rateCache;
    Params params;
    Ramp mod1Ramp, mod2Ramp, dlyRamp, compRamp;
    double mod1Phase = 0.0; // 0..1
    std::vector<float> modLine[2];
    int modWrite = 0;
    double mod2Phase = 0.0; // 0..1
    float flangerFeedback[2] {};
    float phaserState[2][6] {};
    float phaserFeedback[2] {};
    float wahLow[2] {}, wahBand[2] {};
    float wahEnvelope = 0.0f;
    double ringPhase = 0.0;     // 0..1
    float vibeState[2][4] {};
    double ensemblePhase = 0.0; // 0..1, the fixed 6 Hz vibrato of the ensemble
    double spinPhase = 0.0;     // rotor position, 0..1
    float spinSpeed = 0.8f;     // Hz, follows mod2Rate slowly
    Biquad ampFilters[2 * kAmpSections]; // channel c, section s at c * kAmpSections + s
    int ampBuiltFor = -1;       // model the filters hold, -1 none
    Ramp ampRamp;
    std::vector<float> dlyLine[2];
    int dlyWrite = 0;
    float dlyTimeNow = 0.35f;   // seconds, smoothed toward the set time
    float dlyDamp[2] {};
    float compHold = 0.0f;      // linear level
    float compEnvelope = 0.0f;  // linear level
    int compHoldCount = 0;      // samples

private:
    void processModulation1 (float* left, float* right, int n);
    void processModulation2 (float* left, float* right, int n);
    void processDelay (float* left, float* right, int n);
    void buildAmpFilters (int model);
    // The amp model this block sounds with (0: the amp is off and faded out), its
    // sections built for it.
    int ampModelForBlock();
    // Empties the lines and the modulation effects' recursions.
    void clearLines() noexcept;
    void idleModulation1 (int n) noexcept;
    void idleModulation2 (int n) noexcept;
    void idleDelay (int n) noexcept;
    void idleAmp (int n) noexcept;
    void idleComp (int n) noexcept;
};

// Fractional read of a circular line of `length` samples at pos, linear between
// neighbours. pos wraps into the line from either side (and a non-finite pos reads
// sample 0), so no position can read outside it. length must be at least 1.
inline float readLine (const float* line, int length, double pos) noexcept
{
    const double size = (double) length;
    if (pos < 0.0)
        pos += size; // the usual case: a read behind the write index, wrapped once
    if (! (pos >= 0.0 && pos < size))
    {
        pos -= std::floor (pos / size) * size;
        if (! (pos >= 0.0 && pos < size)) // rounding onto the end, or not a number
            pos = 0.0;
    }
    const int i = (int) pos;
    const int j = i + 1 < length ? i + 1 : 0;
    const float a = line[i];
    return a + (line[j] - a) * (float) (pos - (double) i);
}

inline float readLine (const std::vector<float>& line, double pos) noexcept
{
    return readLine (line.data(), (int) line.size(), pos);
}
} // namespace fx
