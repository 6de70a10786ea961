// Binding of the hardware look's knobs and faders.
#include "panel/hw/HwSliders.h"

// Ties a slider to one parameter at a time, with knobs rebinding through the same function that
// serves any other slider.
void hw::attachSlider (juce::Slider& slider, std::unique_ptr<SliderAttachment>& attachment,
                       juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // Released before the new attachment sets the slider's range and value, which the old one
    // would pass to its own parameter.
    attachment.reset();
    auto* param = tree.getParameter (id);
    if (param == nullptr)
    {
        slider.getProperties().remove ("paramId");
        slider.setTooltip ({});
        return;
    }
    slider.getProperties().set ("paramId", id);
    attachment = std::make_unique<SliderAttachment> (tree, id, slider);
    // The default is stored as 0 to 1, the slider works in parameter units.
    slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()), juce::ModifierKeys::altModifier);
    slider.setTooltip (param->getName (40));
}

hw::Knob::~Knob() = default;

void hw::Knob::rebind (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    attachSlider (*this, attachment, tree, id);
}

hw::Fader::~Fader() = default;
