// The MIDI-learn strip: learn on and off, and the learned controllers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;

// Sets itself up completely from the processor; message thread only.
class MidiLearnStrip : public juce::Component
{
public:
    explicit MidiLearnStrip (CorradoProcessor& processor);
    ~MidiLearnStrip() override;

    CorradoProcessor& processor;
    juce::Colour textColour { 0xff8d8f96 }; // text while not learning; the owner sets its skin's dim text
    UiSeams seams = UiSeams::framework();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnStrip)
};
