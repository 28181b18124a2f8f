#include "StateVariableBand.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<double>;

// Band b of a varied set: the five kinds of response over the spectrum, some
// of them resonant.
StateVariableBand::Settings settingsFor(int band, double sampleRate)
{
    const double frequency = 25.0 * std::pow(1.6, band);
    Coefficients::Ptr section;
    switch (band % 5)
    {
    case 0:
        section = Coefficients::makeHighPass(sampleRate, frequency, 2.5);
        break;
    case 1:
        section = Coefficients::makeHighShelf(sampleRate, frequency, 0.7, 3.0);
        break;
    case 2:
        section = Coefficients::makePeakFilter(sampleRate, frequency, 8.0, 0.2);
        break;
    case 3:
        section = Coefficients::makeLowShelf(sampleRate, frequency, 1.2, 6.0);
        break;
    default:
        section = Coefficients::makeLowPass(sampleRate, frequency, 0.6);
        break;
    }
    const auto* c = section->getRawCoefficients();
    return StateVariableBand::fromSection(c[0], c[1], c[2], c[3], c[4]);
}

void fillWithNoise(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
}
} // namespace

// The cascade gives exactly what running one band after the other over the
// block gives, for any number of bands (odd ones included) and any block
// length (shorter than the cascade's own delay included), carrying every
// band's states from block to block and through a change of settings.
TEST(StateVariableBandCascade, EqualsTheBandsRunOneAfterTheOther)
{
    constexpr double sampleRate = 48000.0;
    for (const int numBands : {1, 2, 3, 8, 15, 16})
    {
        for (const int blockSize : {1, 2, 5, 31, 512})
        {
            std::vector<StateVariableBand> cascaded(static_cast<size_t>(numBands)), oneByOne(cascaded);
            std::vector<StateVariableBand*> pointers;
            for (int b = 0; b < numBands; ++b)
            {
                cascaded[static_cast<size_t>(b)].setSettings(settingsFor(b, sampleRate));
                oneByOne[static_cast<size_t>(b)].setSettings(settingsFor(b, sampleRate));
                pointers.push_back(&cascaded[static_cast<size_t>(b)]);
            }

            juce::Random random(numBands * 1000 + blockSize);
            juce::AudioBuffer<float> input(2, blockSize), expected(2, blockSize), actual(2, blockSize);
            for (int block = 0; block < 40; ++block)
            {
                if (block == 20) // a jump of settings mid-stream
                    for (int b = 0; b < numBands; ++b)
                    {
                        cascaded[static_cast<size_t>(b)].setSettings(settingsFor(b + 3, sampleRate));
                        oneByOne[static_cast<size_t>(b)].setSettings(settingsFor(b + 3, sampleRate));
                    }

                fillWithNoise(input, random);
                expected.makeCopyOf(input, true);
                actual.makeCopyOf(input, true);
                for (auto& band : oneByOne)
                    band.process(expected.getArrayOfWritePointers(), 2, blockSize);
                StateVariableBand::processCascade(pointers.data(), numBands, actual.getArrayOfWritePointers(),
                                                  2, blockSize);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ(actual.getSample(channel, i), expected.getSample(channel, i))
                            << numBands << " bands, blocks of " << blockSize << ", block " << block
                            << ", channel " << channel << ", sample " << i;
            }
        }
    }
}
