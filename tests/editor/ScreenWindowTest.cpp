// The screens' menus and browser opened for real on the (virtual) desktop, and closed
// with their screen or window while they are open.
#include "EditorRig.h"
#include "processor/ProcessorRig.h"
#include "ScreenTestTools.h"
#include "panel/screens/SectionScreenDetail.h"
#include "processor/LoadFixtures.h"
#include "processor/UserFolder.h"
#include "support/ComponentImage.h"
#include "support/FindChild.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
using testsupport::findChild;
using testsupport::pumpMessages;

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
    testsupport::waitFor ([&]
    {
        auto* shown = findChild<juce::CallOutBox> (*w.top);
        auto* inside = shown != nullptr ? findChild<sectionscreen::SoundBrowser> (*shown) : nullptr;
        return inside != nullptr && inside->search.hasKeyboardFocus (true);
    });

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
    testsupport::waitFor ([&] { return boxAlive.getComponent() == nullptr; });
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
    juce::StringArray grands;
    for (int i = 1; i <= 14; ++i)
    {
        loadtest::writePiano (pianos.getChildFile ("Grand " + juce::String (i) + ".npno"));
        grands.add ("Grand " + juce::String (i) + ".npno");
    }
    ASSERT_TRUE (processortest::soundsListed (*rig.processor, true, true, grands));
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
    testsupport::waitFor ([&] { return findChild<juce::CallOutBox> (e) != nullptr; });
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
    testsupport::waitFor ([&] { return boxAlive == nullptr; });
    EXPECT_EQ (boxAlive, nullptr);
}

namespace
{
// A screen's menu for `count` sounds of one category, opened with the screen's own options
// inside a stand-in desktop of the given size; the item boxes of the window the framework
// lays out, in the window's coordinates, and the window's bounds in the stand-in's.
struct LaidOutMenu
{
    juce::Rectangle<int> window, parentWindow;
    std::vector<juce::Rectangle<int>> items;
};

// With `inSubmenu`, the sounds are the first of two categories and the window looked at is
// that category's submenu, opened from the keyboard as a user would.
LaidOutMenu layOutMenu (int desktopWidth, int desktopHeight, int count, int nameLength, bool inSubmenu)
{
    testsupport::tolerateMissingWindowManager();
    juce::Component desktop;
    desktop.setBounds (0, 0, desktopWidth, desktopHeight);
    desktop.addToDesktop (0);
    desktop.setVisible (true);
    SectionScreen screen (juce::Colours::orange);
    desktop.addAndMakeVisible (screen);
    screen.setBounds (desktopWidth / 3, 60, 240, 78);

    std::vector<SectionScreen::Item> items;
    for (int i = 0; i < count; ++i)
    {
        const auto number = juce::String (i + 1);
        const auto name = i % 3 == 0 ? juce::String::repeatedString ("Wide ", nameLength / 5) + number : "Grand " + number;
        items.push_back ({ name, "Grand", {}, "piano:" + name });
    }
    if (inSubmenu)
        items.push_back ({ "Felt Upright", "Upright", {}, {} });
    screen.getItems = [items] { return items; };
    screen.seams.showMenu = [&desktop] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)>)
    {
        juce::PopupMenu shown (menu);
        shown.showMenuAsync (options.withParentComponent (&desktop));
    };
    screen.showMenu();

    std::vector<juce::Component*> windows;
    for (auto* child : desktop.getChildren())
        if (child != &screen)
            windows.push_back (child);
    if (inSubmenu && ! windows.empty())
    {
        windows.back()->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        windows.back()->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
        windows.clear();
        for (auto* child : desktop.getChildren())
            if (child != &screen)
                windows.push_back (child);
    }

    LaidOutMenu result;
    if (! windows.empty())
    {
        auto* shown = windows.back();
        result.window = shown->getBounds();
        result.parentWindow = windows.front() != shown ? windows.front()->getBounds() : juce::Rectangle<int>();
        for (auto* item : shown->getChildren())
            if (item->isVisible())
                result.items.push_back (item->getBounds());
    }
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (20);
    return result;
}
} // namespace

// However many sounds a section has, the framework's menu keeps its columns apart and
// within the desktop, and no level of it needs scrolling on a desktop of the display's size.
TEST (ScreenWindow, AMenuOfThousandsOfSoundsKeepsItsColumnsApart)
{
    struct Case
    {
        int width, height, count, nameLength;
        bool inSubmenu;
    };
    const Case cases[] = { { 1920, 1080, 10000, 12, false }, { 1920, 1080, 10000, 60, false }, { 1280, 720, 10000, 60, false },
                           { 1280, 1024, 10000, 200, false }, { 1024, 768, 1000, 30, false }, { 800, 600, 10000, 100, false },
                           { 1920, 1080, 10000, 12, true }, { 1920, 1080, 10000, 60, true }, { 1280, 720, 5000, 40, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + ", " + juce::String (c.count)
                      + " items, names of " + juce::String (c.nameLength) + (c.inSubmenu ? ", in a submenu" : ""));
        const auto menu = layOutMenu (c.width, c.height, c.count, c.nameLength, c.inSubmenu);
        ASSERT_FALSE (menu.items.empty()) << "the menu opened";
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, c.width, c.height).contains (menu.window)) << menu.window.toString();
        if (c.inSubmenu)
        {
            EXPECT_FALSE (menu.window.intersects (menu.parentWindow))
                << "the submenu " << menu.window.toString() << " covers its menu " << menu.parentWindow.toString();
        }

        // On a desktop of the display's size, every row of the level shows at once: there
        // is nothing to scroll.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const bool displaySized = display != nullptr && display->totalArea == juce::Rectangle<int> (0, 0, c.width, c.height);
        std::set<int> columns;
        for (const auto& r : menu.items)
        {
            columns.insert (r.getX());
            EXPECT_GE (r.getX(), 0);
            EXPECT_LE (r.getRight(), menu.window.getWidth()) << r.toString();
            if (displaySized)
            {
                EXPECT_TRUE (r.getY() >= 0 && r.getBottom() <= menu.window.getHeight()) << r.toString() << " outside "
                                                                                        << menu.window.toString();
            }
        }
        EXPECT_LE (columns.size(), (size_t) sectionscreen::kMenuColumns);
        // Items of one column follow each other; columns stand side by side.
        std::vector<juce::Rectangle<int>> sorted (menu.items);
        std::sort (sorted.begin(), sorted.end(), [] (auto a, auto b) { return a.getX() != b.getX() ? a.getX() < b.getX() : a.getY() < b.getY(); });
        for (size_t i = 1; i < sorted.size(); ++i)
        {
            const auto& a = sorted[i - 1];
            const auto& b = sorted[i];
            if (a.getX() == b.getX())
            {
                EXPECT_GE (b.getY(), a.getBottom());
            }
            else
            {
                EXPECT_GE (b.getX(), a.getX() + a.getWidth()) << a.toString() << " / " << b.toString();
            }
        }
    }
}
