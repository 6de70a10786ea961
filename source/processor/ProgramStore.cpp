// The stored programs, one file per slot.
#include "processor/ProgramStore.h"

#include "files/GuardedXml.h"
#include "files/RegularFile.h"
#include "files/SafeSave.h"
#include "processor/UnreadableFiles.h"
#include "processor/UserFolder.h"

#include <algorithm>

namespace ProgramStore
{
namespace
{
const char* const kRootTag = "CorradoProgram";
const char* const kExtension = ".crprog";

juce::File bankFolder (int bank)
{
    return folder().getChildFile (juce::String::charToString ((juce::juce_wchar) ('A' + bank)));
}

std::unique_ptr<juce::XmlElement> parseProgram (const juce::File& file)
{
    auto xml = guardedxml::parseFile (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kRootTag))
        return nullptr;
    return xml;
}

// Bytes that read as a program file.
bool readsAsProgram (const juce::MemoryBlock& bytes)
{
    const auto xml = guardedxml::parse (bytes.getData(), bytes.getSize());
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (kRootTag);
}

// True when the slot's file is a regular file; a FIFO, a device or a folder in its place
// is never opened, and the window is told of it.
bool isSlotFile (const juce::File& file, ProgramLocation at)
{
    if (regularfile::isRegular (file))
        return true;
    if (regularfile::isThere (file))
        unreadablefiles::foundNotAFile (unreadablefiles::Kind::program, file, at.flatIndex());
    return false;
}

// The program of a slot's file; one that is there but does not read as a program is
// kept, and the window says so.
std::unique_ptr<juce::XmlElement> readSlot (const juce::File& file, ProgramLocation at, bool* unreadable)
{
    if (unreadable != nullptr)
        *unreadable = false;
    if (! isSlotFile (file, at))
        return nullptr;
    auto xml = parseProgram (file);
    if (xml == nullptr)
    {
        if (unreadable != nullptr)
            *unreadable = true;
        unreadablefiles::found (unreadablefiles::Kind::program, file, at.flatIndex(), readsAsProgram);
    }
    return xml;
}

bool isSlotDigit (juce::juce_wchar c) { return c >= '1' && c <= '8'; }
} // namespace

juce::File folder() { return tvlpaths::userFolder().getChildFile ("Programs"); }

juce::File fileFor (ProgramLocation location)
{
    const int bank = std::clamp (location.bank, 0, 7);
    const int page = std::clamp (location.page, 0, 7);
    const int slot = std::clamp (location.slot, 0, 7);
    return bankFolder (bank).getChildFile (juce::String (page + 1) + juce::String (slot + 1) + kExtension);
}

std::unique_ptr<juce::XmlElement> load (ProgramLocation location, bool* unreadable)
{
    return readSlot (fileFor (location), location, unreadable);
}

bool save (ProgramLocation location, const juce::XmlElement& program)
{
    const auto file = fileFor (location);
    file.getParentDirectory().createDirectory();
    // What the slot held must not vanish because it could not be read.
    if (! unreadablefiles::mayWriteOver (unreadablefiles::Kind::program, file,
                                         [] (const juce::File& f) { return parseProgram (f) != nullptr; },
                                         location.flatIndex()))
        return false;
    return safesave::replaceWithXml (file, program);
}

std::map<unsigned int, juce::String> names()
{
    std::map<unsigned int, juce::String> result;

    for (int bank = 0; bank < 8; ++bank)
    {
        const auto dir = bankFolder (bank);
        if (! dir.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFiles))
        {
            const auto stem = entry.getFile().getFileNameWithoutExtension();
            if (stem.length() != 2 || ! isSlotDigit (stem[0]) || ! isSlotDigit (stem[1]))
                continue;

            // List only what load() finds: the slot's own file name, in the file
            // system's letter-case rule.
            const ProgramLocation at { bank, stem[0] - '1', stem[1] - '1' };
            const auto file = fileFor (at);
            if (! isSlotFile (file, at))
                continue; // missing, or a FIFO or device that must not be opened

            const auto index = (unsigned int) at.flatIndex();
            juce::String name ("Program");
            if (auto xml = readSlot (file, at, nullptr))
                name = xml->getStringAttribute ("name", "Program");
            result[index] = name;
        }
    }
    return result;
}
} // namespace ProgramStore
