// What the window tells when a change it makes cannot be written: one warning box per
// change on a full disk, none when the disk has room, and the change kept in the session.
#include "EditorRig.h"

#include "editor/popups/ProgramMenuId.h"
#include "editor/popups/SettingsMenu.h"
#include "editor/popups/SongListPopup.h"
#include "processor/SongStore.h"
#include "support/FullDisk.h"
#include "support/MessagePump.h"
#include "support/OtherWriter.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// A window whose desktop doors record what they are asked; menus, name boxes, folder
// choosers and call-outs wait for the test to answer them.
struct Desk : editortest::Rig
{
    Desk()
    {
        auto& s = editor->seams;
        s.showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
        {
            boxes.push_back (o);
            answers.push_back (std::move (done));
        };
        s.showMenu = [this] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
        {
            chooseItem = std::move (done);
        };
        s.askName = [this] (const juce::String&, const juce::String&, juce::Component*, std::function<void (const juce::String&)> done)
        {
            giveName = std::move (done);
        };
        s.chooseFolderOrBundle = [this] (const juce::String&, std::function<void (const juce::File&)> done)
        {
            chooseFolder = std::move (done);
        };
        s.launchCallout = [this] (std::unique_ptr<juce::Component> content, juce::Rectangle<int>, juce::Component*) -> juce::Component*
        {
            callouts.push_back (std::move (content));
            return nullptr;
        };
        editor->shareSeams();
    }

    juce::File bundle (const juce::String& name)
    {
        testsupport::ZipWriter zip;
        zip.add ("Pianos/Felt.npno", testsupport::ZipWriter::bytes ("x"));
        const auto f = folder.file (name);
        EXPECT_TRUE (zip.writeTo (f));
        return f;
    }

    // The song-list editor, opened from the program menu.
    SongListPopup& songList()
    {
        editor->showProgramMenu ({});
        chooseItem (programEditSongs);
        auto* popup = callouts.empty() ? nullptr : dynamic_cast<SongListPopup*> (callouts.back()->getChildComponent (0));
        EXPECT_NE (popup, nullptr);
        return *popup;
    }

    bool hasFolder (const juce::File& f) const { return processor->getSoundFolders().contains (f); }

    testsupport::TempFolder folder;
    std::vector<juce::MessageBoxOptions> boxes;
    std::vector<std::function<void (int)>> answers; // of each box, in order
    std::function<void (int)> chooseItem;
    std::function<void (const juce::String&)> giveName;
    std::function<void (const juce::File&)> chooseFolder;
    std::vector<std::unique_ptr<juce::Component>> callouts; // before the window, so they go first
};

std::vector<Song> twoSongs()
{
    return { { "Ballad", ProgramLocation::fromFlatIndex (0), 0 }, { "Rock", ProgramLocation::fromFlatIndex (9), 0 } };
}
} // namespace

TEST (EditorSaveFailures, EveryChangeThatCannotBeWrittenIsToldOnce)
{
    struct Case
    {
        const char* what;
        std::function<void (Desk&)> prepare; // with room on the disk
        std::function<void (Desk&)> change;
        // The change holds in the session whether or not it was written (null: nothing to hold).
        std::function<bool (Desk&)> held;
    };
    const juce::String felt ("piano:Felt");
    const Case cases[] = {
        { "choosing a skin", nullptr, [] (Desk& d) { d.editor->chooseSkin (1); },
          [] (Desk&) { return CorradoLookAndFeel::currentSkin == 1; } },
        { "lighting played keys", nullptr,
          [] (Desk& d)
          {
              d.editor->showFoldersMenu (nullptr);
              d.chooseItem (settingsLitKeys);
          },
          [] (Desk& d) { return ! d.editor->keyboard.litKeys; } },
        { "removing a sound folder", [] (Desk& d) { d.processor->addSoundFolder (d.folder.folder()); },
          [] (Desk& d)
          {
              d.editor->showFoldersMenu (nullptr);
              d.chooseItem (2 * 2 + 2); // "Remove" of the first folder after Pianos and Samples
          },
          [] (Desk& d) { return ! d.hasFolder (d.folder.folder()); } },
        { "adding a sound folder", nullptr,
          [] (Desk& d)
          {
              d.editor->chooseSoundFolder();
              d.chooseFolder (d.folder.folder());
          },
          [] (Desk& d) { return d.hasFolder (d.folder.folder()); } },
        { "dropping two bundles", nullptr,
          [] (Desk& d) { d.editor->filesDropped ({ d.bundle ("A.nbundle").getFullPathName(), d.bundle ("B.nbundle").getFullPathName() }, 10, 10); },
          [] (Desk& d) { return d.hasFolder (d.folder.file ("A.nbundle")) && d.hasFolder (d.folder.file ("B.nbundle")); } },
        { "starring a sound", nullptr, [felt] (Desk& d) { d.editor->pianoScreen.setFavourite (felt, true); },
          [felt] (Desk& d) { return d.processor->getFavourites().contains (felt); } },
        { "adding the program as a song from the menu", nullptr,
          [] (Desk& d)
          {
              d.editor->showProgramMenu ({});
              d.chooseItem (programAddSong);
              d.giveName ("Encore");
          },
          nullptr },
        { "adding the program in the song list", nullptr, [] (Desk& d) { d.songList().addCurrent(); }, nullptr },
        { "transposing a song", [] (Desk&) { SongStore::save (twoSongs()); },
          [] (Desk& d) { d.songList().rowAction (0, SongListPopup::transposeUp); }, nullptr },
        { "moving a song", [] (Desk&) { SongStore::save (twoSongs()); },
          [] (Desk& d) { d.songList().rowAction (0, SongListPopup::moveDown); }, nullptr },
        { "taking off the song playing", [] (Desk& d) { SongStore::save (twoSongs()); d.processor->selectSong (1); },
          [] (Desk& d) { d.songList().rowAction (1, SongListPopup::takeOff); }, nullptr },
    };

    for (const auto& c : cases)
    {
        for (const bool full : { false, true })
        {
            Desk d;
            if (c.prepare)
                c.prepare (d);
            SCOPED_TRACE (juce::String (c.what) + (full ? ", disk full" : ", room on the disk"));
            {
                std::optional<testsupport::FullDisk> disk;
                if (full)
                    disk.emplace (0);
                c.change (d);
                // The settings file's writer tells a failed save later, on the message thread.
                EXPECT_TRUE (d.processor->settings->waitForWriter());
                if (full)
                {
                    EXPECT_TRUE (testsupport::waitFor ([&] { return ! d.boxes.empty(); }));
                }
            }
            testsupport::pumpMessages (20);
            if (! full)
            {
                EXPECT_TRUE (d.boxes.empty()) << d.boxes.front().getTitle();
                continue;
            }
            EXPECT_EQ (d.boxes.size(), 1u);
            if (d.boxes.size() != 1)
                continue;
            const auto& box = d.boxes.front();
            EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (box.getNumButtons(), 1);
            EXPECT_EQ (box.getButtonText (0), juce::String ("OK"));
            EXPECT_TRUE (box.getTitle().contains ("not")) << box.getTitle();
            EXPECT_NE (box.getAssociatedComponent(), nullptr);
            if (c.held)
            {
                EXPECT_TRUE (c.held (d));
            }
        }
    }
}

// A folder whose path holds a line break cannot be kept in the list of sound folders (one
// path per line): adding it, however, is refused with a warning, and the list stays as it
// was rather than gaining the pieces of that path.
TEST (EditorSaveFailures, AFolderWhosePathHoldsALineBreakIsRefused)
{
    struct Case
    {
        const char* what;
        const char* name;
        std::function<void (Desk&, const juce::File&)> add;
    };
    const Case cases[] = {
        { "chosen in the sound-folder chooser", "Pads\nTwo",
          [] (Desk& d, const juce::File& f)
          {
              ASSERT_TRUE (f.createDirectory());
              d.editor->chooseSoundFolder();
              d.chooseFolder (f);
          } },
        { "a bundle dropped on the window", "Keys\r\nTwo.nbundle",
          [] (Desk& d, const juce::File& f)
          {
              testsupport::ZipWriter zip;
              zip.add ("Pianos/Felt.npno", testsupport::ZipWriter::bytes ("x"));
              ASSERT_TRUE (zip.writeTo (f));
              d.editor->filesDropped ({ f.getFullPathName() }, 10, 10);
          } },
    };
    for (const auto& c : cases)
    {
        Desk d;
        const auto before = d.processor->getSoundFolders();
        const auto chosen = d.folder.file (c.name);
        c.add (d, chosen);
        EXPECT_EQ (d.processor->getSoundFolders(), before) << c.what;
        EXPECT_FALSE (tvlsettings::shared()->getValue ("soundFolders").contains (d.folder.folder().getFullPathName())) << c.what;
        EXPECT_EQ (d.boxes.size(), 1u) << c.what;
        if (d.boxes.size() != 1)
            continue;
        EXPECT_EQ (d.boxes[0].getTitle(), "Sound folder not added") << c.what;
        EXPECT_EQ (d.boxes[0].getMessage(),
                   "\"" + chosen.getFullPathName().replaceCharacters ("\n\r", "  ") + "\"\n\nIts path holds a line break (shown here "
                   "as a space), which the list of sound folders cannot keep. Rename the folder without the line break, then add it again.")
            << c.what;
    }
}

// A save that waited behind another process and then could not be written is told by the
// window too, once, though nothing waited on it.
TEST (EditorSaveFailures, ASaveQueuedBehindAnotherProcessThatFailsIsTold)
{
    Desk d;
    testsupport::OtherWriter other (tvlsettings::file().getParentDirectory());
    ASSERT_TRUE (other.holds);
    d.editor->chooseSkin (1);
    EXPECT_TRUE (d.boxes.empty()) << "a save waiting for the lock is no failure";
    ASSERT_TRUE (d.processor->settings->isSaving());
    {
        testsupport::FullDisk disk (0);
        other.release();
        EXPECT_TRUE (testsupport::waitFor ([&] { return ! d.boxes.empty(); }));
    }
    testsupport::pumpMessages (50);
    ASSERT_EQ (d.boxes.size(), 1u);
    EXPECT_EQ (d.boxes.front().getTitle(), juce::String ("Settings not saved"));
    EXPECT_TRUE (d.boxes.front().getMessage().contains ("\"" + tvlsettings::file().getFullPathName() + "\""))
        << "the box names the file";
    EXPECT_EQ (d.boxes.front().getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (CorradoLookAndFeel::currentSkin, 1);
}

// Failed saves in a row (a slider dragged on a full disk saves at every step) are told by
// one box; once it is answered, the next failure is told again.
TEST (EditorSaveFailures, FailedSavesInARowAreToldOnceUntilTheBoxIsAnswered)
{
    Desk d;
    {
        testsupport::FullDisk disk (0);
        for (const int skin : { 1, 0, 1 })
        {
            d.editor->chooseSkin (skin);
            ASSERT_TRUE (d.processor->settings->waitForWriter());
        }
        EXPECT_TRUE (testsupport::waitFor ([&] { return ! d.boxes.empty(); }));
        testsupport::pumpMessages (20);
        ASSERT_EQ (d.boxes.size(), 1u);

        d.answers.front() (1);
        d.editor->chooseSkin (0);
        ASSERT_TRUE (d.processor->settings->waitForWriter());
        EXPECT_TRUE (testsupport::waitFor ([&] { return d.boxes.size() == 2; }));
    }
    EXPECT_EQ (d.boxes.size(), 2u);
}

// A window closed hears no more of the settings file: a save that fails afterwards is told
// to the window open then, once, and to no window that has gone.
TEST (EditorSaveFailures, AClosedWindowIsToldNothingAndTheOneOpenIs)
{
    Desk d;
    // The next window opens before the first closes, so that it cannot take the first one's
    // place in memory (and so in the file's listeners).
    auto next = std::make_unique<CorradoEditor> (*d.processor);
    std::vector<juce::MessageBoxOptions> told;
    next->seams.showMessageBox = [&told] (const juce::MessageBoxOptions& o, std::function<void (int)>) { told.push_back (o); };
    next->shareSeams();
    d.editor = std::move (next);
    {
        testsupport::FullDisk disk (0);
        tvlsettings::setSkin (*d.processor->settings, 2);
        ASSERT_TRUE (d.processor->settings->waitForWriter());
        EXPECT_TRUE (testsupport::waitFor ([&] { return ! told.empty(); }));
    }
    testsupport::pumpMessages (20);
    EXPECT_EQ (told.size(), 1u);
    EXPECT_TRUE (d.boxes.empty()) << "told to the window that closed";
}
