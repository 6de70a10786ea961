// What the window tells unasked: stored files that could not be read, once each, and the
// sound lists a walk of the sound folders brought after the window opened.
#include "EditorRig.h"

#include "processor/ProgramStore.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE (message.contains ("slot C:58 shows as empty")) << message;
    EXPECT_TRUE (message.contains ("settings are back to their defaults")) << message;
    EXPECT_TRUE (message.contains ("shows no songs")) << message;
    EXPECT_EQ (w.boxes[0].getButtonText (0), "OK");

    // Read again and again: nothing more to tell.
    ProgramStore::names();
    w.processor->selectProgram ({ 2, 4, 7 });
    w.processor->settings->reload();
    for (int i = 0; i < 3; ++i)
        w.editor->tick();
    EXPECT_EQ (w.boxes.size(), 1u);
}

TEST (EditorNotices, TheWarningsTextForOneFileAndForMany)
{
    testsupport::TempHome home;
    const auto program = write (ProgramStore::fileFor ({ 0, 0, 0 }), "x");
    const auto empty = write (ProgramStore::fileFor ({ 0, 0, 1 }), "");
    const auto uncopied = write (ProgramStore::fileFor ({ 0, 0, 2 }), "y");
    using unreadablefiles::Kind;
    const auto copy = program.getSiblingFile ("11.crprog.unreadable");

    const auto one = CorradoEditor::unreadableNotice ({ { Kind::program, program, copy, 0 } });
    EXPECT_EQ (one.first, "A stored file could not be read");
    EXPECT_EQ (one.second, "The program file \"" + program.getFullPathName() + "\" could not be read, so its slot A:11 "
                           "shows as empty. A copy of it is kept as \"" + copy.getFullPathName() + "\".");
    EXPECT_TRUE (CorradoEditor::unreadableNotice ({ { Kind::program, empty, {}, 1 } }).second.endsWith (" It is empty."));
    EXPECT_TRUE (CorradoEditor::unreadableNotice ({ { Kind::program, uncopied, {}, 2 } }).second
                     .endsWith (" No copy of it could be made, so it is not written over."));

    std::vector<unreadablefiles::Report> many (8, { Kind::program, program, copy, 0 });
    const auto text = CorradoEditor::unreadableNotice (many).second;
    int named = 0;
    for (int at = text.indexOf ("could not be read"); at >= 0; at = text.indexOf (at + 1, "could not be read"))
        ++named;
    EXPECT_EQ (named, 5) << "five files named, then a count";
    EXPECT_TRUE (text.endsWith ("And 3 more, each copied beside it with \".unreadable\" added to its name.")) << text;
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
        const int fd = ::open (big.file ("d" + juce::String (i % 10) + "/P" + juce::String (i) + ".npno").getFullPathName().toRawUTF8(),
                               O_CREAT | O_WRONLY, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
    write (small.file ("Grand.npno"), "x");
    Window w ([&] { tvlsettings::shared()->setValue ("soundFolders", big.folder().getFullPathName() + "\n" + small.folder().getFullPathName()); });
    for (int i = 0; i < 20000 && w.processor->soundWalks() < 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_GE (w.processor->soundWalks(), 2u);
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
    for (int i = 0; i < 2000 && processor->soundWalks() < 2; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_GE (processor->soundWalks(), 2u) << "the walks asked for ahead have ended";
    write (tvlpaths::userFolder().getChildFile ("Pianos/Grand.npno"), "x");

    const auto walks = processor->soundWalks();
    auto editor = std::make_unique<CorradoEditor> (*processor);
    EXPECT_TRUE (editor->pianoScreen.items.empty()) << "the list of the walk before, not waited for";
    for (int i = 0; i < 5000 && processor->soundWalks() == walks; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    editor->tick();
    ASSERT_EQ (editor->pianoScreen.items.size(), 1u);
    EXPECT_EQ (editor->pianoScreen.items[0].name, "Grand");
    editor.reset();
}
