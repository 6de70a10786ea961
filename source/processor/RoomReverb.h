// The master chain's room reverb: eight combs and four all-passes per channel.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// The framework's reverb, sample for sample the same sound (its tunings, smoothing and
// rounding of the feedback), with each line's read position kept by a comparison
// instead of a division per sample. The straightforward form (shortcuts off) steps
// the lines exactly as the framework does. setSampleRate allocates; the rest does not.
class RoomReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    RoomReverb();
    void setParameters (const Parameters& p);
    void setSampleRate (double sampleRate);
    void reset();
    void processStereo (float* left, float* right, int n) noexcept;

private:
    struct Line
    {
        std::vector<float> buffer;
        int size = 0, index = 0;
        float last = 0.0f; // the combs' damping state

        void setSize (int s);
        void clear() noexcept;
    };

    static constexpr int kCombs = 8, kAllPasses = 4;

    template <bool divide>
    void run (float* left, float* right, int n) noexcept;

    float gain = 0.015f;
    Line comb[2][kCombs];
    Line allPass[2][kAllPasses];
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
