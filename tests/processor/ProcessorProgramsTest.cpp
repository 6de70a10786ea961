// Program selection, recall, store, init and the parked switch.
#include "HeldDecode.h"
#include "LayerState.h"
#include "LoadFixtures.h"
#include "ProcessorRig.h"

#include "processor/ProgramStore.h"
#include "support/Fifo.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

#include <map>

using loadtest::pathOf;
using loadtest::statusOf;
using processortest::Rig;

namespace
{
// A test's plain description of a program, turned into XML by xmlOf. The values are kept as text
// so that a case can hold "abc" or "1e300", and in a vector of pairs so that the same id can
// appear twice in a known order.
struct Program
{
    juce::String name = "Test";
    // The index is the slot number that pending, statusOf, pathOf and loadNow take as well. An
    // empty string leaves that slot without a sound.
    juce::String sounds[5]; // piano, piano_B, sample, sample_B, sample_C
    std::vector<std::pair<juce::String, juce::String>> values; // id, "v" text
    std::vector<std::tuple<int, juce::String, double>> morphs;  // src, id, t
};

// Must stay in the order of Program::sounds, since xmlOf pairs the two by index. Slots 0 and 1 are
// pianos, 2 to 4 samples; where the processor counts samples on their own, slot 2 is sample 0 and
// slot 3 is sample 1.
const char* const kSlots[5] = { "piano", "piano_B", "sample", "sample_B", "sample_C" };

// All five sound attributes are written, even empty ones. Each value becomes its own P child in
// list order, so repeated ids survive into the file, which attributes on one element could not do.
std::unique_ptr<juce::XmlElement> xmlOf (const Program& p)
{
    auto root = std::make_unique<juce::XmlElement> ("CorradoProgram");
    root->setAttribute ("name", p.name);
    root->setAttribute ("version", 1);
    for (int i = 0; i < 5; ++i)
        root->setAttribute (kSlots[i], p.sounds[i]);
    auto* params = root->createNewChildElement ("PARAMS");
    for (const auto& [id, v] : p.values)
    {
        auto* e = params->createNewChildElement ("P");
        e->setAttribute ("id", id);
        e->setAttribute ("v", v);
    }
    auto* morphs = root->createNewChildElement ("MORPHS");
    for (const auto& [src, id, t] : p.morphs)
    {
        auto* m = morphs->createNewChildElement ("M");
        m->setAttribute ("src", src);
        m->setAttribute ("id", id);
        m->setAttribute ("t", t);
    }
    return root;
}

// ASSERT_TRUE returns from this helper only; the calling test runs on after a failed save unless
// it checks HasFatalFailure itself.
void store (ProgramLocation at, const Program& p)
{
    ASSERT_TRUE (ProgramStore::save (at, *xmlOf (p)));
}

// Gives the value in the parameter's own units, such as 880 for the cutoff, not the normalised 0
// to 1. The id must exist, as the pointer is dereferenced unchecked.
float raw (Rig& rig, const juce::String& id)
{
    return rig.p->apvts.getRawParameterValue (id)->load();
}

// getDefaultValue is normalised, so it is converted to the parameter's units to be comparable with
// what raw returns.
float defaultOf (Rig& rig, const juce::String& id)
{
    auto* p = rig.p->paramList[rig.p->indexOf (id)];
    return p->convertFrom0to1 (p->getDefaultValue());
}

// The targets lie in one flat array with a row of paramList.size() entries per source. With 100
// parameters, source 1 and parameter 7 would be entry 107.
float morphTarget (Rig& rig, int source, const juce::String& id)
{
    return rig.p->morphTargets[(size_t) source * (size_t) rig.p->paramList.size() + (size_t) rig.p->indexOf (id)].load();
}

// The deferred switch is read under pathsLock. The lock is released on return, so the answer is a
// snapshot that can be out of date as soon as the processor moves again.
bool parked (CorradoProcessor& p)
{
    const juce::ScopedLock sl (p.pathsLock);
    return p.deferred.active;
}

// True while the parked switch still waits for this slot's sound. It turns false for one slot
// while others are still awaited, so it says less than parked does.
bool pending (CorradoProcessor& p, int slot)
{
    const juce::ScopedLock sl (p.pathsLock);
    return p.deferred.pending[slot];
}

// A rig with its timer stopped, so that only the test moves the processor.
struct ProgramRig : Rig
{
    // The Rig base is built before this body runs, so p already exists here.
    ProgramRig() { p->stopTimer(); }
    juce::File file (const juce::String& name) const { return home.folder().getChildFile ("Sounds/" + name); }

    juce::File piano (const juce::String& name, int blocks = 1)
    {
        loadtest::PianoSpec spec;
        spec.blocksPerStroke = blocks;
        return loadtest::writePiano (file (name), spec);
    }
    juce::File sample (const juce::String& name, int strokes = 1)
    {
        return loadtest::writeSample (file (name), name.toStdString(), strokes);
    }
    // A piano that takes long enough to decode that a test can act while it loads.
    juce::File slowSample (const juce::String& name) { return loadtest::writeSample (file (name), "Slow", 400, 44100); }

    // Stores a program at `at` naming a piano that arrives at once and a sample whose
    // load is held under way (until heldSlow is let go), with cutoff 880, and selects it;
    // returns once the piano is parked.
    void parkOnQuickAndSlow (ProgramLocation at, int quickSlot, int slowSlot, juce::File& quick, juce::File& slow,
                             std::vector<std::tuple<int, juce::String, double>> morphs = {})
    {
        // The files are handed back through the references so that the caller can compare their
        // paths with what the processor reports.
        quick = piano ("Quick.npno");
        slow = sample ("Slow.nsmp4");
        // The hold has to be in place before selectProgram starts the loads, or the slow sample
        // could finish unheld. The lambda keeps its own copy of the file because the hold outlives
        // this call.
        heldSlow = std::make_unique<loadtest::HeldDecode> (*p, [s = slow] (const juce::File& f) { return f == s; });
        Program prog;
        prog.sounds[quickSlot] = quick.getFullPathName();
        prog.sounds[slowSlot] = slow.getFullPathName();
        prog.values = { { "cutoff", "880" } };
        prog.morphs = std::move (morphs);
        store (at, prog);
        // Differs from the 880 in the program, so a cutoff of 500 later means the switch has not
        // been applied and 880 means it has.
        set ("cutoff", 500.0f);
        p->selectProgram (at);
        // Only the quick slot is waited for. The held slow sample keeps the switch from
        // completing, so the piano ends up arrived but not applied.
        ASSERT_TRUE (loadtest::waitFor (*p, [&] { return ! pending (*p, quickSlot); }));
        // Makes sure that the slow load has really begun, so that the tests act on a running load
        // and not on one that is merely queued.
        ASSERT_TRUE (heldSlow->waitBegun (1));
        ASSERT_TRUE (pending (*p, slowSlot)) << "the slow sample is still loading";
    }
    // As a member of the derived struct it is destroyed before the Rig base, so the hold goes
    // while the processor it refers to is still alive.
    std::unique_ptr<loadtest::HeldDecode> heldSlow;

    // Waits for the load to end, whether it succeeded or failed, then runs one audio block so that
    // the result is taken up. Tests that later expect a publishedCount of 0 depend on that block.
    void loadNow (int slot, const juce::File& f)
    {
        loadtest::startLoad (*p, slot, f);
        ASSERT_TRUE (loadtest::waitFor (*p, [&] { return ! statusOf (*p, slot).loading; }));
        block (64);
    }
};
} // namespace

// Each case gives a piano path that calls for no load, so selectProgram must have applied
// everything by the time it returns. The checks up to the audio block therefore run without any
// waiting.
TEST (CorradoProcessorPrograms, ASwitchWithNothingToLoadIsAppliedAtOnce)
{
    ProgramRig rig;
    const auto loaded = rig.piano ("Felt.npno");
    rig.loadNow (0, loaded);
    const auto missing = rig.file ("Nowhere.npno");

    struct Case
    {
        const char* what;
        juce::String piano;
    };
    // In the second case /tmp/a/Sounds/Felt.npno becomes /TMP/A/Sounds/FELT.NPNO: everything is
    // upper-cased, then the Sounds folder gets its own spelling back.
    const Case cases[] = {
        { "names no sound", "" },
        { "names the loaded piano in other capitals", loaded.getFullPathName().toUpperCase().replace ("/SOUNDS/", "/Sounds/") },
        { "names a piano that does not exist", missing.getFullPathName() },
        { "names a relative path", "Sounds/Felt.npno" },
    };
    // Every case is stored in a slot of its own, flat indices 1 to 4.
    int location = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set again in each round because the previous case left the program's values behind. The
        // reso is moved so that its return to the default shows, and the volume differs from the 6
        // that the program names.
        rig.set ("volume", -10.0f);
        rig.set ("reso", 0.9f);
        rig.set ("cutoff", 500.0f);
        Program prog;
        prog.name = c.what;
        prog.sounds[0] = c.piano;
        prog.values = { { "cutoff", "880" }, { "organModel", "3" }, { "volume", "6" } };
        prog.morphs = { { 1, "cutoff", 0.25 } };
        const auto at = ProgramLocation::fromFlatIndex (location++);
        store (at, prog);

        const int countBefore = rig.p->applyCount.load();
        const int sceneBefore = rig.p->activeScene;
        const auto* loaderBefore = rig.p->pianoLoaders[0].get();
        // Read back instead of written as -10, so that the check below can ask for exact equality.
        const float volumeBefore = raw (rig, "volume");
        rig.p->selectProgram (at);
        EXPECT_FALSE (parked (*rig.p));
        EXPECT_NEAR (raw (rig, "cutoff"), 880.0f, 0.5f);
        EXPECT_EQ (raw (rig, "organModel"), 3.0f);
        EXPECT_NEAR (raw (rig, "reso"), defaultOf (rig, "reso"), 1e-6f) << "not named: its default";
        EXPECT_EQ (raw (rig, "volume"), volumeBefore) << "programs leave the volume alone";
        EXPECT_NEAR (morphTarget (rig, 1, "cutoff"), 0.25f, 1e-6f);
        EXPECT_EQ (rig.p->programName, c.what);
        EXPECT_TRUE (rig.p->programStored);
        EXPECT_FALSE (rig.p->programEdited.load());
        EXPECT_TRUE (rig.p->currentLocation == at);
        // One application adds two to the count, so it is even again whenever no application is
        // under way.
        EXPECT_EQ (rig.p->applyCount.load(), countBefore + 2);
        // The flag outlasts selectProgram and is cleared by the next audio block, as the check
        // after rig.block shows.
        EXPECT_TRUE (rig.p->bulkChange.load());
        EXPECT_EQ (pathOf (*rig.p, 0), loaded.getFullPathName()) << "the layer keeps its piano";
        // The very same loader object must still be there; a new load would have replaced it.
        EXPECT_EQ (rig.p->pianoLoaders[0].get(), loaderBefore) << "no load started";

        rig.block (64);
        EXPECT_FALSE (rig.p->bulkChange.load());
        EXPECT_NE (rig.p->activeScene, sceneBefore) << "the switch reaches the audio thread as a scene change";
        // The new scene must carry the loaded piano over, not only the parameters.
        EXPECT_NE (rig.active().pianoData[0], nullptr);
    }
}

// The values go through the stored file and back, so each case covers the text as written to XML
// and as read from it. A value counted as absent is treated as if the program did not name the
// parameter: it gets its default, not its previous value.
TEST (CorradoProcessorPrograms, ProgramValuesAreReadByTheirRules)
{
    ProgramRig rig;
    struct Case
    {
        const char* what;
        std::vector<std::pair<juce::String, juce::String>> values;
        const char* id;
        float expected; // NAN: the parameter's default
    };
    // The limits in numbers: 50000 is cut to the top of the cutoff range, 20000, while 1e300 is a
    // valid double but lies far beyond the largest float, about 3.4e38, and so is dropped like an
    // infinity instead of being clamped.
    const Case cases[] = {
        { "plain value", { { "cutoff", "1234.5" } }, "cutoff", 1234.5f },
        { "the later of two wins", { { "cutoff", "700" }, { "cutoff", "900" } }, "cutoff", 900.0f },
        { "above the range is clamped", { { "cutoff", "50000" } }, "cutoff", 20000.0f },
        { "not a number reads as 0", { { "glide", "abc" } }, "glide", 0.0f },
        { "infinity is absent", { { "cutoff", "inf" } }, "cutoff", NAN },
        { "NaN is absent", { { "cutoff", "nan" } }, "cutoff", NAN },
        { "a later infinity drops the value before", { { "cutoff", "700" }, { "cutoff", "-inf" } }, "cutoff", NAN },
        { "a finite double beyond float is absent", { { "cutoff", "1e300" } }, "cutoff", NAN },
        { "ids are case-sensitive", { { "CUTOFF", "700" } }, "cutoff", NAN },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A start of 300 differs from every cutoff that the cases spell out. The glide is set
        // afterwards because one case uses it as c.id, and from 1 the expected 0 is a visible
        // change.
        rig.set (c.id, 300.0f);
        rig.set ("glide", 1.0f);
        Program prog;
        prog.values = c.values;
        store ({ 1, 0, 0 }, prog);
        rig.p->selectProgram ({ 1, 0, 0 });
        // NAN equals nothing, itself included, so it has to be recognised with std::isnan before
        // the comparison.
        const float expected = std::isnan (c.expected) ? defaultOf (rig, c.id) : c.expected;
        EXPECT_NEAR (raw (rig, c.id), expected, 0.05f);
        EXPECT_TRUE (std::isfinite (raw (rig, c.id)));
    }
}

// Follows a switch from selection to the audio thread: the name changes at once, the parameters
// and sounds wait for the last load, and then all of them arrive in one application.
TEST (CorradoProcessorPrograms, AParkedSwitchWaitsForItsSoundsAndArrivesWhole)
{
    ProgramRig rig;
    const auto pianoB = rig.piano ("Upright.npno", 30);
    const auto sampleA = rig.sample ("Brass.nsmp4", 30);
    // The file exists, so the switch has to wait for it, unlike a missing file, which is passed
    // over at once. Its 64 bytes of 'x' then make the load fail.
    const auto broken = loadtest::writeFile (rig.file ("Broken.npno"), std::vector<std::uint8_t> (64, 'x'));
    Program prog;
    prog.name = "Parked";
    prog.sounds[0] = broken.getFullPathName(); // exists, but fails: the switch goes on without it
    prog.sounds[1] = pianoB.getFullPathName();
    prog.sounds[2] = sampleA.getFullPathName();
    prog.values = { { "cutoff", "880" } };
    store ({ 0, 1, 0 }, prog);
    rig.set ("cutoff", 500.0f);
    const int countBefore = rig.p->applyCount.load();

    rig.p->selectProgram ({ 0, 1, 0 });
    EXPECT_EQ (rig.p->programName, "Parked");
    EXPECT_EQ (rig.p->applyCount.load(), countBefore) << "nothing applied while parked";
    EXPECT_NEAR (raw (rig, "cutoff"), 500.0f, 0.5f);
    EXPECT_EQ (statusOf (*rig.p, 1).message, "Loading Upright...");
    EXPECT_EQ (statusOf (*rig.p, 2).message, "Loading Brass...");

    // The audio thread sees nothing until the switch is whole.
    int published = 0;
    // The count is read before the update is run, and that order matters: the update that
    // completes the switch also publishes the sounds, and the loop then ends without counting
    // them. Any sound published earlier would be caught in the next round.
    while (parked (*rig.p))
    {
        published = juce::jmax (published, rig.p->publishedCount.load());
        rig.p->handleUpdateNowIfNeeded();
        juce::Thread::sleep (2);
    }
    EXPECT_EQ (published, 0);

    EXPECT_NEAR (raw (rig, "cutoff"), 880.0f, 0.5f);
    EXPECT_EQ (rig.p->applyCount.load(), countBefore + 2);
    EXPECT_EQ (rig.p->applyCount.load() % 2, 0);
    // One for each sound that loaded, slots 1 and 2; the broken piano adds none.
    EXPECT_EQ (rig.p->publishedCount.load(), 2);
    EXPECT_EQ (pathOf (*rig.p, 1), pianoB.getFullPathName());
    EXPECT_EQ (pathOf (*rig.p, 2), sampleA.getFullPathName());
    EXPECT_EQ (statusOf (*rig.p, 1).message, "Loaded Upright.npno");
    EXPECT_EQ (statusOf (*rig.p, 2).message, "Loaded Brass.nsmp4");
    // The failure stays visible in the layer's status even though the switch went ahead.
    EXPECT_TRUE (statusOf (*rig.p, 0).failed);
    EXPECT_EQ (statusOf (*rig.p, 0).message, "Broken.npno: Not a Nord Piano (.npno) file.");
    EXPECT_FALSE (rig.p->programEdited.load());

    const int sceneBefore = rig.p->activeScene;
    rig.block (64);
    EXPECT_NE (rig.p->activeScene, sceneBefore);
    ASSERT_NE (rig.active().pianoData[1], nullptr);
    EXPECT_EQ (rig.active().pianoData[1]->file, pianoB);
    // Sample 0 of the scene is slot 2, as the two piano slots are counted separately.
    ASSERT_NE (rig.active().sampleData[0], nullptr);
    EXPECT_EQ (rig.active().sampleData[0]->file, sampleA);
}

// The switch is cancelled while one sound is parked and another still loads: the
// loaders stop, nothing reaches the audio thread, and no layer is left "Loading ...".
TEST (CorradoProcessorPrograms, CancellingAParkedSwitchDropsItsSoundsAndMendsTheStatus)
{
    struct Case
    {
        const char* what;
        bool init; // initProgram, else selectProgram of an empty slot
    };
    const Case cases[] = { { "another program", false }, { "init", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new rig for each case, so that neither sees the loaders or counts of the other.
        ProgramRig rig;
        const auto before = rig.piano ("Before.npno");
        // Gives slot 0 an earlier sound whose status must come back after the cancel; slot 3 has
        // none and must return to an empty message.
        rig.loadNow (0, before);
        juce::File quick, slow;
        rig.parkOnQuickAndSlow ({ 0, 0, 1 }, 0, 3, quick, slow);
        // The asserts in parkOnQuickAndSlow leave only that function, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
        // The piano has been decoded, but its layer still reads as loading until the whole switch
        // is applied.
        EXPECT_EQ (statusOf (*rig.p, 0).message, "Loading Quick...") << "parked";

        if (c.init)
            rig.p->initProgram();
        else
            rig.p->selectProgram ({ 0, 0, 2 });
        EXPECT_FALSE (parked (*rig.p));
        // Sample loader 1 serves slot 3, the slow sample.
        EXPECT_EQ (rig.p->sampleLoaders[1], nullptr) << "its loader is stopped";
        const auto piano = statusOf (*rig.p, 0);
        EXPECT_FALSE (piano.loading);
        EXPECT_EQ (piano.message, "Before.npno");
        const auto sample = statusOf (*rig.p, 3);
        EXPECT_FALSE (sample.loading);
        EXPECT_EQ (sample.message, juce::String());
        EXPECT_EQ (pathOf (*rig.p, 0), before.getFullPathName());
        // Init applies the defaults, while choosing the empty slot leaves the 500 set before the
        // switch. In neither case may the cancelled program's 880 appear.
        EXPECT_NEAR (raw (rig, "cutoff"), c.init ? defaultOf (rig, "cutoff") : 500.0f, 0.5f);
        // Leaves time for a late result and then runs any pending update, so that the checks below
        // do not pass merely because they came too early.
        juce::Thread::sleep (50);
        rig.p->handleUpdateNowIfNeeded();
        EXPECT_EQ (rig.p->publishedCount.load(), 0);
        EXPECT_FALSE (parked (*rig.p));
    }
}

// A plain load into a layer the parked switch waits for (the user's pick, a restore)
// takes the layer out of the switch, which then goes ahead with the user's sound.
TEST (CorradoProcessorPrograms, APlainLoadReleasesTheLayerFromAParkedSwitch)
{
    ProgramRig rig;
    const auto slow = rig.slowSample ("Slow.nsmp4");
    const auto mine = rig.sample ("Mine.nsmp4");
    Program prog;
    prog.sounds[2] = slow.getFullPathName();
    prog.values = { { "cutoff", "880" } };
    store ({ 0, 0, 3 }, prog);

    rig.p->selectProgram ({ 0, 0, 3 });
    ASSERT_TRUE (parked (*rig.p));
    // Sample 0 is slot 2, the one slot for which the switch is waiting.
    rig.p->startSampleLoad (mine, 0, false);
    // Both conditions are needed: the switch may go ahead as soon as the slot is released, while
    // the picked sample is still loading.
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! parked (*rig.p) && ! statusOf (*rig.p, 2).loading; }));
    EXPECT_NEAR (raw (rig, "cutoff"), 880.0f, 0.5f);
    EXPECT_EQ (pathOf (*rig.p, 2), mine.getFullPathName());
    // Only the picked sample is published; the slow one it displaced never gets that far.
    EXPECT_EQ (rig.p->publishedCount.load(), 1);
}

// storeProgram cannot wait for the slow sample, so it applies the parked switch first and writes
// the path of the sound still loading. The stored program is then the one chosen, not a mix with
// the state before it.
TEST (CorradoProcessorPrograms, StoringWhileParkedStoresTheSwitchAndItsSounds)
{
    ProgramRig rig;
    const auto old = rig.piano ("Old.npno");
    rig.loadNow (0, old);
    juce::File quick, slow;
    // The switch names slots 1 and 2 and leaves slot 0 alone, so the stored program must combine
    // the old piano with the two new sounds.
    rig.parkOnQuickAndSlow ({ 0, 0, 4 }, 1, 2, quick, slow, { { 2, "reso", 0.75 } });
    if (HasFatalFailure())
        return;
    // The spaces around the name are there to be trimmed.
    rig.p->storeProgram ({ 3, 2, 1 }, "  Mine  ");

    EXPECT_FALSE (parked (*rig.p)) << "the switch is applied first";
    EXPECT_NEAR (raw (rig, "cutoff"), 880.0f, 0.5f);
    EXPECT_TRUE (rig.p->currentLocation == (ProgramLocation { 3, 2, 1 }));
    EXPECT_EQ (rig.p->programName, "Mine");
    EXPECT_TRUE (rig.p->programStored);
    EXPECT_FALSE (rig.p->programEdited.load());

    auto stored = ProgramStore::load ({ 3, 2, 1 });
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("name"), "Mine");
    EXPECT_EQ (stored->getStringAttribute ("piano"), old.getFullPathName());
    EXPECT_EQ (stored->getStringAttribute ("piano_B"), quick.getFullPathName());
    EXPECT_EQ (stored->getStringAttribute ("sample"), slow.getFullPathName()) << "the sound the switch is loading";
    const auto* params = stored->getChildByName ("PARAMS");
    ASSERT_NE (params, nullptr);
    EXPECT_EQ (params->getNumChildElements(), rig.p->paramList.size() - 1) << "every parameter but the volume";
    // The parameters are stored in the order of paramList. The first child is therefore the first
    // parameter, or the second one should the volume come first, as it is left out.
    EXPECT_EQ (params->getChildElement (0)->getStringAttribute ("id"), rig.p->paramIds[0] == "volume" ? rig.p->paramIds[1] : rig.p->paramIds[0]);
    for (const auto* e : params->getChildIterator())
    {
        EXPECT_NE (e->getStringAttribute ("id"), "volume");
        if (e->getStringAttribute ("id") == "cutoff")
        {
            EXPECT_NEAR (e->getDoubleAttribute ("v"), 880.0, 0.5);
        }
    }
    const auto* morphs = stored->getChildByName ("MORPHS");
    ASSERT_NE (morphs, nullptr);
    ASSERT_EQ (morphs->getNumChildElements(), 1);
    EXPECT_EQ (morphs->getChildElement (0)->getStringAttribute ("id"), "reso");

    // The slow sample still arrives, now as a plain load.
    rig.heldSlow->release();
    ASSERT_TRUE (loadtest::waitFor (*rig.p, [&] { return ! statusOf (*rig.p, 2).loading; }));
    EXPECT_EQ (pathOf (*rig.p, 2), slow.getFullPathName());
}

// Selecting a slot with no file moves the location and clears the program's identity, but applies
// nothing: the sounds, parameters and morphs stay as they were.
TEST (CorradoProcessorPrograms, AnEmptySlotKeepsEverythingButTheName)
{
    ProgramRig rig;
    const auto piano = rig.piano ("Kept.npno");
    rig.loadNow (0, piano);
    rig.set ("cutoff", 777.0f);
    rig.p->setMorphTarget (0, rig.p->indexOf ("reso"), 0.5f);
    // The fields are set directly, each to something other than what the empty slot must leave, so
    // that every reset shows.
    rig.p->programName = "Before";
    rig.p->programStored = true;
    rig.p->programEdited.store (true);
    rig.p->songIndex = 3;
    const int count = rig.p->applyCount.load();

    rig.p->selectProgram ({ 5, 6, 7 });
    EXPECT_EQ (rig.p->programName, juce::String());
    EXPECT_FALSE (rig.p->programStored);
    EXPECT_FALSE (rig.p->programEdited.load());
    EXPECT_EQ (rig.p->songIndex, -1);
    EXPECT_TRUE (rig.p->currentLocation == (ProgramLocation { 5, 6, 7 }));
    EXPECT_NEAR (raw (rig, "cutoff"), 777.0f, 0.5f);
    EXPECT_NEAR (morphTarget (rig, 0, "reso"), 0.5f, 1e-6f);
    EXPECT_EQ (pathOf (*rig.p, 0), piano.getFullPathName());
    // An unchanged count shows that no application ran at all, not even one that wrote the same
    // values back.
    EXPECT_EQ (rig.p->applyCount.load(), count);
}

// Choosing a slot whose file does not read keeps it known as such until another slot is
// chosen or the program is stored there.
TEST (CorradoProcessorPrograms, ASlotWhoseFileDoesNotReadIsKnownAsSuch)
{
    ProgramRig rig;
    const auto damaged = ProgramStore::fileFor ({ 0, 1, 1 });
    // Nothing has been stored in this rig yet, so the folder may not exist and the file could not
    // be written.
    damaged.getParentDirectory().createDirectory();
    // The text breaks off inside an attribute, so it cannot be parsed as XML although the file
    // exists.
    damaged.replaceWithText ("<CorradoProgram name=\"Ballad");

    rig.p->selectProgram ({ 0, 1, 1 });
    EXPECT_TRUE (rig.p->slotUnreadable);
    EXPECT_FALSE (rig.p->programStored);
    EXPECT_EQ (rig.p->programName, juce::String());

    rig.p->selectProgram ({ 0, 1, 2 });
    EXPECT_FALSE (rig.p->slotUnreadable) << "an empty slot";
    // Choosing the empty slot cleared the flag, so the damaged one is chosen again to show that
    // storing clears it too.
    rig.p->selectProgram ({ 0, 1, 1 });
    ASSERT_TRUE (rig.p->slotUnreadable);
    ASSERT_TRUE (rig.p->storeProgram ({ 0, 1, 1 }, "Mended"));
    EXPECT_FALSE (rig.p->slotUnreadable);
    EXPECT_TRUE (rig.p->programStored);
}

TEST (CorradoProcessorPrograms, InitResetsAllButTheVolumeAndMarksTheProgramEdited)
{
    ProgramRig rig;
    rig.set ("cutoff", 777.0f);
    rig.set ("volume", -20.0f);
    rig.p->setMorphTarget (1, rig.p->indexOf ("cutoff"), 0.5f);
    // Set beforehand to show that init leaves it alone: the slot still holds a stored program, and
    // only the edited flag tells that the current state differs from it.
    rig.p->programStored = true;
    const int count = rig.p->applyCount.load();
    rig.p->initProgram();
    for (int i = 0; i < rig.p->paramList.size(); ++i)
    {
        if (rig.p->paramIds[i] != "volume")
        {
            // An assert, so the first parameter that is off ends the test with its id instead of
            // one failure per parameter.
            ASSERT_NEAR (raw (rig, rig.p->paramIds[i]), defaultOf (rig, rig.p->paramIds[i]), 1e-4f) << rig.p->paramIds[i];
        }
    }
    EXPECT_EQ (raw (rig, "volume"), -20.0f);
    // The target set on source 1 above must be gone from the count as well.
    EXPECT_EQ (rig.p->morphCount[1].load(), 0);
    EXPECT_EQ (rig.p->programName, "Init");
    EXPECT_TRUE (rig.p->programStored);
    EXPECT_TRUE (rig.p->programEdited.load());
    EXPECT_EQ (rig.p->applyCount.load(), count + 2);
}

TEST (CorradoProcessorPrograms, AStoredProgramComesBackByValue)
{
    ProgramRig rig;
    rig.set ("cutoff", 1234.0f);
    rig.set ("organModel", 4.0f);
    rig.set ("db3", 6.0f);
    rig.p->setMorphTarget (0, rig.p->indexOf ("cutoff"), 0.125f);
    // An empty name is replaced by "Program".
    EXPECT_TRUE (rig.p->storeProgram ({ 2, 4, 7 }, ""));
    EXPECT_EQ (rig.p->programName, "Program");
    EXPECT_TRUE (ProgramStore::fileFor ({ 2, 4, 7 }).existsAsFile());

    // Moves the values away from the stored ones, so that what selectProgram brings back can only
    // have come from the file.
    rig.p->initProgram();
    EXPECT_NE (raw (rig, "organModel"), 4.0f);
    rig.p->selectProgram ({ 2, 4, 7 });
    EXPECT_NEAR (raw (rig, "cutoff"), 1234.0f, 0.01f);
    EXPECT_EQ (raw (rig, "organModel"), 4.0f);
    EXPECT_EQ (raw (rig, "db3"), 6.0f);
    EXPECT_NEAR (morphTarget (rig, 0, "cutoff"), 0.125f, 1e-6f);
    EXPECT_FALSE (rig.p->programEdited.load());

    // A change outside an application marks the program edited; the volume does not.
    rig.set ("volume", -3.0f);
    EXPECT_FALSE (rig.p->programEdited.load());
    rig.set ("cutoff", 1000.0f);
    EXPECT_TRUE (rig.p->programEdited.load());
}

TEST (CorradoProcessorPrograms, AStoreThatRunsOutOfSpaceSaysSoAndChangesNothing)
{
    ProgramRig rig;
    rig.set ("cutoff", 1234.0f);
    ASSERT_TRUE (rig.p->storeProgram ({ 0, 0, 1 }, "Kept"));
    const auto before = ProgramStore::fileFor ({ 0, 0, 1 }).loadFileAsString();
    // Makes the current state differ from the file, so a store that got through would change the
    // text compared below. It also marks the program edited.
    rig.set ("cutoff", 900.0f);
    {
        // The shortage lasts only for this scope. One store goes over an existing program and one
        // to an unused slot, so both replacing and creating a file are covered.
        testsupport::FullDisk disk (100);
        EXPECT_FALSE (rig.p->storeProgram ({ 0, 0, 1 }, "Replaced"));
        EXPECT_FALSE (rig.p->storeProgram ({ 5, 5, 5 }, "Elsewhere"));
    }
    EXPECT_EQ (ProgramStore::fileFor ({ 0, 0, 1 }).loadFileAsString(), before);
    // A failed store must not leave a partial file, which would make the empty slot look occupied.
    EXPECT_FALSE (ProgramStore::fileFor ({ 5, 5, 5 }).existsAsFile());
    // The name, location and edited flag may change only after a successful write; otherwise the
    // user would take the change for stored.
    EXPECT_EQ (rig.p->programName, "Kept");
    EXPECT_TRUE (rig.p->currentLocation == (ProgramLocation { 0, 0, 1 }));
    EXPECT_TRUE (rig.p->programEdited.load()) << "the change is still unstored";
}

// Opening a FIFO for reading normally blocks until something opens it for writing, so reading it
// like a program file could hang the calling thread.
TEST (CorradoProcessorPrograms, AFifoInPlaceOfAProgramIsAnEmptySlot)
{
    ProgramRig rig;
    const auto fifo = ProgramStore::fileFor ({ 1, 2, 3 });
    fifo.getParentDirectory().createDirectory();
    ASSERT_TRUE (testsupport::makeFifo (fifo));
    rig.p->programName = "Before";
    // Checks that the selection comes back without anyone writing to the FIFO.
    EXPECT_TRUE (testsupport::returnsByItself (fifo, [&] { rig.p->selectProgram ({ 1, 2, 3 }); }));
    EXPECT_TRUE (rig.p->programName.isEmpty());
    EXPECT_FALSE (rig.p->programStored);
}

TEST (CorradoProcessorPrograms, PathsBeyondThePlatformsLimitsNameNoSound)
{
    ProgramRig rig;
    const auto piano = rig.piano ("Kept.npno");
    rig.loadNow (0, piano);
    juce::String components;
    for (int i = 0; i < 300; ++i)
        components << "/a";
    // Three different limits: a path of over 5000 characters, a short path with a single name of
    // over 300, and 300 nested one-letter folders, about 600 characters in which no single name is
    // long.
    const juce::String paths[] = { "/" + juce::String::repeatedString ("x", 5000) + ".npno",
                                   "/tmp/" + juce::String::repeatedString ("y", 300) + ".npno", components + "/x.npno" };
    for (const auto& path : paths)
    {
        Program prog;
        prog.sounds[0] = path;
        prog.values = { { "cutoff", "880" } };
        rig.set ("cutoff", 500.0f);
        // Hands the XML over directly, so no slot or program file is involved.
        rig.p->recallProgram (xmlOf (prog));
        EXPECT_FALSE (parked (*rig.p)) << path.substring (0, 40);
        EXPECT_NEAR (raw (rig, "cutoff"), 880.0f, 0.5f) << "applied at once";
        EXPECT_EQ (pathOf (*rig.p, 0), piano.getFullPathName());
    }
}

TEST (CorradoProcessorPrograms, StoringWhileAPickedSoundLoadsStoresThatSound)
{
    ProgramRig rig;
    const auto old = rig.sample ("Old.nsmp4");
    rig.loadNow (2, old);
    const auto picked = rig.slowSample ("Picked.nsmp4");
    // With the loads held, the picked sample cannot finish before storeProgram runs, so the store
    // has to take the path from the load under way and not from the layer, which still has Old.
    loadtest::withLoadsHeld (*rig.p, [&]
    {
        loadtest::startLoad (*rig.p, 2, picked);
        ASSERT_TRUE (statusOf (*rig.p, 2).loading);
        ASSERT_TRUE (rig.p->storeProgram ({ 1, 1, 1 }, "Picked"));
    });
    // An assert inside the lambda leaves only the lambda, so its failure has to be checked for
    // here.
    ASSERT_FALSE (HasFatalFailure());
    auto stored = ProgramStore::load ({ 1, 1, 1 });
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("sample"), picked.getFullPathName()) << "the sound the user just picked";
    // A slot without a sound is stored as an empty attribute.
    EXPECT_EQ (stored->getStringAttribute ("piano"), "");
}
