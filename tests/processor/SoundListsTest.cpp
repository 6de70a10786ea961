// The lists of pianos and samples: kept while the sound folders stay as they were, walked
// again on their own thread when anything they were made from changes.
#include <gtest/gtest.h>

#include "processor/SettingsFile.h"
#include "processor/SoundLists.h"
#include "processor/UserFolder.h"
#include "ProcessorRig.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"
#include "FoundFiles.h"

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>

namespace
{
using foundfiles::fileNames;
using foundfiles::touch;

// Moves a path's time stamps back, so the last walk of it counts as settled (a walk
// doubts what changed within the clock's coarsest tick before it).
void age (const juce::File& f)
{
    struct timeval times[2] {};
    times[0].tv_sec = times[1].tv_sec = 1000000000;
    ::utimes (f.getFullPathName().toRawUTF8(), times);
}

void ageTree (const juce::File& folder)
{
    age (folder);
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        age (f);
}

bool waitForWalks (const CorradoProcessor& p, unsigned count)
{
    for (int i = 0; i < 5000 && p.soundWalks() < count; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return p.soundWalks() >= count;
}
} // namespace

// A second look at unchanged folders walks nothing; each kind of change is seen at once.
TEST (SoundLists, ListsAreKeptUntilWhatTheyWereMadeFromChanges)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& lib, CorradoProcessor&)> change;
        juce::StringArray after;
    };
    const Case cases[] = {
        { "nothing changes", [] (const juce::File&, CorradoProcessor&) {}, { "Felt.npno", "Grand.npno", "Rhodes.npno" } },
        { "a piano added deep below", [] (const juce::File& lib, CorradoProcessor&) { touch (lib.getChildFile ("a/b/Clav.npno")); },
          { "Clav.npno", "Felt.npno", "Grand.npno", "Rhodes.npno" } },
        { "a piano removed", [] (const juce::File& lib, CorradoProcessor&) { lib.getChildFile ("a/Felt.npno").deleteFile(); },
          { "Grand.npno", "Rhodes.npno" } },
        { "a piano renamed", [] (const juce::File& lib, CorradoProcessor&) { lib.getChildFile ("a/Felt.npno").moveFileTo (lib.getChildFile ("a/Upright.npno")); },
          { "Grand.npno", "Rhodes.npno", "Upright.npno" } },
        { "a bundle rewritten in place", [] (const juce::File& lib, CorradoProcessor&)
          {
              testsupport::ZipWriter zip;
              zip.add ("Wurli.npno", testsupport::ZipWriter::bytes ("ab"));
              zip.writeTo (lib.getChildFile ("Keys.nsbundle"));
          },
          { "Felt.npno", "Grand.npno", "Wurli.npno" } },
        { "a sound folder removed from the settings", [] (const juce::File&, CorradoProcessor& p)
          { p.settings->setValue ("soundFolders", ""); },
          { "Grand.npno" } },
    };
    for (const auto& c : cases)
    {
        processortest::Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        ASSERT_TRUE (waitForWalks (p, 2)) << "the walks of both lists the processor asks for ahead";
        testsupport::TempFolder lib;
        touch (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno"));
        touch (lib.file ("a/Felt.npno"));
        lib.file ("a/b").createDirectory();
        testsupport::ZipWriter zip;
        zip.add ("Rhodes.npno", testsupport::ZipWriter::bytes ("a"));
        ASSERT_TRUE (zip.writeTo (lib.file ("Keys.nsbundle")));
        p.addSoundFolder (lib.folder());
        ageTree (tvlpaths::userFolder());
        ageTree (lib.folder());

        ASSERT_EQ (fileNames (p.findPianos()), juce::StringArray ({ "Felt.npno", "Grand.npno", "Rhodes.npno" })) << c.what;
        const auto walks = p.soundWalks();
        EXPECT_EQ (fileNames (p.findPianos()), juce::StringArray ({ "Felt.npno", "Grand.npno", "Rhodes.npno" })) << c.what;
        EXPECT_EQ (p.soundWalks(), walks) << c.what << ": an unchanged library is not walked again";

        c.change (lib.folder(), p);
        EXPECT_EQ (fileNames (p.findPianos()), c.after) << c.what;
    }
}

// Without waiting, the list of the last walk comes back at once, and the walk that a
// change starts brings the new list when it ends.
TEST (SoundLists, WithoutWaitingTheLastListStandsUntilTheWalkEnds)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    ASSERT_TRUE (waitForWalks (p, 2));
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");
    touch (pianos.getChildFile ("Grand.npno"));
    ASSERT_EQ (fileNames (p.findPianos()), juce::StringArray ({ "Grand.npno" }));

    touch (pianos.getChildFile ("Felt.npno"));
    const auto walks = p.soundWalks();
    EXPECT_EQ (fileNames (p.knownPianos()), juce::StringArray ({ "Grand.npno" })) << "the last list, at once";
    ASSERT_TRUE (waitForWalks (p, walks + 1));
    EXPECT_EQ (fileNames (p.knownPianos()), juce::StringArray ({ "Felt.npno", "Grand.npno" }));
}

// A folder changed just before its walk may change again within the same tick of the file
// system's clock, unseen by its stamp: a caller that needs the truth has it walked again,
// one that takes the list as it is does not.
TEST (SoundLists, FoldersChangedJustBeforeTheirWalkAreWalkedAgainForTheTruth)
{
    processortest::Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    ASSERT_TRUE (waitForWalks (p, 2));
    touch (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno"));
    ASSERT_EQ (p.findPianos().size(), 1);
    const auto walks = p.soundWalks();
    EXPECT_EQ (p.knownPianos().size(), 1);
    EXPECT_EQ (p.soundWalks(), walks) << "taken as it is";
    EXPECT_EQ (p.findPianos().size(), 1);
    EXPECT_EQ (p.soundWalks(), walks + 1) << "walked again";
}

// Changes that leave every modification time as it was still reach the lists: a folder's
// permissions, and the target of a link that was not there (a drive mounted later).
TEST (SoundLists, ChangesThatMoveNoModificationTimeAreSeen)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& lib, const juce::File& elsewhere)> before, change;
    };
    const Case cases[] = {
        { "a folder made readable",
          [] (const juce::File& lib, const juce::File&)
          {
              touch (lib.getChildFile ("Locked/Grand.npno"));
              ::chmod (lib.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0);
          },
          [] (const juce::File& lib, const juce::File&) { ::chmod (lib.getChildFile ("Locked").getFullPathName().toRawUTF8(), 0755); } },
        { "a link to a folder that appears later",
          [] (const juce::File& lib, const juce::File& elsewhere)
          { elsewhere.getChildFile ("Drive").createSymbolicLink (lib.getChildFile ("Drive"), true); },
          [] (const juce::File&, const juce::File& elsewhere) { touch (elsewhere.getChildFile ("Drive/Grand.npno")); } },
        { "a link to a piano that appears later",
          [] (const juce::File& lib, const juce::File& elsewhere)
          { elsewhere.getChildFile ("Grand.npno").createSymbolicLink (lib.getChildFile ("Grand.npno"), true); },
          [] (const juce::File&, const juce::File& elsewhere) { touch (elsewhere.getChildFile ("Grand.npno")); } },
    };
    for (const auto& c : cases)
    {
        testsupport::TempFolder lib, elsewhere;
        touch (lib.file ("Felt.npno"));
        c.before (lib.folder(), elsewhere.folder());
        SoundLists lists;
        juce::Array<juce::File> out;
        ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, false, out)) << c.what;
        const auto walks = lists.walksFinished();

        c.change (lib.folder(), elsewhere.folder());
        ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, false, out)) << c.what;
        EXPECT_EQ (lists.walksFinished(), walks + 1) << c.what << ": walked again";
        EXPECT_EQ (fileNames (out), juce::StringArray ({ "Felt.npno", "Grand.npno" })) << c.what;
    }
}

// Destroying the lists while a walk is under way ends it promptly.
TEST (SoundLists, DestroyingTheListsEndsAWalkUnderWay)
{
    testsupport::TempFolder lib;
    for (int d = 0; d < 40; ++d)
        for (int i = 0; i < 50; ++i)
            touch (lib.file ("d" + juce::String (d) + "/p" + juce::String (i) + ".npno"));
    const auto start = std::chrono::steady_clock::now();
    {
        SoundLists lists;
        juce::Array<juce::File> out;
        lists.get (SoundLists::pianos, { lib.folder() }, 0, true, out);
    }
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 5.0);

    SoundLists lists;
    juce::Array<juce::File> out;
    ASSERT_TRUE (lists.get (SoundLists::pianos, { lib.folder() }, -1, true, out));
    EXPECT_EQ (out.size(), 2000);
}
