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

// Whether writing normalisedValue would change the value the parameter holds.
// A value the parameter snaps or rounds to the one it already holds (a press
// at the angle a knob already shows, say) is no edit and is not sent.
inline bool changesValue(const juce::RangedAudioParameter& parameter, float normalisedValue)
{
    const auto current = parameter.getValue();
    return normalisedValue != current &&
           parameter.convertFrom0to1(normalisedValue) != parameter.convertFrom0to1(current);
}
