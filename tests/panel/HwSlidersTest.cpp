// Knobs and faders bound to parameters by id, and re-bound when the focused layer changes.
#include "PanelTestKit.h"

#include "panel/hw/HwSliders.h"

#include <gtest/gtest.h>

using paneltest::Click;
using paneltest::mouseAt;
using paneltest::StandIn;

namespace
{
struct KnobRig
{
    // The host is declared before the knob and so destroyed after it, as an attached knob may
    // still refer to the host's tree.
    StandIn host;
    hw::Knob knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    KnobRig() { knob.setSize (40, 40); }
};
} // namespace

// Re-bound to layer B, the knob shows B's value at once and returns to B's default.
TEST (HwKnob, RebindingFollowsTheNewLayer)
{
    for (const auto how : { Click::Left, Click::Alt })
    {
        KnobRig rig;
        // Both values are set before any binding, so the knob can only learn them from rebind
        // itself.
        rig.host.automate ("cutoff", 300.0f);
        rig.host.automate ("cutoff_B", 12000.0f);
        rig.knob.rebind (rig.host.tree, "cutoff");
        EXPECT_NEAR (rig.knob.getValue(), 300.0, 0.5);
        rig.knob.rebind (rig.host.tree, "cutoff_B");
        EXPECT_EQ (rig.knob.getProperties()["paramId"].toString(), "cutoff_B");
        EXPECT_NEAR (rig.knob.getValue(), 12000.0, 0.5);
        EXPECT_EQ (rig.knob.getTooltip(), "Cutoff (B)");

        // An alt-click acts through a press and release, a double-click through its own handler;
        // both must end in the same single gesture.
        if (how == Click::Alt)
        {
            rig.knob.mouseDown (mouseAt (rig.knob, 20, 20, Click::Alt));
            rig.knob.mouseUp (mouseAt (rig.knob, 20, 20, Click::Alt));
        }
        else
            rig.knob.mouseDoubleClick (mouseAt (rig.knob, 20, 20));
        // An untouched cutoff reads 1000 in this host, so a reset that still aimed at layer A's
        // value would not give 5000.
        EXPECT_NEAR (rig.host.get ("cutoff_B"), 5000.0f, 0.5f) << (how == Click::Alt ? "alt-click" : "double-click");
        EXPECT_NEAR (rig.host.get ("cutoff"), 300.0f, 0.5f) << "layer A is left alone";
        EXPECT_EQ (rig.host.record ("cutoff_B").begins, 1);
        EXPECT_EQ (rig.host.record ("cutoff_B").ends, 1);

        // Automation of the old layer no longer moves the knob.
        rig.host.automate ("cutoff", 900.0f);
        EXPECT_NEAR (rig.knob.getValue(), 5000.0, 0.5);
    }
}

TEST (HwKnob, UnknownIdLeavesTheKnobUnbound)
{
    KnobRig rig;
    rig.knob.rebind (rig.host.tree, "cutoff");
    rig.knob.rebind (rig.host.tree, "noSuchId");
    EXPECT_EQ (rig.knob.attachment, nullptr);
    EXPECT_FALSE (rig.knob.getProperties().contains ("paramId"));
    // If the first binding had survived, moving the knob to its maximum would write to cutoff,
    // which must still read 1000.
    rig.knob.setValue (rig.knob.getMaximum());
    EXPECT_NEAR (rig.host.get ("cutoff"), 1000.0f, 0.5f);
    EXPECT_TRUE (rig.host.nothingSent());
}

TEST (HwFader, AttachesWithTheKnobsSteps)
{
    StandIn host;
    hw::Fader fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setSize (30, 120);
    hw::attachSlider (fader, fader.attachment, host.tree, "volume");
    EXPECT_EQ (fader.getProperties()["paramId"].toString(), "volume");
    EXPECT_NEAR (fader.getValue(), 0.75, 1.0e-6);
    // Exactly 40 characters shows that the long parameter name was cut at the limit, as on the
    // toggle keys.
    EXPECT_EQ (fader.getTooltip().length(), 40);
    host.automate ("volume", 0.2f);
    EXPECT_NEAR (fader.getValue(), 0.2, 1.0e-6);
    // Automation has moved the fader to 0.2, so a return to 0.75 can only come from this
    // double-click.
    fader.mouseDoubleClick (mouseAt (fader, 15, 60));
    EXPECT_NEAR (host.get ("volume"), 0.75f, 1.0e-6f);
}
