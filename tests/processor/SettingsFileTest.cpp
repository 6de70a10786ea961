// The settings file: keys, numbers, sharing between processes, unreadable files.
#include <gtest/gtest.h>

#include "processor/ProgramStore.h"
#include "processor/SettingsFile.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/Fifo.h"
#include "support/HangGuard.h"
#include "support/FullDisk.h"
#include "support/HostileXml.h"
#include "support/InChild.h"
#include "support/SettingsWrites.h"
#include "support/TempHome.h"

#include <sys/stat.h>

#include <iostream>

namespace
{
// Builds a plain JUCE properties object, apart from the one shared() hands out, and reads the file
// as it is made. What it shows has therefore reached the disk, so a test confirms its write before
// it opens one, and calls reload() to see anything written later.
std::unique_ptr<juce::PropertiesFile> openSecondObject()
{
    // What another process (or an older instance) holds: its own object on the same file.
    return std::make_unique<juce::PropertiesFile> (tvlsettings::file(), tvlsettings::options());
}
} // namespace

// Saves one key through the shared object, then parses the file as bare XML rather than through a
// properties class, so that the element and attribute names on disk are checked by themselves.
TEST (SettingsFile, IsTavolinSettingsInTheUserFolderAsXml)
{
    // The temporary home must stand before the first call that works out a settings path or opens
    // the shared object. Declared first, it is also destroyed last, after the object that uses its
    // files.
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    EXPECT_EQ (settings->getFile(), tvlpaths::userFolder().getChildFile ("Tavolin.settings"));
    settings->setValue ("skin", 1);
    ASSERT_TRUE (testsupport::saved (*settings));
    auto xml = juce::parseXML (tvlsettings::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), juce::String ("PROPERTIES"));
    // The first VALUE element is taken. That is enough here, since the home is new and one key was
    // set.
    auto* value = xml->getChildByName ("VALUE");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("name"), juce::String ("skin"));
    EXPECT_EQ (value->getStringAttribute ("val"), juce::String ("1"));
}

// Both pointers are held at the same time and their addresses compared, because two separate
// objects with equal contents would also pass a comparison of keys.
TEST (SettingsFile, InstancesOfOneProcessShareOneObject)
{
    testsupport::TempHome home;
    auto a = tvlsettings::shared();
    auto b = tvlsettings::shared();
    EXPECT_EQ (a.get(), b.get());
}

TEST (SettingsFile, PadSettingsAreClampedAsRead)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    {
        // Read before any key is set, so these are the values that stand in for absent keys. The
        // tests below count on them: -6 dB for the volume, 20 and 20000 Hz for the cuts.
        const auto defaults = tvlsettings::readPadSettings (*settings);
        EXPECT_EQ (defaults.key, 0);
        EXPECT_EQ (defaults.volumeDb, -6.0);
        EXPECT_EQ (defaults.lowCutHz, 20.0);
        EXPECT_EQ (defaults.highCutHz, 20000.0);
        EXPECT_TRUE (defaults.folder.isEmpty());
    }
    // The values are stored as text, as a hand-edited file could hold them. Each key gets one
    // value beyond each end of its range and one within it: key 0 to 11, volume -60 to 6, low cut
    // 20 to 1000, high cut 500 to 20000. So "14" reads as 11 and "-3" as 0, while "7" stays 7.
    struct Case { const char* key; const char* stored; double expected; };
    const Case cases[] = {
        { "padKey", "14", 11 }, { "padKey", "-3", 0 }, { "padKey", "7", 7 },
        { "padVolume", "-100", -60 }, { "padVolume", "9", 6 }, { "padVolume", "-12.5", -12.5 },
        { "padLowCut", "5", 20 }, { "padLowCut", "5000", 1000 }, { "padLowCut", "80", 80 },
        { "padHighCut", "100", 500 }, { "padHighCut", "30000", 20000 }, { "padHighCut", "8000", 8000 },
    };
    for (const auto& c : cases)
    {
        settings->setValue (c.key, c.stored);
        const auto p = tvlsettings::readPadSettings (*settings);
        const juce::String key (c.key);
        // Picks the field that belongs to the key. The last branch takes whatever is left, so a
        // row with a new key needs a branch of its own or it would be compared with the high cut.
        const double got = key == "padKey" ? p.key : key == "padVolume" ? p.volumeDb : key == "padLowCut" ? p.lowCutHz : p.highCutHz;
        EXPECT_EQ (got, c.expected) << c.key << " = " << c.stored;
        // Takes the key out again, so that each row starts from a set without it.
        settings->removeValue (c.key);
    }
}

// The folder, key and volume are written even at their defaults, a cut only when it differs from
// its default or its key is already there. The low cut goes 20, 120, 20: absent, written, written
// again. Were the last step left out as a default, the old 120 would come back at the next read.
TEST (SettingsFile, CutsAreWrittenOnlyAwayFromDefaultsOrWhenPresent)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    tvlsettings::PadSettings pads;
    pads.folder = "/pads";
    tvlsettings::writePadSettings (*settings, pads);
    ASSERT_TRUE (testsupport::written (*settings));
    auto other = openSecondObject();
    EXPECT_EQ (other->getValue ("padFolder"), juce::String ("/pads"));
    EXPECT_TRUE (other->containsKey ("padKey"));
    EXPECT_TRUE (other->containsKey ("padVolume"));
    EXPECT_FALSE (other->containsKey ("padLowCut"));
    EXPECT_FALSE (other->containsKey ("padHighCut"));

    pads.lowCutHz = 120.0;
    tvlsettings::writePadSettings (*settings, pads);
    ASSERT_TRUE (testsupport::written (*settings));
    pads.lowCutHz = 20.0; // back at the default: the key exists now, so it is written
    tvlsettings::writePadSettings (*settings, pads);
    ASSERT_TRUE (testsupport::written (*settings));
    // This object took its keys from the file before the low cut was written, so it must read
    // again to see the two later saves.
    other->reload();
    EXPECT_EQ (other->getDoubleValue ("padLowCut"), 20.0);
    // The high cut never left 20000 and had no key, so writing the low cut must not bring it in.
    EXPECT_FALSE (other->containsKey ("padHighCut"));
}

// Two objects on one file take turns, each with a copy in memory that lacks what the other has
// just written. Saving such a copy as it stands would drop the other's key.
TEST (SettingsFile, WritersKeepEachOthersKeys)
{
    testsupport::TempHome home;
    auto mine = tvlsettings::shared();
    auto theirs = openSecondObject();

    // Each writer re-reads before it sets its own key, so neither undoes the other.
    tvlsettings::update (*theirs, [] (juce::PropertySet& s) { s.setValue ("midiMap", "0:7:volume:0"); });
    // At this point this object has not seen "midiMap". The change has to start from a new read of
    // the file, or the save would write the favourite alone.
    tvlsettings::toggleFavourite (*mine, "piano:Grand");
    ASSERT_TRUE (testsupport::written (*mine));
    tvlsettings::update (*theirs, [] (juce::PropertySet& s) { s.setValue ("soundFolders", "/lib"); });
    tvlsettings::setSkin (*mine, 2);
    ASSERT_TRUE (testsupport::written (*mine));

    // A third object, opened after the last save, takes all four keys from the file, so a key that
    // survives merely in one writer's memory does not count.
    auto reader = openSecondObject();
    EXPECT_EQ (reader->getValue ("midiMap"), juce::String ("0:7:volume:0"));
    EXPECT_EQ (reader->getValue ("favourites"), juce::String ("piano:Grand"));
    EXPECT_EQ (reader->getValue ("soundFolders"), juce::String ("/lib"));
    EXPECT_EQ (reader->getIntValue ("skin"), 2);
}

// A toggle adds a name that is not in the list and takes out one that is. The list is stored as
// one text with a name to a line.
TEST (SettingsFile, FavouritesToggleAndTheLastOneRemovesTheKey)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    tvlsettings::toggleFavourite (*settings, "piano:Grand");
    tvlsettings::toggleFavourite (*settings, "sample:Strings");
    // An empty name is no favourite: the list below still holds the two names and no blank entry.
    tvlsettings::toggleFavourite (*settings, "");
    EXPECT_EQ (tvlsettings::favourites (*settings), juce::StringArray ({ "piano:Grand", "sample:Strings" }));

    // This text is set in memory and not saved. The toggle that follows still works on it, because
    // a re-read keeps this object's own unsaved changes.
    settings->setValue ("favourites", "piano:Grand\n\n  \nsample:Strings\npiano:Grand");
    tvlsettings::toggleFavourite (*settings, "piano:Grand"); // removes every copy; blank lines dropped
    EXPECT_EQ (tvlsettings::favourites (*settings), juce::StringArray ({ "sample:Strings" }));
    tvlsettings::toggleFavourite (*settings, "sample:Strings");
    ASSERT_TRUE (testsupport::written (*settings));
    // With no name left the key itself goes, instead of staying with an empty text.
    EXPECT_FALSE (openSecondObject()->containsKey ("favourites"));
}

// A skin number out of range is drawn to the nearest end of 0 to 2, so 7 reads as 2 and -1 as 0.
// The lit keys are on while nothing is stored, and the toggle returns the new state, not the one
// before it.
TEST (SettingsFile, SkinAndLitKeys)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    EXPECT_EQ (tvlsettings::skin (*settings), 0);
    settings->setValue ("skin", 7);
    EXPECT_EQ (tvlsettings::skin (*settings), 2);
    settings->setValue ("skin", -1);
    EXPECT_EQ (tvlsettings::skin (*settings), 0);

    EXPECT_TRUE (tvlsettings::litKeys (*settings));
    EXPECT_FALSE (tvlsettings::toggleLitKeys (*settings));
    ASSERT_TRUE (testsupport::written (*settings));
    // The fallback passed here is true, so a key missing from the file would fail the check; false
    // can come only from a stored value.
    EXPECT_FALSE (openSecondObject()->getBoolValue ("litKeys", true));
    EXPECT_TRUE (tvlsettings::toggleLitKeys (*settings));
}

// An entry is four parts joined by colons: channel, controller, parameter id and button flag;
// semicolons part the entries. Channels count from 0 to 15 and controllers end at 119. An entry
// that breaks a rule is dropped by itself and the others are kept.
TEST (SettingsFile, MidiMapEntries)
{
    // The parser is told by its caller which ids exist, so the test can name two of its own and
    // treat every other id as unknown.
    const auto isParameter = [] (const juce::String& id) { return id == "volume" || id == "cutoff"; };
    struct Case { const char* what; const char* text; size_t count; };
    // 16 and 120 are the first values past the upper ends, while the row with two good entries
    // uses 15 and 119, the last ones allowed. That row also ends in a lone "x", which must not
    // cost the two entries before it.
    const Case cases[] = {
        { "button assignment", "0:7:volume:1", 1 },
        { "channel 16", "16:7:volume:0", 0 },
        { "controller 120", "0:120:volume:0", 0 },
        { "unknown id", "0:7:nothing:0", 0 },
        { "three parts", "0:7:volume", 0 },
        { "five parts", "0:7:volume:0:1", 0 },
        { "negative channel", "-1:7:volume:0", 0 },
        { "two good, one bad", "15:119:cutoff:0;3:1:volume:1;x", 2 },
        { "empty", "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tvlsettings::parseMidiMap (c.text, isParameter).size(), c.count) << c.what;

    const auto entries = tvlsettings::parseMidiMap ("0:7:volume:1;15:119:cutoff:2", isParameter);
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_TRUE (entries[0].button);
    EXPECT_FALSE (entries[1].button) << "only the text 1 makes a button";
    EXPECT_EQ (entries[1].channel, 15);
    EXPECT_EQ (entries[1].controller, 119);
    // Writing the entries out again settles odd flags: the second entry came in with 2, was read
    // as no button, and goes out as 0.
    EXPECT_EQ (tvlsettings::formatMidiMap (entries), juce::String ("0:7:volume:1;15:119:cutoff:0"));
}

// The stored text breaks off inside an attribute, so it cannot be parsed and the object starts
// with no keys. Saving "skin" then replaces the whole file, and without the copy the text of the
// user's "midiMap" would be lost.
TEST (SettingsFile, UnreadableFileIsKeptBeforeItIsWrittenOver)
{
    testsupport::TempHome home;
    tvlsettings::file().getParentDirectory().createDirectory();
    tvlsettings::file().replaceWithText ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol");

    auto settings = tvlsettings::shared();
    // A change is needed here, so that the save has something to write over the damaged text.
    settings->setValue ("skin", 1);
    ASSERT_TRUE (testsupport::saved (*settings));

    const auto backup = tvlsettings::file().getSiblingFile ("Tavolin.settings.unreadable");
    ASSERT_TRUE (backup.existsAsFile());
    EXPECT_TRUE (backup.loadFileAsString().startsWith ("<PROPERTIES><VALUE name=\"midiMap\""));
}

// Well-formed XML of another root is no settings file: none of its keys is taken, it is kept
// as the copy of an unreadable file as soon as it is read, and a save then replaces it.
TEST (SettingsFile, AFileOfAnotherRootIsKeptAsUnreadable)
{
    testsupport::TempHome home;
    ASSERT_TRUE (tvlsettings::file().getParentDirectory().createDirectory());
    const juce::String other ("<OTHER><VALUE name=\"skin\" val=\"2\"/></OTHER>");
    ASSERT_TRUE (tvlsettings::file().replaceWithText (other));
    // Empties the list of reports, so that the single one counted below comes from this read and
    // not from an earlier test.
    unreadablefiles::takeNew();

    tvlsettings::SettingsFile settings (tvlsettings::file(), tvlsettings::options());
    // The element inside looks just like a stored skin, so its absence shows that the root's name
    // is checked before any key is taken.
    EXPECT_FALSE (settings.containsKey ("skin"));
    const auto reports = unreadablefiles::takeNew();
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].finding, unreadablefiles::Finding::damaged);
    // The copy is compared before anything is saved, which shows that reading alone makes it.
    EXPECT_EQ (reports[0].copy.loadFileAsString(), other) << "kept as it is read";

    settings.setValue ("litKeys", false);
    ASSERT_TRUE (testsupport::saved (settings));
    // Opens the file once more to show that the save left one that can be read. A false value is
    // stored as the text "0".
    EXPECT_EQ (tvlsettings::SettingsFile (tvlsettings::file(), tvlsettings::options()).getValue ("litKeys"), "0");
}

TEST (SettingsFile, ReadableFileGetsNoBackup)
{
    testsupport::TempHome home;
    {
        // The inner scope lets go of the shared object, so that the later call to shared() stands
        // for a new start that reads the saved file.
        auto settings = tvlsettings::shared();
        settings->setValue ("skin", 1);
        settings->save();
    }
    auto again = tvlsettings::shared();
    EXPECT_EQ (again->getIntValue ("skin"), 1);
    EXPECT_FALSE (tvlsettings::file().getSiblingFile ("Tavolin.settings.unreadable").exists());
}

TEST (SettingsFile, HostileFilesAreAnEmptySetOfKeysAndNumbersOutOfReachAreAbsent)
{
    testsupport::TempHome home;
    testsupport::TempFolder tmp;
    const auto secret = tmp.file ("secret.txt");
    secret.replaceWithText ("4");
    tvlsettings::file().getParentDirectory().createDirectory();
    for (const auto& doc : testsupport::hostileDocuments ("PROPERTIES", "name", secret))
    {
        // The time covers writing and reading the document. It is checked after the constructor
        // returns, so it catches a read that takes far too long but does not break one off.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        tvlsettings::file().replaceWithText (doc.text);
        // Each document gets an object of its own, because the file is read as the object is made.
        tvlsettings::SettingsFile settings (tvlsettings::file(), tvlsettings::options());
        EXPECT_EQ (settings.getAllProperties().size(), 0) << doc.what;
        EXPECT_LT (testsupport::elapsedMs (start), testsupport::kHangGuardMs) << doc.what;
    }

    auto settings = tvlsettings::shared();
    struct Case { const char* key; const char* stored; double expected; };
    // A number that cannot be held counts as absent and gives the default; it is not clamped.
    // "-1e999" gives -6, where clamping would give -60. "4294967307" is 2^32 + 11 and "4294967298"
    // is 2^32 + 2: cut to 32 bits they would pass as key 11 and skin 2, so the whole text has to
    // be judged before it is narrowed.
    const Case cases[] = {
        { "padVolume", "nan", -6 }, { "padVolume", "inf", -6 }, { "padVolume", "-1e999", -6 }, { "padVolume", "loud", -6 },
        { "padKey", "-2147483649", 0 }, { "padKey", "4294967307", 0 }, { "padKey", "C#", 0 },
        { "padLowCut", "abc", 20 }, { "padHighCut", "1e400", 20000 }, { "skin", "4294967298", 0 },
    };
    for (const auto& c : cases)
    {
        settings->setValue (c.key, c.stored);
        const auto p = tvlsettings::readPadSettings (*settings);
        const juce::String key (c.key);
        // The skin is no part of the pad settings, so its row is read through its own function, as
        // the last branch.
        const double got = key == "padKey" ? p.key : key == "padVolume" ? p.volumeDb : key == "padLowCut" ? p.lowCutHz
                         : key == "padHighCut" ? p.highCutHz : tvlsettings::skin (*settings);
        EXPECT_EQ (got, c.expected) << c.key << " = " << c.stored;
        settings->removeValue (c.key);
    }
}

// The reverse of keeping another writer's keys: one that has gone from the file must also go from
// memory, or the next save would bring it back.
TEST (SettingsFile, AKeyAnotherProcessRemovedStaysRemoved)
{
    testsupport::TempHome home;
    auto mine = tvlsettings::shared();
    tvlsettings::toggleFavourite (*mine, "piano:Grand");
    tvlsettings::update (*mine, [] (juce::PropertySet& s) { s.setValue ("midiMap", "0:7:volume:0"); });
    ASSERT_TRUE (testsupport::written (*mine));

    // Another process turns the last favourite off and forgets the controller.
    auto theirs = openSecondObject();
    // These removals reach the file through the second object, while the first still holds both
    // keys in memory.
    theirs->removeValue ("favourites");
    theirs->removeValue ("midiMap");
    ASSERT_TRUE (theirs->save());

    // Setting an unrelated key is enough to show the fault a stale copy would cause: both removed
    // keys would be written out again along with the skin.
    tvlsettings::setSkin (*mine, 2);
    ASSERT_TRUE (testsupport::written (*mine));
    auto reader = openSecondObject();
    EXPECT_FALSE (reader->containsKey ("favourites"));
    EXPECT_FALSE (reader->containsKey ("midiMap"));
    EXPECT_EQ (reader->getIntValue ("skin"), 2);

    // A change of this object not yet saved survives a re-read.
    mine->setValue ("litKeys", false);
    mine->reload();
    // Waits for the writer before looking at the state, so that the two checks below do not run
    // beside work still under way.
    ASSERT_TRUE (mine->waitForWriter());
    EXPECT_FALSE (tvlsettings::litKeys (*mine));
    // The re-read must keep the mark as well as the value. With the mark gone, a later save could
    // take the change for stored and leave it out.
    EXPECT_TRUE (mine->needsToBeSaved());
}

// Copies are told apart by what they hold: three starts on the same damaged text leave one copy,
// and a second damaged text adds another without replacing the first.
TEST (SettingsFile, AnUnreadableFileIsBackedUpOnceNotOncePerStart)
{
    testsupport::TempHome home;
    tvlsettings::file().getParentDirectory().createDirectory();
    tvlsettings::file().replaceWithText ("<PROPERTIES><VALUE name=\"midiMap\" val=\"0:7:vol");
    // The object goes at the end of each pass, so every pass reads the file anew as a start of the
    // program would.
    for (int start = 0; start < 3; ++start)
    {
        auto settings = tvlsettings::shared(); // a start that saves nothing
        EXPECT_EQ (settings->getAllProperties().size(), 0);
    }
    // Counts by the ending of the name, so copies with different names are all found.
    const auto backups = tvlsettings::file().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable");
    EXPECT_EQ (backups.size(), 1);

    // Different unreadable content is kept too.
    tvlsettings::file().replaceWithText ("<PROPERTIES><VALUE");
    // The returned object is dropped at once; the reading done by the call is what makes the
    // second copy.
    tvlsettings::shared();
    EXPECT_EQ (tvlsettings::file().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable").size(), 2);
}

// Opening a FIFO to read waits until something opens it to write, so a plain open here could hang
// the program at its start. The type of the file has to be looked at first.
TEST (SettingsFile, AFifoInPlaceOfTheFileIsNotOpened)
{
    testsupport::TempHome home;
    tvlsettings::file().getParentDirectory().createDirectory();
    ASSERT_TRUE (testsupport::makeFifo (tvlsettings::file()));
    // Declared outside the guarded call, so that the object made in it can be used afterwards.
    std::shared_ptr<tvlsettings::SettingsFile> settings;
    EXPECT_TRUE (testsupport::returnsByItself (tvlsettings::file(), [&] { settings = tvlsettings::shared(); }));
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    tvlsettings::setSkin (*settings, 1);
    EXPECT_FALSE (testsupport::written (*settings)) << "a save replaces only a regular file";
    // The FIFO is still in place, so the refused save did not put a regular file over it.
    EXPECT_EQ (testsupport::typeOf (tvlsettings::file()), (mode_t) S_IFIFO);
}

TEST (SettingsFile, ASaveThatRunsOutOfSpaceReportsItAndKeepsTheFile)
{
    testsupport::TempHome home;
    auto settings = tvlsettings::shared();
    tvlsettings::setSkin (*settings, 1);
    ASSERT_TRUE (testsupport::written (*settings));
    // Taken while saving still works. The simulated full disk begins on the next line and lasts to
    // the end of the test.
    const auto before = tvlsettings::file().loadFileAsString();
    testsupport::FullDisk disk (30);
    tvlsettings::setSkin (*settings, 2);
    EXPECT_FALSE (testsupport::written (*settings));
    tvlsettings::toggleFavourite (*settings, "piano:Grand");
    EXPECT_FALSE (testsupport::written (*settings));
    tvlsettings::toggleLitKeys (*settings);
    EXPECT_FALSE (testsupport::written (*settings));
    // The whole text is compared, so a file cut short or partly rewritten by a failed save would
    // show.
    EXPECT_EQ (tvlsettings::file().loadFileAsString(), before);
    // Three changes, three failures: each save tried to write and was refused, and none was
    // reported as failed without trying.
    EXPECT_EQ (disk.failures(), 3);
}

// The settings file and a program file kept elsewhere through a link (on a synchronised
// drive, say) are read through it and stay links when saved.
TEST (SettingsFile, SettingsAndProgramsKeptThroughALinkStayLinked)
{
    testsupport::TempHome home;
    testsupport::TempFolder synced;
    struct Case
    {
        const char* what;
        juce::File link;
        juce::File real;
        std::function<bool()> save;
        const char* written;
    };
    // This table can hold finished paths because the temporary home already stands when it is
    // built.
    const Case cases[] = {
        { "the settings file", tvlsettings::file(), synced.file ("Tavolin.settings"),
          [] { auto s = tvlsettings::shared(); tvlsettings::setSkin (*s, 2); return testsupport::written (*s); }, "name=\"skin\" val=\"2\"" },
        { "a program file", ProgramStore::fileFor ({ 0, 0, 0 }), synced.file ("11.crprog"),
          []
          {
              juce::XmlElement program ("CorradoProgram");
              program.setAttribute ("name", "Synced");
              return ProgramStore::save ({ 0, 0, 0 }, program);
          },
          "name=\"Synced\"" },
    };
    for (const auto& c : cases)
    {
        c.link.getParentDirectory().createDirectory();
        // The link is made before its target exists, so the first save has to create the file at
        // the far end, and the second has to replace it.
        ASSERT_TRUE (c.real.createSymbolicLink (c.link, true)) << c.what;
        ASSERT_TRUE (c.save()) << c.what;
        EXPECT_TRUE (c.link.isSymbolicLink()) << c.what;
        // Read by its own path and not through the link, which proves that the text landed in the
        // other folder.
        EXPECT_TRUE (c.real.loadFileAsString().contains (c.written)) << c.what;
        EXPECT_TRUE (c.save()) << c.what << ": and again, now that the target exists";
        EXPECT_TRUE (c.link.isSymbolicLink()) << c.what;
    }
    EXPECT_EQ (ProgramStore::load ({ 0, 0, 0 })->getStringAttribute ("name"), "Synced");
}

// A relative link in the user folder means what the system makes of it: its "../" steps
// out of the folder the link really lies in, which is not the folder the path names when
// that runs through a linked folder (a user folder kept among one's dotfiles, say). The
// settings, a program and the song list are saved into the file the link leads to, and
// nothing lands where the text alone would point.
TEST (SettingsFile, ARelativeLinkIsFollowedFromTheFolderItReallyLiesIn)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links; // link (from the home folder) -> its text
        const char* real;                                        // the file the links lead to
        const char* textual;                                     // the folder "../" taken as text names
        const char* old;
        std::function<bool()> save;
        const char* written;
    };
    // In the first row the user folder leads to dotfiles/app, and the link lying there says
    // "../shared". From dotfiles/app that is dotfiles/shared, the right place. Worked out on the
    // text of the path, ".config/Application Support/Tavolin/../shared" becomes
    // ".config/Application Support/shared", the wrong one. The other rows do the same with the
    // linked folder one and two levels deeper.
    const Case cases[] = {
        { "the settings file",
          { { ".config/Application Support/Tavolin", "../../dotfiles/app" },
            { "dotfiles/app/Tavolin.settings", "../shared/Tavolin.settings" } },
          "dotfiles/shared/Tavolin.settings", ".config/Application Support/shared", "<PROPERTIES/>",
          [] { auto s = tvlsettings::shared(); tvlsettings::setSkin (*s, 2); return testsupport::written (*s); }, "name=\"skin\" val=\"2\"" },
        { "the song list",
          { { ".config/Application Support/Tavolin/Programs", "../../../dotfiles/programs" },
            { "dotfiles/programs/Song List.xml", "../shared/Song List.xml" } },
          "dotfiles/shared/Song List.xml", ".config/Application Support/Tavolin/shared", "<TavolinSongs/>",
          [] { return SongStore::save ({ { "Linked", { 0, 0, 1 }, 0 } }); }, "name=\"Linked\"" },
        { "a program file",
          { { ".config/Application Support/Tavolin/Programs/A", "../../../../dotfiles/bank" },
            { "dotfiles/bank/11.crprog", "../shared/11.crprog" } },
          "dotfiles/shared/11.crprog", ".config/Application Support/Tavolin/Programs/shared", "<CorradoProgram/>",
          []
          {
              juce::XmlElement program ("CorradoProgram");
              program.setAttribute ("name", "Linked");
              return ProgramStore::save ({ 0, 0, 0 }, program);
          },
          "name=\"Linked\"" },
    };
    for (const auto& c : cases)
    {
        // A new home for each row, since the links of one row would change where the paths of the
        // next lead.
        testsupport::TempHome home;
        const auto h = home.folder();
        for (const char* folder : { "dotfiles/app", "dotfiles/programs", "dotfiles/bank", "dotfiles/shared",
                                    ".config/Application Support/Tavolin/Programs" })
            ASSERT_TRUE (h.getChildFile (folder).createDirectory());
        for (const auto& [link, text] : c.links)
        {
            // Clears the folder that was just made at this place, so that the link can take its
            // name. The links are made in the order listed, with the file's own link last.
            h.getChildFile (link).deleteRecursively();
            ASSERT_TRUE (juce::File::createSymbolicLink (h.getChildFile (link), text, false)) << c.what << ": " << link;
        }
        // The wrong folder is made to exist, so that a save which resolves the link by text would
        // succeed there and be seen, instead of just failing.
        ASSERT_TRUE (h.getChildFile (c.textual).createDirectory());
        const auto real = h.getChildFile (c.real);
        ASSERT_TRUE (real.replaceWithText (c.old));

        ASSERT_TRUE (c.save()) << c.what;
        EXPECT_TRUE (real.loadFileAsString().contains (c.written)) << c.what;
        EXPECT_TRUE (h.getChildFile (c.links.back().first).isSymbolicLink()) << c.what;
        EXPECT_EQ (h.getChildFile (c.textual).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
        // One entry means the saved file alone: no temporary file is left beside it.
        EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << c.what;
    }
}

// A save keeps the file's mode (a private settings file stays private) and, where this
// process may set them, its owner and group: the superuser saving a user's file leaves it
// the user's.
TEST (SettingsFile, ASaveKeepsTheModeAndOwnerOfEveryStoredFile)
{
    // The path is a function here, because the table is built before any temporary home exists; a
    // path worked out now would lie outside the homes made in the loop.
    struct Case
    {
        const char* what;
        std::function<juce::File()> file;
        std::function<bool()> save;
    };
    const Case cases[] = {
        { "the settings file", [] { return tvlsettings::file(); }, [] { auto s = tvlsettings::shared(); tvlsettings::setSkin (*s, 2); return testsupport::written (*s); } },
        { "the song list", [] { return SongStore::file(); }, [] { return SongStore::save ({ { "Kept", { 0, 0, 1 }, 0 } }); } },
        { "a program file", [] { return ProgramStore::fileFor ({ 0, 0, 0 }); },
          [] { return ProgramStore::save ({ 0, 0, 0 }, juce::XmlElement ("CorradoProgram")); } },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        // The first save creates the file, so that there is a mode and an owner for the second one
        // to keep.
        ASSERT_TRUE (c.save()) << c.what;
        const auto path = c.file().getFullPathName();
        // A mode that shuts out group and others, so a replacement made with common default
        // permissions would differ from it.
        ASSERT_EQ (::chmod (path.toRawUTF8(), 0600), 0);
        const bool chown = testsupport::isSuperuser();
        if (chown)
            ASSERT_EQ (::chown (path.toRawUTF8(), 65534, 65534), 0);
        else
            std::cout << "[ SKIPPED  ] " << c.what << ": the owner part needs the superuser\n";

        ASSERT_TRUE (c.save()) << c.what;
        struct stat st {};
        ASSERT_EQ (::stat (path.toRawUTF8(), &st), 0);
        // The mask leaves out the bits for the type of file and compares the permission bits, with
        // the set-id and sticky bits among them.
        EXPECT_EQ (st.st_mode & 07777, 0600u) << c.what;
        if (chown)
        {
            EXPECT_EQ (st.st_uid, (uid_t) 65534) << c.what;
        }
    }
}

TEST (SettingsFile, AnEmptyListAmongOtherKeysIsNoList)
{
    // "soundFolders" is written empty when the only folder added is the user's own
    // Pianos folder, which the list leaves out; a hand edit can empty either list.
    struct Case
    {
        const char* what;
        const char* favourites;
        const char* soundFolders;
        // Room for two names; a row that expects one missing key fills the second place with a
        // null pointer, which the loops below skip.
        const char* absent[2];
    };
    const Case cases[] = {
        { "no favourites", "", "/Lib/One", { "favourites", nullptr } },
        { "no sound folders", "piano:Grand", "", { "soundFolders", nullptr } },
        { "both empty, side by side", "", "", { "favourites", "soundFolders" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::TempHome home;
        tvlsettings::file().getParentDirectory().createDirectory();
        const auto value = [] (const char* name, const char* val) {
            return juce::String ("  <VALUE name=\"") + name + "\" val=\"" + val + "\"/>\n";
        };
        // The two lists stand in the middle of the file with other keys on both sides, so dropping
        // an empty one must not disturb its neighbours. With both empty, two entries in a row have
        // to go.
        ASSERT_TRUE (tvlsettings::file().replaceWithText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + value ("midiMap", "0:7:volume:0")
            + value ("padFolder", "/pads") + value ("padKey", "4") + value ("favourites", c.favourites)
            + value ("soundFolders", c.soundFolders) + value ("padVolume", "-12.5") + value ("skin", "2")
            + value ("litKeys", "0") + "</PROPERTIES>\n"));

        auto settings = tvlsettings::shared();
        for (const auto* key : c.absent)
            if (key != nullptr)
            {
                EXPECT_FALSE (settings->containsKey (key)) << key;
            }
        // The text holds eight keys. One empty list leaves seven, and two leave six.
        EXPECT_EQ (settings->getAllProperties().size(), 8 - (c.absent[1] != nullptr ? 2 : 1));
        EXPECT_EQ (settings->getValue ("midiMap"), juce::String ("0:7:volume:0"));
        EXPECT_EQ (settings->getValue ("padVolume"), juce::String ("-12.5"));
        EXPECT_EQ (tvlsettings::skin (*settings), 2);
        EXPECT_FALSE (tvlsettings::litKeys (*settings));
        EXPECT_FALSE (settings->needsToBeSaved()) << "reading the file changes nothing of it";

        // What a save writes back holds no empty list either.
        tvlsettings::setSkin (*settings, 1);
        ASSERT_TRUE (testsupport::written (*settings));
        // Read through a separate plain object, so the check is on what the save wrote and not on
        // what the first object holds in memory.
        auto reader = openSecondObject();
        for (const auto* key : c.absent)
            if (key != nullptr)
            {
                EXPECT_FALSE (reader->containsKey (key)) << key;
            }
        EXPECT_EQ (reader->getValue ("padFolder"), juce::String ("/pads"));
        EXPECT_EQ (reader->getIntValue ("skin"), 1);
    }
}
