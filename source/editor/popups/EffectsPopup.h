// The effects editor: every effect unit of one effect set side by side, with the set chosen
// in its FX FOCUS box.
#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Each control is bound to the id the processor's focus gives for its base id when the
// columns are built; a focus change made elsewhere while the popup is open does not
// move them (only its own FX FOCUS box rebuilds them). Message thread only.
class EffectsPopup : public juce::Component,
                     private juce::Timer
{
public:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    // One effect unit. Attachments stand after the controls they drive, so they go first.
    struct Col
    {
        juce::ToggleButton onButton { "On" };
        juce::ToggleButton extraButton;
        juce::ToggleButton syncButton { "Sync to master clock" };
        juce::ComboBox typeBox;
        juce::ComboBox toneBox;
        std::unique_ptr<ComboBoxAttachment> toneAttachment;
        juce::String syncId;      // base id of the unit's sync switch; empty: none
        juce::String boundSyncId; // the sync switch of the set the knobs are bound to
        std::unique_ptr<juce::Slider> divisionKnob;
        std::unique_ptr<ButtonAttachment> syncAttachment;
        std::unique_ptr<SliderAttachment> divisionAttachment;
        std::vector<std::unique_ptr<juce::Slider>> knobs;
        std::vector<std::unique_ptr<juce::Label>> labels;
        std::unique_ptr<ButtonAttachment> onAttachment, extraAttachment;
        std::unique_ptr<ComboBoxAttachment> typeAttachment;
        std::vector<std::unique_ptr<SliderAttachment>> knobAttachments;
    };

    struct Knob
    {
        const char* id;
        const char* caption;
    };

    // onFocus gets the chosen FX FOCUS index (0..3, -1 when none is selected) and is
    // expected to make it the processor's effect focus before the columns are rebuilt.
    EffectsPopup (CorradoProcessor& processor, std::function<void (int)> onFocus);
    ~EffectsPopup() override;

    // Rebuilds every column for the processor's effect focus of this moment.
    void build();
    // The 100 ms poll: the first knob or the division knob of each unit with sync.
    void tick();

    void resized() override;
    void paint (juce::Graphics& g) override;

    CorradoProcessor& processor;
    juce::ComboBox focusBox;
    juce::Label focusLabel;
    std::function<void (int)> onFocus;
    juce::String setName;
    juce::AudioProcessorValueTreeState& apvts;
    std::vector<std::unique_ptr<Col>> columns;
    std::vector<juce::String> titles;

private:
    void column (const char* title, const char* onId, const char* typeId, const char* extraId,
                 std::initializer_list<Knob> knobs, const char* syncId, const char* divisionId);
    void styleKnob (juce::Slider& knob);
    void timerCallback() override { tick(); }


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsPopup)
};
