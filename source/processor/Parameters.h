// The host parameters: ids, names and the layout of the parameter tree.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterTable.h"

#include <vector>

// The host parameters: ids, display names and the layout the processor builds its
// parameter tree from. The position of a parameter in host order (0..377) is the
// parameter index that MIDI learn, morph targets and the effective-value tables use.
namespace params
{
    constexpr int parameterCount = 378;

    // Effect sets: 0 global, 1 organ (both organ layers), 2 piano A, 3 piano B,
    // 4 synth A, 5 synth B, 6 synth C.
    constexpr int effectSetCount = 7;
    constexpr int effectBlockSize = 25;

    // Id suffix of layer 0..2: "", "_B", "_C" (clamped).
    const char* layerSuffix (int layer);

    // Display name of a layered parameter: the base name for layer A, else the base
    // name followed by " (B)" or " (C)".
    juce::String layerName (const juce::String& name, int layer);

    // Id suffix of an effect set: "" for the global set, then "_org", "_pA", "_pB",
    // "_sA", "_sB", "_sC"; the set is clamped to 0..6 first.
    const char* fxSuffix (int set);

    // "Global", "Organ", "Piano A", "Piano B", "Synth A", "Synth B", "Synth C"; the
    // set is clamped to 0..6 first.
    const char* fxSetName (int set);

    // Display name of an effect parameter: the bare name in the global set, else the
    // name followed by the set's name in parentheses, as in "Delay Time (Synth A)".
    juce::String fxParamName (const juce::String& name, int set);

    // One host parameter as created: its full id and display name with everything
    // the framework parameter is made from.
    struct Parameter
    {
        juce::String id;
        juce::String name;
        Kind kind = Kind::toggle;
        float start = 0.0f, end = 1.0f, interval = 0.0f, skew = 1.0f;
        float defaultValue = 0.0f; // real units; a choice index; 0 or 1 for a switch
        std::span<const char* const> choices;
        Text text = Text::none;
        int versionHint = 1;
    };

    // All 378 parameters in host order; built once, then constant.
    const std::vector<Parameter>& parameters();

    // The value-to-text and text-to-value functions of a text kind (null for none;
    // the note-name pair has integer signatures and is attached separately).
    using ValueToText = juce::String (*) (float value, int maximumLength);
    using TextToValue = float (*) (const juce::String& text);
    ValueToText valueToText (Text text);
    TextToValue textToValue (Text text);

    // The framework parameter of one entry.
    std::unique_ptr<juce::RangedAudioParameter> createParameter (const Parameter& parameter);

    // Every parameter, in host order, ready for juce::AudioProcessorValueTreeState.
    juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
}
