// Pixel probes of the screen's flat and display looks and of the browser, away from text;
// PNGs of each go to snapshots/screens/ beside the test program, for a person to look at.
#include "ScreenTestTools.h"
#include "panel/screens/SectionScreenDetail.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

using testsupport::near;
using testsupport::pixelAt;

namespace
{
const juce::Colour kAccent (0xffe0a040);
const juce::Colour kScreenBg (0xff0b0c0f), kEdge (0xff33363e), kDisplayBg (0xff030405);
const juce::Colour kLit (0xffe8eef6), kUnlit (0xff6d737c);

juce::File snapshotFile (const juce::String& name)
{
    // Beside the test program, in the build tree.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory().getChildFile ("snapshots/screens").getChildFile (name + ".png");
}

// The colour of the glass sheen over `base` at row y of a screen h high (inside the sheen).
juce::Colour withSheen (juce::Colour base, int y, int h)
{
    const float t = juce::jlimit (0.0f, 1.0f, ((float) y + 0.5f) / (0.5f * (float) h));
    return base.overlaidWith (juce::Colour (0x12ffffff).interpolatedWith (juce::Colour (0x03ffffff), t));
}

struct PaintRig
{
    PaintRig (int w, int h, bool display, int n = 17, int current = 2)
        : set (n, { "Grand" })
    {
        screen.setSize (w, h);
        screen.panelLook = display;
        screen.getItems = [this] { return set.items; };
        screen.getCurrentIndex = [current] (const std::vector<SectionScreen::Item>&) { return current; };
        screen.refresh (true);
    }
    juce::Image render (const juce::String& snapshot)
    {
        // The PNG is drawn larger, for a person to see the details.
        testsupport::writePng (testsupport::renderComponent (screen, 3.0f), snapshotFile (snapshot));
        return testsupport::renderComponent (screen);
    }

    screentest::ItemSet set;
    SectionScreen screen { kAccent };
};

SectionScreen::Content grandContent()
{
    SectionScreen::Content c;
    c.title = "Bright Grand";
    c.detail = "A  Grand" + juce::String ("  ") + sectionscreen::middleDot() + "  88 keys, 3 layers";
    c.message = "Loaded";
    return c;
}
} // namespace

TEST (ScreenPaint, FlatLookPanelArrowsAndSeparators)
{
    PaintRig rig (300, 70, false);
    rig.screen.setContent (grandContent());
    rig.screen.hover = -1;
    const auto image = rig.render ("flat-hover-left");

    EXPECT_TRUE (near (pixelAt (image, 150, 66), kScreenBg));
    EXPECT_TRUE (near (pixelAt (image, 26, 40), kEdge)) << "left separator at the zone's edge";
    EXPECT_TRUE (near (pixelAt (image, 273, 40), kEdge)) << "right separator";
    EXPECT_TRUE (near (pixelAt (image, 5, 60), kScreenBg.overlaidWith (kAccent.withAlpha ((juce::uint8) 0x1f))))
        << "hovered zone is tinted";
    EXPECT_TRUE (near (pixelAt (image, 280, 60), kScreenBg)) << "the other zone is not";
    EXPECT_TRUE (near (pixelAt (image, 14, 37), kAccent)) << "hovered arrow in the accent";
    EXPECT_TRUE (near (pixelAt (image, 286, 37), kScreenBg.overlaidWith (kAccent.withAlpha ((juce::uint8) 0x8c))))
        << "the other arrow dimmed";
    EXPECT_TRUE (near (pixelAt (image, 150, 0), kScreenBg.overlaidWith (kAccent.withAlpha ((juce::uint8) 0x73)), 12))
        << "outline in the accent";
}

TEST (ScreenPaint, FlatLookProgressBarAndOffBadge)
{
    PaintRig rig (300, 70, false);
    auto c = grandContent();
    c.loading = true;
    c.progress = 0.5f;
    c.layerOff = true;
    rig.screen.setContent (c);
    const auto image = rig.render ("flat-loading-off");

    // After the counter 186 pixels are left: a 140-pixel bar at x 34, y 55, half filled.
    EXPECT_TRUE (near (pixelAt (image, 60, 57), kAccent));
    EXPECT_TRUE (near (pixelAt (image, 100, 57), kAccent));
    EXPECT_TRUE (near (pixelAt (image, 110, 57), kEdge));
    EXPECT_TRUE (near (pixelAt (image, 170, 57), kEdge));
    EXPECT_TRUE (near (pixelAt (image, 177, 57), kScreenBg)) << "the bar ends at 174";
    EXPECT_TRUE (near (pixelAt (image, 60, 53), kScreenBg)) << "the bar is 5 high";
    // The badge at the right end of the title line: (236, 10, 30, 15).
    EXPECT_TRUE (near (pixelAt (image, 238, 23), kEdge));
    EXPECT_TRUE (near (pixelAt (image, 232, 23), kScreenBg));
}

TEST (ScreenPaint, FlatLookBarIsClampedAndTakesAtMost140)
{
    // Probes at y 57, inside the bar; the bar starts at x 34. At 214 wide 100 pixels are
    // left after the counter, so the bar is 100 wide and the message gets nothing.
    struct Case { const char* what; int w; float progress; int inside; juce::Colour insideColour; int pastEnd; };
    const Case cases[] = {
        { "a negative progress counts as 0", 300, -0.5f, 100, kEdge, 177 },
        { "a progress over 1 fills the bar", 300, 1.7f, 100, kAccent, 177 },
        { "100 pixels left: a bar of 100", 214, 1.0f, 131, kAccent, 137 },
    };
    for (const auto& c : cases)
    {
        PaintRig rig (c.w, 70, false);
        auto content = grandContent();
        content.loading = true;
        content.progress = c.progress;
        rig.screen.setContent (content);
        const auto image = rig.render ("flat-loading-" + juce::String (c.w) + "-" + juce::String (c.progress));
        EXPECT_TRUE (near (pixelAt (image, c.inside, 57), c.insideColour)) << c.what;
        EXPECT_TRUE (near (pixelAt (image, c.pastEnd, 57), kScreenBg)) << c.what << ": the bar ends before x " << c.pastEnd;
    }
}

TEST (ScreenPaint, DisplayLookBandArrowsAndBar)
{
    PaintRig rig (140, 62, true);
    auto c = grandContent();
    c.loading = true;
    c.progress = 0.5f;
    rig.screen.setContent (c);
    rig.screen.hover = 1;
    const auto image = rig.render ("display-loading-hover-right");

    EXPECT_TRUE (near (pixelAt (image, 70, 58), kDisplayBg));
    EXPECT_TRUE (near (pixelAt (image, 80, 15), withSheen (kLit, 15, 62))) << "lit header band";
    EXPECT_TRUE (near (pixelAt (image, 2, 10), withSheen (kDisplayBg, 10, 62))) << "the band starts at x 4";
    EXPECT_TRUE (near (pixelAt (image, 9, 37), kUnlit)) << "left arrow, not hovered";
    EXPECT_TRUE (near (pixelAt (image, 131, 37), kLit)) << "right arrow, hovered";
    // Bar: outline (17, 40, 106, 6), fill from x 19, 2 high, half of 102.
    EXPECT_TRUE (near (pixelAt (image, 17, 43), kLit));
    EXPECT_TRUE (near (pixelAt (image, 30, 42), kLit));
    EXPECT_TRUE (near (pixelAt (image, 100, 42), kDisplayBg));
    EXPECT_TRUE (near (pixelAt (image, 100, 40), kLit)) << "outline top";
}

TEST (ScreenPaint, DisplayLookOffDimsTheBand)
{
    PaintRig rig (140, 62, true);
    auto c = grandContent();
    c.layerOff = true;
    c.failed = true;
    c.message = "Could not read the file";
    rig.screen.setContent (c);
    const auto image = rig.render ("display-off-failed");
    EXPECT_TRUE (near (pixelAt (image, 80, 15), withSheen (kUnlit, 15, 62)));
}

TEST (ScreenPaint, BothLooksWithoutItemsAndAtOtherSizes)
{
    // Nothing to probe but that odd sizes paint without trouble and look right to a person.
    struct Case { const char* name; int w, h; bool display; int n; };
    for (const auto& c : { Case { "flat-empty-160x50", 160, 50, false, 0 }, Case { "flat-wide-420x80", 420, 80, false, 40 },
                           Case { "display-116x62", 116, 62, true, 6 }, Case { "flat-tiny-10x10", 10, 10, false, 3 },
                           Case { "display-tiny-6x6", 6, 6, true, 3 } })
    {
        PaintRig rig (c.w, c.h, c.display, c.n);
        auto content = grandContent();
        content.nothingLoaded = c.n == 0;
        if (c.n == 0)
        {
            content.title = "No piano";
            content.detail = "B  " + juce::String ("  ") + sectionscreen::middleDot() + "  Click to choose a piano";
            content.message = "No piano on layer B yet";
        }
        rig.screen.setContent (content);
        const auto image = rig.render (c.name);
        EXPECT_EQ (image.getWidth(), c.w) << c.name;
    }
}

TEST (ScreenPaint, BrowserRowsStarsAndSelection)
{
    screentest::ItemSet set (14, { "Grand", "Samples: Pads" });
    SectionScreen screen (kAccent);
    screen.getItems = [&set] { return set.items; };
    screen.getCurrentIndex = [] (const std::vector<SectionScreen::Item>&) { return 0; };
    screen.getFavourites = [] { return juce::StringArray { "piano:Item 1", "piano:Item 4" }; };
    screen.setFavourite = [] (const juce::String&, bool) {};
    screen.refresh (true);
    sectionscreen::SoundBrowser browser (screen, kAccent);

    // The call-out draws the browser's background; stand in for it.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1d1f24)); }
    } backdrop;
    backdrop.setSize (380, 420);
    backdrop.addAndMakeVisible (browser);
    const auto image = testsupport::renderComponent (backdrop);
    testsupport::writePng (testsupport::renderComponent (backdrop, 2.0f), snapshotFile ("browser"));

    // Rows start inside the list's outline at (9, 41), 24 high; row 0 is selected and a favourite.
    EXPECT_TRUE (near (pixelAt (image, 22, 53), juce::Colour (0xffffc94a))) << "filled star";
    EXPECT_TRUE (near (pixelAt (image, 11, 43), kScreenBg.overlaidWith (kAccent.withAlpha ((juce::uint8) 0x29))))
        << "selected row";
    EXPECT_TRUE (near (pixelAt (image, 11, 43 + 24), kScreenBg)) << "unselected row";
    EXPECT_TRUE (near (pixelAt (image, 22, 53 + 24), kScreenBg)) << "an unstarred star is only outlined";
    EXPECT_TRUE (near (pixelAt (image, 22, 53 + 3 * 24), juce::Colour (0xffffc94a))) << "the fourth item is starred";
    EXPECT_TRUE (near (pixelAt (image, 8, 200), kEdge)) << "list outline";
}
