// Picks the installed face for each of the window's typefaces, once per process.
#include "panel/hw/Fonts.h"

namespace
{
bool installed (const juce::String& name)
{
    static const juce::StringArray names = juce::Font::findAllTypefaceNames();
    return names.contains (name, true);
}

struct Choice
{
    juce::String name, style;
};

// Where the designed face is missing, DejaVu stands in; its condensed bold cut may be
// listed as a style of the family or as a family of its own.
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
    switch (style)
    {
        case fonts::Sans::Regular: return { "DejaVu Sans", "Book" };
        case fonts::Sans::Bold: return { "DejaVu Sans", "Bold" };
        case fonts::Sans::CondensedBold:
        {
            // The condensed cut is listed either as a style of the family or as a family
            // of its own, depending on how the font files name themselves.
            static const Choice condensed = []
            {
                if (juce::Font::findAllTypefaceStyles ("DejaVu Sans").contains ("Condensed Bold"))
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

Choice chooseMono (bool bold)
{
    static const bool designed = installed ("Menlo");
    if (designed)
        return { "Menlo", bold ? "Bold" : "Regular" };
    return { "DejaVu Sans Mono", bold ? "Bold" : "Book" };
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

juce::String fonts::sansName (Sans style) { return choose (style).name; }
juce::String fonts::monoName() { return chooseMono (false).name; }
