// The screens' menus and browser opened for real on the (virtual) desktop, and closed
// with their screen or window while they are open.
#include "EditorRig.h"
#include "ScreenTestTools.h"
#include "panel/screens/SectionScreenDetail.h"
#include "processor/LoadFixtures.h"
#include "processor/UserFolder.h"
#include "support/ComponentImage.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::pumpMessages;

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
        testsupport::tolerateMissingWindowManager();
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
        pumpMessages (100);
    }
    ~Window()
    {
        delete screen.getComponent();
        top.reset();
        pumpMessages (50);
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
    pumpMessages (200);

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
    pumpMessages (200);
    EXPECT_EQ (boxAlive.getComponent(), nullptr);
    EXPECT_EQ (w.set.total(), 0);
}

TEST (ScreenWindow, MenuOpensForRealAndIgnoresAGoneScreen)
{
    Window w;
    w.screen->showMenu();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was showing";
    pumpMessages (50);

    // The screen goes while its menu is open.
    w.screen->showMenu();
    pumpMessages (20);
    delete w.screen.getComponent();
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (100);
    EXPECT_EQ (w.set.total(), 0);
}

// The flat window on the desktop: the three screens show what their layers play, a click
// opens a screen's menu and a right-click on a long list opens the browser, which closes
// with the window.
TEST (ScreenWindow, TheWindowsScreensShowTheirContentAndOpenMenusAndTheBrowser)
{
    editortest::Rig rig;
    auto& e = *rig.editor;
    const auto pianos = tvlpaths::userFolder().getChildFile ("Pianos");
    for (int i = 1; i <= 14; ++i)
        loadtest::writePiano (pianos.getChildFile ("Grand " + juce::String (i) + ".npno"));
    e.pianoScreen.refresh (true);
    e.pianoScreen.items[2].action();
    ASSERT_TRUE (loadtest::waitFor (*rig.processor, [&] { e.tick(); return e.pianoScreen.content.title.isNotEmpty()
                                                                        && ! e.pianoScreen.content.nothingLoaded
                                                                        && ! e.pianoScreen.content.loading; }));
    testsupport::tolerateMissingWindowManager();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    e.setVisible (true);
    pumpMessages (100);

    EXPECT_EQ (e.organScreen.content.title, "B3");
    EXPECT_EQ (e.synthScreen.content.title, "Saw");
    EXPECT_TRUE (e.pianoScreen.isShowing() && e.organScreen.isShowing() && e.synthScreen.isShowing());
    testsupport::writePng (testsupport::renderComponent (e), juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                                 .getParentDirectory().getChildFile ("snapshots/screens/window.png"));

    for (auto* screen : { &e.pianoScreen, &e.organScreen, &e.synthScreen })
    {
        const auto middle = screen->getLocalBounds().getCentre().toFloat();
        screen->mouseDown (screentest::mouseAt (*screen, middle.x, middle.y));
        // The menu's window is on the desktop at once. (Without a window manager nothing
        // gives the window the focus, and the framework soon closes a menu of a process
        // that has none: it is looked for before that.)
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "a menu was showing";
        pumpMessages (50);
    }

    const auto middle = e.pianoScreen.getLocalBounds().getCentre().toFloat();
    e.pianoScreen.mouseDown (screentest::mouseAt (e.pianoScreen, middle.x, middle.y, juce::ModifierKeys::rightButtonModifier));
    pumpMessages (150);
    auto* box = findChild<juce::CallOutBox> (e);
    ASSERT_NE (box, nullptr);
    auto* browser = findChild<sectionscreen::SoundBrowser> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ ((int) browser->rows.size(), 14);
    EXPECT_EQ (browser->current, 2);
    testsupport::writePng (testsupport::renderComponent (e), juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                                                 .getParentDirectory().getChildFile ("snapshots/screens/window-browser.png"));

    juce::Component::SafePointer<juce::Component> boxAlive (box);
    rig.editor.reset();
    pumpMessages (200);
    EXPECT_EQ (boxAlive, nullptr);
}
