// The hardware look's keys, LED lists, drawbars, octave and zone keys: what each click,
// drag and wheel sends to its parameter, and as which host gestures.
#include "PanelTestKit.h"

#include "panel/hw/HwButton.h"
#include "panel/hw/HwDrawbar.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwLook.h"
#include "panel/hw/HwOctaveShift.h"
#include "panel/hw/HwZoneSelect.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using paneltest::Click;
using paneltest::mouseAt;
using paneltest::StandIn;

namespace
{
// What one click sent: nothing, or exactly one value inside one complete gesture.
void expectOneCompleteGesture (StandIn& host, const char* id, float expected, const char* what)
{
    auto& r = host.record (id);
    // ASSERT leaves this helper when the count is wrong, because values[0] would read past the end
    // of an empty list. It does not stop the calling test, which goes on to its next check.
    ASSERT_EQ (r.values.size(), 1u) << what;
    EXPECT_FLOAT_EQ (r.values[0], expected) << what;
    EXPECT_EQ (r.begins, 1) << what;
    EXPECT_EQ (r.ends, 1) << what;
}

void click (juce::Component& c, float x, float y, Click how = Click::Left)
{
    c.mouseDown (mouseAt (c, x, y, how));
    c.mouseUp (mouseAt (c, x, y, how));
}
} // namespace

TEST (HwButton, ToggleKeyFlipsAroundOneHalf)
{
    struct Case
    {
        const char* what;
        const char* id;
        float start, sent;
    };
    // The comparison is strict: a value counts as on only above 0.5, so 0.5 sends 1 and 0.51 sends
    // 0. What is sent is an end of the range, not 1 minus the value, which would give 0.49 for
    // 0.51.
    const Case cases[] = {
        { "off turns on", "switch", 0.0f, 1.0f },
        { "on turns off", "switch", 1.0f, 0.0f },
        { "exactly one half counts as off", "volume", 0.5f, 1.0f },
        { "just above one half counts as on", "volume", 0.51f, 0.0f },
    };
    for (const auto& c : cases)
    {
        StandIn host;
        host.automate (c.id, c.start);
        hw::Button key ("KEY");
        key.setSize (40, 30);
        key.bindToggle (host.tree, c.id);
        EXPECT_TRUE (key.hasLed) << c.what;
        int hookCalls = 0;
        // The hook reads the parameter from within the click, so the check fails if the key calls
        // it before sending.
        key.onClick = [&] (bool) { ++hookCalls; EXPECT_FLOAT_EQ (host.get (c.id), c.sent) << "the value is sent before the hook"; };
        click (key, 20, 20);
        expectOneCompleteGesture (host, c.id, c.sent, c.what);
        EXPECT_EQ (hookCalls, 1) << c.what;
        EXPECT_FLOAT_EQ (key.value, c.sent) << c.what << ": the attachment reports the value back";
    }
}

TEST (HwButton, CyclingKeyStepsAndWrapsBothWays)
{
    struct Case
    {
        const char* what;
        int start;
        Click how;
        int sent;
        bool secondary;
    };
    // The parameter has four values, 0 to 3. Forward from the last is (3 + 1) mod 4 = 0 and back
    // from the first is (0 + 3) mod 4 = 3, so stepping back must not produce -1.
    const Case cases[] = {
        { "last steps to first", 3, Click::Left, 0, false },
        { "right-click steps back", 3, Click::Right, 2, true },
        { "right-click on first wraps to last", 0, Click::Right, 3, true },
        { "shift steps back", 1, Click::Shift, 0, true },
        { "ctrl steps back", 1, Click::Ctrl, 0, true },
        { "alt is a plain click", 1, Click::Alt, 2, false },
    };
    for (const auto& c : cases)
    {
        StandIn host;
        host.automate ("mode", (float) c.start);
        hw::Button key ("MODE");
        key.setSize (40, 30);
        key.bindCycle (host.tree, "mode");
        EXPECT_FALSE (key.hasLed) << "a cycling key gets an LED only from its owner";
        // An empty optional equals neither true nor false, so a hook that was not called fails the
        // comparison below.
        std::optional<bool> secondary;
        key.onClick = [&] (bool s) { secondary = s; };
        click (key, 20, 20, c.how);
        expectOneCompleteGesture (host, "mode", (float) c.sent, c.what);
        EXPECT_EQ (secondary, c.secondary) << c.what;
    }
}

TEST (HwButton, PressedOnlyWhileHeld)
{
    StandIn host;
    hw::Button key ("KEY");
    key.setSize (40, 30);
    key.bindToggle (host.tree, "switch");
    key.mouseDown (mouseAt (key, 5, 5));
    EXPECT_TRUE (key.pressed);
    key.mouseUp (mouseAt (key, 5, 5));
    EXPECT_FALSE (key.pressed);
}

TEST (HwButton, TooltipsFollowTheParameterName)
{
    StandIn host;
    hw::Button toggle ("A"), cycling ("B");
    toggle.bindToggle (host.tree, "volume");
    EXPECT_EQ (toggle.getTooltip(), host.param ("volume").getName (40));
    // The name fills all 40 characters, so this case really reaches the limit passed to getName.
    EXPECT_EQ (toggle.getTooltip().length(), 40);
    cycling.bindCycle (host.tree, "mode");
    EXPECT_EQ (cycling.getTooltip(), "Mode (click: next, right-click: previous)");
}

// An unbound key, or one bound to an id the tree lacks, only calls its hook.
TEST (HwButton, UnboundOrUnknownIdSendsNothing)
{
    StandIn host;
    hw::Button fresh ("FRESH");
    fresh.setSize (40, 30);
    int calls = 0;
    fresh.onClick = [&] (bool) { ++calls; };
    click (fresh, 10, 10);
    EXPECT_EQ (calls, 1);

    hw::Button moved ("MOVED");
    moved.setSize (40, 30);
    // The second call must undo the first even though it finds no parameter. Left attached, the
    // key would turn "switch" on with the click below.
    moved.bindToggle (host.tree, "switch");
    moved.bindToggle (host.tree, "noSuchId");
    EXPECT_EQ (moved.param, nullptr);
    EXPECT_EQ (moved.attachment, nullptr);
    click (moved, 10, 10);
    EXPECT_TRUE (host.nothingSent()) << "the key no longer edits its previous parameter";
    EXPECT_FLOAT_EQ (host.get ("switch"), 0.0f);
}

TEST (HwButton, LedFollowsAutomationWithoutAClick)
{
    StandIn host;
    paneltest::Backdrop plate (hw::plate);
    hw::Button key ("KEY");
    plate.setSize (40, 30);
    plate.addAndMakeVisible (key);
    key.setBounds (plate.getLocalBounds());
    key.bindToggle (host.tree, "switch");
    // Each call paints the plate again, so the pixel shows the key's state at that moment. It lies
    // in the middle of the key's width, near the top edge.
    const auto ledCentre = [&] { return testsupport::pixelAt (testsupport::renderComponent (plate), 20, 4); };
    const auto dark = ledCentre();
    EXPECT_LT (dark.getRed(), 0x80);
    host.automate ("switch", 1.0f);
    EXPECT_FLOAT_EQ (key.value, 1.0f);
    const auto lit = ledCentre();
    EXPECT_GT (lit.getRed(), 0xe0);
    EXPECT_GT (lit.getRed(), lit.getBlue() + 0x40);
}

TEST (HwLed, BlinkingIsLitForQuarterSecondsAtATime)
{
    struct Case
    {
        int state;
        juce::uint32 ms;
        bool lit;
    };
    // State 0 is dark and state 1 lit; state 2 is lit while ms / 250, in whole numbers, is even.
    // 249 gives 0, 499 gives 1 and 500 gives 2. The largest 32-bit time gives 17179869, which is
    // odd, hence dark.
    const Case cases[] = { { 0, 0, false }, { 1, 250, true }, { 2, 0, true }, { 2, 249, true },
                           { 2, 250, false }, { 2, 499, false }, { 2, 500, true }, { 2, 0xffffffffu, false } };
    for (const auto& c : cases)
        EXPECT_EQ (hw::ledShowsLit (c.state, c.ms), c.lit) << c.state << " at " << c.ms;
}

TEST (HwLedList, CellsDivideTheBoundsByRowsAndColumns)
{
    struct Case
    {
        const char* what;
        int items, columns, width, height, item;
        juce::Rectangle<int> cell;
    };
    // Rows are the item count divided by the columns, rounded up, and items fill one row before
    // the next. Five items in two columns make three rows of 10 px; item 3 is in row 1, column 1,
    // so its cell starts at (50, 10). A column count of 0 is taken as 1, which also avoids
    // dividing by zero.
    const Case cases[] = {
        { "six in one column", 6, 1, 60, 60, 5, { 0, 50, 60, 10 } },
        { "three in three columns: one full-height row", 3, 3, 90, 24, 2, { 60, 0, 30, 24 } },
        { "five in two columns: three rows", 5, 2, 100, 30, 3, { 50, 10, 50, 10 } },
        { "no columns counts as one", 2, 0, 40, 20, 1, { 0, 10, 40, 10 } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray labels;
        for (int i = 0; i < c.items; ++i)
            labels.add (juce::String (i));
        hw::LedList list (labels, c.columns, false);
        list.setSize (c.width, c.height);
        EXPECT_EQ (list.cellOf (c.item), c.cell) << c.what;
    }
}

TEST (HwLedList, ClicksPickTheItemUnderTheMouse)
{
    struct Case
    {
        const char* what;
        float x, y;
        int item; // -1: nothing picked
    };
    // Cells are 50 x 10 px. The point (10, 25) is in row 2, column 0, so item 2 * 2 + 0 = 4; (60,
    // 25) would be item 5, which the list does not have. x = 100 is one past the last column.
    const Case cases[] = {
        { "first", 10, 5, 0 },
        { "second column", 60, 5, 1 },
        { "last item of a partial row", 10, 25, 4 },
        { "right of the last item", 60, 25, -1 },
        { "right edge belongs to no cell", 100, 5, -1 },
    };
    for (const auto& c : cases)
    {
        hw::LedList list ({ "A", "B", "C", "D", "E" }, 2, false);
        list.setSize (100, 30);
        int picked = -1;
        list.setIndex = [&] (int i) { picked = i; };
        list.mouseDown (mouseAt (list, c.x, c.y));
        EXPECT_EQ (picked, c.item) << c.what;
    }
}

TEST (HwLedList, BoundListLightsTheChoiceAndSendsAClickAsOneGesture)
{
    StandIn host;
    host.automate ("mode", 2.0f);
    paneltest::Backdrop plate (hw::plate);
    hw::LedList list ({ "A", "B", "C", "D" }, 1, false);
    plate.setSize (60, 40);
    plate.addAndMakeVisible (list);
    list.setBounds (plate.getLocalBounds());
    list.bind (host.tree, "mode");
    EXPECT_EQ (list.selected, 2);

    const auto ledRed = [&] (int item)
    {
        const auto cell = list.cellOf (item);
        return testsupport::pixelAt (testsupport::renderComponent (plate), cell.getX() + 4, cell.getY() + cell.getHeight() / 2).getRed();
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (ledRed (i) > 0xe0, i == 2) << "item " << i;

    // y = 5 lies in the first cell, which covers rows 0 to 9. The press alone has to send the
    // whole gesture and move the light; no release follows.
    list.mouseDown (mouseAt (list, 20, 5));
    expectOneCompleteGesture (host, "mode", 0.0f, "click on item 0");
    EXPECT_EQ (list.selected, 0);
    EXPECT_GT (ledRed (0), 0xe0);
    EXPECT_LT (ledRed (2), 0x80);
}

TEST (HwLedList, FlagHookReplacesTheSelection)
{
    paneltest::Backdrop plate (hw::sub);
    hw::LedList list ({ "A", "B", "C" }, 3, true);
    plate.setSize (90, 12);
    plate.addAndMakeVisible (list);
    list.setBounds (plate.getLocalBounds());
    // The two hooks disagree on all three items: by the index only item 0 would light, by the
    // flags items 1 and 2 do. The picture therefore shows which hook wins.
    list.getIndex = [] { return 0; };
    list.isLit = [] (int i) { return i != 0; };
    const auto image = testsupport::renderComponent (plate);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (testsupport::pixelAt (image, list.cellOf (i).getX() + 4, 6).getRed() > 0xe0, i != 0) << i;
}

TEST (HwLedList, UnboundOrUnknownIdDoesNothing)
{
    StandIn host;
    hw::LedList list ({ "A", "B" }, 2, false);
    list.setSize (40, 10);
    list.mouseDown (mouseAt (list, 5, 5));
    list.bind (host.tree, "noSuchId");
    EXPECT_EQ (list.attachment, nullptr);
    list.mouseDown (mouseAt (list, 25, 5));
    EXPECT_TRUE (host.nothingSent());
    hw::LedList empty ({}, 1, false);
    empty.setSize (10, 10);
    empty.mouseDown (mouseAt (empty, 5, 5));
}

namespace
{
// A drawbar 118 px tall: ends at 19 and 99, 10 px per step.
struct DrawbarRig
{
    StandIn host;
    hw::LedDrawbar bar { hw::drawbarCaps[0] };

    explicit DrawbarRig (float start, int height = 118)
    {
        host.automate ("bar", start);
        bar.setSize (30, height);
        bar.rebind (host.param ("bar"));
        // Clearing the record comes last, so that the tests count only what they send themselves
        // and not the set-up.
        host.forget();
    }
};
} // namespace

namespace
{
// What an LED of a widget shows at a pixel, painted over the dark plate.
enum class Led
{
    Off,
    Red,
    Green
};

Led ledAt (juce::Component& widget, int x, int y)
{
    // The plate lives only for this probe. The widget is not moved, so it has to sit at the origin
    // for x and y to count from its own corner.
    paneltest::Backdrop plate (hw::plate);
    plate.setSize (widget.getWidth(), widget.getHeight());
    plate.addAndMakeVisible (widget);
    const auto c = testsupport::pixelAt (testsupport::renderComponent (plate), x, y);
    plate.removeChildComponent (&widget);
    // Brightness alone could take a white highlight for a lit LED, so the tint is checked too; a
    // grey or dim pixel falls through to Off.
    if (c.getRed() > 0xc0 && c.getRed() > c.getGreen() + 0x60)
        return Led::Red;
    if (c.getGreen() > 0xc0 && c.getGreen() > c.getBlue() + 0x60)
        return Led::Green;
    return Led::Off;
}
} // namespace

// A 118 px drawbar has 10 px steps: LED i centred at y = 19 + 10 (i - 0.5), x = W - 5.5.
TEST (HwLedDrawbar, LadderLightsUpToTheValue)
{
    for (const float value : { 0.0f, 3.0f, 8.0f })
    {
        DrawbarRig rig (value);
        // The sum comes to 14 + 10 i, so LED 1 is probed at y = 24 and LED 8 at y = 94; x = 24 is
        // 30 - 5.5 cut to a whole pixel.
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ (ledAt (rig.bar, 24, 14 + 10 * (i - 1) + 10), i <= (int) value ? Led::Red : Led::Off)
                << "value " << value << ", LED " << i;
    }
}

TEST (HwLedDrawbar, MouseHeightMapsToSteps)
{
    struct Case
    {
        float y;
        int value;
    };
    // The step is (y - 19) / 10, rounded and held within 0 to 8. 23.9 gives 0.49 and stays 0, 24
    // gives 0.5 and goes up to 1, and points beyond either end give the end value.
    const Case cases[] = { { -40, 0 }, { 19, 0 }, { 23.9f, 0 }, { 24, 1 }, { 59, 4 }, { 99, 8 }, { 200, 8 } };
    DrawbarRig rig (0.0f);
    for (const auto& c : cases)
        EXPECT_EQ (rig.bar.valueAt (c.y), c.value) << c.y;
}

TEST (HwLedDrawbar, ADragIsOneGestureSendingOnlyChanges)
{
    DrawbarRig rig (8.0f);
    auto& bar = rig.bar;
    // The press already sends a value before any drag: y = 19 is step 0, so the bar goes from 8
    // straight to 0.
    bar.mouseDown (mouseAt (bar, 10, 19));
    // 29 sends 1. 29.5 and 33 come to 1.05 and 1.4, still step 1, and send nothing; 39 sends 2 and
    // its repeat nothing. Five moves add two values.
    for (float y : { 29.0f, 29.5f, 33.0f, 39.0f, 39.0f })
        bar.mouseDrag (mouseAt (bar, 10, y));
    bar.mouseUp (mouseAt (bar, 10, 39));
    const auto& r = rig.host.record ("bar");
    EXPECT_EQ (r.values, (std::vector<float> { 0.0f, 1.0f, 2.0f }));
    EXPECT_EQ (r.begins, 1);
    EXPECT_EQ (r.ends, 1);
    EXPECT_FLOAT_EQ (bar.value, 2.0f);
}

TEST (HwLedDrawbar, DoubleClickAndWheelAreCompleteGestures)
{
    struct Case
    {
        const char* what;
        float start;
        std::optional<float> wheelDelta; // else a double-click
        std::optional<float> sent;
    };
    // A double-click sends a pulled bar to 0 and one at 0 to 8. The wheel goes by the sign of
    // deltaY, and even 0.2 moves a whole step: negative pulls out, while zero counts with
    // positive. At an end there is no new value, and then no empty gesture may be sent either.
    const Case cases[] = {
        { "double-click pushes a pulled bar in", 5.0f, {}, 0.0f },
        { "double-click pulls a closed bar out", 0.0f, {}, 8.0f },
        { "wheel up pulls out one step", 3.0f, -0.2f, 4.0f },
        { "wheel down pushes in one step", 3.0f, 0.2f, 2.0f },
        { "a wheel event without vertical movement pushes in", 3.0f, 0.0f, 2.0f },
        { "wheel at the end sends nothing", 8.0f, -0.2f, {} },
        { "wheel at the start sends nothing", 0.0f, 0.2f, {} },
    };
    for (const auto& c : cases)
    {
        DrawbarRig rig (c.start);
        if (c.wheelDelta)
        {
            juce::MouseWheelDetails wheel {};
            wheel.deltaY = *c.wheelDelta;
            rig.bar.mouseWheelMove (mouseAt (rig.bar, 10, 50), wheel);
        }
        else
            rig.bar.mouseDoubleClick (mouseAt (rig.bar, 10, 50));
        if (c.sent)
            expectOneCompleteGesture (rig.host, "bar", *c.sent, c.what);
        else
            EXPECT_TRUE (rig.host.nothingSent()) << c.what;
    }
}

TEST (HwLedDrawbar, RebindingFollowsTheNewParameterOnly)
{
    DrawbarRig rig (6.0f);
    rig.bar.rebind (rig.host.param ("bar_B"));
    EXPECT_FLOAT_EQ (rig.bar.value, 0.0f);
    EXPECT_EQ (rig.bar.getTooltip(), "Drawbar 1 (B)");
    rig.host.automate ("bar", 2.0f);
    EXPECT_FLOAT_EQ (rig.bar.value, 0.0f);
    // From 0 the double-click sends 8. It goes to bar_B alone, and bar keeps the 2 it got by
    // automation.
    rig.bar.mouseDoubleClick (mouseAt (rig.bar, 10, 50));
    EXPECT_FLOAT_EQ (rig.host.get ("bar_B"), 8.0f);
    EXPECT_FLOAT_EQ (rig.host.get ("bar"), 2.0f);
}

// Too short to have a travel: the mouse asks for no position, nothing is sent, and the
// drawbar still paints.
TEST (HwLedDrawbar, TooShortForItsTravelSendsNothingAndPaints)
{
    // The ends lie 19 px in from the top and the bottom, so the travel is the height minus 38:
    // nothing at 38 px and negative at 20 and 0.
    for (int height : { 0, 20, 38 })
    {
        DrawbarRig rig (3.0f, height);
        auto& bar = rig.bar;
        EXPECT_FALSE (bar.valueAt (10.0f).has_value()) << height;
        bar.mouseDown (mouseAt (bar, 10, 30));
        bar.mouseDrag (mouseAt (bar, 10, 5));
        bar.mouseUp (mouseAt (bar, 10, 5));
        EXPECT_TRUE (rig.host.record ("bar").values.empty()) << height;
        // A position divided by a travel of 0 could end as NaN, so that is ruled out explicitly
        // before the value is compared.
        EXPECT_FALSE (std::isnan (bar.value));
        EXPECT_FLOAT_EQ (bar.value, 3.0f);
        // An image needs at least one row, so the bar of zero height is given 1 px before it is
        // painted.
        bar.setSize (30, juce::jmax (height, 1));
        testsupport::renderComponent (bar);
    }
}

TEST (HwLedDrawbar, UnboundIgnoresTheMouse)
{
    // Without a parameter the bar's own value must stay 0 through each kind of mouse event below.
    hw::LedDrawbar bar (hw::drawbarCaps[2]);
    bar.setSize (30, 118);
    bar.mouseDown (mouseAt (bar, 10, 60));
    bar.mouseDrag (mouseAt (bar, 10, 90));
    bar.mouseUp (mouseAt (bar, 10, 90));
    bar.mouseDoubleClick (mouseAt (bar, 10, 90));
    bar.mouseWheelMove (mouseAt (bar, 10, 90), juce::MouseWheelDetails {});
    EXPECT_FLOAT_EQ (bar.value, 0.0f);
}

TEST (HwOctaveShift, ArrowKeysStepWithinTheFiveOctaves)
{
    struct Case
    {
        const char* what;
        int start;
        float x;
        int side;
        std::optional<int> sent;
    };
    // The value runs from 0 to 4. The 40 px widget splits at 20, with 0 to 19 stepping down and 20
    // onwards stepping up. At either end the press still lights its key although nothing is sent.
    const Case cases[] = {
        { "left steps down", 2, 5, -1, 1 },
        { "right steps up", 2, 30, 1, 3 },
        { "the middle pixel belongs to the right key", 2, 20, 1, 3 },
        { "left at the bottom changes nothing", 0, 5, -1, {} },
        { "right at the top changes nothing", 4, 35, 1, {} },
    };
    for (const auto& c : cases)
    {
        StandIn host;
        host.automate ("oct", (float) c.start);
        hw::OctaveShift shift;
        shift.setSize (40, 24);
        shift.rebind (host.param ("oct"));
        shift.mouseDown (mouseAt (shift, c.x, 15));
        EXPECT_EQ (shift.pressedSide, c.side) << c.what << ": the key lights while held";
        shift.mouseUp (mouseAt (shift, c.x, 15));
        EXPECT_EQ (shift.pressedSide, 0) << c.what;
        if (c.sent)
            expectOneCompleteGesture (host, "oct", (float) *c.sent, c.what);
        else
            EXPECT_TRUE (host.nothingSent()) << c.what;
    }
}

// Five LEDs over a 40 px key pair sit at x = 4, 12 ... 36; the middle one is green.
TEST (HwOctaveShift, OneLedShowsTheOctave)
{
    for (int octave = 0; octave < 5; ++octave)
    {
        StandIn host;
        host.automate ("oct", (float) octave);
        hw::OctaveShift shift;
        shift.setSize (40, 24);
        shift.rebind (host.param ("oct"));
        // k is both the octave an LED stands for and its place in the row. Each LED but the
        // current octave's must be off, and the lit one is green for k = 2, the middle octave, and
        // red otherwise.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (ledAt (shift, 4 + 8 * k, 4), k != octave ? Led::Off : k == 2 ? Led::Green : Led::Red)
                << "octave " << octave << ", LED " << k;
    }
}

TEST (HwOctaveShift, UnboundStillShowsThePressButSendsNothing)
{
    hw::OctaveShift shift;
    shift.setSize (40, 24);
    shift.mouseDown (mouseAt (shift, 35, 15));
    EXPECT_EQ (shift.pressedSide, 1);
    EXPECT_EQ (shift.value, 0);
}

TEST (HwZoneSelect, StepsForwardOrBackWithCtrlOrRightButton)
{
    struct Case
    {
        const char* what;
        int start;
        Click how;
        int sent;
    };
    // With three zones, forward from 2 is (2 + 1) mod 3 = 0, back from 2 is 1, and back from 0 is
    // (0 + 2) mod 3 = 2. Shift steps forward here, while on a cycling key it steps back.
    const Case cases[] = {
        { "upper steps to whole", 2, Click::Left, 0 },
        { "right-click on upper steps back to lower", 2, Click::Right, 1 },
        { "ctrl on whole steps back to upper", 0, Click::Ctrl, 2 },
        { "shift is a plain click here", 1, Click::Shift, 2 },
    };
    for (const auto& c : cases)
    {
        StandIn host;
        host.automate ("zone", (float) c.start);
        hw::ZoneSelect zone;
        zone.setSize (40, 24);
        zone.rebind (host.param ("zone"));
        zone.mouseDown (mouseAt (zone, 20, 15, c.how));
        EXPECT_TRUE (zone.pressed);
        zone.mouseUp (mouseAt (zone, 20, 15, c.how));
        EXPECT_FALSE (zone.pressed);
        expectOneCompleteGesture (host, "zone", (float) c.sent, c.what);
        EXPECT_EQ (zone.value, c.sent) << c.what;
    }
}

// The left LED stands for the keys below the split, the right one for those above it.
TEST (HwZoneSelect, LedsShowWhichSideOfTheSplitPlays)
{
    struct Case
    {
        int zone;
        Led left, right;
    };
    const Case cases[] = { { 0, Led::Green, Led::Green }, { 1, Led::Green, Led::Off }, { 2, Led::Off, Led::Green } };
    for (const auto& c : cases)
    {
        StandIn host;
        host.automate ("zone", (float) c.zone);
        hw::ZoneSelect zone;
        zone.setSize (40, 24);
        zone.rebind (host.param ("zone"));
        EXPECT_EQ (ledAt (zone, 10, 4), c.left) << c.zone;
        EXPECT_EQ (ledAt (zone, 30, 4), c.right) << c.zone;
    }
}

TEST (HwZoneSelect, TooltipIsTheSameForEveryLayer)
{
    StandIn host;
    hw::ZoneSelect a, b;
    a.rebind (host.param ("zone"));
    // The second layer's parameter must not add its layer mark to the text, unlike a drawbar,
    // whose tooltip ends in "(B)" after such a binding.
    b.rebind (host.param ("zone_B"));
    EXPECT_EQ (a.getTooltip(), "Keyboard zone: whole keyboard, below the split, or from the split up (click to step)");
    EXPECT_EQ (a.getTooltip(), b.getTooltip());

    hw::OctaveShift o;
    o.rebind (host.param ("oct"));
    EXPECT_EQ (o.getTooltip(), "Octave");
}

TEST (HwZoneSelect, UnboundSendsNothing)
{
    hw::ZoneSelect zone;
    zone.setSize (40, 24);
    // No release follows, so the key is still held when it is checked.
    zone.mouseDown (mouseAt (zone, 20, 15));
    EXPECT_TRUE (zone.pressed);
    EXPECT_EQ (zone.value, 0);
}
