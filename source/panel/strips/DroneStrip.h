// The drone-pad strip: start, stop, pitch, level, filters and folder of the drone pads.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"

class CorradoProcessor;

// Sets itself up completely from the processor; message thread only.
class DroneStrip : public juce::Component
{
public:
    explicit DroneStrip (CorradoProcessor& processor);
    ~DroneStrip() override;

    CorradoProcessor& processor;
    UiSeams seams = UiSeams::framework();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DroneStrip)
};
