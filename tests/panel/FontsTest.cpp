// The window's typefaces resolve to installed faces of the right cut, and to a face that draws every sign of a text.
#include "panel/hw/Fonts.h"

#include <gtest/gtest.h>

// A juce::Font keeps the name it was asked for even when no such face is installed and another is
// drawn in its place, so each name is looked up in the installed list.
TEST (Fonts, EveryFaceResolvesToAnInstalledTypeface)
{
    const auto names = juce::Font::findAllTypefaceNames();
    for (auto style : { fonts::Sans::Regular, fonts::Sans::Bold, fonts::Sans::CondensedBold })
        EXPECT_TRUE (names.contains (fonts::sans (style, 12.0f).getTypefaceName())) << fonts::sansName (style);
    EXPECT_TRUE (names.contains (fonts::mono (false, 12.0f).getTypefaceName()));
}

TEST (Fonts, CutsDifferInWidthAsTheirNamesSay)
{
    const juce::String text ("PERCUSSION VIBRATO");
    const float regular = fonts::sans (fonts::Sans::Regular, 20.0f).getStringWidthFloat (text);
    const float bold = fonts::sans (fonts::Sans::Bold, 20.0f).getStringWidthFloat (text);
    const float condensed = fonts::sans (fonts::Sans::CondensedBold, 20.0f).getStringWidthFloat (text);
    EXPECT_GT (bold, regular);
    // The margin asks for a real narrow cut: if bold measures 200, condensed must stay below 190.
    EXPECT_LT (condensed, bold * 0.95f);

    // The displays' face is fixed-pitch in both weights.
    for (bool heavy : { false, true })
    {
        const auto mono = fonts::mono (heavy, 20.0f);
        // A proportional face would set four i's narrower than four M's.
        EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("iiii"), mono.getStringWidthFloat ("MMMM"));
    }
}

TEST (Fonts, NimbusStandsInForTheDesignedFaceWithDejaVuForWhatItLacks)
{
    // The names expected below hold only without this face; the skip leaves the test, so the table
    // further down is not run either.
    if (juce::Font::findAllTypefaceNames().contains ("Helvetica Neue"))
        GTEST_SKIP() << "the designed face is installed";
    // Installed by the set-up script; its widths follow the designed face's.
    EXPECT_EQ (fonts::sansName (fonts::Sans::Regular), "Nimbus Sans");
    EXPECT_EQ (fonts::sansName (fonts::Sans::Bold), "Nimbus Sans");
    EXPECT_EQ (fonts::sansName (fonts::Sans::CondensedBold), "Nimbus Sans Narrow");
    // Regular and Bold share one family name, so only the style of the resolved typeface tells
    // them apart.
    EXPECT_EQ (fonts::sans (fonts::Sans::Bold, 12.0f).getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (fonts::sans (fonts::Sans::CondensedBold, 12.0f).getTypefacePtr()->getStyle(), "Bold");
    EXPECT_EQ (fonts::monoName(), "DejaVu Sans Mono");

    struct Case
    {
        const char* what;
        fonts::Sans style;
        const char* text; // UTF-8
        bool fallsBack;
    };
    // The literal before "12" is closed because a hex escape takes in every hex digit that follows
    // it, and would swallow the 12.
    const Case cases[] = {
        { "plain letters", fonts::Sans::Bold, "KB TRACK", false },
        { "signs Nimbus has", fonts::Sans::Regular, "Pads\xe2\x80\xa6 \xe2\x88\x92" "12", false },
        { "a drawbar's third", fonts::Sans::Bold, "5\xe2\x85\x93'", true },
        { "a key's triangle", fonts::Sans::Regular, "\xe2\x97\x82", true },
        { "the narrow cut", fonts::Sans::CondensedBold, "2\xe2\x85\x94'", true },
    };
    for (const auto& c : cases)
    {
        const auto text = juce::String::fromUTF8 (c.text);
        // Neither value is the juce::Font default, so a fallback font built afresh without copying
        // them fails below.
        const auto font = fonts::sans (c.style, 9.0f).withHorizontalScale (0.9f);
        const auto drawn = fonts::covering (font, text);
        const auto face = drawn.getTypefacePtr()->getName();
        // Prefixes let the narrow cut's longer name match too. A face of neither family fails one
        // of these two checks, whichever way fallsBack is set.
        EXPECT_EQ (face.startsWith ("DejaVu Sans"), c.fallsBack) << c.what << ": " << face;
        EXPECT_EQ (face.startsWith ("Nimbus Sans"), ! c.fallsBack) << c.what << ": " << face;
        EXPECT_FLOAT_EQ (drawn.getHeight(), 9.0f) << c.what;
        EXPECT_FLOAT_EQ (drawn.getHorizontalScale(), 0.9f) << c.what;
        EXPECT_EQ (drawn.isBold(), font.isBold()) << c.what;
    }
}
