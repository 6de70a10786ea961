// The value texts of the host parameters and their inverses.
#pragma once

#include <juce_core/juce_core.h>

// Value texts of the host parameters, and their inverses.
//
// Every value-to-text function takes the value in real units and the host's maximum
// length (ignored: hosts truncate themselves) and is pure, so hosts may call it on
// any thread. "Nearest" below rounds to the nearest integer with exact halves going
// to the even neighbour, after a multiplication done in single precision; decimals
// are fixed notation in the classic locale.
//
// Every text-to-value function is the inverse of its value-to-text function: it
// reads the leading number, then the unit after it (ignoring case and blanks) and
// scales by it, so each text a parameter shows parses back to the value it shows.
// A bare number is read in the unit the text shows ("50" in a percent field is
// 50%); times shown in milliseconds or seconds read a bare number as seconds, the
// parameter's own unit. Results are not limited to a range: the parameter clamps.
namespace params
{
    // Texts.
    juce::String percentText (float value, int maximumLength);        // "50%"
    juce::String signedPercentText (float value, int maximumLength);  // "+30%", "-30%", "0%"
    juce::String decibelText (float value, int maximumLength);        // "-40.0 dB", "0.0 dB"
    juce::String centsText (float value, int maximumLength);          // "12 ct"
    juce::String integerText (float value, int maximumLength);        // "8"
    juce::String timeText (float value, int maximumLength);           // "350 ms", "1.00 s"
    juce::String millisecondsText (float value, int maximumLength);   // "350 ms"
    juce::String frequencyText (float value, int maximumLength);      // "999 Hz", "3.0 kHz"
    juce::String hertzText (float value, int maximumLength);          // "5.00 Hz"
    juce::String octaveText (float value, int maximumLength);         // "4.00 oct"
    juce::String bpmText (float value, int maximumLength);            // "120 BPM"
    juce::String noteNameText (int key, int maximumLength);           // "C4" for key 60

    // Inverses. percentValue also reads the sign of signedPercentText.
    float percentValue (const juce::String& text);
    float decibelValue (const juce::String& text);
    float centsValue (const juce::String& text);
    float integerValue (const juce::String& text);
    float timeValue (const juce::String& text);
    float millisecondsValue (const juce::String& text);
    float frequencyValue (const juce::String& text);
    float hertzValue (const juce::String& text);
    float octaveValue (const juce::String& text);
    float bpmValue (const juce::String& text);

    // The note name of one of the keys 36..96 (trimmed, ignoring case), else the
    // decimal integer at the start of the text, else 0.
    int noteNameValue (const juce::String& text);
}
