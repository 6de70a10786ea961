// The hardware look's legend font, LEDs, caps, knobs and faders, probed in painted pixels.
#include "PanelTestKit.h"

#include "panel/hw/HwDrawDetail.h"
#include "panel/hw/HwLook.h"
#include "panel/hw/HwLookAndFeel.h"
#include "panel/hw/HwSliders.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using testsupport::pixelAt;
using testsupport::renderComponent;

namespace
{
// Paints whatever the test draws over a plate colour.
struct Canvas : juce::Component
{
    Canvas (juce::Colour plate, std::function<void (juce::Graphics&)> draw) : fill (plate), drawing (std::move (draw)) {}
    void paint (juce::Graphics& g) override
    {
        g.fillAll (fill);
        drawing (g);
    }
    juce::Colour fill;
    std::function<void (juce::Graphics&)> drawing;
};

// Channels promote to int here, so adding the margin cannot wrap. Greys fail at whatever
// brightness, because red must lead both other channels by more than 48.
bool reddish (juce::Colour c) { return c.getRed() > c.getGreen() + 0x30 && c.getRed() > c.getBlue() + 0x30; }
// Green also needs a level above 0xa0, so a dim green does not count however pure it is.
bool greenish (juce::Colour c) { return c.getGreen() > 0xa0 && c.getGreen() > c.getRed() + 0x30 && c.getGreen() > c.getBlue() + 0x40; }
} // namespace

TEST (HwLook, LegendFontNeverFallsBelowItsFloor)
{
    struct Case
    {
        float size, height;
    };
    // The height is 1.08 times the size with a floor of 8.6: 7.0 gives 7.56 and is raised, 8.0
    // gives 8.64 and just clears it.
    const Case cases[] = { { 6.5f, 8.6f }, { 7.0f, 8.6f }, { 8.0f, 8.64f }, { 10.0f, 10.8f } };
    for (const auto& c : cases)
    {
        const auto f = hw::labelFont (c.size);
        EXPECT_NEAR (f.getHeight(), c.height, 1.0e-4) << c.size;
        EXPECT_FLOAT_EQ (f.getHorizontalScale(), 0.9f);
        EXPECT_TRUE (f.isBold());
    }
}

TEST (HwLook, LedLitGlowsAndUnlitStaysGrey)
{
    struct Case
    {
        const char* what;
        bool lit, onLight;
    };
    const Case cases[] = { { "lit on dark", true, false }, { "unlit on dark", false, false },
                           { "lit on light", true, true }, { "unlit on light", false, true } };
    for (const auto& c : cases)
    {
        const auto plate = c.onLight ? hw::sub : hw::plate;
        // With r = 3.1 the socket ends 4.1 px from the centre and the glow about 10 px out, so the
        // probe 6 px to the right sees only glow over the plate.
        Canvas canvas (plate, [&] (juce::Graphics& g) { hw::drawLed (g, { 20.0f, 20.0f }, c.lit, hw::ledRed, c.onLight, 3.1f); });
        canvas.setSize (40, 40);
        const auto image = renderComponent (canvas);
        const auto body = pixelAt (image, 20, 21);
        // The glow reaches 3.25 r from the centre, outside the socket (r + 1).
        const auto glow = pixelAt (image, 20 + 6, 20);
        if (c.lit)
        {
            EXPECT_GT (body.getRed(), 0xe0) << c.what;
            EXPECT_TRUE (reddish (body)) << c.what;
            // Red minus blue is compared with the same difference on the bare plate, so one margin
            // of 10 serves both plates although their levels differ.
            EXPECT_GT ((int) glow.getRed() - (int) glow.getBlue(), (int) plate.getRed() - (int) plate.getBlue() + 10) << c.what << ": the glow tints the plate";
        }
        else
        {
            EXPECT_LT (std::abs ((int) body.getRed() - (int) body.getBlue()), 0x20) << c.what << ": an unlit LED is grey";
            EXPECT_TRUE (testsupport::near (glow, plate, 2)) << c.what << ": and has no glow";
        }
    }
}

TEST (HwLook, CapsAreShadedByTheirBrightness)
{
    struct Case
    {
        juce::uint32 argb;
        bool light;
    };
    // 0xff6a6a6a is the brightest cap that must count as dark and 0xffa3a5a9 the darkest that must
    // count as light, so the threshold may lie anywhere between them.
    const Case cases[] = { { 0xffa3a5a9u, true }, { 0xff2c2d31u, false }, { 0xffeeeae0u, true }, { 0xff6a6a6au, false } };
    for (const auto& c : cases)
        EXPECT_EQ (hw::detail::isLightCap (juce::Colour (c.argb)), c.light) << std::hex << c.argb;
}

namespace
{
// A slider drawn by the hardware look over a plate.
template <typename SliderType>
struct SliderRig
{
    // Members are destroyed in reverse order: the slider goes first, then the plate it sits on,
    // and the look it points to goes last.
    hw::LookAndFeel look;
    paneltest::Backdrop plate;
    SliderType slider;

    SliderRig (juce::Slider::SliderStyle style, juce::Colour plateColour, int w, int h)
        : plate (plateColour), slider (style, juce::Slider::NoTextBox)
    {
        slider.setLookAndFeel (&look);
        slider.setRange (0.0, 1.0);
        plate.setSize (w, h);
        plate.addAndMakeVisible (slider);
        slider.setBounds (plate.getLocalBounds());
    }
    ~SliderRig() { slider.setLookAndFeel (nullptr); }
};

// A 30 x 160 fader on the dark plate.
struct FaderRig : SliderRig<hw::Fader>
{
    hw::Fader& fader = slider;
    FaderRig() : SliderRig (juce::Slider::LinearVertical, hw::plate, 30, 160) {}

    // The centre of ladder LED i (1 at the bottom), from the track the framework hands
    // the look: the bounds less the 15 px thumb radius at either end.
    static juce::Point<int> ledCentre (int i)
    {
        // For the 30 x 160 fader lw is 7.2, left 21.8, bottom 149 and step 13.2, which puts LED 1
        // at (25, 139) and LED 10 at (25, 20). These figures repeat the ladder's layout, so a
        // change to that drawing has to be made here too.
        const float w = 30.0f, y = 15.0f, h = 160.0f - 30.0f;
        const float lw = 30.0f * 0.24f, left = w - lw - 1.0f, bottom = y - 4.0f + h + 8.0f, step = (h + 2.0f) / 10.0f;
        return { (int) (left + 1.4f + (lw - 2.8f) / 2.0f), (int) (bottom - 3.0f - (float) i * step + 0.8f + (step - 1.6f) / 2.0f) };
    }

    int litCount()
    {
        const auto image = renderComponent (plate);
        int n = 0;
        for (int i = 1; i <= 10; ++i)
            n += greenish (pixelAt (image, ledCentre (i).x, ledCentre (i).y)) ? 1 : 0;
        return n;
    }
};
} // namespace

TEST (HwLook, FaderLadderLightsByTenths)
{
    struct Case
    {
        double value;
        int lit;
    };
    // LED i needs more than (i - 0.5) / 10: 0.05 lights none, 0.051 the first, and 0.951 already
    // the tenth.
    const Case cases[] = { { 0.0, 0 }, { 0.05, 0 }, { 0.051, 1 }, { 0.5, 5 }, { 0.951, 10 }, { 1.0, 10 } };
    for (const auto& c : cases)
    {
        FaderRig rig;
        rig.fader.setValue (c.value);
        EXPECT_EQ (rig.litCount(), c.lit) << c.value;
    }
}

TEST (HwLook, FaderMorphMarkRunsFromTheCapToTheTarget)
{
    for (const bool marked : { false, true })
    {
        FaderRig rig;
        rig.fader.setValue (0.1);
        if (marked)
            rig.fader.getProperties().set ("morphT", 0.9);
        // With 15 px lost at each end, 0.1 lies near y = 132 and 0.9 near y = 28. The probe
        // between them is about 52 px from both, clear of the cap and of the mark's end.
        const float from = rig.fader.getPositionOfValue (0.1), to = rig.fader.getPositionOfValue (0.9);
        const int cx = (int) ((30.0f - 30.0f * 0.24f - 2.0f) / 2.0f);
        const auto mid = pixelAt (renderComponent (rig.plate), cx, (int) ((from + to) / 2.0f));
        EXPECT_EQ (greenish (mid), marked) << (marked ? "with a target" : "without one the slot stays black");
    }
}

namespace
{
struct KnobRig : SliderRig<hw::Knob>
{
    hw::Knob& knob = slider;
    // The plate is a mid-grey, about 0.5 bright, so that both light and dark ink stand out from
    // it.
    KnobRig() : SliderRig (juce::Slider::RotaryHorizontalVerticalDrag, juce::Colour (0xff808080u), 41, 41) {}

    // A point at a proportion of the travel and a radius from the centre.
    juce::Point<int> at (double proportion, float radius) const
    {
        const auto p = knob.getRotaryParameters();
        // Rotary angles run clockwise from straight up, hence sine for x and minus cosine for y.
        // The centre, 20.5, is the middle of pixel 20, so a tiny rounding error cannot push a
        // straight-up probe into the next column.
        const float a = p.startAngleRadians + (float) proportion * (p.endAngleRadians - p.startAngleRadians);
        return { (int) std::floor (20.5f + radius * std::sin (a)), (int) std::floor (20.5f - radius * std::cos (a)) };
    }
};
} // namespace

TEST (HwLook, KnobScaleInkFollowsThePlate)
{
    // Tick 5 stands straight up, 19.5 - 1.1 px from the centre.
    juce::Colour tick[2], centre[2];
    for (const bool onLight : { false, true })
    {
        KnobRig rig;
        // Value 0 turns the pointer to the start of the travel, out of the way of the tick at its
        // middle.
        rig.knob.setValue (0.0);
        // Only this property differs between the two passes. The backdrop stays the same grey, so
        // the ink must follow the property and not the pixels beneath.
        rig.knob.getProperties().set ("onLight", onLight);
        const auto image = renderComponent (rig.plate);
        const auto p = rig.at (0.5, 18.4f);
        tick[onLight] = pixelAt (image, p.x, p.y);
        centre[onLight] = pixelAt (image, 20, 26);
    }
    EXPECT_GT (tick[0].getBrightness(), 0.7f) << "light ink on a dark plate";
    EXPECT_LT (tick[1].getBrightness(), 0.3f) << "dark ink on a light plate";
    EXPECT_TRUE (testsupport::near (centre[0], centre[1], 1)) << "the knob body is the same on both plates";
}

TEST (HwLook, KnobMorphArcEndsInADotAtTheTarget)
{
    struct Case
    {
        const char* what;
        double value;
        juce::var morph;
        double dotAt;
        bool dot;
    };
    // A negative target and a missing property both mean that there is no target. Those two cases
    // probe the end of the travel, where the second case finds a dot.
    const Case cases[] = {
        { "target equal to the value: the dot sits at the pointer", 0.5, 0.5, 0.5, true },
        { "target at the end", 0.5, 1.0, 1.0, true },
        { "no target", 0.5, -1.0, 1.0, false },
        { "no property", 0.5, juce::var(), 1.0, false },
    };
    for (const auto& c : cases)
    {
        KnobRig rig;
        rig.knob.setValue (c.value);
        if (! c.morph.isVoid())
            rig.knob.getProperties().set ("morphT", c.morph);
        const auto p = rig.at (c.dotAt, 18.3f);
        EXPECT_EQ (greenish (pixelAt (renderComponent (rig.plate), p.x, p.y)), c.dot) << c.what;
    }
}

TEST (HwLook, ACallOutBoxHidesWhatLiesBehindIt)
{
    // Stripes behind the box, so anything that shows through changes the probes.
    Canvas behind (juce::Colours::white, [] (juce::Graphics& g)
    {
        for (int x = 0; x < 400; x += 6)
        {
            g.setColour (x % 12 == 0 ? juce::Colours::black : juce::Colours::yellow);
            g.fillRect (x, 0, 3, 300);
        }
    });
    behind.setSize (400, 300);
    hw::LookAndFeel look;
    juce::Component content;
    content.setSize (160, 80);
    juce::CallOutBox box (content, { 180, 10, 40, 20 }, &behind);
    box.setLookAndFeel (&look);

    const auto image = renderComponent (behind);
    // The content's bounds are relative to the box; adding the box's position turns them into
    // coordinates of the rendered image.
    const auto c = content.getBounds() + box.getPosition();
    // getRight and getBottom are one past the last pixel, so these probes land on the second pixel
    // outside each edge. The arrow probe's x = 200 is the middle of the 40 px area starting at
    // 180.
    const juce::Point<int> probes[] = {
        { c.getX() - 2, c.getCentreY() }, { c.getRight() + 1, c.getCentreY() }, { c.getCentreX(), c.getBottom() + 1 },
        c.getCentre(), { 200, c.getY() - 8 }, // inside, and on the arrow pointing up at the area
    };
    for (const auto p : probes)
        EXPECT_TRUE (testsupport::near (pixelAt (image, p.x, p.y), hw::cabinet, 2))
            << p.toString() << ": " << pixelAt (image, p.x, p.y).toDisplayString (true);
    box.setLookAndFeel (nullptr);
}
