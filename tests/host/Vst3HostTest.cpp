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

#include "../processor/GoldenParameterTable.h"

namespace
{
struct GoldenRow
{
    int index;
    juce::String id, name;
};

std::vector<GoldenRow> goldenRows()
{
    std::vector<GoldenRow> rows;
    for (auto line : juce::StringArray::fromLines (goldenParameterTable))
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", "");
        if (fields.size() < 3)
            continue;
        rows.push_back ({ fields[0].trim().getIntValue(), fields[1].trim(), fields[2].trim() });
    }
    return rows;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

float playedPeak (juce::AudioPluginInstance& p, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    float level = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        if (i == 2)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 10);
        }
        buffer.clear();
        p.processBlock (buffer, midi);
        level = juce::jmax (level, buffer.getMagnitude (0, 0, 256), buffer.getMagnitude (1, 0, 256));
    }
    return level;
}
} // namespace

TEST (Vst3Host, ReportsTheLimiterLatencyAfterPrepare)
{
    struct Case
    {
        double rate;
        int latency;
    };
    const Case cases[] = { { 48000.0, 72 }, { 44100.0, 66 }, { 96000.0, 144 } };
    LoadedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    for (const auto& c : cases)
    {
        plugin.instance->prepareToPlay (c.rate, 256);
        // The module tells its host of a new latency; the host takes it up on its
        // message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (plugin.instance->getLatencySamples(), c.latency) << c.rate;
        plugin.instance->releaseResources();
    }
    EXPECT_DOUBLE_EQ (plugin.instance->getTailLengthSeconds(), 3.0);
}

TEST (Vst3Host, Shows378ParametersByNameInHostOrder)
{
    LoadedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    const auto rows = goldenRows();
    ASSERT_EQ (rows.size(), 378u);
    const auto& all = plugin.instance->getParameters();
    ASSERT_GE (all.size(), 378);
    for (const auto& row : rows)
        EXPECT_EQ (all[row.index]->getName (100), row.name) << row.index << " " << row.id;
    // Besides its own the framework adds only its bypass and controller proxies.
    int own = 0;
    for (auto* param : all)
        if (! param->getName (100).startsWith ("MIDI CC ") && param->getName (100) != "Bypass")
            ++own;
    EXPECT_EQ (own, 378);
}

TEST (Vst3Host, OrganAndSynthLayersPlay)
{
    struct Case
    {
        const char* section;
        const char* layerSwitch;
    };
    const Case cases[] = { { "Organ On", "Organ Layer On" }, { "Synth On", "Synth Layer On" } };
    for (const auto& c : cases)
    {
        LoadedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto& p = *plugin.instance;
        for (const char* s : { "Piano On", "Organ On", "Synth On" })
            parameterNamed (p, s)->setValueNotifyingHost (0.0f);
        parameterNamed (p, c.section)->setValueNotifyingHost (1.0f);
        parameterNamed (p, c.layerSwitch)->setValueNotifyingHost (1.0f);
        p.prepareToPlay (48000.0, 256);
        EXPECT_GT (playedPeak (p, 40), 0.01f) << c.section;
        p.releaseResources();
    }
}

TEST (Vst3Host, SavesAndRestoresItsState)
{
    juce::MemoryBlock state;
    float saved = 0.0f;
    {
        LoadedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto* cutoff = parameterNamed (*plugin.instance, "Cutoff (B)");
        ASSERT_NE (cutoff, nullptr);
        cutoff->setValueNotifyingHost (0.3f);
        saved = cutoff->getValue();
        plugin.instance->getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 0u);
    LoadedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto* cutoff = parameterNamed (*plugin.instance, "Cutoff (B)");
    ASSERT_NE (cutoff, nullptr);
    EXPECT_NE (cutoff->getValue(), saved);
    plugin.instance->setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (cutoff->getValue(), saved, 1.0e-4f);
}
