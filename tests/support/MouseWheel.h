// A hand-made mouse-wheel movement, for tests that turn a component's wheel without a mouse.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// A plain vertical movement of a notched wheel; a positive delta is the wheel turned up.
inline juce::MouseWheelDetails wheelBy (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}
} // namespace testsupport
