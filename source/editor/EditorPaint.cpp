// What the window draws behind its children: background, logo, section panels and
// captions, the rotary-speaker indicators and the keyboard-zone map.
#include "editor/CorradoEditor.h"

#include "editor/look/FlatColours.h"
#include "panel/stage/VavovPanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
using L = CorradoLookAndFeel;
using RectF = juce::Rectangle<float>;

// A parameter that was not found reads as 0, which the callers here take as switched off. Relaxed
// order is enough because each value is used by itself.
float rawValue (const std::atomic<float>* v) { return v != nullptr ? v->load (std::memory_order_relaxed) : 0.0f; }

void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title, juce::Colour titleColour)
{
    g.setColour (L::panel);
    g.fillRoundedRectangle (r.toFloat(), 6.0f);
    g.setColour (L::panelEdge);
    // A line one pixel wide is centred on its path, so the path lies half a pixel inside. For x 10
    // and width 100 it runs from 10.5 to 109.5 and the stroke fills 10 to 110, the panel's own
    // edges. Without the shift it would blur over two pixels.
    g.drawRoundedRectangle (RectF ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) juce::jmax (r.getWidth() - 1, 0),
                                   (float) juce::jmax (r.getHeight() - 1, 0)),
                            6.0f, 1.0f);
    g.setFont (look::font (12.0f, true));
    g.setColour (titleColour);
    g.drawText (title, RectF ((float) r.getX() + 10.0f, (float) r.getY(), (float) juce::jmax (r.getWidth() - 20, 0),
                              (float) juce::jmin (r.getHeight(), 26)),
                juce::Justification::centredLeft, true);
}
} // namespace

// With a panel, only the backdrop and the zone map are drawn and the rest is skipped. The flat
// window draws from back to front, so section panels come before what lies on them.
void CorradoEditor::paint (juce::Graphics& g)
{
    g.fillAll (L::background);

    if (panel != nullptr)
    {
        // Under the panel: a red backdrop behind the wheels and the keyboard.
        const int W = getWidth();
        const int H = getHeight();
        // The edge follows the window's width, not its height: 358 at 1600 wide, 179 at 800.
        const int top = juce::roundToInt (358.0f * (float) W / 1600.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (flatcolours::panelBackdropTop), 0.0f, (float) top,
                                                 juce::Colour (flatcolours::panelBackdropBottom), 0.0f, (float) H, false));
        g.fillRect (0, top, W, juce::jmax (H - top, 0));
        paintZoneMap (g);
        return;
    }

    const auto logoFont = look::font (26.0f, true);
    g.setFont (logoFont);
    g.setColour (L::accent);
    g.drawText ("TVL", RectF (14.0f, 4.0f, 200.0f, 30.0f), juce::Justification::centredLeft, true);
    // Measured with the bold font and its trailing space, so the second word starts one space
    // after the first. If that were 62 pixels, it would start at 76 with 138 left, and both words
    // end at 214 at the latest.
    const float firstWord = std::ceil (look::textWidth (logoFont, "TVL "));
    g.setFont (look::font (26.0f, false));
    g.setColour (L::text);
    g.drawText ("VAVOV", RectF (firstWord + 14.0f, 4.0f, juce::jmax (200.0f - firstWord, 0.0f), 30.0f),
                juce::Justification::centredLeft, true);

    g.setFont (look::font (11.5f, true));
    g.setColour (L::textDim);
    g.drawText ("DRONE PAD", droneLabelArea.toFloat(), juce::Justification::centredLeft, true);

    if (dragActive)
    {
        const auto hint = hintArea.toFloat();
        g.setColour (L::accent.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (hint, 5.0f);
        g.setColour (L::accent);
        g.drawRoundedRectangle (RectF (hint.getX() + 0.5f, hint.getY() + 0.5f, juce::jmax (hint.getWidth() - 1.0f, 0.0f),
                                       juce::jmax (hint.getHeight() - 1.0f, 0.0f)),
                                5.0f, 1.5f);
        g.setFont (look::font (12.0f, false));
        g.setColour (L::text);
        g.drawText ("Drop a piano (.npno), a Nord Sample (.nsmp) or a Nord bundle (.ns4pbundle...)",
                    RectF (hint.getX() + 10.0f, hint.getY(), juce::jmax (hint.getWidth() - 20.0f, 0.0f), hint.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    drawSectionPanel (g, organArea, "ORGAN", L::organ);
    drawSectionPanel (g, rotaryArea, "ROTARY SPEAKER", L::organ);
    drawSectionPanel (g, synthArea, "SYNTH", L::synth);

    // Drawn after the synth panel, whose fill would otherwise go over them. The text takes the top
    // 14 pixels of its rectangle and the line the one below.
    for (const auto& [r, caption] : synthCaptions)
    {
        g.setFont (look::font (10.5f, true));
        g.setColour (L::textDim.withAlpha ((juce::uint8) 0xcc));
        g.drawText (caption, RectF ((float) r.getX(), (float) r.getY(), (float) r.getWidth(), 14.0f),
                    juce::Justification::centredLeft, true);
        g.setColour (L::panelEdge);
        g.fillRect (r.getX(), r.getY() + 14, r.getWidth(), 1);
    }

    g.setFont (look::font (10.5f, true));
    g.setColour (L::textDim);
    // Five lines, counting the blank one, share 70 pixels, 14 for each.
    g.drawFittedText ("FILTER\nabove\n\nAMP\nbelow", { envNoteArea.getX(), envNoteArea.getY(), envNoteArea.getWidth(), 70 },
                      juce::Justification::centred, 5, 0.0f);

    drawSectionPanel (g, pianoArea, "PIANO", L::accent);
    drawSectionPanel (g, keyboardSectionArea, "KEYBOARD", L::text);
    drawSectionPanel (g, eqArea, "EQ", L::accent);
    drawSectionPanel (g, reverbArea, "REVERB", L::accent);
    drawSectionPanel (g, masterArea, "MASTER", L::accent);

    paintRotors (g);
    paintZoneMap (g);
}

void CorradoEditor::paintRotors (juce::Graphics& g)
{
    const bool on = rawValue (rotOnValue) > 0.5f;
    // One size serves both discs: the smaller of what the height leaves beside the label and what
    // half the width allows. An area of 200 by 100 gives the smaller of 78 and 92, so 78.
    const int d = juce::jmin (rotorArea.getHeight() - 22, rotorArea.getWidth() / 2 - 8);

    // The area is passed by value, so cutting the label off its bottom leaves the rest for
    // centring the disc and does not touch the caller's rectangle.
    auto drawRotor = [&] (juce::Rectangle<int> area, float angle, const juce::String& label, bool isHorn)
    {
        g.setFont (look::font (11.0f, true));
        g.setColour (L::textDim);
        g.drawText (label, area.removeFromBottom (juce::jmin (area.getHeight(), 18)).toFloat(), juce::Justification::centred, true);

        const float x = (float) (area.getX() + (area.getWidth() - d) / 2);
        const float y = (float) (area.getY() + (area.getHeight() - d) / 2);
        const float size = (float) d;
        g.setColour (juce::Colour (flatcolours::drawbarSlot));
        g.fillEllipse (x, y, size, size);
        g.setColour (L::panelEdge);
        g.drawEllipse (x, y, size, size, 1.0f);

        const float cx = x + size / 2.0f;
        const float cy = y + size / 2.0f;
        // The angle counts whole turns: 0.25 is a quarter turn, pointing right.
        const float a = angle * 6.2831855f;
        g.setColour (on ? L::organ : L::textDim);
        if (isHorn)
        {
            // Two horn mouths, opposite each other; angle 0 points up, angles grow clockwise.
            const float r = 0.42f * size;
            for (const float phi : { a, a + 3.1415927f })
            {
                // Sine goes to x and minus cosine to y because y grows downwards.
                const float ex = cx + r * std::sin (phi);
                const float ey = cy - r * std::cos (phi);
                g.drawLine (cx, cy, ex, ey, 4.0f);
                g.fillEllipse (ex - 4.5f, ey - 4.5f, 9.0f, 9.0f);
            }
        }
        else
        {
            juce::Path wedge;
            const float inset = 0.12f * size;
            const float side = juce::jmax (size - 0.24f * size, 0.0f);
            // Pie angles also start at the top and grow clockwise, so drum and horn turn the same
            // way. The wedge spans 1.2 radians, centred on the angle.
            wedge.addPieSegment (x + inset, y + inset, side, side, a - 0.6f, a + 0.6f, 0.0f);
            g.fillPath (wedge);
        }

        g.setColour (L::text);
        g.fillEllipse (cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    };

    auto area = rotorArea;
    // The horn's half is cut from a copy and the drum gets what remains, so an odd width gives the
    // drum the extra pixel.
    const auto hornArea = area.removeFromLeft (rotorArea.getWidth() / 2);
    drawRotor (hornArea, processorRef.hornAngle.load(), "HORN", true);
    drawRotor (area, processorRef.drumAngle.load(), "DRUM", false);
}

// Used by both skins. The whole area is filled first, so bars from an earlier state are gone
// before the new ones are drawn.
void CorradoEditor::paintZoneMap (juce::Graphics& g)
{
    const bool panelSkin = panel != nullptr;
    if (panelSkin)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (flatcolours::panelZoneTop), 0.0f, (float) zoneArea.getY(),
                                                 juce::Colour (flatcolours::panelZoneBottom), 0.0f,
                                                 (float) zoneArea.getBottom(), false));
        g.fillRect (zoneArea);
    }
    else
    {
        g.setColour (L::background);
        g.fillRect (zoneArea);
    }

    // Indices into layerValues: the section switches, the split point and the zones.
    enum { pianoOnAt = 0, organOnAt = 1, synthOnAt = 2, splitAt = 3, pianoZoneAt = 4, organZoneAt = 6, synthZoneAt = 8 };
    struct Row
    {
        // The zone index is that of the section's first layer; its other layers follow directly.
        // The section number is the one isLayerOn takes: 0 organ, 1 piano, 2 synth.
        int onAt, zoneAt, section;
        float offset;
        juce::Colour colour;
        int layers;
    };
    // Rows start 5 pixels apart and flat bars are 4 high, which leaves a gap of one. Layers of one
    // section share a row, so their bars may overlap.
    const Row rows[] = { { pianoOnAt, pianoZoneAt, 1, 1.0f, L::accent, 2 },
                         { organOnAt, organZoneAt, 0, 6.0f, L::organ, 2 },
                         { synthOnAt, synthZoneAt, 2, 11.0f, L::synth, 3 } };

    const int split = (int) rawValue (layerValues[splitAt]);
    const auto keys = keyboard.getBounds();
    auto keyX = [&] (int note) { return (float) keys.getX() + keyboard.getKeyStartPosition (note); };
    const float barHeight = panelSkin ? 1.5f : 4.0f;

    for (const auto& row : rows)
        for (int l = 0; l < row.layers; ++l)
        {
            // A bar needs both the layer's own switch and its section's switch on.
            if (! processorRef.isLayerOn (row.section, l) || rawValue (layerValues[row.onAt]) < 0.5f)
                continue;
            const int zone = (int) rawValue (layerValues[row.zoneAt + l]);
            // Zone 1 ends just below the split, zone 2 starts on it, and other values span keys 21
            // to 108. With the split at 60 they give 21 to 59 and 60 to 108. A split at 21 leaves
            // zone 1 no keys, so it gets no bar.
            const int first = zone == 2 ? split : 21;
            const int last = zone == 1 ? split - 1 : 108;
            if (last < first)
                continue;
            const float left = keyX (first);
            // A bar ends where the next key starts; after the last key there is none, so the
            // keyboard's edge is used.
            const float right = last >= 108 ? (float) keys.getRight() : keyX (last + 1);
            g.setColour (panelSkin ? row.colour.withAlpha ((juce::uint8) 0x73) : row.colour);
            // One pixel is taken off each end, so bars that meet at the split stay two pixels
            // apart.
            g.fillRoundedRectangle (left + 1.0f, (float) zoneArea.getY() + row.offset, right - left - 2.0f, barHeight, 2.0f);
        }
}
