// The MIDI routing: notes to the layers, pedals, wheels and controllers to the scenes.
#include "processor/PluginProcessor.h"

namespace
{
// The release of one note on a synth: while the arpeggiator runs the key leaves its
// held set (or waits for the pedal), otherwise the voice is released.
void releaseSynthNote (synth::SynthEngine& s, int note)
{
    // The note indexes the arpeggiator's tables below, so a value outside 0 to 127 has to leave
    // before the first lookup.
    if (note < 0 || note > 127)
        return;
    if (s.arpActive)
    {
        // A velocity above zero marks the note as a member of the held set; releasing a note that
        // is not in it changes nothing.
        if (s.arpVelocity[note] > 0)
        {
            // With the pedal down the note stays in the set and is only marked, so the running
            // sequence is not rebuilt.
            if (s.sustainDown)
                s.arpPedalHeld[note] = true;
            else
            {
                s.arpVelocity[note] = 0;
                s.rebuildArpSequence();
            }
        }
        // Leaves even when the note was not in the set: while the arpeggiator runs, a key release
        // never reaches releaseNote.
        return;
    }
    s.releaseNote (note, false);
}

// Slots 0 and 1 are pianos, 2 and 3 organs, 4 to 6 synths, the same numbering that indexes
// heldNotes. The note is the one that was started, after transposition, not the key. Both callers
// pass it only when it is not negative.
void releaseSlot (CorradoProcessor::Scene& scene, int slot, int note)
{
    if (slot < 2)
        scene.pianos[slot].handleMidi (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0));
    else if (slot < 4)
    {
        if (note <= 127)
            scene.organs[slot - 2].noteOff (note);
    }
    else
        releaseSynthNote (scene.synths[slot - 4], note);
}
} // namespace

// The message's place in the instrument: note-ons reach the layers of the active
// scene; note-offs, pedals, wheels and all-notes-off also reach the outgoing scene.
void CorradoProcessor::handleMidi (const juce::MidiMessage& message)
{
    // A note-on with velocity 0 fails this test and falls to isNoteOff (true) below, so it
    // releases the key.
    if (message.isNoteOn())
        routeNoteOn (message.getNoteNumber(), message.getVelocity());
    else if (message.isNoteOff (true))
        forEachScene ([key = message.getNoteNumber()] (Scene& scene) { releaseKey (scene, key); });
    else if (message.isController())
        handleController (message);
    else if (message.isPitchWheel())
    {
        // The wheel's 0 to 16383 is centred on 8192: 0 gives -1, 8192 gives 0 and 16383 just under
        // 1. Each synth then scales this by its own bend range.
        pitchBend.store ((float) (message.getPitchWheelValue() - 8192) / 8192.0f);
        const float bend = juce::jlimit (-1.0f, 1.0f, pitchBend.load());
        forEachScene ([bend] (Scene& scene) {
            for (auto& s : scene.synths)
                s.bend = bend * s.params.bendRange;
        });
    }
    else if (message.isAftertouch() || message.isChannelPressure())
    {
        aftertouchValue = (message.isAftertouch() ? message.getAfterTouchValue() : message.getChannelPressureValue()) / 127.0f;
        forEachScene ([this] (Scene& scene) {
            for (auto& s : scene.synths)
                s.atTarget = juce::jlimit (0.0f, 1.0f, aftertouchValue);
        });
    }
}

// The active scene, then the outgoing one while it rings out.
template <typename Action>
void CorradoProcessor::forEachScene (Action&& action)
{
    // There are two scenes, so the outgoing one is whichever is not active. The flag is read once,
    // before the action runs.
    Scene* const outgoing = outgoingActive.load (std::memory_order_relaxed) ? &scenes[1 - activeScene] : nullptr;
    action (scenes[activeScene]);
    if (outgoing != nullptr)
        action (*outgoing);
}

// A note-on on every layer of the active scene whose section and layer are on and
// whose zone holds the key, transposed and shifted by the layer's octave.
void CorradoProcessor::routeNoteOn (int key, int velocityIn)
{
    Scene& active = scenes[activeScene];
    const int velocity = juce::jmin (127, velocityIn);
    const int split = (int) global (gSplit);
    const int shift = transpose.load (std::memory_order_relaxed);
    // Zone 1 lies below the split, zone 2 starts at the split key itself, and any other value
    // covers the whole keyboard. The played key is compared, before transposition: with the split
    // at 60, key 59 is in zone 1 and key 60 in zone 2.
    const auto zoneHolds = [key, split] (float zone) {
        const int z = (int) zone;
        return z == 1 ? key < split : (z == 2 ? key >= split : true);
    };
    // Octave setting 2 is neutral. Key 60 with a shift of 3 and octave 1 gives 60 + 3 - 12 = 51.
    const auto noteFor = [key, shift] (float octave) { return key + shift + 12 * ((int) octave - 2); };

    struct Section
    {
        Global on;
        int firstSlot, layers;
    };
    // The first slots and layer counts must cover slots 0 to 6 without overlap, because heldNotes,
    // releaseSlot and releaseKey use the same numbers.
    const Section sections[] = { { gPianoOn, 0, 2 }, { gOrganOn, 2, 2 }, { gSynthOn, 4, 3 } };
    for (const auto& section : sections)
    {
        if (global (section.on) <= 0.5f)
            continue;
        for (int l = 0; l < section.layers; ++l)
        {
            const int slot = section.firstSlot + l;
            float layerSwitch, zone, octave;
            if (slot < 2)
            {
                layerSwitch = value (pianoValues[l][pLayer]);
                zone = value (pianoValues[l][pZone]);
                octave = value (pianoValues[l][pOct]);
            }
            else if (slot < 4)
            {
                layerSwitch = value (organValues[l][oLayer]);
                zone = value (organValues[l][oZone]);
                octave = value (organValues[l][oOct]);
            }
            else
            {
                layerSwitch = value (synthValues[l][sLayer]);
                zone = value (synthValues[l][sZone]);
                octave = value (synthValues[l][sOct]);
            }
            if (layerSwitch <= 0.5f || ! zoneHolds (zone))
                continue;
            const int note = noteFor (octave);
            // A note shifted out of the MIDI range is skipped and leaves heldNotes alone, so an
            // earlier note of this key can still be released.
            if (note < 0 || note > 127)
                continue;

            // A key struck again before its release first ends its old note. If the transposition
            // went from 0 to 2 meanwhile, key 60 releases note 60 and starts 62; without this the
            // entry would be overwritten and nothing would release 60.
            const int old = active.heldNotes[slot][key];
            if (old >= 0)
                releaseSlot (active, slot, old);

            if (slot < 2)
                active.pianos[l].handleMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity));
            else if (slot < 4)
                active.organs[l].noteOn (note);
            else
                active.synths[l].noteOn (note, velocity);
            active.heldNotes[slot][key] = note;
        }
    }
}

// The note each layer slot started for the key, whatever the switches are now.
void CorradoProcessor::releaseKey (Scene& scene, int key)
{
    for (int slot = 0; slot < 7; ++slot)
    {
        const int note = scene.heldNotes[slot][key];
        if (note >= 0)
        {
            releaseSlot (scene, slot, note);
            // Emptying the entry makes a second note-off for the same key do nothing.
            scene.heldNotes[slot][key] = -1;
        }
    }
}

void CorradoProcessor::handleController (const juce::MidiMessage& message)
{
    const int cc = message.getControllerNumber();
    const int v = message.getControllerValue();
    switch (cc)
    {
        case 64:
            // The pianos receive the pedal message itself, with its full value, while the synths
            // only get down or up, split at 64.
            sustainValue = v;
            forEachScene ([&message, v] (Scene& scene) {
                for (auto& p : scene.pianos)
                    p.handleMidi (message);
                for (auto& s : scene.synths)
                    s.setSustain (v >= 64);
            });
            return;
        case 66:
        case 67:
            (cc == 66 ? sostenutoDown : softDown) = v >= 64;
            forEachScene ([&message] (Scene& scene) {
                for (auto& p : scene.pianos)
                    p.handleMidi (message);
            });
            return;
        case 1:
            // The wheel switches the rotary only while no parameter has a wheel morph target; with
            // one recorded, this stays false at any wheel position.
            wheelRotaryFast = morphCount[0].load (std::memory_order_relaxed) == 0 && v >= 64;
            modWheelValue = v / 127.0f;
            forEachScene ([this] (Scene& scene) {
                for (auto& s : scene.synths)
                    s.wheelTarget = juce::jlimit (0.0f, 1.0f, modWheelValue);
            });
            return;
        case 11:
            // The pedal is linear in decibels from -30 to 0: 127 gives a gain of 1, 64 about 0.18
            // and 0 about 0.03, so the lowest position is quiet but not silent.
            expressionGain = std::pow (10.0f, -30.0f * (1.0f - v / 127.0f) / 20.0f);
            return;
        case 120:
        case 123:
            sustainValue = 0;
            sostenutoDown = false;
            forEachScene ([&message, cc] (Scene& scene) {
                for (auto& p : scene.pianos)
                    p.handleMidi (message);
                for (auto& o : scene.organs)
                    o.allKeysOff();
                for (auto& s : scene.synths)
                {
                    if (cc == 120)
                        s.allSoundOff();
                    else
                        s.allNotesOff();
                }
                // Forgets every started note, so the note-offs that arrive later for keys still
                // held find -1 and release nothing.
                for (auto& row : scene.heldNotes)
                    std::fill (std::begin (row), std::end (row), -1);
            });
            return;
        default:
            return;
    }
}
