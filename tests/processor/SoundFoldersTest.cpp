// Sound folders and the pianos and samples found in them.
#include <gtest/gtest.h>

#include "processor/SettingsFile.h"
#include "processor/SoundFolders.h"
#include "processor/UserFolder.h"
#include "files/FolderWalk.h"
#include "support/Fifo.h"
#include "support/HangGuard.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"
#include "FoundFiles.h"
#include "support/SettingsWrites.h"

#include <unistd.h>

namespace
{
using foundfiles::fileNames;
using foundfiles::touch;
} // namespace

// The user's Pianos folder comes first whether or not it is stored. Stored lines follow in their
// order, one folder per line with either kind of line ending.
TEST (SoundFolders, UserPianosFolderComesFirstThenAbsoluteLinesOnce)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");

    EXPECT_EQ (soundfolders::getSoundFolders (*settings), juce::Array<juce::File> { pianos });

    // Of these lines two survive. "/lib/one" repeats "/Lib/One" apart from case, the relative path
    // and the blank line are dropped, and the Pianos folder is already in front. "~" stands for
    // the home folder, here the temporary one. The first spelling of a repeated folder is kept.
    settings->setValue ("soundFolders", "/Lib/One\r\n/lib/one\nrelative/path\n\n~/Sounds\n" + pianos.getFullPathName());
    const auto folders = soundfolders::getSoundFolders (*settings);
    ASSERT_EQ (folders.size(), 3);
    EXPECT_EQ (folders[0], pianos);
    EXPECT_EQ (folders[1].getFullPathName(), juce::String ("/Lib/One"));
    EXPECT_EQ (folders[2], home.folder().getChildFile ("Sounds"));
}

TEST (SoundFolders, AddingRewritesTheCleanedList)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    settings->setValue ("soundFolders", "/Lib/One\nrelative\n/lib/ONE\n" + tvlpaths::userFolder().getChildFile ("Pianos").getFullPathName());

    // Nothing new is added, yet the stored text is rewritten without the relative line, the repeat
    // and the Pianos folder, which need not be stored because it is put in front on reading.
    soundfolders::addSoundFolder (*settings, juce::File ("/LIB/one")); // already listed under another case
    EXPECT_EQ (settings->getValue ("soundFolders"), juce::String ("/Lib/One"));

    // The path need not exist to be stored, and a bundle file is accepted like a folder.
    soundfolders::addSoundFolder (*settings, juce::File ("/Other/Bundle.nsbundle"));
    // The write to disk has to be complete before the file is opened again. The second
    // PropertiesFile reads from disk, so the check does not depend on what the shared object holds
    // in memory.
    ASSERT_TRUE (testsupport::written (*settings));
    juce::PropertiesFile reread (tvlsettings::file(), tvlsettings::options());
    EXPECT_EQ (reread.getValue ("soundFolders"), juce::String ("/Lib/One\n/Other/Bundle.nsbundle"));
}

// Files from all folders form one list sorted by file name, whatever folder they lie in. Numbers
// compare by value, so "Piano 2" comes before "Piano 10", and case counts neither for the order
// nor for the extension.
TEST (SoundFolders, FindsPianosRecursivelyInNaturalOrderIgnoringCase)
{
    testsupport::TempHome home;
    testsupport::TempFolder lib;
    auto settings = tvlsettings::shared();
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");

    touch (pianos.getChildFile ("Piano 10.npno"));
    touch (pianos.getChildFile ("deep/er/Piano 2.npno"));
    touch (pianos.getChildFile ("banana.NPNO"));
    touch (pianos.getChildFile ("notes.txt"));
    touch (lib.file ("Apple.npno"));
    touch (lib.file ("sub/Piano 10.npno")); // same name as a plain file elsewhere: both listed
    // The second folder does not exist; it adds nothing and does not stop the search of the
    // others.
    settings->setValue ("soundFolders", lib.folder().getFullPathName() + "\n/does/not/exist");

    const auto found = soundfolders::findPianos (*settings);
    const auto names = fileNames (found);
    EXPECT_EQ (names, juce::StringArray ({ "Apple.npno", "banana.NPNO", "Piano 2.npno", "Piano 10.npno", "Piano 10.npno" }));
}

// Samples are looked for in Pianos as well as in Samples, and the result is sorted as one list.
// The extensions nsmp, nsmp3 and nsmp4 count in any case, while the npno file in the same folder
// is left out.
TEST (SoundFolders, SamplesSearchTheSamplesFolderToo)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    touch (tvlpaths::userFolder().getChildFile ("Samples/Strings.nsmp3"));
    touch (tvlpaths::userFolder().getChildFile ("Pianos/Choir.nsmp"));
    touch (tvlpaths::userFolder().getChildFile ("Pianos/Bells.NSMP4"));
    touch (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno"));
    EXPECT_EQ (fileNames (soundfolders::findSamples (*settings)), juce::StringArray ({ "Bells.NSMP4", "Choir.nsmp", "Strings.nsmp3" }));
}

TEST (SoundFolders, ALinkLoopEnds)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");
    touch (pianos.getChildFile ("a/Grand.npno"));
    // The first link leads from a back up to Pianos, so a walk that followed it each time would
    // never end. The second gives a another way in, without a loop.
    ASSERT_EQ (::symlink (pianos.getFullPathName().toRawUTF8(), pianos.getChildFile ("a/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (pianos.getChildFile ("a").getFullPathName().toRawUTF8(), pianos.getChildFile ("link-to-a").getFullPathName().toRawUTF8()), 0);

    const auto found = soundfolders::findPianos (*settings);
    EXPECT_GE (found.size(), 1);
    // Grand.npno can be reached through a and through link-to-a. The test leaves open whether it
    // is listed once or twice, but going round the loop must not add more.
    EXPECT_LE (found.size(), 2) << "each way into the folder is walked at most once";
}

TEST (SoundFolders, PianoCategories)
{
    struct Case { const char* name; const char* category; };
    // Where a name fits several categories the order decides: Digital wins over EP, harpsichord
    // over EP, and Upright over Grand. "EP" counts only as a word of its own, so "Deep" is Other,
    // while "Harpsi" is also found inside "VintageHarpsi". A new keyword has to keep these rows as
    // they are.
    const Case cases[] = {
        { "Digital EP.npno", "Digital" },
        { "EP Harpsichord.npno", "Clav & Harpsichord" },
        { "Upright Grand.npno", "Upright" },
        { "Steinway D.npno", "Grand" },
        { "e-grand.npno", "Grand" },
        { "My Piano.npno", "Other" },
        { "Clavinet D6.npno", "Clav & Harpsichord" },
        { "Baroque_Cembalo.npno", "Clav & Harpsichord" },
        { "VintageHarpsi.npno", "Clav & Harpsichord" },
        { "Wurlitzer 200A.npno", "Electric" },
        { "(Mk1) Stage.npno", "Electric" },
        { "Suitcase.npno", "Electric" },
        { "Deep.npno", "Other" },
        { "White Grand XL.npno", "Grand" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (soundfolders::pianoCategory (juce::File ("/x/" + juce::String (c.name))), juce::String (c.category)) << c.name;
}

// Runs of blanks become one blank and capitals become small, while the extension stays part of the
// key. Files with equal keys count as the same name when bundle entries are merged into the list.
TEST (SoundFolders, NameKeyFoldsCaseAndBlanks)
{
    EXPECT_EQ (soundfolders::nameKey (juce::File ("/a/Grand   Piano  XL.npno")), juce::String ("grand piano xl.npno"));
}

TEST (SoundFolders, BundleEntriesJoinTheListUnlessTheirNameIsTaken)
{
    testsupport::TempHome home;
    testsupport::TempFolder lib;
    auto settings = tvlsettings::shared();
    // Two blanks and capitals here, one blank and small letters in the bundle: both give the key
    // "grand piano.npno", so the bundle's entry has to give way.
    touch (tvlpaths::userFolder().getChildFile ("Pianos/Grand  Piano.npno"));

    testsupport::ZipWriter zip;
    zip.add ("Pianos/grand piano.npno", testsupport::ZipWriter::bytes ("a")); // same name key as the plain file
    zip.add ("Pianos/Felt.NPNO", testsupport::ZipWriter::bytes ("b"));       // capital extension
    zip.add ("Other/Felt.npno", testsupport::ZipWriter::bytes ("c"));        // same key as the entry before
    zip.add ("Samples/Choir.nsmp", testsupport::ZipWriter::bytes ("d"));
    zip.add ("../Escape.npno", testsupport::ZipWriter::bytes ("e"));          // would lead out of the bundle
    zip.add ("/Absolute.npno", testsupport::ZipWriter::bytes ("f"));
    const auto bundle = lib.file ("deep/Lib.nsbundle");
    bundle.getParentDirectory().createDirectory();
    ASSERT_TRUE (zip.writeTo (bundle));
    // Only the folder is stored. The bundle lies one level deeper and has to be found by the walk.
    settings->setValue ("soundFolders", lib.folder().getFullPathName());

    const auto pianos = soundfolders::findPianos (*settings);
    ASSERT_EQ (pianos.size(), 2) << fileNames (pianos).joinIntoString (", ");
    // A bundle entry is named by a path that goes on below the bundle file, as if the bundle were
    // a folder. Of the two Felt entries the first one in the bundle is listed, with its own
    // spelling.
    EXPECT_EQ (pianos[0], bundle.getChildFile ("Pianos/Felt.NPNO"));
    EXPECT_EQ (pianos[1].getFileName(), juce::String ("Grand  Piano.npno")) << "the plain file wins";
    // Neither the entry with ".." nor the one with an absolute path may show up as a file outside
    // the bundle or the user's folder.
    for (const auto& f : pianos)
        EXPECT_TRUE (f.isAChildOf (bundle) || f.isAChildOf (tvlpaths::userFolder())) << f.getFullPathName();

    const auto samples = soundfolders::findSamples (*settings);
    ASSERT_EQ (samples.size(), 1);
    EXPECT_EQ (samples[0], bundle.getChildFile ("Samples/Choir.nsmp"));
}

TEST (SoundFolders, ABundleNamedAsAFolderListsItsEntries)
{
    testsupport::TempHome home;
    testsupport::TempFolder lib;
    auto settings = tvlsettings::shared();
    testsupport::ZipWriter zip;
    zip.add ("Rhodes.npno", testsupport::ZipWriter::bytes ("a"));
    const auto bundle = lib.file ("Keys.npnob");
    ASSERT_TRUE (zip.writeTo (bundle));
    // Here the bundle itself is the stored path, so the search starts at a file instead of meeting
    // it inside a folder. Its entries are listed all the same.
    soundfolders::addSoundFolder (*settings, bundle);

    const auto pianos = soundfolders::findPianos (*settings);
    ASSERT_EQ (pianos.size(), 1);
    EXPECT_EQ (pianos[0], bundle.getChildFile ("Rhodes.npno"));
}

TEST (SoundFolders, BundlesOfEveryExtensionTheReaderTakesAreFound)
{
    testsupport::TempHome home;
    testsupport::TempFolder lib;
    auto settings = tvlsettings::shared();
    // Each bundle holds one piano named after the bundle's letter, so the names in the result tell
    // which bundles were opened. Only B and C are: ".nb" is left out in either case, and so are
    // plain ".zip" and ".bundle" files.
    const char* const names[] = { "A.nb", "B.nsmpbundle", "C.npnob", "D.NB", "E.zip", "F.bundle" };
    for (const char* name : names)
    {
        testsupport::ZipWriter zip;
        zip.add ((juce::String (name).upToFirstOccurrenceOf (".", false, false) + " Piano.npno").toStdString(), testsupport::ZipWriter::bytes ("a"));
        // The bundles lie in a subfolder of the stored folder, so each has to be met by the walk
        // and recognised by its extension.
        ASSERT_TRUE (zip.writeTo (lib.file (juce::String ("sub/") + name)));
    }
    settings->setValue ("soundFolders", lib.folder().getFullPathName());
    // The patterns offer ".nb" too, but an extension of two characters is no bundle.
    EXPECT_EQ (fileNames (soundfolders::findPianos (*settings)), juce::StringArray ({ "B Piano.npno", "C Piano.npno" }));
}

TEST (SoundFolders, WalksStayOutOfSpecialFileSystemsAndEndAfterABound)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    // These trees hold files the system makes up as they are read, and links that lead back into
    // themselves. Naming them as sound folders must give an empty result soon, not a long walk.
    settings->setValue ("soundFolders", "/proc\n/sys\n/dev");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (soundfolders::findPianos (*settings).isEmpty());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, testsupport::kHangGuardMs);

    EXPECT_TRUE (folderwalk::isSpecialFileSystem (juce::File ("/proc")));
    EXPECT_TRUE (folderwalk::isSpecialFileSystem (juce::File ("/sys")));
    // The counterpart to the two checks above: an ordinary folder must not be taken for a special
    // one, or the user's own sounds would be skipped.
    EXPECT_FALSE (folderwalk::isSpecialFileSystem (tvlpaths::userFolder().getParentDirectory()));

    // A folder of many entries is walked up to the bound and no further.
    testsupport::TempFolder lib;
    // i / 10 spreads the files over d0, d1 and d2, ten in each, so the walk has to go through more
    // than one folder to reach 12 entries.
    for (int i = 0; i < 30; ++i)
        touch (lib.file ("d" + juce::String (i / 10) + "/P" + juce::String (i) + ".npno"));
    int seen = 0;
    folderwalk::Options bound;
    bound.maxEntries = 12;
    // The false result tells the caller that the walk was cut short and that the files seen are
    // not the whole folder. Which files were reached depends on the order of the walk, so only
    // their number is checked.
    EXPECT_FALSE (folderwalk::forEachFile (lib.folder(), bound, [&] (const juce::File&, int) { ++seen; }));
    EXPECT_LT (seen, 12);
    seen = 0;
    // With default options the same tree fits within the bound: the walk returns true and hands
    // over each of the 30 files.
    EXPECT_TRUE (folderwalk::forEachFile (lib.folder(), {}, [&] (const juce::File&, int) { ++seen; }));
    EXPECT_EQ (seen, 30);

    // A FIFO is no sound file.
    ASSERT_TRUE (testsupport::makeFifo (lib.file ("d1/F.npno")));
    seen = 0;
    folderwalk::forEachFile (lib.folder(), {}, [&] (const juce::File&, int) { ++seen; });
    EXPECT_EQ (seen, 30);
}

// One path per line: a path holding a line break is not stored, as it would be read back
// as other folders.
TEST (SoundFolders, APathHoldingALineBreakIsNotStored)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    settings->setValue ("soundFolders", "/Library/Keys");
    // A line break in the middle, a carriage return at the end, and both together: each is turned
    // down. Stored as it is, the first would read back as two folders, /Library/Pads and
    // /Library/Old.
    for (const char* path : { "/Library/Pads\n/Library/Old", "/Library/Pads\r", "/Library/\r\nPads" })
    {
        EXPECT_FALSE (soundfolders::canBeStored (juce::File (path)));
        EXPECT_FALSE (soundfolders::addSoundFolder (*settings, juce::File (path)));
        // The refusal leaves the setting as it was, so the folder stored before is not lost.
        EXPECT_EQ (settings->getValue ("soundFolders"), "/Library/Keys");
    }
    // A blank inside a path is no separator, so such a folder can be stored.
    EXPECT_TRUE (soundfolders::canBeStored (juce::File ("/Library/Pads Two")));
}
