#include "processor/PluginProcessor.h"

CorradoProcessor::CorradoProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

CorradoProcessor::~CorradoProcessor() = default;

void CorradoProcessor::prepareToPlay (double, int) {}

bool CorradoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void CorradoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* CorradoProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void CorradoProcessor::getStateInformation (juce::MemoryBlock&) {}
void CorradoProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorradoProcessor();
}
