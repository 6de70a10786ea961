// The section display: item cache, content and painting.
#include "editor/screens/SectionScreen.h"

#include <cmath>

SectionScreen::SectionScreen (juce::Colour accent) : colour (accent)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SectionScreen::~SectionScreen() = default;

void SectionScreen::refresh (bool force)
{
    // The replaceable clock, when set, stands in for the system counter.
    const juce::uint32 now = seams.now ? seams.now() : juce::Time::getMillisecondCounter();
    // Unsigned difference: the counter wraps.
    if (! force && itemsValid && now - itemsReadAt <= 1999)
        return;
    // Without a getItems function the old list stays, yet it is stamped as read, so the next
    // unforced call waits as well.
    if (getItems)
        items = getItems();
    itemsReadAt = now;
    itemsValid = true;
    repaint();
}

// Repaints only on a visible change. Progress is compared with the last accepted content, so small
// steps add up: from 0.500, 0.503 is skipped but 0.505 is taken.
void SectionScreen::setContent (const Content& c)
{
    if (c.title == content.title && c.detail == content.detail && c.message == content.message
        && c.loading == content.loading && c.failed == content.failed && c.nothingLoaded == content.nothingLoaded
        && c.layerOff == content.layerOff && std::abs (c.progress - content.progress) < 0.004f)
        return;
    content = c;
    repaint();
}

void SectionScreen::showMenu() {}

void SectionScreen::showBrowser() {}

void SectionScreen::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff0b0c0f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}
