// The hardware look's grid of labelled LEDs: one lit item of a choice, or independent flags.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/hw/HwSprite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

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

    // The LEDs lit now, one bit per item from item 0 up; items past maskItems are left out.
    std::uint64_t litMask() const;
    static constexpr int maskItems = 64;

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
    bool litAt (int index, int sel) const { return isLit ? isLit (index) : index == sel; }
    // Draws the list with the LEDs of the lit mask lit, or, without a mask, asks each LED.
    void draw (juce::Graphics& g, int sel, std::optional<std::uint64_t> lit) const;

    // The items as last drawn, and a count that moves whenever they change, so that the
    // key compares a number rather than copying the labels on every paint.
    juce::StringArray drawnItems;
    std::uint32_t itemsRevision = 0;
    // The list as last drawn: lit LEDs (one bit per item), items revision, columns, plate,
    // LED colour.
    Sprite<std::tuple<std::uint64_t, std::uint32_t, int, bool, juce::uint32>> sprite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedList)
};
} // namespace hw
