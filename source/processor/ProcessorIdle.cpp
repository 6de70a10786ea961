// The idle instance: finding that it has gone quiet, letting its tails go, and carrying it through silence.
#include "processor/PluginProcessor.h"

#include "engines/dsp/Shortcuts.h"

#include <cmath>

// An instance that has played nothing for a while still rings: tails of delays and
// reverbs and resonances far below hearing that decay for minutes (or, in the
// reverb's rounding, for ever). Once every engine is silent, no MIDI arrives and the
// output has stayed below -120 dBFS for kQuietSeconds (longer than the longest echo
// of a delay line), the instance goes idle: it lets go of those tails and from then on
// renders nothing, only carrying on what moves in silence (oscillators and rotors,
// crossfades and ramps, detectors and smoothings), so that the next note sounds as it
// would have. A MIDI event, a sound or program arriving, a drone pad or a change of the
// reverb ends the idle state before the block is rendered.
namespace
{
constexpr double kQuietSeconds = 2.5;
constexpr float kQuietLevel = 1.0e-6f;       // -120 dBFS at the output
constexpr float kHiddenQuietLevel = 1.0e-7f; // a muted piano layer's chain, which nobody hears now

float peakOf (const float* x, int n) noexcept
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// What rendering n samples does to a ramp.
void advanceRamp (Ramp& ramp, int n)
{
    if (ramp.isSmoothing())
        for (int i = 0; i < n; ++i)
            ramp.getNextValue();
}

bool silentLayer (const Ramp& ramp)
{
    return ! ramp.isSmoothing() && ramp.getTargetValue() <= 0.0f;
}
} // namespace

// Every engine that renders is silent; a muted organ or synth layer does not render.
bool CorradoProcessor::sceneAtRest (const Scene& scene) const
{
    for (const auto& p : scene.pianos)
        if (! p.atRest())
            return false;
    for (int l = 0; l < 2; ++l)
        if (! silentLayer (scene.layerGains[2 + l]) && ! scene.organs[l].atRest())
            return false;
    for (int k = 0; k < 3; ++k)
        if (! silentLayer (scene.layerGains[4 + k]) && ! scene.synths[k].atRest())
            return false;
    return true;
}

void CorradoProcessor::noteQuiet (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int n)
{
    const bool quiet = shortcuts::enabled() && midi.isEmpty() && ! outgoingActive.load (std::memory_order_relaxed)
                       && hiddenPeak < kHiddenQuietLevel && peakOf (buffer.getReadPointer (0), n) < kQuietLevel
                       && peakOf (buffer.getReadPointer (1), n) < kQuietLevel && sceneAtRest (scenes[activeScene])
                       && dronePad.atRest();
    quietSamples = quiet ? quietSamples + n : 0;
    if (quietSamples >= (int) (kQuietSeconds * sampleRate))
        goIdle();
}

// What is left ringing lies below -120 dBFS by now: let it go, so that nothing needs
// rendering until sound comes again.
void CorradoProcessor::goIdle()
{
    idle = true;
    Scene& scene = scenes[activeScene];
    for (auto& f : scene.timbreEq)
        f.reset();
    for (int set = 1; set < 7; ++set)
        scene.layerFx[set].clearTails();
    for (auto& o : scene.organs)
        o.clearTails();
    scene.rotary.clearTails();

    masterFx.clearTails();
    for (auto* band : { &eqLow, &eqMid, &eqHigh })
        band->reset();
    for (auto& zero : eqStateZero)
        zero = true;
    reverb.reset();
    for (auto& line : preDelayLine)
        std::fill (line.begin(), line.end(), 0.0f);
    std::fill (std::begin (diffuserState), std::end (diffuserState), 0.0f);
    for (auto& section : toneFilters)
        section.reset();
    outputVavov.clearLines();
}

bool CorradoProcessor::stayIdle (const juce::MidiBuffer& midi) const
{
    return shortcuts::enabled() && midi.isEmpty() && ! bulkChange.load() && publishedCount.load() == 0
           && ! outgoingActive.load (std::memory_order_relaxed) && dronePad.atRest();
}

// renderSections for an idle scene: every engine and chain that would render moves on
// as it would over silence, and nothing is added. In the same chunks as the playing
// path, so that what advances per call (the engines' sub-blocks, the rotors' speed
// steps) lands where rendering would have taken it.
void CorradoProcessor::restSections (Scene& scene, int n)
{
    for (int done = 0; done < n; done += kRenderChunk)
        restChunk (scene, juce::jmin (kRenderChunk, n - done));
}

void CorradoProcessor::restChunk (Scene& scene, int n)
{
    float* const workL = renderScratch[0];
    float* const workR = renderScratch[1];
    for (int l = 0; l < 2; ++l)
    {
        // The engine itself: at rest it renders almost nothing, and keeps its pedal
        // and strings as it would.
        juce::FloatVectorOperations::clear (workL, n);
        juce::FloatVectorOperations::clear (workR, n);
        if (scene.pianos[l].piano != nullptr)
            scene.pianos[l].render (workL, workR, n);
        scene.layerFx[2 + l].advanceIdle (n);
        advanceRamp (scene.layerGains[l], n);
    }

    bool organSounds = false;
    for (int l = 0; l < 2; ++l)
    {
        auto& gain = scene.layerGains[2 + l];
        if (silentLayer (gain))
            continue;
        organSounds = true;
        scene.organs[l].render (renderScratch[3], n);
        advanceRamp (gain, n);
    }
    if (organSounds)
    {
        juce::FloatVectorOperations::clear (renderScratch[2], n);
        scene.rotary.process (renderScratch[2], workL, workR, n);
        scene.layerFx[1].advanceIdle (n);
    }

    for (int k = 0; k < 3; ++k)
    {
        auto& gain = scene.layerGains[4 + k];
        if (silentLayer (gain))
            continue;
        scene.synths[k].advanceIdle (n);
        scene.layerFx[4 + k].advanceIdle (n);
        advanceRamp (gain, n);
    }
}

// processMasterChain for an idle instance: the master effects, the reverb's level and
// pre-delay, the drone pads, the volume ramp and the limiter move on over silence.
void CorradoProcessor::restMasterChain (juce::AudioBuffer<float>& buffer, int n)
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    masterFx.advanceIdle (n);

    // As processReverb with silence in and an empty reverb.
    const float target = global (gRevOn) > 0.5f ? 1.0f : 0.0f;
    const int ringLength = (int) preDelayLine[0].size();
    if (! (lastReverbMix <= 0.0f || (target == 0.0f && reverbLevel <= 0.0f)) && ringLength > 0 && ! reverbIn[0].empty())
    {
        const float step = 1.0f / (0.02f * (float) sampleRate);
        const int P = juce::jmin (preDelaySamples.load (std::memory_order_relaxed), ringLength - 1);
        if (P >= 1)
            preDelayWrite = (int) ((preDelayWrite + (long long) n) % ringLength);
        if (reverbLevel != target)
            for (int i = 0; i < n; ++i)
                reverbLevel = target > reverbLevel ? juce::jmin (reverbLevel + step, target) : juce::jmax (reverbLevel - step, target);
    }

    dronePad.process (left, right, n);
    advanceRamp (volumeRamp, n);
    outputVavov.processSilence (left, right, n);
}
