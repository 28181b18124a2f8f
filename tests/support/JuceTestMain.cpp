#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Runs every test on a thread that owns JUCE's message manager, as a host's
// main thread would.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
