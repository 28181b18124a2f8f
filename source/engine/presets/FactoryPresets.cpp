/*
 * Builds the factory preset list from the embedded resource table and reads a preset's document
 * back from it. The list turns resource positions into ids and readDocument turns ids back into
 * positions, so both must use the same offset and the same table order.
 */
#include "FactoryPresets.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
const juce::String c_documentExtension{".xml"};
// The default document's resource name without ".xml"; it is left out of the list because it
// already appears as "Default".
const juce::String c_defaultDocumentName{"Default1"};
constexpr int c_defaultPresetId = 1;

// Resource index 0 would give id 2; id 1 is kept for "Default".
constexpr int c_firstResourceId = 2;

// Stops at the first zero byte: a size of 10 with a zero at offset 6 gives six characters.
juce::String textUpToZeroByte(const char* data, int size)
{
    // One character per byte: the documents are plain ASCII.
    const auto* zero = static_cast<const char*>(std::memchr(data, 0, (size_t)size));
    return juce::String(data, zero != nullptr ? (size_t)(zero - data) : (size_t)size);
}
} // namespace

const juce::String FactoryPresets::defaultPresetName{"Default"};
const juce::String FactoryPresets::category{"Factory Presets"};

std::vector<FactoryPresets::Entry> FactoryPresets::list()
{
    return listFrom(BinaryData::originalFilenames, BinaryData::namedResourceListSize);
}

std::vector<FactoryPresets::Entry> FactoryPresets::listFrom(const char* const* fileNames, int count)
{
    // "Default" comes first even when the table holds no ".xml" names.
    std::vector<Entry> entries{{c_defaultPresetId, defaultPresetName}};

    for (int index = 0; index < count; ++index)
    {
        const juce::String fileName(fileNames[index]);
        if (!fileName.endsWith(c_documentExtension))
            continue;

        const auto name = fileName.dropLastCharacters(c_documentExtension.length());
        if (name == c_defaultDocumentName)
            continue;

        // For the table {"a.png", "Warm.xml"} the preset "Warm" gets id 1 + 2 = 3.
        entries.push_back({index + c_firstResourceId, name});
    }
    return entries;
}

juce::String FactoryPresets::readDocument(const Entry& preset)
{
    // Matched by name, not id.
    if (preset.name == defaultPresetName)
        return textUpToZeroByte(BinaryData::Default1_xml, BinaryData::Default1_xmlSize);

    // Id 3 gives index 1; an entry whose id is below 2 gives a negative index and reads as empty.
    const int index = preset.id - c_firstResourceId;
    if (index < 0 || index >= BinaryData::namedResourceListSize)
        return {};

    int size = 0;
    const auto* data = BinaryData::getNamedResource(BinaryData::namedResourceList[index], size);
    return data != nullptr ? textUpToZeroByte(data, size) : juce::String();
}
