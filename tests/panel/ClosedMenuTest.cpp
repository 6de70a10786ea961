// A menu shown for real leaves nothing of itself on the window it opened over, even when
// the answer opens a popup at once.
#include "panel/UiSeams.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// A window that notes every area it paints.
struct Window : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
        painted.add (g.getClipBounds());
    }
    juce::RectangleList<int> painted;
};

juce::Component* menuWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c->getName() == "menu")
            return c;
    return nullptr;
}
} // namespace

TEST (ClosedMenu, TheWindowIsPaintedAgainWhereTheMenuWasWhenItsAnswerOpensAPopup)
{
    testsupport::tolerateMissingWindowManager();
    for (const bool byArea : { false, true })
    {
        SCOPED_TRACE (byArea ? "a menu at a screen area" : "a menu at a component");
        Window window;
        window.setBounds (100, 100, 800, 600);
        juce::TextButton button ("Programs");
        window.addAndMakeVisible (button);
        button.setBounds (300, 20, 200, 30);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        // The menu stays open only while a window of the process has the focus.
        window.setWantsKeyboardFocus (true);
        window.grabKeyboardFocus();
        testsupport::waitFor ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
        // Shown, painted whole and left to settle before the menu opens, so what is
        // painted after the answer is painted for the menu.
        ASSERT_TRUE (testsupport::waitFor ([&] { return window.painted.containsRectangle (window.getLocalBounds()); }));
        testsupport::pumpMessages (300);

        juce::PopupMenu menu;
        for (int i = 1; i <= 12; ++i)
            menu.addItem (i, "Program " + juce::String (i));
        // What the answer opens over the window, as the song-list editor does.
        juce::Component popup;
        int answer = 0;
        const auto options = byArea ? juce::PopupMenu::Options().withTargetScreenArea (button.getScreenBounds())
                                    : juce::PopupMenu::Options().withTargetComponent (&button);
        UiSeams::framework().showMenu (menu, options, [&] (int result)
        {
            answer = result;
            popup.setBounds (200, 40, 300, 200);
            window.addAndMakeVisible (popup);
            window.painted.clear();
        });
        ASSERT_TRUE (testsupport::waitFor ([] { return menuWindow() != nullptr && menuWindow()->isShowing(); }));
        auto* shown = menuWindow();
        const auto covered = window.getLocalArea (nullptr, shown->getScreenBounds()).getIntersection (window.getLocalBounds());
        ASSERT_FALSE (covered.isEmpty());
        ASSERT_FALSE (popup.getBounds().contains (covered)) << "part of the menu lies beside the popup";

        shown->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        shown->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        shown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        testsupport::waitFor ([&] { return answer != 0 && menuWindow() == nullptr && window.painted.containsRectangle (covered); });
        EXPECT_EQ (answer, 2);
        EXPECT_EQ (menuWindow(), nullptr);
        EXPECT_TRUE (window.painted.containsRectangle (covered))
            << "painted since the answer: " << window.painted.getBounds().toString() << ", the menu covered " << covered.toString();
    }
}
