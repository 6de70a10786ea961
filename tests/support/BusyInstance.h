// Instances with every thread of theirs at work, for the tests and benchmarks of their end.
#pragma once

#include "processor/PluginProcessor.h"

#include <juce_core/juce_core.h>

namespace testsupport
{
// What a user folder holds for an instance to be busy with: a sound folder whose walk
// takes a while (many folders, a few sounds), a piano that takes a while to decode, a
// synth sample, and a folder of pads. Made in the user folder of the HOME in force.
struct BusyLibrary
{
    BusyLibrary();

    juce::File piano;       // in the default piano folder
    juce::File sample;
    juce::File extraFolder; // a sound folder of many folders, stored and dropped by turns
    juce::File pads;
};

// Sets every thread of the instance at work, as a player leaves them when a host deletes
// it: a walk of the sound folders just asked for (their list changed), a pad fading in on
// the pad disk thread, a piano and a sample decoding on their loaders, and a change of the
// settings waiting for its delayed save (every fourth turn, a save handed to the settings
// writer thread as well). `turn` varies which folders are listed.
void setBusy (CorradoProcessor& p, const BusyLibrary& library, int turn);

} // namespace testsupport
