// The screen's menu and browser opened for real on the (virtual) desktop, and the screen
// destroyed while they are open.
#include "ScreenTestTools.h"
#include "editor/screens/SectionScreenDetail.h"
#include "support/DesktopErrors.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own step of its message loop (Linux), to run the loop for a while
// inside a test without modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
}

template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* deeper = findChild<T> (*child))
            return deeper;
    }
    return nullptr;
}

struct Window
{
    Window() : set (20, { "Grand", "Upright" })
    {
        testsupport::ignoreDesktopErrors();
        top = std::make_unique<juce::Component>();
        top->setBounds (100, 100, 640, 480);
        screen = new SectionScreen (juce::Colours::orange);
        top->addAndMakeVisible (screen);
        screen->setBounds (40, 40, 220, 70);
        screen->calloutParent = top.get();
        screen->getItems = [this] { return set.items; };
        screen->getCurrentIndex = [] (const std::vector<SectionScreen::Item>&) { return 3; };
        screen->getFavourites = [] { return juce::StringArray(); };
        screen->setFavourite = [] (const juce::String&, bool) {};
        top->addToDesktop (0);
        top->setVisible (true);
        runMessages (100);
    }
    ~Window()
    {
        delete screen.getComponent();
        top.reset();
        runMessages (50);
    }

    screentest::ItemSet set;
    std::unique_ptr<juce::Component> top;
    juce::Component::SafePointer<SectionScreen> screen;
};
} // namespace

TEST (ScreenWindow, BrowserOpensInsideTheEditorAndClosesWithTheScreen)
{
    Window w;
    w.screen->showBrowser();
    runMessages (200);

    auto* box = findChild<juce::CallOutBox> (*w.top);
    ASSERT_NE (box, nullptr) << "the call-out opens inside the parent";
    auto* browser = findChild<sectionscreen::SoundBrowser> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ ((int) browser->rows.size(), 20);
    EXPECT_TRUE (browser->search.hasKeyboardFocus (true)) << "the search field takes the keys";
    juce::Component::SafePointer<juce::Component> boxAlive (box);

    // The editor closes with the browser open: the call-out goes, and nothing it could
    // still run reaches the sounds.
    delete w.screen.getComponent();
    runMessages (200);
    EXPECT_EQ (boxAlive.getComponent(), nullptr);
    EXPECT_EQ (w.set.total(), 0);
}

TEST (ScreenWindow, MenuOpensForRealAndIgnoresAGoneScreen)
{
    Window w;
    w.screen->showMenu();
    runMessages (200);
    EXPECT_GT (juce::PopupMenu::dismissAllActiveMenus() ? 1 : 0, 0) << "a menu was showing";
    runMessages (50);

    w.screen->showMenu();
    runMessages (100);
    delete w.screen.getComponent();
    juce::PopupMenu::dismissAllActiveMenus();
    runMessages (100);
    EXPECT_EQ (w.set.total(), 0);
}
