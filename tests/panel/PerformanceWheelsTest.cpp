// The on-screen wheels against a real processor: what a drag writes into its pending
// wheel positions, what the next audio block makes of them, and what the poll follows.
#include "PanelTestKit.h"

#include "panel/PerformanceWheels.h"
#include "processor/ProcessorRig.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <cmath>

using paneltest::mouseAt;
using processortest::Rig;

namespace
{
// 84 x 118, as the flat window places them: slots 32 x 94, pitch at x 7, mod at x 45.
struct WheelsRig
{
    // The wheels are built on this processor, so the rig has to be declared first. Members are
    // destroyed in reverse order, which also lets the wheels go before the processor they write
    // into.
    Rig rig;
    PerformanceWheels wheels { *rig.p };
    CorradoProcessor& p = *rig.p;
    WheelsRig() { wheels.setSize (84, 118); }

    // The handlers are called directly with made-up events, so no window is needed. A test has to
    // call down before drag and up, as a mouse would.
    void down (float x, float y) { wheels.mouseDown (mouseAt (wheels, x, y)); }
    void drag (float x, float y) { wheels.mouseDrag (mouseAt (wheels, x, y)); }
    void up (float x, float y) { wheels.mouseUp (mouseAt (wheels, x, y)); }
};
} // namespace

TEST (PerformanceWheels, StickPositionFollowsTheMouseAcrossItsSlot)
{
    struct Case
    {
        const char* what;
        float x, stick;
    };
    // The stick is the distance from the slot's centre over half its width: the slot runs from x 7
    // to 39, so x = 31 gives (31 - 23) / 16 = 0.5. At x = 3 the sum is -1.25, which is held at -1.
    const Case cases[] = {
        { "centre", 23, 0.0f }, { "right end", 39, 1.0f }, { "left end", 7, -1.0f },
        { "half right", 31, 0.5f }, { "beyond the slot, inside the zone", 3, -1.0f },
    };
    for (const auto& c : cases)
    {
        WheelsRig w;
        w.down (c.x, 50);
        // 1 stands for the stick being held, 2 for the mod wheel and 0 for neither.
        EXPECT_EQ (w.wheels.dragMode, 1) << c.what;
        EXPECT_FLOAT_EQ (w.wheels.pitchShown, c.stick) << c.what;
        EXPECT_FLOAT_EQ (w.p.uiPitchWheel.load(), c.stick) << c.what;
    }
}

// Released, the stick writes the centre even when no block took the last position.
TEST (PerformanceWheels, StickSpringsBackOnRelease)
{
    WheelsRig w;
    w.down (39, 50);
    w.drag (35, 50);
    // The press left 1 and the drag 0.75 pending. No block runs in between, so the release has to
    // overwrite that value with 0, or the next block would bend the pitch with the stick already
    // back at rest.
    w.up (35, 50);
    EXPECT_FLOAT_EQ (w.wheels.pitchShown, 0.0f);
    EXPECT_FLOAT_EQ (w.p.uiPitchWheel.load(), 0.0f);
    EXPECT_EQ (w.wheels.dragMode, 0);
}

TEST (PerformanceWheels, StickBecomesThePitchBendOfTheNextBlock)
{
    WheelsRig w;
    w.down (39, 50);
    w.rig.block (256);
    // -2 lies outside the stick's range of -1 to 1 and so marks "nothing pending". 0 could not do
    // that, because the centre is a real position the block must take.
    EXPECT_FLOAT_EQ (w.p.uiPitchWheel.load(), -2.0f) << "the block took the pending position";
    // The position passes through a 14-bit bend value with its centre at 8192. Full right is
    // 16383, which comes back as 8191 / 8192, just under 1.
    EXPECT_NEAR (w.p.pitchBend.load(), (16383.0f - 8192.0f) / 8192.0f, 1.0e-6f);
    w.up (39, 50);
    w.rig.block (256);
    EXPECT_FLOAT_EQ (w.p.pitchBend.load(), 0.0f);
}

TEST (PerformanceWheels, ModWheelMovesRelativeToWhereItWasGrabbed)
{
    struct Step
    {
        const char* what;
        float y, mod;
    };
    // Travel is 94 px; grabbed at y = 50.
    const Step fromZero[] = {
        { "a click without moving writes the position again", 50, 0.0f },
        { "half the travel up", 3, 0.5f },
        { "further up than the travel stays at 1", -200, 1.0f },
        { "below the grab point goes back to 0", 80, 0.0f },
    };
    WheelsRig w;
    w.down (60, fromZero[0].y);
    EXPECT_EQ (w.wheels.dragMode, 2);
    for (const auto& s : fromZero)
    {
        w.drag (60, s.y);
        EXPECT_NEAR (w.wheels.modShown, s.mod, 1.0e-6f) << s.what;
        EXPECT_NEAR (w.p.uiModWheel.load(), s.mod, 1.0e-6f) << s.what;
    }
    w.up (60, 80);

    // Grabbed at the top, up keeps it at 1 and down moves it at once.
    w.wheels.modShown = 1.0f;
    // The grab takes over the value shown at that moment, here 1, as the base for the drags that
    // follow.
    w.down (60, 50);
    w.drag (60, 30);
    EXPECT_FLOAT_EQ (w.wheels.modShown, 1.0f);
    // The way is measured from the grab at y = 50, not from the last drag at y = 30: 9.4 / 94 =
    // 0.1 down from 1. Counting from y = 30 would give about 0.69.
    w.drag (60, 59.4f);
    EXPECT_NEAR (w.wheels.modShown, 0.9f, 1.0e-5f);
    w.up (60, 59.4f);
    EXPECT_NEAR (w.wheels.modShown, 0.9f, 1.0e-5f) << "the wheel stays where it was left";
}

TEST (PerformanceWheels, ModWheelBecomesControllerOneOfTheNextBlock)
{
    WheelsRig w;
    w.down (60, 50);
    w.drag (60, 3);
    w.rig.block (256);
    // -1 is the wheel's "nothing pending" mark, outside its range of 0 to 1.
    EXPECT_FLOAT_EQ (w.p.uiModWheel.load(), -1.0f);
    // Half the travel is 63.5 of 127 controller steps and arrives as 64, so the result is about
    // 0.504 and not 0.5.
    EXPECT_NEAR (w.p.morphSource[0].load(), 64.0f / 127.0f, 1.0e-6f);
}

TEST (PerformanceWheels, PollFollowsThePlayedBendAndWheelUnlessHeld)
{
    WheelsRig w;
    // No block runs in this test, so the played values stay exactly as stored here until tick()
    // reads them.
    w.p.pitchBend.store (0.4f);
    w.p.morphSource[0].store (0.3f);
    w.wheels.tick();
    EXPECT_FLOAT_EQ (w.wheels.pitchShown, 0.4f);
    EXPECT_FLOAT_EQ (w.wheels.modShown, 0.3f);

    w.p.pitchBend.store (0.401f);
    w.wheels.tick();
    EXPECT_FLOAT_EQ (w.wheels.pitchShown, 0.4f) << "a change below 0.002 is not taken";

    // The press moves the stick to 0.5 and holds only the stick. The poll must skip the bend and
    // still take the controller.
    w.down (31, 50);
    w.p.pitchBend.store (-0.8f);
    w.p.morphSource[0].store (0.7f);
    w.wheels.tick();
    EXPECT_FLOAT_EQ (w.wheels.pitchShown, 0.5f) << "a held stick is not pulled back";
    EXPECT_FLOAT_EQ (w.wheels.modShown, 0.7f) << "the wheel still follows controller 1";
    w.up (31, 50);

    // Grabbed without moving, the wheel keeps the 0.7 of the last poll. The stick, released just
    // before, is free to follow again.
    w.down (60, 50);
    w.p.morphSource[0].store (0.1f);
    w.p.pitchBend.store (0.25f);
    w.wheels.tick();
    EXPECT_FLOAT_EQ (w.wheels.modShown, 0.7f) << "a held wheel is not pulled back";
    EXPECT_FLOAT_EQ (w.wheels.pitchShown, 0.25f);
}

// Slots with no width or no height: a drag leaves finite positions and painting works.
TEST (PerformanceWheels, TooSmallForTheirTravelNeverWriteNaN)
{
    struct Case
    {
        int width, height;
        float x, y;
        int mode;
    };
    const Case cases[] = { { 8, 24, 5, 5, 1 }, { 20, 20, 5, 5, 1 }, { 30, 20, 20, 5, 2 }, { 30, 10, 20, 5, 2 } };
    for (const auto& c : cases)
    {
        WheelsRig w;
        w.wheels.setSize (c.width, c.height);
        // A start value away from both ends shows a wheel that jumps to 0 or 1.
        w.wheels.modShown = 0.25f;
        w.down (c.x, c.y);
        EXPECT_EQ (w.wheels.dragMode, c.mode) << c.width << "x" << c.height;
        // The move has an offset on both axes, so it reaches the division by the slot's size in
        // either mode. With a size of zero that gives infinity or NaN, and a NaN can slip through
        // a clamp because comparisons with it are false.
        w.drag (c.x + 7, c.y - 9);
        EXPECT_TRUE (std::isfinite (w.wheels.pitchShown) && std::isfinite (w.wheels.modShown)) << c.width << "x" << c.height;
        // These values are handed to the audio thread, so a NaN must not get this far.
        EXPECT_FALSE (std::isnan (w.p.uiPitchWheel.load()) || std::isnan (w.p.uiModWheel.load()));
        if (c.mode == 2)
        {
            EXPECT_FLOAT_EQ (w.wheels.modShown, 0.25f) << "no travel: the wheel stays";
        }
        testsupport::renderComponent (w.wheels);
        w.up (c.x, c.y);
    }
    WheelsRig empty;
    empty.wheels.setSize (0, 0);
    testsupport::renderComponent (empty.wheels);
}

TEST (PerformanceWheels, LabelsTakeThePanelInk)
{
    for (const bool panel : { false, true })
    {
        WheelsRig w;
        w.wheels.panelLook = panel;
        paneltest::Backdrop back (juce::Colours::black);
        back.setSize (84, 118);
        back.addAndMakeVisible (w.wheels);
        w.wheels.setBounds (back.getLocalBounds());
        const auto image = testsupport::renderComponent (back);
        // The brightest pixel of the label row is the ink at full coverage.
        float brightest = 0.0f;
        // Only the left half of the bottom 14 rows is searched. On the black backdrop the softened
        // edges of the letters come out darker than the ink, so the maximum is the ink itself.
        for (int y = 104; y < 118; ++y)
            for (int x = 0; x < 42; ++x)
                brightest = juce::jmax (brightest, testsupport::pixelAt (image, x, y).getBrightness());
        EXPECT_NEAR (brightest, panel ? 0xf7 / 255.0f : 0xa3 / 255.0f, 0.03f) << (panel ? "panel" : "flat");
    }
}
