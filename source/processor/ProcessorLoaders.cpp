// Background loading of pianos and synth samples, the hand-over of what they decode,
// and the per-layer load status.
#include "processor/PluginProcessor.h"

#include "processor/SoundFolders.h"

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
    constexpr bool isPiano = std::is_same_v<Data, PianoData>;
    const int slot = isPiano ? layer : 2 + layer;
    juce::String error;
    auto data = Data::load (file, progress, [this] { return threadShouldExit(); }, error);

    bool wake = false;
    {
        // The stop test and the publish under one lock: a loader replaced or stopped
        // after its decode finished must not hand over a sound nobody asked for any more.
        const juce::ScopedLock sl (owner.pathsLock);
        if (threadShouldExit() || owner.loadGeneration[slot] != generation)
            return; // data is freed here; the lock is left first (destruction order)
        if (data != nullptr)
        {
            if constexpr (isPiano)
                owner.publish (std::move (data), file, layer, deferred.load());
            else
                owner.publishSample (std::move (data), file, layer, deferred.load());
            return;
        }
        auto& status = isPiano ? owner.pianoStatus[(size_t) layer] : owner.sampleStatus[(size_t) layer];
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

juce::Array<juce::File> CorradoProcessor::findPianos() const
{
    if (settings == nullptr)
        return {};
    return soundfolders::findPianos (*settings);
}

juce::Array<juce::File> CorradoProcessor::findSamples() const
{
    if (settings == nullptr)
        return {};
    return soundfolders::findSamples (*settings);
}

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

bool CorradoProcessor::saveDroneSettings()
{
    return settings != nullptr && tvlsettings::writePadSettings (*settings, dronePad.currentSettings());
}

void CorradoProcessor::startPianoLoad (const juce::File& file, int layer, bool isDeferred)
{
    if (layer < 0 || layer > 1)
        return;
    if (layer == 0)
        pianoLoadStarted = true;
    // A plain load replaces whatever a parked switch was loading for the layer; the
    // switch must not wait for a sound that now never arrives.
    if (! isDeferred)
        withdrawFromDeferred (layer);
    int generation;
    {
        const juce::ScopedLock sl (pathsLock);
        generation = ++loadGeneration[layer];
        requestedPaths[layer] = file.getFullPathName();
    }
    pianoLoaders[(size_t) layer].reset(); // outside the lock: the thread may be publishing
    markLoading (pathsLock, pianoStatus[(size_t) layer], file);
    auto loader = std::make_unique<Loader> (*this, file, layer, isDeferred, generation);
    loader->startThread (juce::Thread::Priority::normal);
    pianoLoaders[(size_t) layer] = std::move (loader);
    if (! isDeferred)
        triggerAsyncUpdate(); // a switch that waited only for this layer can go now
}

void CorradoProcessor::startSampleLoad (const juce::File& file, int layer, bool isDeferred)
{
    if (layer < 0 || layer > 2)
        return;
    if (! isDeferred)
        withdrawFromDeferred (2 + layer);
    int generation;
    {
        const juce::ScopedLock sl (pathsLock);
        generation = ++loadGeneration[2 + layer];
        requestedPaths[2 + layer] = file.getFullPathName();
    }
    sampleLoaders[(size_t) layer].reset();
    markLoading (pathsLock, sampleStatus[(size_t) layer], file);
    auto loader = std::make_unique<SampleLoader> (*this, file, layer, isDeferred, generation);
    loader->startThread (juce::Thread::Priority::normal);
    sampleLoaders[(size_t) layer] = std::move (loader);
    if (! isDeferred)
        triggerAsyncUpdate();
}

// A sound still pending in the slot is released only after every lock is left, so
// freeing it never holds up the audio thread's try.
void CorradoProcessor::publish (std::unique_ptr<PianoData> piano, const juce::File& file, int layer, bool isDeferred)
{
    if (piano == nullptr || layer < 0 || layer > 1)
        return;
    std::unique_ptr<PianoData> parkedBefore;
    std::shared_ptr<PianoData> replaced; // released last, after every lock
    const juce::ScopedLock sl (pathsLock);
    if (isDeferred && deferred.active && deferred.pending[layer])
    {
        parkedBefore = std::move (deferred.pianos[layer]);
        deferred.pianos[layer] = std::move (piano);
        deferred.paths[layer] = file.getFullPathName();
        deferred.pending[layer] = false;
        triggerAsyncUpdate();
        return;
    }
    pianoTimbreCategory[layer].store (categoryIndex (file));
    auto& status = pianoStatus[(size_t) layer];
    status.name = piano->displayName();
    status.info = juce::String ((int) piano->header.zones.size()) + " zones, "
                + juce::String (countNormalStrokes (*piano)) + " recordings, "
                + (piano->header.channels == 2 ? "stereo" : "mono") + ", v"
                + juce::String (piano->header.versionText);
    status.loading = false;
    status.failed = false;
    status.message = "Loaded " + file.getFileName();
    pianoPaths[layer] = file.getFullPathName();
    replaced = handOver (pianoLock, pendingPianos[layer], std::move (piano), publishedCount);
}

void CorradoProcessor::publishSample (std::unique_ptr<SampleData> sample, const juce::File& file, int layer, bool isDeferred)
{
    if (sample == nullptr || layer < 0 || layer > 2)
        return;
    std::unique_ptr<SampleData> parkedBefore;
    std::shared_ptr<SampleData> replaced; // released last, after every lock
    const juce::ScopedLock sl (pathsLock);
    if (isDeferred && deferred.active && deferred.pending[2 + layer])
    {
        parkedBefore = std::move (deferred.samples[layer]);
        deferred.samples[layer] = std::move (sample);
        deferred.paths[2 + layer] = file.getFullPathName();
        deferred.pending[2 + layer] = false;
        triggerAsyncUpdate();
        return;
    }
    auto& status = sampleStatus[(size_t) layer];
    status.name = sample->name;
    status.info = sample->info;
    status.loading = false;
    status.failed = false;
    status.message = "Loaded " + file.getFileName();
    samplePaths[layer] = file.getFullPathName();
    replaced = handOver (sampleLock, pendingSamples[layer], std::move (sample), publishedCount);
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
    if (slot < 0 || slot > 4)
        return;
    std::unique_ptr<PianoData> piano;
    std::unique_ptr<SampleData> sample;
    const juce::ScopedLock sl (pathsLock);
    if (! deferred.active)
        return;
    deferred.pending[slot] = false;
    if (slot < 2)
        piano = std::move (deferred.pianos[slot]);
    else
        sample = std::move (deferred.samples[slot - 2]);
    deferred.paths[slot] = {};
}
