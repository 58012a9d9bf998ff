#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The test thread becomes JUCE's message thread for the whole run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
