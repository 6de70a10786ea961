// Instances of the built module made and deleted over and over through the framework's own
// VST3 hosting, as a plug-in validator or a host that scans and loads projects does: the
// module's own message thread runs beside the host's, and every call comes from the host.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/LoadFixtures.h"
#include "support/HostThreads.h"
#include "support/LifeRounds.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// A user folder of its own: the panel skin stored, a program whose piano takes a while to
// decode, and a piano folder whose walk takes a while.
struct UserFolder
{
    UserFolder()
    {
        const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Application Support/Tavolin");
        user.createDirectory();
        user.getChildFile ("Tavolin.settings")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<PROPERTIES>\n  <VALUE name=\"skin\" val=\"2\"/>\n</PROPERTIES>\n");
        const auto piano = loadtest::writePiano (user.getChildFile ("Pianos/Life Grand.npno"), loadtest::slowPiano());
        for (int i = 0; i < 300; ++i)
            user.getChildFile ("Pianos/Set " + juce::String (i) + "/Inner").createDirectory();

        // Program A:12, which a MIDI program change 1 selects.
        juce::XmlElement program ("CorradoProgram");
        program.setAttribute ("name", "Life");
        program.setAttribute ("piano", piano.getFullPathName());
        const auto programFile = user.getChildFile ("Programs/A/12.crprog");
        programFile.getParentDirectory().createDirectory();
        program.writeTo (programFile);
    }

    testsupport::TempHome home; // in place before the body above runs, which fills it
};

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

std::unique_ptr<juce::AudioPluginInstance> live (juce::VST3PluginFormat& format, const juce::PluginDescription& type,
                                                 int round)
{
    juce::String error;
    auto p = format.createInstanceFromDescription (type, 48000.0, 512, error);
    if (p == nullptr)
        return p;
    const int block = round % 3 == 0 ? 4096 : (round % 3 == 1 ? 64 : 1);
    p->prepareToPlay (round % 2 == 0 ? 48000.0 : 44100.0, block);
    {
        testsupport::HostThreads host (*p, block, round);
        {
            std::unique_ptr<juce::AudioProcessorEditor> window (p->createEditorIfNeeded());
            if (window != nullptr)
            {
                window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
                window->setVisible (true);
                pump (20);
            }
        }
        juce::MemoryBlock state;
        p->getStateInformation (state);
        p->setStateInformation (state.getData(), (int) state.getSize());
        pump (5);
        // Blocks and automation ran beside the window and the state's round trip.
        const auto end = juce::Time::getMillisecondCounterHiRes() + testsupport::kHangGuardMs;
        while ((host.blocks.load() < 5 || host.changes.load() < 5) && juce::Time::getMillisecondCounterHiRes() < end)
            pump (5);
    }
    // The program with the slow piano, just before the deletion: its load is under way.
    // (No longer than the block prepared: the framework's side of the module holds no more.)
    juce::AudioBuffer<float> buffer (2, juce::jmin (64, block));
    juce::MidiBuffer change;
    change.addEvent (juce::MidiMessage::programChange (1, 1), 0);
    p->processBlock (buffer, change);
    pump (2);
    p->releaseResources();
    return p;
}
} // namespace

// Two instances at once, by turns the older and the newer deleted first, each with its
// window opened and closed in the panel skin, played and automated from other threads,
// saved and restored, and deleted with a piano decoding and a walk under way. None aborts,
// and once both are gone none of the module's threads is left, kind by kind.
//
// What this guards is the module's whole life as a host lives it through the framework's
// VST3 wrapper, with the module's own message thread beside the host's: its construction
// and deletion there, every thread it starts ended by the deletion, and (under the address
// sanitizer, in scripts/sanitize.sh) no memory of it used after it is gone. It does not
// reach, except by chance, a deletion while the module's message thread is in the middle
// of a tick of the instance: the host has no way to hold a tick under way, so that path
// (the teardown holding the message thread) is held through a seam, in
// ProcessorTeardown.ADeletionFromAHostThreadWaitsForATickUnderWay.
TEST (Vst3Life, InstancesMadePlayedAndDeletedOverAndOver)
{
    const UserFolder user;
    testsupport::tolerateMissingWindowManager();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TAVOLIN_VST3_PATH);
    ASSERT_EQ (types.size(), 1);

    for (int round = 0; round < testsupport::lifeRounds (6); ++round)
    {
        auto first = live (format, *types[0], 2 * round);
        auto second = live (format, *types[0], 2 * round + 1);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        (round % 2 == 0 ? first : second).reset();
        pump (1);
        first.reset();
        second.reset();
        EXPECT_EQ (testsupport::instanceThreadsLeft(), juce::String()) << "round " << round;
    }
}
