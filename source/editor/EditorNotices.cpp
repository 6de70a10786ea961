// What the window tells without being asked: new sound lists after a walk of the sound
// folders, sound folders searched only in part, and stored files that could not be read.
#include "editor/CorradoEditor.h"

#include "files/FolderWalk.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramStore.h"

namespace
{
// The most files one warning names; more are counted.
constexpr size_t kNamedFiles = 5;

juce::String quoted (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; }

// An empty file has nothing to read and nothing to keep (a pipe or a device in a file's
// place reads as empty too, but is told for what it is).
bool isEmpty (const unreadablefiles::Report& r)
{
    // The size is asked of the disk at the moment of the call, not taken from the report. The
    // finding comes first, so a file told as a folder, pipe or device is not taken for an empty
    // one.
    return r.finding == unreadablefiles::Finding::damaged && r.copy == juce::File() && r.file.getSize() == 0;
}

// Here the copy's path is the new place of the file itself, not of a second file. Both users test
// this before the plain "has a copy" case, which would otherwise claim the file too.
bool movedAside (const unreadablefiles::Report& r)
{
    return r.finding == unreadablefiles::Finding::tooLarge && r.copy != juce::File();
}

// 50000 as "50,000".
juce::String withThousands (std::size_t n)
{
    // Commas go in from the right, so each insertion leaves the positions still to come unchanged.
    // 1234567 has seven digits: at 4 it becomes "1234,567", at 1 "1,234,567", then the loop ends.
    // Three digits or fewer start at 0 or below and stay as they are.
    auto text = juce::String ((juce::int64) n);
    for (int at = text.length() - 3; at > 0; at -= 3)
        text = text.substring (0, at) + "," + text.substring (at);
    return text;
}

// What the window shows in the file's place, and what became of the file: one paragraph.
juce::String paragraph (const unreadablefiles::Report& r)
{
    // Asked once, so the opening words and the closing sentence agree even if the file changes on
    // disk meanwhile.
    const bool empty = isEmpty (r);
    const juce::String what (empty ? " is empty" : " could not be read");
    const auto slot = ProgramLocation::fromFlatIndex (r.programIndex).label();
    // A kind that leaves "replaced" blank adds nothing where it is appended below; only a program
    // has a slot to store into or delete.
    juce::String text, notCopied, replaced;
    switch (r.kind)
    {
        case unreadablefiles::Kind::program:
        {
            // The menu lists what the slot holds now: the file, or nothing once it was moved
            // aside or when it is no file at all.
            const bool inSlot = r.finding != unreadablefiles::Finding::notAFile && ! movedAside (r);
            text = "The program file " + quoted (r.file) + what + ". The program menu lists it as \"" + slot + "   "
                 + (inSlot ? ProgramStore::unreadableName() : juce::String ("- empty -"))
                 + "\"; choosing it keeps the sounds and settings you have.";
            notCopied = "No copy of it could be made, so it is left as it is: storing into " + slot + " will not replace it.";
            replaced = " Storing into " + slot + " replaces it, and Delete " + slot + " removes it.";
            break;
        }
        case unreadablefiles::Kind::songList:
            text = "The song list " + quoted (r.file) + what + ", so the Song List menu shows \"No songs yet\".";
            notCopied = "No copy of it could be made, so it is left as it is: changes to the song list will not replace it.";
            break;
        case unreadablefiles::Kind::settings:
            text = "The settings file " + quoted (r.file) + what
                 + ", so Tavolin uses its default settings: no added sound folders, MIDI assignments or favourites, and the Dark skin.";
            notCopied = "No copy of it could be made, so it is left as it is: settings you change are not saved over it.";
            break;
        case unreadablefiles::Kind::appSettings:
            text = "The Standalone app's own settings file " + quoted (r.file) + what
                 + ", so the app starts with its default window place and audio set-up, without the last session. "
                   "Sound folders, MIDI assignments, favourites and the skin are kept in Tavolin's other settings file "
                   "and are not affected.";
            notCopied = "No copy of it could be made, so it is left as it is: the window place and audio set-up are not "
                        "saved over it.";
            break;
    }
    // The order matters. Things that are no ordinary file go first, whatever else the report
    // holds, and a file moved aside goes before the test for a copy, or it would be told as
    // copied. The last branch is left for empty files, which have no copy and need none.
    if (r.finding == unreadablefiles::Finding::notAFile)
        text << " It is not an ordinary file (it is a folder, a device, a pipe or a socket), so nothing is saved into it.";
    else if (r.finding == unreadablefiles::Finding::unreachable)
        text << " The system cannot follow its name to a file (it leads through too many links, or through a folder that "
                "may not be searched), so nothing is saved into it.";
    else if (movedAside (r))
        text << " It is far larger than Tavolin ever writes, so it is moved aside to " << quoted (r.copy)
             << " instead of being copied.";
    else if (r.finding == unreadablefiles::Finding::tooLarge)
        text << " It is far larger than Tavolin ever writes and could not be moved aside, so it is not written over.";
    else if (r.copy != juce::File())
        text << " A copy of it is kept as " << quoted (r.copy) << "." << replaced;
    else if (! empty)
        text << " " << notCopied;
    else
        text << replaced;
    return text;
}

// The files past those named (two or more), counted by what became of them.
juce::String theRest (const std::vector<unreadablefiles::Report>& reports, size_t from)
{
    // The tests form one chain, so a report adds to one counter at most. That keeps the
    // subtraction below from going under zero, which would wrap round in an unsigned type.
    size_t copied = 0, moved = 0, empty = 0, notFiles = 0;
    for (size_t i = from; i < reports.size(); ++i)
    {
        const auto& r = reports[i];
        if (movedAside (r))
            ++moved;
        else if (r.copy != juce::File())
            ++copied;
        else if (isEmpty (r))
            ++empty;
        else if (r.finding == unreadablefiles::Finding::notAFile || r.finding == unreadablefiles::Finding::unreachable)
            ++notFiles;
    }
    // What no counter took could be neither copied nor moved. With 9 reports and 5 named, the rest
    // is 4; if 2 were copied and 1 is empty, 1 is not kept.
    const size_t rest = reports.size() - from, notKept = rest - copied - moved - empty - notFiles;
    const auto number = [] (size_t n) { return juce::String ((int) n); };
    const auto is = [] (size_t n) { return juce::String (n == 1 ? " is" : " are"); };
    juce::String text (number (rest) + " more stored files could not be read.");
    if (copied == rest)
        return text + " A copy of each is kept in the same folder, with \".unreadable\" added to its name.";
    // Only groups that have files get a part, so the sentence has no zero counts. The example
    // above reads "2 of them are copied ...; 1 is empty; 1 could not be kept and is left as it
    // is."
    juce::StringArray parts;
    if (copied > 0)
        parts.add (number (copied) + " of them" + is (copied) + " copied in the same folder, with \".unreadable\" added to the name");
    if (moved > 0)
        parts.add (number (moved) + is (moved) + " too large to copy and" + is (moved) + " moved aside, with \".unreadable\" added to the name");
    if (empty > 0)
        parts.add (number (empty) + is (empty) + " empty");
    if (notFiles > 0)
        parts.add (number (notFiles) + is (notFiles) + " not an ordinary file");
    if (notKept > 0)
        parts.add (number (notKept) + " could not be kept and" + (notKept == 1 ? juce::String (" is left as it is") : juce::String (" are left as they are")));
    return text + " " + parts.joinIntoString ("; ") + ".";
}
} // namespace

// Six reports are all named; seven give five named and two counted. So the closing count covers at
// least two files, and its plural wording holds.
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

// Runs on each timer tick, so an unchanged count returns before any screen is touched.
void CorradoEditor::followSoundWalks()
{
    const auto walks = processorRef.soundWalks();
    if (walks == shownSoundWalks)
        return;
    shownSoundWalks = walks;
    // The flag gets its earlier value back when the function ends, so it is false for these two
    // refreshes only.
    const juce::ScopedValueSetter<bool> noWaiting (screensWaitForWalks, false);
    pianoScreen.refresh (true);
    synthScreen.refresh (true);
}

// Gives one paragraph for each folder, then a single one of advice whose wording follows the
// number of folders.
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

// Keeps its own count apart from the one in followSoundWalks, which runs first in the same tick
// and has already taken over the new number. While a menu is open this is not called at all; the
// counts then still differ afterwards, and the notice comes once the menu has closed.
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
    // The count is read before the reports are taken. A report added between the two calls leaves
    // the stored count behind, so the next tick looks again; if that report was already told, the
    // list is empty and no box opens.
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
