// The hardware look's octave shift: two arrow keys under five LEDs, octave 0..4.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/hw/HwSprite.h"

#include <memory>
#include <utility>

namespace hw
{
class OctaveShift : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    OctaveShift();
    ~OctaveShift() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void rebind (juce::RangedAudioParameter& parameter);

    int value = 0;       // 0..4, 2 is no shift
    int pressedSide = 0; // -1 left key held, +1 right key, 0 none
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void draw (juce::Graphics& g) const;

    Sprite<std::pair<int, int>> sprite; // value and held side as last drawn

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OctaveShift)
};
} // namespace hw
