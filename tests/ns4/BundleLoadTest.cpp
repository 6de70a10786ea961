// Loading a bundle preset: its sounds from the bundle or the user's files, and what is missing.
#include "BundleTestKit.h"

#include "ns4/BundlePresets.h"

#include "../processor/LoadFixtures.h"
#include "../processor/ProcessorRig.h"

#include <gtest/gtest.h>

using namespace bundletest;
using testsupport::TempFolder;
using testsupport::ZipWriter;

namespace
{
// Entries are compared exactly, case included, and the first match is returned as a copy, since
// the listing is a temporary that ends with the loop.
bundlepresets::Preset presetIn (const juce::File& bundle, const juce::String& entry)
{
    for (const auto& bank : bundlepresets::find ({ bundle }))
        for (const auto& p : bank.presets)
            if (p.entry == entry)
                return p;
    // This records a failure without stopping the test, so the caller goes on with an empty preset
    // and its own check of the program decides what happens next.
    ADD_FAILURE() << "no preset " << entry;
    return {};
}
} // namespace

TEST (BundleLoad, SoundsComeFromTheBundleThenTheUsersFiles)
{
    TempFolder tmp;
    ZipWriter z;
    ProgramSpec p;
    p.pianoLayers[1] = true;
    p.pianoIds[1] = ePiano; // both layers play the same piano
    p.synthSection = true;
    p.sampleLayers[0] = p.sampleLayers[1] = p.sampleLayers[2] = true;
    p.sampleIds[0] = oboe;          // not in the bundle: the user has it
    p.sampleIds[1] = pipa;          // nowhere
    p.sampleIds[2] = unknownSample; // unnamed, nowhere
    p.sampleSlots[2] = 1600;        // "Strings Ensemble"
    z.add ("Sets/Live Set.ns4p", programImage (p));
    z.add ("Anything.npno", filler ("p")); // tied to the program by "meta.xml" alone
    z.add ("meta.xml", metaXml ({ { "Sets/Live Set.ns4p", { "Anything.npno" }, {} } }));
    const auto bundle = writeZip (tmp.file ("Bank.nbundle"), z);

    // This name fits the piano only loosely (extra "XL"), yet it would be the pick if the bundle's
    // own file were not tried first.
    const juce::Array<juce::File> userPianos { tmp.file ("User/EPiano 1 Mk I XL.npno") };
    // Four candidates for the oboe: a name too short to fit, two exact fits in different folders,
    // and an exact name with a piano extension, which must not serve as a sample. The files are
    // never written, so the choice rests on the paths alone.
    const juce::Array<juce::File> userSamples { tmp.file ("User/Oboe.nsmp"), tmp.file ("User/Oboe Multi_ST 4.1.nsmp3"),
                                                tmp.file ("User/Later/Oboe Multi_ST 4.1.nsmp"), tmp.file ("User/Oboe Multi_ST 4.1.npno") };
    const auto loaded = bundlepresets::load (presetIn (bundle, "Sets/Live Set.ns4p"), userPianos, userSamples);
    ASSERT_NE (loaded.program, nullptr);
    EXPECT_EQ (loaded.program->getStringAttribute ("name"), "Live Set");
    // A sound inside a bundle is written as the bundle's full path, a slash and the entry name.
    const auto inBundle = bundle.getFullPathName() + "/Anything.npno";
    EXPECT_EQ (loaded.program->getStringAttribute ("piano"), inBundle) << "the bundle wins over a user file that fits";
    EXPECT_EQ (loaded.program->getStringAttribute ("piano_B"), inBundle);
    EXPECT_EQ (loaded.program->getStringAttribute ("sample"), tmp.file ("User/Oboe Multi_ST 4.1.nsmp3").getFullPathName())
        << "of equal fits the earlier";
    // A sound found nowhere leaves its attribute out altogether instead of storing an empty path.
    EXPECT_FALSE (loaded.program->hasAttribute ("sample_B"));
    EXPECT_FALSE (loaded.program->hasAttribute ("sample_C"));
    // One line per sound not found, in layer order. An unnamed sample is described by the category
    // of its slot, here 1600.
    EXPECT_EQ (loaded.missing.joinIntoString ("|"),
               "Synth B: Harjedalspipa_ST 4.1|Synth C: a sample this bundle does not name (Strings Ensemble)");
    EXPECT_EQ (loaded.notes.joinIntoString ("|"), "");
}

TEST (BundleLoad, UnnamedAndUnplayedSounds)
{
    TempFolder tmp;
    ZipWriter z;
    ProgramSpec p;
    p.pianoIds[0] = 1u;      // no name; the piano type reads "Grand"
    p.pianoLayers[1] = true; // layer B plays the unnamed id 0
    p.synthSection = false;
    p.sampleLayers[0] = true; // the synth section is off: not used, no line
    p.sampleIds[0] = oboe;
    z.add ("P.ns4p", programImage (p));
    const auto bundle = writeZip (tmp.file ("B.nbundle"), z);
    // "Grand.npno" matches the piano type but is not taken: the type only describes an unnamed
    // piano in the report and is never a name to search for.
    const auto loaded = bundlepresets::load (presetIn (bundle, "P.ns4p"), { tmp.file ("Grand.npno") }, {});
    ASSERT_NE (loaded.program, nullptr);
    EXPECT_EQ (loaded.missing.joinIntoString ("|"),
               "Piano A: a piano this bundle does not name (Grand)|Piano B: a piano this bundle does not name (Grand)");
    EXPECT_FALSE (loaded.program->hasAttribute ("piano"));
}

TEST (BundleLoad, UserFilesAreComparedWithForwardSlashesButWrittenAsListed)
{
    TempFolder tmp;
    ZipWriter z;
    z.add ("P.ns4p", programImage ({}));
    const auto bundle = writeZip (tmp.file ("B.nbundle"), z);
    // A bundle entry path among the user's files, and a name whose folder only a
    // "\" separates: compared as "/", so its file name is what fits.
    const juce::File listed (tmp.folder().getFullPathName() + "/Lib.nbundle/Keys\\EPiano 1 Mk I 2.1.npno");
    // Split at the "\", the second path ends in "EPiano 1 Mk I 2.1", which fits fully once the
    // version is dropped. It has to beat the earlier file, whose name has "Keys" in front.
    const auto loaded = bundlepresets::load (presetIn (bundle, "P.ns4p"), { tmp.file ("Keys EPiano 1 Mk I.npno"), listed }, {});
    EXPECT_EQ (loaded.program->getStringAttribute ("piano"), listed.getFullPathName());
    EXPECT_TRUE (loaded.missing.isEmpty());
}

TEST (BundleLoad, APresetThatCannotBeReadGivesNothing)
{
    TempFolder tmp;
    ZipWriter z;
    z.add ("P.ns4p", programImage ({}));
    z.add ("Bad.ns4p", filler ("definitely not a program"));
    const auto bundle = writeZip (tmp.file ("B.nbundle"), z);
    // The presets are built by hand, so that load meets an entry the bundle lacks, an entry that
    // is no program, and a bundle path with no file behind it.
    for (const auto& preset : { bundlepresets::Preset { bundle.getFullPathName(), "Gone.ns4p", "Gone", "Gone.ns4p" },
                                bundlepresets::Preset { bundle.getFullPathName(), "Bad.ns4p", "Bad", "Bad.ns4p" },
                                bundlepresets::Preset { tmp.file ("Moved.nbundle").getFullPathName(), "P.ns4p", "P", "P.ns4p" } })
    {
        const auto loaded = bundlepresets::load (preset, {}, {});
        EXPECT_EQ (loaded.program, nullptr) << preset.entry;
        EXPECT_TRUE (loaded.notes.isEmpty());
        EXPECT_TRUE (loaded.missing.isEmpty());
    }
}

TEST (BundleLoad, ABundlePresetLoadsInTheProcessorWithItsSoundsAndReport)
{
    processortest::Rig rig;
    // No timer callback should come between the steps below.
    rig.p->stopTimer();
    ZipWriter z;
    ProgramSpec p;
    p.pianoIds[0] = ePiano;
    p.synthSection = true;
    p.sampleLayers[0] = true;
    p.sampleIds[0] = pipa;
    auto image = programImage (p);
    // The finished image is patched field by field, so both settings must be made before the bytes
    // are added to the zip.
    Ns4ImageWriter w;
    w.bytes = image;
    w.set ('p', "volume", 0, 127);
    w.set ('y', "pitch coarse", 0, 7); // a note: coarse tuning not carried over
    // A piano image that can be decoded, not filler as in the tests above, because this one is
    // loaded and played.
    z.add ("Pianos/EPiano 1 Mk I 6.1.npno", loadtest::pianoImage ({}));
    z.add ("Programs/Gig.ns4p", w.bytes);
    const auto bundle = writeZip (rig.home.folder().getChildFile ("Sounds/Gig.nbundle"), z);

    // The program menu's way: the cached listing in the processor's members.
    EXPECT_TRUE (rig.p->presetBanks.empty());
    EXPECT_TRUE (rig.p->presetBanksKey.isEmpty());
    EXPECT_EQ (rig.p->presetBanksTime, 0);
    // The folder has to be added before the listing is asked for, as the cache key is made from
    // the folder list.
    rig.p->addSoundFolder (bundle.getParentDirectory());
    const auto& banks = bundlepresets::cachedFind (rig.p->presetBanks, rig.p->presetBanksKey, rig.p->presetBanksTime,
                                                   rig.p->getSoundFolders());
    ASSERT_EQ (banks.size(), 1u);
    ASSERT_EQ (banks[0].presets.size(), 1u);
    EXPECT_EQ (banks[0].name, "Gig");
    // A copy, so that a later rebuild of the cached listing cannot change it.
    const auto preset = banks[0].presets[0];
    auto loaded = bundlepresets::load (preset, rig.p->findPianos(), rig.p->findSamples());
    ASSERT_NE (loaded.program, nullptr);
    EXPECT_EQ (loaded.missing.joinIntoString ("|"), "Synth A: Harjedalspipa_ST 4.1");
    EXPECT_TRUE (loaded.notes.contains ("Synth A: coarse tuning of 7 semitones is not carried over")) << loaded.notes.joinIntoString ("|");

    // The recall below is given the program alone, so the report is stored in the processor
    // separately.
    rig.p->presetNotes = loaded.notes;
    rig.p->presetMissing = loaded.missing;
    rig.p->recallProgram (std::move (loaded.program));
    // The load goes on after recallProgram returns. Its flag is read under pathsLock, here and
    // below, where it is checked again in case the wait ended before the load did.
    loadtest::waitFor (*rig.p, [&]
    {
        const juce::ScopedLock sl (rig.p->pathsLock);
        return ! rig.p->deferred.active;
    });
    {
        const juce::ScopedLock sl (rig.p->pathsLock);
        EXPECT_FALSE (rig.p->deferred.active);
        EXPECT_EQ (rig.p->pianoPaths[0], bundle.getFullPathName() + "/Pianos/EPiano 1 Mk I 6.1.npno");
    }
    rig.blocks (2);
    ASSERT_NE (rig.active().pianoData[0], nullptr);
    rig.block (64, { { 0, processortest::Rig::on (50, 110) } });
    // Each block replaces the buffer's content, so the peak is gathered block by block: 8 x 256 =
    // 2048 samples after the 64 that carried the note on.
    float peak = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        rig.block (256);
        peak = std::max (peak, processortest::peak (rig.buffer));
    }
    EXPECT_GT (peak, 0.001f);
    // The recall and the finished load leave the report in place: still the one line for the
    // missing sample.
    EXPECT_EQ (rig.p->presetMissing.size(), 1);
}
