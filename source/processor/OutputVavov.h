// The output stage: leveler and look-ahead peak limiter.
#pragma once

#include <vector>

namespace fx
{
// The output stage: a leveler (+4.25 dB below -10 dBFS, 4:1 above) followed by a
// look-ahead peak limiter at -0.5 dBFS. The signal is delayed by `lookahead`
// samples, which the processor reports as its latency. Audio thread only, except
// prepare, which allocates.
//
// A non-finite input sample must not latch the stage (a NaN in a running sum or an
// envelope would stay there forever): such a sample is treated as silence, both for
// the level detection and for the output.
struct OutputVavov
{
    static constexpr float kCeiling = 0.94406086f;   // -0.5 dBFS
    static constexpr float kLevelerGain = 1.6311731f; // +4.25 dB
    static constexpr float kKnee = 0.31622776f;       // -10 dBFS

    OutputVavov();

    void prepare (double sampleRate);
    // Clears lines and windows and returns every level to its prepared start.
    void reset();
    void process (float* left, float* right, int n) noexcept;

    int lookahead = 72;
    int writeIndex = 0;
    int recountCounter = 0;
    int holdSamples = 2400;
    int gainHoldLeft = 0;
    int levelHoldLeft = 0;
    float ceiling = kCeiling;
    float gainRelease = 0.0f;
    float levelCoeff = 0.0f;
    float gain = 1.0f;
    float heldLevel = 0.0f;
    float level = 0.0f;
    float envelope = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    double gainSum = 72.0;
    std::vector<float> delayLine[2];
    std::vector<float> gainWindow;
    std::vector<float> minGains;
};
} // namespace fx
