// The pad engine that mixes the drone-pad streams on the audio thread.
#pragma once

#include "engines/dsp/SpscRing.h"
#include "engines/pads/PadStream.h"
#include "files/ThreadNames.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace palisade
{
// The disk thread that feeds the pad streams: the framework's time-slice thread under its
// own name "Tavolin pad disk", which names itself for the system as it starts.
class PadDiskThread : public juce::TimeSliceThread
{
public:
    PadDiskThread() : juce::TimeSliceThread ("Tavolin pad disk") {}

    void run() override
    {
        threadnames::nameThisThread (threadnames::padDisk);
        juce::TimeSliceThread::run();
    }
};

// Message thread -> audio thread.
struct PadCommand
{
    enum Type : std::uint8_t { PlaySlot = 0, StopSlot = 1, MasterStart = 2, MasterStop = 3 };

    std::uint8_t type = PlaySlot;
    std::int32_t slot = -1;       // 0..5; -1 for the master commands
    std::int32_t generation = 0;  // PlaySlot: the stream request the slot waits for
    std::int32_t serial = 0;      // PlaySlot: the controller's number for this use of the slot
    float fadeSeconds = 0.0f;
};

// Audio thread -> message thread.
struct PadEvent
{
    enum Type : std::uint8_t { SlotReleased = 0, MasterStopped = 1 };

    std::uint8_t type = SlotReleased;
    std::int32_t slot = -1;
    std::int32_t serial = 0;
};

// The audio side of the drone pads: six streams fed by one disk thread, mixed
// through per-slot fades, a master fade, a gain and fixed band limits.
class PadEngine
{
public:
    static constexpr int kNumSlots = 6;
    static constexpr int kMaxBlock = 4096;

    struct Slot
    {
        enum State : std::uint8_t { Free = 0, Pending = 1, Sounding = 2 };

        std::uint8_t state = Free;
        std::int32_t generation = 0; // stream generation awaited while Pending
        std::int32_t serial = 0;
        float fadeSeconds = 0.0f;
        double level = 0.0; // fade level 0..1
        double step = 0.0;  // per sample
    };

    PadEngine();
    ~PadEngine();

    // Not while the audio thread processes.
    void prepare (double sampleRate, int maxBlockSize);

    // Audio thread; 1 <= n <= 4096. Overwrites both buffers with the pad mix.
    void process (float* left, float* right, int n) noexcept;

    // Message thread: false when the ring was full and the command was dropped.
    bool post (const PadCommand& command) noexcept { return commands.push (command); }
    // Message thread: the next reply of the audio thread, if any.
    bool nextEvent (PadEvent& event) noexcept { return events.pop (event); }

    // The audible weight of a fade level: an equal-power curve.
    static double weightOf (double level) noexcept;

    juce::AudioFormatManager formats;
    PadDiskThread diskThread;
    std::array<std::unique_ptr<PadStream>, kNumSlots> streams;
    SpscRing<PadCommand, 256> commands; // producer: message thread
    SpscRing<PadEvent, 256> events;     // producer: audio thread

    // Audio-thread state.
    std::array<Slot, kNumSlots> slots {};
    int currentSlot = -1; // slot of the newest PlaySlot
    double masterGain = 0.0;
    double masterStep = 0.0;
    bool masterStopping = false;
    juce::AudioBuffer<float> scratch { 2, kMaxBlock };
    juce::dsp::StateVariableTPTFilter<float> lowPass, highPass;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> lowPassCutoff, highPassCutoff;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain;

    double sampleRate = 48000.0; // set by prepare only

    // Written on the message thread, read by the audio thread once per chunk.
    std::atomic<float> gainDb { -6.0f };
    // The engine's own band limits; the user's cuts are the drone output stage's.
    std::atomic<float> highCutHz { 20000.0f };
    std::atomic<float> lowCutHz { 20.0f };

    std::atomic<int> resetCount { 0 };      // incremented by every prepare
    std::atomic<float> masterLevel { 0.0f }; // masterGain after every chunk, for the message thread

    // Nothing to play and the band limits fed silence for a second: process would
    // produce silence. Audio thread.
    bool atRest() const noexcept;

private:
    void restBlock (int n) noexcept;
    // Samples the band limits have been fed only silence, up to a second.
    int silentSamples = 0;
    bool filtersAtRest = false;

    double fadeStep (float seconds) const noexcept;
    static bool ramp (double& level, double& step) noexcept;
    void freeSlot (int s, bool notify) noexcept;
    float limitCutoff (float hz) const noexcept;
    float gainTarget() const noexcept;

    JUCE_DECLARE_NON_COPYABLE (PadEngine)
};
} // namespace palisade
