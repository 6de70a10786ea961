// The on-screen keyboard, drawn flat or in the hardware look, with lit played keys.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class VavovKeyboard : public juce::MidiKeyboardComponent
{
public:
    VavovKeyboard (juce::MidiKeyboardState& keyState, Orientation keyOrientation);
    ~VavovKeyboard() override;

    bool panelLook = false; // drawn in the hardware look
    bool litKeys = true;    // pressed keys light up

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VavovKeyboard)
};
