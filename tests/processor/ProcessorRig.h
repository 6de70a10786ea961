// A processor in a fresh home, prepared and driven block by block.
#pragma once

#include "processor/PluginProcessor.h"
#include "support/PlainValue.h"
#include "support/TempHome.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

// A processor in a fresh home folder, prepared and driven block by block as a host
// would drive it. The processor is large (two scenes of engines), so it lives on the
// heap.
namespace processortest
{
struct Rig
{
    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> p = std::make_unique<CorradoProcessor>();
    juce::AudioBuffer<float> buffer;
    double rate = 48000.0;

    explicit Rig (double sampleRate = 48000.0, int block = 512, bool prepare = true) : rate (sampleRate)
    {
        buffer.setSize (2, block);
        if (prepare)
            p->prepareToPlay (sampleRate, block);
    }

    // Sets a parameter in real units (a choice by index, a switch by 0 or 1).
    void set (const juce::String& id, float value)
    {
        const bool found = testsupport::setPlain (p->apvts, id, value);
        jassert (found);
        juce::ignoreUnused (found);
    }

    float effective (const juce::String& id) const { return p->effectiveValues[(size_t) p->indexOf (id)].load(); }

    // Only one section and one layer sounding, so a test hears exactly what it asks for.
    void soloLayer (const char* section, int layer)
    {
        set ("pianoOn", 0.0f);
        set ("organOn", 0.0f);
        set ("synthOn", 0.0f);
        for (const char* s : { "piano", "organ", "synth" })
            for (int l = 0; l < 3; ++l)
            {
                if (l == 2 && juce::String (s) != "synth")
                    continue;
                set (juce::String (s) + "Layer" + params::layerSuffix (l), 0.0f);
            }
        set (juce::String (section) + "On", 1.0f);
        set (juce::String (section) + "Layer" + params::layerSuffix (layer), 1.0f);
    }

    // Every effect of every effect set on: modulations, delay, compressor and an amp,
    // with the amp models and the modulation kinds varied from set to set.
    void everyEffectOn()
    {
        for (int set = 0; set < 7; ++set)
        {
            const juce::String suffix = CorradoProcessor::fxSuffix (set);
            for (const char* fx : { "mod1On", "mod2On", "dlyOn", "compOn" })
                this->set (fx + suffix, 1.0f);
            this->set ("ampType" + suffix, 1.0f + set % 3);
            this->set ("mod1Type" + suffix, (float) (set % 6));
            this->set ("mod2Type" + suffix, (float) ((set + 3) % 6));
        }
    }

    // One block of n samples with the given events (sample position, message).
    void block (int n, const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        for (const auto& [pos, m] : events)
            midi.addEvent (m, pos);
        p->processBlock (buffer, midi);
    }

    void blocks (int count, int n = 512)
    {
        for (int i = 0; i < count; ++i)
            block (n);
    }

    CorradoProcessor::Scene& active() { return p->scenes[p->activeScene]; }
    CorradoProcessor::Scene& other() { return p->scenes[1 - p->activeScene]; }

    static juce::MidiMessage on (int key, int velocity = 100) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity); }
    static juce::MidiMessage off (int key) { return juce::MidiMessage::noteOff (1, key, (juce::uint8) 0); }
    static juce::MidiMessage cc (int number, int value) { return juce::MidiMessage::controllerEvent (1, number, value); }
};

// The finders (waiting ones when `waits`) looked at as the window does until they list the
// files named `names`, in their order: a file made a moment ago shows once the walk thread
// has seen it. False when they never do; the bound only ends a run that would never see
// them (a loaded machine may give the walk thread its turn seconds late).
inline bool soundsListed (const CorradoProcessor& p, bool pianos, bool waits, const juce::StringArray& names)
{
    for (int i = 0; i < 30000; ++i)
    {
        const auto found = pianos ? (waits ? p.findPianos() : p.knownPianos()) : (waits ? p.findSamples() : p.knownSamples());
        juce::StringArray listed;
        for (const auto& f : found)
            listed.add (f.getFileName());
        if (listed == names)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
}

// The first sample index whose magnitude exceeds the threshold on either channel, or -1.
inline int firstSound (const juce::AudioBuffer<float>& b, float threshold = 1.0e-6f)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > threshold || std::abs (b.getSample (1, i)) > threshold)
            return i;
    return -1;
}

inline float peak (const juce::AudioBuffer<float>& b)
{
    return juce::jmax (b.getMagnitude (0, 0, b.getNumSamples()), b.getMagnitude (1, 0, b.getNumSamples()));
}
} // namespace processortest
