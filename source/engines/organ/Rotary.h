// The rotary speaker after the organ layers.
#pragma once

#include "engines/dsp/Biquad.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The rotating speaker after the organ: a 4x oversampled soft drive, an 800 Hz
// crossover into a treble horn and a bass drum, each turning with its own inertia,
// and two pick-ups a quarter turn apart per rotor (Doppler delay and amplitude
// modulation) for the stereo image. Audio thread only, except `drive`, which the
// parameter push writes; `on`, `fast` and `mixStep` are written between blocks.
class Rotary
{
public:
    struct Rotor
    {
        double slowHz;       // turns per second at slow speed
        double fastHz;       // turns per second at fast speed
        double accelSeconds; // speed-change time constant when speeding up
        double decelSeconds; // when slowing down
        double dopplerMs;    // delay modulation depth
        double amDepth;      // amplitude modulation depth
        double speedHz = 0.0;
        double phase = 0.0;  // rotor position in turns, 0 <= phase < 1
        std::vector<float> delay; // kDelaySize samples after prepare
        int32_t writePos = 0;     // index of the latest written sample

        static constexpr int kDelaySize = 8192; // power of two

        void prepare (double sampleRate);
        // The line read `samples` behind the latest sample (kept above 8 by the callers).
        float read (double samples) const;
        // The same read on any line of kDelaySize samples, with the kernel row given.
        static float readLine (const float* row, const float* line, int32_t writePos, double samples);
    };

    // A crossover section, coefficients and state in double precision; passes the
    // signal unchanged until designed.
    using Biquad = dsp::BiquadOf<double>;

    void prepare (double rate);
    // Writes (does not add) n stereo samples. Silence until prepared.
    void process (const float* in, float* left, float* right, int n);

    // The drive and the pick-ups' reads run with the widest vectors the processor
    // offers; false keeps them to the portable form (for tests that compare the two).
    // Not for the audio thread.
    static void allowWideVectors (bool allowed);
    // Whether this build on this processor has the wide form at all.
    static bool hasWideVectors();

    // For an instance at rest: empties the lines, rings and sections (what is left in
    // them by then lies far below hearing). process then finds the rotary at rest and
    // only turns the rotors until sound comes in again.
    void clearTails();

    double sampleRate = 48000.0;
    bool on = true;
    bool fast = false;
    std::atomic<float> drive { 0.2f }; // 0..1
    double mix = 1.0;                  // share of the rotating sound
    double mixStep = 0.0;              // per sample; set from outside to 1 / (0.03 x rate)
    const float* taps = nullptr;       // row 0 of the interpolation table
    float decimator[64] {};
    float input[32] {};                // ring of the last 32 input samples
    int32_t inputPos = 0;
    double shaperIn = 0.0;             // previous driven value
    double dryIn = 0.0;                // previous oversampled value before the drive
    Biquad drumLow[2];
    Biquad hornHigh[2];
    Rotor horn { 0.83, 6.75, 0.7, 1.6, 0.55, 0.45, 0.0, 0.0, {}, 0 };
    Rotor drum { 0.7, 5.9, 4.0, 5.0, 0.3, 0.22, 0.0, 0.0, {}, 0 };

private:
    bool atRest (const float* in, int n) const;
    void turnAtRest (float* left, float* right, int n);
    // Samples since a band last wrote anything but zero into its line, up to a line's
    // length: at that length the lines hold only zeros.
    int silentBands = Rotor::kDelaySize;
    // The last block found the rotary at rest: lines, rings and sections hold zeros.
    bool resting = false;
    // Antiderivative of tanh at shaperIn, carried so each shaper step evaluates it once.
    double shaperInF = 0.6931471805599453; // F(0) = log 2
    // The input ring written twice (i and i + 32), so the 16 newest are contiguous.
    float inputMirror[64] {};
    // The last 64 driven values of the previous chunk, oldest first, then room for the
    // 4 x 64 of the chunk being decimated.
    float oversampledHistory[64 + 4 * 64] {};
    // The four quarter-sample phases of the row-0 kernel, tap-major: [tap][phase].
    float quarterTaps[16][4] {};
};
