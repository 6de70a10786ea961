// The hardware look's rubber key, optionally with an LED, toggling or stepping a parameter.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/hw/HwSprite.h"

#include <functional>
#include <memory>
#include <tuple>

namespace hw
{
// A click with shift, ctrl or the right button held.
bool isSecondaryClick (const juce::ModifierKeys& mods);

class Button : public juce::Component,
               public juce::SettableTooltipClient
{
public:
    explicit Button (const juce::String& label);
    ~Button() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // A click toggles the parameter (off when above 0.5, else on); the key gets an LED.
    void bindToggle (juce::AudioProcessorValueTreeState& tree, const juce::String& id);
    // A click steps the choice forwards, a secondary click backwards, wrapping at both ends.
    void bindCycle (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    // Whether the key's LED shows lit now: its hook's state, else the bound value; a
    // blinking one by the clock. False for a key without an LED.
    bool ledShown() const;

    std::function<void (bool secondary)> onClick; // called after every mouse-down
    bool hasLed = false;
    bool ledBeside = false;                       // LED left of the key instead of above it
    std::function<int()> ledState;                // 0 off, 1 lit, 2 blinking; else the value
    juce::String label;
    bool pressed = false;
    float value = 0.0f;                           // the bound parameter's value, real units
    juce::RangedAudioParameter* param = nullptr;
    bool cycle = false;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id);
    void draw (juce::Graphics& g, bool lit) const;

    // The key as last drawn: LED shown, LED beside, lit, pressed, label.
    Sprite<std::tuple<bool, bool, bool, bool, juce::String>> sprite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};
} // namespace hw
