// The output stage: leveler and look-ahead peak limiter.
#pragma once

#include <cstdint>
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
    // The same for n samples of silence, when the delay lines hold nothing but zeros
    // (an idle instance): every level, hold and gain moves as process would move it,
    // the output is zero.
    void processSilence (float* left, float* right, int n) noexcept;
    // Empties the delay lines (for an instance gone quiet: what they hold by then lies
    // below hearing), so that processSilence may follow.
    void clearLines() noexcept;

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

private:
    // The smallest gain of the window and the current one, kept as a queue of the
    // gains that can still be the smallest (each smaller than every later one is
    // not), oldest first: the same minimum as a scan of the window, at a constant
    // cost per sample.
    float windowMinimumWith (float current) noexcept;
    bool settledInSilence() const noexcept;
    void pushGain() noexcept;
    // The level follower's and the gain's state, for a step taken on a copy.
    struct Levels
    {
        float envelope, heldLevel, level, gain;
        int levelHold, gainHold;
    };
    Levels levels() const noexcept;
    void followSilence (Levels& v) const noexcept;
    std::vector<float> lowValue;
    std::vector<std::int64_t> lowTime;
    int lowFirst = 0, lowCount = 0;
    std::int64_t sampleTime = 0;
};
} // namespace fx
