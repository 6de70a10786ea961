#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// What a VST3 host sees of the built module: its factory, its class, its buses.
namespace
{
struct LoadedPlugin
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    LoadedPlugin()
    {
        format.findAllTypesForFile (types, TAVOLIN_VST3_PATH);
        if (! types.isEmpty())
            instance = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
    }
};
} // namespace

TEST (Vst3Host, ModuleOffersOneInstrumentClass)
{
    LoadedPlugin plugin;
    ASSERT_EQ (plugin.types.size(), 1) << "module at " << TAVOLIN_VST3_PATH;
    const auto& d = *plugin.types[0];
    EXPECT_EQ (d.name, juce::String ("Tavolin"));
    EXPECT_EQ (d.manufacturerName, juce::String ("Quillon"));
    EXPECT_EQ (d.version, juce::String ("0.31.1"));
    EXPECT_EQ (d.category, juce::String ("Instrument|Piano"));
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Host, InstanceHasOneStereoOutputNamedOutputAndNoInput)
{
    LoadedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto& p = *plugin.instance;
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.acceptsMidi());

    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    p.releaseResources();
}
