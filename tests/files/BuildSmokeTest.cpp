// The shared library builds a processor with one stereo output and no input.
#include <gtest/gtest.h>
#include "processor/PluginProcessor.h"

TEST (Build, ProcessorHasOneStereoOutputAndNoInput)
{
    CorradoProcessor p;
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getName(), juce::String ("Tavolin"));
}
