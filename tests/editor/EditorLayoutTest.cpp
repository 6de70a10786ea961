// Where everything sits: the flat window at 1240 x 904, and the panel window at the
// widths it may take.
#include "EditorRig.h"

#include "editor/CorradoEditorDetail.h"
#include "panel/PerformanceWheels.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/strips/TransposeStrip.h"

using editortest::Rig;

namespace
{
using R = juce::Rectangle<int>;

// One row of an expected layout. The component is only pointed to, never owned, so it must outlive
// the call that checks it. The rows are written inline in that call and last just as long as it
// does.
struct Place
{
    // Printed when the row fails. Without it a failure would show two rectangles and not say which
    // control they belong to.
    const char* what;
    // Dereferenced without a check, so a row must name a component that exists. For members held
    // by pointer, such as the strips, the window must have built them before the table is written.
    const juce::Component* component;
    R bounds;
};

// Checks each row with EXPECT rather than ASSERT, so one moved control doesn't hide the others and
// a single run lists every row that is off. getBounds is relative to the parent: putting a control
// into a container changes its numbers even if it looks the same on screen.
void expectPlaces (std::initializer_list<Place> places)
{
    for (const auto& p : places)
        EXPECT_EQ (p.component->getBounds(), p.bounds) << p.what;
}
} // namespace

// The outer frame has to close exactly. Wheels and keyboard fill the width, 84 + 1156 = 1240, and
// reach the bottom edge, 786 + 118 = 904. In the strip row the drone strip starts where its label
// ends, 14 + 84 = 98, and the learn strip ends at 1014 + 212 = 1226, leaving the same 14 on the
// right as on the left.
TEST (EditorLayout, FlatTopRowStripsAndKeyboard)
{
    Rig rig;
    auto& e = *rig.editor;
    expectPlaces ({
        { "logo spot", e.logoSpot.get(), { 14, 4, 200, 42 } },
        { "previous", &e.prevButton, { 292, 10, 26, 30 } },
        { "program", &e.programButton, { 318, 10, 220, 30 } },
        { "next", &e.nextButton, { 538, 10, 26, 30 } },
        { "store", &e.storeButton, { 570, 10, 56, 30 } },
        { "morph wheel", &e.morphKeys[0], { 642, 10, 56, 30 } },
        { "morph A.T.", &e.morphKeys[1], { 702, 10, 56, 30 } },
        { "morph pedal", &e.morphKeys[2], { 762, 10, 56, 30 } },
        { "effects", &e.effectsButton, { 834, 10, 90, 30 } },
        { "skin label", &e.skinLabel, { 934, 10, 40, 30 } },
        { "skin box", &e.skinBox, { 974, 10, 112, 30 } },
        { "settings", &e.settingsButton, { 1096, 10, 130, 30 } },
        { "drone strip", e.droneStrip.get(), { 98, 742, 664, 24 } },
        { "transpose strip", e.transposeStrip.get(), { 772, 742, 168, 24 } },
        { "panic key", e.panicKey.get(), { 948, 742, 56, 24 } },
        { "learn strip", e.midiLearnStrip.get(), { 1014, 742, 212, 24 } },
        { "wheels", e.wheels.get(), { 0, 786, 84, 118 } },
        { "keyboard", &e.keyboard, { 84, 786, 1156, 118 } },
    });
    // 52 key widths must fill the keyboard with no strip left over: 1156 / 52 is about 22.23. The
    // width is a fraction, hence the float comparison.
    EXPECT_FLOAT_EQ (e.keyboard.getKeyWidth(), 1156.0f / 52.0f);
    EXPECT_FALSE (e.wheels->panelLook);

    // These places are plain rectangles kept by the window, not components, so expectPlaces can't
    // check them. The table copies each actual value when it is built, so the layout must have run
    // by then.
    struct Area
    {
        const char* what;
        R actual, expected;
    };
    const Area areas[] = {
        { "hint", e.hintArea, { 214, 10, 66, 30 } },          { "drone label", e.droneLabelArea, { 14, 742, 84, 24 } },
        { "organ", e.organArea, { 14, 50, 902, 222 } },       { "rotary", e.rotaryArea, { 926, 50, 300, 222 } },
        { "rotors", e.rotorArea, { 1062, 88, 148, 172 } },    { "synth", e.synthArea, { 14, 280, 1212, 252 } },
        { "envelope note", e.envNoteArea, { 756, 346, 54, 40 } }, { "piano", e.pianoArea, { 14, 540, 632, 194 } },
        { "keyboard section", e.keyboardSectionArea, { 656, 540, 110, 194 } }, { "eq", e.eqArea, { 776, 540, 200, 194 } },
        { "reverb", e.reverbArea, { 986, 540, 140, 194 } },   { "master", e.masterArea, { 1136, 540, 90, 194 } },
        { "zone map", e.zoneArea, { 0, 770, 1240, 16 } },
    };
    for (const auto& a : areas)
        EXPECT_EQ (a.actual, a.expected) << a.what;

    // Six columns with a gap of 14 between neighbours: the first ends at 24 + 226 = 250 and the
    // next starts at 264. The order counts, because the loop below matches captions by index.
    const std::pair<R, const char*> captions[] = { { { 24, 310, 226, 218 }, "OSCILLATOR" }, { { 264, 310, 262, 218 }, "FILTER" },
                                                   { { 540, 310, 270, 218 }, "ENVELOPES" },  { { 824, 310, 150, 218 }, "LFO" },
                                                   { { 988, 310, 140, 218 }, "ARPEGGIATOR" }, { { 1142, 310, 74, 218 }, "SECTION" } };
    // Stops the test here if the count differs, since the loop would otherwise index past the end
    // of a shorter list.
    ASSERT_EQ (e.synthCaptions.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (e.synthCaptions[i].first, captions[i].first) << captions[i].second;
        EXPECT_EQ (e.synthCaptions[i].second, captions[i].second);
    }
}

// The drawbars are checked by the first and the last. They stand edge to edge, 38 wide, so index 8
// lies at 248 + 8 x 38 = 552. The percussion keys form a closed block too: 606 + 72 = 678, and 98
// + 24 = 122 for the second row.
TEST (EditorLayout, FlatOrganAndRotary)
{
    Rig rig;
    auto& e = *rig.editor;
    expectPlaces ({
        { "organ on", &e.organOn.button, { 864, 53, 46, 20 } },
        { "organ A", &e.layerKeys[0][0], { 98, 54, 22, 18 } },
        { "organ B", &e.layerKeys[0][1], { 124, 54, 22, 18 } },
        { "organ screen", &e.organScreen, { 24, 82, 210, 78 } },
        { "zone caption", &e.organZone.caption, { 24, 172, 100, 15 } },
        { "zone box", &e.organZone.box, { 24, 187, 100, 24 } },
        { "octave box", &e.organOct.box, { 134, 187, 100, 24 } },
        { "drawbar 16'", e.drawbars[0].get(), { 248, 82, 38, 184 } },
        { "drawbar 1'", e.drawbars[8].get(), { 552, 82, 38, 184 } },
        { "percussion label", &e.percLabel, { 606, 82, 150, 16 } },
        { "perc on", &e.percOn.button, { 606, 98, 72, 24 } },
        { "perc third", &e.perc3rd.button, { 678, 98, 78, 24 } },
        { "perc fast", &e.percFast.button, { 606, 122, 72, 24 } },
        { "perc soft", &e.percSoft.button, { 678, 122, 78, 24 } },
        { "vibrato label", &e.vibLabel, { 606, 158, 150, 16 } },
        { "vibrato on", &e.vibOn.button, { 606, 174, 56, 26 } },
        { "vibrato type", &e.vibType.box, { 662, 175, 94, 24 } },
        { "sustain", &e.organSus.button, { 606, 212, 150, 24 } },
        { "click caption", &e.click.caption, { 764, 82, 71, 16 } },
        { "click slider", &e.click.slider, { 764, 98, 71, 94 } },
        { "volume slider", &e.organVol.slider, { 835, 98, 71, 94 } },
        { "rotary on", &e.rotOn.button, { 1174, 53, 46, 20 } },
        { "rotary fast", &e.rotFast.button, { 936, 82, 120, 26 } },
        { "drive caption", &e.rotDrive.caption, { 936, 116, 120, 16 } },
        { "drive slider", &e.rotDrive.slider, { 958, 132, 76, 94 } },
    });
    // The vibrato type's caption has no place; organ and piano have no key C.
    EXPECT_TRUE (e.vibType.caption.getBounds().isEmpty());
    // The first index is the layer (0 organ, 1 piano, 2 synth), the second the key. A JUCE
    // component that is never given bounds stays at zero size, which isEmpty reports. The synth's
    // key C does have a place, checked in FlatSynth.
    EXPECT_TRUE (e.layerKeys[0][2].getBounds().isEmpty());
    EXPECT_TRUE (e.layerKeys[1][2].getBounds().isEmpty());
}

// LFO rate and LFO division are expected at the very same rectangle, so moving one means moving
// the other. The envelope sliders sit in columns 54 wide from 540: filter release is the fourth,
// 540 + 3 x 54 = 702, and amp velocity the fifth, at 756.
TEST (EditorLayout, FlatSynth)
{
    Rig rig;
    auto& e = *rig.editor;
    expectPlaces ({
        { "synth on", &e.synthOn.button, { 1174, 283, 46, 20 } },
        { "synth C", &e.layerKeys[2][2], { 150, 284, 22, 18 } },
        { "synth screen", &e.synthScreen, { 24, 330, 226, 78 } },
        { "unison box", &e.unison.box, { 24, 431, 96, 24 } },
        { "voices caption", &e.voiceMode.caption, { 24, 466, 96, 15 } },
        { "shape slider", &e.shape.slider, { 124, 432, 63, 82 } },
        { "glide caption", &e.glide.caption, { 187, 416, 63, 16 } },
        { "filter type box", &e.filtType.box, { 264, 341, 84, 24 } },
        { "cutoff slider", &e.cutoff.slider, { 354, 342, 57, 82 } },
        { "env amt caption", &e.fEnv.caption, { 468, 326, 57, 16 } },
        { "velocity slider", &e.fVel.slider, { 411, 440, 57, 82 } },
        { "filter release", &e.fR.slider, { 702, 342, 54, 82 } },
        { "amp attack", &e.aA.slider, { 540, 440, 54, 82 } },
        { "amp velocity", &e.aVel.caption, { 756, 424, 54, 16 } },
        { "lfo sync", &e.lfoSync.button, { 922, 307, 52, 18 } },
        { "lfo wave", &e.lfoWave.box, { 824, 341, 71, 24 } },
        { "lfo rate", &e.lfoRate.slider, { 824, 392, 75, 82 } },
        { "lfo division", &e.lfoDiv.slider, { 824, 392, 75, 82 } },
        { "controllers", &e.controllersButton, { 824, 482, 71, 24 } },
        { "vibrato depth", &e.lfoPitch.slider, { 899, 342, 75, 82 } },
        { "wah", &e.lfoFilter.caption, { 899, 424, 75, 16 } },
        { "arp on", &e.arpOn.button, { 988, 326, 72, 24 } },
        { "arp mode", &e.arpMode.box, { 988, 371, 68, 24 } },
        { "arp range", &e.arpRange.caption, { 988, 406, 68, 15 } },
        { "arp rate", &e.arpRate.box, { 1060, 341, 68, 24 } },
        { "tempo", &e.arpTempo.slider, { 1060, 392, 68, 82 } },
        { "zone", &e.synthZone.box, { 1142, 341, 74, 24 } },
        { "octave", &e.synthOct.caption, { 1142, 376, 74, 15 } },
        { "volume", &e.synthVol.slider, { 1142, 438, 74, 82 } },
    });
}

// A slider starts where its caption ends: 572 + 16 = 588 in the piano, 570 + 16 = 586 in the
// sections to its right. The master slider is 2 narrower than its caption and so starts 1 further
// in, at 1143.
TEST (EditorLayout, FlatPianoKeyboardSectionAndGlobal)
{
    Rig rig;
    auto& e = *rig.editor;
    expectPlaces ({
        { "piano on", &e.pianoOn.button, { 594, 543, 46, 20 } },
        { "piano B", &e.layerKeys[1][1], { 124, 544, 22, 18 } },
        { "piano screen", &e.pianoScreen, { 24, 572, 240, 78 } },
        { "touch box", &e.touch.box, { 24, 677, 110, 24 } },
        { "soft release", &e.softrel.button, { 146, 680, 118, 24 } },
        { "pedal noise", &e.pedalNoise.button, { 146, 706, 118, 24 } },
        { "zone", &e.pianoZone.box, { 276, 587, 90, 24 } },
        { "octave", &e.pianoOct.caption, { 276, 622, 90, 15 } },
        { "timbre", &e.pianoTimbre.box, { 276, 687, 90, 24 } },
        { "dynamics", &e.dynamics.slider, { 372, 588, 52, 98 } },
        { "string resonance level", &e.stringResLvl.caption, { 528, 572, 52, 16 } },
        { "volume", &e.pianoVol.slider, { 580, 588, 56, 98 } },
        { "dyn comp", &e.dynComp.box, { 372, 701, 80, 24 } },
        { "unison", &e.pianoUnison.box, { 460, 701, 80, 24 } },
        { "string resonance", &e.stringRes.button, { 552, 704, 84, 24 } },
        { "split label", &e.splitLabel, { 666, 572, 90, 15 } },
        { "split box", &e.splitBox, { 666, 587, 90, 24 } },
        { "clock label", &e.clockLabel, { 666, 621, 90, 15 } },
        { "tap", &e.tapButton, { 666, 636, 90, 26 } },
        { "follow host", &e.followHost.button, { 666, 668, 90, 22 } },
        { "bass", &e.bass.slider, { 782, 586, 62, 144 } },
        { "treble caption", &e.treble.caption, { 906, 570, 62, 16 } },
        { "reverb size", &e.revsize.slider, { 1056, 586, 64, 144 } },
        { "master caption", &e.volume.caption, { 1142, 570, 78, 16 } },
        { "master slider", &e.volume.slider, { 1143, 586, 76, 144 } },
    });
}

// The panel keeps its design size of 1600 x 358 and is scaled by a transform, while keyboard,
// wheels and zone map get real, rounded bounds. Both ways have to meet at the same edge at every
// width.
TEST (EditorLayout, PanelWindowAtItsWidths)
{
    Rig rig (2);
    auto& e = *rig.editor;
    // Without the panel the loop would dereference null, so the test ends here instead.
    ASSERT_NE (e.panel, nullptr);
    struct Case
    {
        int w, h;
        // Sizes are what the rounded margins leave, not rounded themselves. At 1000 the scale is
        // 0.625: the left margin 62.5 gives 62, the right one 26 gives 16, and the keyboard gets
        // 1000 - 62 - 16 = 922, though 1474 x 0.625 is 921.25. Its top is the zone map's bottom,
        // 224 + 8 = 232.
        R keyboard, wheels, zone;
    };
    // Halves of the scaled sizes round to the even neighbour.
    const Case cases[] = {
        { 1600, 520, { 100, 370, 1474, 144 }, { 10, 370, 84, 140 }, { 100, 358, 1474, 12 } },
        { 1000, 325, { 62, 232, 922, 89 }, { 6, 232, 52, 87 }, { 62, 224, 922, 8 } },
        { 2000, 650, { 125, 463, 1843, 179 }, { 12, 463, 105, 175 }, { 125, 448, 1843, 15 } },
        { 2400, 780, { 150, 555, 2211, 216 }, { 15, 555, 126, 210 }, { 150, 537, 2211, 18 } },
    };
    for (const auto& c : cases)
    {
        e.setSize (c.w, c.h);
        const auto what = juce::String (c.w) + " x " + juce::String (c.h);
        // JUCE leaves the transform out of getBounds, so this rectangle stays the same for each
        // case.
        EXPECT_EQ (e.panel->getBounds(), R (0, 0, 1600, 358)) << what;
        // Exact comparison works because the scales, 1, 0.625, 1.25 and 1.5, are all exact as
        // floats.
        EXPECT_EQ (e.panel->getTransform(), juce::AffineTransform::scale ((float) c.w / 1600.0f)) << what;
        EXPECT_EQ (e.keyboard.getBounds(), c.keyboard) << what;
        EXPECT_EQ (e.wheels->getBounds(), c.wheels) << what;
        EXPECT_EQ (e.zoneArea, c.zone) << what;
        EXPECT_FLOAT_EQ (e.keyboard.getKeyWidth(), (float) c.keyboard.getWidth() / 52.0f) << what;
        EXPECT_TRUE (e.wheels->panelLook);
        EXPECT_FALSE (e.logoSpot->isVisible());
    }
}

// The layout has to cope with a null wheels pointer. The keyboard then starts at 0 and gains the
// 84 the wheels had, while its top and height stay as they were.
TEST (EditorLayout, WithoutWheelsTheKeyboardTakesTheWholeWidth)
{
    Rig rig;
    auto& e = *rig.editor;
    e.removeChildComponent (e.wheels.get());
    e.wheels.reset();
    // Called by hand because the window's size hasn't changed, so nothing else would lay it out
    // again.
    e.resized();
    EXPECT_EQ (e.keyboard.getBounds(), R (0, 786, 1240, 118));
}
