// What the tests of an instance's whole life share: how many rounds they run, and the
// instances' own threads left in the process.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace testsupport
{
// Rounds of a life test: TAVOLIN_LIFE_ROUNDS when set (the sanitizer script runs many),
// else the short form's.
inline int lifeRounds (int shortForm)
{
    if (const char* n = std::getenv ("TAVOLIN_LIFE_ROUNDS"))
        return juce::jmax (1, juce::String (n).getIntValue());
    return shortForm;
}

// The instances' own threads still running in this process (loaders, walks, pad disk,
// settings writer), by the names the system keeps of them.
inline int instanceThreads()
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString();
        count += name.startsWith ("Tavolin") || name.startsWith ("settings writer") ? 1 : 0;
    }
    return count;
}
} // namespace testsupport
