// The flat window's controls as data: kind, parameter, caption, tint and place of each,
// in the order the editor sets them up.
#pragma once

#include "editor/CorradoEditor.h"

#include <span>

namespace editortables
{
// Which one of the editor's members a row builds.
enum class Kind
{
    knob,
    toggle,
    combo,
    label,
    drawbars,       // the nine drawbars db1 .. db9
    tapKey,         // the tap-tempo key
    controllersKey, // the "Wheel / A.T." key
    splitNote       // the split-point box
};

// How a row is placed by the flat layout.
enum class Place
{
    cell,      // a knob's cell (caption on top, slider below) or a combo's (15 px caption over a 24 px box)
    box,       // a combo box alone, its caption not placed
    bounds,    // the component gets the rectangle as it is
    onKey,     // a section's ON toggle: by the rule on its section panel's top edge
    grid,      // a knob placed by its section's knob grid
    none       // placed elsewhere (the drawbars)
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
};

struct FlatControl
{
    Kind kind;
    const char* id;      // base parameter id; empty for labels and keys
    const char* caption; // caption, label or button text
    int tint;            // "tint" property: 0 accent, 1 organ, 2 synth; -1 none
    Place place;
    Rect rect;
    const char* tooltip = nullptr;
    CorradoEditor::Knob CorradoEditor::* knob = nullptr;
    CorradoEditor::Toggle CorradoEditor::* toggle = nullptr;
    CorradoEditor::Combo CorradoEditor::* combo = nullptr;
    juce::Label CorradoEditor::* label = nullptr;
};

// Every flat control, in set-up order.
std::span<const FlatControl> flatControls();
} // namespace editortables
