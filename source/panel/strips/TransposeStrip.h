// The transpose strip: steps and resets the global transpose.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;

// Sets itself up completely from the processor; message thread only.
class TransposeStrip : public juce::Component
{
public:
    explicit TransposeStrip (CorradoProcessor& processor);
    ~TransposeStrip() override;

    CorradoProcessor& processor;
    juce::Colour labelColour { 0xff9a9ca3 }; // the "TRANSPOSE" label; the owner sets its skin's dim text
    UiSeams seams = UiSeams::framework();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransposeStrip)
};
