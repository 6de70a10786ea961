// What the window tells unasked: stored files that could not be read, once each, and the
// sound lists a walk of the sound folders brought after the window opened.
#include "EditorRig.h"

#include "editor/popups/ProgramMenu.h"
#include "panel/stage/VavovPanelDetail.h"
#include "processor/ProgramStore.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/Fifo.h"
#include "support/MenuText.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
juce::File write (const juce::File& f, const char* text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
    return f;
}

// A processor and its window over a user folder prepared before either exists; the
// window's message boxes are recorded.
struct Window
{
    explicit Window (const std::function<void()>& prepare)
    {
        unreadablefiles::takeNew();
        prepare();
        processor = std::make_unique<CorradoProcessor>();
        editor = std::make_unique<CorradoEditor> (*processor);
        editor->seams.showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)>) { boxes.push_back (o); };
        editor->shareSeams();
    }
    ~Window()
    {
        editor.reset();
        processor.reset();
    }

    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> processor;
    std::unique_ptr<CorradoEditor> editor;
    std::vector<juce::MessageBoxOptions> boxes;
};
} // namespace

// Damaged settings, song list and program file: one warning names each file and its copy;
// reading them again tells nothing more.
TEST (EditorNotices, UnreadableStoredFilesAreToldOnceInOneWarning)
{
    juce::File settings, songs, program;
    Window w ([&]
    {
        settings = write (tvlpaths::userFolder().getChildFile ("Tavolin.settings"), "<PROPERTIES><VALUE name=\"skin");
        songs = write (ProgramStore::folder().getChildFile ("Song List.xml"), "<TavolinSongs><SONG name=\"Ballad");
        program = write (ProgramStore::fileFor ({ 2, 4, 7 }), "<CorradoProgram name=\"Ballad");
    });
    SongStore::load();
    w.processor->selectProgram ({ 2, 4, 7 });
    w.editor->tick();

    ASSERT_EQ (w.boxes.size(), 1u);
    EXPECT_EQ (w.boxes[0].getTitle(), "Stored files could not be read");
    const auto message = w.boxes[0].getMessage();
    for (const auto& f : { settings, songs, program })
    {
        EXPECT_TRUE (message.contains ("\"" + f.getFullPathName() + "\"")) << message;
        EXPECT_TRUE (message.contains ("\"" + f.getFullPathName() + ".unreadable\"")) << message;
    }
    EXPECT_EQ (w.boxes[0].getButtonText (0), "OK");

    // What the warning says the window shows is what it shows.
    const auto menu = testsupport::menuText (buildProgramMenu (readProgramMenuState (*w.processor)));
    for (const char* shown : { "C:58   Program", "No songs yet" })
    {
        EXPECT_TRUE (menu.contains (shown)) << shown << " in\n" << menu;
        EXPECT_TRUE (message.contains ("\"" + juce::String (shown) + "\"")) << message;
    }
    EXPECT_TRUE (message.contains ("Tavolin uses its default settings")) << message;

    // Read again and again: nothing more to tell.
    ProgramStore::names();
    w.processor->selectProgram ({ 2, 4, 7 });
    w.processor->settings->reload();
    for (int i = 0; i < 3; ++i)
        w.editor->tick();
    EXPECT_EQ (w.boxes.size(), 1u);
}

// Opening the program menu reads the stored files: a notice about one that cannot be read
// waits until the menu has closed (a menu stays above every window), then opens at once,
// and the window is drawn again where the menu was.
TEST (EditorNotices, ANoticeFoundByTheProgramMenuWaitsUntilTheMenuHasClosed)
{
    Window w ([] {});
    std::function<void (int)> closeMenu;
    w.editor->seams.showMenu = [&] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
    {
        closeMenu = std::move (done);
    };
    w.editor->shareSeams();
    w.editor->tick();
    ASSERT_TRUE (w.boxes.empty());

    // Written after the window opened: only the menu reads them.
    write (ProgramStore::fileFor ({ 0, 1, 1 }), "<CorradoProgram name=\"Ballad");
    write (ProgramStore::folder().getChildFile ("Song List.xml"), "");
    w.editor->setVisible (true); // a hidden window asks for no repaint
    auto& repaints = editortest::RepaintLog::installOn (*w.editor);
    w.editor->showProgramMenu (w.editor->getScreenBounds().withHeight (20));
    ASSERT_TRUE (closeMenu != nullptr);
    for (int i = 0; i < 3; ++i)
        w.editor->tick();
    EXPECT_TRUE (w.boxes.empty()) << "no notice under the open menu";

    repaints.areas.clear();
    closeMenu (0);
    ASSERT_EQ (w.boxes.size(), 1u) << "told as the menu closes";
    const auto message = w.boxes[0].getMessage();
    EXPECT_TRUE (message.contains ("\"A:22   Program\"")) << message;
    EXPECT_TRUE (message.contains ("\"No songs yet\"")) << message;
    const bool wholeWindow = std::any_of (repaints.areas.begin(), repaints.areas.end(),
                                          [&] (const auto& a) { return a.contains (w.editor->getLocalBounds()); });
    EXPECT_TRUE (wholeWindow) << "what the menu covered is drawn again";
    w.editor->tick();
    EXPECT_EQ (w.boxes.size(), 1u);
}

// A slot whose file cannot be read is told, listed, shown, offered to Store and to Delete
// as that file, and once deleted it is an empty slot everywhere.
TEST (EditorNotices, ADamagedProgramIsShownForWhatItIsEverywhere)
{
    juce::File program;
    Window w ([&] { program = write (ProgramStore::fileFor ({ 0, 1, 1 }), "<CorradoProgram name=\"Ballad"); });
    std::vector<std::function<void (int)>> answers;
    w.editor->seams.showMessageBox = [&] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
    {
        w.boxes.push_back (o);
        answers.push_back (std::move (done));
    };
    std::function<void (int)> choose;
    w.editor->seams.showMenu = [&] (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> done)
    {
        choose = std::move (done);
    };
    w.editor->shareSeams();
    const juce::String shown ("Program");

    w.processor->selectProgram ({ 0, 1, 1 });
    w.editor->tick();
    ASSERT_EQ (w.boxes.size(), 1u);
    EXPECT_TRUE (w.boxes[0].getMessage().contains ("lists it as \"A:22   " + shown + "\"")) << w.boxes[0].getMessage();
    EXPECT_TRUE (w.boxes[0].getMessage().contains ("Storing into A:22 replaces it, and Delete A:22 removes it."));

    const auto menu = testsupport::menuText (buildProgramMenu (readProgramMenuState (*w.processor)));
    EXPECT_TRUE (menu.contains ("10 A:22   " + shown + " [x]\n")) << menu;
    EXPECT_TRUE (menu.contains ("20001 Store to A:22  (replaces \"" + shown + "\")\n")) << menu;
    EXPECT_TRUE (menu.contains ("20004 Delete A:22\n")) << menu;
    EXPECT_EQ (w.editor->programButton.getButtonText(), "A:22  " + shown);
    EXPECT_EQ (vavovpanel::detail::headerName (false, {}, w.processor->programName, w.processor->programStored, false,
                                               w.processor->slotUnreadable),
               shown);

    w.editor->showProgramMenu ({ 0, 0, 100, 20 });
    ASSERT_TRUE (choose != nullptr);
    choose (programDelete);
    ASSERT_EQ (w.boxes.size(), 2u);
    EXPECT_EQ (w.boxes[1].getTitle(), "Delete A:22?");
    EXPECT_EQ (w.boxes[1].getMessage(), "\"" + shown + "\" will be deleted. This can't be undone.");
    answers[1] (1);
    EXPECT_FALSE (program.exists());
    w.editor->tick();
    EXPECT_EQ (w.editor->programButton.getButtonText(), "A:22  (empty)");
    const auto after = testsupport::menuText (buildProgramMenu (readProgramMenuState (*w.processor)));
    EXPECT_TRUE (after.contains ("10 A:22   - empty - [x]\n")) << after;
    EXPECT_TRUE (after.contains ("20004 Delete A:22 (off)\n")) << after;
}

// A host restores a state saved on an empty slot after a damaged slot was chosen: the
// restored slot is shown and offered as the empty slot it was, in either window, whether
// the host restores on the message thread or on a thread of its own.
TEST (EditorNotices, ARestoreOverADamagedSlotShowsTheRestoredSlotAsEmpty)
{
    for (const bool hostThread : { false, true })
    {
        SCOPED_TRACE (hostThread ? "restored on a host thread" : "restored on the message thread");
        Window w ([] { write (ProgramStore::fileFor ({ 0, 1, 1 }), "<CorradoProgram name=\"Ballad"); });
        w.processor->stopTimer();
        w.processor->selectProgram ({ 0, 1, 2 });
        juce::MemoryBlock onEmptySlot;
        w.processor->getStateInformation (onEmptySlot);

        w.processor->selectProgram ({ 0, 1, 1 });
        w.editor->tick();
        ASSERT_EQ (w.editor->programButton.getButtonText(), "A:22  Program");
        if (hostThread)
        {
            std::thread host ([&] { w.processor->setStateInformation (onEmptySlot.getData(), (int) onEmptySlot.getSize()); });
            host.join();
        }
        else
        {
            w.processor->setStateInformation (onEmptySlot.getData(), (int) onEmptySlot.getSize());
        }
        // The program state reaches the instance through the message thread.
        ASSERT_TRUE (testsupport::waitFor ([&] { return w.processor->currentLocation == (ProgramLocation { 0, 1, 2 }); }));
        w.editor->tick();

        EXPECT_EQ (w.editor->programButton.getButtonText(), "A:23  (empty)");
        EXPECT_EQ (vavovpanel::detail::headerName (false, {}, w.processor->programName, w.processor->programStored, false,
                                                   w.processor->slotUnreadable),
                   "(empty)");
        const auto menu = testsupport::menuText (buildProgramMenu (readProgramMenuState (*w.processor)));
        EXPECT_TRUE (menu.contains ("20004 Delete A:23 (off)\n")) << menu;
        EXPECT_TRUE (menu.contains ("10 A:22   Program\n")) << "the damaged slot is still listed as such\n" << menu;
    }
}

// A settings file that leads to a FIFO and a program file far too large to copy: the
// warning says what each is and what became of it.
TEST (EditorNotices, AFileThatIsNoFileOrTooLargeIsToldForWhatItIs)
{
    juce::File settings, program;
    Window w ([&]
    {
        settings = tvlpaths::userFolder().getChildFile ("Tavolin.settings");
        settings.getParentDirectory().createDirectory();
        const auto fifo = tvlpaths::userFolder().getSiblingFile ("pipe");
        ASSERT_TRUE (testsupport::makeFifo (fifo));
        ASSERT_TRUE (fifo.createSymbolicLink (settings, false));
        program = write (ProgramStore::fileFor ({ 2, 4, 7 }), "<CorradoProgram name=\"Ballad");
        ASSERT_EQ (::truncate (program.getFullPathName().toRawUTF8(), 40 << 20), 0);
    });
    w.processor->selectProgram ({ 2, 4, 7 });
    w.editor->tick();

    ASSERT_EQ (w.boxes.size(), 1u);
    const auto message = w.boxes[0].getMessage();
    EXPECT_TRUE (message.contains ("\"" + settings.getFullPathName() + "\"")) << message;
    EXPECT_TRUE (message.contains (" It is not an ordinary file (it is a folder, a device, a pipe or a socket), "
                                   "so nothing is saved into it.")) << message;
    EXPECT_TRUE (message.contains (" It is far larger than Tavolin ever writes, so it is moved aside to \""
                                   + program.getFullPathName() + ".unreadable\" instead of being copied.")) << message;
}

TEST (EditorNotices, TheWarningsTextForOneFileAndForMany)
{
    testsupport::TempHome home;
    const auto program = write (ProgramStore::fileFor ({ 0, 0, 0 }), "x");
    const auto empty = write (ProgramStore::fileFor ({ 0, 0, 1 }), "");
    const auto uncopied = write (ProgramStore::fileFor ({ 0, 0, 2 }), "y");
    const auto songs = write (ProgramStore::folder().getChildFile ("Song List.xml"), "z");
    const auto settings = write (tvlpaths::userFolder().getChildFile ("Tavolin.settings"), "w");
    using unreadablefiles::Kind;
    using unreadablefiles::Finding;
    const auto copy = program.getSiblingFile ("11.crprog.unreadable");
    const auto songsCopy = songs.getSiblingFile ("Song List.xml.unreadable");
    const auto quoted = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };

    struct Case
    {
        const char* what;
        unreadablefiles::Report report;
        juce::String text;
    };
    const Case cases[] = {
        { "a damaged program, copied", { Kind::program, program, copy, 0 },
          "The program file " + quoted (program) + " could not be read. The program menu lists it as \"A:11   Program\"; "
          "choosing it keeps the sounds and settings you have. A copy of it is kept as " + quoted (copy) + ". "
          "Storing into A:11 replaces it, and Delete A:11 removes it." },
        { "an empty program file", { Kind::program, empty, {}, 1 },
          "The program file " + quoted (empty) + " is empty. The program menu lists it as \"A:12   Program\"; "
          "choosing it keeps the sounds and settings you have. Storing into A:12 replaces it, and Delete A:12 removes it." },
        { "a damaged program that could not be copied", { Kind::program, uncopied, {}, 2 },
          "The program file " + quoted (uncopied) + " could not be read. The program menu lists it as \"A:13   Program\"; "
          "choosing it keeps the sounds and settings you have. No copy of it could be made, so it is left as it is: "
          "storing into A:13 will not replace it." },
        { "a damaged song list, copied", { Kind::songList, songs, songsCopy },
          "The song list " + quoted (songs) + " could not be read, so the Song List menu shows \"No songs yet\". "
          "A copy of it is kept as " + quoted (songsCopy) + "." },
        { "a damaged song list that could not be copied", { Kind::songList, songs, {} },
          "The song list " + quoted (songs) + " could not be read, so the Song List menu shows \"No songs yet\". "
          "No copy of it could be made, so it is left as it is: changes to the song list will not replace it." },
        { "damaged settings that could not be copied", { Kind::settings, settings, {} },
          "The settings file " + quoted (settings) + " could not be read, so Tavolin uses its default settings: "
          "no added sound folders, MIDI assignments or favourites, and the Dark skin. No copy of it could be made, so it "
          "is left as it is: settings you change are not saved over it." },
        { "a huge program that could not be moved aside", { Kind::program, uncopied, {}, 2, Finding::tooLarge },
          "The program file " + quoted (uncopied) + " could not be read. The program menu lists it as \"A:13   Program\"; "
          "choosing it keeps the sounds and settings you have. It is far larger than Tavolin ever writes and could not be "
          "moved aside, so it is not written over." },
        { "a huge program, moved aside: its slot is empty", { Kind::program, uncopied, copy, 2, Finding::tooLarge },
          "The program file " + quoted (uncopied) + " could not be read. The program menu lists it as \"A:13   - empty -\"; "
          "choosing it keeps the sounds and settings you have. It is far larger than Tavolin ever writes, so it is moved "
          "aside to " + quoted (copy) + " instead of being copied." },
        { "a pipe in a program's place: the slot lists as empty", { Kind::program, empty, {}, 1, Finding::notAFile },
          "The program file " + quoted (empty) + " could not be read. The program menu lists it as \"A:12   - empty -\"; "
          "choosing it keeps the sounds and settings you have. It is not an ordinary file (it is a folder, a device, a "
          "pipe or a socket), so nothing is saved into it." },
        { "a pipe in place of the settings, which reads as empty", { Kind::settings, empty, {}, -1, Finding::notAFile },
          "The settings file " + quoted (empty) + " could not be read, so Tavolin uses its default settings: "
          "no added sound folders, MIDI assignments or favourites, and the Dark skin. It is not an ordinary file (it is a "
          "folder, a device, a pipe or a socket), so nothing is saved into it." },
    };
    for (const auto& c : cases)
    {
        const auto notice = CorradoEditor::unreadableNotice ({ c.report });
        EXPECT_EQ (notice.first, "A stored file could not be read") << c.what;
        EXPECT_EQ (notice.second, c.text) << c.what;
    }

    const auto named = [] (const juce::String& text)
    {
        int n = 0;
        for (int at = text.indexOf ("The program file"); at >= 0; at = text.indexOf (at + 1, "The program file"))
            ++n;
        return n;
    };
    const unreadablefiles::Report copied { Kind::program, program, copy, 0 };
    const auto six = CorradoEditor::unreadableNotice (std::vector<unreadablefiles::Report> (6, copied));
    EXPECT_EQ (six.first, "Stored files could not be read");
    EXPECT_EQ (named (six.second), 6) << "one more than five is named rather than counted";

    const auto eight = CorradoEditor::unreadableNotice (std::vector<unreadablefiles::Report> (8, copied)).second;
    EXPECT_EQ (named (eight), 5);
    EXPECT_TRUE (eight.endsWith ("\n\n3 more stored files could not be read. A copy of each is kept in the same folder, with "
                                 "\".unreadable\" added to its name.")) << eight;

    std::vector<unreadablefiles::Report> mixed (6, copied);
    mixed.push_back ({ Kind::program, empty, {}, 1 });
    mixed.push_back ({ Kind::program, uncopied, {}, 2 });
    const auto some = CorradoEditor::unreadableNotice (mixed).second;
    EXPECT_TRUE (some.endsWith ("\n\n3 more stored files could not be read. 1 of them is copied in the same folder, with "
                                "\".unreadable\" added to the name; 1 is empty; 1 could not be kept and is left as it is."))
        << some;

    std::vector<unreadablefiles::Report> others (5, copied);
    others.push_back ({ Kind::program, program, copy, 0, Finding::tooLarge });
    others.push_back ({ Kind::settings, empty, {}, -1, Finding::notAFile });
    others.push_back ({ Kind::songList, songs, {}, -1, Finding::notAFile });
    const auto told = CorradoEditor::unreadableNotice (others).second;
    EXPECT_TRUE (told.endsWith ("\n\n3 more stored files could not be read. 1 is too large to copy and is moved aside, with "
                                "\".unreadable\" added to the name; 2 are not an ordinary file.")) << told;
}

// A sound folder of more entries than a walk looks at: the window names it once (not the
// folder searched whole beside it), and says how to split it.
TEST (EditorNotices, ASoundFolderSearchedOnlyInPartIsToldOnce)
{
    testsupport::TempFolder big, small;
    for (int d = 0; d < 10; ++d)
        ASSERT_TRUE (big.file ("d" + juce::String (d)).createDirectory());
    for (int i = 0; i <= 50000; ++i)
    {
        ASSERT_TRUE (testsupport::makeEmptyFile (big.file ("d" + juce::String (i % 10) + "/P" + juce::String (i) + ".npno")));
    }
    write (small.file ("Grand.npno"), "x");
    Window w ([&] { tvlsettings::shared()->setValue ("soundFolders", big.folder().getFullPathName() + "\n" + small.folder().getFullPathName()); });
    ASSERT_TRUE (testsupport::pollUntil ([&] { return w.processor->soundWalks() >= 2; }));
    EXPECT_LT (w.processor->knownPianos().size(), 50002);
    w.editor->tick();

    ASSERT_EQ (w.boxes.size(), 1u);
    EXPECT_EQ (w.boxes[0].getTitle(), "A sound folder was searched only in part");
    const auto message = w.boxes[0].getMessage();
    EXPECT_EQ (message, "Only the first 50,000 files and folders in \"" + big.folder().getFullPathName()
                        + "\" were searched, so some of its sounds are missing.\n\nSplit it into folders of fewer than 50,000 "
                          "files and folders, and add those as sound folders (Settings > Add Sound Folder...) in its place.");

    // Further ticks and windows of the same instrument tell nothing more (the box above
    // already came after both lists had walked the folder).
    w.editor->tick();
    w.editor = std::make_unique<CorradoEditor> (*w.processor);
    w.editor->seams.showMessageBox = [&w] (const juce::MessageBoxOptions& o, std::function<void (int)>) { w.boxes.push_back (o); };
    w.editor->tick();
    EXPECT_EQ (w.boxes.size(), 1u);
}

// The texts for several folders.
TEST (EditorNotices, TheTextForSeveralFoldersSearchedOnlyInPart)
{
    const auto notice = CorradoEditor::cutShortNotice ({ juce::File ("/Volumes/Library"), juce::File ("/home/me/Samples") });
    EXPECT_EQ (notice.first, "Sound folders were searched only in part");
    EXPECT_EQ (notice.second, "Only the first 50,000 files and folders in \"/Volumes/Library\" were searched, so some of its sounds are missing.\n\n"
                              "Only the first 50,000 files and folders in \"/home/me/Samples\" were searched, so some of its sounds are missing.\n\n"
                              "Split each of them into folders of fewer than 50,000 files and folders, and add those as sound folders "
                              "(Settings > Add Sound Folder...) in their place.");
}

// The window opens with the lists as they are, however long a walk of the sound folders
// takes, and takes the new list once that walk has ended.
TEST (EditorNotices, TheWindowOpensWithoutWaitingForAWalkAndFollowsItsEnd)
{
    testsupport::TempHome home;
    auto processor = std::make_unique<CorradoProcessor>();
    ASSERT_TRUE (testsupport::pollUntil ([&] { return processor->soundWalks() >= 2; })) << "the walks asked for ahead end";
    write (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno"), "x");

    const auto walks = processor->soundWalks();
    auto editor = std::make_unique<CorradoEditor> (*processor);
    EXPECT_TRUE (editor->pianoScreen.items.empty()) << "the list of the walk before, not waited for";
    ASSERT_TRUE (testsupport::pollUntil ([&] { return processor->soundWalks() != walks; }));
    editor->tick();
    ASSERT_EQ (editor->pianoScreen.items.size(), 1u);
    EXPECT_EQ (editor->pianoScreen.items[0].name, "Grand");
    editor.reset();
}
