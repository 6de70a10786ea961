// The hardware look's knobs and LED-ladder faders.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hw
{
// Draws rotary sliders as knobs with a printed scale and linear sliders as faders
// beside a ten-LED ladder. Two slider properties steer it: "onLight" (the slider sits on
// a light plate, so its scale is printed dark) and "morphT" (the normalised position the
// active morph would take it to, -1 or absent for none).
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~LookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // The fader cap reaches 14 px either side of its position; 15 keeps it inside the track.
    int getSliderThumbRadius (juce::Slider&) override;
};

// The morph target a slider's "morphT" property holds, or -1 when it has none.
double morphTargetOf (const juce::Component& c);
} // namespace hw
