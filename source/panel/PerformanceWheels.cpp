// The wheels' mouse handling, polling and drawing.
#include "panel/PerformanceWheels.h"

#include "panel/hw/HwLook.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Positions that differ by less than this are the same on screen.
constexpr float kShownTolerance = 0.002f;

// Left and top edges count as inside, right and bottom do not, so an empty rectangle holds no
// point.
bool inside (juce::Rectangle<float> r, juce::Point<float> p)
{
    return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
}

// Paints back to front: a shadow reaching 2 px past each side and 3 px below, the dark well over
// it, then a faint light rim. The order matters, since each covers part of the one before.
void drawSlot (juce::Graphics& g, juce::Rectangle<float> s)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (s.getX() - 2.0f, s.getY() - 1.0f, s.getWidth() + 4.0f, s.getHeight() + 4.0f, 5.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff060607u), 0.0f, s.getY(),
                                             juce::Colour (0xff1c1d21u), 0.0f, s.getBottom(), false));
    g.fillRoundedRectangle (s, 4.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawRoundedRectangle (s.getX() - 1.0f, s.getY() - 0.2f, s.getWidth() + 2.0f, s.getHeight() + 2.0f, 4.5f, 0.8f);
}
} // namespace

PerformanceWheels::PerformanceWheels (CorradoProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    startTimer (33);
}

PerformanceWheels::~PerformanceWheels() = default;

juce::Rectangle<float> PerformanceWheels::pitchSlot() const
{
    const float w = (float) juce::jmax (getWidth() - 8, 0);
    // The clamps keep both sizes from going negative in a tiny component. At 108 px wide, w is 100
    // and the slot runs from x 7 to 51; the 18 px left below it hold the label.
    return { 7.0f, 6.0f, juce::jmax (w / 2.0f - 6.0f, 0.0f), (float) juce::jmax (getHeight() - 24, 0) };
}

juce::Rectangle<float> PerformanceWheels::modSlot() const
{
    const float w = (float) juce::jmax (getWidth() - 8, 0);
    // Same size as the pitch slot, which paint() relies on when it uses one width and height for
    // both.
    return pitchSlot().withX (w / 2.0f + 7.0f);
}

bool PerformanceWheels::inPitchZone (juce::Point<float> p) const { return inside (pitchSlot().expanded (4.0f), p); }
bool PerformanceWheels::inModZone (juce::Point<float> p) const { return inside (modSlot().expanded (4.0f), p); }

void PerformanceWheels::mouseDown (const juce::MouseEvent& e)
{
    // The two zones overlap by 2 px in the 6 px gap between the slots, and the stick, tested
    // first, wins there. A press outside both leaves dragMode at 0, so the drag below does
    // nothing.
    if (inPitchZone (e.position))
        dragMode = 1;
    else if (inModZone (e.position))
    {
        dragMode = 2;
        // With the grab point stored, the mouseDrag() call below works out the value already
        // shown, so a click alone does not move the wheel.
        dragStartValue = modShown;
        dragStartY = e.position.y;
    }
    // A click jumps the stick to the mouse at once.
    mouseDrag (e);
}

void PerformanceWheels::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 1)
    {
        // A slot with no width has no travel: the stick stays centred.
        const float half = pitchSlot().getWidth() / 2.0f;
        // The 7 is the slot's left edge. With a 44 px slot the centre is at x 29, so a mouse at x
        // 40 gives 11 / 22 = 0.5.
        const float p = half > 0.0f ? juce::jlimit (-1.0f, 1.0f, (e.position.x - (7.0f + half)) / half) : 0.0f;
        pitchShown = p;
        processor.uiPitchWheel.exchange (p);
        repaint();
    }
    else if (dragMode == 2)
    {
        // The wheel moves relative to where it was grabbed: the full travel adds 1.
        const float travel = (float) juce::jmax (getHeight() - 24, 0);
        // Up is positive because y grows downwards. With 100 px of travel, a wheel grabbed at 0.3
        // and pulled up 25 px gives 0.55.
        const float m = travel > 0.0f ? juce::jlimit (0.0f, 1.0f, (dragStartY - e.position.y) / travel + dragStartValue)
                                      : dragStartValue;
        modShown = m;
        processor.uiModWheel.exchange (m);
        repaint();
    }
}

void PerformanceWheels::mouseUp (const juce::MouseEvent&)
{
    // Only the stick returns to centre; the wheel stays where it was let go.
    if (dragMode == 1)
    {
        // The stick springs back even when the audio thread has not taken the last position.
        pitchShown = 0.0f;
        processor.uiPitchWheel.exchange (0.0f);
        repaint();
    }
    // Lets tick() follow the processor again for both controls.
    dragMode = 0;
}

void PerformanceWheels::tick()
{
    // A control under the mouse is not pulled back by what the processor plays.
    if (dragMode != 1)
    {
        const float bend = processor.pitchBend.load();
        // Compared with the last value drawn, not the last one polled, so a slow drift still shows
        // once it adds up.
        if (std::abs (bend - pitchShown) > kShownTolerance)
        {
            pitchShown = bend;
            repaint();
        }
    }
    if (dragMode != 2)
    {
        const float mod = processor.morphSource[0].load();
        if (std::abs (mod - modShown) > kShownTolerance)
        {
            modShown = mod;
            repaint();
        }
    }
}

void PerformanceWheels::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const auto ps = pitchSlot(), ms = modSlot();
    const float sw = ps.getWidth(), sh = ps.getHeight();

    drawSlot (g, ps);

    const float cx = 7.0f + sw / 2.0f;
    // Full bend moves the knob 0.32 of the slot's width: 14 px in a 44 px slot, which keeps its 6
    // px radius inside.
    const float kx = cx + 0.32f * juce::jlimit (-1.0f, 1.0f, pitchShown) * sw;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    g.drawLine (cx + 2.0f, sh + 2.0f, kx + 2.0f, 18.0f, 9.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3b40u), kx - 4.0f, 0.0f,
                                             juce::Colour (0xff0e0e10u), kx + 4.0f, 0.0f, false));
    g.drawLine (cx, sh, kx, 16.0f, 8.0f);
    g.setColour (juce::Colour (0xff2a2b2fu));
    g.fillEllipse (kx - 6.0f, 10.0f, 12.0f, 12.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
    g.drawEllipse (kx - 6.0f, 10.0f, 12.0f, 12.0f, 0.8f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.fillRect ((float) juce::roundToInt (cx), sh + 2.0f, 1.0f, 3.0f);

    drawSlot (g, ms);

    const float wx = ms.getX() + 4.0f, wy = 12.0f;
    const float ww = juce::jmax (sw - 8.0f, 0.0f), wh = juce::jmax (sh - 12.0f, 0.0f);
    juce::ColourGradient body (juce::Colour (0xff0d0d0fu), 0.0f, wy, juce::Colour (0xff0d0d0fu), 0.0f, wy + wh, false);
    body.addColour (0.5, juce::Colour (0xff3b3c41u));
    g.setGradientFill (body);
    g.fillRoundedRectangle (wx, wy, ww, wh, 3.0f);

    // The ribs roll 40 px over the wheel's full travel; a wheel with no height has none.
    const float mod = juce::jlimit (0.0f, 1.0f, modShown);
    // A height of zero would make the fmod and the division below invalid.
    if (wh > 0.0f && ww > 2.0f)
        for (int i = -2; i <= 23; ++i)
        {
            // Ribs sit 6 px apart and wrap at the wheel's height: in an 88 px wheel, an offset of
            // 100 lands at 12.
            const float o = std::fmod (6.0f * (float) i + 40.0f * mod, wh);
            // Opacity peaks at 0.17 halfway down and falls to 0.05 at either end, which makes the
            // wheel look round.
            const float a = (1.0f - 2.0f * std::abs (o / wh - 0.5f)) * 0.12f + 0.05f;
            const int alpha = a <= 0.0f ? 0 : a >= 1.0f ? 0xff : juce::roundToInt (255.0f * a);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alpha));
            g.fillRect (wx + 1.0f, (float) juce::roundToInt (wy + o), ww - 2.0f, 1.0f);
        }

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    // The marker's centre travels from 4 px above the wheel's bottom at 0 to 4 px below its top at
    // 1.
    g.fillRect (wx + 2.0f, wy + wh - 4.0f - mod * (wh - 8.0f) - 1.0f, juce::jmax (ww - 4.0f, 0.0f), 2.0f);

    g.setColour (panelLook ? hw::printLight : juce::Colour (0xff9a9ca3u));
    g.setFont (hw::labelFont (7.0f));
    const int lh = juce::jmin (H, 14);
    g.drawText ("PITCH", 0, H - lh, W / 2, lh, juce::Justification::centred, true);
    // Taking W - W / 2 gives the odd pixel of an odd width to this half.
    g.drawText ("MOD", W / 2, H - lh, W - W / 2, lh, juce::Justification::centred, true);
}
