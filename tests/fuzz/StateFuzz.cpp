// Feeds arbitrary bytes to the processor's state restore: nothing may crash, and
// every parameter must stay within its range afterwards.

#include "WendrosilAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
WendrosilAudioProcessor* processor = nullptr;

void checkParametersInRange()
{
    for (auto* parameter : processor->getParameters())
    {
        const float normalised = parameter->getValue();
        if (!(normalised >= 0.0f && normalised <= 1.0f))
            std::abort();

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            const float real = range.convertFrom0to1(normalised);
            if (!std::isfinite(real) || real < range.start || real > range.end)
                std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static WendrosilAudioProcessor instance;
    processor = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    processor->setStateInformation(data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    checkParametersInRange();

    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    return 0;
}
