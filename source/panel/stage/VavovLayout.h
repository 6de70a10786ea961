// The front panel's layout: every plate, box, legend and control of each section, in build order.
#pragma once

#include <array>
#include <span>

// Panel units of the fixed 1600 x 358 front panel. Ids are base parameter ids (layer A,
// global effect set); the panel binds each control to the id the focus makes of it. One
// loop in the panel's constructor walks these rows in order, so the order here is the
// order of the children and of the printed legends.
namespace vavovlayout
{
enum class Kind
{
    Plate,      // text: title ("" for none), subtitle
    Sub,        // light: a light grey box, else an outlined box on the plate
    Print,      // a printed legend: text at size
    Knob,       // id, (x, y) and size in w, text: legend printed under it
    Toggle,     // id, (x, y), width in w, text: label
    Cycle,      // as Toggle, stepping a choice
    Leds,       // id ("" for a list driven by the panel's own hooks, see hook), bounds, columns, items
    SectionOn,  // the section switch: id, x
    FxFocusLed, // the plate's FX FOCUS LED; index: section
    Column,     // the plate's layer column (faders, octave, zone, layer keys); index: section
    ClockKey,   // id: sync parameter, (x, y)
    ClockSwap,  // id: sync parameter; pairs the two knobs built just before
    FxOn,       // an effect unit's ON key: id, (x, y)
    Drawbars,   // the nine organ drawbars with their footages
    Key,        // a key wired to its own function (role, index), bounds, text: label
    Area        // one of the panel's display rectangles (area), bounds
};

// What a key made directly by the panel does.
enum class Role
{
    None,
    Tap,
    Morph,   // index: morph source
    PageBack,
    PageForward,
    Store,
    Slot,    // index: slot 0..7
    Preset,  // index: 0 organ, 1 piano, 2 synth
    SplitDown,
    SplitUp,
    Controllers
};

// What drives an LED list that has no parameter of its own.
enum class Hook
{
    None,
    PianoType,
    Acoustics,
    PedalNoise,
    FxSelector
};

// Which of the panel's display rectangles an area row sets.
enum class Area
{
    None,
    TempoDisplay,
    RotorDisplay,
    ProgramDisplay,
    PageCaption,
    SplitDisplay,
    EditingHeader
};

using Items = std::array<const char*, 6>;

struct Row
{
    Kind kind = Kind::Print;
    const char* id = "";
    int x = 0, y = 0, w = 0, h = 0;
    const char* text = "";
    const char* subtitle = "";
    float size = 7.5f; // legend size for hw::labelFont
    int columns = 1;
    Items items {};
    bool light = false;
    Role role = Role::None;
    Hook hook = Hook::None;
    Area area = Area::None;
    int index = 0;
    const char* tip = "";

    constexpr int itemCount() const
    {
        int n = 0;
        while (n < (int) items.size() && items[(size_t) n] != nullptr)
            ++n;
        return n;
    }
};

constexpr Row plate (int x, int y, int w, int h, const char* title, const char* subtitle)
{
    return { .kind = Kind::Plate, .x = x, .y = y, .w = w, .h = h, .text = title, .subtitle = subtitle };
}
constexpr Row sub (int x, int y, int w, int h, bool light)
{
    return { .kind = Kind::Sub, .x = x, .y = y, .w = w, .h = h, .light = light };
}
constexpr Row print (int x, int y, int w, int h, const char* text, float size = 7.5f)
{
    return { .kind = Kind::Print, .x = x, .y = y, .w = w, .h = h, .text = text, .size = size };
}
constexpr Row knob (const char* id, int x, int y, int size, const char* legend)
{
    return { .kind = Kind::Knob, .id = id, .x = x, .y = y, .w = size, .h = size, .text = legend };
}
constexpr Row toggle (const char* id, int x, int y, int width, const char* label)
{
    return { .kind = Kind::Toggle, .id = id, .x = x, .y = y, .w = width, .h = 23, .text = label };
}
constexpr Row cycle (const char* id, int x, int y, int width, const char* label)
{
    return { .kind = Kind::Cycle, .id = id, .x = x, .y = y, .w = width, .h = 15, .text = label };
}
constexpr Row leds (const char* id, int x, int y, int w, int h, int columns, Items items)
{
    return { .kind = Kind::Leds, .id = id, .x = x, .y = y, .w = w, .h = h, .columns = columns, .items = items };
}
constexpr Row hookLeds (Hook hook, int x, int y, int w, int h, int columns, Items items, const char* tip = "")
{
    return { .kind = Kind::Leds, .x = x, .y = y, .w = w, .h = h, .columns = columns, .items = items, .hook = hook, .tip = tip };
}
constexpr Row sectionOn (const char* id, int x)
{
    return { .kind = Kind::SectionOn, .id = id, .x = x, .y = 27, .w = 40, .h = 17 };
}
constexpr Row fxFocusLed (int section)
{
    return { .kind = Kind::FxFocusLed, .index = section };
}
constexpr Row column (int section)
{
    return { .kind = Kind::Column, .index = section };
}
constexpr Row clockKey (const char* syncId, int x, int y)
{
    return { .kind = Kind::ClockKey, .id = syncId, .x = x, .y = y, .w = 40, .h = 16, .text = "CLK" };
}
constexpr Row clockSwap (const char* syncId)
{
    return { .kind = Kind::ClockSwap, .id = syncId };
}
constexpr Row fxOn (const char* id, int x, int y)
{
    return { .kind = Kind::FxOn, .id = id, .x = x, .y = y, .w = 26, .h = 23 };
}
constexpr Row drawbars()
{
    return { .kind = Kind::Drawbars };
}
constexpr Row key (Role role, int index, int x, int y, int w, int h, const char* label, const char* tip = "")
{
    return { .kind = Kind::Key, .x = x, .y = y, .w = w, .h = h, .text = label, .role = role, .index = index, .tip = tip };
}
constexpr Row area (Area which, int x, int y, int w, int h)
{
    return { .kind = Kind::Area, .x = x, .y = y, .w = w, .h = h, .area = which };
}

// The small triangles of the page and split keys (UTF-8).
inline constexpr const char* leftTriangle = "\xe2\x97\x82";  // U+25C2
inline constexpr const char* rightTriangle = "\xe2\x96\xb8"; // U+25B8

inline constexpr const char* pageTip = "Program page (right-click: bank). In song mode: the next eight songs";
inline constexpr const char* splitTip = "Move the split point (right-click: an octave)";

// The master level knob and its legends sit on the cabinet itself.
inline constexpr Row master[] = {
    print (6, 28, 74, 9, "MASTER"),
    print (6, 38, 74, 9, "LEVEL"),
    knob ("volume", 18, 52, 50, ""),
};

inline constexpr Row masterClock[] = {
    plate (8, 112, 70, 206, "MST CLK", "MASTER CLOCK"),
    area (Area::TempoDisplay, 14, 140, 58, 24),
    print (14, 165, 58, 9, "BPM", 7.0f),
    knob ("arpTempo", 26, 178, 34, "TEMPO"),
    key (Role::Tap, 0, 16, 226, 54, 24, "TAP", "Tap the tempo (two or more taps)"),
    toggle ("followHost", 16, 260, 54, "DAW"),
    print (8, 285, 70, 9, "FOLLOW DAW", 7.0f),
};

inline constexpr Row rotary[] = {
    plate (84, 22, 70, 296, "ROTARY", "SPEAKER"),
    toggle ("rotOn", 92, 50, 54, "ON"),
    knob ("rotDrive", 102, 82, 34, "DRIVE"),
    leds ("rotFast", 92, 132, 56, 24, 1, { "SLOW", "FAST" }),
    cycle ("rotFast", 92, 160, 56, "SLOW/FAST"),
    area (Area::RotorDisplay, 90, 186, 58, 124),
};

inline constexpr Row organ[] = {
    plate (160, 22, 360, 296, "ORGAN", "SECTION"),
    sectionOn ("organOn", 474),
    fxFocusLed (0),
    column (0),
    toggle ("organSus", 166, 285, 24, ""),
    print (160, 308, 36, 8, "SUS", 6.5f),
    knob ("click", 198, 285, 20, ""),
    print (188, 306, 40, 8, "CLICK", 6.5f),
    sub (370, 46, 144, 62, false),
    print (370, 47, 144, 9, "ORGAN MODEL"),
    leds ("organModel", 373, 58, 140, 30, 3, { "B3", "B3 BASS", "VOX", "FARF", "PIPE 1", "PIPE 2" }),
    cycle ("organModel", 374, 91, 44, "MODEL"),
    sub (224, 112, 144, 46, false),
    print (224, 113, 144, 9, "VIBRATO / CHORUS"),
    toggle ("vibOn", 228, 124, 26, "ON"),
    leds ("vibType", 257, 123, 78, 30, 3, { "V1", "V2", "V3", "C1", "C2", "C3" }),
    cycle ("vibType", 336, 130, 29, "TYPE"),
    sub (372, 112, 142, 46, false),
    print (372, 113, 142, 9, "PERCUSSION"),
    toggle ("percOn", 378, 123, 28, ""),
    print (372, 147, 40, 9, "ON"),
    toggle ("perc3rd", 412, 123, 28, ""),
    print (406, 147, 40, 9, "3RD"),
    toggle ("percFast", 446, 123, 28, ""),
    print (440, 147, 40, 9, "FAST"),
    toggle ("percSoft", 480, 123, 28, ""),
    print (474, 147, 40, 9, "SOFT"),
    drawbars(),
};

inline constexpr Row piano[] = {
    plate (526, 22, 186, 296, "PIANO", "SECTION"),
    sectionOn ("pianoOn", 666),
    fxFocusLed (1),
    column (1),
    sub (590, 112, 116, 40, false),
    print (590, 113, 116, 9, "PIANO TYPE"),
    hookLeds (Hook::PianoType, 593, 122, 112, 30, 2, { "GRAND", "UPRIGHT", "ELECTRIC", "DIGITAL", "CLAV/HPS", "OTHER" }),
    sub (590, 156, 56, 36, false),
    print (590, 157, 56, 9, "ACOUSTICS", 7.0f),
    hookLeds (Hook::Acoustics, 592, 166, 54, 22, 1, { "SOFT REL", "STR RES" },
              "STR RES (String Resonance) needs a Med, Lrg or XL acoustic piano: pedal-down recordings + sympathetic strings."),
    sub (650, 156, 56, 36, false),
    print (650, 157, 56, 9, "UNISON", 7.0f),
    leds ("pianoUnison", 652, 166, 54, 22, 2, { "OFF", "1", "2", "3" }),
    sub (590, 196, 56, 46, false),
    print (590, 197, 56, 9, "KB TOUCH", 7.0f),
    leds ("touch", 592, 206, 54, 33, 1, { "LIGHT", "NORMAL", "HEAVY" }),
    sub (650, 196, 56, 32, false),
    print (650, 197, 56, 9, "DYN COMP", 7.0f),
    leds ("dynComp", 652, 205, 54, 22, 2, { "OFF", "1", "2", "3" }),
    hookLeds (Hook::PedalNoise, 652, 231, 54, 11, 1, { "PED NOISE" },
              "Pedal noise: the dampers lifting and landing when you use the sustain pedal (acoustic pianos)."),
    sub (590, 246, 116, 34, false),
    print (590, 247, 116, 9, "TIMBRE", 7.0f),
    leds ("pianoTimbre", 592, 256, 112, 22, 3, { "OFF", "SOFT", "MID", "BRIGHT", "DYNO 1", "DYNO 2" }),
    knob ("dynamics", 594, 283, 20, ""),
    print (590, 303, 29, 8, "DYN", 6.5f),
    knob ("keyoff", 623, 283, 20, ""),
    print (619, 303, 29, 8, "KEY-OFF", 6.5f),
    knob ("tune", 652, 283, 20, ""),
    print (648, 303, 29, 8, "TUNE", 6.5f),
    knob ("stringResLvl", 681, 283, 20, ""),
    print (677, 303, 29, 8, "S.RES", 6.5f),
};

// Program display, morph keys, program keys, preset library and split point.
inline constexpr Row middle[] = {
    plate (718, 22, 150, 296, "", ""),
    area (Area::ProgramDisplay, 726, 44, 134, 62),
    sub (726, 110, 134, 36, false),
    print (726, 111, 134, 9, "MORPH ASSIGN"),
    key (Role::Morph, 0, 731, 121, 39, 23, "WHEEL"),
    key (Role::Morph, 1, 774, 121, 39, 23, "A.T."),
    key (Role::Morph, 2, 817, 121, 39, 23, "PEDAL"),
    sub (726, 150, 134, 84, false),
    print (726, 151, 134, 9, "PROGRAM"),
    key (Role::PageBack, 0, 730, 162, 24, 17, leftTriangle, pageTip),
    key (Role::PageForward, 0, 796, 162, 24, 17, rightTriangle, pageTip),
    area (Area::PageCaption, 755, 162, 40, 17),
    key (Role::Store, 0, 824, 162, 34, 17, "STORE", "Store the current sound as a program"),
    key (Role::Slot, 0, 731, 183, 30, 23, "1"),
    key (Role::Slot, 1, 764, 183, 30, 23, "2"),
    key (Role::Slot, 2, 797, 183, 30, 23, "3"),
    key (Role::Slot, 3, 830, 183, 30, 23, "4"),
    key (Role::Slot, 4, 731, 208, 30, 23, "5"),
    key (Role::Slot, 5, 764, 208, 30, 23, "6"),
    key (Role::Slot, 6, 797, 208, 30, 23, "7"),
    key (Role::Slot, 7, 830, 208, 30, 23, "8"),
    sub (726, 238, 134, 30, false),
    print (726, 239, 134, 9, "PRESET LIBRARY"),
    key (Role::Preset, 0, 730, 250, 40, 17, "ORGAN"),
    key (Role::Preset, 1, 774, 250, 40, 17, "PIANO"),
    key (Role::Preset, 2, 818, 250, 40, 17, "SYNTH"),
    sub (726, 272, 134, 40, false),
    print (726, 273, 134, 9, "SPLIT POINT"),
    area (Area::SplitDisplay, 762, 283, 64, 26),
    key (Role::SplitDown, 0, 732, 287, 26, 19, leftTriangle, splitTip),
    key (Role::SplitUp, 0, 830, 287, 26, 19, rightTriangle, splitTip),
};

inline constexpr Row synth[] = {
    plate (874, 22, 428, 296, "SYNTH", "SECTION"),
    sectionOn ("synthOn", 1256),
    fxFocusLed (2),
    column (2),
    print (950, 112, 66, 9, "UNISON"),
    leds ("unison", 952, 122, 64, 22, 2, { "OFF", "1", "2", "3" }),
    cycle ("unison", 954, 147, 36, "UNISON"),
    print (1020, 112, 70, 9, "VOICE"),
    leds ("voiceMode", 1022, 122, 64, 33, 1, { "POLY", "MONO", "LEGATO" }),
    cycle ("voiceMode", 1022, 158, 36, "VOICE"),
    knob ("shape", 1098, 48, 30, "SHAPE"),
    knob ("glide", 1098, 104, 30, "GLIDE"),
    sub (1134, 46, 70, 128, true),
    print (1134, 47, 70, 9, "LFO"),
    leds ("lfoWave", 1137, 58, 36, 44, 1, { "TRI", "SAW", "SQR", "RND" }),
    knob ("lfoRate", 1174, 60, 26, "RATE"),
    knob ("lfoDiv", 1174, 60, 26, ""),
    clockSwap ("lfoSync"),
    clockKey ("lfoSync", 1138, 106),
    key (Role::Controllers, 0, 1179, 106, 23, 16, "W/AT",
         "Mod wheel and aftertouch: how much vibrato they add and how far they open the filter (this layer)"),
    knob ("lfoPitch", 1139, 130, 26, "VIB"),
    knob ("lfoFilter", 1173, 130, 26, "WAH"),
    sub (1208, 46, 88, 128, false),
    print (1208, 47, 88, 9, "ARPEGGIATOR"),
    toggle ("arpOn", 1213, 58, 28, "ON"),
    knob ("arpTempo", 1256, 56, 28, "TEMPO"),
    leds ("arpMode", 1211, 96, 84, 33, 2, { "UP", "DOWN", "UP/DN", "RND", "PLAYED" }),
    leds ("arpRange", 1211, 131, 84, 11, 4, { "1", "2", "3", "4" }),
    leds ("arpRate", 1211, 144, 84, 28, 2, { "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" }),
    sub (950, 178, 140, 134, true),
    print (950, 179, 140, 9, "FILTER"),
    leds ("filtType", 954, 190, 76, 33, 2, { "LP12", "LP24", "LADDER", "BP", "HP", "OFF" }),
    cycle ("filtType", 956, 227, 34, "TYPE"),
    knob ("cutoff", 1036, 188, 46, "FREQ"),
    knob ("reso", 956, 256, 26, "RES"),
    knob ("fEnv", 990, 256, 26, "ENV AMT"),
    knob ("fTrack", 1024, 256, 26, "KB TRACK"),
    knob ("fVel", 1058, 256, 26, "VEL"),
    sub (1094, 178, 202, 134, true),
    print (1094, 179, 202, 9, "FILTER ENVELOPE"),
    knob ("fA", 1104, 192, 28, "ATTACK"),
    knob ("fD", 1142, 192, 28, "DECAY"),
    knob ("fS", 1180, 192, 28, "SUSTAIN"),
    knob ("fR", 1218, 192, 28, "RELEASE"),
    print (1094, 236, 202, 9, "AMP ENVELOPE"),
    knob ("aA", 1104, 248, 28, "ATTACK"),
    knob ("aD", 1142, 248, 28, "DECAY"),
    knob ("aS", 1180, 248, 28, "SUSTAIN"),
    knob ("aR", 1218, 248, 28, "RELEASE"),
    knob ("aVel", 1256, 248, 28, "VEL"),
};

inline constexpr Row effects[] = {
    // The line under the heading tells which effects the knobs edit ("EDITING GLOBAL"), so
    // this plate has no subtitle there.
    plate (1308, 22, 282, 296, "EFFECTS", ""),
    area (Area::EditingHeader, 1317, 37, 100, 8),
    hookLeds (Hook::FxSelector, 1420, 27, 160, 18, 4, { "GLOBAL", "ORGAN", "PIANO", "SYNTH" },
              "FX FOCUS: which effects the knobs below edit - the whole mix, or the organ's / the piano's / the synth's focused layer"),
    sub (1314, 46, 132, 102, false),
    print (1314, 47, 132, 9, "MOD 1"),
    fxOn ("mod1On", 1320, 60),
    knob ("mod1Rate", 1374, 58, 28, "RATE"),
    knob ("mod1Div", 1374, 58, 28, ""),
    clockSwap ("mod1Sync"),
    knob ("mod1Amt", 1410, 58, 28, "AMOUNT"),
    leds ("mod1Type", 1318, 100, 124, 28, 3, { "TREM", "PAN", "RM", "WAH", "A-WAH", "PUMP" }),
    clockKey ("mod1Sync", 1320, 132),
    sub (1450, 46, 132, 102, false),
    print (1450, 47, 132, 9, "MOD 2"),
    fxOn ("mod2On", 1456, 60),
    knob ("mod2Rate", 1510, 58, 28, "RATE"),
    knob ("mod2Amt", 1546, 58, 28, "AMOUNT"),
    leds ("mod2Type", 1454, 100, 124, 28, 3, { "CHORUS", "FLANGER", "PHASER", "VIBE", "ENS", "SPIN" }),
    sub (1314, 152, 132, 86, false),
    print (1314, 153, 132, 9, "DELAY"),
    fxOn ("dlyOn", 1320, 166),
    toggle ("dlyPing", 1320, 200, 26, ""),
    print (1312, 224, 42, 9, "PING PONG", 6.5f),
    knob ("dlyTime", 1352, 166, 28, "TIME"),
    knob ("dlyDiv", 1352, 166, 28, ""),
    clockSwap ("dlySync"),
    clockKey ("dlySync", 1356, 214),
    knob ("dlyFb", 1384, 166, 28, ""),
    knob ("dlyMix", 1416, 166, 28, ""),
    print (1377, 194, 42, 10, "FEEDBACK"),
    print (1420, 194, 26, 10, "DRY/WET"),
    sub (1450, 152, 132, 86, false),
    print (1450, 153, 132, 9, "AMP SIM / EQ"),
    knob ("bass", 1458, 164, 26, "BASS"),
    knob ("mid", 1502, 164, 26, "MID"),
    knob ("treble", 1546, 164, 26, "TREBLE"),
    leds ("ampType", 1454, 204, 84, 28, 2, { "OFF", "TWIN", "JC", "SMALL" }),
    knob ("ampDrive", 1550, 203, 22, ""),
    print (1542, 226, 38, 8, "DRIVE", 6.5f),
    sub (1314, 242, 132, 70, false),
    print (1314, 243, 132, 9, "COMP"),
    fxOn ("compOn", 1320, 254),
    toggle ("compFast", 1354, 254, 26, ""),
    print (1350, 278, 34, 9, "FAST", 7.0f),
    knob ("compAmt", 1400, 252, 30, "AMOUNT"),
    sub (1450, 242, 132, 70, false),
    print (1450, 243, 132, 9, "REVERB  (GLOBAL)"),
    fxOn ("revOn", 1456, 254),
    knob ("revmix", 1488, 254, 24, ""),
    print (1480, 279, 40, 8, "AMOUNT", 6.5f),
    knob ("revsize", 1518, 254, 24, ""),
    print (1510, 279, 40, 8, "SIZE", 6.5f),
    leds ("revTone", 1545, 253, 36, 30, 1, { "DARK", "NORM", "BRIGHT" }),
    leds ("revType", 1454, 289, 126, 20, 3, { "SPRING", "ROOM", "VAVOV", "HALL", "CATH" }),
};

struct Section
{
    const char* name;
    std::span<const Row> rows;
};

// Left to right, as the panel builds them; the bottom strip follows in the constructor.
inline constexpr Section sections[] = {
    { "master", master }, { "master clock", masterClock }, { "rotary", rotary }, { "organ", organ },
    { "piano", piano },   { "middle", middle },            { "synth", synth },   { "effects", effects },
};

// The layer column of a section plate (organ 0 and piano 1 with two layers, synth 2 with three).
struct ColumnGeometry
{
    int layers;
    int faderPitch, faderWidth; // fader i at (X + 7 + pitch * i, 48, width, 120)
    int keyPitch, keyWidth;     // layer key i at (X + 6 + pitch * i, 258, width, 23)
};

constexpr ColumnGeometry columnGeometry (int section)
{
    const int n = section == 2 ? 3 : 2;
    return n == 2 ? ColumnGeometry { 2, 52 / n, 25, 28, 24 } : ColumnGeometry { 3, 64 / n, 20, 21, 18 };
}

inline constexpr const char* sectionNames[] = { "organ", "piano", "synth" };

// The footages printed under the drawbars (UTF-8), drawbar 1 first.
inline constexpr const char* footages[] = {
    "16'", "5\xe2\x85\x93'", "8'", "4'", "2\xe2\x85\x94'", "2'", "1\xe2\x85\x97'", "1\xe2\x85\x93'", "1'",
};
} // namespace vavovlayout
