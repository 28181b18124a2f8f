// Feeds arbitrary bytes to the processor's state restore: nothing may crash, and
// every parameter must stay within its range afterwards.

#include "FuzzerEntryPoints.h"
#include "WendrosilAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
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
        {
            std::fprintf(stderr, "parameter %d has normalised value %.9g\n", parameter->getParameterIndex(),
                         normalised);
            std::abort();
        }

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            const float real = range.convertFrom0to1(normalised);
            // Ranges with their own mapping functions may land a rounding step outside.
            const float slack = (range.end - range.start) * 1.0e-6f;
            if (!std::isfinite(real) || real < range.start - slack || real > range.end + slack)
            {
                std::fprintf(stderr, "%s out of range: %.9g (normalised %.9g)\n",
                             ranged->getParameterID().toRawUTF8(), real, normalised);
                std::abort();
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Both live until the process ends: tearing the framework down from static
    // destructors at exit would run in the wrong order.
    juce::initialiseJuce_GUI();
    processor = new WendrosilAudioProcessor();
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
