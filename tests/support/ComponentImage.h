// Components painted into images without a window, for pixel probes and PNG snapshots.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// Paints the component and its children at its current size (times scale) into a new
// software image; nothing is shown on the desktop.
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

// Writes the image as a PNG, replacing the file; false when it could not be written.
bool writePng (const juce::Image& image, const juce::File& file);

// The colour at a pixel, and whether it lies within tolerance (per channel, 0..255) of
// the expected one.
juce::Colour pixelAt (const juce::Image& image, int x, int y);
bool near (juce::Colour actual, juce::Colour expected, int tolerance = 6);
} // namespace testsupport
