// The About box: its row layout, the version line naming the running format, the
// installed path and the empty credit rows.
#include "PopupsTestSupport.h"

#include "editor/popups/AboutPopup.h"
#include "editor/popups/PopupLook.h"
#include "support/ComponentImage.h"

using Face = AboutPopup::Face;

TEST (AboutPopup, RowsStandWhereTheLayoutPutsThem)
{
    // The wrapper type affects the version line, not the sizes tested here. The two size asserts
    // stop the test early, because the numbers below assume a box of 380 by 280.
    AboutPopup about (juce::AudioProcessor::wrapperType_VST3);
    ASSERT_EQ (about.getWidth(), 380);
    ASSERT_EQ (about.getHeight(), 280);
    const auto areas = about.rowAreas();

    // Gap rows are left out of the list, so a change to spacing shows up as a shift of the tops
    // after it.
    std::vector<int> tops;
    for (size_t i = 0; i < AboutPopup::rows.size(); ++i)
        if (AboutPopup::rows[i].face != Face::Gap)
            tops.push_back (areas[i].getY());
    EXPECT_EQ (tops, (std::vector<int> { 12, 42, 68, 88, 114, 130, 170, 218 }));
    // The last row is 380 - 2 * 16 = 348 wide and ends at 218 + 50 = 268, which leaves 12 below
    // it, as much as stands above the first row.
    EXPECT_EQ (areas.back(), juce::Rectangle<int> (16, 218, 348, 50));
    EXPECT_EQ (about.showInFinder.getBounds(), juce::Rectangle<int> (248, 16, 116, 24));

    // A short box gives the rows what is left, never more.
    about.setSize (380, 100);
    // With a height of 100 and the same 12 kept free below, the rows end at 88. A row that would
    // start lower is held at 88 with height 0, so it gets no negative height.
    const auto small = about.rowAreas();
    EXPECT_EQ (small.back().getHeight(), 0);
    EXPECT_EQ (small.back().getY(), 88);
    EXPECT_EQ (small[4].getHeight(), 0); // "Built" starts at the bottom edge
}

TEST (AboutPopup, VersionLineNamesTheRunningFormat)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        const char* kind;
    };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, "VST3 plug-in" },
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone app" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "Audio Unit plug-in" },
        { juce::AudioProcessor::wrapperType_LV2, "Plug-in" },
        { juce::AudioProcessor::wrapperType_Undefined, "Plug-in" },
    };
    for (const auto& c : cases)
    {
        AboutPopup about (c.wrapper);
        // The two bytes are the UTF-8 form of a middle dot, so they go through fromUTF8; a plain
        // juce::String literal is meant for ASCII. The version number is written out here and has
        // to change together with the product's.
        EXPECT_EQ (about.versionLine, "Version 0.31.1" + juce::String::fromUTF8 ("  \xc2\xb7  ") + c.kind);
    }
}

TEST (AboutPopup, ShowInFinderRevealsTheInstalledCopy)
{
    AboutPopup about (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (about.location, juce::File::getSpecialLocation (juce::File::currentApplicationFile));
    std::vector<juce::File> revealed;
    // The seam takes the place of the real reveal, so the click opens no file manager and the test
    // can compare what would have been shown.
    about.seams.reveal = [&] (const juce::File& f) { revealed.push_back (f); };
    about.showInFinder.onClick();
    EXPECT_EQ (revealed, std::vector<juce::File> { about.location });
}

TEST (AboutPopup, HomeFolderReadsAsTilde)
{
    testsupport::TempHome home;
    const auto h = home.folder().getFullPathName();
    struct Case
    {
        juce::String path, shown;
    };
    // The home is shortened when the path is the home itself or goes on with a separator right
    // after it. A bare prefix match would wrongly turn the third path into "~x/Tavolin".
    const Case cases[] = {
        { h + "/Plug-Ins/Tavolin.vst3", "~/Plug-Ins/Tavolin.vst3" },
        { h, "~" },
        { h + "x/Tavolin", h + "x/Tavolin" },       // another folder that starts with the same letters
        { "/mnt" + h + "/Tavolin", "/mnt" + h + "/Tavolin" }, // the home's letters further in
        { "/usr/lib/vst3/Tavolin.vst3", "/usr/lib/vst3/Tavolin.vst3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (popuplook::homeAsTilde (c.path), c.shown) << c.path;
}

TEST (AboutPopup, CreditRowsStayEmpty)
{
    CorradoLookAndFeel::setSkin (0);
    AboutPopup about (juce::AudioProcessor::wrapperType_VST3);
    // The button covers x 248 to 364 and y 16 to 40, beside the upper rows, so its pixels could
    // pass for the ink of a row.
    about.showInFinder.setVisible (false);
    const auto image = testsupport::renderComponent (about);
    const auto areas = about.rowAreas();
    // A pixel counts as ink when its alpha is not 0, which relies on the popup being rendered on a
    // transparent image. The right and bottom edges are exclusive.
    auto inked = [&] (juce::Rectangle<int> r)
    {
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;
        return false;
    };
    for (size_t i = 0; i < AboutPopup::rows.size(); ++i)
    {
        const auto face = AboutPopup::rows[i].face;
        if (face == Face::Credits || face == Face::Notice)
        {
            EXPECT_FALSE (inked (areas[i])) << i;
        }
        // These rows are the counter-check: without them a render that came out blank would also
        // pass the empty-row test.
        if (face == Face::Version || face == Face::Mark)
        {
            EXPECT_TRUE (inked (areas[i])) << i;
        }
    }
}
