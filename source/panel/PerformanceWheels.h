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

    void paint (juce::Graphics& g) override;

    // The poll, callable without a running timer.
    void tick();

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
