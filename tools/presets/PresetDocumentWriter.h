#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// Makes preset documents the way the plug-in saves them: it sets a fresh
// processor's parameters and writes the processor's parameter state tree in
// the multi-line form of a preset file.
class PresetDocumentWriter
{
public:
    using ParameterValues = std::vector<std::pair<juce::String, float>>;

    // The document holding these values. A value that a parameter's range
    // cannot hold exactly is first settled on one it can, so that loading the
    // file and saving it again gives the same file. IDs that the processor has
    // no parameter for are written as the framework writes a value, sorted in
    // with the others, and added to notHeld.
    juce::String makeDocument(const ParameterValues& values, juce::StringArray& notHeld) const;

    // The document of a fresh processor, which holds the default values.
    juce::String makeDefaultDocument() const;

    // Loads a document into a fresh processor through its state and returns
    // what the processor then saves.
    juce::String reloadDocument(const juce::String& document) const;
};
