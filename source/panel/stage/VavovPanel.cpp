// The panel's construction, polling and painting.
#include "panel/stage/VavovPanel.h"

#include "processor/PluginProcessor.h"

VavovPanel::VavovPanel (CorradoProcessor& p) : processor (p)
{
    setSize (1600, 358);
    addAndMakeVisible (skinBox);
    startTimer (50);
}

VavovPanel::~VavovPanel() = default;

void VavovPanel::tick() {}

void VavovPanel::paint (juce::Graphics&) {}
