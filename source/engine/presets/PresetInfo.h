#pragma once

#include <juce_core/juce_core.h>

// One preset's record, copied freely. Ids live only inside one plug-in
// instance: 0 is no preset, 1 is "Default", 15 to 51 the other factory
// presets and 1000 upwards the user presets.
struct PresetInfo
{
    int id = 0;
    juce::String category;
    bool isUserPreset = false;
    bool isFavourite = false;
    juce::String name;
};
