// What the window tells without being asked: new sound lists after a walk of the sound
// folders, sound folders searched only in part, and stored files that could not be read.
#include "editor/CorradoEditor.h"

#include "files/FolderWalk.h"
#include "processor/PluginProcessor.h"

namespace
{
// The most files one warning names; the rest are counted.
constexpr size_t kNamedFiles = 5;

juce::String quoted (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; }

// 50000 as "50,000".
juce::String withThousands (std::size_t n)
{
    auto text = juce::String ((juce::int64) n);
    for (int at = text.length() - 3; at > 0; at -= 3)
        text = text.substring (0, at) + "," + text.substring (at);
    return text;
}

juce::String paragraph (const unreadablefiles::Report& r)
{
    juce::String text;
    switch (r.kind)
    {
        case unreadablefiles::Kind::program:
            text = "The program file " + quoted (r.file) + " could not be read, so its slot "
                 + ProgramLocation::fromFlatIndex (r.programIndex).label() + " shows as empty.";
            break;
        case unreadablefiles::Kind::songList:
            text = "The song list " + quoted (r.file) + " could not be read, so it shows no songs.";
            break;
        case unreadablefiles::Kind::settings:
            text = "The settings file " + quoted (r.file)
                 + " could not be read, so the settings are back to their defaults.";
            break;
    }
    if (r.copy != juce::File())
        text << " A copy of it is kept as " << quoted (r.copy) << ".";
    else if (r.file.getSize() == 0)
        text << " It is empty.";
    else
        text << " No copy of it could be made, so it is not written over.";
    return text;
}
} // namespace

std::pair<juce::String, juce::String> CorradoEditor::unreadableNotice (const std::vector<unreadablefiles::Report>& reports)
{
    juce::StringArray paragraphs;
    for (size_t i = 0; i < reports.size() && i < kNamedFiles; ++i)
        paragraphs.add (paragraph (reports[i]));
    if (reports.size() > kNamedFiles)
        paragraphs.add ("And " + juce::String ((int) (reports.size() - kNamedFiles))
                        + " more, each copied beside it with \".unreadable\" added to its name.");
    return { reports.size() == 1 ? "A stored file could not be read" : "Stored files could not be read",
             paragraphs.joinIntoString ("\n\n") };
}

void CorradoEditor::followSoundWalks()
{
    const auto walks = processorRef.soundWalks();
    if (walks == shownSoundWalks)
        return;
    shownSoundWalks = walks;
    const juce::ScopedValueSetter<bool> noWaiting (screensWaitForWalks, false);
    pianoScreen.refresh (true);
    synthScreen.refresh (true);
}

std::pair<juce::String, juce::String> CorradoEditor::cutShortNotice (const juce::Array<juce::File>& folders)
{
    const auto bound = withThousands (folderwalk::defaultMaxEntries);
    juce::StringArray paragraphs;
    for (const auto& f : folders)
        paragraphs.add ("Only the first " + bound + " files and folders in " + quoted (f)
                        + " were searched, so some of its sounds are missing.");
    paragraphs.add (juce::String (folders.size() == 1 ? "Split it" : "Split each of them") + " into folders of fewer than "
                    + bound + " files and folders, and add those as sound folders (Settings > Add Sound Folder...) "
                    + (folders.size() == 1 ? "in its place." : "in their place."));
    return { folders.size() == 1 ? "A sound folder was searched only in part" : "Sound folders were searched only in part",
             paragraphs.joinIntoString ("\n\n") };
}

void CorradoEditor::tellCutShortFolders()
{
    // Looked for as the window opens and after each walk.
    const auto walks = processorRef.soundWalks();
    if (walks == cutShortWalks)
        return;
    cutShortWalks = walks;
    const auto folders = processorRef.takeCutShortFolders();
    if (folders.isEmpty())
        return;
    const auto notice = cutShortNotice (folders);
    launchMessageBox (uiseams::warningBox (notice.first, notice.second, this), nullptr);
}

void CorradoEditor::tellUnreadableFiles()
{
    const auto count = unreadablefiles::reportCount();
    if (count == shownUnreadable)
        return;
    shownUnreadable = count;
    const auto reports = unreadablefiles::takeNew();
    if (reports.empty())
        return;
    const auto notice = unreadableNotice (reports);
    launchMessageBox (uiseams::warningBox (notice.first, notice.second, this), nullptr);
}
