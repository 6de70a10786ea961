// Stand-ins for the program switching and sound loading operations until they are
// built: the least each does so that the timer, the morphs and MIDI learn can run and
// be tested. This file goes when the real operations arrive.
#include "processor/PluginProcessor.h"

#include "processor/SettingsFile.h"
#include "processor/SongStore.h"
#include "processor/SoundFolders.h"

// Starts piano loads, applies or resets a program, and selects a program or a song, keeping the
// morphs, the load status and the program state in step. Applying and resetting both place their
// writes between two increments of applyCount, with applying set in between. The deferred switch
// waits until no layer is pending, then hands its program on to be applied. Selecting a song goes
// through selecting its program, which clears the song state first. The load status and the
// deferred switch are touched under pathsLock.
juce::Array<juce::File> CorradoProcessor::findPianos() const
{
    if (settings == nullptr)
        return {};
    return soundfolders::findPianos (*settings);
}

void CorradoProcessor::startPianoLoad (const juce::File& file, int layer, bool isDeferred)
{
    if (layer < 0 || layer > 1)
        return;
    if (layer == 0)
        pianoLoadStarted = true;
    // The previous loader is destroyed first, and the new one starts only after the status is
    // reset, so the reset cannot overwrite what the new load reports.
    pianoLoaders[(size_t) layer].reset();
    {
        const juce::ScopedLock sl (pathsLock);
        auto& status = pianoStatus[(size_t) layer];
        status.loading = true;
        status.failed = false;
        status.progress = 0.0f;
        status.message = "Loading " + file.getFileNameWithoutExtension() + "...";
    }
    pianoLoaders[(size_t) layer] = std::make_unique<Loader> (*this, file, layer, isDeferred);
    pianoLoaders[(size_t) layer]->startThread();
}

void CorradoProcessor::applyProgram (const juce::XmlElement& program)
{
    applyCount.fetch_add (1);
    bulkChange.store (true);
    applying.store (true);
    readMorphs (program.getChildByName ("MORPHS"));
    applying.store (false);
    applyCount.fetch_add (1);
}

void CorradoProcessor::initProgram()
{
    finishMorph();
    applyCount.fetch_add (1);
    bulkChange.store (true);
    applying.store (true);
    // The volume keeps its present value; every other parameter returns to its default.
    for (int i = 0; i < paramList.size(); ++i)
        if (paramIds[i] != "volume")
            paramList.getUnchecked (i)->setValueNotifyingHost (paramList.getUnchecked (i)->getDefaultValue());
    readMorphs (nullptr);
    applying.store (false);
    applyCount.fetch_add (1);
}

void CorradoProcessor::applyDeferredIfReady()
{
    // The program is moved out under the lock and applied after it is released, so pathsLock is
    // not held through the whole application.
    std::unique_ptr<juce::XmlElement> program;
    {
        const juce::ScopedLock sl (pathsLock);
        if (! deferred.active)
            return;
        for (bool p : deferred.pending)
            if (p)
                return;
        deferred.active = false;
        program = std::move (deferred.program);
    }
    if (program != nullptr)
        applyProgram (*program);
    programEdited.store (! programStored && presetSource.isNotEmpty() ? presetEdited : false);
    presetEdited = false;
}

void CorradoProcessor::selectProgram (ProgramLocation location)
{
    songIndex = -1;
    finishMorph();
    currentLocation = location;
    presetEdited = false;
    programName = {};
    programStored = false;
    programEdited.store (false);
}

void CorradoProcessor::selectSong (int index)
{
    const auto songs = SongStore::load();
    if (index < 0 || index >= (int) songs.size())
        return;
    selectProgram (songs[(size_t) index].program);
    transpose.store (juce::jlimit (-12, 12, songs[(size_t) index].transpose));
    // This has to come last, because selectProgram sets songIndex to -1.
    songIndex = index;
}
