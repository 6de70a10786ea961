// The panic key: silences everything at the next audio block.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;

// Releases the on-screen keyboard's keys and asks the audio thread for an all-sound-off;
// the drone pad keeps playing. Message thread only.
class PanicKey : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    explicit PanicKey (CorradoProcessor& processor);
    ~PanicKey() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    CorradoProcessor& processor;
    UiSeams seams = UiSeams::framework();
    bool hover = false;
    bool pressed = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanicKey)
};
