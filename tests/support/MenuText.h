// Pop-up menus flattened into an indented text tree, for comparing with a short expected text.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// One line per entry, two blanks of indent per submenu level:
//   "<id> <text>" for an item, then " [x]" when ticked and " (off)" when disabled;
//   "> <name>" for a submenu (with the same marks), its entries below it;
//   "---" for a separator, "# <text>" for a section header.
juce::String menuText (const juce::PopupMenu& menu);
} // namespace testsupport
