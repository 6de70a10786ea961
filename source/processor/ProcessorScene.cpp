// The rendering of one scene: its layers, their chains and gains.
#include "processor/PluginProcessor.h"

#include "engines/dsp/Shortcuts.h"

namespace
{
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// A layer whose ramp has settled at 0 costs nothing: it neither renders nor advances.
bool silent (const Ramp& ramp)
{
    // Both halves are needed: a layer fading out already has a target of 0 but must still be heard
    // until its ramp ends.
    return ! ramp.isSmoothing() && ramp.getTargetValue() <= 0.0f;
}
} // namespace

void CorradoProcessor::renderSections (Scene& scene, float* left, float* right, int n)
{
    // Blocks are cut to what one chunk may hold, the last taking the remainder: with a chunk of
    // 64, 150 samples run as 64, 64 and 22.
    for (int at = 0; at < n; at += kRenderChunk)
        renderChunk (scene, left + at, right + at, juce::jmin (kRenderChunk, n - at));
}

void CorradoProcessor::renderChunk (Scene& scene, float* left, float* right, int n)
{
    // The sections take turns with this scratch space, while left and right are only ever added
    // to, so the caller must supply them cleared or holding audio to mix with.
    float* const workL = renderScratch[0];
    float* const workR = renderScratch[1];
    float* const organSum = renderScratch[2];
    float* const organOne = renderScratch[3];

    // Pianos always render, so that their voices keep decaying while a layer is off.
    for (int l = 0; l < 2; ++l)
    {
        juce::FloatVectorOperations::clear (workL, n);
        juce::FloatVectorOperations::clear (workR, n);
        auto& engine = scene.pianos[l];
        if (engine.piano != nullptr)
            engine.render (workL, workR, n);
        // Timbre 0 is neutral in every category, so its filters are skipped.
        if (scene.timbreSetting[l] > 0)
            EqSection::runBands (&scene.timbreEq[l * 6], workL, workR, n, shortcuts::enabled());
        scene.layerFx[2 + l].process (workL, workR, n);
        auto& gain = scene.layerGains[l];
        // The peak is taken before the gain, so it shows sound that a silent layer is hiding.
        if (silent (gain))
            for (int i = 0; i < n; ++i)
                hiddenPeak = std::max ({ hiddenPeak, std::abs (workL[i]), std::abs (workR[i]) });
        for (int i = 0; i < n; ++i)
        {
            // One step of the ramp serves both channels; a second call would advance it twice per
            // sample.
            const float g = gain.getNextValue();
            left[i] += workL[i] * g;
            right[i] += workR[i] * g;
        }
    }

    // Both organs are mixed to mono, each with its own gain, because they share one rotary and one
    // effect chain. With both silent, those are skipped as well.
    juce::FloatVectorOperations::clear (organSum, n);
    bool organSounds = false;
    for (int l = 0; l < 2; ++l)
    {
        auto& gain = scene.layerGains[2 + l];
        if (silent (gain))
            continue;
        organSounds = true;
        scene.organs[l].render (organOne, n);
        for (int i = 0; i < n; ++i)
            organSum[i] += organOne[i] * gain.getNextValue();
    }
    if (organSounds)
    {
        scene.rotary.process (organSum, workL, workR, n);
        scene.layerFx[1].process (workL, workR, n);
        juce::FloatVectorOperations::add (left, workL, n);
        juce::FloatVectorOperations::add (right, workR, n);
    }

    for (int k = 0; k < 3; ++k)
    {
        auto& gain = scene.layerGains[4 + k];
        if (silent (gain))
            continue;
        scene.synths[k].render (workL, workR, n);
        scene.layerFx[4 + k].process (workL, workR, n);
        for (int i = 0; i < n; ++i)
        {
            const float g = gain.getNextValue();
            left[i] += workL[i] * g;
            right[i] += workR[i] * g;
        }
    }
}
