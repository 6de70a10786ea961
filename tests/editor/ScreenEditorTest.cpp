// The piano, organ and synth screens in a real window over a real processor: their lists
// from the sound folders, picks and what the screens show while the sounds load, a pick
// that meets a parked program switch, favourites, the sound-folder chooser and the
// entries that open choosers and folders.
#include "EditorRig.h"
#include "processor/ProcessorRig.h"
#include "ScreenTestTools.h"
#include "editor/screens/ScreenProviders.h"
#include "processor/LoadFixtures.h"
#include "processor/UserFolder.h"
#include "support/MenuText.h"
#include "support/ZipWriter.h"
#include "support/SettingsWrites.h"

#include <cmath>

namespace
{
// Both helpers ask for the user folder on each call instead of keeping it, so they follow whatever
// userFolder() gives at that moment.
juce::File pianosFolder() { return tvlpaths::userFolder().getChildFile ("Pianos"); }
juce::File samplesFolder() { return tvlpaths::userFolder().getChildFile ("Samples"); }

// Creates the parent folders first, so nested names such as "Pads/Broken Pad.nsmp" work, and
// returns the file so that a test can compare paths with it later.
juce::File garbage (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("this is not a sound file at all");
    return f;
}

// Stands in for the user: the editor's menus, choosers and folder display are replaced by
// recorders, and a test answers by calling choose or answer itself. No native window opens, so
// nothing blocks waiting for a click.
struct ScreenRig : editortest::Rig
{
    ScreenRig()
    {
        // Keeps a copy of the menu and its completion callback instead of showing it. Calling
        // choose with an item's ID then acts like a click on that item.
        editor->seams.showMenu = [this] (const juce::PopupMenu& m, const juce::PopupMenu::Options&, std::function<void (int)> done)
        {
            menu = m;
            choose = std::move (done);
        };
        // Title and patterns are joined into one string so that a test can compare both at once;
        // the start folder is kept apart.
        editor->seams.chooseFile = [this] (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                           std::function<void (const juce::File&)> done)
        {
            asked.add (title + " | " + patterns);
            askedStart = start;
            answer = std::move (done);
        };
        // Shares the answer callback with the file chooser above, so an answer goes to whichever
        // chooser was opened last. The start folder of an earlier file chooser stays as it was.
        editor->seams.chooseFolderOrBundle = [this] (const juce::String& title, std::function<void (const juce::File&)> done)
        {
            asked.add (title);
            answer = std::move (done);
        };
        editor->seams.reveal = [this] (const juce::File& f) { revealed.add (f); };
        // Comes last, once the recorders are in place, so that those are what gets shared.
        editor->shareSeams();
    }

    // Opening the menu also fills choose, so a test must call this before it picks by ID. In the
    // text, "> " marks a submenu, two spaces its entries, "---" a separator and "(off)" a disabled
    // entry, with each entry's ID in front.
    juce::String openMenu (SectionScreen& screen)
    {
        screen.showMenu();
        return testsupport::menuText (menu);
    }

    // Runs the window's refresh until the condition holds (the loaders report through the
    // processor's asynchronous update); false after the time-out.
    bool refreshUntil (const std::function<bool()>& condition)
    {
        // Ticks the editor before each check of the condition, so conditions on a screen's content
        // see fresh values and not those of the last refresh.
        return loadtest::waitFor (*processor, [&] { editor->tick(); return condition(); });
    }

    CorradoProcessor::Status pianoStatus() { return processor->getStatus(); }
    // Gives a position in the screen's items, counted from 0. Menu IDs of items count from 1, so
    // choose (1) picks the item at index 0.
    int currentPiano() { return editor->pianoScreen.getCurrentIndex (editor->pianoScreen.items); }
    int currentSynth() { return editor->synthScreen.getCurrentIndex (editor->synthScreen.items); }
    bool parked()
    {
        // The lock can be taken again by the thread that holds it, so this may be called inside a
        // block that already holds pathsLock.
        const juce::ScopedLock sl (processor->pathsLock);
        return processor->deferred.active;
    }

    juce::PopupMenu menu;
    // Empty until a menu has been opened; calling it before that throws.
    std::function<void (int)> choose;
    // Grows with each chooser opened, so a test that wants only the latest ones clears it first.
    juce::StringArray asked;
    juce::File askedStart;
    // Not cleared after use: a test may answer the same chooser several times.
    std::function<void (const juce::File&)> answer;
    juce::Array<juce::File> revealed;
};

// Keeps the list order, so comparing the result with an array checks the order of the items as
// well as their names.
juce::StringArray itemNames (const SectionScreen& screen)
{
    juce::StringArray names;
    for (const auto& i : screen.items)
        names.add (i.name);
    return names;
}
} // namespace

TEST (ScreenEditor, ScreensGetTheirTextsAndHooks)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    EXPECT_EQ (e.pianoScreen.emptyText, "No pianos yet: add a folder with .npno files");
    EXPECT_EQ (e.pianoScreen.searchHint, "Search pianos");
    EXPECT_EQ (e.organScreen.emptyText, "Nothing found");
    EXPECT_EQ (e.organScreen.searchHint, "Search");
    EXPECT_EQ (e.synthScreen.emptyText, "Nothing to play");
    EXPECT_EQ (e.synthScreen.searchHint, "Search waves and samples");
    for (auto* s : { &e.pianoScreen, &e.organScreen, &e.synthScreen })
    {
        EXPECT_EQ (s->calloutParent, &e);
        EXPECT_TRUE (s->itemsValid);
        // Checks only that each hook is set; what the hooks do is left to the tests below.
        EXPECT_TRUE (s->getItems && s->getCurrentIndex && s->addMenuExtras && s->onMenuExtra && s->getFavourites && s->setFavourite);
    }
    // The order matters beyond display: an item's index is also the value of the organ model
    // parameter, so "Vox" at index 2 means model 2.
    EXPECT_EQ (itemNames (e.organScreen), juce::StringArray ({ "B3", "B3 Bass", "Vox", "Farfisa", "Pipe 1", "Pipe 2" }));
    // The same holds for the waves: indices 0 to 5 are the values of the wave parameter, and
    // samples come after them.
    EXPECT_EQ (itemNames (e.synthScreen), juce::StringArray ({ "Saw", "Square", "Pulse", "Triangle", "Sine", "Noise" }));
    // With no items the empty text becomes a disabled entry with ID -1, and the extra entries
    // still follow with IDs from 10001.
    EXPECT_EQ (rig.openMenu (e.pianoScreen),
               "-1 No pianos yet: add a folder with .npno files (off)\n---\n"
               "10001 Load Piano File...\n10002 Add Sound Folder...\n10003 Show Pianos Folder in Finder\n");
}

TEST (ScreenEditor, APianoPickedFromTheMenuLoadsAndTheScreenFollowsItsLoads)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    const auto good = loadtest::writePiano (pianosFolder().getChildFile ("Felt Grand.npno"));
    // A damaged file is listed like any other; the damage shows only when it is loaded.
    const auto broken = garbage (pianosFolder().getChildFile ("Broken Upright.npno"));
    // Stops the test here if either file is missing, since the menu IDs and item indices below
    // rely on both.
    ASSERT_TRUE (processortest::soundsListed (*rig.processor, true, true, { "Broken Upright.npno", "Felt Grand.npno" }));
    // Switched off first, so that the pick below can be seen to switch it on.
    rig.set ("pianoOn", 0.0f);

    // Items are grouped by category, so "Felt Grand" gets ID 1 and "Broken Upright" ID 2 although
    // the latter comes first by file name.
    EXPECT_EQ (rig.openMenu (e.pianoScreen),
               "> Grand\n  1 Felt Grand\n> Upright\n  2 Broken Upright\n---\n"
               "10001 Load Piano File...\n10002 Add Sound Folder...\n10003 Show Pianos Folder in Finder\n");
    {
        // Holding the processor's lock keeps the loader from reporting: the load is still
        // running for everything checked here.
        const juce::ScopedLock hold (rig.processor->pathsLock);
        rig.choose (1);
        EXPECT_EQ (e.pendingPianoPath, good);
        EXPECT_EQ (rig.raw ("pianoOn"), 1.0f) << "a pick switches the section on";
        // The content changes only on a refresh, so it is asked for directly here. Waiting with
        // refreshUntil would be useless while this thread holds the lock.
        e.updateScreens();
        EXPECT_TRUE (e.pianoScreen.content.loading);
        EXPECT_EQ (e.pianoScreen.content.message, "Loading Felt Grand...");
        EXPECT_EQ (e.pianoScreen.content.title, "No piano");
        EXPECT_EQ (rig.currentPiano(), 0) << "the pick counts while it loads";
    }

    // Both flags are needed: the end of loading alone would also be reached by a load that left
    // the layer empty.
    ASSERT_TRUE (rig.refreshUntil ([&] { return ! e.pianoScreen.content.loading && ! e.pianoScreen.content.nothingLoaded; }));
    // A reference, not a copy, so the checks after the second load read the updated content
    // through it.
    const auto& c = e.pianoScreen.content;
    EXPECT_EQ (c.title, rig.pianoStatus().name);
    EXPECT_TRUE (c.detail.startsWith ("A  Grand" + screenproviders::separator())) << c.detail;
    EXPECT_EQ (c.message, "Loaded Felt Grand.npno");
    EXPECT_FALSE (c.failed || c.layerOff);
    EXPECT_EQ (rig.currentPiano(), 0);

    // A damaged file: the screen shows the failure, the current item is the piano still loaded.
    {
        // The lock is held again so that the failure cannot arrive before the current index has
        // been checked.
        const juce::ScopedLock hold (rig.processor->pathsLock);
        e.pianoScreen.items[1].action();
        EXPECT_EQ (rig.currentPiano(), 1);
    }
    ASSERT_TRUE (rig.refreshUntil ([&] { return e.pianoScreen.content.failed; }));
    EXPECT_FALSE (c.loading);
    EXPECT_TRUE (c.message.isNotEmpty());
    EXPECT_EQ (c.title, rig.pianoStatus().name) << "the loaded piano stays";
    // While the load runs the index follows the pick (1); once it has failed it goes back to the
    // loaded piano (0), although the pending path still names the damaged file.
    EXPECT_EQ (rig.currentPiano(), 0);
    EXPECT_EQ (e.pendingPianoPath, broken) << "the last pick is kept";
}

TEST (ScreenEditor, APianoPickedFromTheMenuPlays)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    loadtest::writePiano (pianosFolder().getChildFile ("Felt Grand.npno"));
    ASSERT_TRUE (processortest::soundsListed (*rig.processor, true, true, { "Felt Grand.npno" }));
    // The text is not needed here; the call makes choose ready for the next line.
    rig.openMenu (e.pianoScreen);
    rig.choose (1);
    ASSERT_TRUE (rig.refreshUntil ([&] { return rig.pianoStatus().name.isNotEmpty() && ! rig.pianoStatus().loading; }));

    auto& p = *rig.processor;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        // A new buffer for each block: the note starts once, at the first sample of block 0, and
        // is held for all 40 blocks, about 0.21 seconds at 48 kHz.
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 110), 0);
        // Clears the last block's output, so that it cannot be counted twice as new sound.
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }
    // The root mean square over 40 blocks of 2 x 256 samples, 20480 values in all. The limit of
    // 1e-4 is -80 dB relative to full scale, enough to tell sound from silence without fixing a
    // level.
    EXPECT_GT (std::sqrt (energy / (40.0 * 512.0)), 1e-4) << "the picked piano sounds";
}

TEST (ScreenEditor, APickMeetsAParkedProgramSwitch)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    const auto theirs = loadtest::writePiano (pianosFolder().getChildFile ("Their Grand.npno"));
    const auto mine = loadtest::writePiano (pianosFolder().getChildFile ("My Grand.npno"));
    ASSERT_TRUE (processortest::soundsListed (*rig.processor, true, true, { "My Grand.npno", "Their Grand.npno" }));
    // The items are used directly below, with no menu opened first, so the list has to be brought
    // up to date here.
    e.pianoScreen.refresh (true);

    auto program = std::make_unique<juce::XmlElement> ("CorradoProgram");
    program->setAttribute ("name", "Parked");
    program->setAttribute ("piano", theirs.getFullPathName());
    auto* param = program->createNewChildElement ("PARAMS")->createNewChildElement ("P");
    // The cutoff serves as a marker: it reads 880 only once the parked switch has been applied.
    param->setAttribute ("id", "cutoff");
    param->setAttribute ("v", "880");
    rig.processor->recallProgram (std::move (program));
    ASSERT_TRUE (rig.parked()) << "the switch waits for its piano";

    // The screen's list is "My Grand", "Their Grand".
    e.pianoScreen.items[0].action();
    // There is no wait between the pick and this check, so the switch must have been applied
    // within the pick itself.
    EXPECT_FALSE (rig.parked()) << "it waited for nothing else and is applied at once";
    EXPECT_NEAR (rig.raw ("cutoff"), 880.0f, 0.5f);
    EXPECT_EQ (rig.raw ("pianoOn"), 1.0f);
    {
        const juce::ScopedLock sl (rig.processor->pathsLock);
        // The awaited piano must leave layer A's slot, or it could still replace the picked one
        // later.
        EXPECT_EQ (rig.processor->deferred.pianos[0], nullptr);
    }
    ASSERT_TRUE (rig.refreshUntil ([&] { return ! rig.pianoStatus().loading && rig.pianoStatus().name.isNotEmpty(); }));
    // Taken only after the wait: held any earlier, it would keep the loader from reporting and the
    // wait would time out.
    const juce::ScopedLock sl (rig.processor->pathsLock);
    EXPECT_EQ (rig.processor->pianoPaths[0], mine.getFullPathName()) << "the pick arrives as an ordinary load";
}

TEST (ScreenEditor, APickOnAnotherLayerLeavesTheParkedSwitchWaiting)
{
    // The switch stops waiting only for the layer the pick loads into: a pick into
    // another layer, of either kind, leaves it parked.
    struct Case { const char* what; const char* attribute; bool piano; int section, layer; };
    // Sections are 1 for piano and 2 for synth, and layers 0 to 2 are A to C. The third case uses
    // the same layer letter as the awaited sound, so a comparison by layer alone, without the
    // kind, would fail it.
    const Case cases[] = {
        { "a piano on B while piano A is awaited", "piano", true, 1, 1 },
        { "a sample on C while sample A is awaited", "sample", false, 2, 2 },
        { "a sample on A while piano A is awaited", "piano", false, 2, 0 },
    };
    for (const auto& c : cases)
    {
        ScreenRig rig;
        auto& e = *rig.editor;
        const bool awaitsPiano = juce::String (c.attribute) == "piano";
        const auto theirs = awaitsPiano ? loadtest::writePiano (pianosFolder().getChildFile ("Their Grand.npno"))
                                        : loadtest::writeSample (samplesFolder().getChildFile ("Their Choir.nsmp4"), "Their Choir");
        const auto mine = c.piano ? loadtest::writePiano (pianosFolder().getChildFile ("My Grand.npno"))
                                  : loadtest::writeSample (samplesFolder().getChildFile ("My Choir.nsmp4"), "My Choir");
        // A pick goes to the focused layer of its section, so the focus must be set before the
        // pick.
        rig.processor->focusedLayer[c.section] = c.layer;
        {
            // Holding the lock keeps the switch's own load from arriving meanwhile.
            const juce::ScopedLock hold (rig.processor->pathsLock);
            auto program = std::make_unique<juce::XmlElement> ("CorradoProgram");
            program->setAttribute ("name", "Parked");
            program->setAttribute (c.attribute, theirs.getFullPathName());
            rig.processor->recallProgram (std::move (program));
            ASSERT_TRUE (rig.parked()) << c.what;
            if (c.piano)
                e.pickPiano (mine);
            else
                e.pickSample (mine);
            EXPECT_TRUE (rig.parked()) << c.what;
            // Slot 0 belongs to piano layer A and slot 2 to sample layer A, the two sounds awaited
            // in these cases.
            EXPECT_TRUE (rig.processor->deferred.pending[awaitsPiano ? 0 : 2]) << c.what;
        }
        // Outside the locked block, since the awaited load can only arrive once the lock is free.
        EXPECT_TRUE (rig.refreshUntil ([&] { return ! rig.parked(); })) << c.what << ": the switch goes once its sound is in";
    }
}

TEST (ScreenEditor, OrganPicksAndRegistrationsSetTheFocusedLayer)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    rig.processor->focusedLayer[0] = 1;
    rig.set ("organOn", 0.0f);
    // Remembered to show that picks on layer B leave layer A's model alone.
    const float modelA = rig.raw ("organModel");

    e.organScreen.refresh (true);
    e.organScreen.items[2].action(); // Vox
    EXPECT_EQ (rig.raw ("organModel_B"), 2.0f);
    EXPECT_EQ (rig.raw ("organModel"), modelA);
    EXPECT_EQ (rig.raw ("organOn"), 1.0f);
    // The current item must follow the parameter and not the last pick: 4 is "Pipe 1", while the
    // pick was "Vox".
    rig.set ("organModel_B", 4.0f); // the host moves it
    EXPECT_EQ (e.organScreen.getCurrentIndex (e.organScreen.items), 4);

    const auto tree = rig.openMenu (e.organScreen);
    // Only the end of the menu is compared. The registrations take IDs from 10100 in list order,
    // and their nine digits are the drawbar positions.
    EXPECT_TRUE (tree.endsWith ("---\n> Drawbar Registrations\n  10100 Jazz   88 8000 000\n  10101 Gospel   88 8800 000\n"
                                "  10102 Full Organ   88 8888 888\n  10103 Ballad   83 8000 000\n"
                                "  10104 Bright Rock   88 8000 008\n  10105 Soft Flutes   00 8400 000\n"
                                "  10106 Bass and Upper   80 8000 000\n")) << tree;
    EXPECT_FALSE (tree.contains ("9001")) << "six models: no search";

    // These three start at the opposite of what the registration sets, so each check below proves
    // a write.
    rig.set ("organOn", 0.0f);
    rig.set ("percOn_B", 1.0f);
    rig.set ("vibOn_B", 1.0f);
    rig.choose (10106);
    // "Bass and Upper" reads 80 8000 000, so drawbars 1 and 3 are at 8 and the others at 0.
    const float expected[9] = { 8, 0, 8, 0, 0, 0, 0, 0, 0 };
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ (rig.raw ("db" + juce::String (n + 1) + "_B"), expected[n]) << "drawbar " << n + 1;
    EXPECT_EQ (rig.raw ("percOn_B"), 0.0f);
    EXPECT_EQ (rig.raw ("vibOn_B"), 0.0f);
    EXPECT_EQ (rig.raw ("organOn"), 1.0f);
    EXPECT_EQ (rig.raw ("organModel_B"), 4.0f) << "a registration leaves the model";
}

TEST (ScreenEditor, SynthPicksWavesAndSamples)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    const auto choir = loadtest::writeSample (samplesFolder().getChildFile ("Choir.nsmp4"), "Choir");
    // The subfolder becomes part of the category, "Samples: Pads", while a file directly in the
    // Samples folder gets plain "Samples".
    garbage (samplesFolder().getChildFile ("Pads/Broken Pad.nsmp"));
    ASSERT_TRUE (processortest::soundsListed (*rig.processor, false, true, { "Broken Pad.nsmp", "Choir.nsmp4" }));
    rig.processor->focusedLayer[2] = 2;
    rig.set ("synthOn", 0.0f);
    e.synthScreen.refresh (true);
    ASSERT_EQ (itemNames (e.synthScreen), juce::StringArray ({ "Saw", "Square", "Pulse", "Triangle", "Sine", "Noise", "Broken Pad", "Choir" }));
    EXPECT_EQ (e.synthScreen.items[6].category, "Samples: Pads");
    EXPECT_EQ (e.synthScreen.items[7].category, "Samples");

    e.synthScreen.items[5].action(); // Noise
    EXPECT_EQ (rig.raw ("wave_C"), 5.0f);
    EXPECT_EQ (rig.raw ("synthOn"), 1.0f);
    EXPECT_EQ (rig.currentSynth(), 5);

    e.synthScreen.items[7].action(); // Choir
    // The parameter value 6 means "a sample", whichever it is. It is not the list index: "Choir"
    // is at index 7, and index 6 is "Broken Pad".
    EXPECT_EQ (rig.raw ("wave_C"), 6.0f) << "the sample is chosen at once";
    EXPECT_EQ (rig.currentSynth(), 7);
    // Waits for the title as well, because the end of loading alone does not tell that this sample
    // arrived.
    ASSERT_TRUE (rig.refreshUntil ([&] { return e.synthScreen.content.title == "Choir" && ! e.synthScreen.content.loading; }));
    EXPECT_TRUE (e.synthScreen.content.detail.startsWith ("C  Sample" + screenproviders::separator()));

    e.synthScreen.items[6].action(); // Broken Pad
    ASSERT_TRUE (rig.refreshUntil ([&] { return e.synthScreen.content.failed; }));
    EXPECT_EQ (rig.raw ("wave_C"), 6.0f);
    // The failed pick changes neither the wave value nor the loaded sample, so the current item
    // returns from 6 to 7.
    EXPECT_EQ (rig.currentSynth(), 7) << "the sample still loaded";
    EXPECT_EQ (e.pendingSamplePath, samplesFolder().getChildFile ("Pads/Broken Pad.nsmp"));
    // The key is built from the file name without folder or extension, here "sample:Choir".
    EXPECT_EQ (e.synthScreen.items[7].favouriteKey, "sample:" + choir.getFileNameWithoutExtension());
}

TEST (ScreenEditor, APickWritesItsParametersInOrderWithoutAGesture)
{
    // What the host hears of a pick: each value written, in order, and no gesture, since
    // the pick is no edit the user makes with a control.
    struct HostLog : juce::AudioProcessorListener
    {
        explicit HostLog (CorradoProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostLog() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // The listener gets the value scaled to 0 to 1, so it is converted back and rounded:
            // with six organ models, 0.4 becomes 2.
            if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
                heard.add (param->paramID + "=" + juce::String (juce::roundToInt (param->convertFrom0to1 (value))));
        }
        // Gestures go into the same list as the values, so a single one would make the comparison
        // below fail.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { heard.add ("begin"); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { heard.add ("end"); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        CorradoProcessor& processor;
        juce::StringArray heard;
    };

    struct Case
    {
        const char* what;
        int section, layer;
        // Takes the file in every case so that one loop can run them all; the organ and wave picks
        // ignore it.
        std::function<void (CorradoEditor&, const juce::File&)> pick;
        const char* heard;
    };
    // In each of these strings the section's own switch comes last, after the values of the layer.
    const Case cases[] = {
        { "an organ model on layer B", 0, 1, [] (CorradoEditor& e, const juce::File&) { e.organScreen.items[2].action(); },
          "organModel_B=2 organOn=1" },
        { "a registration on layer B", 0, 1, [] (CorradoEditor& e, const juce::File&) { e.organScreen.onMenuExtra (10100); },
          "db1_B=8 db2_B=8 db3_B=8 db4_B=0 db5_B=0 db6_B=0 db7_B=0 db8_B=0 db9_B=0 percOn_B=1 perc3rd_B=1 vibOn_B=0 organOn=1" },
        { "an analog wave on layer C", 2, 2, [] (CorradoEditor& e, const juce::File&) { e.synthScreen.items[5].action(); },
          "wave_C=5 synthOn=1" },
        { "a sample on layer C", 2, 2, [] (CorradoEditor& e, const juce::File& f) { e.pickSample (f); },
          "wave_C=6 synthOn=1" },
        { "a piano on layer B", 1, 1, [] (CorradoEditor& e, const juce::File& f) { e.pickPiano (f); },
          "pianoOn=1" },
    };
    for (const auto& c : cases)
    {
        ScreenRig rig;
        // This file cannot be loaded, so the writes heard come from the pick itself and not from a
        // sound that arrives.
        const auto file = garbage (tvlpaths::userFolder().getChildFile ("Unread/Damaged"));
        rig.processor->focusedLayer[c.section] = c.layer;
        // Declared after the rig, so it is destroyed first and can still remove itself from a
        // living processor.
        HostLog log (*rig.processor);
        c.pick (*rig.editor, file);
        EXPECT_EQ (log.heard.joinIntoString (" "), c.heard) << c.what;
    }
}

TEST (ScreenEditor, ContentFollowsTheFocusedLayers)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    const auto d = screenproviders::separator();
    // Piano and organ look at layer B while the synth stays on layer A, whose parameters have no
    // suffix.
    rig.processor->focusedLayer[1] = 1;
    rig.processor->focusedLayer[0] = 1;
    rig.set ("organModel_B", 2.0f);
    rig.set ("percOn_B", 0.0f);
    rig.set ("vibOn_B", 1.0f);
    rig.set ("vibType_B", 4.0f);
    rig.set ("wave", 0.0f);
    rig.set ("arpOn", 1.0f);
    e.updateScreens();

    EXPECT_EQ (e.pianoScreen.content.title, "No piano");
    EXPECT_EQ (e.pianoScreen.content.detail, "B  " + d + "Click to choose a piano");
    EXPECT_EQ (e.pianoScreen.content.message, "No piano on layer B yet");
    EXPECT_TRUE (e.pianoScreen.content.nothingLoaded);

    EXPECT_EQ (e.organScreen.content.title, "Vox");
    EXPECT_TRUE (e.organScreen.content.detail.startsWith ("B  Transistor" + d)) << e.organScreen.content.detail;
    // The expected text is read from the parameter's own choices, so renaming a vibrato type does
    // not break this test.
    auto* vibType = dynamic_cast<juce::AudioParameterChoice*> (rig.processor->apvts.getParameter ("vibType_B"));
    ASSERT_NE (vibType, nullptr);
    EXPECT_EQ (e.organScreen.content.message, vibType->choices[4]);

    EXPECT_EQ (e.synthScreen.content.title, "Saw");
    EXPECT_EQ (e.synthScreen.content.detail, "A  Analog wave" + d + "Shape: Detune");
    EXPECT_EQ (e.synthScreen.content.message, "Arpeggiator on");

    // The whole section goes off here, and the screen reports that as the layer being off.
    rig.set ("synthOn", 0.0f);
    e.updateScreens();
    EXPECT_TRUE (e.synthScreen.content.layerOff);
}

TEST (ScreenEditor, FavouritesAreKeptInTheSettingsFile)
{
    ScreenRig rig;
    auto& e = *rig.editor;
    e.pianoScreen.setFavourite ("piano:Felt Grand", true);
    e.synthScreen.setFavourite ("wave:Saw", true);
    // The key is already in the list through the piano screen, so adding it again must not make a
    // second entry.
    e.organScreen.setFavourite ("piano:Felt Grand", true);
    EXPECT_EQ (rig.processor->getFavourites(), juce::StringArray ({ "piano:Felt Grand", "wave:Saw" }));
    EXPECT_EQ (e.organScreen.getFavourites(), e.pianoScreen.getFavourites()) << "one list for all three";

    // The settings must have reached the disk before the file is read through a second object.
    ASSERT_TRUE (testsupport::written (*rig.processor->settings));
    juce::PropertiesFile fromDisk (tvlsettings::file(), tvlsettings::options());
    // The keys are stored as one value, joined by line breaks in the order they were added.
    EXPECT_EQ (fromDisk.getValue ("favourites"), "piano:Felt Grand\nwave:Saw");

    // The next window reads them back.
    rig.editor.reset();
    CorradoEditor again (*rig.processor);
    EXPECT_EQ (again.synthScreen.getFavourites(), juce::StringArray ({ "piano:Felt Grand", "wave:Saw" }));
}

TEST (ScreenEditor, TheSoundFolderChooserAddsFoldersAndBundles)
{
    testsupport::TempFolder lib;
    loadtest::writePiano (lib.file ("Folder/Folder Grand.npno"));
    testsupport::ZipWriter zip;
    zip.add ("Pianos/Bundle Grand.npno", loadtest::pianoImage ({}));
    zip.writeTo (lib.file ("Library.nbundle"));
    lib.file ("notes.txt").replaceWithText ("not a folder");

    // The piano is null where the choice must be refused; otherwise it names an item that only the
    // new folder or bundle can bring.
    struct Case { const char* what; juce::File chosen; bool added; const char* piano; };
    const Case cases[] = {
        { "a folder", lib.file ("Folder"), true, "Folder Grand" },
        { "a bundle", lib.file ("Library.nbundle"), true, "Bundle Grand" },
        { "a plain file", lib.file ("notes.txt"), false, nullptr },
        { "cancelled", juce::File(), false, nullptr },
    };
    for (const auto& c : cases)
    {
        ScreenRig rig;
        rig.editor->chooseSoundFolder();
        ASSERT_EQ (rig.asked, juce::StringArray ({ "Add a folder with pianos (.npno), Nord Samples (.nsmp) or Nord bundles, or a bundle" }));
        // An empty file stands for a cancelled chooser.
        rig.answer (c.chosen);
        EXPECT_EQ (rig.processor->getSoundFolders().contains (c.chosen), c.added) << c.what;
        if (c.piano != nullptr)
        {
            EXPECT_TRUE (itemNames (rig.editor->pianoScreen).contains (c.piano)) << c.what << ": the screens were refreshed";
        }
        else
        {
            // One sound folder is there from the start, so a refused choice leaves exactly one.
            EXPECT_EQ (rig.processor->getSoundFolders().size(), 1) << c.what;
        }
    }

    // A folder chosen twice changes no setting but still refreshes the screens.
    ScreenRig rig;
    rig.editor->chooseSoundFolder();
    rig.answer (lib.file ("Folder"));
    const auto stored = rig.processor->settings->getValue ("soundFolders");
    // Written after the first refresh, so the screen can list it only if the second choice
    // refreshes again.
    loadtest::writePiano (lib.file ("Folder/Late Grand.npno"));
    // Waits until the processor's list has the new file; otherwise the refresh below might come
    // too early to show it.
    ASSERT_TRUE (processortest::soundsListed (*rig.processor, true, true, { "Folder Grand.npno", "Late Grand.npno" }));
    rig.editor->chooseSoundFolder();
    rig.answer (lib.file ("Folder"));
    EXPECT_EQ (rig.processor->settings->getValue ("soundFolders"), stored);
    EXPECT_TRUE (itemNames (rig.editor->pianoScreen).contains ("Late Grand"));
}

TEST (ScreenEditor, LoadAndShowEntriesOpenChoosersAndFolders)
{
    ScreenRig rig;
    auto& e = *rig.editor;

    // Both screens use the same IDs for their extra entries; the screen decides whether the piano
    // or the sample folder is meant.
    e.pianoScreen.onMenuExtra (10003);
    e.synthScreen.onMenuExtra (10003);
    EXPECT_EQ (rig.revealed, juce::Array<juce::File> ({ pianosFolder(), samplesFolder() }));

    e.pianoScreen.onMenuExtra (10001);
    ASSERT_EQ (rig.asked, juce::StringArray ({ "Open a piano | *.npno" }));
    EXPECT_EQ (rig.askedStart, pianosFolder()) << "nothing loaded: the Pianos folder";
    // One chooser is answered three times in this test. The first two answers must leave the
    // pending path empty, so the third is the one that starts a load.
    rig.answer (pianosFolder()); // a folder is no piano
    rig.answer ({});             // cancelled
    EXPECT_EQ (e.pendingPianoPath, juce::File());

    testsupport::TempFolder mine;
    const auto piano = loadtest::writePiano (mine.file ("Mine/Own Grand.npno"));
    rig.answer (piano);
    EXPECT_EQ (e.pendingPianoPath, piano);
    // The load must be finished first, as the start folder checked next comes from the loaded
    // piano.
    ASSERT_TRUE (rig.refreshUntil ([&] { return ! rig.pianoStatus().loading && rig.pianoStatus().name.isNotEmpty(); }));
    e.pianoScreen.onMenuExtra (10001);
    EXPECT_EQ (rig.askedStart, mine.file ("Mine")) << "the loaded piano's folder";

    rig.asked.clear();
    e.synthScreen.onMenuExtra (10001);
    EXPECT_EQ (rig.asked, juce::StringArray ({ "Open a Nord Sample | *.nsmp;*.nsmp3;*.nsmp4" }));
    // The loaded piano has no effect here: no sample is loaded, so the synth's chooser starts in
    // the Samples folder.
    EXPECT_EQ (rig.askedStart, samplesFolder());

    rig.asked.clear();
    e.pianoScreen.onMenuExtra (10002);
    e.synthScreen.onMenuExtra (10002);
    // One chooser for each of the two screens.
    EXPECT_EQ (rig.asked.size(), 2);
    // An ID that belongs to no entry must be ignored, so the count stays at 2.
    e.pianoScreen.onMenuExtra (10004); // nothing
    EXPECT_EQ (rig.asked.size(), 2);
}
