// The transpose strip: zones, steps, wheel, poll and drawing.
#include "panel/strips/TransposeStrip.h"

#include "panel/hw/StripLook.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
namespace look = hw::strip;

constexpr int kLowest = -12, kHighest = 12;
// Wheel movement that makes one step.
constexpr float kWheelStep = 0.1f;

const juce::String& minusSign()
{
    static const juce::String sign = juce::String::fromUTF8 ("\xe2\x88\x92"); // U+2212
    return sign;
}
} // namespace

// The shown value starts at the current transpose, so the first poll asks for a repaint only if
// the value has changed since construction.
TransposeStrip::TransposeStrip (CorradoProcessor& p) : processor (p), shownTranspose (p.transpose.load())
{
    setTooltip ("Transpose: shifts everything you play by semitones, in every program. Click - or +, or the number to go back to 0.");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    startTimer (125);
}

TransposeStrip::~TransposeStrip() = default;

// The ranges are half-open: 78 to 101 is minus, 104 to 141 the number, 144 to 167 plus. The
// two-pixel gaps between them give 2. These positions repeat the ones in paint and must move
// together with them.
int TransposeStrip::zoneAt (juce::Point<int> p) const
{
    if (p.y < 0 || p.y >= getHeight())
        return 2;
    if (p.x >= 78 && p.x < 102)
        return -1;
    if (p.x >= 104 && p.x < 142)
        return 0;
    if (p.x >= 144 && p.x < 168)
        return 1;
    return 2;
}

juce::String TransposeStrip::numberText (int t)
{
    return t > 0 ? "+" + juce::String (t) : juce::String (t);
}

// Clicks and wheel steps all end here, so the limits are applied in one place: plus at 12 asks for
// 13 and stores 12. Calling tick straight away shows the change without waiting for the next poll.
void TransposeStrip::setTranspose (int semitones)
{
    processor.transpose.exchange (juce::jlimit (kLowest, kHighest, semitones));
    tick();
}

void TransposeStrip::step (int delta) { setTranspose (processor.transpose.load() + delta); }

void TransposeStrip::mouseMove (const juce::MouseEvent& e)
{
    const int zone = zoneAt (e.getPosition());
    // Repaints only when the pointer crosses into another zone, not on every move.
    if (zone != hover)
    {
        hover = zone;
        repaint();
    }
}

void TransposeStrip::mouseExit (const juce::MouseEvent&)
{
    hover = 2;
    repaint();
}

void TransposeStrip::mouseDown (const juce::MouseEvent& e)
{
    switch (zoneAt (e.getPosition()))
    {
        case -1: step (-1); break;
        case 0: setTranspose (0); break;
        case 1: step (1); break;
        default: break;
    }
}

void TransposeStrip::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Small movements add up until they make a step.
    wheelTotal += wheel.deltaY;
    // Three movements of 0.03 do nothing; the fourth brings the total to 0.12 and makes one step.
    // The total then restarts at zero, so the extra 0.02 is dropped, and one large movement still
    // makes a single step.
    if (std::abs (wheelTotal) >= kWheelStep)
    {
        step (wheelTotal > 0.0f ? 1 : -1);
        wheelTotal = 0.0f;
    }
}

void TransposeStrip::tick()
{
    const int t = processor.transpose.load();
    if (t != shownTranspose)
    {
        shownTranspose = t;
        repaint();
    }
}

void TransposeStrip::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // Read once, so the number, its colour and the dimming of both keys agree within one drawing.
    const int t = processor.transpose.load();

    g.setColour (labelColour);
    g.setFont (look::font (11.0f));
    g.drawText ("TRANSPOSE", 0, 0, juce::jmin (W, 70), H, juce::Justification::centredRight, true);

    const auto signKey = [&] (int x, bool active, bool hovered, const juce::String& sign)
    {
        // The half-pixel offset and width of 23 keep the outline inside the 24-pixel click zone.
        const juce::Rectangle<float> frame ((float) x + 0.5f, 0.5f, 23.0f, (float) juce::jmax (H - 1, 0));
        look::drawKey (g, frame, 3.5f, active && hovered ? look::faceHi : look::face);
        g.setColour (active ? look::ink : look::ink.withAlpha ((juce::uint8) 0x59));
        g.setFont (look::font (13.0f));
        g.drawText (sign, frame, juce::Justification::centred, false);
    };
    // At -12 the next step would be -13, so the minus key is dimmed and ignores hover. A click on
    // it still arrives, and the limit in setTranspose leaves the value at -12.
    signKey (78, t - 1 >= kLowest, hover == -1, minusSign());

    const juce::Rectangle<float> number (104.5f, 0.5f, 37.0f, (float) juce::jmax (H - 1, 0));
    look::drawKey (g, number, 3.5f, t != 0 ? look::amber : look::face);
    g.setColour (t != 0 ? look::onAmber : look::ink);
    g.setFont (look::font (11.5f));
    g.drawText (numberText (t), number, juce::Justification::centred, false);

    signKey (144, t + 1 <= kHighest, hover == 1, "+");
}
