// The front panel's structure: what it holds, where each control sits, and what sits on light plates.
#include "VavovPanelRig.h"

#include "panel/stage/VavovLayout.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"

#include <gtest/gtest.h>

#include <functional>

using vavovtest::PanelRig;

namespace
{
// Names a control in failure messages. A key's label alone can be shared by several sections, so a
// bound key adds its parameter id. Sliders show the id they are bound to at that moment, which
// changes with the focus, and whatever is no key, list or slider is told by its bounds.
juce::String describe (const juce::Component& c)
{
    if (auto* b = dynamic_cast<const hw::Button*> (&c))
        return "key \"" + b->label + "\"" + (b->param != nullptr ? " " + b->param->paramID : juce::String());
    if (auto* l = dynamic_cast<const hw::LedList*> (&c))
        return "list " + l->items.joinIntoString ("|");
    if (auto* s = dynamic_cast<const juce::Slider*> (&c))
        return "slider " + s->getProperties()["paramId"].toString();
    return "component at " + c.getBounds().toString();
}
} // namespace

TEST (VavovPanelStructure, HoldsEveryPlateBoxLegendAndControlOfTheLayout)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    // The panel has its full size as soon as it is built, with no window around it. Being opaque,
    // it must paint every pixel of that area itself, as JUCE then draws nothing behind it.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1600, 358));
    EXPECT_TRUE (panel.isOpaque());

    // The counts are exact, so adding or removing a plate, legend or control means changing them
    // here as well. They also guard the tests that find a control by its number among equal ones,
    // since an extra control can shift those numbers.
    EXPECT_EQ (panel.plates.size(), 7u);
    EXPECT_EQ (panel.subs.size(), 23u);
    // The light boxes are those of the LFO, the filter and the filter envelope.
    EXPECT_EQ (std::count_if (panel.subs.begin(), panel.subs.end(), [] (auto& s) { return s.light; }), 3);
    EXPECT_EQ (panel.prints.size(), 119u);
    EXPECT_EQ (panel.owned.size(), 149u);
    EXPECT_EQ (panel.rebinders.size(), 91u);
    EXPECT_EQ (panel.ledLists.size(), 7u);  // four FX FOCUS, piano type, acoustics, pedal noise
    EXPECT_EQ (panel.ledKeys.size(), 19u);  // TAP, three morph keys, eight slots, seven layer keys
    EXPECT_EQ (panel.clockSwaps.size(), 3u);

    // The seven kinds add up to the whole of owned: 45 + 7 + 9 + 3 + 3 + 26 + 56 = 149. A control
    // of a new kind would therefore raise the total above without showing up in any of these
    // lines.
    EXPECT_EQ (rig.all<hw::Knob>().size(), 45u);
    EXPECT_EQ (rig.all<hw::Fader>().size(), 7u);
    EXPECT_EQ (rig.all<hw::LedDrawbar>().size(), 9u);
    EXPECT_EQ (rig.all<hw::OctaveShift>().size(), 3u);
    EXPECT_EQ (rig.all<hw::ZoneSelect>().size(), 3u);
    EXPECT_EQ (rig.all<hw::LedList>().size(), 26u);
    EXPECT_EQ (rig.all<hw::Button>().size(), 56u);

    // The plates in build order, with their headings; the middle plate has none.
    const char* const titles[] = { "MST CLK", "ROTARY", "ORGAN", "PIANO", "", "SYNTH", "EFFECTS" };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (panel.plates[i].title, titles[i]);
    EXPECT_EQ (panel.plates[0].subtitle, "MASTER CLOCK");

    // Nothing else is printed where the panel tells which effects the knobs edit: no plate's
    // subtitle line (drawn under its heading) and no legend.
    for (const auto& plate : panel.plates)
    {
        // A plate without a heading or without a subtitle has no subtitle line to keep clear.
        if (plate.title.isEmpty() || plate.subtitle.isEmpty())
            continue;
        // These numbers repeat how the panel lays out a plate's heading and have to change along
        // with it. On a plate narrower than 100 the subtitle starts 3 + 12 = 15 below the plate's
        // top, on a wider one 3 + 14 = 17, and it is 7 high with a margin of 9 on either side.
        const int lineHeight = plate.bounds.getWidth() < 100 ? 12 : 14;
        const juce::Rectangle<int> subtitleLine (plate.bounds.getX() + 9, plate.bounds.getY() + 3 + lineHeight,
                                                 plate.bounds.getWidth() - 18, 7);
        EXPECT_FALSE (subtitleLine.intersects (panel.editingHeader)) << plate.title << " / " << plate.subtitle;
    }
    for (const auto& p : panel.prints)
        EXPECT_FALSE (p.text.isNotEmpty() && p.bounds.intersects (panel.editingHeader)) << p.text;

    // Every rebinder is for a layer-aware id; every layer-aware control has one.
    for (auto& [base, rebind] : panel.rebinders)
        EXPECT_GE (CorradoProcessor::layeredSection (base), 0) << base;

    // The strips and the bottom-strip controls are the panel's children but not built
    // controls, and carry no plate flag.
    for (juce::Component* c : { (juce::Component*) panel.droneStrip.get(), (juce::Component*) panel.transposeStrip.get(),
                                (juce::Component*) panel.panicKey.get(), (juce::Component*) panel.midiLearnStrip.get(),
                                (juce::Component*) &panel.settingsButton, (juce::Component*) &panel.skinBox,
                                (juce::Component*) &panel.skinLabel })
    {
        // Stops the test before a missing strip is dereferenced.
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getParentComponent(), &panel);
        EXPECT_TRUE (c->isVisible());
        // The property must be absent, not just false, because built controls on dark plates carry
        // it with the value false.
        EXPECT_FALSE (c->getProperties().contains ("onLight"));
        // The rig's finders search only owned, so they cannot reach these components; tests have
        // to take them from the panel's own members.
        EXPECT_TRUE (std::none_of (panel.owned.begin(), panel.owned.end(), [c] (auto& o) { return o.get() == c; }));
    }
    EXPECT_EQ (panel.skinLabel.getText(), "SKIN");
    EXPECT_EQ (panel.settingsButton.getButtonText(), "Settings");
}

TEST (VavovPanelStructure, ControlsStayOnTheirPlatesAndNeverOverlap)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    // Needed before visibility is read: the tick decides which knob of each clock pair is shown.
    panel.tick(); // shows one knob of each clock pair

    std::vector<juce::Component*> visible;
    for (auto& c : panel.owned)
    {
        ASSERT_EQ (c->getParentComponent(), &panel);
        if (c->isVisible())
            visible.push_back (c.get());
        // Only the master level knob sits on the cabinet itself.
        if (c.get() == rig.slider ("volume"))
        {
            // The level knob skips the plate check below, but it is already in the visible list,
            // so it still takes part in the overlap checks.
            for (auto& plate : panel.plates)
                EXPECT_FALSE (plate.bounds.intersects (c->getBounds()));
            continue;
        }
        // One plate has to hold the whole control; lying across two neighbouring plates is not
        // enough. Touching the plate's edge from inside is allowed.
        EXPECT_TRUE (std::any_of (panel.plates.begin(), panel.plates.end(),
                                  [&] (auto& p) { return p.bounds.contains (c->getBounds()); }))
            << describe (*c) << " " << c->getBounds().toString();
    }
    // Each clock pair hides exactly one of its two knobs, so 149 - 3 = 146 controls are left. A
    // pair showing both or neither would change the sum.
    EXPECT_EQ (visible.size(), panel.owned.size() - panel.clockSwaps.size());

    // Where the window puts the organ, piano and synth screens, no control may be.
    const juce::Rectangle<int> screens[] = { { 224, 46, 140, 62 }, { 590, 46, 116, 62 }, { 950, 46, 140, 62 } };
    // Only visible controls are compared, because the two knobs of a clock pair have the same
    // bounds and would count as overlapping. Starting j after i takes each pair once and never
    // sets a control against itself. Bounds that merely share an edge do not intersect.
    for (size_t i = 0; i < visible.size(); ++i)
    {
        for (size_t j = i + 1; j < visible.size(); ++j)
            EXPECT_FALSE (visible[i]->getBounds().intersects (visible[j]->getBounds()))
                << describe (*visible[i]) << " and " << describe (*visible[j]);
        for (auto& s : screens)
            EXPECT_FALSE (visible[i]->getBounds().intersects (s)) << describe (*visible[i]);
    }

    // The bottom strip's pieces follow one another inside it.
    std::vector<juce::Component*> strip { &panel.settingsButton, &panel.skinLabel, &panel.skinBox, panel.droneStrip.get(),
                                          panel.transposeStrip.get(), panel.panicKey.get(), panel.midiLearnStrip.get() };
    // The list above has to be in order from left to right, as each piece is compared only with
    // the one before it. getRight() is the first column past a component, so the strict comparison
    // asks for a gap of at least one pixel: Settings ends at 12 + 130 = 142 and SKIN starts at
    // 150.
    for (size_t i = 0; i < strip.size(); ++i)
    {
        EXPECT_TRUE (panel.bottomStrip.contains (strip[i]->getBounds())) << i;
        if (i > 0)
        {
            EXPECT_LT (strip[i - 1]->getRight(), strip[i]->getX()) << i;
        }
    }
}

TEST (VavovPanelStructure, PlacesControlsWhereTheLayoutSays)
{
    PanelRig rig;
    auto& panel = *rig.panel;
    // The rig's slider() returns only the first match, and two knobs carry this id, so both are
    // collected here in build order.
    const auto arpTempoKnobs = [&]
    {
        std::vector<juce::Slider*> found;
        for (auto* s : rig.all<juce::Slider>())
            if (s->getProperties()["paramId"].toString() == "arpTempo")
                found.push_back (s);
        return found;
    }();
    // Has to stop the test on failure, because the cases below index this list without checking.
    ASSERT_EQ (arpTempoKnobs.size(), 2u); // master clock and arpeggiator: one parameter

    struct Case
    {
        const char* what;
        std::function<juce::Component*()> find;
        juce::Rectangle<int> bounds;
    };
    // Numbers count from 0 in build order among controls that read alike, so FX FOCUS 0, 1 and 2
    // are organ, piano and synth. key() sees only keys without a parameter and boundKey() only
    // those with one, so a key that gains a parameter needs the other finder. Bounds are in panel
    // coordinates, since the controls are direct children. The arrow label goes through fromUTF8
    // because JUCE expects a plain char literal to be ASCII.
    const Case cases[] = {
        { "master level", [&] { return rig.slider ("volume"); }, { 18, 52, 50, 50 } },
        { "master TEMPO", [&] { return arpTempoKnobs[0]; }, { 26, 178, 34, 34 } },
        { "TAP", [&] { return rig.key ("TAP"); }, { 16, 226, 54, 24 } },
        { "DAW", [&] { return rig.boundKey ("followHost"); }, { 16, 260, 54, 23 } },
        { "rotary SLOW/FAST LEDs", [&] { return rig.list ("SLOW|FAST"); }, { 92, 132, 56, 24 } },
        { "rotary SLOW/FAST key", [&] { return rig.boundKey ("rotFast"); }, { 92, 160, 56, 15 } },
        { "organ ON", [&] { return rig.boundKey ("organOn"); }, { 474, 27, 40, 17 } },
        { "organ FX FOCUS", [&] { return rig.list ("FX FOCUS", 0); }, { 408, 28, 60, 14 } },
        { "organ fader B", [&] { return rig.slider ("organVol_B"); }, { 193, 48, 25, 120 } },
        { "organ octave", [&] { return rig.all<hw::OctaveShift>()[0]; }, { 166, 184, 52, 24 } },
        { "organ zone", [&] { return rig.all<hw::ZoneSelect>()[0]; }, { 166, 222, 52, 24 } },
        { "organ layer B", [&] { return rig.key ("B", 0); }, { 194, 258, 24, 23 } },
        { "drawbar 1", [&] { return rig.all<hw::LedDrawbar>()[0]; }, { 224, 164, 32, 136 } },
        { "drawbar 9", [&] { return rig.all<hw::LedDrawbar>()[8]; }, { 480, 164, 32, 136 } },
        { "organ model key", [&] { return rig.boundKey ("organModel"); }, { 374, 91, 44, 15 } },
        { "piano fader A", [&] { return rig.slider ("pianoVol"); }, { 533, 48, 25, 120 } },
        { "piano layer B", [&] { return rig.key ("B", 1); }, { 560, 258, 24, 23 } },
        { "piano FX FOCUS", [&] { return rig.list ("FX FOCUS", 1); }, { 600, 28, 60, 14 } },
        { "PED NOISE", [&] { return rig.list ("PED NOISE"); }, { 652, 231, 54, 11 } },
        { "S.RES knob", [&] { return rig.slider ("stringResLvl"); }, { 681, 283, 20, 20 } },
        { "morph PEDAL", [&] { return rig.key ("PEDAL"); }, { 817, 121, 39, 23 } },
        { "STORE", [&] { return rig.key ("STORE"); }, { 824, 162, 34, 17 } },
        { "slot 4", [&] { return rig.key ("4"); }, { 830, 183, 30, 23 } },
        { "slot 5", [&] { return rig.key ("5"); }, { 731, 208, 30, 23 } },
        { "preset SYNTH", [&] { return rig.key ("SYNTH"); }, { 818, 250, 40, 17 } },
        { "split up", [&] { return rig.key (juce::String::fromUTF8 ("\xe2\x96\xb8"), 1); }, { 830, 287, 26, 19 } },
        { "synth ON", [&] { return rig.boundKey ("synthOn"); }, { 1256, 27, 40, 17 } },
        { "synth FX FOCUS", [&] { return rig.list ("FX FOCUS", 2); }, { 1190, 28, 60, 14 } },
        { "synth fader C", [&] { return rig.slider ("synthVol_C"); }, { 923, 48, 20, 120 } },
        { "synth layer C", [&] { return rig.key ("C"); }, { 922, 258, 18, 23 } },
        { "LFO CLK", [&] { return rig.boundKey ("lfoSync"); }, { 1138, 106, 40, 16 } },
        { "W/AT", [&] { return rig.key ("W/AT"); }, { 1179, 106, 23, 16 } },
        { "arpeggiator TEMPO", [&] { return arpTempoKnobs[1]; }, { 1256, 56, 28, 28 } },
        { "arp range", [&] { return rig.list ("1|2|3|4"); }, { 1211, 131, 84, 11 } },
        { "FREQ", [&] { return rig.slider ("cutoff"); }, { 1036, 188, 46, 46 } },
        { "effect selector", [&] { return rig.list ("GLOBAL|ORGAN|PIANO|SYNTH"); }, { 1420, 27, 160, 18 } },
        { "MOD 1 CLK", [&] { return rig.boundKey ("mod1Sync"); }, { 1320, 132, 40, 16 } },
        { "COMP ON", [&] { return rig.boundKey ("compOn"); }, { 1320, 254, 26, 23 } },
        { "reverb types", [&] { return rig.list ("SPRING|ROOM|VAVOV|HALL|CATH"); }, { 1454, 289, 126, 20 } },
        { "Settings", [&] { return &panel.settingsButton; }, { 12, 333, 130, 22 } },
        { "SKIN", [&] { return &panel.skinLabel; }, { 150, 333, 40, 22 } },
        { "skin box", [&] { return &panel.skinBox; }, { 194, 333, 130, 22 } },
        { "drone strip", [&] { return panel.droneStrip.get(); }, { 344, 333, 664, 22 } },
        { "transpose strip", [&] { return panel.transposeStrip.get(); }, { 1012, 333, 168, 22 } },
        { "panic key", [&] { return panel.panicKey.get(); }, { 1188, 333, 56, 22 } },
        { "MIDI-learn strip", [&] { return panel.midiLearnStrip.get(); }, { 1256, 333, 332, 22 } },
    };
    for (const auto& c : cases)
    {
        auto* component = c.find();
        // Ends the whole test when a finder comes back empty, since the next line would
        // dereference null; later cases are then not tried.
        ASSERT_NE (component, nullptr) << c.what;
        EXPECT_EQ (component->getBounds(), c.bounds) << c.what;
    }

    // The rate and division knobs of each clock pair share one place.
    for (const auto& swap : panel.clockSwaps)
        EXPECT_EQ (swap.rateKnob->getBounds(), swap.divisionKnob->getBounds()) << swap.syncId;
    // syncId is a C string, so its text has to be compared; EXPECT_EQ would compare addresses. The
    // refresh tests rely on these positions, taking pair 0 for the LFO and pair 2 for the delay.
    EXPECT_STREQ (panel.clockSwaps[0].syncId, "lfoSync");
    EXPECT_STREQ (panel.clockSwaps[2].syncId, "dlySync");

    // The display rectangles, and a few legends: a knob's own, a fader's letter, a footage.
    EXPECT_EQ (panel.tempoDisplay, juce::Rectangle<int> (14, 140, 58, 24));
    EXPECT_EQ (panel.rotorDisplay, juce::Rectangle<int> (90, 186, 58, 124));
    EXPECT_EQ (panel.programDisplay, juce::Rectangle<int> (726, 44, 134, 62));
    EXPECT_EQ (panel.pageCaption, juce::Rectangle<int> (755, 162, 40, 17));
    // Ends at 762 + 64 = 826, four pixels before the split up key at 830.
    EXPECT_EQ (panel.splitDisplay, juce::Rectangle<int> (762, 283, 64, 26));
    // Ends at 1317 + 100 = 1417, just left of the effect selector at 1420.
    EXPECT_EQ (panel.editingHeader, juce::Rectangle<int> (1317, 37, 100, 8));
    // Reaches the panel's lower edge, 330 + 28 = 358, over its full width.
    EXPECT_EQ (panel.bottomStrip, juce::Rectangle<int> (0, 330, 1600, 28));
    struct Legend
    {
        const char* text;
        int n;
        juce::Rectangle<int> bounds;
        float size;
    };
    // A legend is centred under its control, so moving one means moving the other. The master
    // TEMPO knob spans 26 to 60 with its middle at 43 and ends at 178 + 34 = 212; its legend
    // starts at 212 and has its middle at 14 + 29 = 43. COMP's ON key and its legend share the
    // middle 1333 in the same way. The number 4 picks the fifth legend reading ON.
    const Legend legends[] = {
        { "TEMPO", 0, { 14, 212, 58, 10 }, 7.5f },       // under the master TEMPO knob
        { "C", 0, { 922, 170, 21, 9 }, 7.5f },           // synth fader C
        { "OCTAVE SHIFT", 1, { 528, 209, 60, 9 }, 7.0f }, // piano column
        { "1'", 0, { 484, 301, 28, 10 }, 8.0f },         // drawbar 9
        { "ON", 4, { 1316, 278, 34, 9 }, 7.0f },         // under COMP's ON key
        { "REVERB  (GLOBAL)", 0, { 1450, 243, 132, 9 }, 7.5f },
    };
    for (const auto& l : legends)
    {
        const auto* p = rig.print (juce::String::fromUTF8 (l.text), l.n);
        // A legend is found by its exact text, so a changed wording fails here and not at the
        // bounds.
        ASSERT_NE (p, nullptr) << l.text;
        EXPECT_EQ (p->bounds, l.bounds) << l.text;
        EXPECT_FLOAT_EQ (p->size, l.size) << l.text;
        EXPECT_EQ (p->justification, juce::Justification::centred) << l.text;
    }
    EXPECT_NE (rig.print (juce::String::fromUTF8 ("5\xe2\x85\x93'")), nullptr); // 5 1/3 with its fraction sign
}

TEST (VavovPanelStructure, LightPlatesDarkenWhatSitsOnThem)
{
    PanelRig rig;
    // A missing property also reads as false here, so this alone cannot tell a dark place from a
    // control that was never marked. That is why the loop below first asserts that the property
    // exists.
    const auto light = [] (const juce::Component* c) { return (bool) c->getProperties()["onLight"]; };

    struct ControlCase
    {
        const char* what;
        std::function<juce::Component*()> find;
        bool onLight;
    };
    const ControlCase controls[] = {
        { "LFO RATE knob (light LFO box)", [&] { return rig.slider ("lfoRate"); }, true },
        { "LFO wave list", [&] { return rig.list ("TRI|SAW|SQR|RND"); }, true },
        { "FREQ knob (light FILTER box)", [&] { return rig.slider ("cutoff"); }, true },
        { "filter ATTACK (light envelope box)", [&] { return rig.slider ("fA"); }, true },
        { "amp VEL (same box)", [&] { return rig.slider ("aVel"); }, true },
        { "section ON key (header strip)", [&] { return rig.boundKey ("pianoOn"); }, true },
        { "FX FOCUS LED (header strip)", [&] { return rig.list ("FX FOCUS", 2); }, true },
        { "effect selector (header strip)", [&] { return rig.list ("GLOBAL|ORGAN|PIANO|SYNTH"); }, true },
        { "arp mode list (dark ARPEGGIATOR box)", [&] { return rig.list ("UP|DOWN|UP/DN|RND|PLAYED"); }, false },
        { "SHAPE knob (dark plate)", [&] { return rig.slider ("shape"); }, false },
        { "MOD 1 RATE (outlined box)", [&] { return rig.slider ("mod1Rate"); }, false },
        { "master level (cabinet)", [&] { return rig.slider ("volume"); }, false },
        { "organ fader", [&] { return rig.slider ("organVol"); }, false },
    };
    for (const auto& c : controls)
    {
        auto* component = c.find();
        ASSERT_NE (component, nullptr) << c.what;
        ASSERT_TRUE (component->getProperties().contains ("onLight")) << c.what;
        EXPECT_EQ (light (component), c.onLight) << c.what;
        // An LED list keeps the flag in a member of its own besides the property, and the two have
        // to agree.
        if (auto* list = dynamic_cast<hw::LedList*> (component))
        {
            EXPECT_EQ (list->onLight, c.onLight) << c.what;
        }
    }
    // Covers the controls not listed above: each built one needs the flag, whichever value it has.
    for (auto& c : rig.panel->owned)
        EXPECT_TRUE (c->getProperties().contains ("onLight")) << describe (*c);

    struct PrintCase
    {
        const char* text;
        int n;
        bool dark, subTitle;
    };
    // Three combinations occur. The title of a light box is a subTitle and not dark, although its
    // box is light; a legend inside such a box is dark and no subTitle; a legend anywhere else is
    // neither. AMP ENVELOPE shows the difference, as it reads like a title but is an ordinary
    // legend within the envelope box. RATE appears twice to set the light LFO box against MOD 1.
    const PrintCase prints[] = {
        { "LFO", 0, false, true },            // the light box's title sits in its tab
        { "FILTER", 0, false, true },
        { "FILTER ENVELOPE", 0, false, true },
        { "AMP ENVELOPE", 0, true, false },   // inside the envelope box, not its title
        { "RATE", 0, true, false },           // under the LFO rate knob
        { "FREQ", 0, true, false },
        { "ARPEGGIATOR", 0, false, false },   // a dark box's title
        { "RATE", 1, false, false },          // MOD 1
        { "MASTER", 0, false, false },
    };
    for (const auto& p : prints)
    {
        const auto* print = rig.print (p.text, p.n);
        ASSERT_NE (print, nullptr) << p.text;
        EXPECT_EQ (print->dark, p.dark) << p.text << " " << p.n;
        EXPECT_EQ (print->subTitle, p.subTitle) << p.text << " " << p.n;
    }
}
