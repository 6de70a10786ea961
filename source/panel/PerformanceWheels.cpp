// The wheels' polling and drawing.
#include "panel/PerformanceWheels.h"

#include "processor/PluginProcessor.h"

PerformanceWheels::PerformanceWheels (CorradoProcessor& p) : processor (p)
{
    setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    startTimer (33);
}

PerformanceWheels::~PerformanceWheels() = default;

void PerformanceWheels::tick() {}

void PerformanceWheels::paint (juce::Graphics&) {}
