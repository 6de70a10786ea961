// A processor that only owns a parameter tree, for tests of controls.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PluginProcessor.h"

// A processor that does nothing but own a parameter tree built from the host
// parameter layout, the way the plug-in's processor builds its own.
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    ParameterTreeHost() : ParameterTreeHost (CorradoProcessor::createLayout(), "Corrado") {}
    // A tree of other parameters, for tests of controls that bind to any parameter.
    ParameterTreeHost (juce::AudioProcessorValueTreeState::ParameterLayout layout, const juce::Identifier& stateType)
        : tree (*this, nullptr, stateType, std::move (layout))
    {
    }

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Null when there is no such parameter.
    juce::RangedAudioParameter* at (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (getParameters()[index]);
    }

    juce::RangedAudioParameter* byId (const juce::String& id) const { return tree.getParameter (id); }

    juce::AudioProcessorValueTreeState tree;
};
