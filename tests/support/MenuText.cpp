// Flattening pop-up menus into text.
#include "support/MenuText.h"

namespace testsupport
{
namespace
{
// Walks a menu depth first, adding one line per entry to a shared string and descending into a
// submenu right after its own line. menuText starts the walk at depth 0, and an empty menu gives
// an empty text.
void addLines (const juce::PopupMenu& menu, int depth, juce::String& out)
{
    const auto indent = juce::String::repeatedString ("  ", depth);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        juce::String line;
        if (item.isSeparator)
            line = "---";
        else if (item.isSectionHeader)
            line = "# " + item.text;
        else if (item.subMenu != nullptr)
            line = "> " + item.text;
        else
            line = juce::String (item.itemID) + " " + item.text;
        // A ticked, disabled item 5 called Save becomes "5 Save [x] (off)"; separators and headers
        // get no marks, whatever their flags.
        if (! item.isSeparator && ! item.isSectionHeader)
        {
            if (item.isTicked)
                line << " [x]";
            if (! item.isEnabled)
                line << " (off)";
        }
        out << indent << line << "\n";
        if (item.subMenu != nullptr)
            addLines (*item.subMenu, depth + 1, out);
    }
}
} // namespace

juce::String menuText (const juce::PopupMenu& menu)
{
    juce::String out;
    addLines (menu, 0, out);
    return out;
}
} // namespace testsupport
