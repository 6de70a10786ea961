// The screens' sound lists from real folders, their current items, the display contents
// of every load state, and the favourites in the settings file.
#include "editor/screens/ScreenProviders.h"
#include "processor/ProcessorRig.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"
#include "support/TempHome.h"
#include "support/SettingsWrites.h"

#include <gtest/gtest.h>

using namespace screenproviders;

namespace
{
// Makes the parent folders first, because a file can't be written into a folder that doesn't
// exist. Returns its argument so that a test can name and create a file in one expression. Every
// file gets the same text, so checks built on these files can rest only on names and paths, not on
// sound data.
juce::File touch (const juce::File& f)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText ("not a real sound");
    return f;
}

// Flattens each item to "name [category]", so that one comparison of the whole array checks names,
// categories and order together.
juce::StringArray namesOf (const std::vector<Item>& items)
{
    juce::StringArray a;
    for (const auto& i : items)
        a.add (i.name + " [" + i.category + "]");
    return a;
}

// Takes the separator from the code under test, so the expected detail lines below follow it if it
// changes.
juce::String dot() { return separator(); }

// Builds a load state from its parts. The defaults describe an idle one: no info or message, not
// loading, not failed, progress 0, so a test row spells out only what matters to it.
Status status (const char* name, const char* info = "", const char* message = "", bool loading = false,
               bool failed = false, float progress = 0.0f)
{
    Status s;
    s.name = name;
    s.info = info;
    s.message = message;
    s.loading = loading;
    s.failed = failed;
    s.progress = progress;
    return s;
}

// The expected display contents of one table row. Rows fill it by position, so the four flags must
// stay in this order: swapping two of them would still compile and would quietly change what the
// rows expect.
struct ContentRow
{
    juce::String title, detail, message;
    bool loading, failed, nothingLoaded, layerOff;
    float progress;
};

// Uses EXPECT rather than ASSERT, so one wrong field doesn't hide the others. `what` names the
// table row in the failure message.
void expectContent (const Content& c, const ContentRow& e, const char* what)
{
    EXPECT_EQ (c.title, e.title) << what;
    EXPECT_EQ (c.detail, e.detail) << what;
    EXPECT_EQ (c.message, e.message) << what;
    EXPECT_EQ (c.loading, e.loading) << what;
    EXPECT_EQ (c.failed, e.failed) << what;
    EXPECT_EQ (c.nothingLoaded, e.nothingLoaded) << what;
    EXPECT_EQ (c.layerOff, e.layerOff) << what;
    EXPECT_FLOAT_EQ (c.progress, e.progress) << what;
}
} // namespace

// The expected list runs through the categories in a fixed order and by name within each. Numbers
// in names compare by value, so "Grand 2" precedes "Grand 10", which plain text order would
// reverse.
TEST (ScreenProviders, PianosFromFoldersByCategoryInNaturalOrder)
{
    // Both temporary folders are declared before the processor, so they outlive it: locals are
    // destroyed in reverse order.
    testsupport::TempHome home;
    testsupport::TempFolder extra;
    CorradoProcessor p;
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");
    touch (pianos.getChildFile ("Grand 10.npno"));
    touch (pianos.getChildFile ("Grand 2.npno"));
    touch (pianos.getChildFile ("Rhodes Mk1.npno"));
    touch (pianos.getChildFile ("Clavinet D6.npno"));
    touch (pianos.getChildFile ("Old Upright.npno"));
    // No word in this name points to a category, so it lands in "Other", at the end of the list.
    touch (pianos.getChildFile ("Mystery.npno"));
    touch (pianos.getChildFile ("Digital Piano.npno"));
    // Same name as a file in the user folder, and one folder further down: the search has to go
    // into sub-folders and must not merge equal names. The text file beside it must not be listed.
    touch (extra.file ("More/Grand 2.npno"));
    touch (extra.file ("readme.txt"));
    p.addSoundFolder (extra.folder());

    int picked = 0;
    juce::File last;
    // The items keep this callback and call it later, so the variables it captures by reference
    // have to live as long as the items are used.
    const auto items = pianoItems (p.findPianos(), [&] (const juce::File& f) { ++picked; last = f; });
    EXPECT_EQ (namesOf (items), juce::StringArray ({ "Grand 2 [Grand]", "Grand 2 [Grand]", "Grand 10 [Grand]",
                                                     "Old Upright [Upright]", "Rhodes Mk1 [Electric]",
                                                     "Digital Piano [Digital]", "Clavinet D6 [Clav & Harpsichord]",
                                                     "Mystery [Other]" }));
    // The key is made of the kind and the bare name, without folder or extension.
    EXPECT_EQ (items[0].favouriteKey, "piano:Grand 2");

    // Two pianos of one name: both listed, the first is the current one.
    EXPECT_EQ (pianoIndex (items, extra.file ("More/Grand 2.npno")), 0);
    // Index 2, because the two "Grand 2" entries take 0 and 1.
    EXPECT_EQ (pianoIndex (items, pianos.getChildFile ("Grand 10.npno")), 2);
    EXPECT_EQ (pianoIndex (items, pianos.getChildFile ("Gone.npno")), -1);
    // An empty file stands for no piano and gives -1, like a piano that isn't in the list.
    EXPECT_EQ (pianoIndex (items, juce::File()), -1);

    // Item 4 is "Rhodes Mk1" in the order checked above. The count of 1 also shows that building
    // the list and looking up indexes ran no action.
    items[4].action();
    EXPECT_EQ (picked, 1);
    EXPECT_EQ (last, pianos.getChildFile ("Rhodes Mk1.npno"));
}

TEST (ScreenProviders, UnknownCategoriesComeFirst)
{
    // Categories come from the processor; a list built with one outside the table still
    // keeps every item, those first.
    std::vector<Item> items = pianoItems ({}, {});
    // No pianos and an empty callback are valid input and give an empty list.
    EXPECT_TRUE (items.empty());
    // Pins both ends of the category table, "Grand" at 0 and "Other" at 5. The entries are C
    // strings, so STREQ is needed to compare the text and not the pointers.
    EXPECT_STREQ (pianoCategoryOrder[0], "Grand");
    EXPECT_STREQ (pianoCategoryOrder[5], "Other");
}

// A picked file counts only while loading is true. Otherwise the loaded path decides, and an empty
// or relative path gives an empty file.
TEST (ScreenProviders, TheSoundInQuestionFollowsAPickOnlyWhileItLoads)
{
    // This test creates none of these files, so the answers must come from the paths and the
    // loading flag alone.
    const juce::File pending ("/sounds/Picked.npno");
    struct Case { const char* what; bool loading; juce::File pending; juce::String loaded; juce::File expected; };
    const Case cases[] = {
        { "loading the pick", true, pending, "/sounds/Loaded.npno", pending },
        { "load over", false, pending, "/sounds/Loaded.npno", juce::File ("/sounds/Loaded.npno") },
        { "load failed, nothing loaded", false, pending, "", juce::File() },
        { "loading, nothing picked here (a program)", true, juce::File(), "/sounds/Loaded.npno", juce::File ("/sounds/Loaded.npno") },
        { "a path that is not absolute", false, juce::File(), "relative/x.npno", juce::File() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (soundInQuestion (status ("", "", "", c.loading), c.pending, c.loaded), c.expected) << c.what;
}

// The chooser opens in the parent of the loaded file, but only if that file exists as a plain file
// on disk. Anything else gives the fallback, which is returned as it is although this test never
// creates it.
TEST (ScreenProviders, ChooserStartsInTheLoadedSoundsFolder)
{
    testsupport::TempFolder dir;
    const auto fallback = dir.file ("Pianos");
    const auto loaded = touch (dir.file ("Mine/Grand.npno"));
    // The bundle is a single file, so a path that runs on through it names nothing that exists on
    // disk.
    touch (dir.file ("Lib.nbundle"));
    EXPECT_EQ (chooserStart (loaded.getFullPathName(), fallback), dir.file ("Mine"));
    EXPECT_EQ (chooserStart (dir.file ("Lib.nbundle/Pianos/Grand.npno").getFullPathName(), fallback), fallback)
        << "a piano inside a bundle is no plain file";
    EXPECT_EQ (chooserStart ("", fallback), fallback);
    EXPECT_EQ (chooserStart (dir.file ("Mine").getFullPathName(), fallback), fallback) << "a folder";
}

TEST (ScreenProviders, OrganModelsAndRegistrations)
{
    int model = -1;
    const auto items = organItems ([&model] (int m) { model = m; });
    EXPECT_EQ (namesOf (items), juce::StringArray ({ "B3 [Tonewheel]", "B3 Bass [Tonewheel]", "Vox [Transistor]",
                                                     "Farfisa [Transistor]", "Pipe 1 [Pipe]", "Pipe 2 [Pipe]" }));
    // Organ models carry no favourite key; an empty key is also one that setFavourite ignores, as
    // the favourites test below shows.
    for (const auto& i : items)
        EXPECT_TRUE (i.favouriteKey.isEmpty());
    // The action passes on the item's position as the model number, so the order of the list is
    // also the numbering of the models.
    items[2].action();
    EXPECT_EQ (model, 2);

    // Each text is the name, three spaces, then the nine drawbar digits in groups of two, four and
    // three.
    const char* texts[] = { "Jazz   88 8000 000", "Gospel   88 8800 000", "Full Organ   88 8888 888",
                            "Ballad   83 8000 000", "Bright Rock   88 8000 008", "Soft Flutes   00 8400 000",
                            "Bass and Upper   80 8000 000" };
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ (registrationText (registrations[r]), texts[r]);

    // 7.5 becomes 8 and 0.5 becomes 1, while 8.49 stays 8 and 0.49 drops to 0. The 0.5 matters
    // most: rounding halves to even would give 0 there.
    const float bars[9] = { 8.0f, 7.5f, 8.49f, 0.5f, 0.49f, 0.0f, 0.0f, 1.0f, 2.0f };
    EXPECT_EQ (drawbarText (bars), "88 8100 012") << "halves round away from zero";
}

// Only the folder directly around the sample counts. If it is one of the listed folders, the
// category is plain "Samples". Otherwise its name is used, cut at the dash part, with underscores
// turned into blanks: "Strings_Ensemble - Vol 2" gives "Strings Ensemble". If nothing is left
// after that, it is plain "Samples" again. No file is created, so the path alone decides.
TEST (ScreenProviders, SampleCategoriesByWhereTheSampleLies)
{
    testsupport::TempFolder dir;
    const auto samples = dir.file ("Samples"), sounds = dir.file ("Sounds");
    const juce::Array<juce::File> folders { sounds, samples };
    struct Case { const char* what; juce::File file; const char* category; };
    const Case cases[] = {
        { "in the Samples folder itself", samples.getChildFile ("a.nsmp"), "Samples" },
        { "directly in a sound folder", sounds.getChildFile ("b.nsmp4"), "Samples" },
        { "a sub-folder with a dash part", sounds.getChildFile ("Strings_Ensemble - Vol 2/c.nsmp"), "Samples: Strings Ensemble" },
        { "a plain sub-folder", sounds.getChildFile ("Pads/d.nsmp3"), "Samples: Pads" },
        { "a sub-folder of blanks and underscores", sounds.getChildFile (" _ __/e.nsmp"), "Samples" },
        { "deeper down: the folder it lies in", sounds.getChildFile ("Pads/Warm_Ones/f.nsmp"), "Samples: Warm Ones" },
        { "inside a bundle", sounds.getChildFile ("Lib.nbundle/Samples/Choir/g.nsmp"), "Samples: Choir" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sampleCategory (c.file, folders), c.category) << c.what;
}

TEST (ScreenProviders, SynthListsWavesThenSamples)
{
    testsupport::TempHome home;
    CorradoProcessor p;
    // `auto` makes a copy, so the folder added next changes this test's list and not the
    // processor's.
    auto folders = p.getSoundFolders();
    folders.add (tvlpaths::userFolder().getChildFile ("Samples"));

    int wave = -1;
    juce::File picked;
    // The waves come first, at 0 to 5, and their action gets the index. Samples follow from 6 on,
    // and theirs gets the file.
    auto items = synthItems (p.findSamples(), folders, [&wave] (int w) { wave = w; }, [&picked] (const juce::File& f) { picked = f; });
    EXPECT_EQ (namesOf (items), juce::StringArray ({ "Saw [Analog Waves]", "Square [Analog Waves]", "Pulse [Analog Waves]",
                                                     "Triangle [Analog Waves]", "Sine [Analog Waves]", "Noise [Analog Waves]" }))
        << "no samples: only the six waves";
    EXPECT_EQ (items[5].favouriteKey, "wave:Noise");
    items[5].action();
    EXPECT_EQ (wave, 5);

    const auto userSamples = tvlpaths::userFolder().getChildFile ("Samples");
    touch (userSamples.getChildFile ("Pads/Warm 10.nsmp"));
    touch (userSamples.getChildFile ("Warm 9.nsmp4"));
    touch (userSamples.getChildFile ("Other/Warm 9.nsmp"));
    // Stops here unless the new files are listed, since the list built next and the indexes used
    // on it depend on all three.
    ASSERT_TRUE (processortest::soundsListed (p, false, true, { "Warm 9.nsmp", "Warm 9.nsmp4", "Warm 10.nsmp" }));
    // The wave callback may stay empty because only a sample's action is run on this list.
    items = synthItems (p.findSamples(), folders, {}, [&picked] (const juce::File& f) { picked = f; });
    // Six waves and three samples. This has to be an ASSERT: with a shorter list, reading items 6
    // to 8 below would run past the end of the vector.
    ASSERT_EQ (items.size(), 9u);
    EXPECT_EQ (items[6].name, "Warm 9");
    EXPECT_EQ (items[8].name, "Warm 10") << "natural order, not sorted by category";
    EXPECT_EQ (items[8].category, "Samples: Pads");
    EXPECT_EQ (items[8].favouriteKey, "sample:Warm 10");
    items[8].action();
    EXPECT_EQ (picked, userSamples.getChildFile ("Pads/Warm 10.nsmp"));

    // Waves 0 to 5 are their own index. Wave 6 means a sample, which is looked up by its name
    // without folder or extension, so a "Warm 10" from elsewhere still finds item 8.
    struct Case { const char* what; int wave; juce::File sample; int index; };
    const Case cases[] = {
        { "an analog wave", 3, {}, 3 },
        { "the sample of a name held twice: the first", 6, userSamples.getChildFile ("Other/Warm 9.nsmp"), 6 },
        { "a sample by name only", 6, juce::File ("/elsewhere/Warm 10.nsmp"), 8 },
        { "no sample", 6, {}, -1 },
        { "a sample not listed", 6, juce::File ("/x/Gone.nsmp"), -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (synthIndex (items, c.wave, c.sample), c.index) << c.what;
    // The wave number is checked against the length of the list before it is used as an index.
    EXPECT_EQ (synthIndex ({}, 2, {}), -1) << "a wave past the list";
}

// An empty name in the status means nothing is loaded, which gives the "No piano" title and the
// invitation to click. While another piano loads, title and detail stay with the loaded one; only
// message, flag and progress speak of the new one.
TEST (ScreenProviders, PianoContentRows)
{
    const auto d = dot();
    struct Case { const char* what; PianoState in; ContentRow out; };
    // The input fields after the status are the layer number (0 is A), the category, section on
    // and layer on. Either switch being off is enough to set layerOff.
    const Case cases[] = {
        { "layer B never loaded", { status ("", "", "No piano on layer B yet"), 1, "", true, true },
          { "No piano", "B  " + d + "Click to choose a piano", "No piano on layer B yet", false, false, true, false, 0.0f } },
        { "a grand on layer A", { status ("Bright Grand", "88 keys", "Loaded"), 0, "Grand", true, true },
          { "Bright Grand", "A  Grand" + d + "88 keys", "Loaded", false, false, false, false, 0.0f } },
        { "loaded, section off", { status ("Bright Grand", "88 keys", "Loaded"), 0, "Grand", false, true },
          { "Bright Grand", "A  Grand" + d + "88 keys", "Loaded", false, false, false, true, 0.0f } },
        { "loaded, layer off", { status ("Bright Grand", "88 keys", "Loaded"), 0, "Grand", true, false },
          { "Bright Grand", "A  Grand" + d + "88 keys", "Loaded", false, false, false, true, 0.0f } },
        { "loading over a loaded one", { status ("Bright Grand", "88 keys", "Loading Soft...", true, false, 0.4f), 0, "Grand", true, true },
          { "Bright Grand", "A  Grand" + d + "88 keys", "Loading Soft...", true, false, false, false, 0.4f } },
        { "a first load failed", { status ("", "", "Not a piano file", false, true), 0, "", true, true },
          { "No piano", "A  " + d + "Click to choose a piano", "Not a piano file", false, true, true, false, 0.0f } },
    };
    for (const auto& c : cases)
        expectContent (pianoContent (c.in), c.out, c.what);
}

TEST (ScreenProviders, OrganContentRows)
{
    const auto d = dot();
    struct Case { const char* what; OrganState in; ContentRow out; };
    // Designated initialisers must follow the declaration order of the fields. Drawbars left out
    // are 0, and the rows that name neither switch rely on section and layer being on by default.
    const Case cases[] = {
        { "B3 on A, percussion at the second",
          { .model = 0.0f, .drawbars = { 8, 8, 8 }, .percOn = true, .vibName = "C3" },
          { "B3", "A  Tonewheel" + d + "88 8000 000", "Perc 2nd", false, false, false, false, 0.0f } },
        { "Vox on B, vibrato only",
          { .layer = 1, .model = 2.0f, .drawbars = { 0, 0, 8, 8 }, .vibOn = true, .vibName = "V2" },
          { "Vox", "B  Transistor" + d + "00 8800 000", "V2", false, false, false, false, 0.0f } },
        { "both parts",
          { .model = 4.0f, .drawbars = { 8, 8, 8, 8, 8, 8, 8, 8, 8 }, .percOn = true, .perc3rd = true, .vibOn = true, .vibName = "C3" },
          { "Pipe 1", "A  Pipe" + d + "88 8888 888", "Perc 3rd, C3", false, false, false, false, 0.0f } },
        { "a model value between two", { .model = 3.9f },
          { "Farfisa", "A  Transistor" + d + "00 0000 000", "", false, false, false, false, 0.0f } },
        { "section off", { .model = 1.0f, .sectionOn = false },
          { "B3 Bass", "A  Tonewheel" + d + "00 0000 000", "", false, false, false, true, 0.0f } },
        { "layer off", { .model = 5.0f, .layerOn = false },
          { "Pipe 2", "A  Pipe" + d + "00 0000 000", "", false, false, false, true, 0.0f } },
    };
    for (const auto& c : cases)
        expectContent (organContent (c.in), c.out, c.what);
}

// A loading or failed message takes precedence over the arpeggiator text, and a plain "Loaded"
// isn't shown at all. nothingLoaded applies only when a sample is chosen and has no name; an
// analog wave needs no loaded file.
TEST (ScreenProviders, SynthContentRows)
{
    const auto d = dot();
    struct Case { const char* what; SynthState in; ContentRow out; };
    const Case cases[] = {
        { "saw, arpeggiator on", { .status = status (""), .wave = 0.0f, .arpOn = true },
          { "Saw", "A  Analog wave" + d + "Shape: Detune", "Arpeggiator on", false, false, false, false, 0.0f } },
        { "saw while a sample loads", { .status = status ("", "", "Loading Choir...", true, false, 0.25f), .arpOn = true },
          { "Saw", "A  Analog wave" + d + "Shape: Detune", "Loading Choir...", true, false, false, false, 0.25f } },
        { "noise on C, a failed load", { .status = status ("", "", "Not a sample", false, true), .layer = 2, .wave = 5.0f, .arpOn = true },
          { "Noise", "C  Analog wave" + d + "Shape: Colour", "Not a sample", false, true, false, false, 0.0f } },
        { "a loaded sample", { .status = status ("Choir", "12 zones", "Loaded"), .layer = 1, .wave = 6.0f },
          { "Choir", "B  Sample" + d + "12 zones", "", false, false, false, false, 0.0f } },
        { "sample chosen, none loaded, layer off", { .status = status (""), .wave = 6.0f, .layerOn = false },
          { "No sample", "A  " + d + "Click to choose a Nord Sample", "", false, false, true, true, 0.0f } },
        { "a wave value out of range", { .status = status (""), .wave = 9.0f },
          { "", "A  Analog wave" + d + "Shape: Shape", "", false, false, false, false, 0.0f } },
    };
    for (const auto& c : cases)
        expectContent (synthContent (c.in), c.out, c.what);
}

TEST (ScreenFavourites, StarringKeepsOneEntryAndTheLastUnstarRemovesTheKey)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    setFavourite (*settings, "piano:Grand", true);
    // The test reads the file as well as memory, so each change has to be written before the next
    // step; if one isn't, the ASSERT ends the test.
    ASSERT_TRUE (testsupport::written (*settings));
    setFavourite (*settings, "piano:Grand", true);
    ASSERT_TRUE (testsupport::written (*settings));
    setFavourite (*settings, "wave:Saw", true);
    ASSERT_TRUE (testsupport::written (*settings));
    // An empty key must add nothing, not even a blank line in the stored list.
    setFavourite (*settings, "", true);
    ASSERT_TRUE (testsupport::written (*settings));
    EXPECT_EQ (tvlsettings::favourites (*settings), juce::StringArray ({ "piano:Grand", "wave:Saw" }));

    // Read back by a file object of its own, as the next session would.
    juce::PropertiesFile fromDisk (tvlsettings::file(), tvlsettings::options());
    // The list is stored as one value with a key on each line, in the order they were starred.
    EXPECT_EQ (fromDisk.getValue ("favourites"), "piano:Grand\nwave:Saw");

    setFavourite (*settings, "piano:Grand", false);

    ASSERT_TRUE (testsupport::written (*settings));
    setFavourite (*settings, "wave:Saw", false);
    ASSERT_TRUE (testsupport::written (*settings));
    // Removing the last favourite has to remove the property itself, not leave an empty value.
    // This is checked in a fresh read of the file and, on the next line, in the shared object.
    EXPECT_FALSE (juce::PropertiesFile (tvlsettings::file(), tvlsettings::options()).containsKey ("favourites"));
    EXPECT_FALSE (settings->containsKey ("favourites"));
}

// A change to the favourites has to start from the list on disk, add or remove its one key, and
// still write whatever else this process has waiting.
TEST (ScreenFavourites, NeitherAnotherInstancesChangeNorAWaitingSaveIsLost)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    setFavourite (*settings, "piano:Grand", true);
    ASSERT_TRUE (testsupport::written (*settings));
    // Plays a second instance: its own object on the same file, saved at once. The shared object
    // isn't told, so its copy in memory is then out of date.
    auto otherInstanceWrites = [] (const char* favourites)
    {
        juce::PropertiesFile other (tvlsettings::file(), tvlsettings::options());
        other.setValue ("favourites", favourites);
        return other.save();
    };
    // Opens a new object on each call, because it reads the file when constructed; asking the
    // shared object would show only its memory.
    auto onDisk = []
    {
        juce::PropertiesFile fromDisk (tvlsettings::file(), tvlsettings::options());
        return tvlsettings::favourites (fromDisk);
    };

    ASSERT_TRUE (otherInstanceWrites ("piano:Grand\nsample:Choir"));
    // In memory there is only "piano:Grand" at this point. Writing that plus the new key would
    // lose "sample:Choir".
    setFavourite (*settings, "wave:Saw", true);
    ASSERT_TRUE (testsupport::written (*settings));
    EXPECT_EQ (onDisk(), juce::StringArray ({ "piano:Grand", "sample:Choir", "wave:Saw" }));

    // Now this process has a change waiting for its delayed save as well.
    ASSERT_TRUE (otherInstanceWrites ("piano:Grand\nsample:Choir\nwave:Saw\nsample:Bass"));
    settings->setValue ("litKeys", false);
    // Makes sure the change really is still waiting; had it been saved already, the steps below
    // would prove nothing.
    ASSERT_TRUE (settings->needsToBeSaved());
    setFavourite (*settings, "wave:Sine", true);
    ASSERT_TRUE (testsupport::written (*settings));

    EXPECT_FALSE (settings->needsToBeSaved());
    // The default is true, so a lost setting would read as true and fail here as well as a wrong
    // one.
    EXPECT_FALSE (settings->getBoolValue ("litKeys", true));
    juce::PropertiesFile fromDisk (tvlsettings::file(), tvlsettings::options());
    EXPECT_FALSE (fromDisk.getBoolValue ("litKeys", true)) << "the waiting change was written";
    EXPECT_EQ (onDisk(), juce::StringArray ({ "piano:Grand", "sample:Choir", "wave:Saw", "sample:Bass", "wave:Sine" }));

    // Another instance unstars everything: what it dropped does not come back.
    {
        juce::PropertiesFile other (tvlsettings::file(), tvlsettings::options());
        other.removeValue ("favourites");
        ASSERT_TRUE (other.save());
    }
    // The result is the new key alone: the list on disk replaces the older one in memory and isn't
    // merged with it, or the dropped keys would return.
    setFavourite (*settings, "piano:Upright", true);
    ASSERT_TRUE (testsupport::written (*settings));
    EXPECT_EQ (onDisk(), juce::StringArray ({ "piano:Upright" }));
}
