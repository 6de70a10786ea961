// The hardware look's LEDs, key faces, ladder segments and caps.
#include "panel/hw/HwLook.h"

#include "panel/hw/Fonts.h"
#include "panel/hw/HwDrawDetail.h"

#include <cmath>

namespace
{
// Builds LEDs, rubber keys, ladder segments and slider caps from layered fills, painted from back
// to front: shadow or glow first, then the body, then highlights and outlines. Shades are derived
// from one base colour by mixing towards white or black or by scaling its channels, so changing a
// palette entry carries through to its gradients. The functions keep no state, and a blinking LED
// takes its time from the caller.
juce::Colour towardWhite (juce::Colour c, float t) { return c.interpolatedWith (juce::Colours::white, t); }
juce::Colour towardBlack (juce::Colour c, float t) { return c.interpolatedWith (juce::Colours::black, t); }

// Each colour channel through f, truncated; alpha kept.
template <typename F>
juce::Colour mapChannels (juce::Colour c, F f)
{
    // Clamped before the narrowing cast, which would otherwise wrap: 200 scaled by 0.8333 gives
    // 166.66 and is stored as 166.
    const auto ch = [&] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) f ((float) v)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
}
} // namespace

bool hw::ledShowsLit (LedState state, juce::uint32 nowMs)
{
    // Even quarter seconds are lit: 600 ms / 250 = 2 is lit, 800 ms / 250 = 3 is dark.
    return state == ledLit || (state == ledBlinking && (nowMs / 250u) % 2u == 0u);
}

juce::Font hw::labelFont (float size)
{
    // A size of 6.5 scales to 7.02 and is raised to 8.6, while 10 becomes 10.8. Requested sizes
    // below about 7.96 therefore all come out equal.
    return fonts::sans (fonts::Sans::Bold, juce::jmax (size * 1.08f, 8.6f)).withHorizontalScale (0.9f);
}

void hw::drawLed (juce::Graphics& g, juce::Point<float> c, bool lit, juce::Colour colour, bool onLight, float r)
{
    // The socket is 1 px larger than the LED all round and sits slightly low, leaving a dark rim
    // around the body drawn later.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (onLight ? 0x59 : 0x99)));
    fillCircle (g, { c.x, c.y + 0.3f }, 2.0f * r + 2.0f);

    juce::ColourGradient body;
    juce::uint8 highlight = 0;
    if (lit)
    {
        // Two translucent discs, the wide one fainter, add up to a glow that fades outwards. At
        // radius 3 the outer one is 19.5 px across, far larger than the LED itself.
        g.setColour (colour.withAlpha ((juce::uint8) 0x24));
        fillCircle (g, c, 6.5f * r);
        g.setColour (colour.withAlpha ((juce::uint8) 0x52));
        fillCircle (g, c, 3.6f * r);
        // The radial gradient starts up and left of the centre, in line with the highlight below.
        body = juce::ColourGradient (towardWhite (colour, 0.8f), c.x - 0.2f * r, c.y - 0.25f * r,
                                     mapChannels (colour, [] (float v) { return v * 0.8333f; }), c.x + r, c.y + r, true);
        body.addColour (0.4, towardWhite (colour, 0.15f));
        highlight = 0xbf;
    }
    else
    {
        // An unlit LED ignores its colour and takes a grey chosen for the plate it sits on.
        const juce::Colour base = onLight ? juce::Colour (0xff6c7079u) : ledOffCol;
        // Moves each channel about 2/7 of the way to white: 58 becomes 255 - 197 * 0.714286,
        // truncated to 114.
        body = juce::ColourGradient (mapChannels (base, [] (float v) { return 255.0f - (255.0f - v) * 0.714286f; }),
                                     c.x - 0.4f * r, c.y - 0.5f * r,
                                     mapChannels (base, [] (float v) { return v * 0.666667f; }), c.x + r, c.y + r, true);
        highlight = 0x38;
    }
    g.setGradientFill (body);
    fillCircle (g, c, 2.0f * r);

    g.setColour (juce::Colours::white.withAlpha (highlight));
    const float hw = 0.8f * r, hh = 0.55f * r;
    g.fillEllipse (c.x - 0.3f * r - hw * 0.5f, c.y - 0.42f * r - hh * 0.5f, hw, hh);
}

juce::Rectangle<float> hw::drawFace (juce::Graphics& g, juce::Rectangle<float> area, bool pressed)
{
    const float w = area.getWidth();
    // The 2 px held back at the bottom leave room for a pressed face, which moves down by 1.2 px.
    const float fh = juce::jmax (area.getHeight() - 2.0f, 0.0f);
    // The corner radius follows small keys and stops at 7: a 12 px high area has a 10 px face and
    // a radius of 4.2.
    const float k = juce::jmin (0.42f * fh, 7.0f);
    auto face = juce::Rectangle<float> (area.getX(), area.getY(), w, fh);
    if (pressed)
        face = face.translated (0.0f, 1.2f);
    else
    {
        // A wide faint shadow under a tighter dark one lifts the key; a pressed key has neither.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
        g.fillRoundedRectangle (face.translated (0.4f, 2.4f).expanded (0.8f), k + 1.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        g.fillRoundedRectangle (face.translated (0.2f, 1.2f), k);
    }

    g.setGradientFill (juce::ColourGradient (towardWhite (rubber, 0.22f), 0.0f, face.getY(),
                                             towardBlack (rubber, 0.35f), 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, k);

    // The dish is inset from the face after any shift, so a label printed in the returned area
    // moves with the pressed key.
    const float ix = juce::jmin (0.1f * w, 2.2f), iy = juce::jmin (0.14f * fh, 2.0f);
    const juce::Rectangle<float> inner (face.getX() + ix, face.getY() + iy,
                                        juce::jmax (w - 2.0f * ix, 0.0f), juce::jmax (fh - 2.0f * iy, 0.0f));
    // Dark at the top and lighter below, the reverse of the face's gradient, which makes the
    // middle look hollow.
    g.setGradientFill (juce::ColourGradient (towardBlack (rubber, pressed ? 0.4f : 0.3f), 0.0f, inner.getY(),
                                             towardWhite (rubber, pressed ? 0.04f : 0.1f), 0.0f, inner.getBottom(), false));
    g.fillRoundedRectangle (inner, juce::jmax (k - 1.5f, 1.0f));

    if (! pressed)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x29));
        g.drawLine (face.getX() + k, face.getY() + 0.6f, face.getX() + w - k, face.getY() + 0.6f, 0.8f);
    }

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xd9));
    g.drawRoundedRectangle (face.reduced (0.25f), k, 0.7f);
    return inner;
}

void hw::detail::drawBarLed (juce::Graphics& g, juce::Rectangle<float> area, bool lit, juce::Colour colour)
{
    juce::uint8 highlight = 0;
    if (lit)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 0x40));
        // The glow reaches 2 px past the sides and 1.5 px past the top and bottom, so neighbouring
        // lit segments blend together.
        g.fillRoundedRectangle (area.getX() - 2.0f, area.getY() - 1.5f, juce::jmax (area.getWidth() + 4.0f, 0.0f),
                                juce::jmax (area.getHeight() + 3.0f, 0.0f), 2.0f);
        g.setGradientFill (juce::ColourGradient (towardWhite (colour, 0.55f), area.getCentreX(), area.getCentreY(),
                                                 colour, area.getX(), area.getY(), true));
        highlight = 0x59;
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3d4047u), 0.0f, area.getY(),
                                                 juce::Colour (0xff24262bu), 0.0f, area.getBottom(), false));
        highlight = 0x12;
    }
    g.fillRoundedRectangle (area, 1.0f);

    // A segment 2 px wide or less has no room for the inset highlight, whose width would be zero
    // or negative.
    if (area.getX() + 1.0f < area.getRight() - 1.0f)
    {
        g.setColour (juce::Colours::white.withAlpha (highlight));
        // Truncating the top puts the 1 px line on a whole pixel when the origin is unscaled, so
        // it stays sharp at fractional segment heights.
        g.fillRect (area.getX() + 1.0f, std::trunc (area.getY()) + 1.0f, area.getWidth() - 2.0f, 1.0f);
    }
}

bool hw::detail::isLightCap (juce::Colour c)
{
    const float r = c.getFloatRed(), gr = c.getFloatGreen(), b = c.getFloatBlue();
    // The weights add up to 1, so a grey yields its own level. Pure green gives about 0.83 and
    // counts as light, pure blue about 0.26 and counts as dark.
    return std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b) > 0.5f;
}

void hw::detail::drawCap (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour c, bool hover)
{
    // Lightened before the brightness test, so a dark cap just below the threshold can take the
    // light shading while hovered.
    if (hover)
        c = towardWhite (c, 0.06f);
    const bool light = isLightCap (c);
    const auto pick = [light] (float dark, float lightValue) { return light ? lightValue : dark; };

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x24));
    // Three shrinking shadows overlap, so the darkness builds up towards the cap.
    g.fillRoundedRectangle (area.translated (2.5f, 6.2f).expanded (2.1f), 3.0f);
    g.fillRoundedRectangle (area.translated (2.0f, 4.8f).expanded (1.4f), 3.0f);
    g.fillRoundedRectangle (area.translated (1.5f, 3.4f).expanded (0.7f), 3.0f);

    g.setColour (towardBlack (c, pick (0.5f, 0.42f)));
    g.fillRoundedRectangle (area, 2.5f);

    // The upper face takes 58% of the height and the front gets what is left: a 34 px cap has a
    // 19.72 px face and an 11.28 px front.
    const float fx = area.getX() + 1.2f, fy = area.getY() + 1.0f;
    const float fw = juce::jmax (area.getWidth() - 2.4f, 0.0f), fh = juce::jmax (0.58f * area.getHeight(), 0.0f);
    g.setGradientFill (juce::ColourGradient (towardWhite (c, pick (0.32f, 0.55f)), fx, fy,
                                             towardWhite (c, pick (0.08f, 0.05f)), fx, fy + fh, false));
    g.fillRoundedRectangle (fx, fy, fw, fh, 2.0f);

    const float ly = fy + fh + 0.8f;
    const float frontH = juce::jmax (juce::jmax (area.getBottom() - ly, 0.0f) - 1.2f, 0.0f);
    // Both ends share the darker shade and the stop at 0.45 is lighter, so the front looks rounded
    // across its width.
    juce::ColourGradient front (towardBlack (c, pick (0.25f, 0.16f)), fx, 0.0f,
                                towardBlack (c, pick (0.25f, 0.16f)), fx + fw, 0.0f, false);
    front.addColour (0.45, towardWhite (c, pick (0.06f, 0.12f)));
    g.setGradientFill (front);
    g.fillRoundedRectangle (fx, ly, fw, frontH, 1.5f);

    // Drawn over the gap between the two faces to form the cap's edge.
    g.setColour (towardBlack (c, 0.55f).withAlpha ((juce::uint8) 0xe6));
    g.drawLine (fx, fy + fh + 0.4f, fx + fw, fy + fh + 0.4f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (light ? 0xcc : 0x40)));
    g.drawLine (fx + 2.0f, fy + 0.5f, fx + fw - 2.0f, fy + 0.5f, 0.9f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xa6));
    g.drawRoundedRectangle (area.reduced (0.25f), 2.5f, 0.7f);
}
