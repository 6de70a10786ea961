// The panic key: silences everything at the next audio block.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;

// Sets itself up completely from the processor; message thread only.
class PanicKey : public juce::Component
{
public:
    explicit PanicKey (CorradoProcessor& processor);
    ~PanicKey() override;

    CorradoProcessor& processor;
    UiSeams seams = UiSeams::framework();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanicKey)
};
