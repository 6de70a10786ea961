// The stage keyboard's drawing.
#include "panel/VavovKeyboard.h"

VavovKeyboard::VavovKeyboard (juce::MidiKeyboardState& state, Orientation orientation)
    : juce::MidiKeyboardComponent (state, orientation)
{
}

VavovKeyboard::~VavovKeyboard() = default;
