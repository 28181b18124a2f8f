// Feeds arbitrary bytes to the preset model as the favourites file: reading it
// may not crash, and a favourite flag set afterwards must survive the file's
// rewrite and a second reading, with every other flag as the first reading left it.

#include "FuzzHome.h"
#include "FuzzerEntryPoints.h"
#include "WendrosilAudioProcessor.h"
#include "presets/PresetManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
juce::File homeFolder;
WendrosilAudioProcessor* processor = nullptr;
juce::File favouritesFile;

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::vector<bool> favouriteFlags(const PresetManager& presets)
{
    std::vector<bool> flags;
    for (const auto& preset : presets.factoryPresets)
        flags.push_back(preset.isFavourite);
    for (const auto& preset : presets.userPresets)
        flags.push_back(preset.isFavourite);
    return flags;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    homeFolder = useTemporaryHome();
    juce::initialiseJuce_GUI();
    processor = new WendrosilAudioProcessor();

    // One user preset besides the factory ones, so that both lists are read.
    auto& presets = *processor->presetManager;
    presets.getPresetDirectory().createDirectory();
    presets.getPresetDirectory().getChildFile("My Room.xml").replaceWithText("<Wendrosil/>");
    presets.updateUserPresets();
    favouritesFile = presets.getPresetDirectory().getChildFile("favourites.txt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!favouritesFile.replaceWithData(data, size))
        fail("could not write the favourites file");

    auto& presets = *processor->presetManager;
    presets.updateFavourites();
    auto expected = favouriteFlags(presets);

    // Toggle one preset, chosen by the input, and read the rewritten file back.
    const int index = size > 0 ? data[0] % static_cast<int>(expected.size()) : 0;
    const auto& preset = index < presets.factoryPresets.size()
                             ? presets.factoryPresets.getReference(index)
                             : presets.userPresets.getReference(index - presets.factoryPresets.size());
    const int id = preset.id;
    expected[(size_t)index] = !expected[(size_t)index];
    try
    {
        presets.setPresetFavouriteState(id, expected[(size_t)index]);
    }
    catch (const PresetException&)
    {
        fail("the favourites file could not be written");
    }

    presets.updateFavourites();
    if (favouriteFlags(presets) != expected)
        fail("the favourites did not survive their own file");
    return 0;
}
