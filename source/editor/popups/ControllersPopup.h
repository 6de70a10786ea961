// Controller routing: how far the mod wheel and aftertouch move the focused synth layer's
// vibrato and filter.
#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// Four knobs in a grid (rows MOD WHEEL, AFTERTOUCH; columns VIBRATO, FILTER) that follow
// the synth layer focus within one 125 ms poll. Message thread only.
class ControllersPopup : public juce::Component,
                         private juce::Timer
{
public:
    explicit ControllersPopup (CorradoProcessor& processor);
    ~ControllersPopup() override;

    // Binds the knobs to the focused synth layer's parameters.
    void bind();
    // The 125 ms poll: re-binds when the synth layer focus moved.
    void tick();

    void paint (juce::Graphics& g) override;

    // The knobs' base ids and places, in slider order.
    struct Place
    {
        const char* id;
        int x, y, w, h;
    };
    static constexpr std::array<Place, 4> places { {
        { "wheelVib", 104, 28, 92, 86 },
        { "wheelFilter", 196, 28, 92, 86 },
        { "atVib", 104, 120, 92, 86 },
        { "atFilter", 196, 120, 92, 86 },
    } };

    CorradoProcessor& processor;
    int boundLayer = 0;
    std::array<juce::Slider, 4> sliders;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> attachments;

private:
    void timerCallback() override { tick(); }


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersPopup)
};
