// The flat drawbar and the note selector: pointer, double-click and wheel, the gestures
// they hand the host, and what they show.
#include "editor/look/CorradoLookAndFeel.h"
#include "editor/look/FlatColours.h"
#include "editor/widgets/Drawbar.h"
#include "editor/widgets/NoteCombo.h"
#include "processor/ParameterTreeHost.h"
#include "support/ComponentImage.h"
#include "support/MouseWheel.h"
#include "support/PlainValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The instrument's own parameter tree, without the rest of the processor.
struct Host : ParameterTreeHost
{
    // The base class is constructed before these members, so the parameter tree exists by the time
    // byId looks the parameters up.
    juce::RangedAudioParameter* drawbar = byId ("db1");
    juce::RangedAudioParameter* split = byId ("split");
};

// What the host hears of one parameter: value writes and gesture brackets, in order.
struct Recorder : juce::AudioProcessorParameter::Listener
{
    // Logging starts at construction, so a test sets its starting value first to keep it out of
    // the log. Declare a Recorder after the host whose parameter it watches: it is then destroyed
    // first and can still remove itself.
    explicit Recorder (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~Recorder() override { parameter.removeListener (this); }

    // The listener is handed the normalised 0..1 value; converting it back and rounding logs a
    // drawbar at 5 as "=5". A fractional write would therefore look like a whole one.
    void parameterValueChanged (int, float v) override { events.push_back ("=" + juce::String (juce::roundToInt (parameter.convertFrom0to1 (v)))); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::String text() const
    {
        // With no events the joined text is empty, which is how the tests assert that nothing at
        // all reached the host.
        juce::StringArray s;
        for (const auto& e : events)
            s.add (e);
        return s.joinIntoString (" ");
    }

    juce::RangedAudioParameter& parameter;
    std::vector<juce::String> events;
};

// x stays at 19, the middle of a 38 px wide bar. The press position equals the current one and the
// dragged flag is false even for events passed to mouseDrag, so a test steers through y and the
// click count alone.
juce::MouseEvent mouseAt (juce::Component& c, float y, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> pos (19.0f, y);
    return juce::MouseEvent (source, pos, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), clicks, false);
}

// The flat layout's drawbar: 38 x 184, so the slot is 162 px high and the travel 146 px.
struct BarRig
{
    // The host comes before the bar so that it outlives the bar bound to its parameter.
    Host host;
    Drawbar bar { "16'", juce::Colour (0xff7a4a2a) };
    BarRig()
    {
        // Starts the bar at 0 whatever default the parameter has.
        testsupport::setPlain (*host.drawbar, 0.0f);
        bar.setBounds (0, 0, 38, 184);
        bar.rebind (*host.drawbar);
    }
    // The pointer position whose cap centre stands at position v.
    static float yFor (float v) { return 28.0f + 146.0f * v / 8.0f; }
};
} // namespace

TEST (EditorDrawbar, PointerPositionsRoundHalvesAwayFromZeroAndClamp)
{
    struct Case
    {
        const char* what;
        float y;
        int height;
        // current is the expected result only where there is no travel. In the other rows it
        // differs from expected, so merely handing it back would fail.
        float current, expected;
    };
    // Travel is the height less 38: 146 px at 184, none at 38, negative at 20. Position 2.5 lies
    // at y = 28 + 45.625 = 73.625, which a float holds exactly, so the tie is real; rounding
    // halves to even would give 2 there instead of 3.
    const Case cases[] = {
        { "above the slot", 0.0f, 184, 4.0f, 0.0f },
        { "at the top of the travel", 28.0f, 184, 4.0f, 0.0f },
        { "exactly between 2 and 3", BarRig::yFor (2.5f), 184, 0.0f, 3.0f },
        { "exactly between 5 and 6", BarRig::yFor (5.5f), 184, 0.0f, 6.0f },
        { "just short of the half", BarRig::yFor (2.45f), 184, 0.0f, 2.0f },
        { "below the slot", 1000.0f, 184, 4.0f, 8.0f },
        { "no travel at all: keeps its value", 60.0f, 38, 4.0f, 4.0f },
        { "a slot shorter than its cap: keeps its value", 60.0f, 20, 3.0f, 3.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Drawbar::valueAt (c.y, c.height, c.current), c.expected) << c.what;
}

TEST (EditorDrawbar, RebindShowsTheNewParameterAtOnce)
{
    Host other; // outlives the bar bound to it
    BarRig rig;
    EXPECT_EQ (rig.bar.value, 0.0f);
    // Set while the bar is still bound to the first host, so only the rebind can bring the 6 in.
    testsupport::setPlain (*other.drawbar, 6.0f);
    rig.bar.rebind (*other.drawbar);
    EXPECT_EQ (rig.bar.value, 6.0f);
    // The first parameter no longer moves it.
    testsupport::setPlain (*rig.host.drawbar, 2.0f);
    EXPECT_EQ (rig.bar.value, 6.0f);
}

TEST (EditorDrawbar, PressDragAndReleaseAreOneGesture)
{
    BarRig rig;
    Recorder heard (*rig.host.drawbar);
    rig.bar.mouseDown (mouseAt (rig.bar, BarRig::yFor (5.0f)));
    // 7.2 rounds to 7, and the write joins the gesture opened by the press instead of starting
    // another.
    rig.bar.mouseDrag (mouseAt (rig.bar, BarRig::yFor (7.2f)));
    rig.bar.mouseDrag (mouseAt (rig.bar, BarRig::yFor (6.9f))); // still 7: nothing written
    rig.bar.mouseUp (mouseAt (rig.bar, BarRig::yFor (6.9f)));
    EXPECT_EQ (heard.text(), "begin =5 =7 end");
    EXPECT_EQ (rig.bar.value, 7.0f);
}

TEST (EditorDrawbar, APressOnTheCurrentPositionWritesNothingButStillBracketsAGesture)
{
    BarRig rig;
    // Done before the Recorder exists; otherwise the log would begin with "=3".
    testsupport::setPlain (*rig.host.drawbar, 3.0f);
    Recorder heard (*rig.host.drawbar);
    rig.bar.mouseDown (mouseAt (rig.bar, BarRig::yFor (3.0f)));
    rig.bar.mouseUp (mouseAt (rig.bar, BarRig::yFor (3.0f)));
    EXPECT_EQ (heard.text(), "begin end");
}

TEST (EditorDrawbar, DoubleClickAndWheel)
{
    struct Case
    {
        const char* what;
        float start;
        bool doubleClick;
        float wheelDelta;
        const char* heard;
    };
    // Values count how far the bar is pulled out, so wheel up lowers them. At either end the log
    // stays empty, without even a gesture bracket, unlike a press on the current position. The
    // zero delta starts at 0 because counting it as down would log "begin =1 end".
    const Case cases[] = {
        { "double-click pushes a pulled bar in", 3.0f, true, 0.0f, "begin =0 end" },
        { "double-click pulls a closed bar out", 0.0f, true, 0.0f, "begin =8 end" },
        { "wheel up at 0 does nothing", 0.0f, false, 0.5f, "" },
        { "a wheel delta of 0 counts as up", 0.0f, false, 0.0f, "" },
        { "wheel down at 8 does nothing", 8.0f, false, -0.5f, "" },
        { "wheel down at 5 pulls one step", 5.0f, false, -0.5f, "begin =6 end" },
        { "wheel up at 5 pushes one step", 5.0f, false, 0.5f, "begin =4 end" },
    };
    for (const auto& c : cases)
    {
        BarRig rig;
        testsupport::setPlain (*rig.host.drawbar, c.start);
        Recorder heard (*rig.host.drawbar);
        // y = 90 corresponds to position 3.4, so a double-click that also followed the pointer
        // would log "=3" in the row starting from 0.
        if (c.doubleClick)
            rig.bar.mouseDoubleClick (mouseAt (rig.bar, 90.0f, 2));
        else
            rig.bar.mouseWheelMove (mouseAt (rig.bar, 90.0f), testsupport::wheelBy (c.wheelDelta));
        EXPECT_EQ (heard.text(), c.heard) << c.what;
    }
}

TEST (EditorDrawbar, UnboundBarIgnoresTheMouse)
{
    // Never rebound, so there is no parameter to write. On a bound bar these presses would land on
    // 4 and 5, so a value still at 0 shows that the handlers left it alone.
    Drawbar bar ("8'", juce::Colour (0xffeeeae0));
    bar.setBounds (0, 0, 38, 184);
    bar.mouseDown (mouseAt (bar, 100.0f));
    bar.mouseDrag (mouseAt (bar, 120.0f));
    bar.mouseUp (mouseAt (bar, 120.0f));
    bar.mouseDoubleClick (mouseAt (bar, 120.0f, 2));
    bar.mouseWheelMove (mouseAt (bar, 120.0f), testsupport::wheelBy (-1.0f));
    EXPECT_EQ (bar.value, 0.0f);
}

TEST (EditorDrawbar, ShaftAndCapFollowTheValue)
{
    // The skin is shared by all look-and-feel users, so it is set here rather than inherited from
    // an earlier test.
    CorradoLookAndFeel::setSkin (0);
    const juce::Colour slot (flatcolours::drawbarSlot), shaft (flatcolours::drawbarShaft), cap (0xff7a4a2a);
    BarRig rig;
    {
        // Pushed in: the cap at the top of the slot, no shaft.
        const auto image = testsupport::renderComponent (rig.bar);
        // y = 28 is the cap's centre at position 0; y = 100 below is well clear of the cap at both
        // ends of the travel.
        EXPECT_TRUE (testsupport::near (testsupport::pixelAt (image, 12, 28), cap, 6));
        EXPECT_TRUE (testsupport::near (testsupport::pixelAt (image, 12, 100), slot, 6));
    }
    testsupport::setPlain (*rig.host.drawbar, 8.0f);
    {
        // Fully out: the shaft (slightly see-through) fills the slot and the cap sits at
        // its bottom (top 166).
        const auto image = testsupport::renderComponent (rig.bar);
        EXPECT_TRUE (testsupport::near (testsupport::pixelAt (image, 12, 100), slot.overlaidWith (shaft), 8));
        // The cap's centre at position 8: 28 + 146 = 174, or 8 px below its top edge.
        EXPECT_TRUE (testsupport::near (testsupport::pixelAt (image, 12, 174), cap, 6));
    }
}

TEST (EditorNoteCombo, ListsTheNotesByNameAndFollowsTheParameter)
{
    Host host;
    NoteCombo box (*host.split, 36, 96);
    // Both ends are included: 96 - 36 + 1 = 61. Item ids are the note plus one, since a combo box
    // reserves id 0 for no selection.
    ASSERT_EQ (box.getNumItems(), 61);
    EXPECT_EQ (box.getItemId (0), 37);
    EXPECT_EQ (box.getItemId (60), 97);
    EXPECT_EQ (box.getItemText (0), "C2");
    // Index 24 is note 36 + 24 = 60, which fixes the octave numbering at C4 for 60.
    EXPECT_EQ (box.getItemText (24), "C4");
    EXPECT_EQ (box.getItemText (25), "C#4");
    EXPECT_EQ (box.getItemText (60), "C7");
    // The parameter's default, 60, is shown at once.
    EXPECT_EQ (box.getSelectedId (), 61);
    EXPECT_EQ (box.getText(), "C4");

    Recorder heard (*host.split);
    testsupport::setPlain (*host.split, 48);
    EXPECT_EQ (box.getText(), "C3");
    // Following the parameter writes nothing back.
    EXPECT_EQ (heard.text(), "=48");
}

TEST (EditorNoteCombo, ChoosingANoteWritesItAsOneGestureAndTheWheelLeavesItAlone)
{
    Host host;
    NoteCombo box (*host.split, 36, 96);
    box.setBounds (0, 0, 90, 24);
    Recorder heard (*host.split);
    // Id 97 stands for note 96. The synchronous notification makes the write happen before the log
    // is read.
    box.setSelectedId (97, juce::sendNotificationSync);
    EXPECT_EQ (heard.text(), "begin =96 end");
    EXPECT_EQ (juce::roundToInt (host.split->convertFrom0to1 (host.split->getValue())), 96);

    heard.events.clear();
    // The box stands on its last note, where one wheel direction could not move it anyway, so both
    // are tried.
    box.mouseWheelMove (mouseAt (box, 12.0f), testsupport::wheelBy (-1.0f));
    box.mouseWheelMove (mouseAt (box, 12.0f), testsupport::wheelBy (1.0f));
    EXPECT_EQ (heard.text(), "");
}
