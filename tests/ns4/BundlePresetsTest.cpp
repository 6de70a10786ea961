// Listing the NS4 programs of the sound folders' bundles and resolving the sounds they name.
#include "BundleTestKit.h"

#include "files/Bundles.h"
#include "ns4/BundleMatching.h"
#include "ns4/BundlePresets.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bundletest;
using testsupport::TempFolder;
using testsupport::ZipWriter;

namespace
{
juce::String presetList (const std::vector<bundlepresets::Bank>& banks)
{
    juce::StringArray out;
    for (const auto& b : banks)
        for (const auto& p : b.presets)
            out.add (b.name + ":" + p.folder + "/" + p.name);
    return out.joinIntoString (", ");
}
} // namespace

TEST (BundleNames, FitsOfSoundNamesToFiles)
{
    struct Case
    {
        const char* path;
        const char* wanted;
        int fit;
    };
    const Case cases[] = {
        { "Pianos/Warm Upright 2.1.npno", "Warm Upright", 3 },
        { "Pianos/Warm Upright XL 2.1.npno", "Warm Upright", 1 },
        { "Warm Upright Mk2.npno", "Warm Upright", 1 },
        { "Upright.npno", "Warm Upright", 0 },
        { "Samples/Choir 1.0.nsmp", "Pad/Choir", 2 },
        { "Strings 2.nsmp3", "Strings 2.1", 2 },
        { "Strings 2.1.nsmp3", "Strings 2.1", 3 },
        { "x/EPiano 1 Mk I 6.1.npno", "EPiano 1    Mk I", 3 },
        { "x/epiano  1 mk i.npno", "EPiano 1    Mk I", 3 },
        { "anything.npno", "", 0 },
        { "anything.npno", "   ", 0 },
        { "/full/path/Grand.npno", "grand", 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bundlepresets::nameFit (c.path, c.wanted), c.fit) << c.path << " for " << c.wanted;

    EXPECT_EQ (bundlepresets::soundName ("5.3.npno", false), "5.3");
    EXPECT_EQ (bundlepresets::soundName ("A/Grand Lady 2.0.1.npno", false), "grand lady");
    EXPECT_EQ (bundlepresets::soundName ("A/Grand Lady 2.0.1.npno", true), "grand lady 2.0.1");
    EXPECT_EQ (bundlepresets::soundName ("A/Grand  Lady 4.npno", false), "grand lady 4");
    EXPECT_EQ (bundlepresets::tidy ("  Two   Words "), "two words");

    struct Kind
    {
        const char* path;
        bool piano, sample;
    };
    const Kind kinds[] = { { "a.npno", true, false }, { "a.NPNO", true, false }, { "a.nsmp", false, true },
                           { "a.nsmp3", false, true }, { "a.NSMP4", false, true }, { "a.nsmpx", false, true },
                           { "npno", true, false }, { "a.npno.bak", false, false }, { "", false, false } };
    for (const auto& k : kinds)
    {
        EXPECT_EQ (bundlepresets::isKind (k.path, true), k.piano) << k.path;
        EXPECT_EQ (bundlepresets::isKind (k.path, false), k.sample) << k.path;
    }
}

TEST (BundleListing, ListsProgramsByBundleSorted)
{
    TempFolder tmp;
    const auto program = programImage ({});
    ZipWriter a;
    a.add ("Live/My Song.NS4P", program);
    a.add ("Solo.ns4p", program);
    a.add ("Sets/Strings 1.2 Pad.ns4p", program);
    a.add ("Set 10/A.ns4p", program);
    a.add ("set 2/B.ns4p", program);
    a.add ("Set 2/A.ns4p", program);
    a.add ("Pianos/Grand.npno", filler ("piano"));
    a.add ("Packed.ns4p", program).method = 8; // compressed: never listed
    a.add ("__MACOSX/Live/._My Song.ns4p", program);
    a.add ("Twice.ns4p", program);
    a.add ("Twice.ns4p", program);
    const auto first = writeZip (tmp.file ("Sounds/My_First_Bank.nbundle"), a);

    ZipWriter b;
    b.add ("Only.ns4p", program);
    writeZip (tmp.file ("Sounds/deeper/Another.NS4B"), b); // the extension test ignores case
    ZipWriter pianosOnly;
    pianosOnly.add ("Pianos/Grand.npno", filler ("piano"));
    writeZip (tmp.file ("Sounds/Pianos only.nbundle"), pianosOnly);
    tmp.file ("Sounds/Not a zip.nbundle").replaceWithText ("hello");
    writeZip (tmp.file ("Sounds/Ignored.zip"), b);

    // The bundle is listed as a folder of its own and lies inside another listed folder.
    const auto banks = bundlepresets::find ({ tmp.file ("Sounds"), first, juce::File(), tmp.file ("Missing") });
    ASSERT_EQ (banks.size(), 2u) << presetList (banks);
    EXPECT_EQ (banks[0].name, "Another");
    EXPECT_EQ (banks[1].name, "My First Bank");
    EXPECT_EQ (banks[1].bundle, first.getFullPathName());
    EXPECT_EQ (presetList ({ banks[1] }),
               "My First Bank:Live/My Song, My First Bank:Set 2/A, My First Bank:set 2/B, My First Bank:Set 10/A, "
               "My First Bank:Sets/Strings 1.2 Pad, My First Bank:Solo.ns4p/Solo, My First Bank:Twice.ns4p/Twice, "
               "My First Bank:Twice.ns4p/Twice");
    const auto& solo = banks[1].presets[5];
    EXPECT_EQ (solo.entry, "Solo.ns4p");
    EXPECT_EQ (solo.bundle, first.getFullPathName());
    EXPECT_EQ (banks[1].presets[0].entry, "Live/My Song.NS4P");

    EXPECT_TRUE (bundlepresets::find ({ tmp.file ("Sounds/Pianos only.nbundle") }).empty());
    EXPECT_TRUE (bundlepresets::find ({}).empty());

    // Hidden folders and files are searched like any others.
    writeZip (tmp.file ("Hidden/.kept/.Dot.nbundle"), b);
    const auto hidden = bundlepresets::find ({ tmp.file ("Hidden") });
    ASSERT_EQ (hidden.size(), 1u);
    EXPECT_EQ (hidden[0].name, ".Dot");
}

TEST (BundleListing, LeavesOutEachKindOfEntryItCannotOpen)
{
    // One bundle per kind of entry, beside a program that is always listed: each entry
    // below is one that exactly one rule leaves out (a folder entry alone is also a
    // name with an empty last part), or one that is listed.
    struct Case
    {
        const char* what;
        const char* entry;
        std::function<void (ZipWriter::Entry&)> change;
        bool listed;
    };
    const Case cases[] = {
        { "an entry stored plainly", "Live/Song.ns4p", [] (ZipWriter::Entry&) {}, true },
        { "the extension in capitals", "Live/Song.NS4P", [] (ZipWriter::Entry&) {}, true },
        { "stored compressed", "Live/Song.ns4p", [] (ZipWriter::Entry& e) { e.method = 8; }, false },
        { "a size that differs from the stored one", "Live/Song.ns4p",
          [] (ZipWriter::Entry& e) { e.uncompressedSize = (std::uint32_t) e.data.size() + 10; }, false },
        { "empty", "Live/Song.ns4p", [] (ZipWriter::Entry& e) { e.data.clear(); }, false },
        { "a folder entry", "Live/Song.ns4p/", [] (ZipWriter::Entry&) {}, false },
        { "under __MACOSX/", "__MACOSX/Live/Song.ns4p", [] (ZipWriter::Entry&) {}, false },
        { "a name starting ._", "Live/._Song.ns4p", [] (ZipWriter::Entry&) {}, false },
        { "a name starting ._ at the root", "._Song.ns4p", [] (ZipWriter::Entry&) {}, false },
        { "another extension", "Live/Song.ns4", [] (ZipWriter::Entry&) {}, false },
        { "an extension that runs on", "Live/Song.ns4px", [] (ZipWriter::Entry&) {}, false },
    };
    TempFolder tmp;
    int index = 0;
    for (const auto& c : cases)
    {
        ZipWriter zip;
        zip.add ("Kept.ns4p", programImage ({}));
        c.change (zip.add (c.entry, programImage ({})));
        const auto bundle = writeZip (tmp.file ("Case " + juce::String (index++) + ".nbundle"), zip);
        const auto banks = bundlepresets::find ({ bundle });
        ASSERT_EQ (banks.size(), 1u) << c.what;
        juce::StringArray entries;
        for (const auto& p : banks[0].presets)
            entries.add (p.entry);
        entries.sort (false);
        EXPECT_EQ (entries.joinIntoString (", "), c.listed ? "Kept.ns4p, " + juce::String (c.entry) : juce::String ("Kept.ns4p"))
            << c.what;
    }
}

TEST (BundleListing, FollowsFolderLinksWithoutCycles)
{
    TempFolder tmp;
    ZipWriter z;
    z.add ("P.ns4p", programImage ({}));
    writeZip (tmp.file ("Elsewhere/Linked.nbundle"), z);
    tmp.file ("Sounds").createDirectory();
    ASSERT_TRUE (tmp.file ("Elsewhere").createSymbolicLink (tmp.file ("Sounds/link"), false));
    ASSERT_TRUE (tmp.file ("Sounds").createSymbolicLink (tmp.file ("Sounds/loop"), false)); // a cycle
    const auto banks = bundlepresets::find ({ tmp.file ("Sounds") });
    ASSERT_EQ (banks.size(), 1u);
    EXPECT_EQ (banks[0].name, "Linked");
}

TEST (BundleListing, CachedListingFollowsTheFoldersAndItsAge)
{
    TempFolder tmp;
    ZipWriter z;
    z.add ("P.ns4p", programImage ({}));
    writeZip (tmp.file ("One/A.nbundle"), z);
    std::vector<bundlepresets::Bank> banks;
    juce::String key;
    int time = 0;
    const juce::Array<juce::File> folders { tmp.file ("One") };

    const juce::uint32 t0 = 0xFFFFF000u; // the counter wraps during this test
    EXPECT_EQ (bundlepresets::cachedFind (banks, key, time, folders, t0).size(), 1u);
    EXPECT_EQ (key, tmp.file ("One").getFullPathName() + "\n");
    writeZip (tmp.file ("One/B.nbundle"), z);
    EXPECT_EQ (bundlepresets::cachedFind (banks, key, time, folders, t0 + 20000u).size(), 1u) << "kept for 20 s";
    EXPECT_EQ (bundlepresets::cachedFind (banks, key, time, folders, t0 + 20001u).size(), 2u) << "rebuilt after";
    const int builtAt = time;
    writeZip (tmp.file ("Two/C.nbundle"), z);
    const juce::Array<juce::File> more { tmp.file ("One"), tmp.file ("Two") };
    EXPECT_EQ (bundlepresets::cachedFind (banks, key, time, more, t0 + 20002u).size(), 3u) << "new folder list";
    EXPECT_NE (time, builtAt);
}

TEST (BundleResolve, ByNameByVotesAndByElimination)
{
    TempFolder tmp;
    ZipWriter z;
    // p1: piano A by name (fits "EPiano 1    Mk I"), sample A Pipa by name (in its category folder),
    // sample B unknown: only "meta.xml" can tell, and it does, unanimously.
    ProgramSpec p1;
    p1.synthSection = true;
    p1.sampleLayers[0] = p1.sampleLayers[1] = true;
    p1.sampleIds[0] = pipa;
    p1.sampleSlots[0] = 100; // "Bass"
    p1.sampleIds[1] = unknownSample;
    z.add ("Programs/One.ns4p", programImage (p1));
    z.add ("Pianos/EPiano 1 Mk I 2.1.npno", filler ("p"));
    z.add ("Samples/Harjedalspipa_ST 4.1.nsmp4", filler ("s"));
    z.add ("Samp Lib/Bass/Harjedalspipa_ST 4.1.nsmp4", filler ("s"));
    z.add ("Samples/Unrelated name.nsmp", filler ("s"));
    // p2: piano A Baby Upright under an unrelated name; its list does not line up
    // (three items for two sounds), so it gives no votes, but a candidate set: the
    // only free piano of its list is the unrelated one.
    ProgramSpec p2;
    p2.pianoIds[0] = babyUpright;
    z.add ("Programs/Two.ns4p", programImage (p2));
    z.add ("Pianos/Mystery.npno", filler ("p"));
    z.add ("Programs/Broken.ns4p", filler ("not a program"));
    z.add ("meta.xml", metaXml ({
        { "Programs/One.ns4p", { "Pianos/EPiano 1 Mk I 2.1.npno", "Samp Lib/Bass/Harjedalspipa_ST 4.1.nsmp4",
                                 "Pianos/EPiano 1 Mk I 2.1.npno", "Samples/Unrelated name.nsmp" } },
        { "Programs/Two.ns4p", { "Pianos/EPiano 1 Mk I 2.1.npno", "Pianos/Mystery.npno", "Samples/Unrelated name.nsmp" } },
    }));
    const auto bundle = writeZip (tmp.file ("B.nbundle"), z);
    const auto r = bundlepresets::resolve (bundle);

    EXPECT_EQ (r.size, bundle.getSize());
    EXPECT_GT (r.modified, 0);
    ASSERT_EQ (r.pianos.size(), 2u);
    EXPECT_EQ (r.pianos.at (ePiano), "Pianos/EPiano 1 Mk I 2.1.npno");
    EXPECT_EQ (r.pianos.at (babyUpright), "Pianos/Mystery.npno");
    ASSERT_EQ (r.samples.size(), 2u);
    EXPECT_EQ (r.samples.at (pipa), "Samp Lib/Bass/Harjedalspipa_ST 4.1.nsmp4") << "the category folder adds a point";
    EXPECT_EQ (r.samples.at (unknownSample), "Samples/Unrelated name.nsmp");
}

TEST (BundleResolve, WithoutMetaOnlyNamesResolve)
{
    TempFolder tmp;
    ZipWriter z;
    ProgramSpec p;
    p.pianoLayers[1] = true;
    p.pianoIds[1] = babyUpright; // no entry fits it
    z.add ("P.ns4p", programImage (p));
    z.add ("EPiano 1 Mk I.npno", filler ("p"));
    z.add ("Other.npno", filler ("p"));
    const auto r = bundlepresets::resolve (writeZip (tmp.file ("B.nbundle"), z));
    ASSERT_EQ (r.pianos.size(), 1u);
    EXPECT_EQ (r.pianos.at (ePiano), "EPiano 1 Mk I.npno");
    EXPECT_TRUE (r.samples.empty());

    const auto none = bundlepresets::resolve (tmp.file ("Missing.nbundle"));
    EXPECT_EQ (none.size, 0);
    EXPECT_EQ (none.modified, 0);
    EXPECT_TRUE (none.pianos.empty());
}

TEST (BundleResolve, ConflictingVotesAndElimination)
{
    TempFolder tmp;
    ZipWriter z;
    // Two programs vote for different files for one unnamed sample: no unanimity; the
    // candidates keep the first program's set, whose only free file is F1 once F2 went
    // to the named sample of the third program.
    ProgramSpec a;
    a.pianoSection = false;
    a.pianoIds[0] = 0;
    a.synthSection = true;
    a.sampleLayers[0] = true;
    a.sampleIds[0] = unknownSample;
    ProgramSpec b = a;
    ProgramSpec c = a;
    c.sampleIds[0] = oboe;
    z.add ("A.ns4p", programImage (a));
    z.add ("B.ns4p", programImage (b));
    z.add ("C.ns4p", programImage (c));
    z.add ("S/F1.nsmp", filler ("1"));
    z.add ("S/Oboe Multi_ST 4.1.nsmp", filler ("2"));
    z.add ("S/F3.nsmp", filler ("3"));
    // Both piano slots always count, so a list lines up with [piano A, sample].
    z.add ("meta.xml", metaXml ({
        { "A.ns4p", { "X.npno", "S/F1.nsmp" } },
        { "B.ns4p", { "X.npno", "S/F3.nsmp" } },
        { "C.ns4p", { "S/F1.nsmp", "S/Oboe Multi_ST 4.1.nsmp" } }, // does not line up: no votes
    }));
    z.add ("X.npno", filler ("x"));
    const auto r = bundlepresets::resolve (writeZip (tmp.file ("B.nbundle"), z));
    EXPECT_EQ (r.samples.at (oboe), "S/Oboe Multi_ST 4.1.nsmp");
    ASSERT_TRUE (r.samples.count (unknownSample));
    EXPECT_EQ (r.samples.at (unknownSample), "S/F1.nsmp");
    EXPECT_TRUE (r.pianos.empty()) << "no program plays a piano";
}

TEST (BundleResolve, BothPianoSlotsCountAsNamedSounds)
{
    // A program with the piano section off and one sample: its reference list starts
    // with piano A's id, so a list that names only the sample does not line up.
    TempFolder tmp;
    ProgramSpec p;
    p.pianoSection = false;
    p.synthSection = true;
    p.sampleLayers[0] = true;
    p.sampleIds[0] = unknownSample;
    const auto bundleWith = [&] (const juce::String& name, std::vector<std::string> deps)
    {
        ZipWriter z;
        z.add ("P.ns4p", programImage (p));
        z.add ("Sample.nsmp", filler ("s"));
        z.add ("Other.nsmp", filler ("s"));
        z.add ("EP.npno", filler ("p"));
        z.add ("meta.xml", metaXml ({ { "P.ns4p", deps } }));
        return writeZip (tmp.file (name), z);
    };
    // Unanimous only through the piano slot; the sample-only list still gives candidates.
    const auto lined = bundlepresets::resolve (bundleWith ("Lined.nbundle", { "EP.npno", "Sample.nsmp" }));
    EXPECT_EQ (lined.samples.at (unknownSample), "Sample.nsmp");
    const auto alone = bundlepresets::resolve (bundleWith ("Alone.nbundle", { "Sample.nsmp", "Other.nsmp" }));
    EXPECT_FALSE (alone.samples.count (unknownSample)) << "two candidates, no votes";
}

TEST (BundleResolve, HostileMetaNeverNamesAnythingOutsideTheBundle)
{
    TempFolder tmp;
    ProgramSpec p;
    p.pianoSection = false;
    p.pianoIds[0] = 0;
    p.synthSection = true;
    p.sampleLayers[0] = true;
    p.sampleIds[0] = unknownSample;
    struct Case
    {
        const char* what;
        std::vector<std::string> deps;
        std::string count;
        const char* resolvedTo; // "" for unresolved
    };
    const std::vector<Case> cases = {
        // A count past the attributes no longer lines up (no votes), but the names
        // that are there still serve as candidates.
        { "huge count", { "X.npno", "S.nsmp" }, "99999999999999", "S.nsmp" },
        { "count past the attributes", { "X.npno", "S.nsmp" }, "2000000", "S.nsmp" },
        { "negative count", { "X.npno", "S.nsmp" }, "-3", "" },
        { "unreadable count", { "X.npno", "S.nsmp" }, "many", "" },
        { "plain count", { "X.npno", "S.nsmp" }, "", "S.nsmp" },
        { "count with blanks and sign", { "X.npno", "S.nsmp" }, "  +2x", "S.nsmp" },
        { "escaping name", { "X.npno", "../outside.nsmp" }, "", "" },
        { "absolute name", { "X.npno", "/etc/passwd.nsmp" }, "", "" },
        { "backslash name", { "X.npno", "..\\outside.nsmp" }, "", "" },
        { "a name not in the bundle", { "X.npno", "Elsewhere.nsmp" }, "", "" },
        { "a dependency missing within the count", { "X.npno", "" }, "2", "" },
    };
    for (const auto& c : cases)
    {
        ZipWriter z;
        z.add ("P.ns4p", programImage (p));
        z.add ("X.npno", filler ("x"));
        z.add ("S.nsmp", filler ("s"));
        z.add ("T.nsmp", filler ("t"));
        z.add ("meta.xml", metaXml ({ { "P.ns4p", c.deps, c.count } }));
        const auto r = bundlepresets::resolve (writeZip (tmp.file (juce::String ("B") + juce::String ((int) (&c - cases.data())) + ".nbundle"), z));
        if (*c.resolvedTo != 0)
        {
            ASSERT_TRUE (r.samples.count (unknownSample)) << c.what;
            EXPECT_EQ (r.samples.at (unknownSample), c.resolvedTo) << c.what;
        }
        else
        {
            EXPECT_FALSE (r.samples.count (unknownSample)) << c.what << ": " << (r.samples.count (unknownSample) ? r.samples.at (unknownSample) : juce::String());
        }
        for (const auto& [id, name] : r.samples)
            EXPECT_TRUE (name == "S.nsmp" || name == "T.nsmp") << c.what << ": " << name;
    }

    // Markup that does not parse, a zero first byte, or none at all: names alone.
    for (const auto& meta : { filler ("<bundle><file name=\"P.ns4p\""), std::vector<std::uint8_t> { 0, '<', 'a', '/', '>' }, filler ("") })
    {
        ZipWriter z;
        z.add ("P.ns4p", programImage (p));
        z.add ("S.nsmp", filler ("s"));
        z.add ("meta.xml", meta);
        const auto r = bundlepresets::resolve (writeZip (tmp.file ("Bad.nbundle"), z));
        EXPECT_TRUE (r.samples.empty());
    }
}

TEST (BundleResolve, TheCacheFollowsTheBundleFile)
{
    TempFolder tmp;
    ProgramSpec p;
    ZipWriter z;
    z.add ("P.ns4p", programImage (p));
    z.add ("EPiano 1 Mk I.npno", filler ("p"));
    const auto bundle = writeZip (tmp.file ("B.nbundle"), z);
    const auto first = bundlepresets::cachedResolve (bundle);
    EXPECT_EQ (first.pianos.at (ePiano), "EPiano 1 Mk I.npno");
    const auto again = bundlepresets::cachedResolve (bundle);
    EXPECT_EQ (again.pianos, first.pianos);
    EXPECT_EQ (again.modified, first.modified);

    // Same size, new content, new time: resolved again.
    ZipWriter changed;
    changed.add ("P.ns4p", programImage (p));
    changed.add ("EPiano 1 Mk J.npno", filler ("p"));
    writeZip (bundle, changed);
    bundle.setLastModificationTime (juce::Time (first.modified + 5000));
    const auto later = bundlepresets::cachedResolve (bundle);
    EXPECT_NE (later.modified, first.modified);
    EXPECT_TRUE (later.pianos.empty());

    // A bundle that went away is stored with stamps 0 and reused.
    bundle.deleteFile();
    const auto gone = bundlepresets::cachedResolve (bundle);
    EXPECT_EQ (gone.size, 0);
    EXPECT_TRUE (gone.pianos.empty());
}

TEST (BundleResolve, MetaThatTheReaderCannotTakeSafelyIsIgnored)
{
    // Deep nesting would overflow the parser's stack; entity declarations can grow
    // without bound. Either way the listing is ignored, as if the bundle had none.
    std::string deep = "<bundle>";
    for (int i = 0; i < 200000; ++i)
        deep += "<file name=\"P.ns4p\" depCnt=\"1\" dep0=\"Other.npno\">";
    const std::string entities = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY a \"Other.npno\">]>"
                                 "<bundle><file name=\"P.ns4p\" depCnt=\"2\" dep0=\"&a;\" dep1=\"x\"/></bundle>";
    std::string shallow = "<bundle><!-- a <comment> --><![CDATA[<x>]]>";
    for (int i = 0; i < 30; ++i)
        shallow += "<g a='>'>";
    shallow += "<file name=\"P.ns4p\" depCnt=\"1\" dep0=\"Other.npno\"/>";
    for (int i = 0; i < 30; ++i)
        shallow += "</g>";
    shallow += "<file name=\"P.ns4p\" depCnt=\"1\" dep0=\"Other.npno\"/></bundle>";
    // The reader loops for ever on a processing instruction followed by text inside an
    // element, and reads on past a stray quote in a tag or an entity without its ';'
    // (swallowing the closing quote), so a deep nest can hide behind either.
    const std::string instruction = "<bundle><?x y?>text<file name=\"P.ns4p\" depCnt=\"1\" dep0=\"Other.npno\"/></bundle>";
    std::string nest;
    for (int i = 0; i < 200000; ++i)
        nest += "<file>";
    const std::string strayQuote = "<bundle><g\">" + nest;
    const std::string swallowedQuote = "<bundle><g a=\"&#1\"           b=\">" + nest + "\">";
    const std::string listing = "<file name=\"P.ns4p\" depCnt=\"1\" dep0=\"Other.npno\"/>";
    const std::string escapes = "<bundle a=\"&lt;&amp;&gt;&quot;&apos;&#65;&#x42;\">&amp; &#10;"
                                "<file name=\"P.ns4p\" depCnt=\"1\" dep0=\"Other&#46;npno\"/></bundle>";
    struct Case
    {
        const char* what;
        std::string meta;
        bool read; // the listing names the unnamed piano's file
    };
    const Case cases[] = {
        { "200000 levels", deep, false },
        { "an entity declaration", entities, false },
        { "comments, CDATA and 32 levels are read", shallow, true },
        { "a processing instruction inside an element", instruction, false },
        { "a deep nest behind a stray quote", strayQuote, false },
        { "a deep nest behind an entity that swallows its quote", swallowedQuote, false },
        { "predefined entities and character references are read", escapes, true },
        { "not valid UTF-8", "<bundle>\x9a" + listing + "</bundle>", false },
    };
    TempFolder tmp;
    ProgramSpec p;
    p.pianoIds[0] = unknownSample; // no name: only "meta.xml" can name its file
    for (const auto& c : cases)
    {
        ZipWriter z;
        z.add ("P.ns4p", programImage (p));
        z.add ("EPiano 1 Mk I.npno", filler ("p"));
        z.add ("Other.npno", filler ("p"));
        z.add ("meta.xml", filler (c.meta));
        const auto r = bundlepresets::resolve (writeZip (tmp.file ("Meta.nbundle"), z));
        EXPECT_EQ (r.pianos.count (unknownSample) > 0, c.read) << c.what;
        if (c.read && r.pianos.count (unknownSample))
            EXPECT_EQ (r.pianos.at (unknownSample), "Other.npno") << c.what;
    }
}
