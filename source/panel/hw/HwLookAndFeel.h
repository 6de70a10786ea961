// The hardware look's knobs, LED-ladder faders and call-out boxes.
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
    // In the cabinet's red, outlined in its shade (see drawOpaqueCallout).
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
};

// A call-out box's bubble and arrow filled opaque and outlined, over the framework's drop
// shadow (drawn once into shadowCache): the window behind a popup never shows through
// its controls, which draw no background of their own.
void drawOpaqueCallout (juce::Graphics& g, const juce::Component& box, const juce::Path& bubble,
                        juce::Image& shadowCache, juce::Colour fill, juce::Colour edge);

// The morph target a slider's "morphT" property holds, or -1 when it has none.
double morphTargetOf (const juce::Component& c);
} // namespace hw
