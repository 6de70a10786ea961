// A piano built in memory whose strokes are pure sine tones.
#pragma once

#include "files/PianoData.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testsupport
{
// A piano built in memory whose strokes are pure sine tones, recorded (as every
// piano is taken to be) at 44.1 kHz. Stands in for a decoded piano library.
struct ToneStroke
{
    int kind = 0;                 // 0 normal, 1 pedal-down set, 2 release
    double attenuation = 0.0;     // tenths of a dB
    double hz = 440.0;            // 0 gives a silent stroke (gain 0)
    double amplitude = 0.5;       // of int16 full scale
    double rightScale = 1.0;      // right channel = left x this (stereo pianos)
    std::uint32_t frames = 44100;
    std::uint32_t loopStart = 0;  // loopLength 0: no loop
    std::uint32_t loopLength = 0;
    double loopGain = 1.0;
    int damper[2] { 0, 0 };
};

struct ToneZone
{
    int id = 0;                   // root key = id + 4
    int lowKey = 0;
    int highKey = 0;
    std::vector<ToneStroke> strokes;
};

constexpr double kRecordingRate = 44100.0;

// Equal-tempered frequency of a MIDI key (A4 = 69 = 440 Hz).
double keyHz (double key);

// The frequency nearest `hz` that fits a whole number of cycles into `loopLength`
// frames at 44.1 kHz, so that a loop of that length joins seamlessly.
double loopableHz (double hz, std::uint32_t loopLength);

std::unique_ptr<PianoData> makeTonePiano (const std::vector<ToneZone>& zones, int channels = 1,
                                          int firstUndampedKey = 109);

// One zone per key from lowKey to highKey, each stroke a tone at its key's own
// pitch that loops over its second half: normal layers at attenuation 0 and 100,
// a pedal-down layer at 0 when `pedalDownSet`, and a release stroke.
std::unique_ptr<PianoData> makeKeyboardPiano (int lowKey, int highKey, int channels, bool pedalDownSet,
                                              std::uint32_t frames = 44100, int keysPerZone = 1);
} // namespace testsupport
