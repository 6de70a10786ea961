// Looks at the sound lists as a window makes them, until what a test waits for has
// happened: a list that shows some names, checks of its stamps run, a walk thread idle
// (and the test's clock moved then).
#pragma once

#include "processor/SoundLists.h"
#include "FoundFiles.h"
#include "StampedVolume.h"

#include <chrono>
#include <thread>

namespace soundlisttest
{
// Looks at the pianos (waiting ones when `waits`) until the list holds `names`; false when
// it never does. The bound only ends a run that would never see them: a machine loaded by
// other work may give the walk thread its turn seconds late.
inline bool lookUntil (SoundLists& lists, const juce::Array<juce::File>& folders, bool waits, const juce::StringArray& names)
{
    juce::Array<juce::File> out;
    for (int i = 0; i < 30000; ++i)
    {
        lists.get (SoundLists::pianos, folders, waits ? -1 : 0, out);
        if (foundfiles::fileNames (out) == names)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
}

// Looks without waiting until the walk thread has finished two checks of the stamps after
// this call began (so that one began after it) or a check has found the list out of date,
// and then waits for the walk that check asked for. False when neither ever happens.
inline bool checkedAfterNow (SoundLists& lists, const juce::Array<juce::File>& folders)
{
    const auto checks = lists.checksFinished();
    juce::Array<juce::File> out;
    for (int i = 0; i < 30000; ++i)
    {
        if (! lists.get (SoundLists::pianos, folders, 0, out))
            return lists.get (SoundLists::pianos, folders, -1, out);
        if (lists.checksFinished() >= checks + 2)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}

// Asks the walk thread for a walk of the samples of a folder list of its own (`tag` tells
// one from the next) and waits for it: asked last, it runs after everything that was due
// before it (requests are taken in the order asked, once due).
inline void afterWhatIsDue (SoundLists& lists, int tag)
{
    juce::Array<juce::File> out;
    lists.get (SoundLists::samples, { juce::File ("/nothing/here/" + juce::String (tag)) }, -1, out);
}
// Moves the volume's steady clock once the walk thread has nothing under way or asked for,
// so that no check spans the move (its length, and so its distance to the next, is read on
// that clock). Only the test asks, so the thread stays idle until it does. False when the
// thread never comes to rest.
inline bool movedWhenIdle (SoundLists& lists, StampedVolume& volume, juce::int64 ns)
{
    for (int i = 0; i < 60000 && ! lists.idle(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (! lists.idle())
        return false;
    volume.advance (ns);
    return true;
}
} // namespace soundlisttest
