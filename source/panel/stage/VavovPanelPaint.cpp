// The panel's painting: the cached cabinet and plates, then legends, displays and rotors.
#include "panel/stage/VavovPanel.h"

#include "engines/synth/SynthEngine.h"
#include "panel/hw/Fonts.h"
#include "panel/hw/HwLook.h"
#include "panel/screens/SectionScreen.h"
#include "panel/stage/VavovPanelDetail.h"
#include "panel/stage/VavovPanelLook.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

#include <cmath>

using vavovpanel::detail::drawGlass;
using vavovpanel::detail::oledFont;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The cast picks the overload that takes a byte from 0 to 255; the float overload expects 0 to 1.
// An alpha of 0x80 is about half opaque.
juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}

juce::Colour black (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8) alpha);
}

// Negative sizes count as none.
juce::Rectangle<float> box (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}

void verticalFill (juce::Graphics& g, juce::Colour top, float y0, juce::Colour bottom, float y1)
{
    // Both x values are 0, so the colour changes with height only. The gradient stays set for
    // whatever the caller fills next.
    g.setGradientFill ({ top, 0.0f, y0, bottom, 0.0f, y1, false });
}

void line (juce::Graphics& g, float x0, float y0, float x1, float y1, float thickness)
{
    g.drawLine (x0, y0, x1, y1, thickness);
}

float valueOf (CorradoProcessor& p, const juce::String& id)
{
    const auto* raw = p.apvts.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

// Paints from back to front: rim, face, edge lines, then the header band. Each later shape covers
// part of the one before it, so the order makes the visible edges.
void drawPlate (juce::Graphics& g, const VavovPanel::Plate& plate)
{
    const auto b = plate.bounds.toFloat();
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // Reaches 2 units past the plate on each side. The face covers the middle and leaves a dark
    // rim.
    g.setColour (black (0x80));
    g.fillRoundedRectangle (box (x - 2, y - 2, w + 4, h + 4), 6.0f);
    g.setColour (white (0x29));
    g.drawRoundedRectangle (box (x - 2.5f, y - 1.7f, w + 5, h + 5), 6.5f, 0.8f);
    verticalFill (g, hw::plate, y, hw::plateLow, y + h);
    g.fillRoundedRectangle (b, 4.0f);
    g.setColour (white (0x24));
    // A light line under the top edge and a dark one above the bottom edge make the plate look
    // raised.
    line (g, x + 4, y + 0.7f, x + w - 4, y + 0.7f, 1.0f);
    g.setColour (black (0x73));
    line (g, x + 4, y + h - 0.7f, x + w - 4, y + h - 0.7f, 1.0f);
    g.setColour (hw::plateEdge);
    g.drawRoundedRectangle (box (x + 0.2f, y + 0.2f, w - 0.4f, h - 0.4f), 4.0f, 0.7f);
    g.setColour (hw::outline.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (box (x + 3, y + 3, w - 6, h - 6), 3.0f, 0.6f);
    if (plate.title.isEmpty())
        return;
    // The band runs from 3 to 23 units below the plate's top. The paint method tests its titles
    // against this same area, so the two must change together.
    g.setGradientFill ({ hw::headerTop, x + 3, y + 3, hw::headerLow, x + 3, y + 23, false });
    g.fillRoundedRectangle (box (x + 3, y + 3, w - 6, 20), 2.5f);
    g.setColour (white (0x99));
    line (g, x + 6, y + 3.6f, x + w - 6, y + 3.6f, 0.8f);
    g.setColour (black (0x66));
    line (g, x + 5, y + 23.4f, x + w - 5, y + 23.4f, 0.8f);
}

void drawBezel (juce::Graphics& g, juce::Rectangle<float> window)
{
    const auto b = window.expanded (4.0f);
    g.setColour (white (0x1f));
    // The light shape reaches 1.8 units below the bezel but not above it, so after the bezel is
    // filled a thin highlight remains along the bottom and sides.
    g.fillRoundedRectangle (box (b.getX() - 0.8f, b.getY() + 0.2f, b.getWidth() + 1.6f, b.getHeight() + 1.6f), 5.0f);
    verticalFill (g, vavovlook::bezelTop, b.getY(), vavovlook::bezelBottom, b.getBottom());
    g.fillRoundedRectangle (b, 4.5f);
}
} // namespace

// Draws in design units, 1600 wide, into a context that the paint method has already scaled. The
// result is cached until the scale changes, so nothing that follows a parameter or the loaded
// program belongs here.
void VavovPanel::drawStaticLayer (juce::Graphics& g)
{
    // The cabinet, its grain, sheen and edges.
    juce::ColourGradient cabinet (hw::cabinet.brighter (0.12f), 0.0f, 0.0f, hw::cabinetDark, 0.0f, 330.0f, false);
    cabinet.addColour (0.12, hw::cabinet.brighter (0.05f));
    cabinet.addColour (0.6, hw::cabinet.darker (0.08f));
    g.setGradientFill (cabinet);
    g.fillRect (0.0f, 0.0f, 1600.0f, 330.0f);

    // At half scale the 256-pixel tile covers 128 units and repeats across the cabinet. The next
    // fill lays it over the gradient, so it must follow the cabinet colours.
    g.setFillType (juce::FillType (vavovpanel::detail::makeGrainTile(), juce::AffineTransform::scale (0.5f)));
    g.fillRect (0.0f, 0.0f, 1600.0f, 330.0f);

    // Clear at both ends and strongest at 35 percent of the way from 6 to 90, at about 35 units,
    // which gives a soft band without a hard edge.
    juce::ColourGradient sheen (white (0), 0.0f, 6.0f, white (0), 0.0f, 90.0f, false);
    sheen.addColour (0.35, white (0x12));
    g.setGradientFill (sheen);
    g.fillRect (0.0f, 0.0f, 1600.0f, 90.0f);

    verticalFill (g, white (0x66), 0.0f, white (0), 7.0f);
    g.fillRect (0.0f, 0.0f, 1600.0f, 7.0f);
    g.setColour (black (0x59));
    g.fillRect (0.0f, 0.0f, 1600.0f, 1.0f);
    // The darkening of the bottom, left and right edges starts fully clear on the inner side, so
    // it blends into the cabinet. The strips are 12 units high and 10 wide.
    verticalFill (g, black (0), 318.0f, black (0x59), 330.0f);
    g.fillRect (0.0f, 318.0f, 1600.0f, 12.0f);
    g.setGradientFill ({ black (0x4c), 0.0f, 0.0f, black (0), 10.0f, 0.0f, false });
    g.fillRect (0.0f, 0.0f, 10.0f, 330.0f);
    g.setGradientFill ({ black (0), 1590.0f, 0.0f, black (0x4c), 1600.0f, 0.0f, false });
    g.fillRect (1590.0f, 0.0f, 10.0f, 330.0f);

    // Plates go down before the boxes, which are drawn on top of them.
    for (const auto& plate : plates)
        drawPlate (g, plate);

    for (const auto& s : subs)
    {
        const auto b = s.bounds.toFloat();
        const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
        // The box's title is the legend one unit below its top edge, as wide as the box.
        const Print* label = nullptr;
        for (const auto& p : prints)
            if (p.bounds.getX() == s.bounds.getX() && p.bounds.getY() == s.bounds.getY() + 1
                && p.bounds.getWidth() == s.bounds.getWidth())
                label = &p;
        // Measured in the legend's own font and rounded up so the space behind it is not narrower
        // than the text. Without a legend the width is 0 and no space is made.
        const float tw = label != nullptr ? std::ceil (hw::labelFont (label->size).getStringWidthFloat (label->text)) : 0.0f;
        if (s.light)
        {
            g.setColour (black (0x59));
            g.fillRoundedRectangle (box (x - 0.5f, y + 0.5f, w + 1, h + 1), 3.5f);
            verticalFill (g, hw::sub, y, hw::subLow, y + h);
            g.fillRoundedRectangle (b, 3.0f);
            g.setColour (white (0x8c));
            line (g, x + 3, y + 0.8f, x + w - 3, y + 0.8f, 0.8f);
            if (label != nullptr)
            {
                g.setColour (hw::plate);
                // The dark patch is centred with 6 units to spare on each side of the text. In a
                // box 100 wide, a title of 30 gives a patch 42 wide, starting 29 from the left.
                g.fillRoundedRectangle (box (x + w / 2 - (tw + 12) / 2, y + 1.5f, tw + 12, 11), 2.0f);
            }
        }
        else
        {
            g.setColour (hw::outline.withAlpha ((juce::uint8) 0xe6));
            // The outline starts 5.5 units down so that its top line runs through the title's
            // height. The gap filled below, from 3.5 to 7.5, then covers that line.
            g.drawRoundedRectangle (box (x, y + 5.5f, w, h - 5.5f), 4.0f, 1.0f);
            if (label != nullptr && ! plates.empty())
            {
                // A gap in the top line for the title, in the plate's own shading.
                const auto first = plates.front().bounds.toFloat();
                // The gradient spans the first plate's full height, so the gap has the colour
                // found at the same height on that plate. A plate with another top or height would
                // shade differently.
                verticalFill (g, hw::plate, first.getY(), hw::plateLow, first.getBottom());
                g.fillRect (box (x + w / 2 - (tw + 8) / 2, y + 3.5f, tw + 8, 4));
            }
        }
    }

    // Only the frames are cached. The windows are filled on every paint, and the split display
    // must be reduced by the same 2 and 3 units there to fit its frame.
    drawBezel (g, programDisplay.toFloat());
    drawBezel (g, splitDisplay.toFloat().reduced (2.0f, 3.0f));
    drawBezel (g, tempoDisplay.toFloat());

    for (auto* screen : { organScreen, pianoScreen, synthScreen })
    {
        if (screen == nullptr)
            continue;
        // The frame extends 3 units beyond the screen component on each side.
        const auto c = screen->getBounds().toFloat().expanded (3.0f);
        g.setColour (white (0x1f));
        g.fillRoundedRectangle (box (c.getX() - 0.8f, c.getY() + 0.2f, c.getWidth() + 1.6f, c.getHeight() + 1.6f), 7.0f);
        g.setColour (vavovlook::bezelTop);
        g.fillRoundedRectangle (c, 7.0f);
    }

    const auto strip = bottomStrip.toFloat();
    verticalFill (g, vavovlook::stripTop, strip.getY(), vavovlook::stripBottom, strip.getBottom());
    g.fillRect (strip);
    g.setColour (white (0x14));
    g.fillRect (0.0f, strip.getY(), 1600.0f, 1.0f);
}

void VavovPanel::paint (juce::Graphics& g)
{
    // The cache is drawn at device resolution to stay sharp: a scale of 1.5 gives an image of 2400
    // x 537 pixels.
    const float scale = vavovpanel::detail::cacheScaleFor (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (vavovpanel::detail::cacheIsStale (backgroundCache, cacheScale, scale))
    {
        // Must be recorded along with the new image; otherwise later paints would find the cache
        // stale and draw it again.
        cacheScale = scale;
        backgroundCache = juce::Image (juce::Image::ARGB, juce::roundToInt (1600.0f * scale),
                                       juce::roundToInt (358.0f * scale), true);
        juce::Graphics cache (backgroundCache);
        cache.addTransform (juce::AffineTransform::scale (scale));
        drawStaticLayer (cache);
    }
    // Stretches the image to the component by their real sizes, which also absorbs the rounding of
    // the image size and the limits on the scale. An image 2400 wide on a panel 1600 wide is drawn
    // at two thirds.
    g.drawImageTransformed (backgroundCache,
                            juce::AffineTransform::scale ((float) getWidth() / (float) backgroundCache.getWidth(),
                                                          (float) getHeight() / (float) backgroundCache.getHeight()));

    for (const auto& plate : plates)
    {
        if (plate.title.isEmpty())
            continue;
        const auto b = plate.bounds;
        // Skips titles outside the area being repainted, so a small repaint, such as one display,
        // does not lay out all the text.
        if (! g.clipRegionIntersects ({ b.getX() + 3, b.getY() + 3, b.getWidth() - 6, 20 }))
            continue;
        // Plates under 100 wide get a smaller title and a shorter line. The subtitle follows from
        // it, starting 15 units below the plate's top instead of 17.
        const bool narrow = b.getWidth() < 100;
        const int lineHeight = narrow ? 12 : 14;
        g.setColour (hw::printDark);
        g.setFont (fonts::sans (fonts::Sans::Bold, narrow ? 9.5f : 12.5f).withHorizontalScale (1.32f));
        g.drawFittedText (plate.title, b.getX() + 9, b.getY() + 4, b.getWidth() - 18, lineHeight,
                          juce::Justification::centredLeft, 1, 0.6f);
        g.setFont (fonts::sans (fonts::Sans::CondensedBold, 6.5f));
        g.drawText (plate.subtitle, b.getX() + 9, b.getY() + 3 + lineHeight, b.getWidth() - 18, 7,
                    juce::Justification::centredLeft, true);
    }

    for (const auto& p : prints)
    {
        // The margin of 2 units also catches legends whose glyphs reach slightly outside their
        // bounds.
        if (p.text.isEmpty() || ! g.clipRegionIntersects (p.bounds.expanded (2)))
            continue;
        g.setColour (p.dark ? hw::printDark : hw::printLight);
        g.setFont (fonts::covering (hw::labelFont (p.size), p.text));
        g.drawFittedText (p.text, p.bounds.getX(), p.bounds.getY() + (p.subTitle ? 1 : 0), p.bounds.getWidth(),
                          p.bounds.getHeight(), juce::Justification (p.justification), 1, 0.8f);
    }

    if (g.clipRegionIntersects ({ 1380, 1, 212, 20 }))
    {
        g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 18.0f, juce::Font::bold));
        // The dark copy lies 2 units below the white one and is drawn first, so it shows as a
        // shadow.
        g.setColour (black (0x59));
        g.drawFittedText ("Tavolin", 1380, 3, 120, 20, juce::Justification::centredLeft, 1, 0.7f);
        g.setColour (juce::Colours::white);
        g.drawFittedText ("Tavolin", 1380, 1, 120, 20, juce::Justification::centredLeft, 1, 0.7f);
        g.setColour (white (0xcc));
        g.setFont (hw::labelFont (8.5f));
        g.drawText ("by QUILLON", 1450, 6, 140, 12, juce::Justification::centredRight, false);
    }

    // One read of the song list for this paint; everything below indexes only this copy.
    const auto songs = SongStore::load();
    // A local view made from this same copy, so its index fits the songs passed on below. The
    // stored songView may come from an earlier load.
    const auto view = readSongs (songs);

    if (g.clipRegionIntersects (programDisplay))
        paintProgramDisplay (g, songs, view);

    if (g.clipRegionIntersects (pageCaption))
    {
        g.setColour (hw::printLight);
        g.setFont (hw::labelFont (8.0f));
        g.drawText (vavovpanel::detail::pageCaptionText (view.list, songPage, shownBank, shownPage), pageCaption,
                    juce::Justification::centred, false);
    }

    if (g.clipRegionIntersects (splitDisplay))
    {
        const auto inner = splitDisplay.toFloat().reduced (2.0f, 3.0f);
        g.setColour (vavovlook::displayGlass);
        g.fillRoundedRectangle (inner, 2.0f);
        g.setColour (hw::oledText);
        g.setFont (oledFont (13.0f, true));
        // The cast drops any fraction, so 60.0 shows as key 60.
        g.drawText (vavovpanel::detail::noteName ((int) valueOf (processor, "split")), splitDisplay,
                    juce::Justification::centred, false);
        drawGlass (g, inner);
    }

    if (g.clipRegionIntersects (tempoDisplay))
    {
        const auto r = tempoDisplay;
        g.setColour (vavovlook::displayGlass);
        g.fillRoundedRectangle (r.toFloat(), 2.0f);
        g.setColour (hw::oledText);
        g.setFont (oledFont (14.0f, true));
        const bool following = processor.followingHost.load();
        const auto number = vavovpanel::detail::tempoNumber (processor.currentBpm.load());
        // While the host's tempo is followed, 14 units on the right are kept free and the number
        // is centred in the rest. The badge begins 15 units from the right edge and is 12 wide.
        g.drawText (number, following ? r.withTrimmedRight (14) : r, juce::Justification::centred, false);
        if (following)
        {
            const juce::Rectangle<float> badge ((float) r.getRight() - 15.0f, (float) r.getY() + (float) r.getHeight() / 2.0f - 5.0f,
                                                12.0f, 10.0f);
            g.setColour (hw::oledText);
            g.fillRect (badge);
            g.setColour (juce::Colours::black);
            g.setFont (oledFont (7.0f, true));
            g.drawText ("D", badge, juce::Justification::centred, false);
        }
    }

    if (g.clipRegionIntersects (editingHeader))
    {
        // Entries 1 and 2 of focusedLayer are the piano and synth layers. The organ has a single
        // effect set, so its layer is not needed.
        const int set = vavovpanel::detail::editedSet (processor.fxFocus.load(), processor.focusedLayer[1].load(),
                                                       processor.focusedLayer[2].load());
        g.setColour (hw::printDark);
        g.setFont (hw::labelFont (5.8f));
        g.drawText (vavovpanel::detail::editingText (set), editingHeader, juce::Justification::centredLeft, true);
    }

    if (g.clipRegionIntersects (rotorDisplay))
    {
        const bool on = valueOf (processor, "rotOn") > 0.5f;
        const auto r = rotorDisplay.toFloat();
        // The half is taken in whole units and the drum gets the remainder: a height of 61 gives
        // the horn 30 and the drum 31.
        const float top = std::min (r.getHeight(), (float) (rotorDisplay.getHeight() / 2));
        paintRotors (g, r.withHeight (top), processor.hornAngle.load(), "HORN", true, on);
        paintRotors (g, { r.getX(), r.getY() + top, r.getWidth(), r.getHeight() - top }, processor.drumAngle.load(), "DRUM",
                     false, on);
    }
}

// The view must have been made from these same songs, because its index is used here without
// another range test.
void VavovPanel::paintProgramDisplay (juce::Graphics& g, const std::vector<Song>& songs, const SongView& view)
{
    const auto r = programDisplay.toFloat();
    g.setColour (vavovlook::displayGlass);
    g.fillRoundedRectangle (r, 2.0f);
    // Leaves 4 units free on each side. The limits at 0 keep a very small display from producing
    // negative sizes further down.
    const float iw = std::max (r.getWidth() - 8.0f, 0.0f);
    const float ih = std::max (r.getHeight() - 8.0f, 0.0f);
    const float hh = std::min (ih, 14.0f);
    const float x = r.getX() + 4.0f;

    g.setColour (hw::oledText);
    g.fillRect (x, r.getY() + 4.0f, iw, hh);
    g.setColour (juce::Colours::black);
    g.setFont (oledFont (9.5f, true));
    // The song's tag and name appear only when the list is active and its current song still
    // matches the loaded program. Otherwise the program's location and name are shown.
    const bool hasSong = view.list && view.index >= 0;
    const auto tag = hasSong ? vavovpanel::detail::songTag (view.index) : processor.currentLocation.label();
    g.drawText (tag, box (r.getX() + 7.0f, r.getY() + 4.0f, iw - 6.0f, hh), juce::Justification::centredLeft, false);
    // The song is indexed only when there is one; an index of -1 must not reach the list.
    const auto name = vavovpanel::detail::headerName (hasSong, hasSong ? songs[(size_t) view.index].name : juce::String(),
                                                      processor.programName, processor.programStored,
                                                      processor.programEdited.load(), processor.slotUnreadable);
    g.drawFittedText (name, box (r.getX() + 37.0f, r.getY() + 4.0f, iw - 36.0f, hh).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.7f);

    static const char* const models[] = { "B3", "B3 Bass", "Vox", "Farfisa", "Pipe 1", "Pipe 2" };
    // The parameter is held to the six names, so an unexpected value cannot index past them.
    const int model = juce::jlimit (0, 5, (int) valueOf (processor, processor.focusedId ("organModel")));
    auto piano = processor.getStatus().name;
    juce::String synthName;
    // Wave 6 takes its name from the focused layer's sample status, while the other waves have
    // fixed names from the synth engine.
    if ((int) valueOf (processor, processor.focusedId ("wave")) == 6)
    {
        const int layer = juce::jlimit (0, 2, processor.focusedLayer[2].load());
        // Held just long enough to copy the name, and released at the end of this block before any
        // of the rows are drawn.
        const juce::ScopedLock lock (processor.pathsLock);
        synthName = processor.sampleStatus[(size_t) layer].name;
    }
    else
    {
        synthName = synth::waveName ((int) valueOf (processor, processor.focusedId ("wave")));
    }

    // The row's switch is read by onId as it stands, while zoneId is a base id that goes through
    // focusedId to reach the focused layer.
    struct Line
    {
        const char* tag;
        const char* onId;
        const char* zoneId;
        juce::String name;
    };
    const Line lines[] = {
        { "ORG", "organOn", "organZone", models[model] },
        { "PNO", "pianoOn", "pianoZone", piano.isEmpty() ? juce::String ("-") : piano },
        { "SYN", "synthOn", "synthZone", synthName.isEmpty() ? juce::String ("-") : synthName },
    };

    // The gap cannot exceed what is left under the header. A display 66 high leaves 58 inside;
    // minus 14 for the header and 2 for the gap, that is 42, or three rows of 14.
    const float gap = std::min (2.0f, ih - hh);
    float y = r.getY() + 4.0f + hh + gap;
    float left = std::max (ih - hh - gap, 0.0f);
    for (const auto& l : lines)
    {
        // Rows take up to 14 units from the top down, so on a low display the last ones shrink,
        // down to zero height.
        const float rh = std::min (left, 14.0f);
        left -= rh;
        const bool on = valueOf (processor, l.onId) > 0.5f;
        const auto colour = on ? hw::oledText : hw::oledText.withAlpha ((juce::uint8) 0x4c);
        const float cell = std::min (iw, 22.0f);
        const auto tagBox = juce::Rectangle<float> (22.0f, 11.0f).withCentre ({ x + cell / 2.0f, y + rh / 2.0f });
        g.setFont (oledFont (7.5f, true));
        // An active section has its tag in black on a filled box. An inactive one has only an
        // outline, and its text is drawn in the same dimmed colour.
        if (on)
        {
            g.setColour (hw::oledText);
            g.fillRect (tagBox);
            g.setColour (juce::Colours::black);
        }
        else
        {
            g.setColour (colour);
            g.drawRect (tagBox, 1.0f);
        }
        g.drawText (l.tag, tagBox, juce::Justification::centred, false);

        g.setColour (colour);
        const float gx = std::min (iw - cell, 4.0f);
        const float width = std::max (iw - cell - gx, 0.0f);
        const int zone = (int) valueOf (processor, processor.focusedId (l.zoneId));
        // Zone 0 shows no mark, 1 shows "LO" and any other value "UP". A section that is off shows
        // none either.
        if (on && zone != 0)
        {
            const float zw = std::min (width, 13.0f);
            g.setFont (oledFont (7.5f, false));
            g.drawText (zone == 1 ? "LO" : "UP", box (x + iw - zw, y, zw, rh), juce::Justification::centredRight, false);
        }
        g.setFont (oledFont (9.5f, false));
        g.drawFittedText (l.name, box (x + cell + gx, y, width, rh).toNearestInt(), juce::Justification::centredLeft, 1, 0.6f);
        y += rh;
    }
    // Comes last so that the reflection lies over the text.
    drawGlass (g, r);
}

void VavovPanel::paintRotors (juce::Graphics& g, juce::Rectangle<float> area, float turns, const juce::String& label,
                              bool horn, bool on)
{
    // The label takes up to 11 units at the bottom, and the disc is centred in what remains above
    // it.
    const float lh = std::min (area.getHeight(), 11.0f);
    g.setColour (hw::printLight);
    g.setFont (hw::labelFont (7.5f));
    g.drawText (label, box (area.getX(), area.getBottom() - lh, area.getWidth(), lh), juce::Justification::centred, false);

    const auto disc = juce::Rectangle<float> (36.0f, 36.0f).withCentre (area.withTrimmedBottom (lh).getCentre());
    g.setColour (hw::oled);
    g.fillEllipse (disc);
    const auto c = disc.getCentre();

    g.setColour (on ? hw::ledRed : hw::ledOffCol.brighter (0.4f));
    // One whole turn is 1.0, measured clockwise from the top. At 0.25 the sine is 1 and the cosine
    // 0, so the first horn arm points right.
    const float a = turns * 2.0f * pi;
    if (horn)
    {
        line (g, c.x, c.y, c.x + 15.0f * std::sin (a), c.y - 15.0f * std::cos (a), 3.0f);
        // The second arm is half a turn from the first, so together they form one bar through the
        // centre.
        line (g, c.x, c.y, c.x + 15.0f * std::sin (a + pi), c.y - 15.0f * std::cos (a + pi), 3.0f);
    }
    else
    {
        juce::Path wedge;
        // Pie segments also count their angles clockwise from the top, so the wedge agrees with
        // the horn's direction. It spans 1.2 radians, about 69 degrees, centred on the current
        // angle, and stays 4 units inside the disc.
        wedge.addPieSegment (disc.getX() + 4.0f, disc.getY() + 4.0f, 28.0f, 28.0f, a - 0.6f, a + 0.6f, 0.0f);
        g.fillPath (wedge);
    }
}
