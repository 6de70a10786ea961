// The program menu's bundle presets: grouping by bundle and folder, their ids, the cached
// listing, and recalling a preset as the current program.
#include "PopupsTestSupport.h"

#include "editor/popups/ProgramMenu.h"
#include "ns4/BundleTestKit.h"

#include <set>

using bundletest::ProgramSpec;
using popupstest::Menus;
using popupstest::menuText;
using popupstest::Rig;
using popupstest::subMenu;

namespace
{
// A bank of presets given as "folder/name" entries (no "/": at the bundle's root), in
// the order the listing sorts them.
bundlepresets::Bank bank (const juce::String& name, const juce::StringArray& entries)
{
    // The path is only text here: no file is written for it, since the menu is built from the
    // listing alone.
    bundlepresets::Bank b { "/sounds/" + name + ".nbundle", name, {} };
    for (const auto& entry : entries)
    {
        // "Pianos/Grand" gets the folder "Pianos". An entry without a slash, such as "Organ", gets
        // its own file name "Organ.ns4p" as its folder, and this is how a preset at the bundle's
        // root is recognised in these tests.
        const auto folder = entry.containsChar ('/') ? entry.upToLastOccurrenceOf ("/", false, false) : entry + ".ns4p";
        b.presets.push_back ({ b.bundle, entry + ".ns4p", entry.fromLastOccurrenceOf ("/", false, false), folder });
    }
    return b;
}

// The number is joined straight to the prefix, so "Set/P" gives presets P1, P2 and so on in the
// folder Set, while "Root" gives presets outside every folder.
juce::StringArray numbered (const juce::String& folder, int from, int count)
{
    juce::StringArray entries;
    for (int i = from; i < from + count; ++i)
        entries.add (folder + juce::String (i));
    return entries;
}

// Reads the state anew at each call, so the menu shows the processor as it is at that moment.
juce::PopupMenu menuOf (CorradoProcessor& p) { return buildProgramMenu (readProgramMenuState (p)); }

juce::String presetSection (const ProgramMenuState& state)
{
    const auto menu = buildProgramMenu (state);
    const auto* presets = subMenu (menu, { "Presets from Vavov 4 Bundles" });
    return presets != nullptr ? menuText (*presets) : juce::String ("<none>");
}

// Writes a zip with the given entries as a bundle, making its folder first. A failed write is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value.
juce::File writeBundle (const juce::File& file, std::initializer_list<std::pair<const char*, std::vector<std::uint8_t>>> entries)
{
    testsupport::ZipWriter zip;
    for (const auto& [name, data] : entries)
        zip.add (name, data);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (zip.writeTo (file));
    return file;
}

// A program with its piano section and first piano layer off. It plays no sound, so recalling it
// can't report a missing one.
ProgramSpec silent()
{
    ProgramSpec spec;
    spec.pianoSection = false;
    spec.pianoLayers[0] = false;
    return spec;
}
} // namespace

// Ids run on across banks: Factory's three presets take 50000 to 50002, so Live begins at 50003.
TEST (ProgramMenuPresets, SmallBanksListTheirPresetsAndNumbersRunOn)
{
    ProgramMenuState state;
    state.banks = { bank ("Factory", { "Pianos/Grand", "Pianos/Upright", "Organ" }), bank ("Live", { "Set/Opener" }) };
    EXPECT_EQ (presetSection (state), juce::String ("Factory\n  50000 Grand\n  50001 Upright\n  50002 Organ\nLive\n  50003 Opener\n"));
    // The capture holds the presets of all banks in one flat list in id order, so index 3 belongs
    // to id 50003.
    const auto capture = captureProgramMenu (state);
    ASSERT_EQ (capture.presets.size(), 4u);
    EXPECT_EQ (capture.presets[3].name, juce::String ("Opener"));

    // The section stands between the banks and the store items, with its info item.
    const auto top = menuText (buildProgramMenu (state), 1);
    // Without a recalled preset the info item is listed but disabled, which menuText writes as
    // "(off)".
    EXPECT_TRUE (top.contains ("Bank H  (empty)\n---\nPresets from Vavov 4 Bundles\n20006 About This Preset... (off)\n---\n20001 Store to"))
        << top;
}

// The limit is tested on both sides: one bank has exactly 40 presets, the other 20 + 2 + 19 = 41.
TEST (ProgramMenuPresets, BanksOfMoreThan40AreGroupedByFolder)
{
    ProgramMenuState state;
    auto forty = numbered ("Set/P", 1, 40);
    auto large = numbered ("Jazz/J", 1, 20);
    // The root presets stand between the two folders on purpose. Ids follow the listing and not
    // the grouping, so they take 50060 and 50061, and Rock goes on from 50062.
    large.addArray (numbered ("Root", 1, 2));   // outside every folder
    large.addArray (numbered ("Rock/R", 1, 19));
    state.banks = { bank ("Forty", forty), bank ("Large", large) };
    const auto text = presetSection (state);

    // Exactly 40: listed directly.
    EXPECT_TRUE (text.startsWith ("Forty\n  50000 P1\n")) << text;
    EXPECT_TRUE (text.contains ("  50039 P40\nLarge\n")) << text;
    // 41: a submenu per folder; the presets at the bundle's root stand in the bank itself.
    EXPECT_TRUE (text.contains ("Large\n  Jazz\n    50040 J1\n")) << text;
    EXPECT_TRUE (text.contains ("    50059 J20\n  50060 Root1\n  50061 Root2\n  Rock\n    50062 R1\n")) << text;
    // Both banks hold 40 + 41 = 81 presets, so the last id is 50000 + 80.
    EXPECT_TRUE (text.endsWith ("    50080 R19\n")) << text;

    // A preset whose folder is empty is not lost either.
    state.banks = { bank ("Odd", numbered ("A/x", 1, 41)) };
    // The bank needs its 41 entries so that it is grouped at all. With its folder emptied, x1
    // moves up into the bank itself and keeps id 50000, and folder A then starts with x2 at 50001.
    state.banks[0].presets[0].folder = {};
    const auto odd = presetSection (state);
    EXPECT_TRUE (odd.startsWith ("Odd\n  50000 x1\n  A\n    50001 x2\n")) << odd;

    std::vector<int> ids;
    popupstest::collectIds (buildProgramMenu (state), ids);
    // The set drops duplicates, so equal sizes prove that no id occurs twice in the whole menu,
    // including the slots and actions outside the presets.
    EXPECT_EQ (std::set<int> (ids.begin(), ids.end()).size(), ids.size());
    // All 41 presets have an item, so the one without a folder was not dropped.
    EXPECT_EQ (std::count_if (ids.begin(), ids.end(), [] (int id) { return id >= 50000; }), 41);
}

// The item needs both a source and an unstored program. The third case has a source but is stored,
// which is enough to disable it.
TEST (ProgramMenuPresets, AboutThisPresetNeedsAnUnstoredRecalledPreset)
{
    struct Case
    {
        const char* source;
        bool stored;
        bool enabled;
    };
    for (const auto& c : { Case { "", false, false }, Case { "Live Bank", false, true }, Case { "Live Bank", true, false } })
    {
        ProgramMenuState state;
        state.banks = { bank ("Live", { "Opener" }) };
        state.presetSource = c.source;
        state.programStored = c.stored;
        const auto top = menuText (buildProgramMenu (state), 1);
        // The line break right after the label matters: a disabled item has " (off)" there, so the
        // text is found only when the item is enabled.
        EXPECT_EQ (top.contains ("20006 About This Preset...\n"), c.enabled) << c.source << c.stored;
    }
}

// The time is passed in as milliseconds, so the age of the listing is exact and nothing has to
// wait. The first read at 1000 fills the cache.
TEST (ProgramMenuPresets, TheListingIsScannedAgainOnlyWhenOldOrWhenFoldersChange)
{
    Rig rig;
    testsupport::TempFolder sounds, more;
    writeBundle (sounds.file ("Live_Bank.nbundle"), { { "Set/Opener.ns4p", bundletest::programImage (silent()) } });
    rig.p->addSoundFolder (sounds.folder());

    EXPECT_EQ (readProgramMenuState (*rig.p, 1000).banks.size(), 1u);
    writeBundle (sounds.file ("Second.nbundle"), { { "P.ns4p", bundletest::programImage (silent()) } });
    EXPECT_EQ (readProgramMenuState (*rig.p, 21000).banks.size(), 1u); // 20 s old: still the cache
    // 21001 - 1000 is 20001 ms, one past the limit, so the folder is scanned again and the second
    // bundle shows up.
    EXPECT_EQ (readProgramMenuState (*rig.p, 21001).banks.size(), 2u);

    writeBundle (more.file ("Third.nbundle"), { { "Q.ns4p", bundletest::programImage (silent()) } });
    rig.p->addSoundFolder (more.folder());
    // Only 1 ms after the last scan, so age can't be the reason for this one: the added sound
    // folder is.
    const auto state = readProgramMenuState (*rig.p, 21002);
    ASSERT_EQ (state.banks.size(), 3u);
    // The underscore in the file name Live_Bank is shown as a space in the bank's name.
    EXPECT_EQ (state.banks[0].name, juce::String ("Live Bank"));
}

// The recall starts from a stored program that is current through a song, so that the test can
// show which parts of that state are cleared and which stay.
TEST (ProgramMenuPresets, RecallMakesThePresetTheCurrentUnstoredProgram)
{
    Rig rig;
    Menus menus (rig);
    testsupport::TempFolder sounds;
    auto image = bundletest::programImage (silent());
    {
        // Puts the finished image into a writer, sets drawbar 1 to 8 with a morph target of 0, and
        // takes the bytes back. Value and target must differ, since a target at the program's own
        // value is dropped in the conversion.
        testsupport::Ns4ImageWriter w;
        w.bytes = image;
        w.set ('o', "drawbar 1", 0, 8).setMorph ('o', "drawbar 1", 0, 0, 0);
        image = w.bytes;
    }
    writeBundle (sounds.file ("Live_Bank.nbundle"), { { "Set/Opener.ns4p", image } });
    rig.p->addSoundFolder (sounds.folder());
    // Slot A:15 is stored and then selected through a song, so songIndex is 0 before the recall
    // and the -1 below is a real change.
    popupstest::storeNamed ({ 0, 0, 4 }, "Stored");
    ASSERT_TRUE (SongStore::save (popupstest::songsOf ({ { "Song", 4, 0 } })));
    rig.p->selectSong (0);

    const auto capture = captureProgramMenu (readProgramMenuState (*rig.p));
    ASSERT_EQ (capture.presets.size(), 1u);
    // The id is an offset into the captured list: programPresetFirst is its first entry.
    handleProgramMenuResult (programPresetFirst, capture, menus.context());

    EXPECT_TRUE (menus.desk.boxes.empty()); // every sound found (it plays none)
    EXPECT_EQ (rig.p->programName, juce::String ("Opener"));
    EXPECT_FALSE (rig.p->programStored);
    // A recalled preset is in no slot, so it counts as edited from the start, like any program
    // with unsaved work.
    EXPECT_TRUE (rig.p->programEdited.load());
    EXPECT_EQ (rig.p->songIndex, -1);
    EXPECT_EQ (rig.p->currentLocation, (ProgramLocation { 0, 0, 4 })); // no slot of its own
    EXPECT_EQ (rig.p->presetSource, juce::String ("Live Bank"));
    EXPECT_EQ (rig.p->morphCount[0].load(), 1); // drawbar 1 to 0 on the wheel
    // The name of the source is set and the program is not stored, so the info item is now
    // enabled.
    EXPECT_TRUE (menuText (menuOf (*rig.p), 1).contains ("20006 About This Preset...\n"));

    // Opens the box that the recall left out, with the plain icon since nothing is missing.
    handleProgramMenuResult (programPresetInfo, capture, menus.context());
    ASSERT_EQ (menus.desk.boxes.size(), 1u);
    EXPECT_EQ (menus.desk.boxes[0].options.getTitle(), juce::String ("Opener  -  Live Bank"));
    EXPECT_EQ (menus.desk.boxes[0].options.getIconType(), juce::MessageBoxIconType::InfoIcon);
}

// One bundle holds a program that can't be read and one whose piano is not installed. The first
// must leave the processor alone; the second must load and say what is missing.
TEST (ProgramMenuPresets, MissingSoundsAndUnreadablePresetsAreTold)
{
    Rig rig;
    Menus menus (rig);
    testsupport::TempFolder sounds;
    writeBundle (sounds.file ("Bank.nbundle"), { { "Keys.ns4p", bundletest::programImage ({}) },
                                                 { "Broken.ns4p", bundletest::filler ("not a program") } });
    rig.p->addSoundFolder (sounds.folder());
    const auto capture = captureProgramMenu (readProgramMenuState (*rig.p));
    ASSERT_EQ (capture.presets.size(), 2u);
    // Broken was written second but is listed first, so the ids below depend on the sorted order
    // and not on the order in the zip.
    ASSERT_EQ (capture.presets[0].name, juce::String ("Broken"));

    handleProgramMenuResult (programPresetFirst, capture, menus.context());
    ASSERT_EQ (menus.desk.boxes.size(), 1u);
    EXPECT_EQ (menus.desk.boxes[0].options.getTitle(), juce::String ("Preset not loaded"));
    EXPECT_EQ (menus.desk.boxes[0].options.getMessage(), juce::String ("This program could not be read."));
    // The failed recall changed nothing: the start program is still current and no source was
    // noted.
    EXPECT_EQ (rig.p->programName, juce::String ("Init"));
    EXPECT_TRUE (rig.p->presetSource.isEmpty());

    // The piano it plays is nowhere: the box opens at once.
    handleProgramMenuResult (programPresetFirst + 1, capture, menus.context());
    ASSERT_EQ (menus.desk.boxes.size(), 2u);
    EXPECT_EQ (menus.desk.boxes[1].options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (menus.desk.boxes[1].options.getMessage().startsWith (
        "Sounds not found (the layer plays the sound that was loaded before):\n  Piano A: "))
        << menus.desk.boxes[1].options.getMessage();
    // A missing sound does not stop the recall; the program is current all the same.
    EXPECT_EQ (rig.p->programName, juce::String ("Keys"));

    // An id past the list does nothing.
    handleProgramMenuResult (programPresetFirst + 2, capture, menus.context());
    EXPECT_EQ (menus.desk.boxes.size(), 2u);
}
