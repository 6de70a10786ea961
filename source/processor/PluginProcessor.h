#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/Parameters.h"

// The plug-in's processor: one stereo output, MIDI in, no audio input.
class CorradoProcessor : public juce::AudioProcessor
{
public:
    CorradoProcessor();
    ~CorradoProcessor() override;

    const juce::String getName() const override { return "Tavolin"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The 378 host parameters in host order (see processor/Parameters.h).
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout() { return params::createLayout(); }
    // Id suffix and display name of effect set 0..6 (clamped).
    static const char* fxSuffix (int set) { return params::fxSuffix (set); }
    static const char* fxSetName (int set) { return params::fxSetName (set); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorradoProcessor)
};
