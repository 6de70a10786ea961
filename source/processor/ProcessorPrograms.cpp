// Program switching: selecting, recalling, applying, parking, cancelling,
// initialising and storing programs. Message thread.
#include "processor/PluginProcessor.h"

#include "files/Bundles.h"
#include "processor/ProgramStore.h"
#include "processor/SongStore.h"
#include "processor/SoundSlots.h"
#include "processor/UserFolder.h"

#include <cmath>
#include <map>

namespace
{
// Program attribute of each sound slot: piano A, piano B, synth A, B, C.
const char* const slotAttributes[5] = { "piano", "piano_B", "sample", "sample_B", "sample_C" };

} // namespace

juce::String CorradoProcessor::migratedPath (const juce::String& storedPath)
{
    return tvlpaths::migratedPath (storedPath).getFullPathName();
}

void CorradoProcessor::selectProgram (ProgramLocation location)
{
    {
        const juce::ScopedLock sl (pathsLock);
        songIndex = -1;
    }
    finishMorph();
    cancelDeferred();
    {
        const juce::ScopedLock sl (pathsLock); // getStateInformation may read from another thread
        currentLocation = location;
    }
    presetEdited = false;
    bool unreadable = false;
    if (auto program = ProgramStore::load (location, &unreadable))
    {
        {
            const juce::ScopedLock sl (pathsLock);
            programName = program->getStringAttribute ("name", "Program");
            programStored = true;
        }
        recallProgram (std::move (program));
    }
    else
    {
        const juce::ScopedLock sl (pathsLock);
        programName = {};
        programStored = false;
    }
    slotUnreadable = unreadable;
    programEdited.store (false);
}

void CorradoProcessor::recallProgram (std::unique_ptr<juce::XmlElement> program)
{
    if (program == nullptr)
        return;
    juce::String paths[5];
    bool needed[5] {};
    bool any = false;
    for (int i = 0; i < 5; ++i)
    {
        const auto p = migratedPath (program->getStringAttribute (slotAttributes[i]));
        if (p.isEmpty() || ! bundles::exists (juce::File (p)))
            continue;
        juce::String loaded;
        {
            const juce::ScopedLock sl (pathsLock);
            loaded = soundslots::path (*this, i);
        }
        if (p.equalsIgnoreCase (loaded))
            continue;
        paths[i] = p;
        needed[i] = true;
        any = true;
    }

    if (! any)
    {
        applyProgram (*program);
        return;
    }

    std::unique_ptr<juce::XmlElement> parkedBefore;
    {
        const juce::ScopedLock sl (pathsLock);
        deferred.active = true;
        parkedBefore = std::move (deferred.program);
        deferred.program = std::move (program);
        for (int i = 0; i < 5; ++i)
            deferred.pending[i] = needed[i];
    }
    for (int i = 0; i < 5; ++i)
        if (needed[i])
            startSlotLoad (i, juce::File (paths[i]), true);
}

void CorradoProcessor::applyDeferredIfReady()
{
    // A host-state restore leaves its message-thread part to the asynchronous update,
    // which ends up here.
    bool restorePending;
    {
        const juce::ScopedLock sl (pathsLock);
        restorePending = restore.programPending || restore.soundsPending;
    }
    if (restorePending)
        takeOverRestore();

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

void CorradoProcessor::applyProgram (const juce::XmlElement& program)
{
    std::map<juce::String, float> values;
    if (const auto* params = ProgramStore::firstChildNamedIgnoringCase (program, "PARAMS"))
    {
        for (const auto* p : params->getChildIterator())
        {
            const double v = p->getDoubleAttribute ("v", 0.0);
            // A damaged file's infinity or NaN counts as absent: the parameter goes
            // to its default rather than to an end of its range or an undefined value.
            if (! std::isfinite (v) || ! std::isfinite ((float) v))
            {
                values.erase (p->getStringAttribute ("id"));
                continue;
            }
            values[p->getStringAttribute ("id")] = (float) v;
        }
    }

    applyCount.fetch_add (1);
    bulkChange.store (true);
    applying.store (true);
    for (int i = 0; i < paramList.size(); ++i)
    {
        if (paramIds[i] == "volume")
            continue;
        auto* param = paramList.getUnchecked (i);
        const auto found = values.find (paramIds[i]);
        param->setValueNotifyingHost (found != values.end() ? param->convertTo0to1 (found->second)
                                                            : param->getDefaultValue());
    }
    readMorphs (ProgramStore::firstChildNamedIgnoringCase (program, "MORPHS"));
    applying.store (false);

    for (int i = 0; i < 5; ++i)
        publishParked (i);
    applyCount.fetch_add (1);
}

// Ends a parked switch under the lock, on any thread: the switch can no longer be
// applied and none of its loaders can publish (their generation moves on). Reports
// which slots were still loading (their loaders are left for the caller to stop) and
// which had a sound parked.
void CorradoProcessor::detachDeferred (bool (&stopped)[5], bool (&dropped)[5])
{
    std::unique_ptr<juce::XmlElement> program;
    std::unique_ptr<PianoData> pianos[2];
    std::unique_ptr<SampleData> samples[3];
    const juce::ScopedLock sl (pathsLock);
    for (int i = 0; i < 5; ++i)
    {
        stopped[i] = deferred.active && deferred.pending[i];
        dropped[i] = deferred.active
                     && soundslots::visit (i, [this] (auto kind, int layer) { return kind.parked (*this)[layer] != nullptr; });
    }
    if (! deferred.active)
        return;
    deferred.active = false;
    for (int i = 0; i < 5; ++i)
    {
        if (deferred.pending[i])
            ++loadGeneration[i];
        // The switch's sounds were asked for by the switch alone: the slot keeps its own.
        if (stopped[i] || dropped[i])
            requestedPaths[i] = i < 2 ? pianoPaths[i] : samplePaths[i - 2];
        deferred.pending[i] = false;
        deferred.paths[i] = {};
    }
    for (int i = 0; i < 2; ++i)
        pianos[i] = std::move (deferred.pianos[i]);
    for (int i = 0; i < 3; ++i)
        samples[i] = std::move (deferred.samples[i]);
    program = std::move (deferred.program);
}

// Stops the loaders of the slots a detached switch was still loading and puts the
// status of those and of the slots whose parked sound went back from "Loading ..." to
// the sound that stays. Message thread.
void CorradoProcessor::stopDroppedLoaders (const bool (&stopped)[5], const bool (&dropped)[5])
{
    for (int i = 0; i < 5; ++i)
        if (stopped[i]) // outside the lock: the thread may be publishing
            soundslots::visit (i, [this] (auto kind, int layer) { kind.loaders (*this)[(size_t) layer].reset(); });
    const juce::ScopedLock sl (pathsLock);
    for (int i = 0; i < 5; ++i)
    {
        auto& status = soundslots::status (*this, i);
        const bool hasLoader = soundslots::visit (i, [this] (auto kind, int layer) { return kind.loaders (*this)[(size_t) layer] != nullptr; });
        // A dropped loader is gone now; so is one whose thread ended without a result.
        if (status.loading && (stopped[i] || dropped[i] || ! hasLoader))
        {
            status.loading = false;
            status.message = juce::File (soundslots::path (*this, i)).getFileName();
        }
    }
}

void CorradoProcessor::cancelDeferred()
{
    bool stopped[5], dropped[5];
    {
        const juce::ScopedLock sl (pathsLock);
        if (! deferred.active)
            return;
    }
    detachDeferred (stopped, dropped);
    stopDroppedLoaders (stopped, dropped);
}

void CorradoProcessor::initProgram()
{
    finishMorph();
    cancelDeferred();
    applyCount.fetch_add (1);
    bulkChange.store (true);
    applying.store (true);
    for (int i = 0; i < paramList.size(); ++i)
        if (paramIds[i] != "volume")
            paramList.getUnchecked (i)->setValueNotifyingHost (paramList.getUnchecked (i)->getDefaultValue());
    readMorphs (nullptr);
    applying.store (false);
    applyCount.fetch_add (1);
    {
        const juce::ScopedLock sl (pathsLock);
        programName = "Init";
    }
    programEdited.store (true);
}

bool CorradoProcessor::storeProgram (ProgramLocation location, const juce::String& name)
{
    finishMorph();

    // A parked switch goes ahead now with what has arrived; the sounds still loading
    // for it come in later as plain loads. Its parked sounds are published by the
    // application, so the paths stored below are those of the switch.
    bool parked;
    {
        const juce::ScopedLock sl (pathsLock);
        parked = deferred.active;
        if (parked)
        {
            for (int i = 0; i < 5; ++i)
                if (deferred.pending[i])
                    soundslots::visit (i, [this] (auto kind, int layer) {
                        if (auto& loader = kind.loaders (*this)[(size_t) layer])
                            loader->deferred.store (false);
                    });
        }
    }
    if (parked)
    {
        {
            const juce::ScopedLock sl (pathsLock);
            for (auto& p : deferred.pending)
                p = false;
        }
        applyDeferredIfReady();
    }

    auto n = name.trim();
    if (n.isEmpty())
        n = "Program";

    juce::XmlElement program ("CorradoProgram");
    program.setAttribute ("name", n);
    program.setAttribute ("version", 1);
    {
        // A sound still loading (for a parked switch, or just picked) is stored as the
        // program's: it replaces the one playing now.
        const juce::ScopedLock sl (pathsLock);
        for (int i = 0; i < 5; ++i)
            program.setAttribute (slotAttributes[i], chosenPath (i));
    }
    auto* params = program.createNewChildElement ("PARAMS");
    for (int i = 0; i < paramList.size(); ++i)
    {
        if (paramIds[i] == "volume")
            continue;
        auto* p = params->createNewChildElement ("P");
        p->setAttribute ("id", paramIds[i]);
        p->setAttribute ("v", (double) rawValues[(size_t) i]->load());
    }
    writeMorphs (*program.createNewChildElement ("MORPHS"));

    if (! ProgramStore::save (location, program))
        return false;
    {
        const juce::ScopedLock sl (pathsLock);
        currentLocation = location;
        programName = n;
        programStored = true;
    }
    slotUnreadable = false;
    programEdited.store (false);
    return true;
}

void CorradoProcessor::selectSong (int index)
{
    const auto songs = SongStore::load();
    if (index < 0 || index >= (int) songs.size())
        return;
    const auto& song = songs[(size_t) index];
    selectProgram (song.program);
    transpose.store (juce::jlimit (-12, 12, song.transpose));
    const juce::ScopedLock sl (pathsLock);
    songIndex = index;
}

int CorradoProcessor::getSongIndex() const
{
    if (songIndex < 0)
        return -1;
    const auto songs = SongStore::load();
    if (songIndex < (int) songs.size() && songs[(size_t) songIndex].program.flatIndex() == currentLocation.flatIndex())
        return songIndex;
    return -1;
}

int CorradoProcessor::addCurrentAsSong (const juce::String& name)
{
    auto songs = SongStore::load();
    const int current = getSongIndex();
    const int at = current >= 0 ? current + 1 : (int) songs.size();
    auto n = name.trim();
    if (n.isEmpty())
        n = programName.isNotEmpty() ? programName : currentLocation.label();
    songs.insert (songs.begin() + at, Song { n, currentLocation, transpose.load() });
    // A list that could not be written holds no new song to point at.
    if (! SongStore::save (songs))
        return -1;
    const juce::ScopedLock sl (pathsLock);
    songIndex = at;
    return at;
}
