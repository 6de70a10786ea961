// The processor's lists of pianos and samples, kept by the sound lists' own walks.
#include "processor/PluginProcessor.h"

#include "processor/SoundFolders.h"

namespace
{
juce::Array<juce::File> listOf (const CorradoProcessor& p, SoundLists::Kind kind, int waitMs, bool* current = nullptr)
{
    juce::Array<juce::File> out;
    if (p.settings == nullptr || p.soundLists == nullptr)
        return out;
    const auto folders = kind == SoundLists::pianos ? soundfolders::getSoundFolders (*p.settings)
                                                    : soundfolders::sampleFolders (*p.settings);
    const bool fresh = p.soundLists->get (kind, folders, waitMs, out);
    if (current != nullptr)
        *current = fresh;
    return out;
}
} // namespace

// The finders serve the window (a menu opened, a preset recalled, a category stepped): they
// wait for a walk only when there is no list of the folders yet, or a check of its stamps
// found it out of date; a change made a moment ago shows once the walk thread has seen it.
juce::Array<juce::File> CorradoProcessor::findPianos() const { return listOf (*this, SoundLists::pianos, -1); }

juce::Array<juce::File> CorradoProcessor::findSamples() const { return listOf (*this, SoundLists::samples, -1); }

juce::Array<juce::File> CorradoProcessor::knownPianos() const { return listOf (*this, SoundLists::pianos, 0); }

juce::Array<juce::File> CorradoProcessor::knownSamples() const { return listOf (*this, SoundLists::samples, 0); }

bool CorradoProcessor::pianosWithin (int waitMs, juce::Array<juce::File>& out) const
{
    // Asked again without waiting, the list of the walk asked for before is taken as it
    // is, so a library changed a moment ago is not walked on every tick.
    bool current = false;
    out = listOf (*this, SoundLists::pianos, juce::jmax (0, waitMs), &current);
    return current;
}

void CorradoProcessor::walkSoundFoldersAhead()
{
    knownPianos();
    knownSamples();
}

juce::Array<juce::File> CorradoProcessor::takeCutShortFolders()
{
    return soundLists != nullptr ? soundLists->takeCutShort() : juce::Array<juce::File>();
}
