// The MIDI-learn strip: learn on and off, and the learned controllers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"
#include "processor/PluginProcessor.h"

#include <functional>
#include <vector>

// What the assignment menu was built from; its items act on this, not on what the
// processor holds by the time one is chosen.
struct LearnMenuState
{
    bool learning = false;
    int target = -1; // the parameter index being learned, -1 for none
    std::vector<CorradoProcessor::MidiAssignment> assignments;
};

// Result ids of the assignment menu.
namespace learnmenu
{
constexpr int toggleLearn = 1;
constexpr int forgetAll = 2;
constexpr int noControls = 3;     // shown disabled, never chosen
constexpr int forgetTargetBase = 10000; // + the assignment's position in the list
constexpr int forgetOneBase = 20000;    // + the assignment's position in the list
} // namespace learnmenu

juce::PopupMenu buildLearnMenu (const CorradoProcessor& processor, const LearnMenuState& state);

// Forgets what a menu item names, and saves the map. Returns true when the item was
// "Forget All", which the caller confirms before calling forgetAllAssignments.
bool handleLearnMenuResult (CorradoProcessor& processor, const LearnMenuState& state, int id);
void forgetAllAssignments (CorradoProcessor& processor);

// Learn key with a blinking LED at the right end, the learn status or an idle text to
// its left; a right-click on the key lists the assignments to forget. Polls every
// 125 ms. Message thread only.
class MidiLearnStrip : public juce::Component,
                       public juce::SettableTooltipClient,
                       private juce::Timer
{
public:
    explicit MidiLearnStrip (CorradoProcessor& processor);
    ~MidiLearnStrip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The poll, callable without a running timer.
    void tick();

    juce::String currentText() const;
    // Builds the assignment menu from the processor as it is now and opens it.
    void showMenu();
    // The key: the right-most 104 px, full height.
    juce::Rectangle<int> keyArea() const;

    std::function<juce::String()> idleText;
    juce::Colour textColour { 0xff8d8f96 }; // text while not learning; the owner sets its skin's dim text
    CorradoProcessor& processor;
    UiSeams seams = UiSeams::framework();
    bool hover = false;
    bool blinkPhase = false; // true: the LED is in its dark half
    juce::String shownText;
    bool shownLearning = false;

private:
    void timerCallback() override { tick(); }
    void toggleLearn();
    void confirmForgetAll();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnStrip)
};
