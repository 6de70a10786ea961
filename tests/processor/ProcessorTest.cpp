// The processor's construction, host queries, latency, tables and settings members.
#include "ProcessorRig.h"

#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/HangGuard.h"
#include "support/SettingsWrites.h"

#include <gtest/gtest.h>

using processortest::Rig;

TEST (CorradoProcessor, FreshInstanceInAnEmptyHomeHasDefaultsAndWritesNoSettings)
{
    // The rig brings its own empty home, so what is found below comes from construction and not
    // from earlier settings.
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    // The pointer-table test uses the same 378 as its upper bound, so adding or removing a
    // parameter means changing both places.
    EXPECT_EQ (p.paramList.size(), 378);
    EXPECT_EQ (p.paramIds.size(), 378);
    EXPECT_EQ (p.ccMapCount.load(), 0);
    EXPECT_EQ (p.dronePad.key, 0);
    EXPECT_FLOAT_EQ (p.dronePad.volumeDb, -6.0f);
    EXPECT_FLOAT_EQ (p.dronePad.lowCutHz.load(), 20.0f);
    EXPECT_FLOAT_EQ (p.dronePad.highCutHz.load(), 20000.0f);
    EXPECT_EQ (p.programName, juce::String ("Init"));
    EXPECT_DOUBLE_EQ (p.currentBpm.load(), 120.0);
    // Sample slots carry their hint from construction on. Piano slot 0 must still be empty here,
    // because its "No piano loaded" text is set by the third timer tick and this test never calls
    // the timer.
    for (const auto& s : p.sampleStatus)
        EXPECT_EQ (s.message, juce::String ("No sample loaded. Choose one from the screen, or drop a .nsmp file here."));
    EXPECT_TRUE (p.pianoStatus[0].message.isEmpty());
    EXPECT_TRUE (tvlpaths::userFolder().getChildFile ("Pianos").isDirectory());
    EXPECT_TRUE (tvlpaths::userFolder().getChildFile ("Samples").isDirectory());
    // Construction may create the two sound folders above, but it must not leave a settings file
    // behind when nothing was changed.
    EXPECT_FALSE (tvlsettings::file().existsAsFile());
    for (const auto& scene : p.scenes)
    {
        // -1 stands for "no note held", since 0 is a valid MIDI note. ASSERT stops at the first
        // wrong cell instead of printing one failure for the whole table.
        for (const auto& row : scene.heldNotes)
            for (int note : row)
                ASSERT_EQ (note, -1);
        EXPECT_EQ (scene.timbreSetting[0], -1);
        EXPECT_EQ (scene.timbreCategory[1], -1);
    }
}

// Every pointer-table entry must point at the effective value of the id it names.
TEST (CorradoProcessor, PointerTablesPointAtTheirOwnIds)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    // Turns a table entry back into an id: its distance from the start of effectiveValues is the
    // parameter index, and paramIds names that index. A distance outside 0 to 377 gives
    // "<outside>", so a bad entry shows up as a text mismatch and paramIds is not read past its
    // end.
    const auto at = [&p] (const std::atomic<float>* ptr) -> juce::String {
        const auto i = ptr - p.effectiveValues.get();
        return i >= 0 && i < 378 ? p.paramIds[(int) i] : juce::String ("<outside>");
    };
    struct Case
    {
        const char* what;
        const std::atomic<float>* entry;
        const char* id;
    };
    // The rows are spread so that a mixed-up suffix shows: fx set 0 uses the bare id, set 1 ends
    // in _org, set 3 in _pB and set 6 in _sC, while the second piano, organ and synth layers end
    // in _B. oDb1 + 8 reaches db9 only as long as the nine db entries stay next to each other and
    // in order.
    const Case cases[] = {
        { "global revType", p.globalValues[CorradoProcessor::gRevType], "revType" },
        { "global compFast", p.globalValues[CorradoProcessor::gCompFast], "compFast" },
        { "global split", p.globalValues[CorradoProcessor::gSplit], "split" },
        { "fx set 0 bass", p.fxValues[0][CorradoProcessor::fBass], "bass" },
        { "fx set 1 delay time", p.fxValues[1][CorradoProcessor::fDlyTime], "dlyTime_org" },
        { "fx set 3 amp drive", p.fxValues[3][CorradoProcessor::fAmpDrive], "ampDrive_pB" },
        { "fx set 6 mod1 div", p.fxValues[6][CorradoProcessor::fMod1Div], "mod1Div_sC" },
        { "piano B timbre", p.pianoValues[1][CorradoProcessor::pTimbre], "pianoTimbre_B" },
        { "organ A db9", p.organValues[0][CorradoProcessor::oDb1 + 8], "db9" },
        { "organ B click", p.organValues[1][CorradoProcessor::oClick], "click_B" },
        { "synth C at filter", p.synthValues[2][CorradoProcessor::sAtFilter], "atFilter_C" },
        { "synth B cutoff", p.synthValues[1][CorradoProcessor::sCutoff], "cutoff_B" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (at (c.entry), juce::String (c.id)) << c.what;

    // And no table entry is left unset or outside the values.
    for (auto* e : p.globalValues)
        EXPECT_NE (at (e), "<outside>");
    for (auto& row : p.fxValues)
        for (auto* e : row)
            EXPECT_NE (at (e), "<outside>");
    for (auto& row : p.synthValues)
        for (auto* e : row)
            EXPECT_NE (at (e), "<outside>");
}

TEST (CorradoProcessor, AnswersHostQueries)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    EXPECT_EQ (p.getName(), juce::String ("Tavolin"));
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 3.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // The host is told of one program, so choosing number 3 or renaming number 0 must have no
    // effect: the index stays 0 and the name stays empty.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());

    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* what;
        juce::Array<Set> inputs, outputs;
        bool supported;
    };
    // The output decides: it must be stereo, and mono, disabled, absent or 5.1 is refused. With a
    // stereo output, no input, a mono input and a stereo input are all accepted.
    const Case cases[] = {
        { "stereo out", {}, { Set::stereo() }, true },
        { "stereo out, mono in", { Set::mono() }, { Set::stereo() }, true },
        { "stereo out, stereo in", { Set::stereo() }, { Set::stereo() }, true },
        { "mono out", {}, { Set::mono() }, false },
        { "disabled out", {}, { Set::disabled() }, false },
        { "no output bus", {}, {}, false },
        { "5.1 out", {}, { Set::create5point1() }, false },
    };
    for (const auto& c : cases)
    {
        // The layout is a plain value that is only asked about, so the cases do not change the
        // buses of the processor and cannot influence one another.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported) << c.what;
    }
}

TEST (CorradoProcessor, ReportsTheLimiterLookAheadAsLatency)
{
    struct Case
    {
        double rate;
        int latency;
    };
    // The figures fit 1.5 ms of the sample rate: 48000 * 0.0015 = 72, and 44100 gives 66.15,
    // rounded to 66. At 4000 that would be 6, but 8 is expected, so there is a floor. Zero and
    // negative rates give 66, the same as 44100.
    const Case cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 5000.0, 8 }, { 4000.0, 8 },
                           { 0.0, 66 }, { -48000.0, 66 } };
    testsupport::TempHome home;
    auto p = std::make_unique<CorradoProcessor>();
    for (const auto& c : cases)
    {
        // One processor is prepared again and again, so a new rate has to replace the old latency.
        // Rate 0 follows a case with 8, so its 66 cannot be a leftover.
        p->prepareToPlay (c.rate, 512);
        EXPECT_EQ (p->getLatencySamples(), c.latency) << c.rate;
        EXPECT_GT (p->sampleRate, 0.0) << c.rate;
    }
}

TEST (CorradoProcessor, PrepareSizesReverbBuffers)
{
    struct Case
    {
        double rate;
        int block;
        size_t wet, preDelay;
    };
    // The wet size is the block size but at least 512: 128 gives 512 and 2048 stays 2048. The
    // pre-delay fits 60 ms plus 2 samples: 48000 * 0.06 + 2 = 2882 and 44100 * 0.06 + 2 = 2648.
    // The last case also requires the wet buffers to come back down from 2048 to 512.
    const Case cases[] = { { 48000.0, 128, 512, 2882 }, { 48000.0, 2048, 2048, 2882 }, { 44100.0, 512, 512, 2648 } };
    testsupport::TempHome home;
    auto p = std::make_unique<CorradoProcessor>();
    for (const auto& c : cases)
    {
        p->prepareToPlay (c.rate, c.block);
        EXPECT_EQ (p->reverbIn[0].size(), c.wet);
        EXPECT_EQ (p->reverbIn[1].size(), c.wet);
        EXPECT_EQ (p->preDelayLine[0].size(), c.preDelay);
    }
}

TEST (CorradoProcessor, ABufferWithFewerThanTwoChannelsIsClearedAndLeft)
{
    Rig rig;
    rig.soloLayer ("synth", 0);
    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    // A sample that is not zero proves that the buffer is really cleared. Returning early without
    // touching it would leave 0.7 behind.
    mono.setSample (0, 10, 0.7f);
    juce::MidiBuffer midi;
    midi.addEvent (Rig::on (60), 0);
    rig.p->processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 0, 256), 0.0f);
}

TEST (CorradoProcessor, DestroyingWithARunningLoaderWaitsForIt)
{
    testsupport::TempHome home;
    auto p = std::make_unique<CorradoProcessor>();
    const auto missing = home.folder().getChildFile ("none.npno");
    p->pianoLoaders[0] = std::make_unique<CorradoProcessor::Loader> (*p, missing, 0, false);
    p->pianoLoaders[0]->startThread();
    auto* thread = p->pianoLoaders[0].get();
    // The wait has a limit, so a loader that hangs fails the next check instead of blocking the
    // whole run.
    p->pianoLoaders[0]->waitForThreadToExit (testsupport::kHangGuardMs);
    EXPECT_FALSE (thread->isThreadRunning());
    {
        // The file does not exist, so the loader must end by marking the slot as failed with a
        // message for the user. The status is read under pathsLock, and the lock is released
        // before the processor is destroyed.
        const juce::ScopedLock sl (p->pathsLock);
        EXPECT_TRUE (p->pianoStatus[0].failed);
        EXPECT_FALSE (p->pianoStatus[0].message.isEmpty());
    }
    // This loader is deliberately not waited for. It was given a reference to the processor, so
    // the destructor must end the thread before the members it may use are gone.
    p->sampleLoaders[1] = std::make_unique<CorradoProcessor::SampleLoader> (*p, missing.withFileExtension ("nsmp"), 1, false);
    p->sampleLoaders[1]->startThread();
    p.reset(); // joins the loader; must not crash or leave the thread running
    SUCCEED();
}

TEST (CorradoProcessor, HostStateRestoresParameters)
{
    // The block outlives the first rig, which is destroyed before the second is built, so the
    // values can only travel through the saved bytes.
    juce::MemoryBlock state;
    {
        Rig rig (48000.0, 512, false);
        rig.set ("cutoff_B", 880.0f);
        rig.set ("organModel", 3.0f);
        rig.p->getStateInformation (state);
    }
    Rig rig (48000.0, 512, false);
    rig.p->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (rig.p->apvts.getRawParameterValue ("cutoff_B")->load(), 880.0f, 0.5f);
    EXPECT_EQ (rig.p->apvts.getRawParameterValue ("organModel")->load(), 3.0f);
    // The restore may move applyCount, but it must leave it even when it returns.
    EXPECT_EQ (rig.p->applyCount.load() % 2, 0);
}

TEST (CorradoProcessor, ABlockBeforeThePrepareIsSilence)
{
    Rig rig (48000.0, 256, false);
    rig.soloLayer ("organ", 0);
    // The buffer starts with a sample that is not zero, so silence has to be written. The note at
    // offset 0 would otherwise give the organ layer something to play.
    rig.buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (Rig::on (60), 0);
    rig.p->processBlock (rig.buffer, midi);
    EXPECT_EQ (processortest::peak (rig.buffer), 0.0f);
}

TEST (CorradoProcessor, ConstructionReadsTheLearnedControllersAndPadSettings)
{
    testsupport::TempHome home;
    {
        auto file = tvlsettings::file();
        file.getParentDirectory().createDirectory();
        juce::PropertiesFile settings (file, tvlsettings::options());
        // Entries read channel:controller:id:flag, with channels from 0. Only the first and last
        // survive: channel 16 is past 15, controller 120 belongs to MIDI's channel mode messages,
        // and x names no parameter.
        settings.setValue ("midiMap", "0:1:volume:0;16:1:volume:0;3:120:volume:1;2:7:x:1;1:64:pianoOn:1");
        // This value and the two after it lie out of range on purpose. They must be pulled to the
        // nearest limit and not dropped: key 15 becomes 11, -80 dB becomes -60 and 100 Hz becomes
        // 500.
        settings.setValue ("padKey", 15);
        settings.setValue ("padVolume", -80.0);
        settings.setValue ("padHighCut", 100.0);
        ASSERT_TRUE (settings.save());
    }
    auto p = std::make_unique<CorradoProcessor>();
    EXPECT_EQ (p->ccMapCount.load(), 2);
    // A cell is found at channel * 128 + controller and holds parameter index * 2 plus the flag.
    // Channel 1, controller 64 is cell 192, and its flag of 1 makes the stored number odd.
    EXPECT_EQ (p->ccMap[0 * 128 + 1].load(), p->indexOf ("volume") * 2);
    EXPECT_EQ (p->ccMap[1 * 128 + 64].load(), p->indexOf ("pianoOn") * 2 + 1);
    EXPECT_EQ (p->dronePad.key, 11);
    EXPECT_FLOAT_EQ (p->dronePad.volumeDb, -60.0f);
    EXPECT_FLOAT_EQ (p->dronePad.highCutHz.load(), 500.0f);
}

TEST (CorradoProcessor, SoundFolderAndDroneSettingMembersReachTheSettingsFile)
{
    testsupport::TempHome home;
    auto p = std::make_unique<CorradoProcessor>();
    // With the timer stopped, no tick can step in between the checks.
    p->stopTimer();

    const auto samples = tvlpaths::userFolder().getChildFile ("Samples/Strings.nsmp3");
    ASSERT_TRUE (samples.create());
    ASSERT_TRUE (processortest::soundsListed (*p, false, true, { "Strings.nsmp3" }));
    EXPECT_EQ (p->findSamples()[0], samples);

    const auto extra = home.folder().getChildFile ("Library");
    p->addSoundFolder (extra);
    const auto folders = p->getSoundFolders();
    // One folder is in the list before any is added, so the added one comes second.
    ASSERT_EQ (folders.size(), 2);
    EXPECT_EQ (folders[1], extra);

    EXPECT_EQ (CorradoProcessor::pianoCategory (juce::File ("/x/Suitcase.npno")), juce::String ("Electric"));

    p->saveDroneSettings();
    ASSERT_TRUE (testsupport::written (*p->settings));
    // A second PropertiesFile reads from disk, so the checks see what was really written and not
    // what the processor holds in memory.
    juce::PropertiesFile reread (tvlsettings::file(), tvlsettings::options());
    EXPECT_TRUE (reread.containsKey ("padKey"));
    EXPECT_TRUE (reread.containsKey ("padVolume"));
    // Only the added folder is stored, although getSoundFolders returns two entries.
    EXPECT_EQ (reread.getValue ("soundFolders"), extra.getFullPathName());
}
