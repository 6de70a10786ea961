// The built VST3 module as a host sees it: factory, class, buses, parameters and state.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/HangGuard.h"

// What a VST3 host sees of the built module: its factory, its class, its buses.
namespace
{
// Runs the host's message loop until `done` holds (what the module tells its host is
// taken up there), up to the hang guard; whether it held.
bool dispatchUntil (const std::function<bool()>& done)
{
    // The deadline is fixed once on entry, so the whole wait shares one budget however often the
    // condition is tried.
    const auto end = juce::Time::getMillisecondCounterHiRes() + testsupport::kHangGuardMs;
    // The condition is tried before the clock, so one that holds already returns without running
    // the loop. Each turn hands the message thread about 5 ms.
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // Asked once more, because the last slice of the loop may have made it true just as the time
    // ran out.
    return done();
}

// Scans the built module and makes an instance of the first class found. A failure leaves the
// instance null rather than throwing, so each test checks it before use. Members are destroyed in
// reverse order, so the instance goes before the descriptions and the format it was made from.
struct LoadedPlugin
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    LoadedPlugin()
    {
        format.findAllTypesForFile (types, TAVOLIN_VST3_PATH);
        // With no class found the instance stays null and the error stays empty; the error text is
        // filled only by a creation that was tried. The rate and block size here are starting
        // values, and tests that play call prepareToPlay with their own.
        if (! types.isEmpty())
            instance = format.createInstanceFromDescription (*types[0], 48000.0, 256, error);
    }
};
} // namespace

TEST (Vst3Host, ModuleOffersOneInstrumentClass)
{
    LoadedPlugin plugin;
    // Fatal on failure, since the next line takes the first description.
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

    // Preparing comes before the first block, and the buffer matches what was prepared: two
    // channels of 256 samples. Nothing is asserted about the sound here; the test only needs the
    // cycle of prepare, process and release to complete.
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    p.releaseResources();
}

#include "../processor/GoldenParameterTable.h"

namespace
{
// One line of the expected table. The index is the position in the host's parameter list, and the
// id serves only to label a failure.
struct GoldenRow
{
    int index;
    juce::String id, name;
};

// Splits each line at the bars and trims the first three fields, so "7 | some_id | Some Name"
// gives 7, "some_id" and "Some Name". Text that is not a number reads as index 0, so a heading
// with three fields would count as a row and upset the count the test expects.
std::vector<GoldenRow> goldenRows()
{
    std::vector<GoldenRow> rows;
    for (auto line : juce::StringArray::fromLines (goldenParameterTable))
    {
        const auto fields = juce::StringArray::fromTokens (line, "|", "");
        // Blank lines and others with fewer than three fields are passed over.
        if (fields.size() < 3)
            continue;
        rows.push_back ({ fields[0].trim().getIntValue(), fields[1].trim(), fields[2].trim() });
    }
    return rows;
}

// Takes the first parameter whose shown name matches exactly, case included, and gives null when
// none does. The 100 is the longest name asked for, so names up to that length are compared uncut.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

// The highest level on either channel over the given number of 256-sample blocks. The instance
// must be prepared already, and at least three blocks are needed, because the chord starts in the
// third. Forty blocks are 10240 samples, about 0.21 s at 48 kHz.
float playedPeak (juce::AudioPluginInstance& p, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    float level = 0.0f;
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        // Two blocks run before the keys go down. No note-off follows, so the chord is held for
        // all the remaining blocks.
        if (i == 2)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 10);
        }
        // The buffer is used again for each block and still holds the last output.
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
    // Each latency is 1.5 ms in whole samples: 48000 gives 72, 96000 gives 144, and 44100 gives
    // 66.15, reported as 66. One instance goes through all three rates, so the latency has to
    // follow each new prepare.
    const Case cases[] = { { 48000.0, 72 }, { 44100.0, 66 }, { 96000.0, 144 } };
    LoadedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    for (const auto& c : cases)
    {
        plugin.instance->prepareToPlay (c.rate, 256);
        // The module tells its host of a new latency; the host takes it up on its
        // message thread.
        dispatchUntil ([&] { return plugin.instance->getLatencySamples() == c.latency; });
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
    // The row count is pinned first, so a table that parsed short cannot pass by comparing fewer
    // names.
    ASSERT_EQ (rows.size(), 378u);
    const auto& all = plugin.instance->getParameters();
    // The host's list may be longer than the table but not shorter, since the rows index into it.
    ASSERT_GE (all.size(), 378);
    for (const auto& row : rows)
        EXPECT_EQ (all[row.index]->getName (100), row.name) << row.index << " " << row.id;
    // Besides its own the framework adds only its bypass and controller proxies.
    int own = 0;
    // The name comparison above would miss a parameter added after the table's last row; counting
    // what is left without the framework's own catches it.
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
        // A new instance for each case, so that no switch or sounding note carries over from the
        // one before.
        LoadedPlugin plugin;
        ASSERT_NE (plugin.instance, nullptr) << plugin.error;
        auto& p = *plugin.instance;
        // Every section goes off first, so the level measured can come only from the section
        // switched on below. That section needs its layer switch on too.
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
        // Read back instead of assuming 0.3, so any rounding the parameter does on the way in is
        // not taken for a restore error.
        saved = cutoff->getValue();
        plugin.instance->getStateInformation (state);
    }
    ASSERT_GT (state.getSize(), 0u);
    LoadedPlugin plugin;
    ASSERT_NE (plugin.instance, nullptr) << plugin.error;
    auto* cutoff = parameterNamed (*plugin.instance, "Cutoff (B)");
    ASSERT_NE (cutoff, nullptr);
    // Shows that the new instance starts from another value; otherwise the check after the restore
    // would pass even if nothing was restored.
    EXPECT_NE (cutoff->getValue(), saved);
    plugin.instance->setStateInformation (state.getData(), (int) state.getSize());
    dispatchUntil ([&] { return std::abs (cutoff->getValue() - saved) <= 1.0e-4f; });
    EXPECT_NEAR (cutoff->getValue(), saved, 1.0e-4f);
}

#include "../processor/LoadFixtures.h"

namespace
{
// The instance's own state inside what the host keeps of it: the component's part of
// the host's chunk, which starts with the plug-in's state.
std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& p)
{
    // There are two wrappings to undo: the host's chunk is binary XML, and its IComponent element
    // holds base64 text of the component's bytes, which are binary XML again. Null comes back when
    // any layer does not parse, so callers test the result.
    juce::MemoryBlock hostChunk;
    p.getStateInformation (hostChunk);
    auto host = juce::AudioProcessor::getXmlFromBinary (hostChunk.getData(), (int) hostChunk.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText()))
        return {};
    // The binary form carries its own length, so bytes that follow the plug-in's state do not
    // disturb the parse.
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// Runs blocks and the message loop until the instance's state satisfies the test, up to
// the hang guard.
bool playUntil (juce::AudioPluginInstance& p, const std::function<bool (const juce::XmlElement&)>& done)
{
    juce::AudioBuffer<float> buffer (2, 256);
    const auto end = juce::Time::getMillisecondCounterHiRes() + testsupport::kHangGuardMs;
    // The instance must be prepared for 256-sample blocks. Both halves of each turn matter:
    // processBlock takes the audio and MIDI forward, and the message loop lets work posted to the
    // message thread run.
    for (int i = 0; juce::Time::getMillisecondCounterHiRes() < end; ++i)
    {
        juce::MidiBuffer midi;
        if (i % 20 == 5)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 90), 3);
        // Releases the key pressed ten blocks earlier, hence i - 10. At i = 5 key 65 goes down and
        // at i = 15 it comes up; at i = 25 key 61 goes down and at i = 35 it comes up.
        if (i % 20 == 15)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + (i - 10) % 12), 3);
        p.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // The state is saved and parsed on every fifth block only. The first look is at i = 4, so
        // even a test that accepts anything runs five blocks and about 50 ms of messages.
        if (i % 5 == 4)
            if (auto s = pluginState (p); s != nullptr && done (*s))
                return true;
    }
    return false;
}
} // namespace

TEST (Vst3Host, APlayedInstanceComesBackWithItsProgramSoundsAndValues)
{
    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Application Support/Tavolin");
    const auto piano = loadtest::writePiano (user.getChildFile ("Pianos/Host Felt.npno"));
    const auto sample = loadtest::writeSample (user.getChildFile ("Samples/Host Pad.nsmp4"), "Host Pad");
    // Program A:12, which a MIDI program change 1 selects.
    juce::XmlElement program ("CorradoProgram");
    program.setAttribute ("name", "Host Test");
    program.setAttribute ("piano", piano.getFullPathName());
    program.setAttribute ("sample_B", sample.getFullPathName());
    // The program file keeps a value as P with id and v, while the saved state keeps it as PARAM
    // with id and value, which is the form the check below reads.
    auto* v = program.createNewChildElement ("PARAMS")->createNewChildElement ("P");
    v->setAttribute ("id", "cutoff_B");
    v->setAttribute ("v", 880.0);
    const auto programFile = user.getChildFile ("Programs/A/12.crprog");
    programFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (program.writeTo (programFile));

    // The state names a sound as soon as it is asked for; the program's values come only
    // once the switch has its sounds, so both together say the sounds have arrived.
    const auto arrived = [&] (const juce::XmlElement& s) {
        // Stays false when the state has no such parameter. The half unit of tolerance allows for
        // rounding of the stored value: 880.3 counts as arrived, 881 does not.
        bool applied = false;
        for (const auto* e : s.getChildWithTagNameIterator ("PARAM"))
            if (e->getStringAttribute ("id") == "cutoff_B")
                applied = std::abs (e->getDoubleAttribute ("value") - 880.0) < 0.5;
        return applied && s.getStringAttribute ("pianoPath") == piano.getFullPathName()
            && s.getStringAttribute ("samplePath_B") == sample.getFullPathName();
    };

    // These outlive the first instance, which is gone before the second is made, so the second can
    // get its sounds and values only from the chunk and the files on disk.
    juce::MemoryBlock hostChunk;
    std::unique_ptr<juce::XmlElement> saved;
    std::vector<float> values;
    {
        LoadedPlugin a;
        ASSERT_NE (a.instance, nullptr) << a.error;
        auto& p = *a.instance;
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer change;
        change.addEvent (juce::MidiMessage::programChange (1, 1), 0);
        p.processBlock (buffer, change);
        ASSERT_TRUE (playUntil (p, arrived));
        // Changed after the program has arrived, so the saved values differ from what the program
        // file alone would give. Loading the program again would not be enough to pass.
        parameterNamed (p, "Organ Model")->setValueNotifyingHost (0.6f);
        // Accepts any state, so it just runs five blocks and the message loop to let the change
        // settle before the state is read.
        playUntil (p, [] (const juce::XmlElement&) { return true; });
        saved = pluginState (p);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getStringAttribute ("programName"), "Host Test");
        EXPECT_EQ (saved->getIntAttribute ("programIndex"), 1);
        // The values and the chunk are taken with no block between them, so they describe the same
        // moment.
        for (auto* param : p.getParameters())
            values.push_back (param->getValue());
        p.getStateInformation (hostChunk);
        p.releaseResources();
    }

    LoadedPlugin b;
    ASSERT_NE (b.instance, nullptr) << b.error;
    auto& p = *b.instance;
    p.prepareToPlay (48000.0, 256);
    p.setStateInformation (hostChunk.getData(), (int) hostChunk.getSize());
    ASSERT_TRUE (playUntil (p, arrived)) << "the sounds and values come back";
    const auto restored = pluginState (p);
    ASSERT_NE (restored, nullptr);
    // Compared as text with what the first instance saved. An attribute absent from both reads as
    // empty on both sides and counts as equal.
    for (const char* property : { "programIndex", "programName", "programStored", "pianoPath", "samplePath_B" })
        EXPECT_EQ (restored->getStringAttribute (property), saved->getStringAttribute (property)) << property;
    const auto& all = p.getParameters();
    // Equal counts let the loop pair the two lists by index.
    ASSERT_EQ ((size_t) all.size(), values.size());
    for (int i = 0; i < all.size(); ++i)
        EXPECT_NEAR (all[i]->getValue(), values[(size_t) i], 1.0e-5f) << all[i]->getName (100);
    p.releaseResources();
}

namespace
{
// An organ with its rotary and a synth, the reverb off so that the tails end soon.
void organAndSynth (juce::AudioPluginInstance& p)
{
    const std::pair<const char*, float> settings[] = { { "Piano On", 0.0f },  { "Organ On", 1.0f },       { "Organ Layer On", 1.0f },
                                                       { "Rotary On", 1.0f }, { "Synth On", 1.0f },       { "Synth Layer On", 1.0f },
                                                       { "Reverb On", 0.0f } };
    // Values are normalised, so 0 and 1 are the ends of each switch. Names are looked up as the
    // host shows them.
    for (const auto& [name, value] : settings)
        parameterNamed (p, name)->setValueNotifyingHost (value);
}

// What one run of playing produced, over both channels. The overall peak covers the tails and the
// rest too, while each chord's peak covers only the time its keys are held.
struct HostTake
{
    bool finite = true;
    float peak = 0.0f;
    float chordPeak[2] {};
};

// A chord, five seconds of nothing (long enough for the instance to rest), another
// chord, in host blocks of one length at 48 kHz.
HostTake playAcrossARest (juce::AudioPluginInstance& p, int block)
{
    constexpr double kRate = 48000.0;
    // In samples, the chords start at 4800 and 240000 and are held for 19200. The first ends at
    // 24000, which leaves 216000 samples, or 4.5 s, without a key down. The total of 278400 leaves
    // one more hold length for the second chord's release.
    const int chordAt[2] = { (int) (0.1 * kRate), (int) (5.0 * kRate) };
    const int hold = (int) (0.4 * kRate);
    const int total = chordAt[1] + 2 * hold;
    juce::AudioBuffer<float> buffer (2, block);
    HostTake take;
    for (int at = 0; at < total; at += block)
    {
        juce::MidiBuffer midi;
        for (int c = 0; c < 2; ++c)
            for (int key : { 48, 60, 67 })
            {
                // The range is half open, so each event falls in exactly one block, at its offset
                // from the block's start. With blocks of 1024, the chord at 4800 belongs to the
                // block starting at 4096, at offset 704.
                if (chordAt[c] >= at && chordAt[c] < at + block)
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), chordAt[c] - at);
                if (chordAt[c] + hold >= at && chordAt[c] + hold < at + block)
                    midi.addEvent (juce::MidiMessage::noteOff (1, key), chordAt[c] + hold - at);
            }
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float x = buffer.getSample (ch, i);
                // Kept apart from the peak because a NaN compares false with everything and would
                // leave the peak unchanged.
                take.finite = take.finite && std::isfinite (x);
                take.peak = juce::jmax (take.peak, std::abs (x));
                for (int c = 0; c < 2; ++c)
                    if (at + i >= chordAt[c] && at + i < chordAt[c] + hold)
                        take.chordPeak[c] = juce::jmax (take.chordPeak[c], std::abs (x));
            }
    }
    return take;
}
} // namespace

// In blocks longer than the 256 samples the work buffers hold, the instance plays, goes
// quiet long enough to rest, wakes for the next chord, then saves its state as a host
// does when it saves the session; a second instance restored from that state plays the
// same way.
TEST (Vst3Host, PlaysAcrossARestInLongBlocksAndComesBackFromItsState)
{
    // One length equal to the work buffers and two that are 4 and 16 times as long.
    for (const int block : { 256, 1024, 4096 })
    {
        juce::MemoryBlock state;
        HostTake first;
        {
            LoadedPlugin a;
            ASSERT_NE (a.instance, nullptr) << a.error;
            organAndSynth (*a.instance);
            a.instance->prepareToPlay (48000.0, block);
            first = playAcrossARest (*a.instance, block);
            // Saved after playing and before the resources are released, while the instance is
            // still in use.
            a.instance->getStateInformation (state);
            a.instance->releaseResources();
        }
        ASSERT_GT (state.getSize(), 0u) << block;

        LoadedPlugin b;
        ASSERT_NE (b.instance, nullptr) << b.error;
        b.instance->prepareToPlay (48000.0, block);
        b.instance->setStateInformation (state.getData(), (int) state.getSize());
        // Restored values may reach the host's parameters through the message loop, so playing
        // waits until the organ switch reads on.
        dispatchUntil ([&] { return parameterNamed (*b.instance, "Organ On")->getValue() == 1.0f; });
        EXPECT_EQ (parameterNamed (*b.instance, "Organ On")->getValue(), 1.0f) << block;
        const HostTake second = playAcrossARest (*b.instance, block);
        b.instance->releaseResources();

        const HostTake* takes[] = { &first, &second };
        for (const HostTake* take : takes)
        {
            const char* which = take == &first ? "first instance" : "restored instance";
            EXPECT_TRUE (take->finite) << block << ", " << which;
            // 0.9441 is about -0.5 dB of full scale, and it bounds every sample of the run, not
            // just the chords.
            EXPECT_LE (take->peak, 0.9441f) << block << ", " << which;
            EXPECT_GT (take->chordPeak[0], 0.01f) << block << ", " << which << ": the chord before the rest";
            EXPECT_GT (take->chordPeak[1], 0.01f) << block << ", " << which << ": the chord after it";
        }
        // Only the chord after the rest is compared, within 1.5 dB, a ratio of about 1.19. Two
        // silent runs would also compare equal here; the level checks above rule that out.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (second.chordPeak[1]), juce::Decibels::gainToDecibels (first.chordPeak[1]), 1.5)
            << block << ": the restored instance plays the same program";
    }
}
