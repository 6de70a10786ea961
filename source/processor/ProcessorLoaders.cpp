// Background loading of pianos and synth samples, the hand-over of what they decode,
// and the per-layer load status.
#include "processor/PluginProcessor.h"

#include "files/ThreadNames.h"
#include "processor/SettingsFile.h"
#include "processor/SoundFolders.h"
#include "processor/SoundSlots.h"

#include <type_traits>

namespace
{
constexpr int kStopTimeoutMs = 10000;

// Stores a published sound in its hand-over slot under the slot's lock and hands back
// what was pending there, for the caller to release after every lock is left.
template <typename Data>
std::shared_ptr<Data> handOver (juce::SpinLock& lock, std::shared_ptr<Data>& slot, std::unique_ptr<Data> data,
                                std::atomic<int>& publishedCount)
{
    std::shared_ptr<Data> shared (std::move (data));
    const juce::SpinLock::ScopedLockType sl (lock);
    auto replaced = std::move (slot);
    slot = std::move (shared);
    publishedCount.fetch_add (1);
    return replaced;
}

int countNormalStrokes (const PianoData& piano)
{
    int n = 0;
    for (const auto& s : piano.header.strokes)
        n += s.kind == 0 ? 1 : 0;
    return n;
}

// A load begins: the name and information line stay those of the sound playing now.
void markLoading (juce::CriticalSection& lock, CorradoProcessor::Status& status, const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    status.loading = true;
    status.failed = false;
    status.progress = 0.0f;
    status.message = "Loading " + file.getFileNameWithoutExtension() + "...";
}

int categoryIndex (const juce::File& file)
{
    const auto category = soundfolders::pianoCategory (file);
    if (category == "Electric")
        return 1;
    if (category == "Clav & Harpsichord")
        return 2;
    return 0;
}
} // namespace

template <typename Data>
CorradoProcessor::SoundLoader<Data>::SoundLoader (CorradoProcessor& o, const juce::File& f, int l, bool d, int g)
    : juce::Thread (std::is_same_v<Data, PianoData> ? "Tavolin piano loader" : "Tavolin sample loader"),
      deferred (d), owner (o), file (f), layer (l), generation (g)
{
}

// The thread is asked to stop and waited for; it is never killed, since a killed
// thread could leave a lock held or a decode half-written. The decode checks the stop
// request every few milliseconds, so the first wait normally ends at once; a single
// step that outlasts it (a parse of a huge damaged file) is waited out, because the
// thread still uses this object and its owner.
template <typename Data>
CorradoProcessor::SoundLoader<Data>::~SoundLoader()
{
    signalThreadShouldExit();
    if (! waitForThreadToExit (kStopTimeoutMs))
    {
        DBG ("Sound loader did not stop within " << kStopTimeoutMs << " ms; still waiting");
        waitForThreadToExit (-1);
    }
}

template <typename Data>
void CorradoProcessor::SoundLoader<Data>::run()
{
    threadnames::nameThisThread (std::is_same_v<Data, PianoData> ? threadnames::pianoLoader : threadnames::sampleLoader);
    const int slot = soundslots::slotOf<Data> (layer);
    juce::String error;
    const auto cancelled = [this] { return threadShouldExit(); };
    const auto& seam = [this]() -> const Decode<Data>& {
        if constexpr (std::is_same_v<Data, PianoData>)
            return owner.decodeSeams.piano;
        else
            return owner.decodeSeams.sample;
    }();
    auto data = seam ? seam (file, progress, cancelled, error) : Data::load (file, progress, cancelled, error);

    bool wake = false;
    {
        // The stop test and the publish under one lock: a loader replaced or stopped
        // after its decode finished must not hand over a sound nobody asked for any more.
        const juce::ScopedLock sl (owner.pathsLock);
        if (threadShouldExit() || owner.loadGeneration[slot] != generation)
            return; // data is freed here; the lock is left first (destruction order)
        if (data != nullptr)
        {
            owner.publishSound (std::move (data), file, layer, deferred.load());
            return;
        }
        auto& status = soundslots::status (owner, slot);
        status.loading = false;
        status.failed = true;
        status.message = error;
        if (deferred.load() && owner.deferred.active && owner.deferred.pending[slot])
        {
            owner.deferred.pending[slot] = false;
            wake = true;
        }
    }
    if (wake)
        owner.triggerAsyncUpdate();
}

template class CorradoProcessor::SoundLoader<PianoData>;
template class CorradoProcessor::SoundLoader<SampleData>;

juce::Array<juce::File> CorradoProcessor::getSoundFolders() const
{
    if (settings == nullptr)
        return {};
    return soundfolders::getSoundFolders (*settings);
}

bool CorradoProcessor::addSoundFolder (const juce::File& folderOrBundle)
{
    return settings != nullptr && soundfolders::addSoundFolder (*settings, folderOrBundle);
}

juce::String CorradoProcessor::pianoCategory (const juce::File& file)
{
    return soundfolders::pianoCategory (file);
}

void CorradoProcessor::saveDroneSettings()
{
    if (settings != nullptr)
        tvlsettings::writePadSettings (*settings, dronePad.currentSettings());
}

void CorradoProcessor::startPianoLoad (const juce::File& file, int layer, bool isDeferred)
{
    if (layer < 0 || layer > 1)
        return;
    if (layer == 0)
        pianoLoadStarted = true;
    startSoundLoad<PianoData> (file, layer, isDeferred);
}

void CorradoProcessor::startSampleLoad (const juce::File& file, int layer, bool isDeferred)
{
    if (layer < 0 || layer > 2)
        return;
    startSoundLoad<SampleData> (file, layer, isDeferred);
}

void CorradoProcessor::startSlotLoad (int slot, const juce::File& file, bool isDeferred)
{
    if (slot < soundslots::Kind<SampleData>::firstSlot)
        startPianoLoad (file, slot, isDeferred);
    else
        startSampleLoad (file, slot - soundslots::Kind<SampleData>::firstSlot, isDeferred);
}

template <typename Data>
void CorradoProcessor::startSoundLoad (const juce::File& file, int layer, bool isDeferred)
{
    using Kind = soundslots::Kind<Data>;
    const int slot = soundslots::slotOf<Data> (layer);
    // A plain load replaces whatever a parked switch was loading for the layer; the
    // switch must not wait for a sound that now never arrives.
    if (! isDeferred)
        withdrawFromDeferred (slot);
    int generation;
    {
        const juce::ScopedLock sl (pathsLock);
        generation = ++loadGeneration[slot];
        requestedPaths[slot] = file.getFullPathName();
    }
    auto& loaders = Kind::loaders (*this);
    loaders[(size_t) layer].reset(); // outside the lock: the thread may be publishing
    markLoading (pathsLock, Kind::status (*this)[(size_t) layer], file);
    auto loader = std::make_unique<typename Kind::Loader> (*this, file, layer, isDeferred, generation);
    loader->startThread (juce::Thread::Priority::normal);
    loaders[(size_t) layer] = std::move (loader);
    if (! isDeferred)
        triggerAsyncUpdate(); // a switch that waited only for this layer can go now
}

void CorradoProcessor::publish (std::unique_ptr<PianoData> piano, const juce::File& file, int layer, bool isDeferred)
{
    if (layer >= 0 && layer <= 1)
        publishSound (std::move (piano), file, layer, isDeferred);
}

void CorradoProcessor::publishSample (std::unique_ptr<SampleData> sample, const juce::File& file, int layer, bool isDeferred)
{
    if (layer >= 0 && layer <= 2)
        publishSound (std::move (sample), file, layer, isDeferred);
}

// A sound still pending in the slot is released only after every lock is left, so
// freeing it never holds up the audio thread's try.
template <typename Data>
void CorradoProcessor::publishSound (std::unique_ptr<Data> sound, const juce::File& file, int layer, bool isDeferred)
{
    using Kind = soundslots::Kind<Data>;
    if (sound == nullptr)
        return;
    const int slot = soundslots::slotOf<Data> (layer);
    std::unique_ptr<Data> parkedBefore;
    std::shared_ptr<Data> replaced; // released last, after every lock
    const juce::ScopedLock sl (pathsLock);
    if (isDeferred && deferred.active && deferred.pending[slot])
    {
        auto& parked = Kind::parked (*this)[layer];
        parkedBefore = std::move (parked);
        parked = std::move (sound);
        deferred.paths[slot] = file.getFullPathName();
        deferred.pending[slot] = false;
        triggerAsyncUpdate();
        return;
    }
    auto& status = Kind::status (*this)[(size_t) layer];
    if constexpr (std::is_same_v<Data, PianoData>)
    {
        pianoTimbreCategory[layer].store (categoryIndex (file));
        status.name = sound->displayName();
        status.info = juce::String ((int) sound->header.zones.size()) + " zones, "
                    + juce::String (countNormalStrokes (*sound)) + " recordings, "
                    + (sound->header.channels == 2 ? "stereo" : "mono") + ", v"
                    + juce::String (sound->header.versionText);
    }
    else
    {
        status.name = sound->name;
        status.info = sound->info;
    }
    status.loading = false;
    status.failed = false;
    status.message = "Loaded " + file.getFileName();
    Kind::paths (*this)[layer] = file.getFullPathName();
    replaced = handOver (Kind::lock (*this), Kind::pending (*this)[layer], std::move (sound), publishedCount);
}

// Moves a sound parked for a switch being applied into its slot, as a plain publish.
void CorradoProcessor::publishParked (int slot)
{
    soundslots::visit (slot, [this, slot] (auto kind, int layer) {
        std::unique_ptr<typename decltype (kind)::Sound> sound;
        juce::String path;
        {
            const juce::ScopedLock sl (pathsLock);
            sound = std::move (kind.parked (*this)[layer]);
            path = deferred.paths[slot];
            deferred.paths[slot] = {};
        }
        if (sound != nullptr)
            publishSound (std::move (sound), juce::File (path), layer, false);
    });
}

juce::String CorradoProcessor::chosenPath (int slot) const
{
    const auto& loaded = slot < 2 ? pianoPaths[slot] : samplePaths[slot - 2];
    return requestedPaths[slot].isNotEmpty() ? requestedPaths[slot] : loaded;
}

CorradoProcessor::Status CorradoProcessor::getStatus() const
{
    const int layer = juce::jlimit (0, 1, focusedLayer[1].load());
    Status s;
    {
        const juce::ScopedLock sl (pathsLock);
        s = pianoStatus[(size_t) layer];
        if (s.loading && pianoLoaders[(size_t) layer] != nullptr)
            s.progress = pianoLoaders[(size_t) layer]->progress.load();
    }
    if (layer == 1 && s.name.isEmpty() && ! s.loading && ! s.failed)
        s.message = "No piano on layer B yet";
    return s;
}

CorradoProcessor::Status CorradoProcessor::getSampleStatus (int layer) const
{
    layer = juce::jlimit (0, 2, layer);
    const juce::ScopedLock sl (pathsLock);
    Status s = sampleStatus[(size_t) layer];
    if (s.loading && sampleLoaders[(size_t) layer] != nullptr)
        s.progress = sampleLoaders[(size_t) layer]->progress.load();
    return s;
}

void CorradoProcessor::withdrawFromDeferred (int slot)
{
    if (slot < 0 || slot >= soundslots::kCount)
        return;
    soundslots::visit (slot, [this, slot] (auto kind, int layer) {
        std::unique_ptr<typename decltype (kind)::Sound> parked; // freed after the lock
        const juce::ScopedLock sl (pathsLock);
        if (! deferred.active)
            return;
        deferred.pending[slot] = false;
        parked = std::move (kind.parked (*this)[layer]);
        deferred.paths[slot] = {};
    });
}
