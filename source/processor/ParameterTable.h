// The blocks of host parameters as constant rows.
#pragma once

#include <span>

// The blocks of host parameters as plain constant rows: one row per parameter of a
// block, with its base id and base display name (layer A, global set). The builder
// in Parameters.cpp expands the layered blocks per layer and the effect block per
// effect set. Stored programs, the host state and the MIDI-learn map name these ids
// and store choices by index, so ids, ranges and choice orders never change.
namespace params
{
    enum class Kind
    {
        toggle,     // juce::AudioParameterBool
        continuous, // juce::AudioParameterFloat
        choice,     // juce::AudioParameterChoice
        integer     // juce::AudioParameterInt
    };

    // Which value-to-text (and text-to-value) pair a continuous or integer
    // parameter carries.
    enum class Text
    {
        none,
        percent,
        signedPercent,
        decibel,
        cents,
        integer,
        time,
        milliseconds,
        frequency,
        hertz,
        octave,
        bpm,
        noteName
    };

    struct Row
    {
        const char* id;
        const char* name;
        Kind kind;
        float start = 0.0f;    // continuous and integer: range in real units
        float end = 1.0f;
        float interval = 0.0f; // 0: continuous
        float skew = 1.0f;     // 1: linear
        float defaultValue = 0.0f; // real units; a choice index; 0 or 1 for a switch
        std::span<const char* const> choices = {};
        Text text = Text::none;
        int versionHint = 1;
    };

    // One piano layer: 15 rows. The layer switch is the first row of every layered
    // block; its default here is layer A's (layers B and C start off).
    std::span<const Row> pianoBlock();

    // One organ layer: the rows before the drawbars, the drawbars, the rows after.
    std::span<const Row> organBlockHead();
    std::span<const Row> organBlockTail();

    struct Drawbar
    {
        const char* footage; // legend after "Drawbar "
        float defaultValue;  // position 0..8
    };
    std::span<const Drawbar> drawbars();

    // The rotary speaker, shared by both organ layers.
    std::span<const Row> rotaryRows();

    // One synth layer: 38 rows.
    std::span<const Row> synthBlock();

    // Tempo, split point, the global EQ and the master reverb.
    std::span<const Row> globalRows();

    // The effect block of one effect set: 25 rows. The global set's EQ rows
    // ("bass", "mid", "treble") stand among the global rows instead.
    std::span<const Row> effectBlock();

    // The master volume.
    const Row& volumeRow();

    // The section switches, one per section, outside the layers.
    const Row& pianoOnRow();
    const Row& organOnRow();
    const Row& synthOnRow();
}
