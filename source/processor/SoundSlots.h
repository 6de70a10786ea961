// The processor's five sound slots (piano A, B, synth samples A, B, C) and what each kind owns.
#pragma once

#include "processor/PluginProcessor.h"

#include <type_traits>

// Pianos and synth samples are loaded, parked and handed over the same way. Their
// five slots index every five-entry array of the processor (the parked switch's
// pending flags and paths, the load generations, a restore's paths): 0 and 1 are
// piano layers A and B, 2 + n is synth sample layer n. Kind<Data> names the members
// that belong to one kind of sound, so each step is written once for both.
namespace soundslots
{
constexpr int kCount = 5;

template <typename Data>
struct Kind
{
    static_assert (std::is_same_v<Data, PianoData> || std::is_same_v<Data, SampleData>);
    static constexpr bool piano = std::is_same_v<Data, PianoData>;

    using Sound = Data;
    using Loader = CorradoProcessor::SoundLoader<Data>;
    static constexpr int firstSlot = piano ? 0 : 2;

    static auto& loaders (CorradoProcessor& p)
    {
        if constexpr (piano) return p.pianoLoaders; else return p.sampleLoaders;
    }
    static auto& status (CorradoProcessor& p)
    {
        if constexpr (piano) return p.pianoStatus; else return p.sampleStatus;
    }
    static auto& paths (CorradoProcessor& p)
    {
        if constexpr (piano) return p.pianoPaths; else return p.samplePaths;
    }
    static auto& parked (CorradoProcessor& p) // a parked switch's decoded sounds
    {
        if constexpr (piano) return p.deferred.pianos; else return p.deferred.samples;
    }
    static auto& pending (CorradoProcessor& p) // the hand-over slots
    {
        if constexpr (piano) return p.pendingPianos; else return p.pendingSamples;
    }
    static juce::SpinLock& lock (CorradoProcessor& p)
    {
        if constexpr (piano) return p.pianoLock; else return p.sampleLock;
    }
};

template <typename Data>
constexpr int slotOf (int layer)
{
    return Kind<Data>::firstSlot + layer;
}

// Calls fn (Kind<...>{}, layer) for the kind and layer of a slot (0..4) and returns
// what it returns.
template <typename Fn>
decltype (auto) visit (int slot, Fn&& fn)
{
    if (slot < Kind<SampleData>::firstSlot)
        return fn (Kind<PianoData> {}, slot);
    return fn (Kind<SampleData> {}, slot - Kind<SampleData>::firstSlot);
}

// The load status and the path of the sound loaded in a slot (pathsLock).
inline CorradoProcessor::Status& status (CorradoProcessor& p, int slot)
{
    return visit (slot, [&p] (auto kind, int layer) -> CorradoProcessor::Status& { return kind.status (p)[(size_t) layer]; });
}

inline juce::String& path (CorradoProcessor& p, int slot)
{
    return visit (slot, [&p] (auto kind, int layer) -> juce::String& { return kind.paths (p)[layer]; });
}
} // namespace soundslots
