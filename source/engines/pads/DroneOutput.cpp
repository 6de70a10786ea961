// The drone output stage: the audio-thread side of DronePad. The pads are rendered
// in chunks, pass the user's low and high cut and are added to the output after
// the reverb (so they are never reverberated).
#include "engines/pads/DronePad.h"

#include "engines/dsp/StateVariableFilter.h"

#include <cmath>

namespace
{
constexpr float kLowCutOff = 20.0f;     // Hz: the low cut's "off" setting
constexpr float kHighCutOff = 20000.0f; // Hz: the high cut's "off" setting
constexpr float kDamping = 1.41421356f; // k = sqrt 2: a Butterworth pair of poles

// The settings are clamped here, where the audio thread reads them, so a value
// that arrived unchecked (a script, a damaged settings file) cannot make the
// filter unstable or its smoothing produce NaN.
float lowCutSetting (const std::atomic<float>& hz) noexcept
{
    const float v = hz.load (std::memory_order_relaxed);
    return v >= kLowCutOff ? std::min (v, 1000.0f) : kLowCutOff;
}

float highCutSetting (const std::atomic<float>& hz) noexcept
{
    const float v = hz.load (std::memory_order_relaxed);
    return v <= kHighCutOff ? std::max (v, 500.0f) : kHighCutOff;
}

// Moves a cut-off towards its setting in equal ratios, snapping within 0.1 %.
float smoothTowards (float current, float target, float a) noexcept
{
    current *= std::pow (target / current, a);
    if (std::abs (current - target) <= 0.001f * target)
        current = target;
    return current;
}

// The cut at a cut-off, coefficients once per chunk.
dsp::StateVariableFilter cutFilter (float cutoff, double rate) noexcept
{
    const float f = std::min (cutoff, (float) (0.45 * rate));
    const float g = std::tan (juce::MathConstants<float>::pi * f / (float) rate);
    return { g, kDamping };
}

template <bool highPass>
void runCut (const dsp::StateVariableFilter& svf, float* x, int n, float (&state)[2]) noexcept
{
    float s1 = state[0], s2 = state[1];
    for (int i = 0; i < n; ++i)
    {
        const float in = x[i];
        float band, low;
        svf.tick (in, s1, s2, band, low);
        x[i] = highPass ? in - kDamping * band - low : low;
    }
    state[0] = s1;
    state[1] = s2;
}
} // namespace

void DronePad::prepare (double sampleRate, int maxBlockSize)
{
    engine.prepare (sampleRate, maxBlockSize);
    cutSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    smoothedLowCut = lowCutSetting (lowCutHz);
    smoothedHighCut = highCutSetting (highCutHz);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2; ++i)
            highPassState[ch][i] = lowPassState[ch][i] = 0.0f;
}

void DronePad::process (juce::AudioBuffer<float>& block, int numFrames) noexcept
{
    if (block.getNumChannels() < 2)
        return;
    process (block.getWritePointer (0), block.getWritePointer (1), std::min (numFrames, block.getNumSamples()));
}

void DronePad::process (float* left, float* right, int numFrames) noexcept
{
    for (int offset = 0; offset < numFrames; offset += kChunk)
    {
        const int c = std::min (kChunk, numFrames - offset);
        engine.process (mixLeft, mixRight, c);

        // Time constant 30 ms whatever the chunk length: the length enters the coefficient.
        const float a = 1.0f - (float) std::exp (-(double) c / (0.03 * cutSampleRate));
        smoothedLowCut = smoothTowards (smoothedLowCut, lowCutSetting (lowCutHz), a);
        smoothedHighCut = smoothTowards (smoothedHighCut, highCutSetting (highCutHz), a);

        if (smoothedLowCut > 20.02f)
        {
            const auto svf = cutFilter (smoothedLowCut, cutSampleRate);
            runCut<true> (svf, mixLeft, c, highPassState[0]);
            runCut<true> (svf, mixRight, c, highPassState[1]);
        }
        else
        {
            highPassState[0][0] = highPassState[0][1] = highPassState[1][0] = highPassState[1][1] = 0.0f;
        }

        if (smoothedHighCut < 19980.0f)
        {
            const auto svf = cutFilter (smoothedHighCut, cutSampleRate);
            runCut<false> (svf, mixLeft, c, lowPassState[0]);
            runCut<false> (svf, mixRight, c, lowPassState[1]);
        }
        else
        {
            lowPassState[0][0] = lowPassState[0][1] = lowPassState[1][0] = lowPassState[1][1] = 0.0f;
        }

        juce::FloatVectorOperations::add (left + offset, mixLeft, c);
        juce::FloatVectorOperations::add (right + offset, mixRight, c);
    }
}
