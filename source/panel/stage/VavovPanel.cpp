// The panel's construction: the builders, the layout walk, the bottom strip and the on-light pass.
#include "panel/stage/VavovPanel.h"

#include "panel/hw/HwButton.h"
#include "panel/hw/HwDrawbar.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwLook.h"
#include "panel/hw/HwOctaveShift.h"
#include "panel/hw/HwSliders.h"
#include "panel/hw/HwZoneSelect.h"
#include "panel/stage/VavovLayout.h"
#include "panel/stage/VavovPanelDetail.h"
#include "panel/stage/VavovPanelLook.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

using vavovlayout::Kind;

namespace
{
// The layout keeps its texts as plain char pointers. juce::String's char constructor expects
// ASCII, so texts that may hold other characters are decoded here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Reads only the first itemCount() entries of the row, in order, so an item's position here is its
// index in the LED list built from it.
juce::StringArray itemsOf (const vavovlayout::Row& row)
{
    juce::StringArray items;
    for (int i = 0; i < row.itemCount(); ++i)
        items.add (utf8 (row.items[(size_t) i]));
    return items;
}

// Value pop-ups on drag and, after 1200 ms, on hover; no text box.
void setUpSlider (juce::Slider& s, juce::Slider::SliderStyle style)
{
    s.setSliderStyle (style);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The null parent makes the pop-up a desktop window of its own, so the panel's edges do not
    // clip it.
    s.setPopupDisplayEnabled (true, true, nullptr, 1200);
}
} // namespace

// The order matters here. The layout walk fills owned, prints, subs and clockSwaps; the on-light
// pass needs the first three complete, and the clockSyncs loop needs the last. Moving either ahead
// of the walk would leave controls unmarked or swaps without their sync reader.
VavovPanel::VavovPanel (CorradoProcessor& p) : processor (p)
{
    // Only the value pop-ups of knobs and faders use these.
    hwLook.setColour (juce::BubbleComponent::backgroundColourId, vavovlook::bubbleBackground);
    hwLook.setColour (juce::BubbleComponent::outlineColourId, vavovlook::bubbleOutline);
    hwLook.setColour (juce::TooltipWindow::textColourId, vavovlook::bubbleText);

    setBounds (0, 0, 1600, 358);
    // Being opaque obliges paint to cover the whole bounds, as JUCE then skips drawing whatever
    // lies behind the panel.
    setOpaque (true);

    // Collects the layout's knobs across all sections in row order, so that a ClockSwap row can
    // refer back to the two built last.
    std::vector<hw::Knob*> knobs;
    for (const auto& section : vavovlayout::sections)
    {
        // Empty until the section's Plate row sets it. Rows that place themselves by the plate,
        // FxFocusLed and Column, must therefore come after that row.
        juce::Rectangle<int> plate;
        for (const auto& row : section.rows)
            build (row, plate, knobs);
    }
    buildBottomStrip();
    applyOnLight();

    // The program and split displays show these; the tick reads them in this order.
    for (const char* id : { "organOn", "pianoOn", "synthOn", "organModel", "wave", "split", "organZone", "pianoZone",
                            "synthZone" })
        shownValues.push_back (std::make_unique<vavovpanel::detail::FocusedValue> (processor, id));
    // One entry per swap in the same order, so an index into clockSwaps is also the index into
    // clockSyncs.
    for (const auto& swap : clockSwaps)
        clockSyncs.push_back (std::make_unique<vavovpanel::detail::FocusedValue> (processor, swap.syncId));
    rotorSwitch = std::make_unique<vavovpanel::detail::FocusedValue> (processor, "rotOn");

    // The slot LEDs read this until the first tick.
    songView = readSongs (SongStore::load());
    startTimer (50);
}

// Takes the panel apart in dependency order: first the timer, then the look-and-feel pointers,
// then the lists and callbacks that refer to controls, and the controls themselves last.
VavovPanel::~VavovPanel()
{
    stopTimer();
    // No slider may still point at hwLook while the members go.
    for (auto& c : owned)
        if (auto* slider = dynamic_cast<juce::Slider*> (c.get()))
            slider->setLookAndFeel (nullptr);
    // These lists hold raw pointers, and the rebinders hold references, into owned. They are
    // emptied first so that none of them outlives its control.
    ledLists.clear();
    ledKeys.clear();
    clockSwaps.clear();
    rebinders.clear();
    // Popping from the back destroys the controls in reverse order of creation, an order that
    // clear() does not promise.
    while (! owned.empty())
        owned.pop_back();
}

// Builders may call this for any id: if layeredSection gives a negative result the callback is
// dropped, and the control keeps the binding made at construction. The callbacks bind the id they
// are given as it stands, so they must be passed a resolved parameter id, not the base id.
void VavovPanel::addRebinder (const juce::String& baseId, std::function<void (const juce::String&)> rebind)
{
    if (CorradoProcessor::layeredSection (baseId) >= 0)
        rebinders.emplace_back (baseId, std::move (rebind));
}

hw::Knob& VavovPanel::knob (const juce::String& baseId, int x, int y, int size, const juce::String& legend)
{
    auto widget = std::make_unique<hw::Knob>();
    setUpSlider (*widget, juce::Slider::RotaryHorizontalVerticalDrag);
    widget->rebind (processor.apvts, processor.focusedId (baseId));
    auto& k = own (std::move (widget));
    // Capturing k by reference holds because the knob lives on the heap: owned may grow and move
    // its pointers, but the knob stays where it is.
    addRebinder (baseId, [this, &k] (const juce::String& id) { k.rebind (processor.apvts, id); });
    k.setLookAndFeel (&hwLook);
    k.setBounds (x, y, size, size);
    // The legend starts right under the knob and reaches 12 units past it on both sides, which
    // keeps it centred. A knob of size 40 at x 100 gets a legend from 88 to 152, and both have
    // their middle at 120.
    prints.push_back ({ { x - 12, y + size, size + 24, 10 }, legend, 7.5f });
    return k;
}

// Shared by toggle and cycle, which differ only in the kind of binding and the height. It sets no
// bounds, so the caller must.
hw::Button& VavovPanel::boundKey (const juce::String& baseId, const juce::String& label, bool cycling)
{
    auto& b = own (std::make_unique<hw::Button> (label));
    if (cycling)
        b.bindCycle (processor.apvts, processor.focusedId (baseId));
    else
        b.bindToggle (processor.apvts, processor.focusedId (baseId));
    addRebinder (baseId, [this, &b] (const juce::String& id)
    {
        // The choice rests on the button's own cycle flag at the time of the re-bind, not on the
        // cycling argument of this call.
        if (b.cycle)
            b.bindCycle (processor.apvts, id);
        else
            b.bindToggle (processor.apvts, id);
    });
    return b;
}

// Gives the standard key height of 23. Callers that need another shape, such as clockKey and the
// SectionOn row, set the bounds again afterwards.
hw::Button& VavovPanel::toggle (const juce::String& baseId, int x, int y, int width, const juce::String& label)
{
    auto& b = boundKey (baseId, label, false);
    b.setBounds (x, y, width, 23);
    return b;
}

hw::Button& VavovPanel::cycle (const juce::String& baseId, int x, int y, int width, const juce::String& label)
{
    auto& b = boundKey (baseId, label, true);
    b.setBounds (x, y, width, 15);
    return b;
}

// With a base id the list follows a parameter. With an empty one it is left unbound and joins
// ledLists, and the caller has to supply its hooks; build does so through wireList.
hw::LedList& VavovPanel::leds (const juce::String& baseId, const juce::StringArray& items, juce::Rectangle<int> bounds, int columns)
{
    auto& list = own (std::make_unique<hw::LedList> (items, columns, false));
    if (baseId.isNotEmpty())
    {
        list.bind (processor.apvts, processor.focusedId (baseId));
        addRebinder (baseId, [this, &list] (const juce::String& id) { list.bind (processor.apvts, id); });
    }
    else
    {
        ledLists.push_back (&list);
    }
    list.setBounds (bounds);
    return list;
}

// fxFocus counts sections from 1 and keeps 0 for the global effects. For section 1 the LED is lit
// while fxFocus is 2; a click then asks for 0, and in any other state asks for 2. The click only
// calls the hook and does not store the new focus itself.
hw::LedList& VavovPanel::fxFocusLed (int section, juce::Rectangle<int> plate)
{
    auto& list = own (std::make_unique<hw::LedList> (juce::StringArray { "FX FOCUS" }, 1, false));
    list.ledColour = vavovlook::fxFocusLed;
    list.setBounds (plate.getRight() - 112, 28, 60, 14);
    list.isLit = [this, section] (int) { return processor.fxFocus.load() == section + 1; };
    list.setIndex = [this, section] (int)
    {
        if (onFxFocus)
            onFxFocus (processor.fxFocus.load() == section + 1 ? 0 : section + 1);
    };
    list.setTooltip ("FX FOCUS: edit this section's (focused layer's) effects - click again for the global effects");
    ledLists.push_back (&list);
    return list;
}

hw::Button& VavovPanel::clockKey (const juce::String& syncId, int x, int y)
{
    auto& b = toggle (syncId, x, y, 40, "CLK");
    b.ledBeside = true;
    b.setBounds (x, y, 40, 16);
    b.setTooltip ("MST CLK: lock to the master clock - the knob then picks a note value");
    return b;
}

void VavovPanel::sectionColumn (juce::Rectangle<int> plate, const juce::String& sectionName)
{
    // Any name other than organ or piano counts as section 2.
    const int section = sectionName == "organ" ? 0 : sectionName == "piano" ? 1 : 2;
    const auto geometry = vavovlayout::columnGeometry (section);
    const int n = geometry.layers;
    const int x = plate.getX();
    static const char* const letters[] = { "A", "B", "C" };

    // Each fader stays on its own layer: no focused id, no rebinder.
    for (int i = 0; i < n; ++i)
    {
        // Layer A has the bare id and the others a suffix: for the organ this gives organVol,
        // organVol_B and organVol_C.
        const juce::String id = sectionName + "Vol" + (i == 0 ? "" : i == 1 ? "_B" : "_C");
        auto widget = std::make_unique<hw::Fader>();
        setUpSlider (*widget, juce::Slider::LinearVertical);
        hw::attachSlider (*widget, widget->attachment, processor.apvts, id);
        auto& f = own (std::move (widget));
        f.setLookAndFeel (&hwLook);
        f.setBounds (x + 7 + geometry.faderPitch * i, 48, geometry.faderWidth, 120);
        prints.push_back ({ { x + 6 + geometry.faderPitch * i, 170, geometry.faderPitch, 9 }, letters[i], 7.5f });
    }

    // An unknown id stops a debug build at the assertion. In a release build the result is null,
    // and the callers below then leave the control as it was.
    auto parameter = [this] (const juce::String& id) -> juce::RangedAudioParameter*
    {
        auto* param = processor.apvts.getParameter (id);
        jassert (param != nullptr); // the layout names only ids the parameter tree holds
        return param;
    };

    auto octave = std::make_unique<hw::OctaveShift>();
    octave->value = 2;
    if (auto* param = parameter (processor.focusedId (sectionName + "Oct")))
        octave->rebind (*param);
    auto& shift = own (std::move (octave));
    // The callback takes its own copy of parameter, which holds nothing but this, so it still
    // works after sectionColumn has returned.
    addRebinder (sectionName + "Oct", [parameter, &shift] (const juce::String& id)
    {
        if (auto* param = parameter (id))
            shift.rebind (*param);
    });
    shift.setBounds (x + 6, 184, 52, 24);
    prints.push_back ({ { x + 2, 209, 60, 9 }, "OCTAVE SHIFT", 7.0f });

    auto zoneWidget = std::make_unique<hw::ZoneSelect>();
    if (auto* param = parameter (processor.focusedId (sectionName + "Zone")))
        zoneWidget->rebind (*param);
    auto& zone = own (std::move (zoneWidget));
    addRebinder (sectionName + "Zone", [parameter, &zone] (const juce::String& id)
    {
        if (auto* param = parameter (id))
            zone.rebind (*param);
    });
    zone.setBounds (x + 6, 222, 52, 24);
    prints.push_back ({ { x + 6, 247, 52, 9 }, "KB ZONE", 7.0f });

    // The section's layer switches, the values CorradoProcessor::isLayerOn reads, found
    // once: the refresh asks the keys' LEDs every tick.
    std::array<const std::atomic<float>*, 3> switches {};
    // A section with fewer than three layers leaves the remaining entries null. The pointers
    // belong to the parameter tree, which must outlive the keys; isOn treats a null one as off.
    for (int j = 0; j < n; ++j)
        switches[(size_t) j] = processor.apvts.getRawParameterValue (CorradoProcessor::layerSwitchId (section, j));
    for (int i = 0; i < n; ++i)
    {
        auto& key = own (std::make_unique<hw::Button> (letters[i]));
        key.hasLed = true;
        key.setBounds (x + 6 + geometry.keyPitch * i, 258, geometry.keyWidth, 23);
        // The switch pointers are captured by value, because the local array is gone by the time
        // the refresh calls this.
        key.ledState = [this, section, i, n, switches]
        {
            const auto isOn = [&switches] (int j) { return switches[(size_t) j] != nullptr && switches[(size_t) j]->load() > 0.5f; };
            if (! isOn (i))
                return hw::ledOff;
            int on = 0;
            for (int j = 0; j < n; ++j)
                on += isOn (j) ? 1 : 0;
            // Blinking marks the focused layer, but only when there is more than one lit key to
            // tell apart. With A and C on and the focus at 2, C blinks, A is steady and B is dark;
            // with C alone on, C is steady.
            return on > 1 && processor.focusedLayer[section].load() == i ? hw::ledBlinking : hw::ledLit;
        };
        // The key changes no parameter itself. It reports section, layer and mouse button to the
        // hook, which is looked up at the click and so may be set after construction.
        key.onClick = [this, section, i] (bool secondary)
        {
            if (onLayerKey)
                onLayerKey (section, i, secondary);
        };
        key.setTooltip (juce::String ("Layer ") + letters[i] + ": click to turn on / edit it, right-click to turn it off");
        ledKeys.push_back (&key);
    }
}

// The bars stand edge to edge, 32 units each: the first starts at x 224 and the ninth at 480,
// ending at 512. k counts from 1 to match the parameter ids db1 to db9, so the cap and footage
// tables are read at k - 1.
void VavovPanel::buildDrawbars()
{
    for (int k = 1; k <= 9; ++k)
    {
        const juce::String baseId = "db" + juce::String (k);
        auto widget = std::make_unique<hw::LedDrawbar> (hw::drawbarCaps[(size_t) k - 1]);
        // The cap's hover tint follows the mouse.
        widget->setRepaintsOnMouseActivity (true);
        // A bar whose parameter is not found is still built and placed, only without a binding.
        if (auto* param = processor.apvts.getParameter (processor.focusedId (baseId)))
            widget->rebind (*param);
        auto& bar = own (std::move (widget));
        addRebinder (baseId, [this, &bar] (const juce::String& id)
        {
            if (auto* param = processor.apvts.getParameter (id))
                bar.rebind (*param);
        });
        bar.setBounds (224 + 32 * (k - 1), 164, 32, 136);
        prints.push_back ({ { 228 + 32 * (k - 1), 301, 28, 10 }, utf8 (vavovlayout::footages[k - 1]), 8.0f });
    }
}

// Maps a layout role to the member rectangle it fills. The result points into the panel itself,
// and is null for None, so callers must test it.
juce::Rectangle<int>* VavovPanel::areaFor (int which)
{
    switch ((vavovlayout::Area) which)
    {
        case vavovlayout::Area::TempoDisplay: return &tempoDisplay;
        case vavovlayout::Area::RotorDisplay: return &rotorDisplay;
        case vavovlayout::Area::ProgramDisplay: return &programDisplay;
        case vavovlayout::Area::PageCaption: return &pageCaption;
        case vavovlayout::Area::SplitDisplay: return &splitDisplay;
        case vavovlayout::Area::EditingHeader: return &editingHeader;
        case vavovlayout::Area::None: break;
    }
    return nullptr;
}

// Turns one layout row into a control, a printed shape or a stored rectangle. plate and knobs
// carry results from earlier rows to later ones, which makes the row order part of the layout's
// meaning.
void VavovPanel::build (const vavovlayout::Row& row, juce::Rectangle<int>& plate, std::vector<hw::Knob*>& knobs)
{
    const juce::Rectangle<int> bounds (row.x, row.y, row.w, row.h);
    const juce::String id (row.id);
    switch (row.kind)
    {
        case Kind::Plate:
            plates.push_back ({ bounds, utf8 (row.text), utf8 (row.subtitle) });
            plate = bounds;
            break;
        case Kind::Sub:
            subs.push_back ({ bounds, row.light });
            break;
        case Kind::Print:
            prints.push_back ({ bounds, utf8 (row.text), row.size });
            break;
        case Kind::Knob:
            knobs.push_back (&knob (id, row.x, row.y, row.w, utf8 (row.text)));
            break;
        case Kind::Toggle:
            toggle (id, row.x, row.y, row.w, utf8 (row.text));
            break;
        case Kind::Cycle:
            cycle (id, row.x, row.y, row.w, utf8 (row.text));
            break;
        case Kind::Leds:
        {
            auto& list = leds (id, itemsOf (row), bounds, row.columns);
            // A list without an id has no parameter to follow, so its behaviour comes from the
            // row.
            if (id.isEmpty())
                wireList (list, row);
            break;
        }
        case Kind::SectionOn:
        {
            // Built as any toggle, then narrowed to sit in the header strip with its LED beside it.
            auto& key = toggle (id, row.x, 26, 40, {});
            key.setBounds (bounds);
            key.ledBeside = true;
            break;
        }
        case Kind::FxFocusLed:
            fxFocusLed (row.index, plate);
            break;
        case Kind::Column:
            sectionColumn (plate, vavovlayout::sectionNames[row.index]);
            break;
        case Kind::ClockKey:
            clockKey (id, row.x, row.y);
            break;
        case Kind::ClockSwap:
            jassert (knobs.size() >= 2);
            // Takes the last two knobs built as rate and division, in that order, so the row must
            // come after both with no other knob in between. syncId keeps the pointer without
            // copying the text, so the text must live as long as the panel.
            clockSwaps.push_back ({ knobs[knobs.size() - 2], knobs[knobs.size() - 1], row.id });
            break;
        case Kind::FxOn:
            toggle (id, row.x, row.y, 26, {});
            // Four units wider than the 26-unit key on both sides, so the legend is centred under
            // it, one unit below its 23-unit height.
            prints.push_back ({ { row.x - 4, row.y + 24, 34, 9 }, "ON", 7.0f });
            break;
        case Kind::Drawbars:
            buildDrawbars();
            break;
        case Kind::Key:
        {
            auto& key = own (std::make_unique<hw::Button> (utf8 (row.text)));
            key.setBounds (bounds);
            // An empty tip means no tooltip. The pointer is read without a null test, so a Key row
            // must always carry a string.
            if (*row.tip != 0)
                key.setTooltip (row.tip);
            wireKey (key, row);
            break;
        }
        case Kind::Area:
            // Area rows create no component. They only record where the painting or mouse code
            // finds a region.
            if (auto* r = areaFor ((int) row.area))
                *r = bounds;
            break;
    }
}

// These controls are members added directly, not through own(), so they are not in owned and the
// on-light pass does not reach them.
void VavovPanel::buildBottomStrip()
{
    // The strip ends at 358, the panel's height. Controls 22 high at y 333 leave 3 units free
    // above and below.
    bottomStrip = { 0, 330, 1600, 28 };

    settingsButton.setBounds (12, 333, 130, 22);
    settingsButton.onClick = [this]
    {
        if (onSettings)
            onSettings();
    };
    addAndMakeVisible (settingsButton);

    skinLabel.setText ("SKIN", juce::dontSendNotification);
    skinLabel.setFont (juce::Font (11.0f, juce::Font::bold));
    skinLabel.setColour (juce::Label::textColourId, vavovlook::skinCaption);
    skinLabel.setJustificationType (juce::Justification::centredRight);
    skinLabel.setBounds (150, 333, 40, 22);
    addAndMakeVisible (skinLabel);

    skinBox.setBounds (194, 333, 130, 22);
    addAndMakeVisible (skinBox);

    droneStrip = std::make_unique<DroneStrip> (processor);
    droneStrip->setBounds (344, 333, 664, 22);
    addAndMakeVisible (*droneStrip);

    midiLearnStrip = std::make_unique<MidiLearnStrip> (processor);
    // The left side is the strip's hook; the call inside the lambda is the panel's own idleText().
    midiLearnStrip->idleText = [this] { return idleText(); };

    transposeStrip = std::make_unique<TransposeStrip> (processor);
    transposeStrip->setBounds (1012, 333, 168, 22);
    addAndMakeVisible (*transposeStrip);

    panicKey = std::make_unique<PanicKey> (processor);
    panicKey->setBounds (transposeStrip->getRight() + 8, 333, 56, 22);
    addAndMakeVisible (*panicKey);

    const int learnX = panicKey->getRight() + 12;
    // The width leaves a 12-unit margin at the right. The panic key ends at 1244, so the strip
    // starts at 1256, is 332 wide and ends at 1588 of 1600.
    midiLearnStrip->setBounds (learnX, 333, 1576 - panicKey->getRight(), 22);
    addAndMakeVisible (*midiLearnStrip);
}

// Marks what lies on a light background, once, from the final bounds. A control or print moved
// later would keep its old marking.
void VavovPanel::applyOnLight()
{
    // Centres by integer halves, as the layout's own arithmetic.
    auto centreOf = [] (juce::Rectangle<int> r)
    {
        // The centre decides which sub-panel an item belongs to, so one that overlaps an edge
        // still counts where its middle lies.
        return juce::Point<int> (r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2);
    };

    // A print outside every light sub-panel keeps both flags false; if light sub-panels overlap,
    // the last one containing its centre decides.
    for (auto& p : prints)
        for (const auto& s : subs)
            if (s.light && s.bounds.contains (centreOf (p.bounds)))
            {
                // A title is recognised by position alone: same x and width as the sub-panel, and
                // one unit below its top. For a sub-panel at (100, 60) and 80 wide, a print at
                // (100, 61) and 80 wide is the title; at y 62 it would be an ordinary dark legend.
                // Moving either one in the layout must keep this offset.
                p.subTitle = p.bounds.getX() == s.bounds.getX() && p.bounds.getY() == s.bounds.getY() + 1
                          && p.bounds.getWidth() == s.bounds.getWidth();
                p.dark = ! p.subTitle;
            }

    for (auto& c : owned)
    {
        // The plates' header strips are light too.
        bool light = c->getY() < 46;
        // Only adds to the header test above: a control starting above y 46, such as the FX FOCUS
        // LED at y 28, is light whatever the sub-panels say.
        for (const auto& s : subs)
            if (s.light && s.bounds.contains (centreOf (c->getBounds())))
                light = true;
        if (auto* list = dynamic_cast<hw::LedList*> (c.get()))
        {
            list->onLight = light;
            list->repaint();
        }
        // Set on every owned control, whatever its type, so drawing code can read the result
        // without knowing the class. LED lists also get it as a field.
        c->getProperties().set ("onLight", light);
    }
}
