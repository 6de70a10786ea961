// The section screen's two looks: the flat window's panel and the hardware panel's display.
#include "panel/screens/SectionScreen.h"

#include "panel/hw/Fonts.h"
#include "panel/screens/SectionScreenDetail.h"
#include "panel/screens/SectionScreenLook.h"

namespace
{
using namespace screenlook;

juce::Path triangle (float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    return p;
}

// A faint light across the top, as on glass.
void paintSheen (juce::Graphics& g, float left, float top, float right, float h)
{
    // The lower edge slants from half the height on the left to a fifth on the right. The gradient
    // fades over that same half height, so the light is faintest where the shape ends. Both looks
    // draw it last, over their text.
    juce::Path sheen;
    sheen.startNewSubPath (left, top);
    sheen.lineTo (right, top);
    sheen.lineTo (right, 0.2f * h);
    sheen.lineTo (left, 0.5f * h);
    sheen.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (sheenTop), 0.0f, 0.0f,
                                             juce::Colour (sheenBottom), 0.0f, 0.5f * h, false));
    g.fillPath (sheen);
}

// Keeps the filled part of a bar inside its track: 1.3 fills all of it, -0.2 none.
float clampedProgress (float p) { return juce::jmax (0.0f, juce::jmin (p, 1.0f)); }
} // namespace

void SectionScreen::paint (juce::Graphics& g)
{
    if (panelLook)
        paintDisplay (g);
    else
        paintFlat (g);
}

// Stacks three lines between 5 pixel margins: title, detail, status. Each takes its height from
// what the ones above leave, so a low screen shrinks the status first, then the detail, and no
// height goes below zero.
void SectionScreen::paintFlat (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float W = (float) w, H = (float) h;
    const int d = sectionscreen::zoneWidth (w);
    // The arrows use the clamped width so that they stay inside a very narrow screen; the text
    // margin below uses the unclamped one, which leaves the text no width there.
    const int dc = juce::jmin (d, w);

    g.setColour (juce::Colour (screenBg));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 5.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0x73));
    // The half pixel inset centres the one pixel stroke inside the bounds, where it is not cut
    // off.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f), 5.0f, 1.0f);

    for (const int side : { -1, 1 })
    {
        const int zx = side < 0 ? 0 : w - dc;
        const bool hovered = hover == side;
        if (hovered)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 0x1f));
            g.fillRect ((float) (zx + 2), 2.0f, (float) juce::jmax (dc - 4, 0), (float) juce::jmax (h - 4, 0));
        }
        const float cx = (float) (zx + dc / 2), cy = (float) (h / 2);
        g.setColour (hovered ? colour : colour.withAlpha ((juce::uint8) 0x8c));
        if (side < 0)
            g.fillPath (triangle (cx + 4, cy - 6, cx + 4, cy + 6, cx - 4, cy));
        else
            g.fillPath (triangle (cx - 4, cy - 6, cx - 4, cy + 6, cx + 4, cy));
    }

    // The separators stop 6 pixels short of the top and bottom, so a screen of 12 pixels or less
    // has no room for them.
    if (h > 12)
    {
        g.setColour (juce::Colour (edge));
        g.fillRect (dc, 6, 1, h - 12);
        g.fillRect (w - dc - 1, 6, 1, h - 12);
    }

    const int m = d + (w >= 180 ? 4 : 0);
    int x0 = m + 4;
    // Takes off both margins and the 4 pixels of padding on each side that x0 begins with.
    const int tw = juce::jmax (0, w - 2 * m - 8);
    const int ah = juce::jmax (h - 10, 0);
    const bool tall = h - 10 >= 60;
    const int th = juce::jmin (ah, tall ? 26 : 21);

    int titleWidth = tw;
    if (content.layerOff)
    {
        // The badge is 30 wide even where the line is not: with tw = 20, b is 20 and the badge
        // starts 5 pixels left of x0, centred over the line. With tw = 100 it starts at x0 + 70
        // and leaves the title 66.
        const int b = juce::jmin (tw, 30);
        const juce::Rectangle<int> badge (x0 + tw - b - (30 - b) / 2, 5 + (th - 15) / 2, 30, 15);
        g.setColour (juce::Colour (edge));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (juce::Colour (dimText));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText ("OFF", badge, juce::Justification::centred, false);
        titleWidth = tw - b;
        titleWidth -= juce::jmin (4, titleWidth);
    }

    g.setColour (content.nothingLoaded || content.layerOff ? juce::Colour (dimText) : colour);
    g.setFont (juce::Font (tall ? 19.0f : 16.0f, juce::Font::bold));
    g.drawFittedText (content.title, juce::Rectangle<int> (x0, 5, titleWidth, th), juce::Justification::centredLeft, 1, 0.8f);

    const int dh = juce::jmin (ah - th, 16);
    g.setColour (juce::Colour (detailText));
    g.setFont (juce::Font (12.0f));
    g.drawText (content.detail, juce::Rectangle<int> (x0, 5 + th, tw, dh), juce::Justification::centredLeft, true);

    const int lh = juce::jmin (ah - th - dh, 15);
    // The status line sits at the bottom, so spare height falls above it. With h = 80 the detail
    // ends at 47 and the status starts at 60; with h = 60 both meet at 42.
    const int y3 = 5 + ah - lh;
    int width = tw;
    // Set before the counter because its width is measured in the current font; the message is
    // drawn in it too.
    g.setFont (juce::Font (11.0f));
    if (itemsValid && ! items.empty())
    {
        // Wider than 46 when the count needs it ("6668 / 10000"): shown whole.
        const auto counter = sectionscreen::counterText (currentIndex(), items.size(), " / ");
        const int cw = sectionscreen::counterWidth (counter, g.getCurrentFont(), 46, width);
        g.setColour (juce::Colour (dimText));
        g.drawText (counter, juce::Rectangle<int> (x0 + width - cw, y3, cw, lh), juce::Justification::centredRight, true);
        // The bar and the message share what the counter leaves, so neither runs under it.
        width -= cw;
    }
    if (content.loading)
    {
        // The bar comes first and the message gets the rest after a gap of up to 8: a width of 200
        // gives 140 for the bar and 52 for the message, while 143 leaves the message nothing. x0
        // moves here, so whatever starts at the left edge must be drawn earlier.
        const int rw = juce::jmin (width, 140);
        const int rest = width - rw;
        const float barY = (float) (y3 + (lh - 5) / 2);
        g.setColour (juce::Colour (edge));
        g.fillRoundedRectangle ((float) x0, barY, (float) rw, 5.0f, 2.5f);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) x0, barY, clampedProgress (content.progress) * (float) rw, 5.0f, 2.5f);
        x0 += rw + juce::jmin (rest, 8);
        width = rest - juce::jmin (rest, 8);
    }
    g.setColour (juce::Colour (content.failed ? errorText : dimText));
    g.drawText (content.message, juce::Rectangle<int> (x0, y3, width, lh), juce::Justification::centredLeft, true);

    paintSheen (g, 2.0f, 1.0f, W - 2.0f, H);
}

void SectionScreen::paintDisplay (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float W = (float) w, H = (float) h;
    const int d = sectionscreen::zoneWidth (w);
    const auto litColour = juce::Colour (lit), unlitColour = juce::Colour (unlit);

    g.setColour (juce::Colour (displayBg));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 2.0f);

    const float a = (float) (d - 6);
    // The middle of the area below the header band, which ends at 16, and above the 4 pixel bottom
    // margin: (16 + H - 4) / 2.
    const float cy = H / 2.0f + 6.0f;
    const float lx = 2.0f + 0.6f * a, rx = W - 2.0f - 0.6f * a;
    g.setColour (hover == -1 ? litColour : unlitColour);
    g.fillPath (triangle (lx + 3, cy - 4, lx + 3, cy + 4, lx - 3, cy));
    g.setColour (hover == 1 ? litColour : unlitColour);
    g.fillPath (triangle (rx - 3, cy - 4, rx - 3, cy + 4, rx + 3, cy));

    const int iw = juce::jmax (w - 8, 0), ih = juce::jmax (h - 8, 0);
    const int bh = juce::jmin (ih, 12);
    g.setColour (content.layerOff ? unlitColour : litColour);
    g.fillRect (4, 4, iw, bh);

    const auto dot = sectionscreen::middleDot();
    // A detail such as "Grand · Soft" gives the header "GRAND" and the status line "Soft". With no
    // dot the header reads "SELECT" and the whole detail goes to the status line.
    const bool split = content.detail.contains (dot);
    const auto header = split ? content.detail.upToFirstOccurrenceOf (dot, false, false).trim().toUpperCase()
                              : juce::String ("SELECT");
    juce::String right;
    if (content.layerOff)
        right = "OFF";
    else if (itemsValid && ! items.empty())
        right = sectionscreen::counterText (currentIndex(), items.size(), "/");
    g.setColour (juce::Colour (headerText));
    // Must be set before the count's width is measured below, which uses the current font.
    g.setFont (fonts::mono (true, 8.5f));
    g.drawText (right, juce::Rectangle<int> (7, 4, juce::jmax (iw - 6, 0), bh), juce::Justification::centredRight, true);
    // A long count ("6668/10000") keeps the header from running into it.
    const int rightWidth = sectionscreen::counterWidth (right, g.getCurrentFont(), 30, iw - 6);
    // Leaves at least 40 pixels for the count, more when it is wider: with iw = 200 and a count 55
    // wide the header gets 135, not 160. The outer limit stops a narrow band from giving a
    // negative width.
    g.drawFittedText (header, juce::Rectangle<int> (7, 4, juce::jmax (juce::jmin (iw - 40, iw - 10 - rightWidth), 0), bh),
                      juce::Justification::centredLeft, 1, 0.8f);

    // Comes to w - 2 * d, so the text starting at d ends where the right arrow zone begins.
    const int bw = juce::jmax (0, iw - 2 * (d - 6) - 4);
    const int rem = juce::jmax (ih - bh, 0);
    const int gap = juce::jmin (rem, 3);
    const int y = 4 + bh + gap;
    const int nh = juce::jmin (rem - gap, 17);
    g.setColour (content.nothingLoaded || content.layerOff ? unlitColour : litColour);
    g.setFont (fonts::mono (true, 12.5f));
    g.drawFittedText (content.title, juce::Rectangle<int> (d, y, bw, nh), juce::Justification::centredLeft, 1, 0.6f);

    const int y2 = y + nh;
    const int ln = juce::jmin (rem - gap - nh, 14);
    // The bar takes the place of the status text, so a message or a failure is not seen in this
    // look until loading ends.
    if (content.loading)
    {
        const float barY = (float) (y2 + (ln - 6) / 2);
        g.setColour (litColour);
        g.drawRect ((float) d, barY, (float) bw, 6.0f, 1.0f);
        // Inset 2 pixels from the outline on each side, hence bw - 4, which is negative on a very
        // narrow screen and then draws nothing.
        g.fillRect ((float) (d + 2), barY + 2.0f, juce::jmax (0.0f, clampedProgress (content.progress) * (float) (bw - 4)), 2.0f);
    }
    else
    {
        juce::String status;
        // A failure comes first and keeps its "!" even with an empty message; the detail shows
        // only when there is no message.
        if (content.failed)
            status = "! " + content.message;
        else if (content.message.isNotEmpty())
            status = content.message;
        else
            status = split ? content.detail.fromFirstOccurrenceOf (dot, false, false).trim() : content.detail;
        g.setColour (content.failed ? litColour : unlitColour);
        g.setFont (fonts::mono (false, 8.5f));
        g.drawFittedText (status, juce::Rectangle<int> (d, y2, bw, ln), juce::Justification::centredLeft, 1, 0.7f);
    }

    paintSheen (g, 0.0f, 0.0f, W, H);
}
