// The arpeggiator's rules for building and stepping through a sequence.
#pragma once

#include <cstdint>

// The arpeggiator's pure rules; its state lives in synth::SynthEngine, whose render
// loop is its clock (Arpeggiator.cpp).
namespace synth::arp
{
enum Mode : std::int32_t { Up = 0, Down = 1, UpDown = 2, Random = 3, AsPlayed = 4 };

// Index into a sequence of `length` (> 0) notes for step counter `step` in the
// modes that walk the sequence (every mode but Random). Up/Down turns at both ends
// without repeating the end notes; a single note is played on every step.
inline int walkIndex (std::int32_t mode, std::int32_t step, std::int32_t length)
{
    const std::int64_t s = step < 0 ? 0 : step;
    if (mode == Down)
        return length - 1 - (int) (s % length);
    if (mode == UpDown)
    {
        if (length < 2)
            return 0;
        const std::int64_t period = 2 * (std::int64_t) length - 2;
        const std::int64_t q = s % period;
        return (int) (q < length ? q : period - q);
    }
    return (int) (s % length);
}

// Step length in samples: beats per step at the host tempo when there is one,
// else at the own tempo held to 20..300 bpm.
inline double stepSamples (double beatsPerStep, double masterTempo, double ownTempo, double sampleRate)
{
    double bpm = masterTempo;
    if (! (masterTempo > 1.0))
        bpm = ownTempo < 20.0 ? 20.0 : (ownTempo > 300.0 ? 300.0 : ownTempo);
    if (! (bpm > 0.0)) // NaN own tempo
        bpm = 120.0;
    return 60.0 / bpm * beatsPerStep * sampleRate;
}
} // namespace synth::arp
