// The hardware look's organ drawbar: an LED ladder 0..8 beside a rod with a coloured cap.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/hw/HwSprite.h"

#include <memory>
#include <optional>
#include <tuple>

namespace hw
{
class LedDrawbar : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    explicit LedDrawbar (juce::Colour capColour);
    ~LedDrawbar() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    void rebind (juce::RangedAudioParameter& parameter);

    // The drawbar position 0..8 a mouse at height y asks for (it grows downwards, as a
    // drawbar is pulled out); none while the component is too short to have a travel.
    std::optional<int> valueAt (float y) const;

    juce::Colour capColour;
    float value = 0.0f; // 0..8
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void dragTo (float y);
    void draw (juce::Graphics& g, bool hover) const;

    bool gestureOpen = false; // a mouse-down began a gesture on the attachment
    Sprite<std::tuple<float, bool, juce::uint32>> sprite; // value, hover, cap colour as last drawn

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedDrawbar)
};
} // namespace hw
