// MIDI learn: capture, assignments, the map in the settings file.
#include "ProcessorRig.h"

#include "processor/SettingsFile.h"
#include "support/SettingsWrites.h"
#include "support/AllocationProbe.h"
#include "support/FullDisk.h"

#include <gtest/gtest.h>

using processortest::Rig;

namespace
{
// One learned assignment as the tests compare it. Channels count from 0 here, while status texts
// and JUCE messages count them from 1.
struct Entry
{
    int channel, cc;
    // Borrowed text: either a literal or a pointer into the processor's paramIds, so an Entry must
    // not outlive the processor it was read from.
    const char* id;
    bool button;
    // The id goes through juce::String so that the text is compared. Comparing the pointers would
    // fail, since a literal and an entry in paramIds lie at different addresses.
    bool operator== (const Entry& o) const
    {
        return channel == o.channel && cc == o.cc && juce::String (id) == o.id && button == o.button;
    }
};

// GoogleTest finds this operator through the type's namespace and uses it to print both lists when
// a comparison fails.
std::ostream& operator<< (std::ostream& os, const Entry& e)
{
    return os << e.channel << ":" << e.cc << ":" << e.id << ":" << e.button;
}

// Lists the live assignments in the order getMidiAssignments gives them. The tests expect rising
// channel, then rising controller, so expected lists must be written in that order.
std::vector<Entry> entries (const CorradoProcessor& p)
{
    std::vector<Entry> result;
    for (const auto& a : p.getMidiAssignments())
        result.push_back ({ a.channel, a.cc, p.paramIds[a.paramIndex].toRawUTF8(), a.button });
    return result;
}

// The settings file as another reader finds it on disk.
juce::String storedMidiMap()
{
    // What the processor handed to the settings file's writer is written first.
    tvlsettings::shared()->waitForWriter();
    // A separate PropertiesFile reads the file from disk, so a value held only in the shared
    // object's memory would not show up here.
    juce::PropertiesFile file (tvlsettings::file(), tvlsettings::options());
    return file.getValue ("midiMap");
}

// Picks a value in the other half of the range, so the parameter really changes and its listeners
// hear of it. A value of 0.3 goes to 0.75, one of 0.75 to 0.25. While learning is on, that change
// makes the parameter the learn target.
void touch (CorradoProcessor& p, const juce::String& id)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->getValue() < 0.5f ? 0.75f : 0.25f);
}

// Assigns a controller as a knob: three different values, 10, 11 and 12, close together in both
// value and time, cannot pass for a button. Learning must already be on, or the events are
// dropped. The parameter's own value moves too, through touch.
void learn (CorradoProcessor& p, const juce::String& id, int channel, int cc)
{
    touch (p, id);
    p.handleLearnEvent ({ channel, cc, 10, 1000.0 });
    p.handleLearnEvent ({ channel, cc, 11, 1010.0 });
    p.handleLearnEvent ({ channel, cc, 12, 1020.0 });
}

// A MIDI event as sample position and raw bytes, so a comparison covers timing, order and content
// alike.
struct Event
{
    int pos;
    std::vector<juce::uint8> bytes;
    bool operator== (const Event& o) const { return pos == o.pos && bytes == o.bytes; }
};

// Bytes are cast to int because a stream would print a uint8 as a character.
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    os << "@" << e.pos;
    for (auto b : e.bytes)
        os << " " << (int) b;
    return os;
}

// Copies the bytes out, because the iterator's data pointers refer to the buffer's own storage and
// would dangle once that changes.
std::vector<Event> eventsOf (const juce::MidiBuffer& midi)
{
    std::vector<Event> result;
    for (const auto meta : midi)
        result.push_back ({ meta.samplePosition, std::vector<juce::uint8> (meta.data, meta.data + meta.numBytes) });
    return result;
}

// The events may come in any order: addEvent inserts by sample position and keeps events at the
// same position in the order they were added.
juce::MidiBuffer bufferOf (const std::vector<Event>& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.pos);
    return midi;
}

// Builds a raw controller message with the channel counted from 0: cc (3, 2, 20, 64) gives the
// bytes B2 14 40 at sample 3. Number and value must stay within 0 to 127 to be valid data bytes.
Event cc (int pos, int channel, int number, int value)
{
    return { pos, { (juce::uint8) (0xB0 | channel), (juce::uint8) number, (juce::uint8) value } };
}
} // namespace

// Each case stores a map text and then builds a processor on it. Items are separated by semicolons
// and have four fields: channel, controller, parameter id and button flag. A bad item is dropped
// on its own and the ones after it are still read.
TEST (CorradoProcessorLearn, TheStoredMapIsReadEntryByEntry)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<Entry> expected;
    };
    // In the first case channel 16, controller 120 and the unknown id x each cost one item, which
    // leaves two of five. In the overflow case, 4294967296 is 2 to the 32nd and would wrap to
    // channel 0, and 4294967303 would wrap to controller 7, both of them usable numbers.
    const Case cases[] = {
        { "the usable two of five", "0:1:volume:0;16:1:volume:0;3:120:volume:1;2:7:x:1;1:64:pianoOn:1",
          { { 0, 1, "volume", false }, { 1, 64, "pianoOn", true } } },
        { "nothing stored", "", {} },
        { "a later entry for the same controller wins", "0:1:volume:0;0:1:reso:1", { { 0, 1, "reso", true } } },
        { "the edges of channel and controller", "15:119:reso:0;0:0:cutoff:0",
          { { 0, 0, "cutoff", false }, { 15, 119, "reso", false } } },
        { "controller 120 and channel -1 are skipped", "0:120:reso:0;-1:3:reso:0", {} },
        { "three or five fields are skipped", "0:1:reso;0:2:reso:0:1;0:3:reso:1", { { 0, 3, "reso", true } } },
        { "a channel or controller that is no number is skipped", "x:y:reso:0;0:y:reso:0;x:0:reso:0", {} },
        { "leading digits are read as C reads them", " 3x:7 :reso:0", { { 3, 7, "reso", false } } },
        { "numbers beyond an int are skipped, not wrapped", "4294967296:1:reso:0;0:4294967303:reso:0", {} },
        { "a button only for exactly 1", "0:5:reso:yes;0:6:cutoff:01", { { 0, 5, "reso", false }, { 0, 6, "cutoff", false } } },
        { "ids compare exactly", "0:1:Reso:0", {} },
        { "empty items between separators", ";;2:9:db1:1;", { { 2, 9, "db1", true } } },
    };
    for (const auto& c : cases)
    {
        testsupport::TempHome home;
        // The text has to be stored before the processor exists, since the map is read during
        // construction.
        tvlsettings::update (*tvlsettings::shared(), [&] (juce::PropertySet& s) { s.setValue ("midiMap", c.text); });
        CorradoProcessor p;
        EXPECT_EQ (entries (p), c.expected) << c.what;
        // The count is of assignments in force, not of items read: two items for the same
        // controller count as one.
        EXPECT_EQ (p.ccMapCount.load(), (int) c.expected.size()) << c.what;
    }
}

TEST (CorradoProcessorLearn, TheMapIsSavedInChannelAndControllerOrder)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    EXPECT_TRUE (storedMidiMap().isEmpty()) << "construction writes nothing";
    // A slot's index is channel * 128 + controller, here 192. Its value is the parameter index
    // doubled, plus 1 for a button, and -1 means unassigned. The two slots are filled in the
    // reverse of the order expected in the file.
    p.ccMap[1 * 128 + 64].store (p.indexOf ("pianoOn") * 2 + 1);
    p.ccMap[0 * 128 + 1].store (p.indexOf ("volume") * 2);
    p.saveMidiMap();
    EXPECT_EQ (storedMidiMap(), "0:1:volume:0;1:64:pianoOn:1");
    // The stores above bypass the count, so saveMidiMap must have recounted the map.
    EXPECT_EQ (p.ccMapCount.load(), 2);
    p.ccMap[0 * 128 + 1].store (-1); // forgetting an assignment
    p.saveMidiMap();
    EXPECT_EQ (storedMidiMap(), "1:64:pianoOn:1");
    EXPECT_EQ (p.ccMapCount.load(), 1);
}

// The kind is judged from the values and times seen so far, and each event may revise it. A button
// needs exactly two values, far enough apart and close enough in time.
TEST (CorradoProcessorLearn, LearnSequencesTellKnobsFromButtons)
{
    struct In
    {
        int channel, cc, value;
        // In milliseconds, from the start of the case.
        double time;
    };
    struct Case
    {
        const char* what;
        std::vector<In> events;
        std::vector<Entry> expected;
        // Only the middle of the status text; the parameter name and the closing hint are added in
        // the check. The channel is shown counted from 1.
        const char* status;
    };
    // The bytes are not ASCII, so they go through CharPointer_UTF8; juce::String expects plain
    // ASCII from a bare char pointer.
    const auto arrow = juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x90"));
    const auto done = juce::String (". Touch another control, or click MIDI LEARN to finish.");
    // The button case has 127 and 0, 100 ms apart. At 600 ms the pair comes too late, and 100
    // against 50 differs by only 50. The value 64 after 127 and 0 is a third value, so the button
    // becomes a knob. Pressing again at 2000 ms adds no new value, so that long gap does not
    // matter.
    const Case cases[] = {
        { "a knob", { { 0, 74, 10, 0 }, { 0, 74, 11, 10 }, { 0, 74, 12, 20 } }, { { 0, 74, "cutoff", false } },
          "CC 74 (channel 1)" },
        { "a button: press and release within 500 ms", { { 0, 74, 127, 0 }, { 0, 74, 0, 100 } },
          { { 0, 74, "cutoff", true } }, "CC 74 (channel 1, button)" },
        { "the first event alone is continuous", { { 2, 30, 127, 0 } }, { { 2, 30, "cutoff", false } },
          "CC 30 (channel 3)" },
        { "press and release too far apart", { { 0, 74, 127, 0 }, { 0, 74, 0, 600 } }, { { 0, 74, "cutoff", false } },
          "CC 74 (channel 1)" },
        { "values closer than 64", { { 0, 74, 100, 0 }, { 0, 74, 50, 100 } }, { { 0, 74, "cutoff", false } },
          "CC 74 (channel 1)" },
        { "a third value turns a button into a knob",
          { { 0, 74, 127, 0 }, { 0, 74, 0, 100 }, { 0, 74, 64, 150 } }, { { 0, 74, "cutoff", false } },
          "CC 74 (channel 1)" },
        { "a button pressed again stays a button",
          { { 0, 74, 127, 0 }, { 0, 74, 0, 100 }, { 0, 74, 127, 2000 }, { 0, 74, 0, 2100 } },
          { { 0, 74, "cutoff", true } }, "CC 74 (channel 1, button)" },
        { "the last controller moved wins", { { 0, 74, 10, 0 }, { 0, 74, 11, 10 }, { 5, 7, 3, 20 } },
          { { 5, 7, "cutoff", false } }, "CC 7 (channel 6)" },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        p.setMidiLearn (true);
        touch (p, "cutoff");
        // Calling the handler directly, with times of the test's own, keeps the 500 ms limit
        // independent of how fast the test runs.
        for (const auto& e : c.events)
            p.handleLearnEvent ({ e.channel, e.cc, e.value, 5000.0 + e.time });
        EXPECT_EQ (entries (p), c.expected) << c.what;
        EXPECT_EQ (p.learnStatus, "Cutoff " + arrow + " " + c.status + done) << c.what;
        // Reads expected[0], so each case must expect at least one entry; the single formatted
        // item also means a case with two would fail here.
        EXPECT_EQ (storedMidiMap(), tvlsettings::formatMidiMap ({ { c.expected[0].channel, c.expected[0].cc, "cutoff",
                                                                    c.expected[0].button } }))
            << c.what << ": saved at once";
    }
}

// Learning needs two things, learning switched on and a touched parameter. Each half of the test
// leaves one of them out.
TEST (CorradoProcessorLearn, EventsWithoutATargetOrWithoutLearningChangeNoMap)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.setMidiLearn (true);
    EXPECT_EQ (p.learnStatus, "MIDI LEARN: touch a control on screen, then move a knob or press a button on your controller.");
    p.handleLearnEvent ({ 0, 21, 100, 0.0 });
    EXPECT_EQ (p.learnStatus, "CC 21: touch a control on screen first, then move it again.");
    EXPECT_TRUE (entries (p).empty());

    // This gives learning a target, so the event below is dropped because learning is off and not
    // for want of a parameter.
    touch (p, "reso");
    p.setMidiLearn (false);
    EXPECT_TRUE (p.learnStatus.isEmpty());
    p.handleLearnEvent ({ 0, 21, 100, 0.0 });
    EXPECT_TRUE (entries (p).empty()) << "dropped while learning is off";
    EXPECT_TRUE (p.learnStatus.isEmpty());
}

// The map stays one to one in both directions: a new pairing removes the old pairing of the
// parameter and that of the controller.
TEST (CorradoProcessorLearn, OneControllerPerParameterAndOneParameterPerController)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.setMidiLearn (true);
    learn (p, "cutoff", 0, 74);
    learn (p, "cutoff", 0, 75);
    EXPECT_EQ (entries (p), (std::vector<Entry> { { 0, 75, "cutoff", false } })) << "the second controller replaces the first";
    learn (p, "reso", 0, 75);
    EXPECT_EQ (entries (p), (std::vector<Entry> { { 0, 75, "reso", false } })) << "the controller moves to the new parameter";
    // The previous step left cutoff without a controller, so this adds a second entry and takes
    // nothing from reso. The same controller number on another channel counts as a different
    // controller.
    learn (p, "cutoff", 1, 74);
    EXPECT_EQ (entries (p), (std::vector<Entry> { { 0, 75, "reso", false }, { 1, 74, "cutoff", false } }));
    EXPECT_EQ (storedMidiMap(), "0:75:reso:0;1:74:cutoff:0");
    EXPECT_EQ (p.ccMapCount.load(), 2);
}

// Calls the filter on its own and checks three results: what stays in the buffer, what the
// parameter becomes, and how many events wait in the ring for the learn handler.
TEST (CorradoProcessorLearn, LearnedControllersLeaveTheStream)
{
    struct Case
    {
        const char* what;
        bool learning;
        std::vector<Event> in;
        std::vector<Event> out;
        float reso; // normalised afterwards; starts at 0.15
        // Events waiting in the ring afterwards. Nothing empties it here, because the timer
        // callback is not called.
        int reported;
    };
    // In the first learning case two events are reported: controller 20, though it is withheld,
    // and controller 22, which also plays on. The pitch bend passes unreported. With three values
    // in one block the last, 64, leaves the parameter at 64/127, about 0.504.
    const Case cases[] = {
        { "a learned controller sets its parameter and is withheld", false,
          { { 0, { 0x90, 60, 100 } }, cc (5, 0, 20, 127), cc (9, 0, 22, 30) },
          { { 0, { 0x90, 60, 100 } }, cc (9, 0, 22, 30) }, 1.0f, 0 },
        { "the same controller on another channel plays", false, { cc (3, 2, 20, 64) }, { cc (3, 2, 20, 64) }, 0.15f, 0 },
        { "channel-mode messages are never withheld", false, { cc (0, 0, 123, 0), cc (1, 0, 120, 0) },
          { cc (0, 0, 123, 0), cc (1, 0, 120, 0) }, 0.15f, 0 },
        { "the last value of the block counts", false, { cc (0, 0, 20, 0), cc (4, 0, 20, 127), cc (8, 0, 20, 64) }, {},
          64.0f / 127.0f, 0 },
        { "while learning an assigned controller is withheld and changes nothing", true,
          { cc (0, 0, 20, 127), cc (2, 0, 22, 5), { 3, { 0xE0, 0, 64 } } },
          { cc (2, 0, 22, 5), { 3, { 0xE0, 0, 64 } } }, 0.15f, 2 },
        { "learning reports only controllers 0 to 119", true, { cc (0, 0, 121, 0), { 1, { 0xD0, 40 } } },
          { cc (0, 0, 121, 0), { 1, { 0xD0, 40 } } }, 0.15f, 0 },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        p.ccMap[0 * 128 + 20].store (p.indexOf ("reso") * 2);
        p.ccMap[0 * 128 + 123].store (p.indexOf ("cutoff") * 2); // never consulted: not learnable
        // Storing into ccMap directly does not update the count, and with a count of 0 and
        // learning off the filter returns at once and would ignore both slots.
        p.ccMapCount.store (2);
        p.setMidiLearn (c.learning);
        auto midi = bufferOf (c.in);
        p.filterLearnedControllers (midi);
        EXPECT_EQ (eventsOf (midi), c.out) << c.what;
        EXPECT_NEAR (p.apvts.getParameter ("reso")->getValue(), c.reso, 1.0e-6f) << c.what;
        EXPECT_EQ (p.learnFifo.getNumReady(), c.reported) << c.what;
    }

    // With an empty map and learning off nothing is looked at.
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    // A marker event: had the filter begun to rebuild the stream in filteredMidi, it would be gone
    // or have company.
    p.filteredMidi.addEvent (juce::MidiMessage::noteOn (1, 1, (juce::uint8) 1), 77);
    auto midi = bufferOf ({ cc (0, 0, 20, 127) });
    p.filterLearnedControllers (midi);
    EXPECT_EQ (eventsOf (midi), (std::vector<Event> { cc (0, 0, 20, 127) }));
    EXPECT_EQ (eventsOf (p.filteredMidi).size(), 1u) << "filteredMidi untouched";
}

// Offers 300 events to a ring that keeps 255, so 45 are lost to learning. The audio side neither
// waits nor fails, and the stream itself stays whole.
TEST (CorradoProcessorLearn, AFullRingLosesEventsQuietly)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.setMidiLearn (true);
    std::vector<Event> many;
    for (int i = 0; i < 300; ++i)
        many.push_back (cc (i, 0, 30, i % 128));
    auto midi = bufferOf (many);
    p.filterLearnedControllers (midi);
    EXPECT_EQ (p.learnFifo.getNumReady(), 255);
    EXPECT_EQ (eventsOf (midi).size(), 300u) << "unassigned controllers still play";
    // Switching learning off leaves the waiting events where they are; they are discarded only at
    // the next start, so stale movements cannot be learned.
    p.setMidiLearn (false);
    EXPECT_EQ (p.learnFifo.getNumReady(), 255);
    p.setMidiLearn (true);
    EXPECT_EQ (p.learnFifo.getNumReady(), 0) << "learning starts with an empty ring";

    midi = bufferOf (many);
    p.filterLearnedControllers (midi);
    // Called by hand in place of the timer. No parameter was touched, so the events end in the
    // hint and not in an assignment.
    p.timerCallback();
    EXPECT_EQ (p.learnFifo.getNumReady(), 0) << "the tick takes every waiting event";
    EXPECT_EQ (p.learnStatus, "CC 30: touch a control on screen first, then move it again.");
}

// A press is a step from below 64 to 64 or more. What it does depends on the parameter: a few
// steps advance by one and wrap, many steps or a continuous range jump between the ends.
TEST (CorradoProcessorLearn, ButtonsStepTheirParameterOnEachPress)
{
    struct Case
    {
        const char* what;
        const char* id;
        float start; // real units
        std::vector<int> values;
        std::vector<float> after; // real value after each event
    };
    // The split point runs from 36 to 96, so 95 goes to 96, then 36, then 37. A toggle goes to the
    // end farther from the current value: tempo 120 lies in the lower half of 40 to 240 and goes
    // to 240, and drawbar 7 of 8 goes to 0.
    const Case cases[] = {
        { "a switch toggles on each press", "rotFast", 0.0f, { 127, 0, 127, 0 }, { 1, 1, 0, 0 } },
        { "holding or sending 127 twice toggles once", "rotFast", 0.0f, { 127, 127, 100 }, { 1, 1, 1 } },
        { "64 is a press, 63 is not", "rotFast", 0.0f, { 63, 64, 63, 64 }, { 0, 1, 1, 0 } },
        { "organ models step and wrap", "organModel", 0.0f, { 127, 0, 127, 0, 127, 0, 127, 0, 127, 0, 127 },
          { 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0 } },
        { "the split point steps one key and wraps", "split", 95.0f, { 127, 0, 127, 0, 127 }, { 96, 96, 36, 36, 37 } },
        { "a many-step parameter toggles between its ends", "arpTempo", 120.0f, { 127, 0, 127, 0, 127 },
          { 240, 240, 40, 40, 240 } },
        { "a drawbar, a float parameter, toggles too", "db5", 7.0f, { 127, 0, 127, 0, 127 }, { 0, 0, 8, 8, 0 } },
    };
    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512, false);
        auto& p = *rig.p;
        rig.set (c.id, c.start);
        // The added 1 marks the slot as a button; without it the controller's value would be
        // written straight to the parameter.
        p.ccMap[3 * 128 + 50].store (p.indexOf (c.id) * 2 + 1);
        p.ccMapCount.store (1);
        for (size_t k = 0; k < c.values.size(); ++k)
        {
            // Each value arrives in a buffer of its own, so the pressed state has to survive from
            // one call to the next.
            auto midi = bufferOf ({ cc (0, 3, 50, c.values[k]) });
            p.filterLearnedControllers (midi);
            EXPECT_TRUE (midi.isEmpty()) << c.what;
            EXPECT_NEAR (p.rawValues[(size_t) p.indexOf (c.id)]->load(), c.after[k], 1.0e-3f) << c.what << " event " << k;
        }
    }
}

TEST (CorradoProcessorLearn, AControllerAtTheParametersValueSetsNothing)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.apvts.getParameter ("reso")->setValueNotifyingHost (64.0f / 127.0f);
    p.ccMap[20].store (p.indexOf ("reso") * 2);
    p.ccMapCount.store (1);
    // Must come after the parameter is set above, because that notification marks the program as
    // edited as well.
    p.programEdited.store (false);
    auto midi = bufferOf ({ cc (0, 0, 20, 64) });
    p.filterLearnedControllers (midi);
    EXPECT_FALSE (p.programEdited.load()) << "no host notification, so nothing marked the program";
    // One step further, 65/127 differs from the stored value, which shows that the flag does
    // respond to a real change.
    midi = bufferOf ({ cc (0, 0, 20, 65) });
    p.filterLearnedControllers (midi);
    EXPECT_TRUE (p.programEdited.load());
}

// A learned controller is withheld before the morph source is read, so the source keeps the
// 100/127 from the first block while the parameter follows the 20.
TEST (CorradoProcessorLearn, ALearnedWheelNoLongerMovesTheMorphSource)
{
    Rig rig;
    auto& p = *rig.p;
    rig.block (64, { { 0, Rig::cc (1, 100) } });
    EXPECT_NEAR (p.morphSource[0].load(), 100.0f / 127.0f, 1.0e-6f) << "unlearned, the wheel is the source";
    // Slot 1 is controller 1 on channel 0, the wheel message sent above.
    p.ccMap[1].store (p.indexOf ("reso") * 2);
    p.ccMapCount.store (1);
    rig.block (64, { { 0, Rig::cc (1, 20) } });
    EXPECT_NEAR (p.morphSource[0].load(), 100.0f / 127.0f, 1.0e-6f);
    EXPECT_NEAR (p.apvts.getParameter ("reso")->getValue(), 20.0f / 127.0f, 1.0e-6f);
}

TEST (CorradoProcessorLearn, ADenseBlockIsFilteredWithoutAllocating)
{
    Rig rig;
    auto& p = *rig.p;
    p.ccMap[20].store (p.indexOf ("reso") * 2);
    p.ccMapCount.store (1);

    // The framework grows a MIDI buffer with realloc, which the probe does not see: the
    // reserved storage must stay where it is. A sparse block first: a buffer exchange
    // would leave filteredMidi with that block's small storage.
    const auto* reserved = p.filteredMidi.data.begin();
    {
        auto sparse = bufferOf ({ cc (0, 0, 20, 3), cc (1, 0, 22, 3) });
        p.processBlock (rig.buffer, sparse);
    }
    std::vector<Event> dense, kept;
    // Every second event is the assigned controller 20, so 390 are withheld and 390 kept.
    // Positions wrap at the block length of 512, so event 513 shares sample 1 with event 1.
    for (int i = 0; i < 780; ++i)
    {
        dense.push_back (cc (i % 512, 0, i % 2 == 0 ? 20 : 22, i % 128));
        if (i % 2 != 0)
            kept.push_back (dense.back());
    }
    // The filtered buffer comes out in position order, with ties in the order of insertion, and
    // the expected list needs the same stable order.
    std::stable_sort (kept.begin(), kept.end(), [] (const Event& a, const Event& b) { return a.pos < b.pos; });
    for (int round = 0; round < 3; ++round)
    {
        auto midi = bufferOf (dense);
        long allocations = 0;
        {
            // The probe gets a scope of its own, and the buffer is built before it, so that the
            // allocations of bufferOf and eventsOf are not counted.
            testsupport::AllocationProbe probe;
            p.filterLearnedControllers (midi);
            allocations = probe.count();
        }
        EXPECT_EQ (allocations, 0) << "round " << round;
        EXPECT_EQ (eventsOf (midi), kept) << "round " << round;
        EXPECT_EQ (p.filteredMidi.data.begin(), reserved) << "round " << round;
        // And a whole block with it, as the host calls it.
        auto block = bufferOf (dense);
        testsupport::AllocationProbe probe;
        p.processBlock (rig.buffer, block);
        EXPECT_EQ (probe.count(), 0) << "round " << round;
        EXPECT_EQ (p.filteredMidi.data.begin(), reserved) << "round " << round;
    }
}

// Takes the whole path once: block, ring, timer, map, file, and then a second processor that reads
// the file and obeys the assignment.
TEST (CorradoProcessorLearn, ALearnedControllerSurvivesAReloadOfTheSettings)
{
    testsupport::TempHome home;
    juce::AudioBuffer<float> buffer (2, 256);
    {
        // The inner scope destroys this processor before the next is built, so the assignment can
        // reach the second one only through the settings.
        auto p = std::make_unique<CorradoProcessor>();
        p->prepareToPlay (48000.0, 256);
        p->setMidiLearn (true);
        touch (*p, "cutoff_B");
        // A knob on channel 4, through the audio thread's ring and the timer.
        juce::MidiBuffer midi;
        // Each number serves as both value and sample position. Three different values make a
        // knob, and all positions lie inside the 256-sample block.
        for (int v : { 40, 41, 42 })
            midi.addEvent (juce::MidiMessage::controllerEvent (4, 33, v), v);
        p->processBlock (buffer, midi);
        // processBlock only queues the events; the assignment is made here. It has to run before
        // learning is switched off, or the events would be dropped.
        p->timerCallback();
        p->setMidiLearn (false);
        EXPECT_EQ (entries (*p), (std::vector<Entry> { { 3, 33, "cutoff_B", false } }));
    }
    EXPECT_EQ (storedMidiMap(), "3:33:cutoff_B:0");

    auto p = std::make_unique<CorradoProcessor>();
    p->prepareToPlay (48000.0, 256);
    EXPECT_EQ (entries (*p), (std::vector<Entry> { { 3, 33, "cutoff_B", false } }));
    EXPECT_EQ (p->ccMapCount.load(), 1);
    juce::MidiBuffer midi;
    // JUCE counts channels from 1, so channel 4 here is the 3 in the stored map. The value 127
    // sets the parameter to its top.
    midi.addEvent (juce::MidiMessage::controllerEvent (4, 33, 127), 0);
    p->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (p->apvts.getParameter ("cutoff_B")->getValue(), 1.0f);
}

TEST (CorradoProcessorLearn, AControllerForgottenWhileLearningComesBackAsAKnob)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.setMidiLearn (true);
    touch (p, "cutoff");
    p.handleLearnEvent ({ 0, 74, 10, 1000.0 });
    p.ccMap[74].store (-1); // the strip's "forget" while still learning
    p.saveMidiMap();
    // The parameter is still the target without another touch, so one more movement is enough to
    // fill the emptied slot and save it again.
    p.handleLearnEvent ({ 0, 74, 20, 1030.0 });
    EXPECT_EQ (entries (p), (std::vector<Entry> { { 0, 74, "cutoff", false } }));
    EXPECT_EQ (storedMidiMap(), "0:74:cutoff:0");
}

// An assignment that cannot be written works for the session, and goes out with the next
// save once there is room; what the user is told of it is the settings file's one notice.
TEST (CorradoProcessorLearn, AnAssignmentThatCannotBeSavedHoldsAndGoesOutWithTheNextSave)
{
    Rig rig (48000.0, 512, false);
    auto& p = *rig.p;
    p.setMidiLearn (true);
    {
        // The shortage lasts only for this block. Learning has to happen inside it, and the save
        // that is meant to succeed has to come after it.
        testsupport::FullDisk disk (10);
        learn (p, "cutoff", 0, 74);
        EXPECT_FALSE (testsupport::written (*p.settings));
    }
    EXPECT_EQ (entries (p).size(), 1u) << "the assignment works for this session";
    // Nothing is learned again here: the save writes what the map in memory still holds.
    p.saveMidiMap();
    EXPECT_EQ (storedMidiMap(), "0:74:cutoff:0");
}
