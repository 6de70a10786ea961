// What one NS4 translation pass collects, and the text rules its mapping steps share.
#pragma once

#include "ns4/Ns4Program.h"
#include "ns4/Ns4Translate.h"

#include <map>

// What one translation pass collects, and the text rules the mapping steps share.
// Internal to the translator (and to the bundle listing, which reads numbers as it does).
namespace ns4
{
struct Builder
{
    // Parameter id (with layer or effect-set suffix) -> value in the parameter's own
    // units; ids in ascending code-point order.
    std::map<juce::String, float> values;
    juce::StringArray notes;
    // Which layer's reverb the single reverb takes: -1 not chosen, -2 none, 0..5 the set.
    int reverbPick = -1;

    void set (const juce::String& id, double value) { values[id] = (float) value; }
    void note (const juce::String& text) { notes.addIfNotAlreadyThere (text, false); }
};

// The reverb settings of one effect set, as the NS4 program has them.
struct Rv
{
    bool on = false;
    double amount = 0.0; // the NS4 0..10 number
    juce::String type;
    juce::String tone;
    bool sounding = false;
};

// One translation pass over a decoded program.
void build (const Program& program, Builder& builder, Translated& result);

// One effect chain into the effect set named by fxSuffix.
Rv effects (const Program& program, Builder& builder, char section, int instance, const juce::String& fxSuffix,
            const juce::String& setName);

// The synth layers (the tempo and whether a master clock is in use are shared with
// the rest of the pass).
void buildSynth (const Program& program, Builder& builder, Translated& result, const juce::String& layerField,
                 bool synthOn, double& tempo, bool& clockInUse);

// The index of the table entry nearest to b beats on a log scale; ties keep the lower.
int nearestDivision (double beats, const double* table, int count);

// C's atoi: leading blanks, an optional sign, digits; 0 without digits.
int atoiOf (const juce::String& text);

// A layer volume in dB: -40 for any "off", else the leading number, within -40..6.
double level (const juce::String& text);

// The octave choice index 0..4 of an octave shift text ("+1" -> 3, "not decoded" -> 2).
int octaveIndex (const juce::String& text);

// The leading number of a frequency text in Hz ("1.1 kHz" -> 1100).
double hertz (const juce::String& text);

inline bool isOn (const juce::String& text)
{
    return text == "on";
}

inline const char* layerSuffix (int instance)
{
    return instance == 0 ? "" : instance == 1 ? "_B" : "_C";
}
} // namespace ns4
