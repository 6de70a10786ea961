// What the window tells without being asked: new sound lists after a walk of the sound
// folders, and stored files that could not be read.
#include "editor/CorradoEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
// The most files one warning names; more are counted.
constexpr size_t kNamedFiles = 5;

juce::String quoted (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; }

// An empty file has nothing to read and nothing to keep.
bool isEmpty (const unreadablefiles::Report& r) { return r.copy == juce::File() && r.file.getSize() == 0; }

// What the window shows in the file's place, and what became of the file: one paragraph.
juce::String paragraph (const unreadablefiles::Report& r)
{
    const bool empty = isEmpty (r);
    const juce::String what (empty ? " is empty" : " could not be read");
    const auto slot = ProgramLocation::fromFlatIndex (r.programIndex).label();
    juce::String text, notCopied;
    switch (r.kind)
    {
        case unreadablefiles::Kind::program:
            text = "The program file " + quoted (r.file) + what + ". The program menu lists it as \"" + slot
                 + "   Program\"; choosing it keeps the sounds and settings you have.";
            notCopied = "No copy of it could be made, so it is left as it is: storing into " + slot + " will not replace it.";
            break;
        case unreadablefiles::Kind::songList:
            text = "The song list " + quoted (r.file) + what + ", so the Song List menu shows \"No songs yet\".";
            notCopied = "No copy of it could be made, so it is left as it is: changes to the song list will not replace it.";
            break;
        case unreadablefiles::Kind::settings:
            text = "The settings file " + quoted (r.file) + what
                 + ", so Tavolin uses its default settings: no added sound folders, MIDI assignments or favourites, and the Dark skin.";
            notCopied = "No copy of it could be made.";
            break;
    }
    if (r.copy != juce::File())
        text << " A copy of it is kept as " << quoted (r.copy) << ".";
    else if (! empty)
        text << " " << notCopied;
    return text;
}

// The files past those named (two or more), counted by what became of them.
juce::String theRest (const std::vector<unreadablefiles::Report>& reports, size_t from)
{
    size_t copied = 0, empty = 0;
    for (size_t i = from; i < reports.size(); ++i)
    {
        copied += reports[i].copy != juce::File() ? 1 : 0;
        empty += isEmpty (reports[i]) ? 1 : 0;
    }
    const size_t rest = reports.size() - from, notCopied = rest - copied - empty;
    const auto number = [] (size_t n) { return juce::String ((int) n); };
    const auto is = [] (size_t n) { return juce::String (n == 1 ? " is" : " are"); };
    juce::String text (number (rest) + " more stored files could not be read.");
    if (copied == rest)
        return text + " A copy of each is kept in the same folder, with \".unreadable\" added to its name.";
    juce::StringArray parts;
    if (copied > 0)
        parts.add (number (copied) + " of them" + is (copied) + " copied in the same folder, with \".unreadable\" added to the name");
    if (empty > 0)
        parts.add (number (empty) + is (empty) + " empty");
    if (notCopied > 0)
        parts.add (number (notCopied) + " could not be copied");
    return text + " " + parts.joinIntoString ("; ") + ".";
}
} // namespace

std::pair<juce::String, juce::String> CorradoEditor::unreadableNotice (const std::vector<unreadablefiles::Report>& reports)
{
    // One file more than would be named is named too, rather than counted alone.
    const size_t named = reports.size() > kNamedFiles + 1 ? kNamedFiles : reports.size();
    juce::StringArray paragraphs;
    for (size_t i = 0; i < named; ++i)
        paragraphs.add (paragraph (reports[i]));
    if (named < reports.size())
        paragraphs.add (theRest (reports, named));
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
