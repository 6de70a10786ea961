// The hardware look's zone key: steps WHOLE, LOWER, UPPER under two LEDs.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/hw/HwSprite.h"

#include <memory>
#include <utility>

namespace hw
{
class ZoneSelect : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    ZoneSelect();
    ~ZoneSelect() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void rebind (juce::RangedAudioParameter& parameter);

    int value = 0; // 0 WHOLE, 1 LOWER, 2 UPPER
    bool pressed = false;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void draw (juce::Graphics& g) const;

    Sprite<std::pair<int, bool>> sprite; // value and pressed as last drawn

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneSelect)
};
} // namespace hw
