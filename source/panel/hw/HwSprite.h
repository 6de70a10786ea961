// A widget's last drawing kept as an image on the device's pixel grid, copied while nothing it shows changes.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

namespace hw
{
// Where an area of a component's drawing lands on the device: the device pixels per
// component unit, and how far past a pixel edge the area's corner falls. Two paints with
// the same placement cover the same pixels the same way, so the image of one serves the other.
struct SpritePlacement
{
    juce::Rectangle<float> area; // component units
    float scale = 0.0f;
    juce::Point<float> phase;
    bool matches (const SpritePlacement& other) const;
};

// The image half of a sprite: placement, drawing into the image and copying it out.
class SpriteImage
{
public:
    // Where that area of the component's drawing lands in this context, or none when it
    // must be drawn straight (sprites turned off, an empty area, a scale too small or an
    // image too large to be worth it).
    static std::optional<SpritePlacement> placementFor (juce::Graphics& g, const juce::Component& c,
                                                        juce::Rectangle<float> area);

    bool holds (const SpritePlacement& p) const { return image.isValid() && placed.matches (p); }

    // Clears the image to the placement's size and draws into it in component units,
    // clipped to the component's bounds as a paint of the component is.
    template <typename Draw>
    void redraw (const SpritePlacement& p, juce::Rectangle<int> bounds, Draw&& draw)
    {
        juce::Graphics g (prepare (p));
        g.addTransform (toImage (p));
        if (g.reduceClipRegion (bounds))
            draw (g);
    }

    // Copies the image onto the pixels the area covers.
    void drawTo (juce::Graphics& g) const;

private:
    juce::Image& prepare (const SpritePlacement& p);
    static juce::AffineTransform toImage (const SpritePlacement& p);

    juce::Image image;
    SpritePlacement placed;
};

// One drawing of a component for one key: everything the drawing depends on besides where
// it lands, compared with == (an int, a tuple, a small struct). A paint with the key it
// was last drawn for copies the image; any other key, area, scale or sub-pixel position
// draws it again first. Message thread.
template <typename Key>
class Sprite
{
public:
    // Paints through the image; draw (juce::Graphics&) draws in the component's own units,
    // and nothing of it may fall outside the area inside the component's bounds.
    template <typename Draw>
    void paint (juce::Graphics& g, const juce::Component& c, juce::Rectangle<float> area, const Key& key, Draw&& draw)
    {
        const auto placement = SpriteImage::placementFor (g, c, area);
        if (! placement)
        {
            draw (g);
            return;
        }
        if (! image.holds (*placement) || ! shown || ! (*shown == key))
        {
            image.redraw (*placement, c.getLocalBounds(), draw);
            shown = key;
        }
        image.drawTo (g);
    }

    // The same for a drawing that covers the whole component.
    template <typename Draw>
    void paint (juce::Graphics& g, const juce::Component& c, const Key& key, Draw&& draw)
    {
        paint (g, c, c.getLocalBounds().toFloat(), key, std::forward<Draw> (draw));
    }

private:
    SpriteImage image;
    std::optional<Key> shown;
};

// While one lives, every sprite draws straight into the context it is given, as if it held
// no image: the plain drawing path that the images must match.
class ScopedDirectDrawing
{
public:
    ScopedDirectDrawing();
    ~ScopedDirectDrawing();

    static bool active();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedDirectDrawing)
};
} // namespace hw
