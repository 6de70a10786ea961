// The stage keyboard's drawing.
#include "panel/VavovKeyboard.h"

VavovKeyboard::VavovKeyboard (juce::MidiKeyboardState& keyState, Orientation keyOrientation)
    : juce::MidiKeyboardComponent (keyState, keyOrientation)
{
}

VavovKeyboard::~VavovKeyboard() = default;
