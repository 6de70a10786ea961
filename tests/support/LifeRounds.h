// What the tests of an instance's whole life share: how many rounds they run, and the
// instances' own threads left in the process, kind by kind.
#pragma once

#include "support/HangGuard.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>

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

// The instances' own threads running in this process now, kind by kind, by the names the
// system shows for them ("Tavolin piano", "Tavolin walk" ...; the settings writer's
// "settings writer"): each kind with how many of it run, as "Tavolin walk: 1, Tavolin
// pads: 2"; empty when there is none.
inline juce::String instanceThreadsNow()
{
    std::map<juce::String, int> kinds;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trimEnd();
        if (name.startsWith ("Tavolin") || name == "settings writer")
            ++kinds[name];
    }
    juce::StringArray parts;
    for (const auto& [name, count] : kinds)
        parts.add (name + ": " + juce::String (count));
    return parts.joinIntoString (", ");
}

// The instances' threads left once every instance is deleted, kind by kind as above. A
// thread the framework has let go ends by itself a moment after its owner is gone, so the
// count waits for that, up to the hang guard; a thread still running then is left for good.
inline juce::String instanceThreadsLeft()
{
    pollUntil ([] { return instanceThreadsNow().isEmpty(); });
    return instanceThreadsNow();
}
} // namespace testsupport
