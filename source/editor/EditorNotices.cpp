// What the window tells without being asked: new sound lists after a walk of the sound
// folders, and stored files that could not be read.
#include "editor/CorradoEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
// The most files one warning names; the rest are counted.
constexpr size_t kNamedFiles = 5;

juce::String quoted (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; }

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
    if (r.finding == unreadablefiles::Finding::notAFile)
        text << " It is not an ordinary file (it is a folder, a device, a pipe or a socket), so nothing is saved into it.";
    else if (r.finding == unreadablefiles::Finding::tooLarge && r.copy != juce::File())
        text << " It is far larger than Tavolin ever writes, so it is moved aside to " << quoted (r.copy)
             << " instead of being copied.";
    else if (r.finding == unreadablefiles::Finding::tooLarge)
        text << " It is far larger than Tavolin ever writes and could not be moved aside, so it is not written over.";
    else if (r.copy != juce::File())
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
