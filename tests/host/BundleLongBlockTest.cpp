#include "support/BundleHost.h"
#include "support/RawVst3.h"

#include <gtest/gtest.h>

#include <memory>

// Hosts that pass blocks longer than the size they prepared for, or that
// process before they set processing up at all. Under the address sanitizer a
// write past the bundle's buffers fails the test at once; without it the
// copies run into each other's channels and the output differs.
namespace
{
constexpr double c_rate = 48000.0;
constexpr int c_preparedBlock = 512;

juce::AudioBuffer<float> noise(int numSamples, int seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample(channel, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
{
    auto plugin = bundle_host::load(c_rate, c_preparedBlock);
    if (plugin != nullptr)
    {
        plugin->setPlayConfigDetails(2, 2, c_rate, c_preparedBlock);
        plugin->prepareToPlay(c_rate, c_preparedBlock);
    }
    return plugin;
}

// The plug-in's output for `audio` passed in blocks of `blockSize`, the last
// one shorter, with a change of the room size that the host hands over with
// the first block.
juce::AudioBuffer<float> play(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& audio,
                              int blockSize)
{
    if (auto* roomSize = bundle_host::parameterWithId(plugin, "roomSize"))
        roomSize->setValue(0.9f);

    juce::AudioBuffer<float> output(audio);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, output.getNumSamples() - start);
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                       length);
        plugin.processBlock(block, midi);
    }
    return output;
}

int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (a.getSample(channel, i) != b.getSample(channel, i))
                return i;
    return -1;
}

bool isAudible(const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude(0, buffer.getNumSamples()) > 1.0e-3f;
}

// A block longer than the prepared one sounds as the same audio passed in
// blocks of the prepared size, the parameter change handed with it included.
TEST(BundleLongBlocks, LongerThanPreparedSoundAsPreparedSizeBlocks)
{
    const auto audio = noise(2 * 65536, 7);
    auto reference = preparedInstance();
    ASSERT_NE(reference, nullptr);
    const auto expected = play(*reference, audio, c_preparedBlock);
    ASSERT_TRUE(isAudible(expected));

    for (const int blockSize : {1500, 4096, 65536})
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        auto plugin = preparedInstance();
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(firstDifference(play(*plugin, audio, blockSize), expected), -1);
    }
}

// Before setupProcessing the component holds buffers for a default block size;
// a longer block then sounds as the same audio in blocks of that size.
TEST(BundleLongBlocks, RawProcessBeforeSetupIsSafe)
{
    // A hosted instance keeps the bundle loaded for the components below.
    auto hosted = bundle_host::load(c_rate, c_preparedBlock);
    ASSERT_NE(hosted, nullptr);

    constexpr int longBlock = 4096;
    constexpr int defaultBlock = 1024;
    auto input = noise(longBlock, 11);

    raw_vst3::FreshComponent whole(bundle_host::bundlePath());
    ASSERT_TRUE(whole.isValid());
    raw_vst3::activateMainBuses(whole.getComponent());
    juce::AudioBuffer<float> wholeOutput(2, longBlock);
    wholeOutput.clear();
    EXPECT_EQ(raw_vst3::process(whole.getProcessor(), input, wholeOutput, 0, longBlock),
              Steinberg::kResultOk);

    raw_vst3::FreshComponent inPieces(bundle_host::bundlePath());
    ASSERT_TRUE(inPieces.isValid());
    raw_vst3::activateMainBuses(inPieces.getComponent());
    juce::AudioBuffer<float> piecesOutput(2, longBlock);
    piecesOutput.clear();
    for (int start = 0; start < longBlock; start += defaultBlock)
        raw_vst3::process(inPieces.getProcessor(), input, piecesOutput, start, defaultBlock);

    EXPECT_TRUE(isAudible(piecesOutput));
    EXPECT_EQ(firstDifference(wholeOutput, piecesOutput), -1);
}
// A host that sets up processing for blocks of no samples, or passes a
// negative length: nothing is copied anywhere. The first block gets silence,
// the second leaves the host's buffers as they are.
TEST(BundleLongBlocks, NoPreparedSizeGivesSilenceAndANegativeLengthNothing)
{
    auto hosted = bundle_host::load(c_rate, c_preparedBlock);
    ASSERT_NE(hosted, nullptr);

    raw_vst3::FreshComponent fresh(bundle_host::bundlePath());
    ASSERT_TRUE(fresh.isValid());
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 0, c_rate};
    ASSERT_EQ(fresh.getProcessor().setupProcessing(setup), Steinberg::kResultOk);
    raw_vst3::activateMainBuses(fresh.getComponent());

    constexpr int block = 256;
    auto input = noise(block, 3);
    juce::AudioBuffer<float> output(2, block);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(output.getWritePointer(channel), 1.0f, block);
    raw_vst3::process(fresh.getProcessor(), input, output, 0, block);
    EXPECT_EQ(output.getMagnitude(0, block), 0.0f);

    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(output.getWritePointer(channel), 1.0f, block);
    raw_vst3::process(fresh.getProcessor(), input, output, 0, -block);
    EXPECT_EQ(output.findMinMax(0, 0, block), juce::Range<float>(1.0f, 1.0f));
    EXPECT_EQ(output.findMinMax(1, 0, block), juce::Range<float>(1.0f, 1.0f));
}
} // namespace
