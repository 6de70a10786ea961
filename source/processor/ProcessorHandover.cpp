// The audio thread's side of the sound hand-over and the scene switch.
#include "processor/PluginProcessor.h"

namespace
{
// Tries both hand-over locks without waiting: pianoLock, then sampleLock. Released in
// the opposite order. Holds both or neither.
class TryBothLocks
{
public:
    TryBothLocks (juce::SpinLock& pianos, juce::SpinLock& samples) : first (pianos), second (samples)
    {
        if (! first.tryEnter())
            return;
        if (! second.tryEnter())
        {
            first.exit();
            return;
        }
        held = true;
    }
    ~TryBothLocks()
    {
        if (held)
        {
            second.exit();
            first.exit();
        }
    }
    bool isHeld() const { return held; }

private:
    juce::SpinLock& first;
    juce::SpinLock& second;
    bool held = false;
};

template <typename Data, size_t Others, size_t Room>
bool needsRetiring (const std::shared_ptr<Data>& d, const std::shared_ptr<Data> (&others)[Others],
                    const std::array<std::shared_ptr<Data>, Room>& retired)
{
    if (d == nullptr)
        return false;
    for (const auto& o : others)
        if (o == d)
            return false;
    for (const auto& r : retired)
        if (r == d)
            return false;
    return true;
}

template <typename Data, size_t Room>
int emptyEntries (const std::array<std::shared_ptr<Data>, Room>& retired)
{
    int free = 0;
    for (const auto& r : retired)
        if (r == nullptr)
            ++free;
    return free;
}

// Empties a slot without ever dropping the last owner of its data here: data no
// other scene holds moves into the retirement array, which the timer empties.
template <typename Data, size_t Others, size_t Room>
void letGo (std::shared_ptr<Data>& slot, const std::shared_ptr<Data> (&others)[Others],
            std::array<std::shared_ptr<Data>, Room>& retired)
{
    if (needsRetiring (slot, others, retired))
    {
        for (auto& r : retired)
            if (r == nullptr)
            {
                r = std::move (slot);
                break;
            }
    }
    slot.reset();
}
} // namespace

bool CorradoProcessor::Scene::hasNotes() const
{
    for (const auto& p : pianos)
        for (const auto& v : p.voices)
            if (v.active)
                return true;
    for (const auto& o : organs)
        if (o.keysDown > 0)
            return true;
    for (const auto& s : synths)
        if (s.activeVoices() > 0 || (s.arpActive && s.arpLength > 0))
            return true;
    return false;
}

bool CorradoProcessor::installPublished()
{
    TryBothLocks locks (pianoLock, sampleLock);
    if (! locks.isHeld() || bulkChange.load())
        return false;

    Scene& scene = scenes[activeScene];
    const Scene& other = scenes[1 - activeScene];

    int pianosToRetire = 0, samplesToRetire = 0;
    for (int l = 0; l < 2; ++l)
        if (pendingPianos[l] != nullptr && needsRetiring (scene.pianoData[l], other.pianoData, retiredPianos))
            ++pianosToRetire;
    for (int l = 0; l < 3; ++l)
        if (pendingSamples[l] != nullptr && needsRetiring (scene.sampleData[l], other.sampleData, retiredSamples))
            ++samplesToRetire;
    if (pianosToRetire > emptyEntries (retiredPianos) || samplesToRetire > emptyEntries (retiredSamples))
        return false;

    publishedCount.store (0);
    bool installed = false;
    for (int l = 0; l < 2; ++l)
    {
        if (pendingPianos[l] == nullptr)
            continue;
        scene.pianos[l].setPiano (nullptr);
        letGo (scene.pianoData[l], other.pianoData, retiredPianos);
        scene.pianoData[l] = std::move (pendingPianos[l]);
        scene.pianos[l].setPiano (scene.pianoData[l].get());
        std::fill (std::begin (scene.heldNotes[l]), std::end (scene.heldNotes[l]), -1);
        installed = true;
    }
    for (int l = 0; l < 3; ++l)
    {
        if (pendingSamples[l] == nullptr)
            continue;
        std::shared_ptr<SampleData> old = std::move (scene.sampleData[l]);
        scene.sampleData[l] = std::move (pendingSamples[l]);
        scene.synths[l].setSample (scene.sampleData[l].get());
        letGo (old, other.sampleData, retiredSamples);
        installed = true;
    }
    return installed;
}

bool CorradoProcessor::switchScenes()
{
    Scene& old = scenes[activeScene];
    Scene& next = scenes[1 - activeScene];
    {
        TryBothLocks locks (pianoLock, sampleLock);
        if (! locks.isHeld())
            return false;

        int pianosToRetire = 0, samplesToRetire = 0;
        for (const auto& d : next.pianoData)
            if (needsRetiring (d, old.pianoData, retiredPianos))
                ++pianosToRetire;
        for (const auto& d : next.sampleData)
            if (needsRetiring (d, old.sampleData, retiredSamples))
                ++samplesToRetire;
        if (pianosToRetire > emptyEntries (retiredPianos) || samplesToRetire > emptyEntries (retiredSamples))
            return false;

        publishedCount.store (0);
        for (int l = 0; l < 2; ++l)
        {
            auto& engine = next.pianos[l];
            engine.setPiano (nullptr);
            letGo (next.pianoData[l], old.pianoData, retiredPianos);
            next.pianoData[l] = pendingPianos[l] != nullptr ? std::move (pendingPianos[l]) : old.pianoData[l];
            pendingPianos[l].reset();
            engine.setPiano (next.pianoData[l].get());
            engine.setPedal (sustainValue / 127.0f, true);
            engine.setSostenuto (sostenutoDown);
            engine.soft = softDown;
        }
        for (int l = 0; l < 3; ++l)
        {
            auto& engine = next.synths[l];
            engine.reset();
            engine.setSample (nullptr);
            letGo (next.sampleData[l], old.sampleData, retiredSamples);
            next.sampleData[l] = pendingSamples[l] != nullptr ? std::move (pendingSamples[l]) : old.sampleData[l];
            pendingSamples[l].reset();
            engine.setSample (next.sampleData[l].get());
            engine.setSustain (sustainValue >= 64);
            engine.bend = juce::jlimit (-1.0f, 1.0f, pitchBend.load()) * engine.params.bendRange;
            engine.wheelTarget = juce::jlimit (0.0f, 1.0f, modWheelValue);
            engine.atTarget = juce::jlimit (0.0f, 1.0f, aftertouchValue);
        }
    }

    for (auto& o : next.organs)
        o.allKeysOff();
    for (auto& p : next.organParams)
        p.model = -1;
    // The rotary's own prepare clears every line and filter without allocating (the
    // lines keep their size); the rotors then go on at the old scene's speed and angle.
    next.rotary.prepare (next.rotary.sampleRate);
    next.rotary.horn.speedHz = old.rotary.horn.speedHz;
    next.rotary.horn.phase = old.rotary.horn.phase;
    next.rotary.drum.speedHz = old.rotary.drum.speedHz;
    next.rotary.drum.phase = old.rotary.drum.phase;
    for (auto& row : next.heldNotes)
        std::fill (std::begin (row), std::end (row), -1);
    for (int set = 1; set < 7; ++set)
        next.layerFx[set].reset();
    for (int l = 0; l < 2; ++l)
        next.timbreCategory[l] = next.timbreSetting[l] = -1;
    for (auto& f : next.timbreEq)
        f.reset();
    next.justPrepared = true;

    activeScene = 1 - activeScene;
    outgoingGain = 1.0f;
    outgoingQuietSamples = 0;
    outgoingFastFade = false;
    const bool ringing = old.hasNotes();
    outgoingActive.store (ringing);
    if (! ringing)
        silenceScene (old);
    bulkChange.store (false);
    return true;
}

void CorradoProcessor::silenceScene (Scene& scene)
{
    for (auto& p : scene.pianos)
        p.allSoundOff();
    for (auto& s : scene.synths)
        s.reset();
    for (auto& o : scene.organs)
        o.allKeysOff();
}

void CorradoProcessor::finishOutgoing (float* left, float* right, int n)
{
    const double r = sampleRate;
    double length = 0.0;
    Scene& outgoing = scenes[1 - activeScene];
    if (outgoingFastFade)
        length = 0.012 * r;
    else if (outgoing.hasNotes())
        outgoingQuietSamples = 0;
    else
    {
        outgoingQuietSamples += n;
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, std::abs (left[i]), std::abs (right[i]));
        if (peak < 0.0001f)
            length = r * (outgoingQuietSamples > (int) (0.2 * r) ? 0.02 : 6.0);
        else
            length = 6.0 * r;
    }
    const float step = length > 0.0 ? (float) (1.0 / length) : 0.0f;
    if (step > 0.0f || outgoingGain < 1.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] *= outgoingGain;
            right[i] *= outgoingGain;
            outgoingGain = juce::jmax (outgoingGain - step, 0.0f);
        }
    }
    if (outgoingGain <= 0.0f)
    {
        silenceScene (outgoing);
        outgoingActive.store (false);
        outgoingFastFade = false;
    }
}

void CorradoProcessor::freeRetired()
{
    // Taken out under the locks, freed after them: freeing a piano can take long, and
    // the audio thread must find the locks free.
    std::array<std::shared_ptr<PianoData>, 8> pianos;
    std::array<std::shared_ptr<SampleData>, 12> samples;
    {
        const juce::SpinLock::ScopedLockType pl (pianoLock);
        const juce::SpinLock::ScopedLockType sl (sampleLock);
        for (size_t i = 0; i < pianos.size(); ++i)
            pianos[i] = std::move (retiredPianos[i]);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = std::move (retiredSamples[i]);
    }
}
