// The organ's constant tables: tone sources, drawbar law, gearing and voicing.
#pragma once

#include <cstdint>
#include <vector>

// Constant tables of the organ tone generator: the harmonic content of every tone
// source, the drawbar law, footages, tonewheel gearing, combo-organ tabs and the
// per-model voicing records. Read-only after module load, shared by every OrganCore.
namespace organ
{
// Harmonic vectors: element n-1 is the amplitude of harmonic n. Only the ratios
// matter; the wavetable builder normalises every table to the RMS of a unit sine.
extern const std::vector<double> complexWheel; // tonewheels 1..12
extern const std::vector<double> lowWheel;     // tonewheels 13..16
extern const std::vector<double> lowMidWheel;  // tonewheels 17..24
extern const std::vector<double> upperWheel;   // tonewheels 25..91
extern const std::vector<double> flute;
extern const std::vector<double> stopped;      // odd harmonics only
extern const std::vector<double> principal;
extern const std::vector<double> reed;         // 1/n, n = 1..24
extern const std::vector<double> mellow;       // 1/n^2 for odd n, 0 for even n, n = 1..12
extern const std::vector<double> oboe;
extern const std::vector<double> trumpet;
extern const std::vector<double> strings;

// Tone sources by timbre slot (transistor and combo organs) or by rank (pipes).
extern const std::vector<double>* const voxTimbres[2];
extern const std::vector<double>* const farfTimbres[4];
extern const std::vector<double>* const pipe1Ranks[9];
extern const std::vector<double>* const pipe2Ranks[9];

// Drawbar law: the level at position p (0..8) is this table interpolated at p, / 127.
inline constexpr double drawbarSteps[9] = { 0, 3, 6, 13, 22, 39, 62, 87, 127 };

// Pitch of drawbars 1..9 in semitones from the key (16', 5 1/3', 8', 4', 2 2/3',
// 2', 1 3/5', 1 1/3', 1'). Entries 3 and 4 are also the two percussion pitches.
inline constexpr int32_t footageSemis[9] = { -12, 7, 0, 12, 19, 24, 28, 31, 36 };

// Frequency ratio of pipe ranks 1..9 to the key: the same footages as factors.
inline constexpr double pipeRatio[9] = { 0.5, 1.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0 };

struct GearPair
{
    int32_t driving;
    int32_t driven;
};

// Gear teeth per note of the octave from C.
inline constexpr GearPair gearTeeth[12] = { { 85, 104 }, { 71, 82 }, { 67, 73 }, { 105, 108 },
                                            { 103, 100 }, { 84, 77 }, { 74, 64 }, { 98, 80 },
                                            { 96, 74 }, { 88, 64 }, { 67, 46 }, { 108, 70 } };

// Frequency of tonewheel 1..91 in Hz. Wheels 1..84 run at driving * 40 * 2^octave /
// driven; the top seven (85..91) sit on a 3840 Hz drive with the gears of notes 5..11.
double tonewheelHz (int wheel);

struct FarfTab
{
    int32_t semitones;
    int32_t timbre; // slot of farfTimbres
    double level;
};

// One record per tab (drawbar) 1..9 of the combo organ.
inline constexpr FarfTab farfTabs[9] = { { -12, 0, 0.8 }, { -12, 3, 0.7 }, { 0, 0, 0.8 },
                                         { 0, 1, 0.7 },   { 0, 2, 0.7 },   { 0, 3, 0.7 },
                                         { 12, 0, 0.7 },  { 12, 3, 0.6 },  { 19, 0, 0.6 } };

// Pitches (semitones from the key) of the transistor organ's four footage drawbars;
// the fourth is a mixture.
extern const std::vector<std::vector<int>> voxFootages;

// +12 dB: the organ's output gain before normalisation.
inline constexpr double levelMakeup = 3.9810717055349722;
// -22 dB: the base of each model's output gain.
inline constexpr double headroom = 0.07943282347242814;

// Per-model voicing; see OrganCore::voicing.
struct Voicing
{
    int32_t buses;           // drawbar buses (key contacts per key)
    double attackMs;         // level ramp time when an oscillator rises
    double releaseMs;        // ramp time when it falls, sustain off
    double sustainReleaseMs; // ramp time when it falls with the organ sustain on
    double contactSpreadMs;  // contacts change at random times within this window
    bool keyClick;           // a contact change clicks
    double chiff;            // noise burst added at each note-on
    bool percussion;         // the model has percussion
    int32_t lowestWheel;     // lowest tonewheel the key-to-wheel folding may reach
    double scannerHz;        // vibrato/chorus scanner rate
    bool triangleScanner;    // triangle scan, else raised cosine
    double outputGain;       // linear output gain of the model
};
} // namespace organ
