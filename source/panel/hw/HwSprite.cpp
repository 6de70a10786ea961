// Placing a widget's image on the device's pixel grid, drawing into it and copying it out.
#include "panel/hw/HwSprite.h"

#include <cmath>

namespace
{
int directDrawers = 0; // live ScopedDirectDrawing objects; message thread

// Beyond these, an image costs more than it saves or could not be made.
constexpr float minScale = 0.05f, maxScale = 8.0f;
constexpr int maxSide = 4096;

// A pixel of margin on every side, so the image holds every pixel the drawing touches at
// the area's edges, however the framework rounds its clip there.
constexpr int margin = 1;

float scaleOf (const juce::AffineTransform& t)
{
    return std::sqrt (std::abs (t.getDeterminant()));
}

// The device position of the component's origin. A context paints the top-level component
// of a tree at its device origin, then moves to each child by its position and transform;
// the device scale of the component then splits into what the transforms below the top
// add and what the context itself applies (the display's density, a test's scale).
juce::Point<float> deviceOrigin (const juce::Component& c, float physicalScale)
{
    const juce::Component* top = &c;
    float added = 1.0f;
    while (auto* parent = top->getParentComponent())
    {
        added *= scaleOf (top->getTransform());
        top = parent;
    }
    if (top == &c || ! (added > 0.0f))
        return {};
    return top->getLocalPoint (&c, juce::Point<float>()) * (physicalScale / added);
}
} // namespace

bool hw::SpritePlacement::matches (const SpritePlacement& o) const
{
    // A sixteenth of the framework's 1/256 sub-pixel step is well below anything it draws.
    constexpr float same = 1.0f / 4096.0f;
    return area == o.area && std::abs (scale - o.scale) < 1.0e-5f * scale
        && std::abs (phase.x - o.phase.x) < same && std::abs (phase.y - o.phase.y) < same;
}

std::optional<hw::SpritePlacement> hw::SpriteImage::placementFor (juce::Graphics& g, const juce::Component& c,
                                                                  juce::Rectangle<float> area)
{
    if (ScopedDirectDrawing::active() || ! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return std::nullopt;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (scale >= minScale && scale <= maxScale) || area.getWidth() * scale > (float) maxSide
        || area.getHeight() * scale > (float) maxSide)
        return std::nullopt;
    const auto corner = deviceOrigin (c, scale) + area.getPosition() * scale;
    return SpritePlacement { area, scale, { corner.x - std::floor (corner.x), corner.y - std::floor (corner.y) } };
}

juce::AffineTransform hw::SpriteImage::toImage (const SpritePlacement& p)
{
    // Component units to image pixels: the device scale, then the area's corner to the
    // sub-pixel phase past the margin, so the image's pixel grid is the device's.
    return juce::AffineTransform::scale (p.scale).translated (p.phase.x + (float) margin - p.area.getX() * p.scale,
                                                              p.phase.y + (float) margin - p.area.getY() * p.scale);
}

juce::Image& hw::SpriteImage::prepare (const SpritePlacement& p)
{
    const int w = (int) std::ceil (p.phase.x + p.area.getWidth() * p.scale) + 2 * margin;
    const int h = (int) std::ceil (p.phase.y + p.area.getHeight() * p.scale) + 2 * margin;
    if (image.isValid() && image.getWidth() == w && image.getHeight() == h)
        image.clear (image.getBounds());
    else
        image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    placed = p;
    return image;
}

void hw::SpriteImage::drawTo (juce::Graphics& g) const
{
    // The image's pixel (0, 0) goes to the device pixel the margin and phase were measured
    // from: a whole-pixel move, which the context copies without resampling. Nearest
    // sampling keeps it a copy when float rounding leaves the move a hair off a whole pixel.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, toImage (placed).inverted());
}

hw::ScopedDirectDrawing::ScopedDirectDrawing() { ++directDrawers; }
hw::ScopedDirectDrawing::~ScopedDirectDrawing() { --directDrawers; }
bool hw::ScopedDirectDrawing::active() { return directDrawers > 0; }
