// The hardware look's grid of labelled LEDs: one lit item of a choice, or independent flags.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hw
{
class LedList : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    LedList (const juce::StringArray& items, int columns, bool onLight);
    ~LedList() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Shows the choice parameter's value as the lit item; a click on an item selects it.
    void bind (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    // The grid cell of item i in the current bounds.
    juce::Rectangle<int> cellOf (int index) const;

    std::function<int()> getIndex;      // the selected item; without it none is
    std::function<void (int)> setIndex; // called with a clicked item
    std::function<bool (int)> isLit;    // when set, decides each LED instead of the selection
    juce::Colour ledColour;
    juce::StringArray items;
    int columns = 1;
    bool onLight = false;
    int selected = 0;
    std::unique_ptr<juce::ParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedList)
};
} // namespace hw
