#pragma once

#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Every factory preset's document wrapped as a host state blob, the way a host
// would hand it back to setStateInformation.
namespace factory_preset_blobs
{
struct Blob
{
    juce::String name;
    juce::MemoryBlock data;
};

inline std::vector<Blob> all()
{
    std::vector<Blob> blobs;
    for (const auto& preset : FactoryPresets::list())
    {
        const auto document = juce::XmlDocument::parse(FactoryPresets::readDocument(preset));
        if (document == nullptr)
            continue; // the factory list test reports a missing document
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary(*document, data);
        blobs.push_back({preset.name, std::move(data)});
    }
    return blobs;
}
} // namespace factory_preset_blobs
