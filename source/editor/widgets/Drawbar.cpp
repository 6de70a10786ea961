// The flat drawbar: pointer and wheel handling, painting.
#include "editor/widgets/Drawbar.h"

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/look/FlatColours.h"

#include <cmath>

Drawbar::Drawbar (const juce::String& captionText, juce::Colour cap) : capColour (cap), caption (captionText) {}

Drawbar::~Drawbar() = default;

void Drawbar::rebind (juce::RangedAudioParameter& parameter)
{
    // The new attachment is made before the old one goes, so the cap never shows a
    // parameter that is no longer bound.
    auto next = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float v)
    {
        value = v;
        repaint();
    });
    attachment = std::move (next);
    // Runs the callback at once with the parameter's current value; without it the cap would keep
    // the previous parameter's position until the new one changed.
    attachment->sendInitialUpdate();
}

float Drawbar::valueAt (float y, int height, float current)
{
    // The offset 28 below is the slot top at 20 plus half of the 16 pixel cap. At height 118 the
    // travel is 80, so y = 68 gives 40 / 80 * 8 = 4. Zero travel must be caught here, before the
    // division.
    const int t = travel (height);
    if (t <= 0)
        return current;
    // std::round takes halves away from zero, which the positions need (3.5 is 4).
    const float v = std::round ((y - 28.0f) / (float) t * 8.0f);
    return juce::jlimit (0.0f, 8.0f, v);
}

void Drawbar::setFromPointer (float y)
{
    // A drag within one step writes nothing. The value is not set here: it changes when the
    // attachment reports back. Callers have checked the attachment and opened the gesture.
    const float v = valueAt (y, getHeight(), value);
    if (v != value)
        attachment->setValueAsPartOfGesture (v);
}

void Drawbar::mouseDown (const juce::MouseEvent& e)
{
    if (attachment == nullptr)
        return;
    // The gesture must open before the first write and is closed in mouseUp, so the host sees
    // press, drag and release as one edit.
    attachment->beginGesture();
    setFromPointer (e.position.y);
}

void Drawbar::mouseDrag (const juce::MouseEvent& e)
{
    if (attachment != nullptr)
        setFromPointer (e.position.y);
}

void Drawbar::mouseUp (const juce::MouseEvent&)
{
    if (attachment != nullptr)
        attachment->endGesture();
}

void Drawbar::mouseDoubleClick (const juce::MouseEvent&)
{
    // A toggle: any pulled-out position goes fully in, and only 0 goes fully out to 8.
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (value > 0.0f ? 0.0f : 8.0f);
}

void Drawbar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (attachment == nullptr)
        return;
    // Wheel up pushes the bar in.
    const float step = wheel.deltaY >= 0.0f ? -1.0f : 1.0f;
    // One event moves one step, however large its delta. At either end the clamp gives back the
    // current value and nothing is written.
    const float next = juce::jlimit (0.0f, 8.0f, value + step);
    if (next != value)
        attachment->setValueAsCompleteGesture (next);
}

void Drawbar::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const float sw = (float) juce::jmax (w - 12, 0);
    const float sh = (float) slotHeight (h);
    // Negative travel counts as zero here, so in a very short component the cap rests at the slot
    // top instead of moving above it.
    const float t = (float) juce::jmax (travel (h), 0);
    // With 80 pixels of travel, position 4 puts the cap top at 20 + 40 = 60.
    const float capTop = 20.0f + t * value / 8.0f;

    g.setFont (look::font (11.0f, true));
    g.setColour (CorradoLookAndFeel::textDim);
    g.drawText (caption, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) juce::jmin (h, 16)),
                juce::Justification::centred, true);

    g.setColour (juce::Colour (flatcolours::drawbarSlot));
    g.fillRoundedRectangle (6.0f, 20.0f, sw, sh, 3.0f);

    g.setColour (juce::Colour (flatcolours::drawbarShaft));
    g.fillRect (juce::Rectangle<float> (11.0f, 20.0f, juce::jmax (sw - 10.0f, 0.0f), capTop - 20.0f));

    const int n = (int) std::round (value);
    if (n > 0)
    {
        g.setFont (look::font (9.0f, true));
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        // Each digit's box ends where the cap top would be at that position, so the last one sits
        // directly above the cap and the others mark the steps along the shaft.
        for (int i = 1; i <= n; ++i)
            g.drawText (juce::String (i),
                        juce::Rectangle<float> (11.0f, 20.0f + t * (float) i / 8.0f - 10.0f, juce::jmax (sw - 10.0f, 0.0f), 10.0f),
                        juce::Justification::centred, false);
    }

    g.setColour (isMouseOverOrDragging() ? capColour.brighter (0.2f) : capColour);
    g.fillRoundedRectangle (6.0f, capTop, sw, 16.0f, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (6.5f, capTop + 0.5f, juce::jmax (sw - 1.0f, 0.0f), 15.0f, 3.0f, 1.0f);
}
