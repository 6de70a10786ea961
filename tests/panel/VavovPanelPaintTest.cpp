// The front panel's painting: the cached static layer and pixel probes at text-free points.
#include "VavovPanelRig.h"

#include "processor/ProgramStore.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

using vavovtest::PanelRig;

namespace
{
juce::Image paintAt (VavovPanel& panel, float scale)
{
    // The scale stands in for the display's pixel density: at 1 an image pixel is one panel unit,
    // at 2 each unit covers two pixels.
    return testsupport::renderComponent (panel, scale);
}

// The mean colour of a small patch, so the cabinet's grain averages out.
juce::Colour meanOf (const juce::Image& image, juce::Rectangle<int> patch)
{
    // Channels are summed as doubles and divided once at the end, so nothing is rounded along the
    // way. The patch must not be empty, or the division would be by zero.
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = patch.getY(); y < patch.getBottom(); ++y)
        for (int x = patch.getX(); x < patch.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++n;
        }
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n),
                         (juce::uint8) juce::roundToInt (b / n));
}

juce::Colour between (juce::Colour a, juce::Colour b, float t)
{
    // A t of 0 gives a and a t of 1 gives b, the way a gradient runs from its first stop to its
    // second.
    return a.interpolatedWith (b, t);
}
} // namespace

TEST (VavovPanelPaint, CachesTheStaticLayerPerDeviceScale)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    // Building the panel draws nothing; the static layer is made by the first paint.
    EXPECT_FALSE (panel.backgroundCache.isValid());
    EXPECT_EQ (panel.cacheScale, 0.0f);

    paintAt (panel, 0.2f);
    // The scale of 0.2 is raised to 0.25, and 1600 by 360 units at 0.25 make 400 by 90 pixels.
    EXPECT_EQ (panel.backgroundCache.getWidth(), 400);
    EXPECT_EQ (panel.backgroundCache.getHeight(), 90);
    EXPECT_FLOAT_EQ (panel.cacheScale, 0.25f);

    paintAt (panel, 2.0f);
    // Copying a juce::Image shares its pixels, and == asks whether two images share them. Holding
    // this copy also keeps the old pixels alive, so a new cache can't be mistaken for them.
    const auto drawn = panel.backgroundCache;
    EXPECT_EQ (drawn.getWidth(), 3200);
    paintAt (panel, 2.005f);
    EXPECT_TRUE (panel.backgroundCache == drawn); // the same pixels, not drawn again
    // The step is measured from 2.0, the scale the cache was drawn at: 2.005 was near enough, 2.02
    // is not.
    paintAt (panel, 2.02f);
    EXPECT_FALSE (panel.backgroundCache == drawn);
    EXPECT_FLOAT_EQ (panel.cacheScale, 2.02f);

    paintAt (panel, 5.0f);
    // The scale stops at 4, so the layer is 1600 * 4 = 6400 pixels wide however dense the display.
    EXPECT_FLOAT_EQ (panel.cacheScale, 4.0f);
    EXPECT_EQ (panel.backgroundCache.getWidth(), 6400);

    // The window empties it after moving the section screens into the panel.
    const auto before = panel.backgroundCache;
    // The scale stays at 4 and the next paint asks for 4 again, so only the empty image can cause
    // the redraw.
    panel.backgroundCache = {};
    paintAt (panel, 4.0f);
    EXPECT_TRUE (panel.backgroundCache.isValid());
    EXPECT_FALSE (panel.backgroundCache == before);
}

TEST (VavovPanelPaint, PlatesBoxesStripAndDisplaysInTheirColours)
{
    PanelRig rig;
    // At scale 1 the patches below can be given straight in panel units.
    const auto image = paintAt (*rig.panel, 1.0f);
    struct Case
    {
        const char* what;
        juce::Rectangle<int> patch;
        juce::Colour expected;
        int tolerance;
    };
    // The fraction is how far down its gradient a patch lies. For the cabinet, row 106 of 330 is
    // 0.321, and (0.321 - 0.12) / 0.48 gives 0.42. The two pointer rows rely on the rotor switch
    // being on in a fresh rig.
    const Case cases[] = {
        // The cabinet's gradient, between its stops at 0.12 and 0.6 of 330 units; grain averages out.
        { "cabinet", { 20, 106, 40, 3 }, between (hw::cabinet.brighter (0.05f), hw::cabinet.darker (0.08f), 0.42f), 8 },
        { "synth plate body", { 995, 150, 10, 20 }, between (hw::plate, hw::plateLow, 0.48f), 3 },
        { "plate without a header strip", { 760, 28, 60, 4 }, between (hw::plate, hw::plateLow, 0.03f), 3 },
        { "header strip of the synth plate", { 1100, 40, 60, 2 }, between (hw::headerTop, hw::headerLow, 0.8f), 6 },
        { "light FILTER box", { 995, 238, 20, 12 }, between (hw::sub, hw::subLow, 0.49f), 3 },
        { "bottom strip", { 330, 336, 10, 14 }, between (juce::Colour (0xff1c1d21), juce::Colour (0xff0e0f11), 0.46f), 3 },
        { "program display window", { 845, 70, 10, 30 }, juce::Colour (0xff030405), 3 },
        { "program display header bar", { 846, 50, 8, 6 }, hw::oledText, 6 },
        { "split display window", { 770, 300, 6, 4 }, juce::Colour (0xff030405), 3 },
        { "tempo window, no host badge", { 58, 148, 4, 4 }, juce::Colour (0xff030405), 3 },
        { "piano tag, on", { 731, 81, 2, 2 }, hw::oledText, 8 },
        { "organ tag, off: outlined only", { 732, 67, 2, 2 }, juce::Colour (0xff030405), 10 },
        { "horn pointer, switch on", { 119, 202, 1, 1 }, hw::ledRed, 10 },
        { "drum pointer, switch on", { 118, 265, 2, 2 }, hw::ledRed, 10 },
        { "rotor disc", { 118, 281, 2, 2 }, hw::oled, 6 },
    };
    for (const auto& c : cases)
    {
        const auto actual = meanOf (image, c.patch);
        // The colours are printed without their alpha, as the probes compare opaque paint.
        EXPECT_TRUE (testsupport::near (actual, c.expected, c.tolerance))
            << c.what << ": " << actual.toDisplayString (false) << " against " << c.expected.toDisplayString (false);
    }
}

TEST (VavovPanelPaint, RotorsAndTempoFollowTheProcessor)
{
    PanelRig rig;
    auto& p = *rig.processor;
    // A quarter turn takes the horn's tip from above the centre, (119, 202), to the two sides at
    // row 211. The old spot must then show the bare disc.
    p.hornAngle.store (0.25f); // a quarter turn: the horn lies across
    p.followingHost.store (true);
    rig.set ("rotOn", 0.0f);
    const auto image = paintAt (*rig.panel, 1.0f);
    // With rotOn at 0 the pointer is drawn in this dim shade instead of the lit red.
    const auto dim = hw::ledOffCol.brighter (0.4f);
    EXPECT_TRUE (testsupport::near (image.getPixelAt (129, 211), dim, 10));
    EXPECT_TRUE (testsupport::near (image.getPixelAt (108, 211), dim, 10));
    EXPECT_TRUE (testsupport::near (image.getPixelAt (119, 202), hw::oled, 6));
    // The other test finds the plain tempo window at this spot, so the bright pixel comes from
    // following the host.
    EXPECT_TRUE (testsupport::near (image.getPixelAt (58, 148), hw::oledText, 6)); // the host badge's corner
}

// The program display names a slot whose file does not read as the flat window and the
// program menu do ("A:22  Program"): drawn exactly as a program of that name, and not as
// the empty slot it would otherwise read as.
TEST (VavovPanelPaint, TheProgramDisplayNamesADamagedSlotAsTheFlatWindowDoes)
{
    PanelRig rig;
    auto& p = *rig.processor;
    // Bank 0, page 1 and slot 1 read as A:22, because page and slot are shown from one.
    p.currentLocation = { 0, 1, 1 };
    // Each call sets all three values, so no picture depends on the one taken before it.
    const auto display = [&] (const juce::String& name, bool stored, bool unreadable)
    {
        p.programName = name;
        p.programStored = stored;
        p.slotUnreadable = unreadable;
        // A clipped image still refers to the whole picture's pixels; the copy makes it stand
        // alone.
        return paintAt (*rig.panel, 1.0f).getClippedImage (rig.panel->programDisplay).createCopy();
    };
    // Pixels are compared one by one because == on two images only tells whether they share the
    // same data.
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b)
    {
        // Different sizes count as different at once, which also keeps the loops inside both
        // images.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    // A damaged slot has no name and is not stored, just like an empty one; only the unreadable
    // flag tells them apart.
    const auto damaged = display ({}, false, true);
    const auto named = display (ProgramStore::unreadableName(), true, false);
    const auto empty = display ({}, false, false);
    ASSERT_FALSE (samePixels (named, empty)) << "the two names must read apart for this to show anything";
    EXPECT_TRUE (samePixels (damaged, named));
    EXPECT_FALSE (samePixels (damaged, empty));
}
