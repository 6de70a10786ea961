// The transpose strip: steps and resets the global transpose.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;

// Minus key, number (click: back to 0) and plus key over the processor's transpose,
// -12..+12; follows changes made elsewhere on its 125 ms poll. Message thread only.
class TransposeStrip : public juce::Component,
                       public juce::SettableTooltipClient,
                       private juce::Timer
{
public:
    explicit TransposeStrip (CorradoProcessor& processor);
    ~TransposeStrip() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    // The poll, callable without a running timer.
    void tick();

    // What lies under a point: -1 the minus key, 0 the number, 1 the plus key, 2 nothing.
    int zoneAt (juce::Point<int> p) const;
    // The number as shown: "+3", "-3", "0".
    static juce::String numberText (int transpose);

    static constexpr int neededWidth = 168;

    CorradoProcessor& processor;
    juce::Colour labelColour { 0xff9a9ca3 }; // the "TRANSPOSE" label; the owner sets its skin's dim text
    UiSeams seams = UiSeams::framework();
    int hover = 2;
    int shownTranspose = 0;
    float wheelTotal = 0.0f;

private:
    void timerCallback() override { tick(); }
    void step (int delta);
    void setTranspose (int semitones);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransposeStrip)
};
