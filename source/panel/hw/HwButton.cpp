// The rubber key: clicks, binding and drawing.
#include "panel/hw/HwButton.h"

#include "panel/hw/Fonts.h"
#include "panel/hw/HwLook.h"

// Handles a key that can edit one plugin parameter, report clicks, or both. Binding picks how
// `mouseDown` works out the next value; the click sets the parameter, and the attachment's
// callback brings the result back into `value`, as it does for changes made by the host. Painting
// reads `value` or the `ledState` callback. Shift, ctrl or the right button makes a click
// secondary, which steps a cycling key backwards and is passed on to `onClick`.
bool hw::isSecondaryClick (const juce::ModifierKeys& mods)
{
    return (mods.getRawFlags() & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                  | juce::ModifierKeys::rightButtonModifier)) != 0;
}

hw::Button::Button (const juce::String& text) : label (text) {}

hw::Button::~Button() = default;

void hw::Button::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // The old binding goes first, so a key asked for an id the tree lacks is left
    // unbound rather than editing its previous parameter.
    attachment.reset();
    param = tree.getParameter (id);
    if (param == nullptr)
    {
        value = 0.0f;
        setTooltip ({});
        repaint();
        return;
    }
    // The callback gets the value in the parameter's own range, not normalised, which is why
    // `mouseDown` can step it by whole numbers.
    attachment = std::make_unique<juce::ParameterAttachment> (*param, [this] (float v)
    {
        value = v;
        repaint();
    });
    // Runs the callback now, so the key shows the parameter's value without waiting for it to
    // change.
    attachment->sendInitialUpdate();
}

void hw::Button::bindToggle (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    attach (tree, id);
    // With an unknown id `attach` has already cleared the tooltip, and the key keeps its LED and
    // cycle settings.
    if (param == nullptr)
        return;
    hasLed = true;
    cycle = false;
    setTooltip (param->getName (40));
}

void hw::Button::bindCycle (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    attach (tree, id);
    if (param == nullptr)
        return;
    cycle = true;
    setTooltip (param->getName (40) + " (click: next, right-click: previous)");
}

void hw::Button::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    repaint();
    const bool secondary = isSecondaryClick (e.mods);
    if (param != nullptr && attachment != nullptr)
    {
        float next;
        if (cycle)
        {
            const auto& range = param->getNormalisableRange();
            const int start = (int) range.start, end = (int) range.end;
            // Wraps at both ends: in a range of 0 to 3, a click at 3 gives 4 and so 0, and a
            // secondary click at 0 gives -1 and so 3.
            int step = juce::roundToInt (value) + (secondary ? -1 : 1);
            if (step > end)
                step = start;
            else if (step < start)
                step = end;
            next = (float) step;
        }
        else
            next = value > 0.5f ? 0.0f : 1.0f;
        // Begins, sets and ends the gesture in one go, so the host sees a single complete edit.
        attachment->setValueAsCompleteGesture (next);
    }
    // Runs for unbound keys too, and after the parameter has been set.
    if (onClick)
        onClick (secondary);
}

void hw::Button::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

bool hw::Button::ledShown() const
{
    if (! hasLed)
        return false;
    // `ledState` takes precedence over the bound value when it is set.
    const int state = ledState ? ledState() : (value > 0.5f ? ledLit : ledOff);
    return ledShowsLit (state, juce::Time::getMillisecondCounter());
}

void hw::Button::paint (juce::Graphics& g)
{
    // The LED's state is read once per paint, so a blinking one moves on each repaint.
    const bool lit = ledShown();
    // The tuple names what the drawing depends on besides the size; anything more that `draw`
    // comes to read belongs in it too.
    sprite.paint (g, *this, std::make_tuple (hasLed, ledBeside, lit, pressed, label),
                  [this, lit] (juce::Graphics& target) { draw (target, lit); });
}

void hw::Button::draw (juce::Graphics& g, bool lit) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Rectangle<float> face (0.0f, 0.0f, w, h);
    if (hasLed)
    {
        if (ledBeside)
        {
            // A 56 by 30 key gives 10 to the LED and 2 to the gap, leaving a face 44 wide. The
            // limits keep a very narrow key's face from getting a negative width.
            const float lw = juce::jmin (w, 10.0f);
            const float gap = juce::jmin (w - lw, 2.0f);
            drawLed (g, { lw / 2.0f, h / 2.0f - 1.0f }, lit, ledRed, false, 3.1f);
            face = { lw + gap, 0.0f, w - lw - gap, h };
        }
        else
        {
            const float lh = juce::jmin (h, 9.0f);
            drawLed (g, { w / 2.0f, lh / 2.0f }, lit, ledRed, false, 3.1f);
            face = { 0.0f, lh, w, h - lh };
        }
    }
    const auto inner = drawFace (g, face, pressed);
    if (label.isNotEmpty())
    {
        g.setFont (fonts::covering (labelFont (7.0f), label));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb8));
        g.drawFittedText (label, inner.toNearestInt().reduced (2, 0), juce::Justification::centred, 1, 0.7f);
    }
}
