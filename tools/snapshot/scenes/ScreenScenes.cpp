// Snapshot scenes of the section screens: both looks in every state, and the sound browser.
#include "../Scenes.h"

#include <cstdio>

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/screens/ScreenProviders.h"
#include "panel/screens/SectionScreenDetail.h"
#include "support/MessagePump.h"

namespace
{
std::vector<SectionScreen::Item> library()
{
    const char* names[][2] = { { "Bright Grand", "Grand" }, { "Felt Grand", "Grand" }, { "Studio Upright", "Upright" },
                               { "Suitcase EP", "Electric" }, { "Warm Pad", "Samples: Pads" },
                               { "String Ensemble", "Samples: Strings Ensemble" }, { "Choir Aahs", "Samples" },
                               { "Saw", "Analog Waves" }, { "Square", "Analog Waves" }, { "Harpsichord", "Clav & Harpsichord" },
                               { "Digital Stage", "Digital" }, { "Old Tack", "Other" }, { "Mellow Grand", "Grand" },
                               { "Concert Grand with a very long name indeed", "Grand" } };
    std::vector<SectionScreen::Item> items;
    for (const auto& n : names)
        items.push_back ({ n[0], n[1], {}, juce::String ("piano:") + n[0] });
    return items;
}

// A screen with a fixed list, whose third item plays.
void fill (SectionScreen& screen, int current = 2)
{
    screen.getItems = [] { return library(); };
    screen.getCurrentIndex = [current] (const std::vector<SectionScreen::Item>&) { return current; };
    screen.getFavourites = [] { return juce::StringArray { "piano:Felt Grand", "piano:Warm Pad" }; };
    screen.setFavourite = [] (const juce::String&, bool) {};
    screen.refresh (true);
}

SectionScreen::Content content (const char* title, const char* kind, const char* info, const char* message)
{
    SectionScreen::Content c;
    c.title = title;
    c.detail = juce::String ("A  ") + kind + screenproviders::separator() + info;
    c.message = message;
    return c;
}

// Rows of screens in the states they go through, in both looks.
struct ScreenSheet : juce::Component
{
    ScreenSheet()
    {
        auto loading = content ("Bright Grand", "Grand", "2 zones, 24 recordings, stereo", "Loading Felt Grand...");
        loading.loading = true;
        loading.progress = 0.6f;
        auto failed = content ("Bright Grand", "Grand", "2 zones, 24 recordings, stereo", "Not a piano file");
        failed.failed = true;
        auto off = content ("B3", "Tonewheel", "88 8000 000", "Perc 3rd");
        off.layerOff = true;
        SectionScreen::Content none;
        none.title = "No piano";
        none.detail = "B  " + screenproviders::separator() + "Click to choose a piano";
        none.message = "No piano on layer B yet";
        none.nothingLoaded = true;
        const SectionScreen::Content states[] = { content ("Bright Grand", "Grand", "2 zones, 24 recordings, stereo", "Loaded Bright Grand.npno"),
                                                  loading, failed, off, none };
        int y = 10;
        for (const auto& c : states)
        {
            for (int look = 0; look < 2; ++look)
            {
                auto* s = screens.add (new SectionScreen (CorradoLookAndFeel::accent));
                fill (*s);
                s->panelLook = look == 1;
                s->setContent (c);
                s->setBounds (look == 0 ? 10 : 270, y, look == 0 ? 240 : 140, look == 0 ? 78 : 62);
                addAndMakeVisible (s);
            }
            y += 88;
        }
        screens[0]->hover = -1;
        setSize (420, y);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff16181d)); }

    juce::OwnedArray<SectionScreen> screens;
};

std::unique_ptr<juce::Component> buildScreens (CorradoProcessor&, const snapshot::Options&)
{
    return std::make_unique<ScreenSheet>();
}

// The browser as its call-out shows it, over the call-out's own colour in the skin.
struct BrowserScene : juce::Component
{
    BrowserScene() : screen (CorradoLookAndFeel::accent)
    {
        fill (screen);
        screen.searchHint = "Search pianos";
        browser = std::make_unique<sectionscreen::SoundBrowser> (screen, screen.colour);
        addAndMakeVisible (*browser);
        setSize (browser->getWidth(), browser->getHeight());
    }
    void paint (juce::Graphics& g) override { g.fillAll (CorradoLookAndFeel::panel); }

    SectionScreen screen;
    std::unique_ptr<sectionscreen::SoundBrowser> browser;
};

std::unique_ptr<juce::Component> buildBrowser (CorradoProcessor&, const snapshot::Options&)
{
    return std::make_unique<BrowserScene>();
}

// A screen's menu as the framework lays it out for 10,000 sounds of one category, inside
// a stand-in for a 1920 x 1080 desktop (the menu opens in it rather than on the desktop).
std::vector<SectionScreen::Item> tenThousandGrands()
{
    std::vector<SectionScreen::Item> items;
    for (int i = 0; i < 10000; ++i)
        items.push_back ({ (i % 3 == 0 ? "Concert Grand Extended Stereo Close Recording " : "Concert Grand ") + juce::String (i + 1), "Grand", {}, "piano:Concert Grand " + juce::String (i + 1) });
    return items;
}

// Two microphone sets of one piano, whose names differ only in their middle.
std::vector<SectionScreen::Item> twoMicSets()
{
    std::vector<SectionScreen::Item> items;
    for (const char* mics : { "Close", "Room" })
        for (int layer = 1; layer <= 47; ++layer)
        {
            const auto name = juce::String ("Concert Grand ") + mics + " Mics Layer " + juce::String (layer);
            items.push_back ({ name, "Grand", {}, "piano:" + name });
        }
    return items;
}

struct LongMenuScene : juce::Component
{
    explicit LongMenuScene (std::vector<SectionScreen::Item> items, int width = 1920, int height = 1080)
        : screen (CorradoLookAndFeel::accent)
    {
        // The window's look, which its screens' menus take.
        setLookAndFeel (&look);
        setSize (width, height);
        screen.getItems = [items] { return items; };
        screen.getCurrentIndex = [] (const std::vector<SectionScreen::Item>&) { return 4; };
        screen.getFavourites = [] { return juce::StringArray { "piano:Concert Grand 2" }; };
        screen.setFavourite = [] (const juce::String&, bool) {};
        screen.addMenuExtras = [] (juce::PopupMenu& m)
        {
            m.addItem (10001, "Load Piano File...");
            m.addItem (10002, "Add Sound Folder...");
            m.addItem (10003, "Show Pianos Folder in Finder");
        };
        screen.setBounds (420, 120, 240, 78);
        addAndMakeVisible (screen);
        // The screen's own options, shown inside this component.
        screen.seams.showMenu = [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)>)
        {
            juce::PopupMenu shown (menu);
            shown.showMenuAsync (options.withParentComponent (this));
        };
        screen.showMenu();
        // The menu fades in on the desktop; drawn here at once, fully opaque.
        for (auto* child : getChildren())
            child->setAlpha (1.0f);
    }
    ~LongMenuScene() override
    {
        // A dismissed menu is deleted by the message loop, before the screen it points at.
        juce::PopupMenu::dismissAllActiveMenus();
        testsupport::pumpMessages (50);
        setLookAndFeel (nullptr);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff16181d)); }

    CorradoLookAndFeel look;
    SectionScreen screen;
};

std::unique_ptr<juce::Component> buildLongMenu (CorradoProcessor&, const snapshot::Options&)
{
    // The framework lays a menu out for the display it opens on: without one, no scene.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::printf ("screen-menu-10000 needs a display (run under xvfb-run); skipped\n");
        return nullptr;
    }
    return std::make_unique<LongMenuScene> (tenThousandGrands());
}

std::unique_ptr<juce::Component> buildMicSetsMenu (CorradoProcessor&, const snapshot::Options& options)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
    {
        std::printf ("screen-menu-mics needs a display (run under xvfb-run); skipped\n");
        return nullptr;
    }
    // The stand-in desktop is as large as the display the menu is laid out for.
    const auto area = display->totalArea;
    return std::make_unique<LongMenuScene> (twoMicSets(), options.width > 0 ? options.width : area.getWidth(),
                                            options.height > 0 ? options.height : area.getHeight());
}

const snapshot::Registration screensScene { "screens", "the section screens in every state, flat and display look", buildScreens };
const snapshot::Registration browserScene { "browser", "the sound browser of a screen", buildBrowser };
const snapshot::Registration longMenuScene { "screen-menu-10000", "a screen's menu with 10,000 sounds of one category", buildLongMenu };
const snapshot::Registration micSetsScene { "screen-menu-mics", "a screen's menu with two sets of 47 sounds named alike but in the middle", buildMicSetsMenu };
} // namespace
