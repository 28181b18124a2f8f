#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The factory presets compiled into the plug-in. The list is built from the
// embedded file names: every ".xml" resource except the default document is a
// preset whose id is its resource index plus 2, after "Default" with id 1.
class FactoryPresets
{
public:
    struct Entry
    {
        int id;
        juce::String name;
    };

    static const juce::String defaultPresetName; // "Default", id 1
    static const juce::String category;          // "Factory Presets", shared by every entry

    // The factory presets in list order, from the embedded file name table.
    static std::vector<Entry> list();

    // The same rule over any table of file names, given in resource order.
    static std::vector<Entry> listFrom(const char* const* fileNames, int count);

    // The text of a factory preset's document: "Default" reads the default
    // document directly; any other preset the resource at index id - 2,
    // found by its resource name. Empty when there is no such resource.
    static juce::String readDocument(const Entry& preset);
};
