// The hardware-look front panel: every control of every section on a 1600 x 358 plate.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

class CorradoProcessor;
class SectionScreen;
class MidiLearnStrip;

namespace hw
{
class LedList;
}

// Lays itself out in fixed panel units; the window scales it to its width. Reaches the
// window only through the hooks below (an empty hook does nothing). Message thread only.
class VavovPanel : public juce::Component,
                   private juce::Timer
{
public:
    explicit VavovPanel (CorradoProcessor& processor);
    ~VavovPanel() override;

    void paint (juce::Graphics& g) override;

    // The 50 ms poll, callable without a running timer.
    void tick();

    CorradoProcessor& processor;

    std::function<void()> onSettings;
    std::function<void (juce::Rectangle<int>)> onLogo;          // screen coordinates
    std::function<void (juce::Rectangle<int>)> onProgramScreen; // screen coordinates
    std::function<void (juce::Rectangle<int>)> onStore;         // screen coordinates
    std::function<void (int section, int layer, bool secondary)> onLayerKey;
    std::function<void (int set)> onFxFocus;
    std::function<void (juce::Component& key)> onSynthControllers;
    std::function<juce::String()> getPianoCategory;
    std::function<void (const juce::String& category)> onPianoCategory;

    juce::ComboBox skinBox;
    SectionScreen* pianoScreen = nullptr;
    SectionScreen* organScreen = nullptr;
    SectionScreen* synthScreen = nullptr;
    int shownBank = 0;
    int shownPage = 0;
    juce::Image backgroundCache;
    bool dropHover = false;
    MidiLearnStrip* midiLearnStrip = nullptr;
    // Base id and re-bind function of every layer-aware control.
    std::vector<std::pair<juce::String, std::function<void (const juce::String&)>>> rebinders;
    std::vector<hw::LedList*> ledLists;

private:
    void timerCallback() override { tick(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VavovPanel)
};
