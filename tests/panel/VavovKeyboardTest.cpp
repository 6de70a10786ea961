// The stage keyboard: a click on a key reaches the next audio block as a note-on, and
// held keys light up in both looks.
#include "PanelTestKit.h"

#include "panel/VavovKeyboard.h"
#include "processor/ProcessorRig.h"
#include "support/ComponentImage.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using paneltest::mouseAt;
using processortest::Rig;

namespace
{
// Notes 48..72: fifteen white keys 20 px wide.
struct KeyboardRig
{
    // The keyboard component listens to this state and removes itself when destroyed, so the state
    // is declared first to outlive it.
    juce::MidiKeyboardState state;
    VavovKeyboard keys { state, juce::MidiKeyboardComponent::horizontalKeyboard };

    explicit KeyboardRig (bool panel, bool lit)
    {
        keys.setAvailableRange (48, 72);
        // Scroll buttons would take width from the keys. Without them, 15 white keys of 20 px fill
        // the 300 px exactly.
        keys.setScrollButtonsVisible (false);
        // This makes note 60 read as C4; the expected key names depend on it.
        keys.setOctaveForMiddleC (4);
        keys.setSize (300, 90);
        keys.setKeyWidth (20.0f);
        keys.panelLook = panel;
        keys.litKeys = lit;
    }

    juce::Colour keyPixel (int note, float fromTop)
    {
        const auto r = keys.getRectangleForKey (note);
        // The keyboard is painted anew at each call, so a test can compare the same spot before
        // and after a note. fromTop counts down from the key's upper edge.
        return testsupport::pixelAt (testsupport::renderComponent (keys), (int) r.getCentreX(), (int) (r.getY() + fromTop));
    }
};

// White, grey and black have about equal red and green, so the lead of more than 0x40 rules them
// out however bright they are. The second limit rules out a dark red.
bool litRed (juce::Colour c) { return c.getRed() > c.getGreen() + 0x40 && c.getRed() > 0xb0; }
} // namespace

TEST (VavovKeyboard, AClickedKeyIsANoteOnInTheNextBlock)
{
    Rig rig;
    rig.soloLayer ("synth", 0);
    rig.blocks (2);
    // The keyboard works on the processor's own state, not a separate one; that is the path by
    // which a click reaches the audio thread.
    VavovKeyboard keys (rig.p->keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard);
    keys.setAvailableRange (21, 108);
    keys.setSize (520, 118);
    // Notes 21 to 108 contain 52 white keys, so at 10 px they fill the width of 520.
    keys.setKeyWidth (10.0f);
    // The framework's keyboard finds the key under the mouse only in a real window.
    testsupport::tolerateMissingWindowManager();
    keys.addToDesktop (0);
    keys.setVisible (true);
    const auto key = keys.getRectangleForKey (60);
    // 10 px above the lower edge lies below the black keys, so the click can only mean the white
    // key 60.
    const juce::Point<float> at (key.getCentreX(), key.getBottom() - 10.0f);

    keys.mouseDown (mouseAt (keys, at));
    // -1 means the note is not held. The click has changed the keyboard state only, which the next
    // block turns into a note.
    EXPECT_EQ (rig.active().heldNotes[4][60], -1) << "nothing plays before the audio thread's next block";

    rig.block (256);
    EXPECT_EQ (rig.active().heldNotes[4][60], 60);
    EXPECT_GT (processortest::peak (rig.buffer), 0.0f);

    keys.mouseUp (mouseAt (keys, at));
    // The release takes the same way as the press and also needs a block before the note ends.
    rig.block (256);
    EXPECT_EQ (rig.active().heldNotes[4][60], -1);
    keys.removeFromDesktop();
}

TEST (VavovKeyboard, OnlyTheFlatLookNamesTheCs)
{
    struct Case
    {
        int note;
        bool panel;
        const char* text;
    };
    // 62 is a D and 21 an A, so they stay without a name even in the flat look. 60 appears in both
    // looks to show that the panel look alone takes the name away.
    const Case cases[] = { { 60, false, "C4" }, { 72, false, "C5" }, { 21, false, "" }, { 24, false, "C1" },
                           { 62, false, "" }, { 60, true, "" } };
    for (const auto& c : cases)
    {
        KeyboardRig rig (c.panel, true);
        EXPECT_EQ (rig.keys.getWhiteNoteText (c.note), c.text) << c.note << (c.panel ? " panel" : " flat");
    }
}

TEST (VavovKeyboard, HeldKeysLightInBothLooks)
{
    struct Case
    {
        const char* what;
        bool panel, lit;
        int note;
        bool red;
    };
    const Case cases[] = {
        { "flat, white key", false, true, 60, true },
        { "flat, black key", false, true, 61, true },
        { "panel, white key", true, true, 60, true },
        { "panel, black key", true, true, 61, true },
        { "flat, lit keys off", false, false, 60, false },
        { "panel, lit keys off, white key", true, false, 60, false },
        { "panel, lit keys off, black key", true, false, 61, false },
    };
    for (const auto& c : cases)
    {
        KeyboardRig rig (c.panel, c.lit);
        // 20 px down is still on the short black key; white keys are probed further down, at 50
        // px.
        const float probe = c.note == 61 ? 20.0f : 50.0f;
        const auto before = rig.keyPixel (c.note, probe);
        // The key must not look red at rest, or the check after the note-on would prove nothing.
        EXPECT_FALSE (litRed (before)) << c.what;
        // The note goes straight into the state without a mouse, so the light has to follow held
        // notes from any source.
        rig.state.noteOn (1, c.note, 1.0f);
        const auto held = rig.keyPixel (c.note, probe);
        EXPECT_EQ (litRed (held), c.red) << c.what;
        // With the lights off the panel look still has to show a held key, by darkening it.
        if (c.panel && ! c.lit)
        {
            EXPECT_LT (held.getBrightness(), before.getBrightness()) << c.what << ": a held key darkens";
        }
    }
}

TEST (VavovKeyboard, PanelWhiteKeyLitColourReachesTheFront)
{
    KeyboardRig rig (true, true);
    rig.state.noteOn (1, 64, 1.0f);
    // Near the bottom of the lit body the gradient ends at the lit colour itself.
    const auto r = rig.keys.getRectangleForKey (64);
    // The key is 90 px high, so this probes 84 px down. The tolerance of 12 leaves room for the
    // gradient not being quite at its end there.
    const auto c = rig.keyPixel (64, r.getHeight() - 6.0f);
    EXPECT_TRUE (testsupport::near (c, juce::Colour (VavovKeyboard::litColour), 12)) << c.toDisplayString (true);
}
