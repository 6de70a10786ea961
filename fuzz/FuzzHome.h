// A fuzzing process's own user folder, fresh and removed when it exits.
#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>

// The user folder of a fuzzing process: HOME points at a fresh temporary folder, removed
// when the process exits, so that nothing a target writes reaches a real user folder.
// The calling thread becomes the message thread.
namespace fuzzhome
{
inline const juce::File& folder()
{
    static const struct Home
    {
        juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("tavolin-fuzz-home", {}, false);
        Home()
        {
            root.createDirectory();
            ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
            juce::MessageManager::getInstance();
        }
        ~Home() { root.deleteRecursively(); }
    } home;
    return home.root;
}

// Writes the input as the file, with a new time stamp so that no cache takes it for the last one.
inline bool writeInput (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    static std::int64_t stamp = 1000000;
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size))
        return false;
    file.setLastModificationTime (juce::Time (stamp += 1000));
    return true;
}
} // namespace fuzzhome
