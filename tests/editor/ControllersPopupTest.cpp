// Controller routing: its knobs edit the focused synth layer's routing, follow the focus,
// and return to no routing on a double-click.
#include "PopupsTestSupport.h"

#include "editor/popups/ControllersPopup.h"

using popupstest::Rig;

namespace
{
// Begins and ends are counted apart, so a gesture that is opened twice or left open shows as a
// wrong number.
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    int begun = 0, ended = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }
};
} // namespace

TEST (ControllersPopup, KnobsEditTheFocusedSynthLayer)
{
    const char* const suffixes[3] = { "", "_B", "_C" };
    for (int layer = 0; layer < 3; ++layer)
    {
        // A fresh rig for each layer keeps values and focus of the previous round out of this one.
        Rig rig;
        // Each layer's routing amounts differ, so a knob shows whose it is.
        for (int l = 0; l < 3; ++l)
            for (size_t i = 0; i < 4; ++i)
                rig.set (juce::String (ControllersPopup::places[i].id) + suffixes[l], 0.5f + (float) l + 0.1f * (float) i);
        // Index 2 is the synth section. The focus is stored before the popup is made, because the
        // constructor binds to the layer focused at that moment.
        rig.p->focusedLayer[2].store (layer);
        ControllersPopup popup (*rig.p);
        EXPECT_EQ (popup.boundLayer, layer);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto id = juce::String (ControllersPopup::places[i].id) + suffixes[layer];
            EXPECT_EQ (popup.sliders[i].getProperties()["paramId"].toString(), id);
            // For layer 1 and knob 3 the value is 0.5 + 1 + 0.3 = 1.8, which no other layer has.
            // The tolerance covers the float steps of the parameter.
            EXPECT_NEAR (popup.sliders[i].getValue(), 0.5 + layer + 0.1 * (double) i, 1e-4) << id;
            const auto& place = ControllersPopup::places[i];
            EXPECT_EQ (popup.sliders[i].getBounds(), juce::Rectangle<int> (place.x, place.y, place.w, place.h));
        }
    }
}

TEST (ControllersPopup, FollowsTheSynthLayerFocusOnItsPoll)
{
    Rig rig;
    rig.p->focusedLayer[2].store (2);
    ControllersPopup popup (*rig.p);
    EXPECT_EQ (popup.sliders[0].getProperties()["paramId"].toString(), juce::String ("wheelVib_C"));

    rig.p->focusedLayer[2].store (0);
    // The poll is run by hand, so the test does not wait for a timer. Storing the focus alone does
    // not rebind the knobs.
    popup.tick();
    EXPECT_EQ (popup.boundLayer, 0);
    EXPECT_EQ (popup.sliders[3].getProperties()["paramId"].toString(), juce::String ("atFilter"));
    // The synchronous notification writes the parameter before the next line reads it. The value
    // must reach layer A, and layer C, bound until the tick, must stay at 0.
    popup.sliders[3].setValue (1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.get ("atFilter"), 1.5f);
    EXPECT_FLOAT_EQ (rig.get ("atFilter_C"), 0.0f);
}

TEST (ControllersPopup, DoubleClickReturnsToNoRoutingInOneGesture)
{
    Rig rig;
    // Starting from 2 makes the return to 0 a real change.
    rig.set ("wheelFilter_B", 2.0f);
    rig.p->focusedLayer[2].store (1);
    ControllersPopup popup (*rig.p);
    auto* param = rig.p->apvts.getParameter ("wheelFilter_B");
    GestureCount gestures;
    param->addListener (&gestures);

    const juce::Point<float> at (40.0f, 40.0f);
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly with a click count of 2, so neither a window nor a real mouse
    // is needed.
    popup.sliders[1].mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f,
                                                         0.0f, 0.0f, 0.0f, 0.0f, &popup.sliders[1], &popup.sliders[1],
                                                         now, at, now, 2, false));
    // The listener lives on this stack frame and goes away before the rig, so the parameter must
    // let go of its pointer first.
    param->removeListener (&gestures);
    EXPECT_FLOAT_EQ (rig.get ("wheelFilter_B"), 0.0f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
}
