// Notes routed by zone, split, octave and transpose to the layers.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

using processortest::Rig;

namespace
{
// Checks how MIDI events, on-screen wheels and learned controllers reach the layers and the
// processor's performance state. Most tests set up a Rig, let one block take in the settings, send
// events in a further block and then read the state left behind. The central record is heldNotes,
// indexed by layer slot and pressed key, which holds the note that key started or -1. Releases and
// repeated keys depend on it, because transpose and octave may change while a key is down.
constexpr int kOrganA = 2;

// Organ layer A alone, with the zone, split, octave and transpose of a case.
void routeOrganA (Rig& rig, int zone, int split, int octave, int shift)
{
    rig.soloLayer ("organ", 0);
    rig.set ("organZone", (float) zone);
    rig.set ("split", (float) split);
    // A choice index whose middle value 2 means no shift: 3 adds 12 semitones and 0 takes away 24.
    rig.set ("organOct", (float) octave);
    // Transpose is a field of the processor, not a parameter, so it is stored directly.
    rig.p->transpose.store (shift);
    // Lets the solo, zone and octave settings take effect before any key arrives.
    rig.block (64);
}
} // namespace

TEST (CorradoProcessorRouting, ZoneSplitOctaveAndTransposeChooseTheNote)
{
    struct Case
    {
        const char* what;
        int zone, split, octave, shift, key;
        int note; // -1: the layer does not play
    };
    // The split key itself belongs to the upper zone. Shifts add up: key 40 with transpose 12 and
    // two octaves gives 76, key 100 gives 136 and key 30 gives 30 - 12 - 24 = -6; the last two lie
    // outside 0 to 127 and are dropped, not clamped.
    const Case cases[] = {
        { "whole keyboard", 0, 60, 2, 0, 60, 60 },
        { "lower zone below the split", 1, 60, 2, 0, 59, 59 },
        { "lower zone at the split", 1, 60, 2, 0, 60, -1 },
        { "upper zone at the split", 2, 60, 2, 0, 60, 60 },
        { "upper zone below the split", 2, 60, 2, 0, 59, -1 },
        { "split moved up", 1, 72, 2, 0, 71, 71 },
        { "octave up one", 0, 60, 3, 0, 60, 72 },
        { "octave down two", 0, 60, 0, 0, 60, 36 },
        { "transpose down", 0, 60, 2, -5, 60, 55 },
        { "transpose and octave add", 0, 60, 4, 12, 40, 76 },
        { "above 127 is not played", 0, 60, 4, 12, 100, -1 },
        { "below 0 is not played", 0, 60, 0, -12, 30, -1 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        routeOrganA (rig, c.zone, c.split, c.octave, c.shift);
        rig.block (64, { { 0, Rig::on (c.key) } });
        auto& scene = rig.active();
        // heldNotes is indexed by the pressed key but the organ's keys by the sounding note: one
        // octave up, entry 60 holds 72 and organ key 72 is down.
        EXPECT_EQ (scene.heldNotes[kOrganA][c.key], c.note) << c.what;
        // Keeps -1 from being used as an array index.
        if (c.note >= 0)
        {
            EXPECT_TRUE (scene.organs[0].keys[c.note].down) << c.what;
        }
        // The count also catches an extra note that the single key check would miss.
        EXPECT_EQ (scene.organs[0].keysDown, c.note >= 0 ? 1 : 0) << c.what;
    }
}

TEST (CorradoProcessorRouting, EveryOnLayerOfEverySectionTakesTheKey)
{
    Rig rig;
    for (const char* s : { "pianoOn", "organOn", "synthOn" })
        rig.set (s, 1.0f);
    for (const char* id : { "pianoLayer", "pianoLayer_B", "organLayer", "organLayer_B", "synthLayer", "synthLayer_B", "synthLayer_C" })
        rig.set (id, 1.0f);
    rig.set ("synthLayer_B", 0.0f);
    rig.set ("pianoOct_B", 3.0f);
    rig.block (64, { { 0, Rig::on (64) } });
    // Slots run piano A and B, organ A and B, synth A, B and C. Piano B sounds an octave higher,
    // 64 + 12 = 76, and synth B is switched off.
    const int expected[7] = { 64, 76, 64, 64, 64, -1, 64 };
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ (rig.active().heldNotes[slot][64], expected[slot]) << "slot " << slot;

    rig.set ("organOn", 0.0f);
    // Uses a fresh key, since 64 is still held from the block before.
    rig.block (64, { { 0, Rig::on (65) } });
    EXPECT_EQ (rig.active().heldNotes[kOrganA][65], -1) << "a section switched off takes no key";
    EXPECT_EQ (rig.active().heldNotes[0][65], 65);
}

TEST (CorradoProcessorRouting, ANoteOffEndsTheNoteTheKeyStarted)
{
    struct Case
    {
        const char* what;
        int shiftAfter, octaveAfter;
    };
    // After the change key 60 would map to 67 or to 84. A release worked out from the new settings
    // would miss note 60 and leave it sounding.
    const Case cases[] = { { "transpose changed while held", 7, 2 }, { "octave changed while held", 0, 4 } };
    for (const auto& c : cases)
    {
        Rig rig;
        routeOrganA (rig, 0, 60, 2, 0);
        rig.block (64, { { 0, Rig::on (60) } });
        ASSERT_TRUE (rig.active().organs[0].keys[60].down) << c.what;
        rig.p->transpose.store (c.shiftAfter);
        rig.set ("organOct", (float) c.octaveAfter);
        rig.block (64, { { 0, Rig::off (60) } });
        EXPECT_FALSE (rig.active().organs[0].keys[60].down) << c.what;
        EXPECT_EQ (rig.active().organs[0].keysDown, 0) << c.what;
        EXPECT_EQ (rig.active().heldNotes[kOrganA][60], -1) << c.what;
    }
}

TEST (CorradoProcessorRouting, ARepeatedNoteOnEndsTheEarlierNoteFirst)
{
    Rig rig;
    routeOrganA (rig, 0, 60, 2, 0);
    rig.block (64, { { 0, Rig::on (60) } });
    // The second press of key 60 now means note 62. The table has one entry per layer and key, so
    // note 60 must end before 62 takes its place, or no later release would find it.
    rig.p->transpose.store (2);
    rig.block (64, { { 0, Rig::on (60) } });
    auto& organ = rig.active().organs[0];
    EXPECT_FALSE (organ.keys[60].down);
    EXPECT_TRUE (organ.keys[62].down);
    EXPECT_EQ (organ.keysDown, 1);
    EXPECT_EQ (rig.active().heldNotes[kOrganA][60], 62);
}

TEST (CorradoProcessorRouting, AllNotesOffClearsEveryHeldNoteAndTheSustain)
{
    Rig rig;
    routeOrganA (rig, 0, 60, 2, 0);
    // Controller 64 is the sustain pedal and 66 the sostenuto; both are down, so the reset has
    // more to clear than the two keys.
    rig.block (64, { { 0, Rig::cc (64, 127) }, { 0, Rig::cc (66, 127) }, { 0, Rig::on (60) }, { 1, Rig::on (67) } });
    EXPECT_EQ (rig.p->sustainValue, 127);
    EXPECT_TRUE (rig.p->sostenutoDown);
    rig.block (64, { { 0, Rig::cc (123, 0) } });
    EXPECT_EQ (rig.p->sustainValue, 0);
    EXPECT_FALSE (rig.p->sostenutoDown);
    EXPECT_EQ (rig.active().organs[0].keysDown, 0);
    // Looks at every slot and key, including layers that never played.
    for (const auto& row : rig.active().heldNotes)
        for (int note : row)
            ASSERT_EQ (note, -1);
}

TEST (CorradoProcessorRouting, ControllersSetTheLatchedPerformanceState)
{
    Rig rig;
    rig.soloLayer ("synth", 0);
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        float bend, expression, wheel, aftertouch;
    };
    // Bend is (value - 8192) / 8192 on the 14-bit wheel, so the top value 16383 gives 8191/8192,
    // just short of 1. Closed expression still leaves 0.0316, which is -30 dB, not silence. Events
    // on channels 3 and 9 work like those on channel 1.
    const Case cases[] = {
        { "bend centre", juce::MidiMessage::pitchWheel (1, 0x2000), 0.0f, 1.0f, 0.0f, 0.0f },
        { "bend down", juce::MidiMessage::pitchWheel (1, 0), -1.0f, 1.0f, 0.0f, 0.0f },
        { "bend up", juce::MidiMessage::pitchWheel (3, 0x3FFF), 8191.0f / 8192.0f, 1.0f, 0.0f, 0.0f },
        { "expression closed", Rig::cc (11, 0), 0.0f, 0.031622777f, 0.0f, 0.0f },
        { "expression open", Rig::cc (11, 127), 0.0f, 1.0f, 0.0f, 0.0f },
        { "wheel full on channel 9", juce::MidiMessage::controllerEvent (9, 1, 127), 0.0f, 1.0f, 1.0f, 0.0f },
        { "channel pressure", juce::MidiMessage::channelPressureChange (1, 64), 0.0f, 1.0f, 0.0f, 64.0f / 127.0f },
        { "key pressure", juce::MidiMessage::aftertouchChange (1, 40, 127), 0.0f, 1.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        // These values stay latched between messages, so each case starts from neutral; the table
        // expects the controllers it does not move to be at rest.
        rig.p->pitchBend.store (0.0f);
        rig.p->expressionGain = 1.0f;
        rig.p->modWheelValue = 0.0f;
        rig.p->aftertouchValue = 0.0f;
        rig.active().synths[0].bend = 0.0f;
        // Calls the handler directly, so no block processing can alter the state before it is
        // read.
        rig.p->handleMidi (c.message);
        EXPECT_NEAR (rig.p->pitchBend.load(), c.bend, 1.0e-6f) << c.what;
        EXPECT_NEAR (rig.p->expressionGain, c.expression, 1.0e-6f) << c.what;
        EXPECT_NEAR (rig.p->modWheelValue, c.wheel, 1.0e-6f) << c.what;
        EXPECT_NEAR (rig.p->aftertouchValue, c.aftertouch, 1.0e-6f) << c.what;
        // The engine holds the bend scaled by its range of 2, so a full bend down gives -2.
        EXPECT_NEAR (rig.active().synths[0].bend, c.bend * 2.0f, 1.0e-5f) << c.what;
    }
    rig.p->handleMidi (Rig::cc (1, 100));
    EXPECT_TRUE (rig.p->wheelRotaryFast);
    // Source 0 is the wheel. Once a morph uses it, even a full wheel must not set the rotor flag,
    // which the line above had just switched on.
    rig.p->morphCount[0].store (1);
    rig.p->handleMidi (Rig::cc (1, 127));
    EXPECT_FALSE (rig.p->wheelRotaryFast) << "with a wheel morph the wheel never speeds the rotor";
}

TEST (CorradoProcessorRouting, OnScreenWheelsBecomeEvents)
{
    struct Case
    {
        float stick;
        float bend;
    };
    // The stick maps to 8192 + 8191 x position, so -1 becomes wheel value 1, not 0, and the bend
    // ends at -8191/8192.
    const Case cases[] = { { -1.0f, (1.0f - 8192.0f) / 8192.0f }, { 0.0f, 0.0f }, { 1.0f, 8191.0f / 8192.0f } };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.p->uiPitchWheel.store (c.stick);
        rig.block (64);
        EXPECT_NEAR (rig.p->pitchBend.load(), c.bend, 1.0e-6f) << c.stick;
        // -2 lies outside the stick's range of -1 to 1 and marks that no request is waiting.
        EXPECT_EQ (rig.p->uiPitchWheel.load(), -2.0f) << "the request is taken once";
    }
    Rig rig;
    rig.p->uiModWheel.store (1.0f);
    rig.block (64);
    EXPECT_FLOAT_EQ (rig.p->modWheelValue, 1.0f);
    // The on-screen wheel also moves morph source 0, as a wheel event would.
    EXPECT_FLOAT_EQ (rig.p->morphSource[0].load(), 1.0f);
}

TEST (CorradoProcessorRouting, TheLastProgramChangeOfABlockIsLatched)
{
    Rig rig;
    // Both changes fall into one block and one slot holds the result, so the later one wins,
    // whatever its channel.
    rig.block (256, { { 10, juce::MidiMessage::programChange (1, 5) }, { 200, juce::MidiMessage::programChange (4, 9) } });
    EXPECT_EQ (rig.p->pendingProgramChange.load(), 9);
}

TEST (CorradoProcessorRouting, PanicSilencesHeldNotes)
{
    Rig rig;
    routeOrganA (rig, 0, 60, 2, 0);
    rig.block (64, { { 0, Rig::on (60) } });
    // The request is a flag that the next block takes and clears, which keeps the silencing itself
    // inside processBlock.
    rig.p->panicRequested.store (true);
    rig.block (64);
    EXPECT_FALSE (rig.p->panicRequested.load());
    EXPECT_EQ (rig.active().organs[0].keysDown, 0);
    EXPECT_EQ (rig.active().heldNotes[kOrganA][60], -1);
}

TEST (CorradoProcessorRouting, LearnedControllersLeaveTheStreamAndSetTheirParameter)
{
    Rig rig;
    auto& p = *rig.p;
    const auto map = [&p] (int channel, int controller, const char* id, bool button) {
        // The map has 128 entries per channel, with channels counted from 0: channel 2, controller
        // 64 is entry 192. The value is the parameter index doubled, with the lowest bit marking a
        // button.
        p.ccMap[(size_t) (channel * 128 + controller)].store (p.indexOf (id) * 2 + (button ? 1 : 0));
        p.ccMapCount.fetch_add (1);
    };
    map (0, 1, "cutoff", false);
    map (1, 64, "pianoOn", true);
    map (0, 20, "organModel", true);
    const auto normalised = [&p] (const char* id) { return p.apvts.getParameter (id)->getValue(); };

    rig.set ("pianoOn", 1.0f);
    rig.set ("organModel", 1.0f);
    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (1, 1, 64) } });
    EXPECT_NEAR (normalised ("cutoff"), 64.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (p.modWheelValue, 0.0f) << "a learned controller no longer plays";
    EXPECT_EQ (p.morphSource[0].load(), 0.0f) << "nor moves a morph source";

    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (2, 64, 127) } });
    EXPECT_EQ (normalised ("pianoOn"), 0.0f) << "a button toggles on its rising edge";
    EXPECT_EQ (p.sustainValue, 0);
    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (2, 64, 100) } });
    EXPECT_EQ (normalised ("pianoOn"), 0.0f) << "no rising edge, no change";
    // The release and the new press share one block; both must be seen in order, or there would be
    // no rising edge.
    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (2, 64, 0) }, { 1, juce::MidiMessage::controllerEvent (2, 64, 127) } });
    EXPECT_EQ (normalised ("pianoOn"), 1.0f);

    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (1, 20, 127) } });
    EXPECT_EQ (p.apvts.getRawParameterValue ("organModel")->load(), 2.0f) << "a button steps a choice on";

    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (3, 1, 127) } });
    EXPECT_FLOAT_EQ (p.modWheelValue, 1.0f) << "the same controller on another channel is not learned";

    p.learnMode.store (true);
    // Controller 1 is already learned and 7 is not; both must be queued while learning.
    rig.block (64, { { 0, juce::MidiMessage::controllerEvent (1, 1, 10) }, { 5, juce::MidiMessage::controllerEvent (1, 7, 99) } });
    EXPECT_NEAR (normalised ("cutoff"), 64.0f / 127.0f, 1.0e-6f) << "while learning a learned controller changes nothing";
    ASSERT_EQ (p.learnFifo.getNumReady(), 2);
    // Nothing was queued before, so the events sit at the start of the buffer in the order they
    // arrived.
    EXPECT_EQ (p.learnEvents[0].cc, 1);
    EXPECT_EQ (p.learnEvents[1].cc, 7);
    EXPECT_EQ (p.learnEvents[1].value, 99);
}
