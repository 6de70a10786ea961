// Finding a component of a given kind in a component tree.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// The first component of type T below the parent, depth first in child order; null when
// there is none.
template <typename T>
T* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (child))
            return found;
        if (auto* deeper = findChild<T> (*child))
            return deeper;
    }
    return nullptr;
}
} // namespace testsupport
