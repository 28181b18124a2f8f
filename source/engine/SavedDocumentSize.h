#pragma once

#include <juce_data_structures/juce_data_structures.h>

// What a parameter state tree comes to when it is written as a document the
// way the plug-in writes it: its items (elements and attributes) and its
// bytes in the multi-line form of preset files, which is never shorter than
// the single-line form of the state blob. Worked out from the tree without
// writing it, by the rules of the framework's XML writer: names as they
// stand, attribute values escaped, and in the multi-line form each element on
// its own indented line and a tag's attributes wrapped past 60 characters.
class SavedDocumentSize
{
public:
    static SavedDocumentSize of(const juce::ValueTree& tree);

    size_t items = 0;
    size_t bytes = 0;

private:
    void addElement(const juce::ValueTree& element, size_t indentation);
};
