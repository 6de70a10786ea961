// Picks the installed face for each of the window's typefaces, once per process.
#include "panel/hw/Fonts.h"

namespace
{
bool installed (const juce::String& name)
{
    static const juce::StringArray names = juce::Font::findAllTypefaceNames();
    return names.contains (name, true);
}

bool hasStyle (const juce::String& family, const juce::String& style)
{
    return installed (family) && juce::Font::findAllTypefaceStyles (family).contains (style, true);
}

struct Choice
{
    juce::String name, style;
};

// DejaVu's condensed cut is listed either as a style of the family or as a family of its
// own, depending on how the font files name themselves.
Choice dejaVu (fonts::Sans style)
{
    switch (style)
    {
        case fonts::Sans::Regular: return { "DejaVu Sans", "Book" };
        case fonts::Sans::Bold: return { "DejaVu Sans", "Bold" };
        case fonts::Sans::CondensedBold:
        {
            static const Choice condensed = []
            {
                if (hasStyle ("DejaVu Sans", "Condensed Bold"))
                    return Choice { "DejaVu Sans", "Condensed Bold" };
                if (installed ("DejaVu Sans Condensed"))
                    return Choice { "DejaVu Sans Condensed", "Bold" };
                return Choice { "DejaVu Sans", "Bold" };
            }();
            return condensed;
        }
    }
    return { "DejaVu Sans", "Book" };
}

// The designed face where it is installed; otherwise Nimbus Sans, whose cuts follow the
// designed family's widths, so legends fit the places drawn for them; DejaVu last, which
// runs 12 to 24 % wider (long legends then shrink or lose their ends).
Choice choose (fonts::Sans style)
{
    static const bool designed = installed ("Helvetica Neue");
    if (designed)
    {
        switch (style)
        {
            case fonts::Sans::Regular: return { "Helvetica Neue", "Regular" };
            case fonts::Sans::Bold: return { "Helvetica Neue", "Bold" };
            case fonts::Sans::CondensedBold: return { "Helvetica Neue", "Condensed Bold" };
        }
    }

    static const bool standIn = hasStyle ("Nimbus Sans", "Regular") && hasStyle ("Nimbus Sans", "Bold");
    static const bool narrowStandIn = hasStyle ("Nimbus Sans Narrow", "Bold");
    switch (style)
    {
        case fonts::Sans::Regular: return standIn ? Choice { "Nimbus Sans", "Regular" } : dejaVu (style);
        case fonts::Sans::Bold: return standIn ? Choice { "Nimbus Sans", "Bold" } : dejaVu (style);
        case fonts::Sans::CondensedBold: return narrowStandIn ? Choice { "Nimbus Sans Narrow", "Bold" } : dejaVu (style);
    }
    return dejaVu (style);
}

Choice chooseMono (bool bold)
{
    static const bool designed = installed ("Menlo");
    if (designed)
        return { "Menlo", bold ? "Bold" : "Regular" };
    return { "DejaVu Sans Mono", bold ? "Bold" : "Book" };
}

// Whether the font's face draws the sign. The framework draws a sign that a face lacks
// as an empty gap, so a missing one shows as a glyph without outline.
bool draws (const juce::Font& font, juce::juce_wchar sign)
{
    if (sign < 128 || juce::CharacterFunctions::isWhitespace (sign))
        return true;
    auto typeface = font.getTypefacePtr();
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions (juce::String::charToString (sign), glyphs, offsets);
    juce::Path outline;
    return ! glyphs.isEmpty() && typeface->getOutlineForGlyph (glyphs.getFirst(), outline) && ! outline.isEmpty();
}
} // namespace

juce::Font fonts::sans (Sans style, float height)
{
    const auto c = choose (style);
    return juce::Font (c.name, c.style, height);
}

juce::Font fonts::mono (bool bold, float height)
{
    const auto c = chooseMono (bold);
    return juce::Font (c.name, c.style, height);
}

juce::Font fonts::covering (const juce::Font& font, const juce::String& text)
{
    for (auto sign : text)
        if (! draws (font, sign))
        {
            const auto name = font.getTypefaceName();
            const auto cut = name.containsIgnoreCase ("Narrow") ? Sans::CondensedBold
                             : font.isBold() ? Sans::Bold
                                             : Sans::Regular;
            const auto fallBack = dejaVu (cut);
            return juce::Font (fallBack.name, fallBack.style, font.getHeight())
                .withHorizontalScale (font.getHorizontalScale());
        }
    return font;
}

juce::String fonts::sansName (Sans style) { return choose (style).name; }
juce::String fonts::monoName() { return chooseMono (false).name; }
