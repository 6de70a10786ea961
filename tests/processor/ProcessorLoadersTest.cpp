// Piano and sample loaders: progress, texts, cancel, replacement, publishing.
#include "HeldDecode.h"
#include "LayerState.h"
#include "LoadFixtures.h"
#include "ProcessorRig.h"

#include "processor/UserFolder.h"
#include "support/HangGuard.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

using loadtest::pathOf;
using loadtest::statusOf;
using processortest::Rig;

namespace
{
// Slots count 0 and 1 for piano layers A and B and 2 + n for synth layer n, so one poll serves
// both kinds of loader. The tests hand it to waitFor as the sign that a load has ended, whether it
// succeeded or failed.
bool loading (CorradoProcessor& p, int slot)
{
    return statusOf (p, slot).loading;
}

// Used twice: as the entry's name inside the zip, and as a child path below the bundle file. The
// two must match exactly for the loader to find the entry.
const char* const kPianoBundleEntry = "Pianos/Wurli Soft.npno";
} // namespace

TEST (CorradoProcessorLoaders, SoundsLoadIntoTheirLayersWithTheirTexts)
{
    Rig rig;
    rig.p->stopTimer(); // no first-piano load in between
    const auto& home = rig.home.folder();

    // Three zones with one normal recording each give the "3 recordings" expected below. The two
    // release recordings per zone are not counted in that text, and version 107 is shown as v1.07.
    loadtest::PianoSpec stereo;
    stereo.nameArea = "Royal Grand";
    stereo.channels = 2;
    stereo.version = 107;
    stereo.zones = 3;
    stereo.normalPerZone = 1;
    stereo.releasePerZone = 2;

    testsupport::ZipWriter zip;
    // An entry that is no sound sits first, so the loader has to find its entry by name and not by
    // position.
    zip.add ("readme.txt", testsupport::ZipWriter::bytes ("not a sound"));
    zip.add (kPianoBundleEntry, loadtest::pianoImage ({}));
    zip.add ("Samples/Choir.nsmp4", loadtest::sampleImage ("Bundled Choir", 2));
    const auto bundle = home.getChildFile ("Library.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));

    struct Case
    {
        const char* what;
        int slot; // 0, 1 piano A, B; 2 + n synth layer n
        // For a bundle entry this is a path that runs through the zip file, such as
        // Library.nbundle/Samples/Choir.nsmp4. No such file exists on disk by itself.
        juce::File file;
        const char* loadingText;
        const char* name;
        const char* info;
        const char* loadedText;
        int category; // piano layers only
    };
    // The plain files are written while this table is built. All cases share one rig and run in
    // order, so the bundle piano replaces Felt Grand in slot 0. Both pianos show the same name and
    // info yet expect categories 0 and 1, so the category does not follow from those texts.
    const Case cases[] = {
        { "plain mono piano", 0, loadtest::writePiano (home.getChildFile ("Felt Grand.npno")), "Loading Felt Grand...",
          "Felt Grand (Soft)", "2 zones, 4 recordings, mono, v1.05", "Loaded Felt Grand.npno", 0 },
        { "plain stereo piano", 1, loadtest::writePiano (home.getChildFile ("Clavinet D6.npno"), stereo),
          "Loading Clavinet D6...", "Royal Grand", "3 zones, 3 recordings, stereo, v1.07", "Loaded Clavinet D6.npno", 2 },
        { "piano from a bundle entry", 0, bundle.getChildFile (kPianoBundleEntry), "Loading Wurli Soft...",
          "Felt Grand (Soft)", "2 zones, 4 recordings, mono, v1.05", "Loaded Wurli Soft.npno", 1 },
        { "plain sample", 2, loadtest::writeSample (home.getChildFile ("Strings.nsmp4"), "Warm Strings", 3),
          "Loading Strings...", "Warm Strings", "3 zones, 3 recordings, mono, v4.05", "Loaded Strings.nsmp4", -1 },
        { "sample from a bundle entry", 4, bundle.getChildFile ("Samples/Choir.nsmp4"), "Loading Choir...",
          "Bundled Choir", "2 zones, 2 recordings, mono, v4.05", "Loaded Choir.nsmp4", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The loading status is read while loads are held. Files this small could otherwise finish
        // decoding before the first reading, and the check would depend on thread timing.
        loadtest::withLoadsHeld (*rig.p, [&]
        {
            loadtest::startLoad (*rig.p, c.slot, c.file);
            const auto s = statusOf (*rig.p, c.slot);
            EXPECT_TRUE (s.loading);
            EXPECT_FALSE (s.failed);
            EXPECT_EQ (s.message, c.loadingText);
        });
        // An assertion, not an expectation: the checks below mean nothing while the loader is
        // still at work.
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
        const auto s = statusOf (*rig.p, c.slot);
        EXPECT_FALSE (s.failed) << s.message;
        EXPECT_EQ (s.name, c.name);
        EXPECT_EQ (s.info, c.info);
        EXPECT_EQ (s.message, c.loadedText);
        // The stored path is the one asked for. For a bundle entry it keeps the bundle's own name
        // in the middle, so the same entry can be found again from it.
        EXPECT_EQ (pathOf (*rig.p, c.slot), c.file.getFullPathName());
        if (c.slot < 2)
        {
            EXPECT_EQ (rig.p->pianoTimbreCategory[c.slot].load(), c.category);
        }

        // The audio thread takes it at its next block.
        rig.block (64);
        // Slots below 2 index the piano array directly. The others are shifted by 2, so slot 4 is
        // sampleData[2].
        if (c.slot < 2)
        {
            // The pointer is checked with an assertion because the next line dereferences it.
            ASSERT_NE (rig.active().pianoData[c.slot], nullptr);
            EXPECT_EQ (rig.active().pianoData[c.slot]->file, c.file);
        }
        else
        {
            ASSERT_NE (rig.active().sampleData[c.slot - 2], nullptr);
            EXPECT_EQ (rig.active().sampleData[c.slot - 2]->file, c.file);
        }
    }
}

// getStatus answers for whichever piano layer has the focus, while getSampleStatus is told its
// layer. The texts differ too: an empty layer A gives no message, an empty layer B says so.
TEST (CorradoProcessorLoaders, FocusedPianoStatusAndLayerB)
{
    Rig rig;
    rig.p->stopTimer();
    EXPECT_EQ (rig.p->getStatus().message, juce::String());
    rig.p->focusedLayer[1].store (1);
    EXPECT_EQ (rig.p->getStatus().message, "No piano on layer B yet");
    EXPECT_EQ (rig.p->getSampleStatus (1).message, "No sample loaded. Choose one from the screen, or drop a .nsmp file here.");

    const auto f = loadtest::writePiano (rig.home.folder().getChildFile ("B.npno"));
    loadtest::withLoadsHeld (*rig.p, [&]
    {
        // The load goes to layer B, which still has the focus, so getStatus must switch from the
        // prompt to the loading text at once.
        rig.p->startPianoLoad (f, 1, false);
        EXPECT_EQ (rig.p->getStatus().message, "Loading B...");
    });
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, 1); }));
    EXPECT_EQ (rig.p->getStatus().message, "Loaded B.npno");
}

// A load long enough to be watched: getStatus takes the running loader's progress,
// which only grows, while the stored status keeps 0.
TEST (CorradoProcessorLoaders, ProgressGrowsWhileAPianoDecodes)
{
    Rig rig;
    rig.p->stopTimer();
    // Made large on purpose: 8 zones of 8 recordings are 64 recordings, at 600 blocks each 38,400
    // blocks to decode. That leaves time for readings between the start and the end.
    loadtest::PianoSpec big;
    big.zones = 8;
    big.normalPerZone = 8;
    big.releasePerZone = 0;
    big.blocksPerStroke = 600;
    const auto f = loadtest::writePiano (rig.home.folder().getChildFile ("Big.npno"), big);

    // Holding the processor's lock keeps the finished piano from being published (the
    // loader takes the lock to publish), so every reading below is of a load that still
    // runs, however the threads are scheduled; the lock is recursive, so the status
    // readings take it here too. The first reading is taken while the decode is held
    // before it begins.
    loadtest::HeldDecode decode (*rig.p, [] (const juce::File&) { return true; });
    std::vector<float> seen;
    {
        const juce::ScopedLock held (rig.p->pathsLock);
        rig.p->startPianoLoad (f, 0, false);
        // This wait happens with pathsLock held, so it can succeed only because a decode begins
        // without taking that lock.
        ASSERT_TRUE (decode.waitBegun (1));
        seen.push_back (rig.p->getStatus().progress);
        decode.release();
        // The loop ends on progress and not on the loading flag, which cannot drop while the lock
        // is held. Leaving the scope frees the lock and lets the loader publish.
        for (;;)
        {
            const auto s = rig.p->getStatus();
            ASSERT_TRUE (s.loading);
            seen.push_back (s.progress);
            if (s.progress >= 1.0f)
                break;
            juce::Thread::sleep (1);
        }
    }
    ASSERT_GE (seen.size(), 2u);
    // Equal neighbours are allowed, since two readings a millisecond apart may fall within the
    // same step of the decode.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE (seen[i], seen[i - 1]) << "reading " << i;
    EXPECT_EQ (seen.front(), 0.0f) << "the first reading, taken before the decode begins";
    EXPECT_EQ (seen.back(), 1.0f);

    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, 0); }));
    EXPECT_EQ (statusOf (*rig.p, 0).progress, 0.0f) << "the stored status is not rewritten by the decode";
    EXPECT_EQ (statusOf (*rig.p, 0).message, "Loaded Big.npno");
}

// Three loads asked for one after the other, each before the one before it has decoded
// (the first two are held under way): only the last is handed over, and the two before
// it are asked to stop as the next one is asked for.
TEST (CorradoProcessorLoaders, QuickSuccessiveLoadsPublishOnlyTheLast)
{
    struct Case
    {
        const char* what;
        int slot;
    };
    const Case cases[] = { { "piano layer A", 0 }, { "piano layer B", 1 }, { "synth layer C", 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new rig for each case, so that publishedCount starts from nothing and the count of 1
        // below belongs to this layer alone.
        Rig rig;
        rig.p->stopTimer();
        const auto& home = rig.home.folder();
        juce::File files[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto name = juce::String ("Sound ") + juce::String (i);
            files[i] = c.slot < 2 ? loadtest::writePiano (home.getChildFile (name + ".npno"))
                                  : loadtest::writeSample (home.getChildFile (name + ".nsmp4"), name.toStdString());
        }
        // The predicate picks the files to hold: the first two, not the third. It reads the files
        // array by reference, so the array must be filled before a load starts and must outlive
        // this object.
        const loadtest::HeldDecode held (*rig.p, [&] (const juce::File& f) { return f != files[2]; });
        for (int i = 0; i < 3; ++i)
        {
            loadtest::startLoad (*rig.p, c.slot, files[i]);
            // Waiting for decode number i + 1 to begin makes sure that the next request replaces a
            // running load and not one still waiting for its thread. The third is not held, so it
            // needs no such wait.
            if (i < 2)
                ASSERT_TRUE (held.waitBegun (i + 1));
        }
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));

        EXPECT_EQ (held.stopped(), 2);
        EXPECT_EQ (rig.p->publishedCount.load(), 1);
        EXPECT_EQ (statusOf (*rig.p, c.slot).message, "Loaded " + files[2].getFileName());
        EXPECT_EQ (pathOf (*rig.p, c.slot), files[2].getFullPathName());
        // No block has been run, so the audio side has not collected the sound and it still lies
        // in the pending slot. After a block it would be found in the active data instead.
        if (c.slot < 2)
        {
            ASSERT_NE (rig.p->pendingPianos[c.slot], nullptr);
            EXPECT_EQ (rig.p->pendingPianos[c.slot]->file, files[2]);
        }
        else
        {
            ASSERT_NE (rig.p->pendingSamples[c.slot - 2], nullptr);
            EXPECT_EQ (rig.p->pendingSamples[c.slot - 2]->file, files[2]);
        }
    }
}

// A loader whose layer has moved on (its load was replaced or stopped after its decode
// finished) hands nothing over and leaves the status alone.
TEST (CorradoProcessorLoaders, AStaleLoaderNeverPublishes)
{
    Rig rig;
    rig.p->stopTimer();
    const auto piano = loadtest::writePiano (rig.home.folder().getChildFile ("P.npno"));
    const auto sample = loadtest::writeSample (rig.home.folder().getChildFile ("S.nsmp4"), "S");
    {
        const juce::ScopedLock sl (rig.p->pathsLock);
        // Both layers are put at generation 7 and the loaders below carry 6, which makes them
        // stale from the start. The generations use slot numbers, so index 3 is synth layer 1,
        // while the status arrays use layer numbers.
        rig.p->loadGeneration[1] = 7;
        rig.p->loadGeneration[3] = 7;
        rig.p->pianoStatus[1].message = "untouched";
        rig.p->sampleStatus[1].message = "untouched";
    }
    // Built by hand instead of through startPianoLoad, so that the test can choose the generation
    // number.
    CorradoProcessor::Loader pianoLoader (*rig.p, piano, 1, false, 6);
    CorradoProcessor::SampleLoader sampleLoader (*rig.p, sample, 1, false, 6);
    pianoLoader.startThread();
    sampleLoader.startThread();
    // The thread itself is waited for, since a stale loader leaves no trace in the status to poll.
    // Both threads must also have ended before these local objects are destroyed.
    ASSERT_TRUE (pianoLoader.waitForThreadToExit (testsupport::kHangGuardMs));
    ASSERT_TRUE (sampleLoader.waitForThreadToExit (testsupport::kHangGuardMs));
    // Without this, the empty results below could equally mean that the loader had never run.
    EXPECT_EQ (pianoLoader.progress.load(), 1.0f) << "the decode itself ran";
    EXPECT_EQ (rig.p->publishedCount.load(), 0);
    EXPECT_EQ (rig.p->pendingPianos[1], nullptr);
    EXPECT_EQ (rig.p->pendingSamples[1], nullptr);
    EXPECT_EQ (statusOf (*rig.p, 1).message, "untouched");
    EXPECT_EQ (statusOf (*rig.p, 3).message, "untouched");
    EXPECT_EQ (pathOf (*rig.p, 1), juce::String());
}

TEST (CorradoProcessorLoaders, AFailingFileGivesItsTextAndKeepsTheSoundBefore)
{
    Rig rig;
    rig.p->stopTimer();
    const auto& home = rig.home.folder();
    const auto goodPiano = loadtest::writePiano (home.getChildFile ("Good.npno"));
    const auto goodSample = loadtest::writeSample (home.getChildFile ("Good.nsmp4"), "Good Strings");
    // A hundred bytes of plain text under a piano's extension: the file opens, so the failure
    // comes from its content.
    loadtest::writeFile (home.getChildFile ("Text.npno"), std::vector<std::uint8_t> (100, 'x'));
    loadtest::writeFile (home.getChildFile ("Future.nsmp"), loadtest::sampleImage ("F", 1, 512, 505));
    testsupport::ZipWriter zip;
    // The bundle is a valid zip with a piano in it, so the case that asks for another entry fails
    // at the lookup and not at opening the archive.
    zip.add ("Other.npno", loadtest::pianoImage ({}));
    ASSERT_TRUE (zip.writeTo (home.getChildFile ("Lib.nbundle")));

    struct Case
    {
        const char* what;
        int slot;
        juce::File file;
        const char* error;
    };
    // Two forms of text are expected. A file or entry that can't be found gives "Couldn't open"
    // and its name; one that opens but can't be decoded gives its name, a colon and the reason.
    const Case cases[] = {
        { "missing piano", 0, home.getChildFile ("Gone.npno"), "Couldn't open Gone.npno" },
        { "not a piano", 1, home.getChildFile ("Text.npno"), "Text.npno: Not a Nord Piano (.npno) file." },
        { "entry the bundle lacks", 0, home.getChildFile ("Lib.nbundle/Missing.npno"), "Couldn't open Missing.npno" },
        { "sample of an unknown generation", 3, home.getChildFile ("Future.nsmp"),
          "Future.nsmp: this Nord Sample generation can't be decoded." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& good = c.slot < 2 ? goodPiano : goodSample;
        // Each case first loads a good file, so there is a sound to keep. Slot 0 is used twice,
        // and the good load must also clear the failure left by the earlier case.
        loadtest::startLoad (*rig.p, c.slot, good);
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
        const auto before = statusOf (*rig.p, c.slot);
        ASSERT_FALSE (before.failed) << before.message;
        rig.block (64);
        // Counted after the good load, so any increase later could come only from the failing one.
        const int published = rig.p->publishedCount.load();

        loadtest::startLoad (*rig.p, c.slot, c.file);
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
        const auto s = statusOf (*rig.p, c.slot);
        EXPECT_TRUE (s.failed);
        EXPECT_EQ (s.message, c.error);
        EXPECT_EQ (s.name, before.name) << "the sound before still plays";
        EXPECT_EQ (s.info, before.info);
        // The path stays with the sound that still plays and does not move to the file that
        // failed.
        EXPECT_EQ (pathOf (*rig.p, c.slot), good.getFullPathName());
        EXPECT_EQ (rig.p->publishedCount.load(), published);
    }
}

TEST (CorradoProcessorLoaders, TheFirstPianoOfTheSoundFoldersLoadsOnTheThirdTick)
{
    Rig rig;
    rig.p->stopTimer();
    const auto user = tvlpaths::userFolder().getChildFile ("Pianos");
    // Written before "A First", so a loader that took the files in order of creation would pick
    // the wrong one.
    loadtest::writePiano (user.getChildFile ("B Second.npno"));
    const auto first = loadtest::writePiano (user.getChildFile ("A First.npno"));
    // As they are when the instrument starts: in the lists.
    ASSERT_TRUE (processortest::soundsListed (*rig.p, true, true, { "A First.npno", "B Second.npno" }));

    // The timer is stopped, so ticks happen only by these direct calls. The first two must neither
    // set the flag nor create a loader.
    rig.p->timerCallback();
    rig.p->timerCallback();
    EXPECT_FALSE (rig.p->pianoLoadStarted);
    EXPECT_EQ (rig.p->pianoLoaders[0], nullptr);
    // The third tick runs with loads held, so that its loading text can be read before the decode
    // ends.
    loadtest::withLoadsHeld (*rig.p, [&]
    {
        rig.p->timerCallback();
        EXPECT_TRUE (rig.p->pianoLoadStarted);
        EXPECT_EQ (statusOf (*rig.p, 0).message, "Loading A First...");
    });
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, 0); }));
    EXPECT_EQ (pathOf (*rig.p, 0), first.getFullPathName());

    // Once only.
    for (int i = 0; i < 5; ++i)
        rig.p->timerCallback();
    EXPECT_EQ (statusOf (*rig.p, 0).message, "Loaded A First.npno");
}

// Deleting the processor while a piano and a sample decode asks both loads to stop; it
// does not wait for them to end by themselves. (How soon the decoders heed the request is
// theirs to show, and how long a deletion takes is a benchmark's figure.)
TEST (CorradoProcessorLoaders, DestroyingTheProcessorAsksTheDecodesUnderWayToStop)
{
    testsupport::TempHome home;
    const auto f = loadtest::writePiano (home.folder().getChildFile ("Held.npno"));
    const auto s = loadtest::writeSample (home.folder().getChildFile ("Held.nsmp4"), "Held");

    // A bare processor instead of a Rig, because the test has to delete it in the middle. The home
    // folder is declared first and so outlives it.
    auto p = std::make_unique<CorradoProcessor>();
    p->stopTimer();
    const loadtest::HeldDecode held (*p, [] (const juce::File&) { return true; });
    p->startPianoLoad (f, 0, false);
    p->startSampleLoad (s, 0, false);
    // Both decodes must be under way before the deletion, or there would be nothing to ask to
    // stop.
    ASSERT_TRUE (held.waitBegun (2));
    // Nothing in the test releases the held decodes, so the deletion can't get through by waiting
    // for them to run to their end.
    p.reset();
    EXPECT_EQ (held.stopped(), 2);
}
