// The transpose strip and the panic key on a real processor: clicks, wheel, poll and
// what the audio thread does with them.
#include "PanelTestKit.h"

#include "panel/hw/StripLook.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"
#include "processor/ProcessorRig.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

using paneltest::mouseAt;
using processortest::Rig;

namespace
{
// Clicks land at half the strip's height, y = 12, so in these tests x alone decides which key is
// hit.
struct TransposeRig
{
    Rig rig;
    TransposeStrip strip { *rig.p };
    CorradoProcessor& p = *rig.p;
    TransposeRig() { strip.setSize (TransposeStrip::neededWidth, 24); }

    void click (float x) { strip.mouseDown (mouseAt (strip, x, 12)); }
    void wheel (float dy)
    {
        // The empty braces zero the remaining fields, leaving deltaY as the only movement. The
        // event sits over the label at x = 10, where a click does nothing but the wheel still
        // counts.
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        strip.mouseWheelMove (mouseAt (strip, 10, 12), w);
    }
};
} // namespace

TEST (TransposeStrip, ZonesAndTheGapsBetweenThem)
{
    struct Case
    {
        int x, y, zone;
    };
    // -1 is minus (x 78 to 101), 0 the number (104 to 141), 1 plus (144 to 167) and 2 no zone. The
    // cases sit on both sides of each border, since right and bottom edges are exclusive: x = 167
    // is still plus and 168 is not, and y = 24 is already outside.
    const Case cases[] = { { 10, 12, 2 }, { 77, 12, 2 }, { 78, 12, -1 }, { 101, 12, -1 }, { 102, 12, 2 }, { 103, 12, 2 },
                           { 104, 12, 0 }, { 141, 12, 0 }, { 142, 12, 2 }, { 143, 12, 2 }, { 144, 12, 1 }, { 167, 12, 1 },
                           { 168, 12, 2 }, { 150, -1, 2 }, { 150, 24, 2 } };
    TransposeRig t;
    for (const auto& c : cases)
        EXPECT_EQ (t.strip.zoneAt ({ c.x, c.y }), c.zone) << c.x << "," << c.y;
}

TEST (TransposeStrip, ClicksStepResetAndStopAtTheEnds)
{
    struct Case
    {
        const char* what;
        int start;
        float x;
        int result;
    };
    // Steps stop at -12 and 12 and do not wrap round. A click on the number goes straight to 0
    // from any value, here from 5.
    const Case cases[] = {
        { "minus", 0, 90, -1 }, { "plus", 0, 150, 1 }, { "plus at the top", 12, 150, 12 },
        { "minus at the bottom", -12, 90, -12 }, { "the number resets", 5, 120, 0 }, { "the number at 0", 0, 120, 0 },
        { "gap left of the number", 4, 102, 4 }, { "gap right of the number", 4, 143, 4 }, { "the label", 4, 30, 4 },
    };
    for (const auto& c : cases)
    {
        TransposeRig t;
        t.p.transpose.store (c.start);
        // The strip first has to show the start value. The check of shownTranspose after the click
        // then proves that the click itself updated it, as no further tick() runs.
        t.strip.tick();
        t.click (c.x);
        EXPECT_EQ (t.p.transpose.load(), c.result) << c.what;
        EXPECT_EQ (t.strip.shownTranspose, c.result) << c.what << ": shown without waiting for the timer";
    }
}

TEST (TransposeStrip, WheelMovementsAddUpToSteps)
{
    TransposeRig t;
    // Two movements add up to 0.08, not enough for a step, and the third brings 0.12, which is.
    // The remainder is dropped, so wheelTotal is 0 afterwards and the next step needs a full
    // movement again.
    t.wheel (0.04f);
    t.wheel (0.04f);
    EXPECT_EQ (t.p.transpose.load(), 0);
    t.wheel (0.04f);
    EXPECT_EQ (t.p.transpose.load(), 1) << "the third small movement makes a step";
    EXPECT_FLOAT_EQ (t.strip.wheelTotal, 0.0f);
    // However far past the threshold one event goes, it moves the transpose by one: 1 becomes 0,
    // not -1.
    t.wheel (-0.25f);
    EXPECT_EQ (t.p.transpose.load(), 0) << "a large movement is still one step";
}

TEST (TransposeStrip, PollFollowsChangesMadeElsewhere)
{
    TransposeRig t;
    t.p.transpose.store (-7);
    // Storing the value does not reach the strip by itself; only the poll below carries it over.
    EXPECT_EQ (t.strip.shownTranspose, 0);
    t.strip.tick();
    EXPECT_EQ (t.strip.shownTranspose, -7);
}

TEST (TransposeStrip, NumberTexts)
{
    EXPECT_EQ (TransposeStrip::numberText (3), "+3");
    EXPECT_EQ (TransposeStrip::numberText (-3), "-3");
    EXPECT_EQ (TransposeStrip::numberText (0), "0");
    EXPECT_EQ (TransposeStrip::numberText (12), "+12");
}

TEST (TransposeStrip, AmberAwayFromZeroAndDimKeysAtTheEnds)
{
    struct Case
    {
        const char* what;
        int transpose, hover;
        juce::Point<int> probe;
        juce::Colour expected;
    };
    // hover uses the numbers of zoneAt, so 2 means the mouse is over no key. The probes sit 4 px
    // inside the left and top edges of a key, where they meet its face and not its text: 108 for
    // the number from x = 104, 148 for plus from 144, 82 for minus from 78.
    const Case cases[] = {
        { "number at 0", 0, 2, { 108, 4 }, hw::strip::face },
        { "number away from 0", -3, 2, { 108, 4 }, hw::strip::amber },
        { "plus under the mouse", 3, 1, { 148, 4 }, hw::strip::faceHi },
        { "plus at +12 does not light", 12, 1, { 148, 4 }, hw::strip::face },
        { "minus under the mouse", 3, -1, { 82, 4 }, hw::strip::faceHi },
        { "minus at -12 does not light", -12, -1, { 82, 4 }, hw::strip::face },
        { "the number never lights", 0, 0, { 108, 4 }, hw::strip::face },
    };
    for (const auto& c : cases)
    {
        TransposeRig t;
        t.p.transpose.store (c.transpose);
        // Set directly in place of a mouse move. The test calls no tick() before painting, so the
        // colour has to follow from the stored transpose and this value.
        t.strip.hover = c.hover;
        const auto px = testsupport::pixelAt (testsupport::renderComponent (t.strip), c.probe.x, c.probe.y);
        EXPECT_TRUE (testsupport::near (px, c.expected, 3)) << c.what << ": " << px.toDisplayString (true);
    }
}

TEST (TransposeStrip, PlayedNotesMoveByTheTranspose)
{
    TransposeRig t;
    t.rig.soloLayer ("synth", 0);
    t.click (150);
    t.click (150);
    t.rig.block (256, { { 0, Rig::on (60) } });
    // The entry is found by the key that was played, 60, and holds the note that sounds: 60 + 2 =
    // 62.
    EXPECT_EQ (t.rig.active().heldNotes[4][60], 62);
}

namespace
{
struct PanicRig
{
    Rig rig;
    PanicKey key { *rig.p };
    CorradoProcessor& p = *rig.p;
    PanicRig() { key.setSize (60, 24); }
};
} // namespace

// The request silences notes that came from outside as well, and releases the keys
// held on the on-screen keyboard.
TEST (PanicKey, SilencesEverythingAtTheNextBlock)
{
    PanicRig r;
    r.rig.soloLayer ("synth", 0);
    // These two notes come from the on-screen keyboard's state, on different channels, while note
    // 64 below arrives as MIDI input of the block. Panic has to cover both ways in.
    r.p.keyboardState.noteOn (1, 67, 0.8f);
    r.p.keyboardState.noteOn (5, 70, 0.8f);
    r.rig.block (256, { { 0, Rig::on (64) } });
    // Both notes must be sounding first, or the -1 checks at the end would pass without panic
    // doing anything.
    ASSERT_EQ (r.rig.active().heldNotes[4][64], 64);
    ASSERT_EQ (r.rig.active().heldNotes[4][67], 67);

    r.key.mouseDown (mouseAt (r.key, 30, 12));
    // The mask 0xffff covers the 16 MIDI channels. The on-screen keys are released during the
    // click, before any block runs; the sounding notes have to wait for the audio thread.
    EXPECT_FALSE (r.p.keyboardState.isNoteOnForChannels (0xffff, 67));
    EXPECT_FALSE (r.p.keyboardState.isNoteOnForChannels (0xffff, 70));
    EXPECT_TRUE (r.p.panicRequested.load());
    // This block takes the request and clears the flag, so one click silences once.
    r.rig.block (256);
    EXPECT_FALSE (r.p.panicRequested.load()) << "the audio thread took the request";
    EXPECT_EQ (r.rig.active().heldNotes[4][64], -1);
    EXPECT_EQ (r.rig.active().heldNotes[4][67], -1);
    // Letting go only ends the pressed look, as the request was made on the way down.
    r.key.mouseUp (mouseAt (r.key, 30, 12));
    EXPECT_FALSE (r.key.pressed);
}

TEST (PanicKey, RequestsEvenWithNothingHeld)
{
    PanicRig r;
    // The right button works like the left one. No block runs in this test, so the request is
    // still standing when it is checked.
    r.key.mouseDown (mouseAt (r.key, 30, 12, paneltest::Click::Right));
    EXPECT_TRUE (r.p.panicRequested.load());
    EXPECT_TRUE (r.key.pressed);
    const auto px = testsupport::pixelAt (testsupport::renderComponent (r.key), 5, 5);
    EXPECT_TRUE (testsupport::near (px, hw::strip::lit, 3)) << "a held panic key is red";
}
