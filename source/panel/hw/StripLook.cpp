// Drawing of the strips' keys and LEDs.
#include "panel/hw/StripLook.h"

#include "panel/hw/Fonts.h"

// Draws keys and LEDs from plain geometry and colours, keeping no state, so a caller passes the
// same frame again to repaint a key.
juce::Font hw::strip::font (float height, bool bold)
{
    return fonts::sans (bold ? fonts::Sans::Bold : fonts::Sans::Regular, height);
}

void hw::strip::drawKey (juce::Graphics& g, juce::Rectangle<float> frame, float corner, juce::Colour faceColour)
{
    g.setColour (edge);
    g.fillRoundedRectangle (frame, corner);
    g.setColour (faceColour);
    // Painted second, so the edge colour stays visible as a one-pixel rim; a frame under 2 pixels
    // wide gets no face.
    g.fillRoundedRectangle (frame.getX() + 1.0f, frame.getY() + 1.0f, juce::jmax (frame.getWidth() - 2.0f, 0.0f),
                            juce::jmax (frame.getHeight() - 2.0f, 0.0f), corner - 0.5f);
}

void hw::strip::drawLed (juce::Graphics& g, juce::Point<float> c, juce::Colour colour, float glowAlpha)
{
    if (glowAlpha > 0.0f)
    {
        g.setColour (lit.withAlpha (glowAlpha));
        g.fillEllipse (c.x - 6.5f, c.y - 6.5f, 13.0f, 13.0f);
    }
    g.setColour (colour);
    g.fillEllipse (c.x - 3.0f, c.y - 3.0f, 6.0f, 6.0f);
}

juce::Rectangle<float> hw::strip::keyFrame (juce::Rectangle<int> area)
{
    // An area at x 10, 20 wide, becomes 10.5 to 29.5, inside the original on both sides.
    return { (float) area.getX() + 0.5f, (float) area.getY() + 0.5f, (float) juce::jmax (area.getWidth() - 1, 0),
             (float) juce::jmax (area.getHeight() - 1, 0) };
}
