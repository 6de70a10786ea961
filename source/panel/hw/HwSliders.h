// The hardware look's rotary knobs and layer faders, bound to parameters by id.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/hw/HwSprite.h"

#include <memory>
#include <optional>
#include <tuple>

namespace hw
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// Binds a slider to the parameter with that id, replacing its previous binding: the
// "paramId" property, the attachment (a drag is one host gesture), the parameter's
// default on double-click or alt-click, and its name as the tooltip. An id the tree
// lacks leaves the slider unbound (no attachment, no "paramId").
void attachSlider (juce::Slider& slider, std::unique_ptr<SliderAttachment>& attachment,
                   juce::AudioProcessorValueTreeState& tree, const juce::String& id);

// A rotary knob; the panel re-binds it whenever its section's focused layer changes.
class Knob : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~Knob() override;

    void rebind (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    std::unique_ptr<SliderAttachment> attachment;
    // The knob's body (scale, shadow, skirt, cap) as hw::LookAndFeel last drew it, for the
    // rotary area and angles and the plate it sits on; the pointer and morph arc are drawn
    // over it on every paint.
    Sprite<std::tuple<int, int, int, int, float, float, bool>> bodySprite;
};

// A layer's volume fader, bound once to that layer's volume through attachSlider.
class Fader : public juce::Slider
{
public:
    using juce::Slider::Slider;
    ~Fader() override;

    std::unique_ptr<SliderAttachment> attachment;
    // The whole fader as hw::LookAndFeel last drew it: track area, cap position, value,
    // morph mark and hover.
    Sprite<std::tuple<float, float, float, float, float, double, std::optional<float>, bool>> sprite;
};
} // namespace hw
