// Drawing of the hardware look's knobs, faders and call-out boxes.
#include "panel/hw/HwLookAndFeel.h"

#include "panel/hw/HwDrawDetail.h"
#include "panel/hw/HwLook.h"
#include "panel/hw/HwSliders.h"

#include <cmath>
#include <optional>
#include <tuple>

// Draws faders, knobs and call-out boxes for JUCE's slider and call-out callbacks. A fader is
// gathered into one FaderLook and kept whole in its sprite, whereas a knob keeps only its body and
// has its pointer and morph arc drawn fresh on top. Both take an optional morph target from a
// component property and show it as a second position beside the current value. Sliders that are
// not a Fader or Knob get the same picture without a sprite.
hw::LookAndFeel::~LookAndFeel() = default;

// Reads the morphT property; a missing or non-numeric one gives -1, which callers take as no
// target. Values above 1 are returned as they are, so callers clamp them.
double hw::morphTargetOf (const juce::Component& c)
{
    const auto* v = c.getProperties().getVarPointer ("morphT");
    return v != nullptr && (v->isDouble() || v->isInt() || v->isInt64()) ? (double) *v : -1.0;
}

// One pixel more than half of the 28 px fader cap; JUCE's standard slider layout keeps this much
// free at both ends of the travel.
int hw::LookAndFeel::getSliderThumbRadius (juce::Slider&) { return 15; }

// The blurred shadow is rendered once and reused while the cache holds an image. The cache must be
// null again after the box or bubble changes, or the old shadow would still be drawn.
void hw::drawOpaqueCallout (juce::Graphics& g, const juce::Component& box, const juce::Path& bubble,
                            juce::Image& shadowCache, juce::Colour fill, juce::Colour edge)
{
    if (shadowCache.isNull())
    {
        // At least 1 by 1, since an image needs a positive size before it can be drawn into.
        shadowCache = juce::Image (juce::Image::ARGB, juce::jmax (box.getWidth(), 1), juce::jmax (box.getHeight(), 1), true);
        juce::Graphics shadow (shadowCache);
        juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 8, { 0, 2 }).drawForPath (shadow, bubble);
    }
    // An image is drawn with the context's current opacity, so an opaque colour is set first to
    // keep the shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (shadowCache, 0, 0);
    // Forced opaque, so what lies behind the box cannot show through whatever alpha the colour
    // has.
    g.setColour (fill.withAlpha (1.0f));
    g.fillPath (bubble);
    g.setColour (edge.withAlpha (1.0f));
    g.strokePath (bubble, juce::PathStrokeType (1.5f));
}

void hw::LookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& bubble,
                                                juce::Image& shadowCache)
{
    drawOpaqueCallout (g, box, bubble, shadowCache, cabinet, cabinetDark);
}

namespace
{
// What the fader shows, read from the slider once per paint.
struct FaderLook
{
    float x, y, w, h;
    float sliderPos;
    double p;                    // the value as a proportion of the travel
    std::optional<float> morphY; // where the morph target's mark sits
    bool hover;

    // Holds every field drawFader reads. A new field must be added here too, or a change in it
    // alone would not alter the key.
    auto key() const { return std::make_tuple (x, y, w, h, sliderPos, p, morphY, hover); }
};

void drawFader (juce::Graphics& g, const FaderLook& f)
{
    using namespace hw;
    const float x = f.x, y = f.y, w = f.w, h = f.h, sliderPos = f.sliderPos;
    const double p = f.p;

    // The ladder takes 24% of the width within 5..9 px: a 30 px fader gets 7.2 px. Its well
    // reaches 4 px past the travel at both ends.
    const float lw = juce::jlimit (5.0f, 9.0f, w * 0.24f);
    const juce::Rectangle<float> well (x + w - lw - 1.0f, y - 4.0f, lw, h + 8.0f);
    g.setColour (juce::Colour (0xff0d0e10u));
    g.fillRoundedRectangle (well, 2.5f);
    const float left = well.getX(), bottom = well.getBottom();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    g.drawLine (left + 2.0f, bottom + 0.5f, left + lw - 2.0f, bottom + 0.5f, 0.8f);

    // Segments are counted upwards from the well's bottom; a travel of 98 px spaces them 10 px
    // apart.
    const float step = (h + 2.0f) / 10.0f;
    // A segment lights once the value passes the middle of its tenth: 0.5 exceeds 0.45 but not
    // 0.55, so five are lit, and at 0.05 or below none is.
    for (int i = 1; i <= 10; ++i)
        detail::drawBarLed (g, { left + 1.4f, bottom - 3.0f - (float) i * step + 0.8f, lw - 2.8f, step - 1.6f },
                            p > 0.05 + 0.1 * (i - 1), ledGreen);

    // The cap uses the width left by the ladder, within 12..24 px: 30 - 7.2 - 3 gives 19.8.
    const float tw = juce::jlimit (12.0f, 24.0f, w - lw - 3.0f);
    const float cx = x + (w - lw - 2.0f) / 2.0f;
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (cx - 2.5f, y - 4.0f, 5.0f, h + 8.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    g.drawLine (cx + 2.8f, y - 2.0f, cx + 2.8f, y + h + 2.0f, 0.7f);

    // Drawn before the cap, which then covers the line's start; the mark stays visible because it
    // begins 3 px left of the cap.
    if (f.morphY)
    {
        const float my = *f.morphY;
        g.setColour (ledGreen.withAlpha ((juce::uint8) 0x66));
        g.drawLine (cx, sliderPos, cx, my, 4.0f);
        g.setColour (ledGreen);
        g.drawLine (cx, sliderPos, cx, my, 1.6f);
        juce::Path mark;
        mark.addTriangle (cx - tw / 2.0f - 3.0f, my - 4.0f, cx - tw / 2.0f - 3.0f, my + 4.0f, cx - tw / 2.0f + 3.0f, my);
        g.fillPath (mark);
    }

    // Subtracting half the cap's height centres it on the slider position, where the morph line
    // also starts.
    detail::drawCap (g, { cx - tw / 2.0f, sliderPos - 14.0f, tw, 28.0f }, capGrey, f.hover);
}

// The knob's scale, shadow, skirt and cap: everything but the pointer and the morph arc.
void drawKnobBody (juce::Graphics& g, int xi, int yi, int wi, int hi, float a0, float a1, bool onLight)
{
    using namespace hw;
    const juce::Colour ink = onLight ? printDark : printLight;

    // The outer radius of the scale, with 1 px kept free at the edge: a 40 px square gives 19.
    const float R = (float) juce::jmin (wi, hi) / 2.0f - 1.0f;
    const float cx = (float) xi + (float) wi / 2.0f, cy = (float) yi + (float) hi / 2.0f;
    // Angle 0 points straight up and angles grow clockwise, matching JUCE's rotary angles; hence
    // sine for x and negated cosine for y.
    const auto at = [] (float px, float py, float angle, float radius)
    { return juce::Point<float> (px + radius * std::sin (angle), py - radius * std::cos (angle)); };

    // Eleven ticks enclose ten equal intervals. With angles from -2 to 2, tick 5 falls on 0,
    // straight up, and is drawn thick like the two ends.
    for (int i = 0; i <= 10; ++i)
    {
        const float a = a0 + (float) i * (a1 - a0) / 10.0f;
        const bool end = i == 0 || i == 10;
        g.setColour (ink.withAlpha ((juce::uint8) (end ? 0xe6 : 0x99)));
        g.drawLine ({ at (cx, cy, a, R - 2.2f), at (cx, cy, a, R) }, end || i == 5 ? 1.3f : 0.9f);
    }

    const float kr = R - 4.0f;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1c));
    // Pairs of downward offset and extra radius, largest first. The discs overlap, so the shadow
    // is darkest close to the skirt.
    const float drops[4][2] = { { 4.8f, 3.2f }, { 4.1f, 2.4f }, { 3.4f, 1.6f }, { 2.7f, 0.8f } };
    for (const auto& d : drops)
    {
        const float rr = kr + d[1];
        g.fillEllipse (cx + 0.6f - rr, cy + d[0] - rr, 2.0f * rr, 2.0f * rr);
    }

    juce::ColourGradient skirt (juce::Colour (0xff9a9da3u), cx, cy - kr, juce::Colour (0xff2c2e33u), cx, cy + kr, false);
    skirt.addColour (0.45, juce::Colour (0xff62656bu));
    g.setGradientFill (skirt);
    g.fillEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.drawEllipse (cx - kr, cy - kr, 2.0f * kr, 2.0f * kr, 0.8f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.drawEllipse (cx - (kr - 1.0f), cy - 0.4f - (kr - 1.0f), 2.0f * kr - 2.0f, 2.0f * kr - 2.0f, 0.6f);

    // The cap sits slightly above the skirt's centre. The pointer in drawRotarySlider repeats
    // these formulas, so both places must change together or the pointer leaves the cap's centre.
    const float cr = 0.74f * kr, ccy = cy - 0.05f * kr;
    const juce::Rectangle<float> cap (cx - cr, ccy - cr, 2.0f * cr, 2.0f * cr);
    g.setColour (juce::Colour (0xff0b0b0du));
    g.fillEllipse (cap.translated (0.0f, 0.09f * kr).expanded (0.6f));
    juce::ColourGradient top (juce::Colour (0xff35373cu), cx, ccy - cr, juce::Colour (0xff131416u), cx, ccy + cr, false);
    top.addColour (0.5, juce::Colour (0xff1e1f22u));
    g.setGradientFill (top);
    g.fillEllipse (cap);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.drawEllipse (cap.reduced (0.4f), 0.6f);
}
} // namespace

void hw::LookAndFeel::drawLinearSlider (juce::Graphics& g, int xi, int yi, int wi, int hi, float sliderPos,
                                        float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The cap and morph line use the pixel position JUCE passes in, while the ladder uses the
    // proportion computed from the value.
    FaderLook look { (float) xi, (float) yi, (float) wi, (float) hi, sliderPos,
                     slider.valueToProportionOfLength (slider.getValue()), std::nullopt, slider.isMouseOverOrDragging() };
    // The proportion goes through the slider's own value mapping, so the mark lands where the cap
    // would stand at that value, even on a skewed range.
    if (const double morph = morphTargetOf (slider); morph >= 0.0)
        look.morphY = slider.getPositionOfValue (slider.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, morph)));

    // A fader moves only while it is dragged or automated: it is kept whole and drawn
    // again when anything of it moves.
    if (auto* fader = dynamic_cast<Fader*> (&slider))
        fader->sprite.paint (g, slider, look.key(), [&look] (juce::Graphics& target) { drawFader (target, look); });
    else
        drawFader (g, look);
}

void hw::LookAndFeel::drawRotarySlider (juce::Graphics& g, int xi, int yi, int wi, int hi, float s,
                                        float a0, float a1, juce::Slider& slider)
{
    // Part of the body's key below, because it switches the ink of the scale.
    const bool onLight = (bool) slider.getProperties().getWithDefault ("onLight", false);
    // The body is the same at every value: a turning or morphing knob draws only its
    // pointer and arc over the kept body.
    const auto body = [=] (juce::Graphics& target) { drawKnobBody (target, xi, yi, wi, hi, a0, a1, onLight); };
    if (auto* knob = dynamic_cast<Knob*> (&slider))
        knob->bodySprite.paint (g, slider, std::make_tuple (xi, yi, wi, hi, a0, a1, onLight), body);
    else
        body (g);

    // The same geometry as in drawKnobBody, worked out again because the body may come from the
    // sprite without that function running.
    const float R = (float) juce::jmin (wi, hi) / 2.0f - 1.0f;
    const float cx = (float) xi + (float) wi / 2.0f, cy = (float) yi + (float) hi / 2.0f;
    const auto at = [] (float px, float py, float angle, float radius)
    { return juce::Point<float> (px + radius * std::sin (angle), py - radius * std::cos (angle)); };
    const float kr = R - 4.0f;
    const float cr = 0.74f * kr, ccy = cy - 0.05f * kr;

    // Turns the 0..1 position into an angle: 0.25 between -2.4 and 2.4 gives -1.2.
    const float av = a0 + s * (a1 - a0);
    const double m = morphTargetOf (slider);
    if (m >= 0.0)
    {
        const float am = a0 + (float) juce::jlimit (0.0, 1.0, m) * (a1 - a0);
        juce::Path arc;
        // The target may lie on either side of the value, so the angles are sorted to run the arc
        // from the smaller to the larger.
        arc.addCentredArc (cx, cy, R - 1.2f, R - 1.2f, 0.0f, juce::jmin (av, am), juce::jmax (av, am), true);
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        g.setColour (ledGreen.withAlpha ((juce::uint8) 0x59));
        g.strokePath (arc, juce::PathStrokeType (4.0f, joint, juce::PathStrokeType::rounded));
        g.setColour (ledGreen);
        g.strokePath (arc, juce::PathStrokeType (1.8f, joint, juce::PathStrokeType::rounded));
        // The dot marks the target's end of the arc, which otherwise looks the same at both ends.
        const auto dot = at (cx, cy, am, R - 1.2f);
        g.fillEllipse (dot.x - 2.0f, dot.y - 2.0f, 4.0f, 4.0f);
    }

    // The pointer runs from 20% to 95% of the cap's radius, measured from the raised cap centre
    // rather than the knob's centre.
    const auto p1 = at (cx, ccy, av, 0.2f * cr), p2 = at (cx, ccy, av, 0.95f * cr);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    // A shifted dark copy goes under the white line as its shadow; the minimum widths keep both
    // visible on small knobs.
    g.drawLine ({ p1.translated (0.4f, 0.7f), p2.translated (0.4f, 0.7f) }, juce::jmax (0.1f * R, 1.6f));
    g.setColour (juce::Colours::white);
    g.drawLine ({ p1, p2 }, juce::jmax (0.085f * R, 1.4f));
}
