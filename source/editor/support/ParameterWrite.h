#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Writes a parameter as the user's own edit: the normalised value, then the
// listeners' message (which reaches the host), without a change gesture
// around it. Message thread.
inline void writeParameter(juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.setValue(normalisedValue);
    parameter.sendValueChangedMessageToListeners(normalisedValue);
}
