// Feeds arbitrary bytes to the preset model as a user preset file and loads it:
// nothing may crash, a file that is not a preset document must be refused
// with a PresetException before anything changes, and every parameter must
// stay within its range.

#include "FuzzHome.h"
#include "FuzzerEntryPoints.h"
#include "WendrosilAudioProcessor.h"
#include "presets/PresetManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
juce::File homeFolder;
WendrosilAudioProcessor* processor = nullptr;
juce::File presetFile;
int presetId = 0;

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkParametersInRange()
{
    for (auto* parameter : processor->getParameters())
    {
        const float normalised = parameter->getValue();
        if (!(normalised >= 0.0f && normalised <= 1.0f))
            fail("a parameter left its range");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    homeFolder = useTemporaryHome();
    // Both live until the process ends: tearing the framework down from static
    // destructors at exit would run in the wrong order.
    juce::initialiseJuce_GUI();
    processor = new WendrosilAudioProcessor();

    auto& presets = *processor->presetManager;
    presets.getPresetDirectory().createDirectory();
    presetFile = presets.getPresetDirectory().getChildFile("Fuzzed.xml");
    presetFile.replaceWithText("<Wendrosil/>");
    presets.updateUserPresets();
    presetId = presets.findPreset("Fuzzed").id;
    if (presetId < 1000)
        fail("the user preset was not listed");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!presetFile.replaceWithData(data, size))
        fail("could not write the preset file");

    auto& presets = *processor->presetManager;
    juce::MemoryBlock before;
    processor->getStateInformation(before);
    try
    {
        presets.setCurrentPreset(presetId);
        if (presets.currentPreset.id != presetId || presets.isModified)
            fail("a loaded preset is not current and clean");
    }
    catch (const PresetException&)
    {
        // Refused: nothing may have changed.
        juce::MemoryBlock after;
        processor->getStateInformation(after);
        if (after != before)
            fail("a refused preset changed the parameters");
    }
    checkParametersInRange();
    return 0;
}
