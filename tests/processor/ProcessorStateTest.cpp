// The host state: save, restore, hostile chunks and kept sounds.
#include "LayerState.h"
#include "LoadFixtures.h"
#include "ProcessorRig.h"

#include "processor/ProgramStore.h"
#include "processor/UserFolder.h"
#include "support/HostileXml.h"

#include <gtest/gtest.h>

#include <thread>

using loadtest::pathOf;
using loadtest::statusOf;
using processortest::Rig;

namespace
{
// Reads each atomic in the processor's own order into plain floats, so two instances can be
// compared as whole vectors. The load is of the parameter's raw value, not its normalised 0 to 1
// position.
std::vector<float> rawValues (CorradoProcessor& p)
{
    std::vector<float> v;
    for (auto* r : p.rawValues)
        v.push_back (r->load());
    return v;
}

// Copies the flat morph array, which holds three entries per parameter, so the length follows
// paramList. Two results are comparable only between instances with the same parameter list.
std::vector<float> targets (CorradoProcessor& p)
{
    std::vector<float> v;
    for (size_t i = 0; i < 3 * (size_t) p.paramList.size(); ++i)
        v.push_back (p.morphTargets[i].load());
    return v;
}

// Wraps the XML in the framework's binary form, the same form getXmlFromBinary takes apart when a
// test looks into a saved state.
juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (xml, b);
    return b;
}

// Returns as soon as setStateInformation does. Sounds named in the chunk load afterwards, so a
// test has to wait, or call handleUpdateNowIfNeeded, before it looks at loaders or paths.
void restore (CorradoProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation (b.getData(), (int) b.getSize());
}

// Waits until the slot is no longer loading, which is also true after a failed load, so a caller
// that needs a sound must check the status itself. The ASSERT leaves only this helper: the calling
// test runs on after a timeout.
void loadNow (CorradoProcessor& p, int slot, const juce::File& f)
{
    loadtest::startLoad (p, slot, f);
    ASSERT_TRUE (loadtest::waitFor (p, [&] { return ! statusOf (p, slot).loading; }));
}
} // namespace

// Fills one instance with unusual values, saves it, and restores the chunk into two fresh
// instances: the first is saved again to look at the XML, the second is compared field by field.
// The block around the source instance destroys it before any restore, so nothing can come from it
// but the chunk.
TEST (CorradoProcessorState, ARestoredInstanceHasTheSavedValues)
{
    testsupport::TempFolder sounds;
    const auto piano = loadtest::writePiano (sounds.file ("Felt.npno"));
    const auto sample = loadtest::writeSample (sounds.file ("Pad.nsmp4"), "Pad");

    juce::MemoryBlock state;
    std::vector<float> savedValues, savedTargets;
    {
        Rig a;
        // With the timer stopped, no tick can change the instance while the waits below pump
        // messages.
        a.p->stopTimer();
        // Every parameter away from its default, the volume included.
        for (auto* param : a.p->paramList)
        {
            // Moves the normalised value by 0.37 and wraps it into 0 to 1: a default of 0.5 gives
            // 0.87, and 0.8 gives 1.17, which wraps to 0.17.
            const float v = std::fmod (param->getDefaultValue() + 0.37f, 1.0f);
            param->setValueNotifyingHost (v);
        }
        // Slot 0 is piano A. The samples start at slot 2, as the path test below shows by reading
        // samplePath back from slot 2 and samplePath_B from slot 3, so slot 4 is the third sample.
        loadNow (*a.p, 0, piano);
        loadNow (*a.p, 4, sample);
        // Two different morphs and two different parameters, so a restore that mixes up either
        // index shows in the targets.
        a.p->setMorphTarget (0, a.p->indexOf ("cutoff"), 0.25f);
        a.p->setMorphTarget (2, a.p->indexOf ("reso_C"), 0.875f);
        a.p->currentLocation = { 3, 2, 1 };
        a.p->programName = "Live Set";
        a.p->programStored = true;
        a.p->programEdited.store (true);
        a.p->focusedLayer[0].store (1);
        a.p->focusedLayer[1].store (1);
        a.p->focusedLayer[2].store (2);
        a.p->fxFocus.store (3);
        a.p->transpose.store (-5);
        a.p->songMode = true;
        a.p->songIndex = 2;
        // The snapshots are taken after the last change and before the save, so they describe
        // exactly what the chunk should hold.
        savedValues = rawValues (*a.p);
        savedTargets = targets (*a.p);
        a.p->getStateInformation (state);
        // Keeps the later comparison from passing on two empty vectors. The number has to be
        // changed along with the parameter list.
        ASSERT_EQ (savedValues.size(), 378u);
    }

    // Saving twice gives one morph element, not two.
    {
        Rig b;
        b.p->stopTimer();
        restore (*b.p, state);
        juce::MemoryBlock again;
        b.p->getStateInformation (again);
        auto xml = juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
        ASSERT_NE (xml, nullptr);
        int morphs = 0;
        // The tag is compared without regard to capitals, so a second element written in another
        // case would be counted too.
        for (const auto* c : xml->getChildIterator())
            morphs += c->getTagName().equalsIgnoreCase ("MORPHS") ? 1 : 0;
        EXPECT_EQ (morphs, 1);
        // Lets both sounds of the restore arrive before this instance is destroyed at the end of
        // the block.
        ASSERT_TRUE (loadtest::waitFor (*b.p, [&] { return pathOf (*b.p, 0).isNotEmpty() && pathOf (*b.p, 4).isNotEmpty(); }));
    }

    Rig b;
    b.p->stopTimer();
    restore (*b.p, state);
    // The floats are compared without a tolerance, so writing them to the chunk and reading them
    // back must lose nothing.
    EXPECT_EQ (rawValues (*b.p), savedValues);
    EXPECT_EQ (targets (*b.p), savedTargets);
    // Bank, page and slot count in steps of 64, 8 and 1, so { 3, 2, 1 } is 192 + 16 + 1 = 209.
    EXPECT_EQ (b.p->currentLocation.flatIndex(), 3 * 64 + 2 * 8 + 1);
    EXPECT_EQ (b.p->programName, "Live Set");
    EXPECT_TRUE (b.p->programStored);
    EXPECT_TRUE (b.p->programEdited.load()) << "the restore itself does not count as an edit, the saved flag does";
    EXPECT_EQ (b.p->focusedLayer[0].load(), 1);
    EXPECT_EQ (b.p->focusedLayer[1].load(), 1);
    EXPECT_EQ (b.p->focusedLayer[2].load(), 2);
    EXPECT_EQ (b.p->fxFocus.load(), 3);
    EXPECT_EQ (b.p->transpose.load(), -5);
    EXPECT_TRUE (b.p->songMode);
    EXPECT_EQ (b.p->songIndex, 2);
    EXPECT_TRUE (b.p->pianoLoadStarted);
    // Only the parity is checked, so a restore may raise the count more than once.
    EXPECT_EQ (b.p->applyCount.load() % 2, 0);

    // The sounds come by their paths, loaded on the message thread.
    ASSERT_TRUE (loadtest::waitFor (*b.p, [&] { return pathOf (*b.p, 0).isNotEmpty() && pathOf (*b.p, 4).isNotEmpty()
                                                       && ! statusOf (*b.p, 0).loading && ! statusOf (*b.p, 4).loading; }));
    EXPECT_EQ (pathOf (*b.p, 0), piano.getFullPathName());
    EXPECT_EQ (pathOf (*b.p, 4), sample.getFullPathName());
    // The state named no piano B, so its slot must stay empty and not take over a neighbour's
    // path.
    EXPECT_EQ (pathOf (*b.p, 1), juce::String());
    EXPECT_EQ (statusOf (*b.p, 4).message, "Loaded Pad.nsmp4");
}

// One instance goes through all the cases in turn, so an attribute absent from a chunk must fall
// back to its default and not keep the value of the case before. For example, "clamped" leaves
// focus1 at 1, and "low ends", which does not name it, expects 0.
TEST (CorradoProcessorState, PropertiesAreReadByTheirRules)
{
    Rig rig;
    rig.p->stopTimer();
    struct Case
    {
        const char* what;
        // The values are text, so a case can give numbers outside the range a saved state would
        // hold.
        std::vector<std::pair<const char*, juce::String>> attributes;
        int flat, focus0, focus1, focus2, fx, transpose, song;
        const char* name;
    };
    // The limits these rows fix are 0 to 511 for the program, 1 for focus1, 2 for focus2, 0 to 3
    // for fxFocus and -12 to 12 for transpose: 20 becomes 12 and 999 becomes 511. songIndex is
    // taken as it stands, so 77 stays 77, and is -1 when absent.
    const Case cases[] = {
        { "nothing but the tree", {}, 0, 0, 0, 0, 0, 0, -1, "Init" },
        { "clamped", { { "focus1", "5" }, { "focus2", "7" }, { "fxFocus", "-1" }, { "transpose", "20" }, { "programIndex", "999" } },
          511, 0, 1, 2, 0, 12, -1, "Init" },
        { "low ends", { { "focus0", "-4" }, { "focus2", "-1" }, { "fxFocus", "9" }, { "transpose", "-30" }, { "programIndex", "-5" },
                        { "songIndex", "77" }, { "programName", "Kept" } },
          0, 0, 0, 0, 3, -12, 77, "Kept" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets what the chunk does not mention to something other than the default, so a field the
        // restore forgot to reset is told apart from one it did reset.
        rig.p->programName = "Before";
        rig.p->programStored = true;
        rig.p->songMode = true;
        rig.p->setMorphTarget (0, rig.p->indexOf ("cutoff"), 0.5f);
        juce::XmlElement xml ("cORRADO"); // the state type in other capitals is accepted
        for (const auto& [name, value] : c.attributes)
            xml.setAttribute (name, value);
        restore (*rig.p, chunkOf (xml));
        EXPECT_EQ (rig.p->currentLocation.flatIndex(), c.flat);
        EXPECT_EQ (rig.p->focusedLayer[0].load(), c.focus0);
        EXPECT_EQ (rig.p->focusedLayer[1].load(), c.focus1);
        EXPECT_EQ (rig.p->focusedLayer[2].load(), c.focus2);
        EXPECT_EQ (rig.p->fxFocus.load(), c.fx);
        EXPECT_EQ (rig.p->transpose.load(), c.transpose);
        EXPECT_EQ (rig.p->songIndex, c.song);
        EXPECT_EQ (rig.p->programName, c.name);
        EXPECT_FALSE (rig.p->programStored);
        EXPECT_FALSE (rig.p->programEdited.load());
        EXPECT_FALSE (rig.p->songMode);
        EXPECT_EQ (rig.p->morphCount[0].load(), 0) << "no morphs in the chunk: none";
    }
}

// A PARAM that is absent or not finite gives the parameter's default, neither the value from
// before the restore nor an end of its range.
TEST (CorradoProcessorState, ParameterValuesAreReadByTheirRules)
{
    Rig rig;
    rig.p->stopTimer();
    auto* cutoff = rig.p->paramList[rig.p->indexOf ("cutoff")];
    // getDefaultValue is normalised, while the raw value compared below is in the parameter's own
    // units, so the default is converted first.
    const float cutoffDefault = cutoff->convertFrom0to1 (cutoff->getDefaultValue());
    struct Case
    {
        const char* what;
        const char* value; // nullptr: no PARAM for cutoff
        float expected;
    };
    const Case cases[] = {
        { "a value", "880", 880.0f },
        { "absent: default", nullptr, cutoffDefault },
        { "infinity: default", "inf", cutoffDefault },
        { "NaN: default", "nan", cutoffDefault },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The starting values differ from what the restore should give, so a parameter it left
        // untouched would fail the check.
        rig.set ("cutoff", 500.0f);
        rig.set ("volume", -7.0f);
        juce::XmlElement xml ("Corrado");
        auto* v = xml.createNewChildElement ("PARAM");
        v->setAttribute ("id", "volume");
        v->setAttribute ("value", "-20");
        if (c.value != nullptr)
        {
            auto* e = xml.createNewChildElement ("PARAM");
            e->setAttribute ("id", "cutoff");
            e->setAttribute ("value", c.value);
        }
        restore (*rig.p, chunkOf (xml));
        EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("cutoff")->load(), c.expected, 0.5f);
        EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("volume")->load(), -20.0f, 0.01f) << "the host state holds the volume";
        EXPECT_FALSE (rig.p->programEdited.load());
    }
}

// A chunk that cannot be read as this plugin's state must be dropped before anything is touched:
// parameters, program name, apply count and a parked switch all stay.
TEST (CorradoProcessorState, AChunkOfAnotherKindChangesNothing)
{
    Rig rig;
    rig.p->stopTimer();
    juce::XmlElement other ("OtherPlugin");
    other.setAttribute ("programName", "Theirs");
    const juce::MemoryBlock otherRoot = chunkOf (other);
    juce::MemoryBlock garbage;
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x42\x13\x99\x00", 4);
    juce::MemoryBlock truncated = chunkOf (juce::XmlElement ("Corrado"));
    // Keeps the front half, so the header is intact but the text it announces breaks off.
    truncated.setSize (truncated.getSize() / 2);

    struct Case
    {
        const char* what;
        juce::MemoryBlock chunk;
    };
    const Case cases[] = { { "another root", otherRoot }, { "garbage", garbage }, { "empty", {} }, { "cut short", truncated } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.set ("cutoff", 640.0f);
        rig.p->programName = "Mine";
        {
            // pathsLock guards the deferred switch. It is held for this write alone and is free
            // again before the chunk is handed over.
            const juce::ScopedLock sl (rig.p->pathsLock);
            rig.p->deferred.active = true; // a parked switch, which must survive
        }
        const int count = rig.p->applyCount.load();
        rig.p->setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("cutoff")->load(), 640.0f, 0.5f);
        EXPECT_EQ (rig.p->programName, "Mine");
        EXPECT_EQ (rig.p->applyCount.load(), count);
        // Taken again to read the flag and then to clear it, so each case parks its own switch.
        const juce::ScopedLock sl (rig.p->pathsLock);
        EXPECT_TRUE (rig.p->deferred.active);
        rig.p->deferred.active = false;
    }
}

// Gives each of four slots a different kind of path: already loaded, relative, under the former
// data folder, and missing. Each must end in its own way without disturbing the others.
TEST (CorradoProcessorState, SoundPathsAreReloadedByTheirRules)
{
    Rig rig;
    rig.p->stopTimer();
    const auto user = tvlpaths::userFolder();
    const auto loaded = loadtest::writePiano (user.getChildFile ("Pianos/Loaded.npno"));
    loadNow (*rig.p, 0, loaded);
    const auto moved = loadtest::writeSample (user.getChildFile ("Samples/Moved.nsmp4"), "Moved");
    // Only the path is built here: the sample itself was written under the present folder, so it
    // can be found only by carrying its relative part over.
    const auto former = tvlpaths::formerFolder().getChildFile ("Samples/Moved.nsmp4").getFullPathName();
    // Stops the test if the former folder is not of the expected form, since the case would then
    // prove nothing.
    ASSERT_TRUE (former.contains ("/Application Support/Corrado/"));
    // Read after the first load has finished, so any later change means the loader for slot 0 was
    // started again.
    const int loaderGeneration = rig.p->loadGeneration[0];

    juce::XmlElement xml ("Corrado");
    // The loaded piano's path in capitals, with two folder names put back as they were. The file
    // name stays LOADED.NPNO, so it counts as the same sound only if capitals are ignored.
    xml.setAttribute ("pianoPath", loaded.getFullPathName().toUpperCase().replace ("/APPLICATION SUPPORT/", "/Application Support/")
                                          .replace ("/PIANOS/", "/Pianos/"));
    xml.setAttribute ("pianoPath_B", "relative/Piano.npno");
    xml.setAttribute ("samplePath", former);
    xml.setAttribute ("samplePath_B", user.getChildFile ("Samples/Gone.nsmp").getFullPathName());
    // The load above may already have set the flag. Clearing it makes the check below depend on
    // the restore.
    rig.p->pianoLoadStarted = false;
    restore (*rig.p, chunkOf (xml));
    EXPECT_TRUE (rig.p->pianoLoadStarted) << "a piano A in the state stops the first-piano load";

    // Slot 2 succeeds and slot 3 fails, each in its own time, so both ends are awaited before
    // anything is compared.
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return pathOf (*rig.p, 2).isNotEmpty() && statusOf (*rig.p, 3).failed; }));
    EXPECT_EQ (pathOf (*rig.p, 2), moved.getFullPathName()) << "found under the present data folder";
    EXPECT_EQ (statusOf (*rig.p, 3).message, "Couldn't open Gone.nsmp");
    EXPECT_EQ (rig.p->loadGeneration[0], loaderGeneration) << "the loaded piano is not loaded again";
    EXPECT_EQ (rig.p->pianoLoaders[1], nullptr) << "a relative path is ignored";
}

// A switch that waits for its sample holds back its cutoff of 880. A restore with cutoff 300 must
// drop both the switch and its load, so that 880 never arrives afterwards.
TEST (CorradoProcessorState, ARestoreCancelsAParkedSwitch)
{
    Rig rig;
    rig.p->stopTimer();
    // Large enough to be still loading when the restore comes. A short sample could finish first
    // and leave nothing parked.
    const auto slow = loadtest::writeSample (rig.home.folder().getChildFile ("Slow.nsmp4"), "Slow", 400, 44100);
    auto program = std::make_unique<juce::XmlElement> ("CorradoProgram");
    program->setAttribute ("sample", slow.getFullPathName());
    // A program keeps its values as P elements with "v" inside PARAMS, whereas the host state uses
    // PARAM elements with "value" directly under the root.
    auto* p = program->createNewChildElement ("PARAMS")->createNewChildElement ("P");
    p->setAttribute ("id", "cutoff");
    p->setAttribute ("v", 880.0);
    rig.p->recallProgram (std::move (program));
    {
        const juce::ScopedLock sl (rig.p->pathsLock);
        ASSERT_TRUE (rig.p->deferred.active);
    }
    juce::XmlElement xml ("Corrado");
    auto* e = xml.createNewChildElement ("PARAM");
    e->setAttribute ("id", "cutoff");
    e->setAttribute ("value", 300.0);
    restore (*rig.p, chunkOf (xml));
    {
        const juce::ScopedLock sl (rig.p->pathsLock);
        EXPECT_FALSE (rig.p->deferred.active);
        EXPECT_FALSE (rig.p->sampleStatus[0].loading);
    }
    // The loader must be gone when the restore returns, before any message has been pumped.
    EXPECT_EQ (rig.p->sampleLoaders[0], nullptr);
    // Gives a late result time to appear and then delivers any pending update at once. If the
    // switch had survived, the cutoff would now be 880 and not 300.
    juce::Thread::sleep (30);
    rig.p->handleUpdateNowIfNeeded();
    EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("cutoff")->load(), 300.0f, 0.5f);
    EXPECT_EQ (rig.p->publishedCount.load(), 0);
}

// The loads a restore posts belong to the instance: destroyed at once, nothing of it
// may run later (the sanitizers would see it).
TEST (CorradoProcessorState, DestroyingRightAfterARestoreIsSafe)
{
    testsupport::TempHome home;
    const auto piano = loadtest::writePiano (home.folder().getChildFile ("P.npno"));
    const auto sample = loadtest::writeSample (home.folder().getChildFile ("S.nsmp4"), "S");
    juce::XmlElement xml ("Corrado");
    xml.setAttribute ("pianoPath", piano.getFullPathName());
    xml.setAttribute ("samplePath_C", sample.getFullPathName());
    const auto chunk = chunkOf (xml);
    // Rounds 0 and 2 destroy the instance while what the restore posted may still be waiting.
    // Round 1 handles it first, so the loads have been started.
    for (int round = 0; round < 3; ++round)
    {
        auto p = std::make_unique<CorradoProcessor>();
        restore (*p, chunk);
        if (round == 1)
            p->handleUpdateNowIfNeeded(); // loaders running when it goes
        p.reset();
        // Delivers whatever is left in the queue after the instance has gone, which is when a
        // message still pointing to it would run.
        loadtest::pumpMessages (20);
    }
    // A new instance must start empty: a path or a published sound here would have come from one
    // of the destroyed ones.
    auto after = std::make_unique<CorradoProcessor>();
    after->stopTimer();
    loadtest::pumpMessages (20);
    EXPECT_EQ (pathOf (*after, 0), juce::String());
    EXPECT_EQ (after->publishedCount.load(), 0);
}

// A host may restore on a thread of its own while the message thread is busy with the
// instance: the program state and the loads reach the instance through the message
// thread (checked for races under the thread sanitizer).
TEST (CorradoProcessorState, ARestoreOffTheMessageThreadIsTakenOverByTheMessageThread)
{
    Rig rig;
    rig.p->stopTimer();
    const auto piano = loadtest::writePiano (rig.home.folder().getChildFile ("P.npno"));
    juce::XmlElement xml ("Corrado");
    xml.setAttribute ("programIndex", 77);
    xml.setAttribute ("programName", "From the host");
    xml.setAttribute ("programStored", 1);
    xml.setAttribute ("songMode", 1);
    xml.setAttribute ("songIndex", 4);
    xml.setAttribute ("transpose", 3);
    xml.setAttribute ("pianoPath", piano.getFullPathName());
    auto* e = xml.createNewChildElement ("PARAM");
    e->setAttribute ("id", "cutoff");
    e->setAttribute ("value", 321.0);
    const auto chunk = chunkOf (xml);

    std::atomic<bool> done { false };
    juce::MemoryBlock savedMeanwhile;
    // Saves straight after restoring, on the same thread, so the save may come before the message
    // thread has taken anything over. The lambda refers to locals of the test, which therefore has
    // to join the thread before it leaves or reads savedMeanwhile.
    std::thread host ([&] {
        restore (*rig.p, chunk);
        rig.p->getStateInformation (savedMeanwhile);
        done.store (true);
    });
    // Meanwhile the message thread goes on with the instance.
    while (! done.load())
    {
        // The timer is stopped, so its tick is called by hand to run alongside the restore.
        rig.p->timerCallback();
        // The results do not matter. The reads themselves do, because they touch plain fields such
        // as programName and songMode while the other thread restores.
        juce::ignoreUnused (rig.p->programName.length(), rig.p->songMode, rig.p->currentLocation.flatIndex(), rig.p->getStatus());
        juce::Thread::sleep (1);
    }
    host.join();

    // The state saved before the message thread took over is already the restored one.
    auto saved = juce::AudioProcessor::getXmlFromBinary (savedMeanwhile.getData(), (int) savedMeanwhile.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("programName"), "From the host");
    EXPECT_EQ (saved->getIntAttribute ("programIndex"), 77);

    // waitFor pumps messages, which lets the takeover and then the load run. Only after that do
    // the instance's own fields have to show the restored program.
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return pathOf (*rig.p, 0).isNotEmpty() && ! statusOf (*rig.p, 0).loading; }));
    EXPECT_EQ (rig.p->programName, "From the host");
    EXPECT_EQ (rig.p->currentLocation.flatIndex(), 77);
    EXPECT_TRUE (rig.p->programStored);
    EXPECT_TRUE (rig.p->songMode);
    EXPECT_EQ (rig.p->songIndex, 4);
    EXPECT_EQ (rig.p->transpose.load(), 3);
    EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("cutoff")->load(), 321.0f, 0.5f);
    EXPECT_EQ (pathOf (*rig.p, 0), piano.getFullPathName());
}

TEST (CorradoProcessorState, HostileChunksAreIgnoredOrTheirValuesAbsent)
{
    Rig rig;
    rig.p->stopTimer();
    testsupport::TempFolder tmp;
    // If a document could pull this file into the programName attribute, the name would become
    // "Stolen" and not stay "Mine".
    const auto secret = tmp.file ("secret.txt");
    secret.replaceWithText ("Stolen");

    // Documents that attack the parser: the chunk is ignored as one of another kind.
    for (const auto& doc : testsupport::hostileDocuments ("Corrado", "programName", secret))
    {
        SCOPED_TRACE (doc.what);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        rig.p->programName = "Mine";
        const int count = rig.p->applyCount.load();
        juce::MemoryBlock chunk;
        const auto utf8 = doc.text.toRawUTF8();
        // The count leaves out the closing zero byte, which is appended separately after the text.
        const auto bytes = (juce::uint32) doc.text.getNumBytesAsUTF8();
        chunk.append ("\x56\x43\x32\x21", 4); // the framework's wrapping, built by hand for a text it would not write
        chunk.append (&bytes, 4);
        chunk.append (utf8, bytes);
        chunk.append ("\0", 1);
        restore (*rig.p, chunk);
        EXPECT_EQ (rig.p->programName, "Mine");
        EXPECT_EQ (rig.p->applyCount.load(), count);
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs);
    }

    // Values: numbers out of an int's reach and non-numbers are absent, duplicates keep
    // one value, paths beyond the platform's limits name no sound.
    juce::String components;
    // Gives 300 components of one letter, about 600 characters, so this path is extreme in its
    // depth and not in the length of a name.
    for (int i = 0; i < 300; ++i)
        components << "/a";
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, juce::String>> attributes;
        int flat, focus2, transpose, song;
    };
    // The large numbers would look valid if cut to 32 bits: 4294967807 is 2^32 + 511 and would
    // select program 511, and 4294967298 would give focus 2. -2147483649 would wrap to a large
    // positive number and be clamped to 12. The expected zeros and -1 rule that out.
    const Case cases[] = {
        { "beyond an int", { { "programIndex", "4294967807" }, { "focus2", "4294967298" }, { "transpose", "-2147483649" },
                             { "songIndex", "99999999999" } }, 0, 0, 0, -1 },
        { "not numbers", { { "programIndex", "last" }, { "focus2", "C" }, { "transpose", "up" }, { "songIndex", "x" } }, 0, 0, 0, -1 },
        { "a long path", { { "pianoPath", "/" + juce::String::repeatedString ("x", 5000) + ".npno" } }, 0, 0, 0, -1 },
        { "a component longer than a name", { { "pianoPath", "/tmp/" + juce::String::repeatedString ("y", 300) + ".npno" } }, 0, 0, 0, -1 },
        { "too many components", { { "pianoPath", components + "/x.npno" } }, 0, 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::XmlElement xml ("Corrado");
        for (const auto& [name, value] : c.attributes)
            xml.setAttribute (name, value);
        restore (*rig.p, chunkOf (xml));
        // Carries out the takeover now, so a path that had been accepted would already have its
        // loader when the null check runs.
        rig.p->handleUpdateNowIfNeeded();
        EXPECT_EQ (rig.p->currentLocation.flatIndex(), c.flat);
        EXPECT_EQ (rig.p->focusedLayer[2].load(), c.focus2);
        EXPECT_EQ (rig.p->transpose.load(), c.transpose);
        EXPECT_EQ (rig.p->songIndex, c.song);
        EXPECT_EQ (rig.p->pianoLoaders[0], nullptr) << "no load of a path that names no file";
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs);
    }

    // Three entries for one id with three different values, so the result tells which of them was
    // taken.
    juce::XmlElement twice ("Corrado");
    for (const char* value : { "700", "900", "1100" })
    {
        auto* e = twice.createNewChildElement ("PARAM");
        e->setAttribute ("id", "cutoff");
        e->setAttribute ("value", value);
    }
    restore (*rig.p, chunkOf (twice));
    EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("cutoff")->load(), 700.0f, 0.5f) << "the first entry, as the framework takes it";
    juce::MemoryBlock saved;
    rig.p->getStateInformation (saved);
    auto back = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (back, nullptr);
    int cutoffs = 0;
    for (const auto* e : back->getChildWithTagNameIterator ("PARAM"))
        cutoffs += e->getStringAttribute ("id") == "cutoff" ? 1 : 0;
    EXPECT_EQ (cutoffs, 1) << "the state saved again holds the parameter once";
    // Counting every child also finds leftovers under other ids or tags, which the cutoff count
    // alone would miss.
    EXPECT_EQ (back->getNumChildElements(), rig.p->paramList.size() + 1) << "one PARAM per parameter and the morphs";
}

// Follows the saved paths through each stage a request can be in: failed, running, pending and
// parked. A state saved at any of these moments must still name the sound.
TEST (CorradoProcessorState, TheStateKeepsEverySoundAskedForLoadedOrNot)
{
    Rig rig;
    rig.p->stopTimer();
    testsupport::TempFolder sounds;
    // The Unmounted folder is not created, so opening the file fails.
    const auto missing = sounds.file ("Unmounted/Grand.npno");
    const auto slow = loadtest::writeSample (sounds.file ("Slow.nsmp4"), "Slow", 400, 44100);
    const auto pending = loadtest::writeSample (sounds.file ("Pending.nsmp4"), "Pending");
    const auto parkedPiano = loadtest::writePiano (sounds.file ("Parked.npno"));

    // Makes a fresh save at each call, so the results show how the state changes from step to
    // step. The pointer is null if the chunk cannot be parsed.
    const auto saved = [&] {
        juce::MemoryBlock b;
        rig.p->getStateInformation (b);
        return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
    };

    // Failed: a library on a drive that is not mounted.
    loadNow (*rig.p, 0, missing);
    ASSERT_TRUE (statusOf (*rig.p, 0).failed);
    // Running: a sample that takes seconds.
    loadtest::startLoad (*rig.p, 2, slow);
    // Pending: a restore the message thread has not taken over yet.
    {
        // Names the failed and the running sound again beside the new one, so all three belong to
        // the latest request when the state is saved.
        juce::XmlElement xml ("Corrado");
        xml.setAttribute ("samplePath_B", pending.getFullPathName());
        xml.setAttribute ("samplePath", slow.getFullPathName());
        xml.setAttribute ("pianoPath", missing.getFullPathName());
        restore (*rig.p, chunkOf (xml));
    }
    // No messages have been pumped since the restore, so sample B can come only from the request
    // that is still pending.
    auto state = saved();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("pianoPath"), missing.getFullPathName()) << "failed";
    EXPECT_EQ (state->getStringAttribute ("samplePath"), slow.getFullPathName()) << "running";
    EXPECT_EQ (state->getStringAttribute ("samplePath_B"), pending.getFullPathName()) << "not yet started";

    // Parked: a program switch waiting for its piano B.
    {
        // A program names its sounds "piano_B" and "sample", while the host state calls the same
        // layers "pianoPath_B" and "samplePath".
        juce::XmlElement program ("CorradoProgram");
        program.setAttribute ("piano_B", parkedPiano.getFullPathName());
        program.setAttribute ("sample", slow.getFullPathName());
        ASSERT_TRUE (ProgramStore::save ({ 0, 0, 5 }, program));
    }
    // Takes over the pending restore first, so that the switch begins from the restored sounds and
    // the restore does not arrive on top of it.
    rig.p->handleUpdateNowIfNeeded();
    rig.p->selectProgram ({ 0, 0, 5 });
    state = saved();
    EXPECT_EQ (state->getStringAttribute ("pianoPath_B"), parkedPiano.getFullPathName()) << "parked or loading for a switch";

    // A cancelled switch leaves the layer with the sound it had asked for itself.
    rig.p->cancelDeferred();
    // Piano B was asked for only by the switch, so nothing remains to be named and the attribute
    // reads as empty.
    EXPECT_EQ (saved()->getStringAttribute ("pianoPath_B"), "");

    // Restoring such a state tries the load again.
    Rig other;
    other.p->stopTimer();
    // Uses the state saved before the switch was cancelled, which still names the missing piano.
    // Its failure message shows that the load was really tried again.
    restore (*other.p, chunkOf (*state));
    other.p->handleUpdateNowIfNeeded();
    ASSERT_TRUE (loadtest::waitFor (*other.p, [&] { return statusOf (*other.p, 0).failed; }));
    EXPECT_EQ (statusOf (*other.p, 0).message, "Couldn't open Grand.npno");
    EXPECT_EQ (saved()->getStringAttribute ("pianoPath"), missing.getFullPathName());
}
