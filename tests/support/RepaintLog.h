// Hears every area a component and its children ask to repaint, for tests and benchmarks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// Installed as a component's cached image (the component then owns it), it is told of
// every repaint of the component and of its visible children, and paints nothing itself.
// The component must be visible for repaints to reach it.
struct RepaintLog : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        everything = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        count = 0;
        everything = false;
        areas.clear();
    }

    long count = 0;          // repaints asked for
    bool everything = false; // one of them was of the whole component
    juce::RectangleList<int> areas;
};
} // namespace testsupport
