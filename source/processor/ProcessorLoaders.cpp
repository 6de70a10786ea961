#include "processor/PluginProcessor.h"

namespace
{
constexpr int kStopTimeoutMs = 10000;
}

CorradoProcessor::Loader::Loader (CorradoProcessor& o, const juce::File& f, int l, bool d)
    : juce::Thread ("Tavolin piano loader"), owner (o), file (f), layer (l), deferred (d)
{
}

// Asks the thread to stop and waits for it. The decoding checks the cancel test
// often, so it ends well within the wait; it is never killed, since a killed thread
// could leave the processor's locks held.
CorradoProcessor::Loader::~Loader()
{
    signalThreadShouldExit();
    waitForThreadToExit (kStopTimeoutMs);
}

void CorradoProcessor::Loader::run()
{
    juce::String error;
    auto piano = PianoData::load (file, progress, [this] { return threadShouldExit(); }, error);
    if (threadShouldExit())
        return;
    if (piano != nullptr)
    {
        owner.publish (std::move (piano), file, layer, deferred);
        return;
    }
    bool wake = false;
    {
        const juce::ScopedLock sl (owner.pathsLock);
        auto& status = owner.pianoStatus[(size_t) layer];
        status.loading = false;
        status.failed = true;
        status.message = error;
        if (deferred && owner.deferred.active && owner.deferred.pending[layer])
        {
            owner.deferred.pending[layer] = false;
            wake = true;
        }
    }
    if (wake)
        owner.triggerAsyncUpdate();
}

CorradoProcessor::SampleLoader::SampleLoader (CorradoProcessor& o, const juce::File& f, int l, bool d)
    : juce::Thread ("Tavolin sample loader"), owner (o), file (f), layer (l), deferred (d)
{
}

CorradoProcessor::SampleLoader::~SampleLoader()
{
    signalThreadShouldExit();
    waitForThreadToExit (kStopTimeoutMs);
}

void CorradoProcessor::SampleLoader::run()
{
    juce::String error;
    auto sample = SampleData::load (file, progress, [this] { return threadShouldExit(); }, error);
    if (threadShouldExit())
        return;
    if (sample != nullptr)
    {
        owner.publishSample (std::move (sample), file, layer, deferred);
        return;
    }
    bool wake = false;
    {
        const juce::ScopedLock sl (owner.pathsLock);
        auto& status = owner.sampleStatus[(size_t) layer];
        status.loading = false;
        status.failed = true;
        status.message = error;
        if (deferred && owner.deferred.active && owner.deferred.pending[2 + layer])
        {
            owner.deferred.pending[2 + layer] = false;
            wake = true;
        }
    }
    if (wake)
        owner.triggerAsyncUpdate();
}

// The least publication until sound loading is complete: status name, message and
// path, then the hand-over. A piano still pending in the slot is released only after
// both locks are left, so freeing it never holds up the audio thread's try.
void CorradoProcessor::publish (std::unique_ptr<PianoData> piano, const juce::File& file, int layer, bool isDeferred)
{
    if (piano == nullptr || layer < 0 || layer > 1)
        return;
    std::shared_ptr<PianoData> replaced;
    {
        const juce::ScopedLock sl (pathsLock);
        if (isDeferred && deferred.active && deferred.pending[layer])
        {
            deferred.pianos[layer] = std::move (piano);
            deferred.pending[layer] = false;
            triggerAsyncUpdate();
            return;
        }
        auto& status = pianoStatus[(size_t) layer];
        status.loading = false;
        status.failed = false;
        status.progress = 1.0f;
        status.name = piano->displayName();
        status.message = "Loaded " + file.getFileName();
        pianoPaths[layer] = file.getFullPathName();

        std::shared_ptr<PianoData> shared (std::move (piano));
        const juce::SpinLock::ScopedLockType pl (pianoLock);
        replaced = std::move (pendingPianos[layer]);
        pendingPianos[layer] = std::move (shared);
        publishedCount.fetch_add (1);
    }
}

void CorradoProcessor::publishSample (std::unique_ptr<SampleData> sample, const juce::File& file, int layer, bool isDeferred)
{
    if (sample == nullptr || layer < 0 || layer > 2)
        return;
    std::shared_ptr<SampleData> replaced;
    {
        const juce::ScopedLock sl (pathsLock);
        if (isDeferred && deferred.active && deferred.pending[2 + layer])
        {
            deferred.samples[layer] = std::move (sample);
            deferred.pending[2 + layer] = false;
            triggerAsyncUpdate();
            return;
        }
        auto& status = sampleStatus[(size_t) layer];
        status.loading = false;
        status.failed = false;
        status.progress = 1.0f;
        status.name = sample->name;
        status.info = sample->info;
        status.message = "Loaded " + file.getFileName();
        samplePaths[layer] = file.getFullPathName();

        std::shared_ptr<SampleData> shared (std::move (sample));
        const juce::SpinLock::ScopedLockType sl2 (sampleLock);
        replaced = std::move (pendingSamples[layer]);
        pendingSamples[layer] = std::move (shared);
        publishedCount.fetch_add (1);
    }
}
