// The zone key: clicks, binding and drawing.
#include "panel/hw/HwZoneSelect.h"

#include "panel/hw/HwLook.h"

// Steps the bound parameter round three zones on each press and draws the zone as two LEDs over a
// labelled key. The new zone reaches the display through the attachment's callback, while the held
// state is set directly by the mouse handlers. Both form the sprite's key, so a change to either
// redraws the image.
hw::ZoneSelect::ZoneSelect() = default;

hw::ZoneSelect::~ZoneSelect() = default;

void hw::ZoneSelect::rebind (juce::RangedAudioParameter& parameter)
{
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float v)
    {
        value = juce::roundToInt (v);
        repaint();
    });
    // The attachment reports only later changes by itself; without this the key would keep showing
    // the previous value.
    attachment->sendInitialUpdate();
    setTooltip ("Keyboard zone: whole keyboard, below the split, or from the split up (click to step)");
}

void hw::ZoneSelect::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    repaint();
    // Unlike the other keys, shift does not step backwards here.
    const bool back = (e.mods.getRawFlags() & (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier)) != 0;
    const int zone = juce::jlimit (0, 2, value);
    // Going back adds 2 instead of subtracting 1, so the remainder is never negative: from 0 it
    // gives 2, from 2 it gives 1.
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture ((float) ((zone + (back ? 2 : 1)) % 3));
}

void hw::ZoneSelect::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void hw::ZoneSelect::paint (juce::Graphics& g)
{
    sprite.paint (g, *this, std::make_pair (value, pressed), [this] (juce::Graphics& target) { draw (target); });
}

void hw::ZoneSelect::draw (juce::Graphics& g) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float lh = juce::jmin (H, 9.0f);
    // Zone 0 lights both LEDs, 1 the left and 2 the right.
    drawLed (g, { 0.25f * W, lh / 2.0f }, value == 0 || value == 1, ledGreen, false, 2.7f);
    drawLed (g, { 0.75f * W, lh / 2.0f }, value == 0 || value == 2, ledGreen, false, 2.7f);

    const float gap = juce::jmin (H - lh, 2.0f);
    const auto inner = drawFace (g, { 1.0f, lh + gap, juce::jmax (W - 2.0f, 0.0f), juce::jmax (H - lh - gap, 0.0f) }, pressed);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb8));
    g.setFont (labelFont (7.0f));
    g.drawText (value == 0 ? "WHOLE" : value == 1 ? "LOWER" : "UPPER", inner, juce::Justification::centred, true);
}
