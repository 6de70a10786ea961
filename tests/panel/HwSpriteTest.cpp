// The widgets' kept images: they show what the plain drawing shows, in every state, at every scale.
#include "VavovPanelRig.h"

#include "panel/VavovKeyboard.h"
#include "panel/WidgetGallery.h"
#include "panel/hw/HwSprite.h"
#include "processor/ProcessorRig.h"
#include "support/ComponentImage.h"

#include <gtest/gtest.h>

#include <functional>

using vavovtest::PanelRig;

namespace
{
// How far a kept image may be from the plain drawing. Compositing an image adds one blend,
// which rounds a channel by a level or two. And the framework flattens curves in device
// coordinates, so a shape drawn into a small image and the same shape drawn at its place
// on the wide panel differ where an edge runs along a pixel row: moving the plain
// drawing of the panel by whole pixels changes a few hundred such pixels by up to 12
// levels. A widget drawn in another state or place differs by far more, and over more
// pixels: an LED lit or not, a pointer at another angle, a shape half a pixel off.
constexpr int rounding = 3;
constexpr int edgeNoise = 32;       // the most a pixel may differ
constexpr int noisyPerMille = 1;    // how many may differ beyond the rounding

struct Difference
{
    int worst = 0;  // largest channel difference
    int beyond = 0; // pixels with a channel beyond the rounding
    juce::Point<int> worstAt { -1, -1 };
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    if (a.getBounds() != b.getBounds())
        return { 255, a.getWidth() * a.getHeight(), {} };
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const int most = std::max ({ std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                                         std::abs (ca.getBlue() - cb.getBlue()), std::abs (ca.getAlpha() - cb.getAlpha()) });
            if (most > d.worst)
            {
                d.worst = most;
                d.worstAt = { x, y };
            }
            d.beyond += most > rounding ? 1 : 0;
        }
    return d;
}

juce::Image renderDirect (juce::Component& c, float scale)
{
    const hw::ScopedDirectDrawing direct;
    return testsupport::renderComponent (c, scale);
}

// The plain drawing, then the kept images twice: the first paint after a change draws
// them again, the second only copies them. Both must match the plain drawing.
void expectSameAsDirect (juce::Component& c, float scale, const std::string& what)
{
    const auto direct = renderDirect (c, scale);
    const int pixels = direct.getWidth() * direct.getHeight();
    for (const char* pass : { "redrawn", "copied" })
    {
        const auto d = compare (direct, testsupport::renderComponent (c, scale));
        const auto where = what + " at scale " + std::to_string (scale) + ", " + pass + ": worst " + std::to_string (d.worst)
                         + " at " + d.worstAt.toString().toStdString() + ", " + std::to_string (d.beyond) + " pixels beyond rounding";
        EXPECT_LE (d.worst, edgeNoise) << where;
        EXPECT_LE (d.beyond, pixels * noisyPerMille / 1000) << where;
    }
}

// The panel with every widget family moved away from how it was built.
void moveEverything (PanelRig& rig)
{
    int n = 0;
    for (auto* key : rig.all<hw::Button>())
        if (key->param != nullptr && ! key->cycle && n++ % 2 == 0)
            key->param->setValueNotifyingHost (1.0f);
    for (auto* list : rig.all<hw::LedList>())
        if (list->setIndex && list->items.size() > 1)
            list->setIndex (list->items.size() - 1);
    for (auto* knob : rig.all<hw::Knob>())
        knob->setValue (knob->proportionOfLengthToValue (0.8));
    for (auto* fader : rig.all<hw::Fader>())
        fader->setValue (fader->proportionOfLengthToValue (0.3));
    for (auto* bar : rig.all<hw::LedDrawbar>())
        bar->value = 5.0f;
    for (auto* shift : rig.all<hw::OctaveShift>())
        shift->value = 4;
    for (auto* zone : rig.all<hw::ZoneSelect>())
        zone->value = 1;
}

// Morph targets on every knob and fader the panel shows, written as the processor
// records them; the next tick marks them.
void markMorphs (PanelRig& rig)
{
    auto& p = *rig.processor;
    const int count = p.paramList.size();
    for (auto* slider : rig.all<juce::Slider>())
    {
        const int index = p.indexOf (slider->getProperties()["paramId"].toString());
        if (index >= 0)
            p.morphTargets[(size_t) index].store (0.15f);
    }
    p.morphCount[0].store (count);
    rig.panel->tick();
}

void holdKeys (PanelRig& rig)
{
    int n = 0;
    for (auto* key : rig.all<hw::Button>())
        key->pressed = n++ % 3 == 0;
    for (auto* shift : rig.all<hw::OctaveShift>())
        shift->pressedSide = -1;
    for (auto* zone : rig.all<hw::ZoneSelect>())
        zone->pressed = true;
}
} // namespace

TEST (HwSprite, PanelShowsWhatThePlainDrawingShowsInEveryState)
{
    struct Case
    {
        const char* what;
        std::function<void (PanelRig&)> change;
    };
    const Case cases[] = {
        { "as built", [] (PanelRig&) {} },
        { "every control moved", moveEverything },
        { "morph marks shown", markMorphs },
        { "keys held", holdKeys },
        { "layers refocused", [] (PanelRig& r) { r.focus (1, 1, 2, 3); } },
    };
    // One scale at a time, so each change meets the images drawn for the state before it.
    for (float scale : { 1.0f, 1.37f, 2.0f })
    {
        PanelRig rig;
        rig.panel->tick();
        for (const auto& c : cases)
        {
            c.change (rig);
            expectSameAsDirect (*rig.panel, scale, c.what);
        }
    }
}

TEST (HwSprite, GalleryShowsWhatThePlainDrawingShows)
{
    processortest::Rig rig (48000.0, 512, false);
    WidgetGallery gallery (*rig.p);
    // The sheet's blinking key could turn between the paints compared: hold it lit.
    for (auto* child : gallery.getChildren())
        if (auto* key = dynamic_cast<hw::Button*> (child); key != nullptr && key->ledState && key->ledState() == hw::ledBlinking)
            key->ledState = [] { return hw::ledLit; };
    for (float scale : { 1.0f, 0.8f, 1.5f })
        expectSameAsDirect (gallery, scale, "gallery");
}

// The window scales the panel by a transform, so its widgets land between device pixels;
// the keyboard's keys do at any width that is not a multiple of their count.
TEST (HwSprite, ScaledPanelAndKeyboardInAWindowMatchThePlainDrawing)
{
    PanelRig rig;
    rig.panel->tick();
    juce::MidiKeyboardState held;
    VavovKeyboard keyboard (held, juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard.panelLook = true;
    keyboard.setAvailableRange (36, 96);
    keyboard.setScrollButtonsVisible (false);

    juce::Component window;
    window.setSize (1700, 560);
    window.addAndMakeVisible (*rig.panel);
    window.addAndMakeVisible (keyboard);
    rig.panel->setTransform (juce::AffineTransform::scale (1700.0f / 1600.0f));
    rig.panel->setBounds (0, 0, 1600, 358);
    keyboard.setBounds (106, 393, 1567, 160);
    keyboard.setKeyWidth (1567.0f / 36.0f);

    expectSameAsDirect (window, 1.0f, "window");
    for (int note : { 36, 37, 61, 62, 95 })
        held.noteOn (1, note, 1.0f);
    moveEverything (rig);
    expectSameAsDirect (window, 1.0f, "window, keys down");
    expectSameAsDirect (window, 1.25f, "window on a dense display");
    keyboard.litKeys = false;
    expectSameAsDirect (window, 1.0f, "window, keys not lit");
    window.removeAllChildren();
}

namespace
{
// A component that draws through a sprite and counts how often the drawing runs.
struct Counted : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        sprite.paint (g, *this, key, [this] (juce::Graphics& target)
        {
            ++draws;
            target.setColour (juce::Colours::orange);
            target.fillEllipse (getLocalBounds().toFloat().reduced (2.0f));
        });
    }
    hw::Sprite<int> sprite;
    int key = 0;
    int draws = 0;
};
} // namespace

TEST (HwSprite, DrawsAgainOnlyWhenTheKeyOrWhereItLandsChanges)
{
    juce::Component window, parent;
    window.setSize (100, 100);
    window.addAndMakeVisible (parent);
    parent.setBounds (0, 0, 100, 100);
    Counted c;
    parent.addAndMakeVisible (c);
    c.setBounds (10, 10, 30, 20);

    const auto drawsFor = [&] (float scale)
    {
        const int before = c.draws;
        testsupport::renderComponent (window, scale);
        return c.draws - before;
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        float scale;
        int draws;
    };
    const Step steps[] = {
        { "first paint", [] {}, 1.0f, 1 },
        { "same again", [] {}, 1.0f, 0 },
        { "new key", [&] { c.key = 1; }, 1.0f, 1 },
        { "moved by whole pixels", [&] { c.setTopLeftPosition (13, 12); }, 1.0f, 0 },
        { "resized", [&] { c.setSize (31, 20); }, 1.0f, 1 },
        { "denser display", [] {}, 1.5f, 1 },
        { "same at that scale", [] {}, 1.5f, 0 },
        { "moved onto a whole device pixel", [&] { c.setTopLeftPosition (14, 12); }, 1.5f, 1 },
        { "moved by whole device pixels", [&] { c.setTopLeftPosition (16, 12); }, 1.5f, 0 },
        { "a scale a hair away", [] {}, 1.500001f, 0 },
        { "a parent's transform moves it half a unit", [&] { parent.setTransform (juce::AffineTransform::translation (0.5f, 0.0f)); },
          1.5f, 1 },
        { "a parent's transform scales it", [&] { parent.setTransform (juce::AffineTransform::scale (1.1f)); }, 1.5f, 1 },
    };
    for (const auto& s : steps)
    {
        s.change();
        EXPECT_EQ (drawsFor (s.scale), s.draws) << s.what;
    }

    // The plain path draws every time and leaves the kept image as it was.
    {
        const hw::ScopedDirectDrawing direct;
        EXPECT_EQ (drawsFor (1.5f), 1);
        EXPECT_EQ (drawsFor (1.5f), 1);
    }
    EXPECT_EQ (drawsFor (1.5f), 0);
    window.removeAllChildren();
    parent.removeAllChildren();
}

