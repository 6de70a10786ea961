// The window's typefaces resolve to installed faces of the right cut.
#include "panel/hw/Fonts.h"

#include <gtest/gtest.h>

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
    EXPECT_LT (condensed, bold * 0.95f);

    // The displays' face is fixed-pitch in both weights.
    for (bool heavy : { false, true })
    {
        const auto mono = fonts::mono (heavy, 20.0f);
        EXPECT_FLOAT_EQ (mono.getStringWidthFloat ("iiii"), mono.getStringWidthFloat ("MMMM"));
    }
}
