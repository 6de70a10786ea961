// The on-screen keyboard, drawn flat or in the hardware look, with lit played keys.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "panel/hw/HwSprite.h"

#include <array>
#include <tuple>

// Plays into the processor's keyboard state, whose notes the audio thread merges into
// its next block. Message thread only.
class VavovKeyboard : public juce::MidiKeyboardComponent
{
public:
    VavovKeyboard (juce::MidiKeyboardState& keyState, Orientation keyOrientation);
    ~VavovKeyboard() override;

    bool panelLook = false; // drawn in the hardware look
    bool litKeys = true;    // pressed keys light up

    // The colour of a lit key.
    static constexpr juce::uint32 litColour = 0xffe8737bu;

protected:
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

public:
    juce::String getWhiteNoteText (int midiNoteNumber) override;

    // Ends every note the keyboard holds (its computer keys and the mouse), as losing the
    // keyboard focus does: where the keys went, their releases may never come back.
    void releaseHeldNotes() { juce::MidiKeyboardComponent::focusLost (focusChangedDirectly); }

private:
    void drawPanelWhiteNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const;
    void drawPanelBlackNote (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver) const;

    // Each key of the hardware look as last drawn: its area, down, under the mouse, lit keys.
    using KeyLook = std::tuple<float, float, float, float, bool, bool, bool>;
    std::array<hw::Sprite<KeyLook>, 128> keySprites;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VavovKeyboard)
};
