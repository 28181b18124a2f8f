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

// The same for a parameter of any kind: one without a range changes only when
// its normalised value does.
inline bool changesValue(const juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(&parameter))
        return changesValue(*ranged, normalisedValue);
    return normalisedValue != parameter.getValue();
}

// Writes a value only when it changes the parameter. A host records every
// value it is told about, so an edit that changes nothing (a reset of a value
// already at its default, a drag along one axis, a drag held past the plot's
// edge) would write automation the user never made. Returns whether it wrote.
inline bool writeIfChanged(juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    if (!changesValue(parameter, normalisedValue))
        return false;
    writeParameter(parameter, normalisedValue);
    return true;
}
