// The flat controls in set-up order, with their captions, tints and places at 1240 x 904.
#include "editor/EditorTables.h"

namespace editortables
{
namespace
{
using E = CorradoEditor;

// Builds a knob's row. The first argument points to a member of the editor class, not to an
// object, so the table can be a compile-time constant and serve any editor instance.
constexpr FlatControl knob (E::Knob E::* m, const char* id, const char* caption, int tint, Rect r,
                            const char* tip = nullptr)
{
    // A rectangle with a width makes a cell of its own; without one the knob is placed by the
    // grid. CLICK, for example, has a cell 110 px high from 82: the caption takes 16, and the
    // slider runs from 98 to 192.
    return { Kind::knob, id, caption, tint, r.w > 0 ? Place::cell : Place::grid, r, tip, m };
}

// For knobs whose place is not written in the table, such as the filter and envelope ones. Since
// they have no rectangle, their order among the grid knobs is the only position the table gives
// them.
constexpr FlatControl gridKnob (E::Knob E::* m, const char* id, const char* caption, int tint)
{
    // The empty rectangle has no width, and that is what selects the grid in knob. There is no tip
    // either.
    return knob (m, id, caption, tint, {});
}

// Builds a switch's row. As with a knob, the width decides the placing, but a switch with a
// rectangle fills it directly, since its caption needs no strip above.
constexpr FlatControl toggle (E::Toggle E::* m, const char* id, const char* caption, int tint, Rect r,
                              const char* tip = nullptr)
{
    // The fields are filled by position: after the tip come the member pointers for knob, toggle,
    // combo and label, in that order. The null keeps the knob's slot empty; leaving it out would
    // put the pointer in the wrong slot.
    return { Kind::toggle, id, caption, tint, r.w > 0 ? Place::bounds : Place::onKey, r, tip, nullptr, m };
}

// For the switches that turn a whole section on, such as the organ, the piano and the rotary
// speaker.
constexpr FlatControl onKey (E::Toggle E::* m, const char* id, int tint)
{
    // All of them share the caption ON, and the empty rectangle selects the on-key placing in
    // toggle.
    return toggle (m, id, "ON", tint, {});
}

// Builds a combo box's row. The placing is passed in, not worked out from the width, because both
// kinds have a rectangle: a cell has a caption above the box, a plain box does not.
constexpr FlatControl combo (E::Combo E::* m, const char* id, const char* caption, int tint, Rect r,
                             Place place = Place::cell)
{
    // An ordinary cell is 39 px high: the organ's ZONE starts at 172, so its box runs from 187 to
    // 211. The vibrato type passes Place::box and a height of 24, just the box itself. A combo row
    // has no tip.
    return { Kind::combo, id, caption, tint, place, r, nullptr, nullptr, nullptr, m };
}

// Builds the row of a plain caption, which stands for no parameter and therefore has an empty id.
constexpr FlatControl label (juce::Label E::* m, const char* text, Rect r)
{
    // The label pointer is the last of the four, so three nulls for knob, toggle and combo come
    // before it, after the one for the tip.
    return { Kind::label, "", text, -1, Place::bounds, r, nullptr, nullptr, nullptr, nullptr, m };
}

// Builds the row of a part that has no member pointer, so its kind alone says what it is. Code
// that walks the table must look at the kind before it follows a pointer.
constexpr FlatControl special (Kind kind, const char* text, Rect r, const char* tip = nullptr)
{
    // The drawbars are passed an empty rectangle and so get no place from the table; the other
    // special parts fill the rectangle they are given.
    return { kind, "", text, -1, kind == Kind::drawbars ? Place::none : Place::bounds, r, tip };
}

// Knob cells hold the caption's 16 px and the slider below; combo cells the 15 px caption
// and the 24 px box below it.
constexpr FlatControl table[] = {
    // organ
    onKey (&E::organOn, "organOn", 1),
    combo (&E::organZone, "organZone", "ZONE", 1, { 24, 172, 100, 39 }),
    combo (&E::organOct, "organOct", "OCTAVE", 1, { 134, 172, 100, 39 }),
    special (Kind::drawbars, "", {}),
    label (&E::percLabel, "PERCUSSION", { 606, 82, 150, 16 }),
    toggle (&E::percOn, "percOn", "On", 1, { 606, 98, 72, 24 }),
    toggle (&E::perc3rd, "perc3rd", "Third", 1, { 678, 98, 78, 24 }),
    toggle (&E::percFast, "percFast", "Fast", 1, { 606, 122, 72, 24 }),
    toggle (&E::percSoft, "percSoft", "Soft", 1, { 678, 122, 78, 24 }),
    label (&E::vibLabel, "VIBRATO / CHORUS", { 606, 158, 150, 16 }),
    toggle (&E::vibOn, "vibOn", "On", 1, { 606, 174, 56, 26 }),
    combo (&E::vibType, "vibType", "", 1, { 662, 175, 94, 24 }, Place::box),
    toggle (&E::organSus, "organSus", "Sustain", 1, { 606, 212, 150, 24 }),
    knob (&E::click, "click", "CLICK", 1, { 764, 82, 71, 110 }),
    knob (&E::organVol, "organVol", "VOLUME", 1, { 835, 82, 71, 110 }),
    // rotary speaker
    onKey (&E::rotOn, "rotOn", 1),
    toggle (&E::rotFast, "rotFast", "Fast", 1, { 936, 82, 120, 26 }),
    knob (&E::rotDrive, "rotDrive", "DRIVE", 1, { 936, 116, 120, 110 }),
    // piano
    onKey (&E::pianoOn, "pianoOn", -1),
    combo (&E::pianoZone, "pianoZone", "ZONE", -1, { 276, 572, 90, 39 }),
    combo (&E::pianoOct, "pianoOct", "OCTAVE", -1, { 276, 622, 90, 39 }),
    combo (&E::touch, "touch", "TOUCH", -1, { 24, 662, 110, 39 }),
    toggle (&E::softrel, "softrel", "Soft Release", -1, { 146, 680, 118, 24 }),
    knob (&E::dynamics, "dynamics", "DYNAMICS", 0, { 372, 572, 52, 114 }),
    knob (&E::keyoff, "keyoff", "KEY-OFF", 0, { 424, 572, 52, 114 }),
    knob (&E::tune, "tune", "TUNE", 0, { 476, 572, 52, 114 }),
    knob (&E::pianoVol, "pianoVol", "VOLUME", 0, { 580, 572, 56, 114 }),
    knob (&E::stringResLvl, "stringResLvl", "STR RES", 0, { 528, 572, 52, 114 }),
    combo (&E::pianoTimbre, "pianoTimbre", "TIMBRE", -1, { 276, 672, 90, 39 }),
    combo (&E::dynComp, "dynComp", "DYN COMP", -1, { 372, 686, 80, 39 }),
    combo (&E::pianoUnison, "pianoUnison", "UNISON", -1, { 460, 686, 80, 39 }),
    toggle (&E::stringRes, "stringRes", "String Res", -1, { 552, 704, 84, 24 },
            "String Resonance: pedal-down recordings and sympathetic strings (Med, Lrg and XL acoustic pianos)"),
    // the pedal-noise switch sits 26 px under the soft-release switch
    toggle (&E::pedalNoise, "pedalNoise", "Pedal Noise", -1, { 146, 706, 118, 24 },
            "The sustain pedal's own sound: dampers lifting and landing (acoustic pianos)"),
    // synth
    onKey (&E::synthOn, "synthOn", 2),
    combo (&E::unison, "unison", "UNISON", 2, { 24, 416, 96, 39 }),
    combo (&E::voiceMode, "voiceMode", "VOICES", 2, { 24, 466, 96, 39 }),
    knob (&E::shape, "shape", "SHAPE", 2, { 124, 416, 63, 98 }),
    knob (&E::glide, "glide", "GLIDE", 2, { 187, 416, 63, 98 }),
    combo (&E::filtType, "filtType", "TYPE", 2, { 264, 326, 84, 39 }),
    gridKnob (&E::cutoff, "cutoff", "CUTOFF", 2),
    gridKnob (&E::reso, "reso", "RESO", 2),
    gridKnob (&E::fEnv, "fEnv", "ENV AMT", 2),
    gridKnob (&E::fTrack, "fTrack", "KB TRACK", 2),
    gridKnob (&E::fVel, "fVel", "VELOCITY", 2),
    gridKnob (&E::fA, "fA", "ATTACK", 2),
    gridKnob (&E::fD, "fD", "DECAY", 2),
    gridKnob (&E::fS, "fS", "SUSTAIN", 2),
    gridKnob (&E::fR, "fR", "RELEASE", 2),
    gridKnob (&E::aA, "aA", "ATTACK", 2),
    gridKnob (&E::aD, "aD", "DECAY", 2),
    gridKnob (&E::aS, "aS", "SUSTAIN", 2),
    gridKnob (&E::aR, "aR", "RELEASE", 2),
    gridKnob (&E::aVel, "aVel", "VELOCITY", 2),
    combo (&E::lfoWave, "lfoWave", "WAVE", 2, { 824, 326, 71, 39 }),
    // free rate and note division share one place; the refresh shows one of them
    knob (&E::lfoRate, "lfoRate", "RATE", 2, { 824, 376, 75, 98 }),
    knob (&E::lfoDiv, "lfoDiv", "RATE", 2, { 824, 376, 75, 98 }),
    toggle (&E::lfoSync, "lfoSync", "Sync", 2, { 922, 307, 52, 18 },
            "Lock the LFO to the master clock (RATE then picks a note value)"),
    // master clock
    toggle (&E::followHost, "followHost", "Follow DAW", -1, { 666, 668, 90, 22 },
            "Use the DAW's tempo when there is one"),
    special (Kind::tapKey, "", { 666, 636, 90, 26 },
             "Tap the tempo (two or more taps). The arpeggiator TEMPO knob sets it too."),
    label (&E::clockLabel, "MASTER CLOCK", { 666, 621, 90, 15 }),
    special (Kind::controllersKey, "Wheel / A.T.", { 824, 482, 71, 24 },
             "Mod wheel and aftertouch: how much vibrato they add and how far they open the filter (this layer)"),
    // synth, continued
    knob (&E::lfoPitch, "lfoPitch", "VIBRATO", 2, { 899, 326, 75, 98 }),
    knob (&E::lfoFilter, "lfoFilter", "WAH", 2, { 899, 424, 75, 98 }),
    toggle (&E::arpOn, "arpOn", "On", 2, { 988, 326, 72, 24 }),
    combo (&E::arpMode, "arpMode", "MODE", 2, { 988, 356, 68, 39 }),
    combo (&E::arpRange, "arpRange", "RANGE", 2, { 988, 406, 68, 39 }),
    combo (&E::arpRate, "arpRate", "RATE", 2, { 1060, 326, 68, 39 }),
    knob (&E::arpTempo, "arpTempo", "TEMPO", 2, { 1060, 376, 68, 98 },
          "Used in the standalone app; in a DAW the arpeggiator follows the host tempo."),
    combo (&E::synthZone, "synthZone", "ZONE", 2, { 1142, 326, 74, 39 }),
    combo (&E::synthOct, "synthOct", "OCTAVE", 2, { 1142, 376, 74, 39 }),
    knob (&E::synthVol, "synthVol", "VOLUME", 2, { 1142, 422, 74, 98 }),
    // global
    special (Kind::splitNote, "", { 666, 587, 90, 24 }),
    label (&E::splitLabel, "SPLIT POINT", { 666, 572, 90, 15 }),
    knob (&E::bass, "bass", "BASS", 0, { 782, 570, 62, 160 }),
    knob (&E::mid, "mid", "MID", 0, { 844, 570, 62, 160 }),
    knob (&E::treble, "treble", "TREBLE", 0, { 906, 570, 62, 160 }),
    knob (&E::revmix, "revmix", "AMOUNT", 0, { 992, 570, 64, 160 }),
    knob (&E::revsize, "revsize", "SIZE", 0, { 1056, 570, 64, 160 }),
    knob (&E::volume, "volume", "VOLUME", 0, { 1142, 570, 78, 160 }),
};
} // namespace

// The way into the table for code outside. Its order is the set-up order, so moving a row changes
// when that control is set up as well as where it stands in the listing.
std::span<const FlatControl> flatControls()
{
    // The span takes its length from the array, so a new row needs no count to be changed. It
    // copies nothing and stays valid after the return, because the table lives as long as the
    // program.
    return table;
}
} // namespace editortables
