// The synth's arpeggiator: its sequences and its steps on the render clock.
#include "engines/synth/Arpeggiator.h"
#include "engines/synth/SynthEngine.h"

#include <algorithm>

namespace synth
{
// Velocity 0 means key up. Pressing a key again gives it a new place in the played order and
// cancels a pending pedal release.
void SynthEngine::arpKey (int key, int velocity)
{
    if (key < 0 || key > 127)
        return;

    if (velocity > 0)
    {
        const int before = arpLength;
        arpVelocity[key] = velocity;
        arpPedalHeld[key] = false;
        arpOrder[key] = ++arpSerial;
        rebuildArpSequence();
        if (before == 0)
        {
            // A new arpeggio starts its pattern with the next rendered sample.
            arpStep = 0;
            arpCountdown = 0.0;
        }
        return;
    }

    if (arpVelocity[key] == 0)
        return;
    // The key keeps its velocity, so it stays in the sequence until setSustain sees the pedal come
    // up.
    if (sustainDown)
    {
        arpPedalHeld[key] = true;
        return;
    }
    arpVelocity[key] = 0;
    rebuildArpSequence();
}

// Each octave is appended as a block, dropping notes above 127: keys 60 and 64 over two octaves
// give 60, 64, 72, 76.
void SynthEngine::rebuildArpSequence()
{
    int keys[128];
    int count = 0;
    for (int k = 0; k < 128; ++k)
        if (arpVelocity[k] > 0)
            keys[count++] = k;

    const bool asPlayed = params.arpMode == arp::AsPlayed;
    if (asPlayed)
        std::sort (keys, keys + count, [this] (int a, int b) {
            return arpOrder[a] != arpOrder[b] ? arpOrder[a] < arpOrder[b] : a < b;
        });

    arpLength = 0;
    const int octaves = std::clamp ((int) params.arpRange, 1, 4);
    for (int o = 0; o < octaves; ++o)
        for (int i = 0; i < count && arpLength < kArpCapacity; ++i)
            if (keys[i] + 12 * o <= 127)
                arpSequence[arpLength++] = keys[i] + 12 * o;

    // Octave blocks overlap when the keys span more than an octave: 60 and 76 give 60, 76, 72, 88
    // until sorted.
    if (! asPlayed)
        std::sort (arpSequence, arpSequence + arpLength);

    // No step will follow to release the last note, so it is released here, past the pedal.
    if (arpLength == 0 && arpNote >= 0)
    {
        releaseNote (arpNote, true);
        arpNote = -1;
        arpGate = 0.0;
    }
}

double SynthEngine::arpStepSamples() const
{
    const int rate = std::clamp ((int) params.arpRate, 0, 5);
    return arp::stepSamples (arpStepSeconds[rate], masterTempo, params.tempo, sampleRate);
}

// Needs arpLength above 0, as both ways of choosing an index divide by it.
void SynthEngine::fireArpStep()
{
    int index = 0;
    if (params.arpMode == arp::Random)
        index = (int) (xorshift32 (arpRng) % (std::uint32_t) arpLength);
    else
    {
        index = arp::walkIndex (params.arpMode, arpStep, arpLength);
        ++arpStep;
    }

    const int note = arpSequence[index];
    // An octave copy plays with the velocity of the held key it comes from.
    int velocity = 100;
    for (int k = note; k >= 0; k -= 12)
        if (arpVelocity[k] > 0)
        {
            velocity = arpVelocity[k];
            break;
        }

    // The release comes first; otherwise a repeated note would release the voice just started.
    if (arpNote >= 0)
        releaseNote (arpNote, true);
    startNote (note, velocity);
    arpNote = note;

    const double step = arpStepSamples();
    // The overshoot carries into the next step, so fractions of a sample don't add up to drift:
    // -0.25 plus 6000 gives 5999.75. A sum that is still not positive restarts with a full step.
    arpCountdown = arpCountdown + step > 0.0 ? arpCountdown + step : step;
    arpGate = 0.55 * step;
}
} // namespace synth
