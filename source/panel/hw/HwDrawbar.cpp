// The LED drawbar: mouse, wheel, binding and drawing.
#include "panel/hw/HwDrawbar.h"

#include "panel/hw/HwDrawDetail.h"
#include "panel/hw/HwLook.h"

#include <cmath>

namespace
{
// The ladder's ends sit 19 px inside the component's top and bottom.
constexpr float kEnd = 19.0f;
} // namespace

// Maps mouse heights and wheel turns to whole positions 0..8 and sends them to the bound parameter
// through the attachment. The attachment's callback is what stores the value and asks for a
// repaint, so input handlers never set the value themselves. A press opens a gesture, drags write
// into it and the release closes it, while wheel and double click send complete gestures of their
// own. Until rebind has made an attachment, mouse input changes nothing.
hw::LedDrawbar::LedDrawbar (juce::Colour cap) : capColour (cap) {}

hw::LedDrawbar::~LedDrawbar()
{
    // A drawbar destroyed in mid-drag gets no mouse-up, so the gesture is closed here while the
    // attachment still exists.
    if (gestureOpen && attachment != nullptr)
        attachment->endGesture();
}

std::optional<int> hw::LedDrawbar::valueAt (float y) const
{
    // Nine positions have eight steps between them: at height 198 a step is (198 - 38) / 8 = 20
    // px, and y = 90 gives 3.55, rounded to 4.
    const float step = ((float) getHeight() - 2.0f * kEnd) / 8.0f;
    if (! (step > 0.0f))
        return std::nullopt;
    // Clamping first lets a drag run past either end and stay at 0 or 8.
    return (int) std::round (juce::jlimit (0.0f, 8.0f, (y - kEnd) / step));
}

void hw::LedDrawbar::rebind (juce::RangedAudioParameter& parameter)
{
    // The gesture belongs to the old attachment and must end before that is replaced; a drag under
    // way then has no effect until the next press.
    if (gestureOpen && attachment != nullptr)
        attachment->endGesture();
    gestureOpen = false;
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this] (float v)
    {
        value = v;
        repaint();
    });
    attachment->sendInitialUpdate();
    setTooltip (parameter.getName (40));
}

void hw::LedDrawbar::dragTo (float y)
{
    if (! gestureOpen)
        return;
    // Moves within one step send nothing. The attachment needs no null check, since a gesture
    // opens only on an existing one.
    if (const auto v = valueAt (y); v && (float) *v != value)
        attachment->setValueAsPartOfGesture ((float) *v);
}

void hw::LedDrawbar::mouseDown (const juce::MouseEvent& e)
{
    if (attachment == nullptr)
        return;
    attachment->beginGesture();
    gestureOpen = true;
    dragTo (e.position.y);
}

void hw::LedDrawbar::mouseDrag (const juce::MouseEvent& e) { dragTo (e.position.y); }

void hw::LedDrawbar::mouseUp (const juce::MouseEvent&)
{
    if (gestureOpen && attachment != nullptr)
        attachment->endGesture();
    gestureOpen = false;
}

void hw::LedDrawbar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (attachment != nullptr)
        attachment->setValueAsCompleteGesture (value > 0.0f ? 0.0f : 8.0f);
}

void hw::LedDrawbar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (attachment == nullptr)
        return;
    // Scrolling down pulls the bar out, so 3 becomes 4; at 8 the clamp leaves the value alone and
    // nothing is sent.
    const int next = juce::jlimit (0, 8, juce::roundToInt (value) + (wheel.deltaY < 0.0f ? 1 : -1));
    if ((float) next != value)
        attachment->setValueAsCompleteGesture ((float) next);
}

void hw::LedDrawbar::paint (juce::Graphics& g)
{
    const bool hover = isMouseOverOrDragging();
    sprite.paint (g, *this, std::make_tuple (value, hover, capColour.getARGB()),
                  [this, hover] (juce::Graphics& target) { draw (target, hover); });
}

void hw::LedDrawbar::draw (juce::Graphics& g, bool hover) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // A component shorter than its two ends draws an empty ladder rather than a reversed one.
    const float tH = juce::jmax (H - 2.0f * kEnd, 0.0f), s = tH / 8.0f;

    g.setColour (numberStrip);
    g.fillRoundedRectangle (W - 17.0f, 13.0f, 11.5f, juce::jmax (H - 26.0f, 0.0f), 2.0f);
    g.setColour (juce::Colour (0xff111316u));
    g.fillRoundedRectangle (W - 10.5f, 13.0f, 10.0f, juce::jmax (H - 26.0f, 0.0f), 2.0f);

    g.setFont (labelFont (6.5f));
    const int lit = juce::roundToInt (value);
    for (int i = 1; i <= 8; ++i)
    {
        const float yi = ((float) i - 0.5f) * s + kEnd;
        g.setColour (juce::Colour (0xff1d2430u));
        g.drawText (juce::String (i), juce::Rectangle<float> (W - 17.0f, yi - 5.0f, 6.5f, 10.0f), juce::Justification::centred, false);
        detail::drawBarLed (g, { W - 9.0f, yi - s / 2.0f + 1.0f, 7.0f, juce::jmax (s - 2.0f, 0.0f) }, i <= lit, ledRed);
    }

    const float rx = (W - 17.0f) / 2.0f + 0.5f;
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (rx - 2.5f, 11.0f, 5.0f, tH + 16.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    g.drawLine (rx + 2.8f, 13.0f, rx + 2.8f, tH + 25.0f, 0.7f);

    const float cw = 2.0f * rx + 3.0f;
    // The top offset of 2 plus half the cap's 34 px makes 19, the end margin, so the cap's centre
    // lies where valueAt finds the same position.
    detail::drawCap (g, { rx - cw / 2.0f, juce::jlimit (0.0f, 8.0f, value) * s + 2.0f, cw, 34.0f }, capColour, hover);
}
