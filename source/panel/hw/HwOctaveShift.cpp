// The octave shift: keys, binding and drawing.
#include "panel/hw/HwOctaveShift.h"

#include "panel/hw/HwLook.h"

// Turns a press on either half of the component into a one-step change of the bound parameter, and
// draws the value and the held key. A press doesn't write the value itself: it goes to the
// parameter, and the attachment's callback brings the result back and repaints. The sprite is
// keyed on value and held side, so anything else draw comes to depend on must join that key.
hw::OctaveShift::OctaveShift() = default;

hw::OctaveShift::~OctaveShift() = default;

void hw::OctaveShift::rebind (juce::RangedAudioParameter& parameter)
{
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float v)
    {
        value = juce::roundToInt (v);
        repaint();
    });
    attachment->sendInitialUpdate();
    setTooltip (parameter.getName (40));
}

void hw::OctaveShift::mouseDown (const juce::MouseEvent& e)
{
    const bool left = e.getPosition().x < getWidth() / 2;
    pressedSide = left ? -1 : 1;
    // The ends hold instead of wrapping: a right press at 4 gives 4 again, so no gesture is sent.
    const int next = juce::jlimit (0, 4, value + pressedSide);
    if (attachment != nullptr && next != value)
        attachment->setValueAsCompleteGesture ((float) next);
    repaint();
}

void hw::OctaveShift::mouseUp (const juce::MouseEvent&)
{
    pressedSide = 0;
    repaint();
}

void hw::OctaveShift::paint (juce::Graphics& g)
{
    sprite.paint (g, *this, std::make_pair (value, pressedSide), [this] (juce::Graphics& target) { draw (target); });
}

void hw::OctaveShift::draw (juce::Graphics& g) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float lh = juce::jmin (H, 9.0f);
    for (int k = 0; k < 5; ++k)
        drawLed (g, { ((float) k + 0.5f) * W / 5.0f, lh / 2.0f }, value == k, k == 2 ? ledGreen : ledRed, false, 2.7f);

    const float gap = juce::jmin (H - lh, 2.0f);
    // At width 40 each key is 18 wide, spanning 1 to 19 and 21 to 39.
    const float kw = juce::jmax ((float) (getWidth() / 2) - 2.0f, 0.0f), kh = juce::jmax (H - lh - gap, 0.0f);
    const auto leftInner = drawFace (g, { 1.0f, lh + gap, kw, kh }, pressedSide < 0);
    const auto rightInner = drawFace (g, { (float) (getWidth() / 2) + 1.0f, lh + gap, kw, kh }, pressedSide > 0);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
    juce::Path arrows;
    const auto l = leftInner.getCentre(), r = rightInner.getCentre();
    arrows.addTriangle (l.x + 2.5f, l.y - 3.0f, l.x + 2.5f, l.y + 3.0f, l.x - 2.5f, l.y);
    arrows.addTriangle (r.x - 2.5f, r.y - 3.0f, r.x - 2.5f, r.y + 3.0f, r.x + 2.5f, r.y);
    g.fillPath (arrows);
}
