#include "processor/PluginProcessor.h"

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
} // namespace

template <typename Data>
CorradoProcessor::SoundLoader<Data>::SoundLoader (CorradoProcessor& o, const juce::File& f, int l, bool d)
    : juce::Thread (std::is_same_v<Data, PianoData> ? "Tavolin piano loader" : "Tavolin sample loader"),
      owner (o), file (f), layer (l), deferred (d)
{
}

// The decoding checks the cancel test often, so it ends well within the wait.
template <typename Data>
CorradoProcessor::SoundLoader<Data>::~SoundLoader()
{
    signalThreadShouldExit();
    waitForThreadToExit (kStopTimeoutMs);
}

template <typename Data>
void CorradoProcessor::SoundLoader<Data>::run()
{
    constexpr bool isPiano = std::is_same_v<Data, PianoData>;
    juce::String error;
    auto data = Data::load (file, progress, [this] { return threadShouldExit(); }, error);
    if (threadShouldExit())
        return;
    if (data != nullptr)
    {
        if constexpr (isPiano)
            owner.publish (std::move (data), file, layer, deferred);
        else
            owner.publishSample (std::move (data), file, layer, deferred);
        return;
    }
    const int pendingIndex = isPiano ? layer : 2 + layer;
    bool wake = false;
    {
        const juce::ScopedLock sl (owner.pathsLock);
        auto& status = isPiano ? owner.pianoStatus[(size_t) layer] : owner.sampleStatus[(size_t) layer];
        status.loading = false;
        status.failed = true;
        status.message = error;
        if (deferred && owner.deferred.active && owner.deferred.pending[pendingIndex])
        {
            owner.deferred.pending[pendingIndex] = false;
            wake = true;
        }
    }
    if (wake)
        owner.triggerAsyncUpdate();
}

template class CorradoProcessor::SoundLoader<PianoData>;
template class CorradoProcessor::SoundLoader<SampleData>;

// The least publication until sound loading is complete: status name, message and
// path, then the hand-over. A sound still pending in the slot is released only after
// the locks are left, so freeing it never holds up the audio thread's try.
void CorradoProcessor::publish (std::unique_ptr<PianoData> piano, const juce::File& file, int layer, bool isDeferred)
{
    if (piano == nullptr || layer < 0 || layer > 1)
        return;
    std::shared_ptr<PianoData> replaced; // released last, after every lock
    const juce::ScopedLock sl (pathsLock);
    if (isDeferred && deferred.active && deferred.pending[layer])
    {
        deferred.pianos[layer] = std::move (piano);
        deferred.pending[layer] = false;
        triggerAsyncUpdate();
        return;
    }
    auto& status = pianoStatus[(size_t) layer];
    status = {};
    status.progress = 1.0f;
    status.name = piano->displayName();
    status.message = "Loaded " + file.getFileName();
    pianoPaths[layer] = file.getFullPathName();
    replaced = handOver (pianoLock, pendingPianos[layer], std::move (piano), publishedCount);
}

void CorradoProcessor::publishSample (std::unique_ptr<SampleData> sample, const juce::File& file, int layer, bool isDeferred)
{
    if (sample == nullptr || layer < 0 || layer > 2)
        return;
    std::shared_ptr<SampleData> replaced; // released last, after every lock
    const juce::ScopedLock sl (pathsLock);
    if (isDeferred && deferred.active && deferred.pending[2 + layer])
    {
        deferred.samples[layer] = std::move (sample);
        deferred.pending[2 + layer] = false;
        triggerAsyncUpdate();
        return;
    }
    auto& status = sampleStatus[(size_t) layer];
    status = {};
    status.progress = 1.0f;
    status.name = sample->name;
    status.info = sample->info;
    status.message = "Loaded " + file.getFileName();
    samplePaths[layer] = file.getFullPathName();
    replaced = handOver (sampleLock, pendingSamples[layer], std::move (sample), publishedCount);
}
