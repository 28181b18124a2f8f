#pragma once

#include "PresetInfo.h"

// Orders presets by name ignoring case, for juce::Array::addSorted.
class PresetElementComparator
{
public:
    int compareElements(const PresetInfo& first, const PresetInfo& second) const
    {
        return first.name.compareIgnoreCase(second.name);
    }
};
