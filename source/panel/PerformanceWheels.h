// The on-screen pitch stick and modulation wheel.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CorradoProcessor;

// Writes the processor's pending wheel positions, which the audio thread turns into a
// pitch bend and controller 1 at its next block; follows incoming bend and controller 1
// on its 33 ms poll. Message thread only.
class PerformanceWheels : public juce::Component,
                          private juce::Timer
{
public:
    explicit PerformanceWheels (CorradoProcessor& processor);
    ~PerformanceWheels() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The poll, callable without a running timer.
    void tick();

    // The two slots and their hit zones in the current bounds.
    juce::Rectangle<float> pitchSlot() const;
    juce::Rectangle<float> modSlot() const;
    bool inPitchZone (juce::Point<float> p) const;
    bool inModZone (juce::Point<float> p) const;

    CorradoProcessor& processor;
    int dragMode = 0; // 0 none, 1 pitch stick, 2 mod wheel
    float pitchShown = 0.0f;
    float modShown = 0.0f;
    float dragStartValue = 0.0f;
    float dragStartY = 0.0f;
    bool panelLook = false;

private:
    void timerCallback() override { tick(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceWheels)
};
