// What the window tells unasked: stored files that could not be read, once each, and the
// sound lists a walk of the sound folders brought after the window opened.
#include "EditorRig.h"

#include "processor/ProgramStore.h"
#include "processor/SongStore.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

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
    using unreadablefiles::Kind;
    const auto copy = program.getSiblingFile ("11.crprog.unreadable");

    const auto one = CorradoEditor::unreadableNotice ({ { Kind::program, program, copy, 0 } });
    EXPECT_EQ (one.first, "A stored file could not be read");
    EXPECT_EQ (one.second, "The program file \"" + program.getFullPathName() + "\" could not be read, so its slot A:11 "
                           "shows as empty. A copy of it is kept as \"" + copy.getFullPathName() + "\".");
    EXPECT_TRUE (CorradoEditor::unreadableNotice ({ { Kind::program, empty, {}, 1 } }).second.endsWith (" It is empty."));
    EXPECT_TRUE (CorradoEditor::unreadableNotice ({ { Kind::program, uncopied, {}, 2 } }).second
                     .endsWith (" No copy of it could be made, so it is not written over."));
    EXPECT_TRUE (CorradoEditor::unreadableNotice ({ { Kind::program, uncopied, {}, 2, unreadablefiles::Finding::tooLarge } }).second
                     .endsWith (" It is far larger than Tavolin ever writes and could not be moved aside, so it is not written over."));

    std::vector<unreadablefiles::Report> many (8, { Kind::program, program, copy, 0 });
    const auto text = CorradoEditor::unreadableNotice (many).second;
    int named = 0;
    for (int at = text.indexOf ("could not be read"); at >= 0; at = text.indexOf (at + 1, "could not be read"))
        ++named;
    EXPECT_EQ (named, 5) << "five files named, then a count";
    EXPECT_TRUE (text.endsWith ("And 3 more, each copied beside it with \".unreadable\" added to its name.")) << text;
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
