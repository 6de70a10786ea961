// The widget sheet: one row per widget family, each instance in one state.
#include "panel/WidgetGallery.h"

#include "panel/PerformanceWheels.h"
#include "panel/VavovKeyboard.h"
#include "panel/hw/HwButton.h"
#include "panel/hw/HwDrawbar.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwLook.h"
#include "panel/hw/HwLookAndFeel.h"
#include "panel/hw/HwOctaveShift.h"
#include "panel/hw/HwSliders.h"
#include "panel/hw/HwZoneSelect.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"

#include <vector>

// Lays out a fixed sheet of widgets in the constructor and paints the plates, row titles and
// captions behind them. The constructor works down the sheet row by row; its `place` helper makes
// a widget a child, records its caption and hands ownership to Parts, which also holds the
// look-and-feel and the keyboard state that widgets refer to. `paint` then needs only the recorded
// plates and captions, as the widgets draw themselves on top as children. The row tops are written
// out in both the constructor and `paint` (20, 100, 190, 380, 570, 830), so a row has to be moved
// in both.
struct WidgetGallery::Parts
{
    // Members are destroyed in reverse order, so `look` and `keysHeld` stand before `widgets`: the
    // knobs, faders and keyboards are gone before the objects they refer to.
    hw::LookAndFeel look;
    juce::MidiKeyboardState keysHeld;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    struct Caption
    {
        // In the sheet's coordinates, since the sheet draws the captions itself.
        juce::Rectangle<int> area;
        juce::String text;
        bool onLight;
    };
    std::vector<Caption> captions;
    std::vector<juce::Rectangle<int>> lightPlates;

    // The body runs before any member is destroyed, so the widgets let go of `look` while both
    // still exist.
    ~Parts()
    {
        for (auto& w : widgets)
            w->setLookAndFeel (nullptr);
    }
};

namespace
{
// From a row's top to its widgets: the title takes 12 pixels, which leaves 4 free below it.
constexpr int kRowTitle = 16;
} // namespace

WidgetGallery::WidgetGallery (CorradoProcessor& processor) : parts (std::make_unique<Parts>())
{
    auto& p = *parts;
    // Adds a widget at `at` with its caption centred below, 10 pixels wider on either side. A key
    // at { 20, 36, 44, 30 } gets its caption at { 10, 68, 64, 12 }.
    const auto place = [this, &p] (std::unique_ptr<juce::Component> c, juce::Rectangle<int> at, const juce::String& caption,
                                   bool onLight = false) -> juce::Component&
    {
        // Taken before the pointer is moved into the list; the widget itself stays where it is, so
        // the reference returned holds even when the vector grows.
        auto& ref = *c;
        addAndMakeVisible (ref);
        ref.setBounds (at);
        p.captions.push_back ({ { at.getX() - 10, at.getBottom() + 2, at.getWidth() + 20, 12 }, caption, onLight });
        p.widgets.push_back (std::move (c));
        return ref;
    };

    // Keys.
    int x = 20, y = 20 + kRowTitle;
    struct KeyState
    {
        const char* caption;
        bool led, beside, pressed;
        int state;
    };
    const KeyState keys[] = {
        { "plain", false, false, false, 0 }, { "pressed", false, false, true, 0 }, { "LED off", true, false, false, 0 },
        { "LED lit", true, false, false, 1 }, { "LED lit, held", true, false, true, 1 }, { "beside, off", true, true, false, 0 },
        { "beside, lit", true, true, false, 1 }, { "blinking", true, false, false, 2 },
    };
    for (const auto& k : keys)
    {
        auto key = std::make_unique<hw::Button> (juce::String ("KEY"));
        key->hasLed = k.led;
        key->ledBeside = k.beside;
        key->pressed = k.pressed;
        // Copied for the lambda to keep: the LED state is asked for at paint time, when the `keys`
        // array is long gone.
        const int state = k.state;
        key->ledState = [state] { return state; };
        place (std::move (key), { x, y, k.beside ? 56 : 44, 30 }, k.caption);
        // The step is the key's width plus 28, so captions reaching 10 pixels past both sides
        // still leave 8 between neighbours.
        x += k.beside ? 84 : 72;
    }

    // LED lists, on the dark plate and on a light sub-plate.
    y = 100 + kRowTitle;
    {
        auto list = std::make_unique<hw::LedList> (juce::StringArray { "V1", "V2", "V3", "C1", "C2", "C3" }, 3, false);
        list->getIndex = [] { return 4; };
        place (std::move (list), { 20, y, 150, 30 }, "choice, dark plate");

        auto flagList = std::make_unique<hw::LedList> (juce::StringArray { "SUSTAIN", "SOSTENUTO", "SOFT" }, 1, false);
        // Flags are independent of one another, so several can be lit at once: here index 1 alone
        // stays dark.
        flagList->isLit = [] (int i) { return i != 1; };
        flagList->ledColour = hw::ledGreen;
        place (std::move (flagList), { 200, y, 90, 45 }, "flags, green");

        // One plate for both light lists: it spans x 310 to 610, and they take 320 to 480 and 500
        // to 600.
        p.lightPlates.push_back ({ 310, y - 6, 300, 62 });
        auto light = std::make_unique<hw::LedList> (juce::StringArray { "GRAND", "UPRIGHT", "ELECTRIC", "DIGITAL", "CLAV", "OTHER" }, 2, true);
        light->getIndex = [] { return 2; };
        place (std::move (light), { 320, y, 160, 45 }, "choice, light plate", true);

        // Neither `getIndex` nor `isLit` is set, which is the state this one is here to show.
        auto none = std::make_unique<hw::LedList> (juce::StringArray { "A", "B", "C" }, 3, true);
        place (std::move (none), { 500, y, 100, 15 }, "none selected", true);
    }

    // Drawbars at every position, with their organ cap colours.
    y = 190 + kRowTitle;
    // The nine bars cover positions 0 to 8 and take their cap colours by the same index. The last
    // ends at x = 20 + 8 * 44 + 30 = 402, clear of the column that starts at 430.
    for (int i = 0; i < 9; ++i)
    {
        auto bar = std::make_unique<hw::LedDrawbar> (hw::drawbarCaps[(size_t) i]);
        bar->value = (float) (i == 8 ? 8 : i);
        place (std::move (bar), { 20 + i * 44, y, 30, 150 }, juce::String (i == 8 ? 8 : i));
    }

    // Octave shift at every octave and with each key held; zone key in each zone.
    x = 430;
    for (int octave = 0; octave < 5; ++octave)
    {
        auto shift = std::make_unique<hw::OctaveShift>();
        shift->value = octave;
        // The stored value runs from 0 to 4 and the caption from -2 to 2, so a value of 2 means no
        // shift.
        place (std::move (shift), { x, y, 56, 26 }, "octave " + juce::String (octave - 2));
        x += 72;
    }
    x = 430;
    for (int side : { -1, 1 })
    {
        auto shift = std::make_unique<hw::OctaveShift>();
        shift->value = 2;
        shift->pressedSide = side;
        place (std::move (shift), { x, y + 60, 56, 26 }, side < 0 ? "left held" : "right held");
        x += 72;
    }
    // Three zones in four cells: the last repeats zone 2 with the key held. Its caption is chosen
    // before the array of three names is indexed, so index 3 is never used.
    for (int zone = 0; zone < 4; ++zone)
    {
        auto select = std::make_unique<hw::ZoneSelect>();
        select->value = juce::jmin (zone, 2);
        select->pressed = zone == 3;
        place (std::move (select), { x, y + 60, 56, 26 }, zone == 3 ? "upper, held" : juce::StringArray { "whole", "lower", "upper" }[zone]);
        x += 72;
    }

    // Knobs on both plates, with and without a morph target; faders along their travel.
    y = 380 + kRowTitle;
    struct KnobState
    {
        const char* caption;
        double value, morph;
        bool onLight;
    };
    // A morph of -1 lies outside the knob's 0 to 1 range and stands for no target.
    const KnobState knobs[] = {
        { "min", 0.0, -1.0, false }, { "mid", 0.5, -1.0, false }, { "max", 1.0, -1.0, false },
        { "morph up", 0.3, 0.8, false }, { "morph down", 0.7, 0.2, false }, { "morph = value", 0.5, 0.5, false },
        { "light plate", 0.25, -1.0, true }, { "light, morph", 0.6, 0.9, true },
    };
    // Lies under the last two knobs, indices 6 and 7, from x = 394 to 526. Adding or reordering
    // knobs means moving it too.
    p.lightPlates.push_back ({ 20 + 6 * 64 - 10, y - 6, 2 * 64 + 4, 68 });
    x = 20;
    for (const auto& k : knobs)
    {
        auto knob = std::make_unique<hw::Knob> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob->setLookAndFeel (&p.look);
        knob->setRange (0.0, 1.0);
        knob->setValue (k.value, juce::dontSendNotification);
        knob->getProperties().set ("onLight", k.onLight);
        knob->getProperties().set ("morphT", k.morph);
        place (std::move (knob), { x, y, 44, 44 }, k.caption, k.onLight);
        x += 64;
    }
    x = 560;
    struct FaderState
    {
        const char* caption;
        double value, morph;
    };
    const FaderState faders[] = { { "0", 0.0, -1.0 }, { "0.05", 0.05, -1.0 }, { "0.5", 0.5, -1.0 }, { "1", 1.0, -1.0 },
                                  { "morph up", 0.2, 0.9 }, { "morph down", 0.8, 0.3 } };
    for (const auto& f : faders)
    {
        auto fader = std::make_unique<hw::Fader> (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        fader->setLookAndFeel (&p.look);
        fader->setRange (0.0, 1.0);
        fader->setValue (f.value, juce::dontSendNotification);
        fader->getProperties().set ("morphT", f.morph);
        // Starts 10 pixels above the knobs and ends at y = 536; with its caption it reaches 550,
        // short of the next row at 570.
        place (std::move (fader), { x, y - 10, 30, 150 }, f.caption);
        x += 64;
    }

    // Wheels in both looks, and the keyboard in both looks with keys held, lit or not.
    y = 570 + kRowTitle;
    struct WheelState
    {
        const char* caption;
        bool panel;
        float pitch, mod;
    };
    const WheelState wheels[] = { { "flat, at rest", false, 0.0f, 0.0f }, { "flat, bent, mod 0.6", false, 1.0f, 0.6f },
                                  { "panel, bent down, mod 1", true, -0.7f, 1.0f } };
    x = 20;
    for (const auto& w : wheels)
    {
        auto pair = std::make_unique<PerformanceWheels> (processor);
        pair->panelLook = w.panel;
        pair->pitchShown = w.pitch;
        pair->modShown = w.mod;
        place (std::move (pair), { x, y, 84, 118 }, w.caption);
        x += 110;
    }
    // The four keyboards share this state, so they show the same held notes and differ only in
    // look: two white keys (60, 64) and two black (61, 70). It belongs to the sheet, so nothing
    // sounds in the processor.
    for (int note : { 60, 61, 64, 70 })
        p.keysHeld.noteOn (1, note, 1.0f);
    struct KeysState
    {
        const char* caption;
        bool panel, lit;
    };
    const KeysState keyboards[] = { { "flat, lit keys", false, true }, { "flat, keys not lit", false, false },
                                    { "panel, lit keys", true, true }, { "panel, keys not lit", true, false } };
    int ky = y;
    for (int i = 0; i < 4; ++i)
    {
        auto keyboard = std::make_unique<VavovKeyboard> (p.keysHeld, juce::MidiKeyboardComponent::horizontalKeyboard);
        keyboard->setAvailableRange (48, 76);
        keyboard->setScrollButtonsVisible (false);
        keyboard->setOctaveForMiddleC (4);
        keyboard->setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::black.withAlpha ((juce::uint8) 0x66));
        keyboard->panelLook = keyboards[i].panel;
        keyboard->litKeys = keyboards[i].lit;
        // A click would otherwise change the shared notes, and with them the other three
        // keyboards.
        keyboard->setInterceptsMouseClicks (false, false);
        // Two by two: `i % 2` picks the column and `i / 2` the row, so the last one sits at x =
        // 680, 112 pixels below the first row.
        auto& placed = place (std::move (keyboard), { 360 + (i % 2) * 320, ky + (i / 2) * 112, 300, 84 }, keyboards[i].caption);
        // Notes 48 to 76 hold 17 white keys (two octaves of 7, then C, D and E), so this width
        // makes them fill the 300 pixels exactly.
        static_cast<VavovKeyboard&> (placed).setKeyWidth (300.0f / 17.0f);
    }

    // The strips, as the processor's state has them.
    y = 830 + kRowTitle;
    place (std::make_unique<DroneStrip> (processor), { 20, y, DroneStrip::neededWidth, 26 }, "drone");
    // The second line of strips starts at y = 896; with 24 pixels of strip and 14 of caption it
    // ends at 934, within the sheet's 940.
    y += 50;
    place (std::make_unique<MidiLearnStrip> (processor), { 20, y, 360, 24 }, "MIDI learn");
    place (std::make_unique<TransposeStrip> (processor), { 410, y, TransposeStrip::neededWidth, 24 }, "transpose");
    place (std::make_unique<PanicKey> (processor), { 610, y, 64, 24 }, "panic");

    setSize (width, height);
}

// This only detaches the widgets; `parts` still owns them and deletes them after this body.
WidgetGallery::~WidgetGallery()
{
    // The widgets go before the look-and-feel they were drawn with.
    removeAllChildren();
}

void WidgetGallery::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (hw::plate, 0.0f, 0.0f, hw::plateLow, 0.0f, (float) getHeight(), false));
    g.fillAll();
    for (const auto& plate : parts->lightPlates)
    {
        // The gradient runs from this plate's own top to its bottom, so its shading doesn't depend
        // on where it lies on the sheet.
        g.setGradientFill (juce::ColourGradient (hw::sub, 0.0f, (float) plate.getY(), hw::subLow, 0.0f, (float) plate.getBottom(), false));
        g.fillRoundedRectangle (plate.toFloat(), 3.0f);
    }

    g.setFont (hw::labelFont (9.0f));
    g.setColour (hw::printLight);
    // Read as UTF-8 below because the middle dots take more than one byte.
    const std::pair<int, const char*> rows[] = { { 20, "KEYS" }, { 100, "LED LISTS" }, { 190, "DRAWBARS  ·  OCTAVE SHIFT  ·  ZONE" },
                                                 { 380, "KNOBS  ·  FADERS" }, { 570, "WHEELS  ·  KEYBOARD" }, { 830, "STRIPS" } };
    for (const auto& [top, title] : rows)
        g.drawText (juce::String::fromUTF8 (title), 20, top, 900, 12, juce::Justification::centredLeft, false);

    g.setFont (hw::labelFont (7.0f));
    for (const auto& c : parts->captions)
    {
        g.setColour (c.onLight ? hw::printDark : hw::printLight.withAlpha ((juce::uint8) 0xb0));
        // One line, squeezed to no less than 70 % of its width before the text is cut short.
        g.drawFittedText (c.text, c.area, juce::Justification::centredTop, 1, 0.7f);
    }
}
