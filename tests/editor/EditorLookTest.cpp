// The flat look-and-feel: skin palettes, the colour table it fills, and what its drawing
// puts at a few pixels away from any text.
#include "editor/look/CorradoLookAndFeel.h"
#include "editor/look/Texts.h"
#include "support/ComponentImage.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using L = CorradoLookAndFeel;
using testsupport::near;
using testsupport::pixelAt;

struct SkinGuard
{
    ~SkinGuard() { L::setSkin (0); }
};

// A point on a knob of 100 x 100 without text box: centre 50, 50; track radius 43,
// mark radius 46 (the drawing's own rules give r = 46 from the 4 px inset).
juce::Point<int> onKnob (float radius, float angle)
{
    return { juce::roundToInt (50.0f + radius * std::sin (angle)), juce::roundToInt (50.0f - radius * std::cos (angle)) };
}

constexpr float pi = juce::MathConstants<float>::pi;
// The framework's default rotary travel, 1.2 pi to 2.8 pi.
constexpr float startAngle = 1.2f * pi, endAngle = 2.8f * pi, middleAngle = 2.0f * pi;

struct KnobRig
{
    L lookAndFeel;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    const juce::Colour fill { 0xffff2020 };

    KnobRig (double lo, double hi, double value)
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (lo, hi);
        slider.setValue (value, juce::dontSendNotification);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        slider.setBounds (0, 0, 100, 100);
    }
    ~KnobRig() { slider.setLookAndFeel (nullptr); }

    juce::Colour at (juce::Point<int> p) { return pixelAt (testsupport::renderComponent (slider), p.x, p.y); }
};
} // namespace

TEST (EditorLook, SetSkinClampsTheIndexAndThePanelSkinSharesTheRedPalette)
{
    SkinGuard guard;
    struct Case
    {
        int index, skin;
        juce::uint32 background, accent, textDim;
    };
    const Case cases[] = {
        { -3, 0, 0xff17181c, 0xffe8a33d, 0xff8d8f96 }, { 0, 0, 0xff17181c, 0xffe8a33d, 0xff8d8f96 },
        { 1, 1, 0xff9c0f17, 0xffffd36b, 0xfff7cfca },  { 2, 2, 0xff9c0f17, 0xffffd36b, 0xfff7cfca },
        { 9, 2, 0xff9c0f17, 0xffffd36b, 0xfff7cfca },
    };
    for (const auto& c : cases)
    {
        L::setSkin (c.index);
        EXPECT_EQ (L::currentSkin, c.skin) << c.index;
        EXPECT_EQ (L::background.getARGB(), c.background) << c.index;
        EXPECT_EQ (L::accent.getARGB(), c.accent) << c.index;
        EXPECT_EQ (L::textDim.getARGB(), c.textDim) << c.index;
    }

    L::setSkin (1);
    const juce::Colour red[] = { L::background, L::panel, L::panelEdge, L::field, L::accent, L::organ, L::synth, L::text, L::textDim };
    L::setSkin (2);
    const juce::Colour panel[] = { L::background, L::panel, L::panelEdge, L::field, L::accent, L::organ, L::synth, L::text, L::textDim };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (red[i], panel[i]) << i;
}

TEST (EditorLook, OnlyTheFirstLookAndFeelOfTheProcessChoosesTheSkin)
{
    SkinGuard guard;
    L::currentSkin = -1;
    {
        L first;
        EXPECT_EQ (L::currentSkin, 0);
        EXPECT_EQ (first.findColour (juce::ComboBox::arrowColourId).getARGB(), 0xffe8a33du);
    }
    // A window opened after the user chose the red skin keeps it.
    L::setSkin (1);
    L second;
    EXPECT_EQ (L::currentSkin, 1);
    EXPECT_EQ (second.findColour (juce::ComboBox::arrowColourId).getARGB(), 0xffffd36bu);
}

TEST (EditorLook, RefreshColoursWritesTheSkinIntoTheColourTable)
{
    SkinGuard guard;
    L::setSkin (0);
    L lookAndFeel;
    L::setSkin (1);
    lookAndFeel.refreshColours();
    struct Case
    {
        int id;
        juce::uint32 colour;
    };
    const Case cases[] = {
        { juce::Slider::textBoxTextColourId, 0xfff7cfca },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::rotarySliderFillColourId, 0xffffd36b },
        { juce::Label::textColourId, 0xfffff8f4 },
        { juce::TextButton::buttonColourId, 0xff8a0c13 },
        { juce::TextButton::textColourOffId, 0xfffff8f4 },
        { juce::ComboBox::backgroundColourId, 0xff1e0a0c },
        { juce::ComboBox::textColourId, 0xfffff8f4 },
        { juce::ComboBox::outlineColourId, 0xff8a0c13 },
        { juce::ComboBox::arrowColourId, 0xffffd36b },
        { juce::PopupMenu::backgroundColourId, 0xffc8161e },
        { juce::PopupMenu::textColourId, 0xfffff8f4 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xd9ffd36b }, // alpha round (0.85 x 255)
        { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
        { juce::PopupMenu::headerTextColourId, 0xfff7cfca },
        { juce::ToggleButton::textColourId, 0xfffff8f4 },
        { juce::ToggleButton::tickColourId, 0xffffd36b },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.colour) << std::hex << c.id;
}

TEST (EditorLook, KnobArcStartsAtTheMiddleOnlyForARangeCentredOnZero)
{
    SkinGuard guard;
    L::setSkin (0);
    // A point on the track a little before the middle of the travel.
    const auto beforeMiddle = onKnob (43.0f, 1.7f * pi);
    const auto afterMiddle = onKnob (43.0f, 2.3f * pi);
    struct Case
    {
        const char* what;
        double lo, hi, value;
        bool filledBefore, filledAfter;
    };
    const Case cases[] = {
        { "0..1 at the top fills from the start", 0.0, 1.0, 1.0, true, true },
        { "0..1 at the bottom fills nothing", 0.0, 1.0, 0.0, false, false },
        { "-12..12 at the top fills from the middle", -12.0, 12.0, 12.0, false, true },
        { "-12..12 at the bottom fills down to the middle", -12.0, 12.0, -12.0, true, false },
        { "-1..2 is not centred: fills from the start", -1.0, 2.0, 2.0, true, true },
    };
    for (const auto& c : cases)
    {
        KnobRig knob (c.lo, c.hi, c.value);
        EXPECT_TRUE (near (knob.at (beforeMiddle), c.filledBefore ? knob.fill : L::panelEdge, 40)) << c.what;
        EXPECT_TRUE (near (knob.at (afterMiddle), c.filledAfter ? knob.fill : L::panelEdge, 40)) << c.what;
    }
}

TEST (EditorLook, AKnobWithoutAFillColourOfItsOwnTakesItsTint)
{
    SkinGuard guard;
    L::setSkin (1);
    // Knobs outside the window's own children (a popup's) carry only their "tint".
    const juce::Colour own (0xff20c0ff);
    struct Case
    {
        const char* what;
        juce::var tint;
        bool ownColour;
        juce::Colour arc;
    };
    const Case cases[] = {
        { "no tint: the accent", juce::var(), false, L::accent },
        { "tint 1: the organ colour", juce::var (1), false, L::organ },
        { "tint 2: the synth colour", juce::var (2), false, L::synth },
        { "another tint: the accent", juce::var (7), false, L::accent },
        { "a colour of its own wins over the tint", juce::var (2), true, own },
    };
    const auto onArc = onKnob (43.0f, 1.7f * pi);
    for (const auto& c : cases)
    {
        L lookAndFeel;
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0);
        slider.setValue (1.0, juce::dontSendNotification);
        slider.setBounds (0, 0, 100, 100);
        if (! c.tint.isVoid())
            slider.getProperties().set ("tint", c.tint);
        if (c.ownColour)
            slider.setColour (juce::Slider::rotarySliderFillColourId, own);
        EXPECT_TRUE (near (pixelAt (testsupport::renderComponent (slider), onArc.x, onArc.y), c.arc, 40)) << c.what;
        slider.setLookAndFeel (nullptr);
    }
}

TEST (EditorLook, KnobShowsAMorphMarkOnlyWhenItHasATarget)
{
    SkinGuard guard;
    L::setSkin (0);
    const juce::Colour mark (0xff6fe36a);
    const auto top = onKnob (46.0f, middleAngle);
    const auto dotAtStart = onKnob (46.0f, startAngle);

    {
        // Target 0 on a knob at the top: the mark spans the whole travel, its dot at the start.
        KnobRig knob (0.0, 1.0, 1.0);
        knob.slider.getProperties().set ("morphT", 0.0);
        EXPECT_TRUE (near (knob.at (top), mark, 40));
        EXPECT_TRUE (near (knob.at (dotAtStart), mark, 40));
    }
    for (const juce::var& absent : { juce::var(), juce::var (-1.0) })
    {
        KnobRig knob (0.0, 1.0, 1.0);
        if (! absent.isVoid())
            knob.slider.getProperties().set ("morphT", absent);
        EXPECT_FALSE (near (knob.at (top), mark, 60));
        EXPECT_FALSE (near (knob.at (dotAtStart), mark, 60));
    }
}

TEST (EditorLook, KnobBodyAndPointer)
{
    SkinGuard guard;
    L::setSkin (0);
    // At the middle of its travel the pointer stands straight up.
    KnobRig knob (0.0, 1.0, 0.5);
    const auto image = testsupport::renderComponent (knob.slider);
    // Body radius 38: the pointer runs from 35 to about 17.9 above the centre.
    EXPECT_TRUE (near (pixelAt (image, 50, 50 - 26), L::text, 30));
    // Beside the pointer, the body's vertical gradient: darker below than above.
    const auto upper = pixelAt (image, 35, 30);
    const auto lower = pixelAt (image, 35, 70);
    EXPECT_TRUE (near (pixelAt (image, 50, 50), juce::Colour (0xff2b2e34), 8));
    EXPECT_GT (upper.getBrightness(), lower.getBrightness());
}

TEST (EditorLook, ToggleDotShowsItsStateAndShrinksInANarrowButton)
{
    SkinGuard guard;
    L::setSkin (0);
    L lookAndFeel;
    const juce::Colour tick (0xff20c0ff);
    struct Case
    {
        const char* what;
        int width;
        bool on;
        juce::Point<int> dot;
    };
    const Case cases[] = { { "on", 100, true, { 8, 10 } }, { "off", 100, false, { 8, 10 } }, { "narrow, on", 10, true, { 5, 10 } } };
    for (const auto& c : cases)
    {
        juce::ToggleButton button;
        button.setLookAndFeel (&lookAndFeel);
        button.setColour (juce::ToggleButton::tickColourId, tick);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setBounds (0, 0, c.width, 20);
        const auto image = testsupport::renderComponent (button);
        EXPECT_TRUE (near (pixelAt (image, c.dot.x, c.dot.y), c.on ? tick : L::panelEdge, 12)) << c.what;
        button.setLookAndFeel (nullptr);
    }

    // The halo around a lit dot is the tick colour at about a third of its strength.
    juce::ToggleButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::ToggleButton::tickColourId, tick);
    button.setToggleState (true, juce::dontSendNotification);
    button.setBounds (0, 0, 100, 20);
    const auto halo = pixelAt (testsupport::renderComponent (button), 8, 4);
    EXPECT_NEAR (halo.getFloatAlpha(), 0.35f, 0.12f);
    button.setLookAndFeel (nullptr);
}

TEST (EditorLook, ComboBoxFaceEdgeAndArrow)
{
    SkinGuard guard;
    L::setSkin (1);
    L lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff20c0ff));
    box.setBounds (0, 0, 100, 24);
    const auto image = testsupport::renderComponent (box);
    EXPECT_TRUE (near (pixelAt (image, 50, 20), L::field, 8));
    EXPECT_TRUE (near (pixelAt (image, 50, 0), L::panelEdge, 40));
    // The arrow's triangle runs from y 10 down to its point at 15, centred 12 px from the right.
    EXPECT_TRUE (near (pixelAt (image, 88, 11), juce::Colour (0xff20c0ff), 30));
    box.setLookAndFeel (nullptr);
}

TEST (EditorLook, TextButtonFaceFollowsItsState)
{
    SkinGuard guard;
    L::setSkin (0);
    L lookAndFeel;
    struct Case
    {
        const char* what;
        juce::Button::ButtonState state;
        juce::Colour face;
    };
    const Case cases[] = {
        { "normal", juce::Button::buttonNormal, L::panelEdge },
        { "under the mouse", juce::Button::buttonOver, L::panelEdge.brighter (0.15f) },
        { "held down", juce::Button::buttonDown, L::accent.darker (0.3f) },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 80, 30);
        button.setState (c.state);
        EXPECT_TRUE (near (pixelAt (testsupport::renderComponent (button), 40, 15), c.face, 4)) << c.what;
        button.setLookAndFeel (nullptr);
    }
}

TEST (EditorLook, FontsOfButtonsAndBoxes)
{
    L lookAndFeel;
    juce::TextButton button;
    juce::ComboBox box;
    const auto buttonFont = lookAndFeel.getTextButtonFont (button, 30);
    const auto boxFont = lookAndFeel.getComboBoxFont (box);
    EXPECT_FLOAT_EQ (buttonFont.getHeight(), 13.0f);
    EXPECT_TRUE (buttonFont.isBold());
    EXPECT_FLOAT_EQ (boxFont.getHeight(), 13.0f);
    EXPECT_FALSE (boxFont.isBold());
}

TEST (EditorLook, NonAsciiTextsAreSingleCharacters)
{
    EXPECT_EQ (texts::ellipsis(), juce::String::charToString ((juce::juce_wchar) 0x2026));
    EXPECT_EQ (texts::previousArrow(), juce::String::charToString ((juce::juce_wchar) 0x25c2));
    EXPECT_EQ (texts::nextArrow(), juce::String::charToString ((juce::juce_wchar) 0x25b8));
    EXPECT_EQ (texts::footage (1), "5" + juce::String::charToString ((juce::juce_wchar) 0x2153) + "'");
    EXPECT_EQ (texts::footage (6), "1" + juce::String::charToString ((juce::juce_wchar) 0x2157) + "'");
    EXPECT_EQ (texts::footage (0), "16'");
}

// A warning box shows its triangle whole, inside the box's top-left corner, clear of the
// box's edges and of its text; an information box its circle likewise.
TEST (EditorLook, AWarningBoxShowsItsIconWhole)
{
    // The framework's box is a window of its own: it goes on the (virtual) desktop.
    testsupport::tolerateMissingWindowManager();
    L lookAndFeel;
    for (const auto icon : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon })
    {
        std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow ("A stored file could not be read",
                                                                               "The song list could not be read.", "OK", {}, {},
                                                                               icon, 1, nullptr));
        const auto image = testsupport::renderComponent (*box);
        const auto face = pixelAt (image, image.getWidth() - 12, 12); // the box's face, clear of anything drawn
        // The icon's pixels: those of the icon's colour over the face, in the icon column.
        const auto isIcon = [&] (juce::Colour c)
        {
            return icon == juce::MessageBoxIconType::WarningIcon ? c.getRed() > face.getRed() + 40 && c.getRed() > c.getGreen() + 40
                                                                 : c.getBlue() > face.getBlue() + 25 && c.getGreen() > face.getGreen() + 25;
        };
        // Inside the box's two-pixel outline.
        juce::Rectangle<int> found;
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < 80; ++x)
                if (isIcon (pixelAt (image, x, y)))
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
        ASSERT_FALSE (found.isEmpty()) << "no icon drawn";
        EXPECT_GE (found.getX(), 8) << found.toString();
        EXPECT_GE (found.getY(), 8) << found.toString();
        EXPECT_LE (found.getRight(), 76) << found.toString() << ": clear of the text";
        EXPECT_GE (found.getWidth(), 40) << found.toString() << ": big enough to see";
        EXPECT_LT (found.getBottom(), image.getHeight() - 8) << found.toString();
    }
}
