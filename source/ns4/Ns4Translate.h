// Translation of an NS4 program image into a program of this instrument.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Translation of one NS4 program image into a program of this instrument: the program
// XML ("CorradoProgram" with "PARAMS" and, when the NS4 program has morphs that could
// be carried over, "NS4MORPHS"), the pianos and samples it names, and notes on what
// was not carried over. A pure function of its input; any thread.
namespace ns4
{
// One sound slot of the translated program; all false, 0 or empty when not filled.
struct Sound
{
    bool used = false;      // the layer sounds in the program and plays this kind of sound
    bool named = false;     // the layer plays this kind of sound at all (always true for pianos)
    std::uint32_t id = 0;   // the NS4 sound id
    juce::String name;      // from the id tables; empty for an unknown id
    juce::String category;  // "Piano/<type>" or "Samp Lib/<category>"
};

struct Translated
{
    std::unique_ptr<juce::XmlElement> program; // null when the image is rejected
    std::array<Sound, 2> pianos;               // piano layers A, B
    std::array<Sound, 3> samples;              // synth layers A, B, C
    juce::StringArray notes;                   // in the order found
};

// name becomes the program's "name". Never throws; an image without the program
// header gives a null program, unfilled sounds and no notes.
Translated translate (const unsigned char* data, std::size_t size, const juce::String& name);

// The length of a tempo division text ("1/8T", "1/4D") in beats (quarter notes); 0
// when the text is no division.
double divisionBeats (const juce::String& text);

// A time text ("3.0 ms", "1.13 s", "952 ms (63 bpm)") in seconds; -1 for "inf".
double seconds (const juce::String& text);
} // namespace ns4
