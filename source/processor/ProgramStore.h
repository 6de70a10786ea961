// The stored programs, one file per slot.
#pragma once

#include "processor/ProgramLocation.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

// The stored programs: one XML file per slot under the user folder's "Programs",
// in a folder per bank letter, named by page and slot ("C/58.crprog"). Stateless:
// the store is the file system. Message thread.
namespace ProgramStore
{
// The "Programs" folder of the user folder.
juce::File folder();

// The file of a location, whether or not it exists. Bank, page and slot are clamped
// to 0..7, so no location can name a file outside the store.
juce::File fileFor (ProgramLocation location);

// The root element of the location's file when it parses and its root is
// "CorradoProgram" (any letter case); null otherwise. `unreadable`, when given, is set
// to whether the slot holds a regular file that does not read as a program.
std::unique_ptr<juce::XmlElement> load (ProgramLocation location, bool* unreadable = nullptr);

// Writes the program (through a temporary file that then replaces the target);
// false when it could not be written, the earlier file left as it was. A file there
// that does not read is kept first (unreadablefiles::mayWriteOver); one of which nothing
// can be kept, and a FIFO, a device or a folder in its place, are never written over.
bool save (ProgramLocation location, const juce::XmlElement& program);

// The first child with this tag in any letter case, as program and state readers
// look up "PARAMS" and "MORPHS"; null when there is none.
inline const juce::XmlElement* firstChildNamedIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

// Flat index -> program name for every program file present ("Program" for a file
// without a name or one that does not parse).
std::map<unsigned int, juce::String> names();

// What the window calls such a slot's program, wherever it names it (menus, display, notice):
// the name the program menu lists it under, so the display, Store and the notice agree with it.
inline juce::String unreadableName() { return "Program"; }

// The name the window shows for the current program: its own, or for an unstored slot
// without a name "(empty)", or the name above when the slot holds a file that does not read.
inline juce::String shownName (const juce::String& programName, bool stored, bool slotUnreadable)
{
    if (stored || programName.isNotEmpty())
        return programName;
    return slotUnreadable ? unreadableName() : juce::String ("(empty)");
}
} // namespace ProgramStore
