// Piano and sample loaders: progress, texts, cancel, replacement, publishing.
#include "LayerState.h"
#include "LoadFixtures.h"
#include "ProcessorRig.h"

#include "processor/UserFolder.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

using loadtest::pathOf;
using loadtest::statusOf;
using processortest::Rig;

namespace
{
bool loading (CorradoProcessor& p, int slot)
{
    return statusOf (p, slot).loading;
}

const char* const kPianoBundleEntry = "Pianos/Wurli Soft.npno";
} // namespace

TEST (CorradoProcessorLoaders, SoundsLoadIntoTheirLayersWithTheirTexts)
{
    Rig rig;
    rig.p->stopTimer(); // no first-piano load in between
    const auto& home = rig.home.folder();

    loadtest::PianoSpec stereo;
    stereo.nameArea = "Royal Grand";
    stereo.channels = 2;
    stereo.version = 107;
    stereo.zones = 3;
    stereo.normalPerZone = 1;
    stereo.releasePerZone = 2;

    testsupport::ZipWriter zip;
    zip.add ("readme.txt", testsupport::ZipWriter::bytes ("not a sound"));
    zip.add (kPianoBundleEntry, loadtest::pianoImage ({}));
    zip.add ("Samples/Choir.nsmp4", loadtest::sampleImage ("Bundled Choir", 2));
    const auto bundle = home.getChildFile ("Library.nbundle");
    ASSERT_TRUE (zip.writeTo (bundle));

    struct Case
    {
        const char* what;
        int slot; // 0, 1 piano A, B; 2 + n synth layer n
        juce::File file;
        const char* loadingText;
        const char* name;
        const char* info;
        const char* loadedText;
        int category; // piano layers only
    };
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
        loadtest::startLoad (*rig.p, c.slot, c.file);
        {
            const auto s = statusOf (*rig.p, c.slot);
            EXPECT_TRUE (s.loading);
            EXPECT_FALSE (s.failed);
            EXPECT_EQ (s.message, c.loadingText);
        }
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
        const auto s = statusOf (*rig.p, c.slot);
        EXPECT_FALSE (s.failed) << s.message;
        EXPECT_EQ (s.name, c.name);
        EXPECT_EQ (s.info, c.info);
        EXPECT_EQ (s.message, c.loadedText);
        EXPECT_EQ (pathOf (*rig.p, c.slot), c.file.getFullPathName());
        if (c.slot < 2)
        {
            EXPECT_EQ (rig.p->pianoTimbreCategory[c.slot].load(), c.category);
        }

        // The audio thread takes it at its next block.
        rig.block (64);
        if (c.slot < 2)
        {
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

TEST (CorradoProcessorLoaders, FocusedPianoStatusAndLayerB)
{
    Rig rig;
    rig.p->stopTimer();
    EXPECT_EQ (rig.p->getStatus().message, juce::String());
    rig.p->focusedLayer[1].store (1);
    EXPECT_EQ (rig.p->getStatus().message, "No piano on layer B yet");
    EXPECT_EQ (rig.p->getSampleStatus (1).message, "No sample loaded. Choose one from the screen, or drop a .nsmp file here.");

    const auto f = loadtest::writePiano (rig.home.folder().getChildFile ("B.npno"));
    rig.p->startPianoLoad (f, 1, false);
    EXPECT_EQ (rig.p->getStatus().message, "Loading B...");
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, 1); }));
    EXPECT_EQ (rig.p->getStatus().message, "Loaded B.npno");
}

// A load long enough to be watched: getStatus takes the running loader's progress,
// which only grows, while the stored status keeps 0.
TEST (CorradoProcessorLoaders, ProgressGrowsWhileAPianoDecodes)
{
    Rig rig;
    rig.p->stopTimer();
    loadtest::PianoSpec big;
    big.zones = 8;
    big.normalPerZone = 8;
    big.releasePerZone = 0;
    big.blocksPerStroke = 600;
    const auto f = loadtest::writePiano (rig.home.folder().getChildFile ("Big.npno"), big);

    // Holding the processor's lock keeps the finished piano from being published (the
    // loader takes the lock to publish), so every reading below is of a load that still
    // runs, however the threads are scheduled; the lock is recursive, so the status
    // readings take it here too.
    std::vector<float> seen;
    {
        const juce::ScopedLock held (rig.p->pathsLock);
        rig.p->startPianoLoad (f, 0, false);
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
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE (seen[i], seen[i - 1]) << "reading " << i;
    EXPECT_LT (seen.front(), 1.0f) << "the first reading, taken as the decode starts, is not yet complete";
    EXPECT_EQ (seen.back(), 1.0f);

    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, 0); }));
    EXPECT_EQ (statusOf (*rig.p, 0).progress, 0.0f) << "the stored status is not rewritten by the decode";
    EXPECT_EQ (statusOf (*rig.p, 0).message, "Loaded Big.npno");
}

namespace
{
// How far the decode of the slot's running loader has come; 1 when none runs.
float runningProgress (CorradoProcessor& p, int slot)
{
    const juce::ScopedLock sl (p.pathsLock);
    if (slot < 2)
        return p.pianoLoaders[(size_t) slot] != nullptr ? p.pianoLoaders[(size_t) slot]->progress.load() : 1.0f;
    const auto& loader = p.sampleLoaders[(size_t) (slot - 2)];
    return loader != nullptr ? loader->progress.load() : 1.0f;
}
} // namespace

// Three loads asked for one after the other, each before the one before it has decoded:
// only the last is handed over. A load that finished before the next was asked may
// rightly publish, so a run where the machine stalled the test that long (the earlier
// decode already past half way when the next load is asked) is run again on a fresh
// processor rather than counted.
TEST (CorradoProcessorLoaders, QuickSuccessiveLoadsPublishOnlyTheLast)
{
    struct Case
    {
        const char* what;
        int slot;
    };
    const Case cases[] = { { "piano layer A", 0 }, { "piano layer B", 1 }, { "synth layer C", 4 } };
    constexpr int kAttempts = 8;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        bool checked = false;
        for (int attempt = 0; attempt < kAttempts && ! checked; ++attempt)
        {
            Rig rig;
            rig.p->stopTimer();
            const auto& home = rig.home.folder();
            juce::File files[3];
            for (int i = 0; i < 3; ++i)
            {
                const auto name = juce::String ("Sound ") + juce::String (i);
                if (c.slot < 2)
                {
                    loadtest::PianoSpec spec;
                    spec.blocksPerStroke = i < 2 ? 400 : 1;
                    files[i] = loadtest::writePiano (home.getChildFile (name + ".npno"), spec);
                }
                else
                    files[i] = loadtest::writeSample (home.getChildFile (name + ".nsmp4"), name.toStdString(),
                                                      i < 2 ? 200 : 1, i < 2 ? 8192 : 2048);
            }
            bool stillDecoding = true;
            for (int i = 0; i < 3; ++i)
            {
                if (i > 0 && runningProgress (*rig.p, c.slot) >= 0.5f)
                    stillDecoding = false;
                loadtest::startLoad (*rig.p, c.slot, files[i]);
            }
            ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
            juce::Thread::sleep (100);
            rig.p->handleUpdateNowIfNeeded();
            if (! stillDecoding)
                continue;
            checked = true;

            EXPECT_EQ (rig.p->publishedCount.load(), 1);
            EXPECT_EQ (statusOf (*rig.p, c.slot).message, "Loaded " + files[2].getFileName());
            EXPECT_EQ (pathOf (*rig.p, c.slot), files[2].getFullPathName());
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
        EXPECT_TRUE (checked) << "no run asked for each load before the one before it had decoded half way";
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
        rig.p->loadGeneration[1] = 7;
        rig.p->loadGeneration[3] = 7;
        rig.p->pianoStatus[1].message = "untouched";
        rig.p->sampleStatus[1].message = "untouched";
    }
    CorradoProcessor::Loader pianoLoader (*rig.p, piano, 1, false, 6);
    CorradoProcessor::SampleLoader sampleLoader (*rig.p, sample, 1, false, 6);
    pianoLoader.startThread();
    sampleLoader.startThread();
    ASSERT_TRUE (pianoLoader.waitForThreadToExit (20000));
    ASSERT_TRUE (sampleLoader.waitForThreadToExit (20000));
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
    loadtest::writeFile (home.getChildFile ("Text.npno"), std::vector<std::uint8_t> (100, 'x'));
    loadtest::writeFile (home.getChildFile ("Future.nsmp"), loadtest::sampleImage ("F", 1, 512, 505));
    testsupport::ZipWriter zip;
    zip.add ("Other.npno", loadtest::pianoImage ({}));
    ASSERT_TRUE (zip.writeTo (home.getChildFile ("Lib.nbundle")));

    struct Case
    {
        const char* what;
        int slot;
        juce::File file;
        const char* error;
    };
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
        loadtest::startLoad (*rig.p, c.slot, good);
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
        const auto before = statusOf (*rig.p, c.slot);
        ASSERT_FALSE (before.failed) << before.message;
        rig.block (64);
        const int published = rig.p->publishedCount.load();

        loadtest::startLoad (*rig.p, c.slot, c.file);
        ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, c.slot); }));
        const auto s = statusOf (*rig.p, c.slot);
        EXPECT_TRUE (s.failed);
        EXPECT_EQ (s.message, c.error);
        EXPECT_EQ (s.name, before.name) << "the sound before still plays";
        EXPECT_EQ (s.info, before.info);
        EXPECT_EQ (pathOf (*rig.p, c.slot), good.getFullPathName());
        EXPECT_EQ (rig.p->publishedCount.load(), published);
    }
}

TEST (CorradoProcessorLoaders, TheFirstPianoOfTheSoundFoldersLoadsOnTheThirdTick)
{
    Rig rig;
    rig.p->stopTimer();
    const auto user = tvlpaths::userFolder().getChildFile ("Pianos");
    loadtest::writePiano (user.getChildFile ("B Second.npno"));
    const auto first = loadtest::writePiano (user.getChildFile ("A First.npno"));
    // As they are when the instrument starts: in the lists.
    ASSERT_TRUE (processortest::soundsListed (*rig.p, true, true, { "A First.npno", "B Second.npno" }));

    rig.p->timerCallback();
    rig.p->timerCallback();
    EXPECT_FALSE (rig.p->pianoLoadStarted);
    EXPECT_EQ (rig.p->pianoLoaders[0], nullptr);
    rig.p->timerCallback();
    EXPECT_TRUE (rig.p->pianoLoadStarted);
    EXPECT_EQ (statusOf (*rig.p, 0).message, "Loading A First...");
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! loading (*rig.p, 0); }));
    EXPECT_EQ (pathOf (*rig.p, 0), first.getFullPathName());

    // Once only.
    for (int i = 0; i < 5; ++i)
        rig.p->timerCallback();
    EXPECT_EQ (statusOf (*rig.p, 0).message, "Loaded A First.npno");
}

TEST (CorradoProcessorLoaders, DestroyingTheProcessorDuringADecodeReturnsPromptly)
{
    testsupport::TempHome home;
    loadtest::PianoSpec big;
    big.zones = 7;
    big.normalPerZone = 14;
    big.releasePerZone = 0;
    big.blocksPerStroke = 1200; // a decode long enough that "promptly" is far from "after the whole decode"
    const auto f = loadtest::writePiano (home.folder().getChildFile ("Huge.npno"), big);
    const auto s = loadtest::writeSample (home.folder().getChildFile ("Huge.nsmp4"), "Huge", 200, 44100);

    // The whole decode, for comparison.
    std::atomic<float> progress { 0.0f };
    juce::String error;
    auto t0 = juce::Time::getMillisecondCounterHiRes();
    ASSERT_NE (PianoData::load (f, progress, {}, error), nullptr) << error;
    const double whole = juce::Time::getMillisecondCounterHiRes() - t0;

    auto p = std::make_unique<CorradoProcessor>();
    p->stopTimer();
    p->startPianoLoad (f, 0, false);
    p->startSampleLoad (s, 0, false);
    ASSERT_TRUE (loadtest::waitFor (*p, [&] { return p->pianoLoaders[0]->progress.load() > 0.0f; }));
    t0 = juce::Time::getMillisecondCounterHiRes();
    p.reset();
    const double destroy = juce::Time::getMillisecondCounterHiRes() - t0;
    EXPECT_LT (destroy, whole) << "whole decode " << whole << " ms, destroy " << destroy << " ms";
}
