// The shared main of the test executables: the framework with a message thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test process gets the framework initialised with a message thread (this
// thread), so tests of timers and components can call their callbacks directly.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
