// The front panel in a real window on the display: clicks travel through the window and its scaling.
#include "VavovPanelRig.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

#include <gtest/gtest.h>

using vavovtest::PanelRig;

namespace
{
// Without a window manager, a new window's hints name atoms nobody has made yet, and the
// X library's default handler ends the process on that error. A standalone application
// gets a forgiving handler from the framework; a test program sets one itself.
void forgiveXErrors()
{
#if JUCE_LINUX
    juce::Desktop::getInstance(); // the display is open from here on
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
#endif
}

// A desktop window holding the panel scaled to its width, as the plug-in window does.
struct Window : juce::Component
{
    explicit Window (VavovPanel& p) : panel (p)
    {
        forgiveXErrors();
        constexpr float scale = 0.75f;
        setSize (1200, juce::roundToInt (358 * scale));
        addAndMakeVisible (panel);
        panel.setTransform (juce::AffineTransform::scale (scale));
        setOpaque (true);
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override { removeChildComponent (&panel); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // A press and release of the mouse at the middle of the component, as the window
    // system hands them to the window.
    void clickOn (juce::Component& c, bool right = false)
    {
        auto* peer = getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
        const auto button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        const auto time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (button),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 40);
    }

    VavovPanel& panel;
};
} // namespace

TEST (VavovPanelWindow, ClicksOnASlotKeyAndTheSplitArrowsReachTheProcessor)
{
    PanelRig rig;
    Window window (*rig.panel);
    ASSERT_TRUE (window.isOnDesktop());
    auto& p = *rig.processor;

    rig.panel->shownBank = 3;
    rig.panel->shownPage = 5;
    window.clickOn (*rig.key ("6"));
    EXPECT_EQ (p.currentLocation, (ProgramLocation { 3, 5, 5 }));
    EXPECT_EQ (rig.key ("6")->ledState(), 1);

    rig.set ("split", 60.0f);
    const auto up = juce::String::fromUTF8 ("\xe2\x96\xb8");
    const auto down = juce::String::fromUTF8 ("\xe2\x97\x82");
    window.clickOn (*rig.key (up, 1));
    EXPECT_EQ (rig.value ("split"), 61.0f);
    window.clickOn (*rig.key (down, 1), true);
    EXPECT_EQ (rig.value ("split"), 49.0f);

    // The page arrows move the slots to the next page, and the click after selects there.
    window.clickOn (*rig.key (up, 0));
    window.clickOn (*rig.key ("1"));
    EXPECT_EQ (p.currentLocation, (ProgramLocation { 3, 6, 0 }));

    // The program display itself hands the window its place on the screen.
    juce::Rectangle<int> asked;
    rig.panel->onProgramScreen = [&] (juce::Rectangle<int> r) { asked = r; };
    auto* peer = window.getPeer();
    const auto inDisplay = window.getLocalPoint (rig.panel.get(), juce::Point<float> (740.0f, 60.0f));
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inDisplay,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                            juce::Time::currentTimeMillis());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inDisplay, juce::ModifierKeys(), 1.0f, 0.0f,
                            juce::Time::currentTimeMillis() + 40);
    EXPECT_EQ (asked, rig.panel->localAreaToGlobal (rig.panel->programDisplay));
    EXPECT_NEAR (asked.getWidth(), 134 * 0.75, 1.0); // in the window's scaled units
}
