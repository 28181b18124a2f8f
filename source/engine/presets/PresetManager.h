#pragma once

#include <juce_core/juce_core.h>

// The preset model. For now it only gives the default parameter values, which
// come from the embedded default preset "Default1.xml".
class PresetManager
{
public:
    // The default real value of the parameter with this ID, or 0 when the
    // default preset holds no such ID. Parses the document once per process.
    static float getDefaultValue(const juce::String& parameterId);

private:
    static void fillDefaultValues();

    static juce::HashMap<juce::String, float> s_defaultValues;
};
