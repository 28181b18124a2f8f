#include "support/BundleHost.h"
#include "support/RawVst3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The VST3 calls a host makes of the component and its edit controller, taken
// as the VST3 contract has them: what cannot be applied is refused and what
// cannot be read gets silence.
namespace
{
using namespace Steinberg;

constexpr double c_rate = 48000.0;
constexpr int c_block = 256;

class BundleHostContract : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hosted instance keeps the bundle loaded for the raw component.
        hosted = bundle_host::load(c_rate, c_block);
        ASSERT_NE(hosted, nullptr);
        fresh = std::make_unique<raw_vst3::FreshComponent>(bundle_host::bundlePath());
        ASSERT_TRUE(fresh->isValid());
    }

    void TearDown() override
    {
        if (fresh != nullptr && active)
            fresh->getComponent().setActive(false);
    }

    tresult setUp(double rate, int32 maxBlock)
    {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlock, rate};
        return fresh->getProcessor().setupProcessing(setup);
    }

    void activate()
    {
        raw_vst3::activateMainBuses(fresh->getComponent());
        ASSERT_EQ(fresh->getComponent().setActive(true), kResultOk);
        active = true;
    }

    std::unique_ptr<juce::AudioPluginInstance> hosted;
    std::unique_ptr<raw_vst3::FreshComponent> fresh;
    bool active = false;
};

Vst::SpeakerArrangement arrangementOf(Vst::IAudioProcessor& processor, Vst::BusDirection direction)
{
    Vst::SpeakerArrangement arrangement = 0;
    processor.getBusArrangement(direction, 0, arrangement);
    return arrangement;
}

// Only the one stereo input and one stereo output can be applied; everything
// else is refused, and the layout stays as it was.
TEST_F(BundleHostContract, BusArrangementsThatCannotBeAppliedAreRefused)
{
    using Vst::SpeakerArr::kMono;
    using Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement stereoPair[] = {kStereo, kStereo};
    Vst::SpeakerArrangement stereo[] = {kStereo};
    Vst::SpeakerArrangement mono[] = {kMono};

    struct Offer
    {
        const char* name;
        Vst::SpeakerArrangement* inputs;
        int32 numIns;
        Vst::SpeakerArrangement* outputs;
        int32 numOuts;
    };
    const Offer refused[] = {
        {"a stereo side-chain input", stereoPair, 2, stereo, 1},
        {"a second stereo output", stereo, 1, stereoPair, 2},
        {"mono in and out", mono, 1, mono, 1},
        {"a negative count of inputs", stereo, -1, stereo, 1},
        {"a negative count of outputs", stereo, 1, stereo, -1},
        {"inputs counted without an array", nullptr, 1, stereo, 1},
        {"outputs counted without an array", stereo, 1, nullptr, 1},
        {"no buses at all", nullptr, 0, nullptr, 0},
        {"no input and a stereo output", nullptr, 0, stereo, 1},
        {"a stereo input and no output", stereo, 1, nullptr, 0},
    };

    auto& processor = fresh->getProcessor();
    for (const auto& offer : refused)
    {
        SCOPED_TRACE(offer.name);
        EXPECT_EQ(processor.setBusArrangements(offer.inputs, offer.numIns, offer.outputs, offer.numOuts),
                  kResultFalse);
        EXPECT_EQ(arrangementOf(processor, Vst::kInput), kStereo);
        EXPECT_EQ(arrangementOf(processor, Vst::kOutput), kStereo);
    }

    EXPECT_EQ(processor.setBusArrangements(stereo, 1, stereo, 1), kResultTrue);
}

// A block whose buses the layout cannot take is not read: the outputs the
// host does pass get silence, and nothing crashes (under the address
// sanitizer nothing is read or written outside the host's buffers).
TEST_F(BundleHostContract, MalformedBlocksGetSilence)
{
    ASSERT_EQ(setUp(c_rate, c_block), kResultOk);
    activate();
    ASSERT_EQ(fresh->getProcessor().setProcessing(true), kResultOk);

    juce::AudioBuffer<float> input(3, c_block), output(3, c_block);
    for (int channel = 0; channel < 3; ++channel)
        juce::FloatVectorOperations::fill(input.getWritePointer(channel), 0.5f, c_block);
    float* inputChannels[] = {input.getWritePointer(0), input.getWritePointer(1), input.getWritePointer(2)};
    float* outputChannels[] = {output.getWritePointer(0), output.getWritePointer(1),
                               output.getWritePointer(2)};

    struct Damage
    {
        const char* name;
        bool inputArrayMissing = false, outputArrayMissing = false;
        int32 inputChannels = 2, outputChannels = 2;
        int32 numInputs = 1, numOutputs = 1;
    };
    const Damage damages[] = {
        {"input bus array missing", true, false},
        {"output bus array missing", false, true},
        {"input channel count -1", false, false, -1, 2},
        {"output channel count -1", false, false, 2, -1},
        {"three input channels", false, false, 3, 2},
        {"three output channels", false, false, 2, 3},
        {"two input buses", false, false, 2, 2, 2, 1},
        {"a negative count of input buses", false, false, 2, 2, -1, 1},
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        for (int channel = 0; channel < 3; ++channel)
            juce::FloatVectorOperations::fill(output.getWritePointer(channel), 1.0f, c_block);

        Vst::AudioBusBuffers inputBuses[2], outputBus;
        for (auto& bus : inputBuses)
        {
            bus.numChannels = damage.inputChannels;
            bus.channelBuffers32 = inputChannels;
        }
        outputBus.numChannels = damage.outputChannels;
        outputBus.channelBuffers32 = outputChannels;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = c_block;
        data.numInputs = damage.numInputs;
        data.inputs = damage.inputArrayMissing ? nullptr : inputBuses;
        data.numOutputs = damage.numOutputs;
        data.outputs = damage.outputArrayMissing ? nullptr : &outputBus;
        fresh->getProcessor().process(data);

        if (!damage.outputArrayMissing)
            for (int channel = 0; channel < std::max(0, damage.outputChannels); ++channel)
                EXPECT_EQ(output.getMagnitude(channel, 0, c_block), 0.0f) << "channel " << channel;
    }

    // The same component still plays a well-formed block.
    juce::AudioBuffer<float> stereoIn(2, c_block), stereoOut(2, c_block);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(stereoIn.getWritePointer(channel), 0.5f, c_block);
    stereoOut.clear();
    EXPECT_EQ(raw_vst3::process(fresh->getProcessor(), stereoIn, stereoOut, 0, c_block), kResultOk);
    EXPECT_GT(stereoOut.getMagnitude(0, c_block), 0.0f);
}

// The setup only takes effect at activation, so a setup while active is
// refused; the tail follows the rate, and where the plug-in only passes its
// input through there is none.
TEST_F(BundleHostContract, SetupWhileActiveIsRefusedAndTheTailFollowsTheRate)
{
    ASSERT_EQ(setUp(c_rate, c_block), kResultOk);
    activate();
    EXPECT_EQ(fresh->getProcessor().getTailSamples(), static_cast<uint32>(15.0 * c_rate));
    EXPECT_EQ(setUp(96000.0, c_block), kResultFalse);
    EXPECT_EQ(fresh->getProcessor().getTailSamples(), static_cast<uint32>(15.0 * c_rate));

    ASSERT_EQ(fresh->getComponent().setActive(false), kResultOk);
    active = false;
    for (const double passThroughRate : {1.0e7, 4000.0})
    {
        SCOPED_TRACE(passThroughRate);
        ASSERT_EQ(setUp(passThroughRate, c_block), kResultOk);
        activate();
        EXPECT_EQ(fresh->getProcessor().getTailSamples(), Vst::kNoTail);
        ASSERT_EQ(fresh->getComponent().setActive(false), kResultOk);
        active = false;
    }
}

// A setup that cannot be prepared is refused, with no exception reaching the
// host, and the setup before it stays: the component still activates and
// plays at the rate it had.
TEST_F(BundleHostContract, SetupsThatCannotBePreparedAreRefused)
{
    ASSERT_EQ(setUp(c_rate, c_block), kResultOk);
    const auto infinity = std::numeric_limits<double>::infinity();
    const std::pair<double, int32> refused[] = {
        {c_rate, 0x7fffffff},    {c_rate, -1},        {0.0, c_block},       {-48000.0, c_block},
        {std::nan(""), c_block}, {infinity, c_block}, {-infinity, c_block},
    };
    for (const auto& [rate, maxBlock] : refused)
    {
        SCOPED_TRACE(std::to_string(rate) + " Hz, at most " + std::to_string(maxBlock) + " samples");
        tresult result = kResultOk;
        EXPECT_NO_THROW(result = setUp(rate, maxBlock));
        EXPECT_EQ(result, kResultFalse);
    }

    activate();
    EXPECT_EQ(fresh->getProcessor().getTailSamples(), static_cast<uint32>(15.0 * c_rate));
    ASSERT_EQ(fresh->getProcessor().setProcessing(true), kResultOk);
    juce::AudioBuffer<float> input(2, c_block), output(2, c_block);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(input.getWritePointer(channel), 0.5f, c_block);
    output.clear();
    EXPECT_EQ(raw_vst3::process(fresh->getProcessor(), input, output, 0, c_block), kResultOk);
    EXPECT_GT(output.getMagnitude(0, c_block), 0.0f);
}

juce::String textOf(Vst::IEditController& controller, Vst::ParamID id, Vst::ParamValue value)
{
    Vst::String128 text{};
    controller.getParamStringByValue(id, value, text);
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

tresult valueOf(Vst::IEditController& controller, Vst::ParamID id, const juce::String& text,
                Vst::ParamValue& value)
{
    std::vector<Vst::TChar> characters;
    for (auto p = text.toUTF16(); !p.isEmpty(); ++p)
        characters.push_back(static_cast<Vst::TChar>(*p));
    characters.push_back(0);
    return controller.getParamValueByString(id, characters.data(), value);
}

// A host's text that reads as no number is refused on every parameter; what
// is taken is a finite value within 0..1. The band gains read a typed number
// in the decibels they show.
TEST_F(BundleHostContract, HostTextsGiveFiniteValuesAndGainsReadDecibels)
{
    raw_vst3::ConnectedController connected(*fresh);
    ASSERT_TRUE(connected.isValid());
    auto& controller = connected.get();
    ASSERT_GE(controller.getParameterCount(), 79);

    for (int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(controller.getParameterInfo(index, info), kResultOk);
        for (const char* text : {"nan", "-nan", "NaN", "inf", "-inf", "1e999", "abc", "12"})
        {
            Vst::ParamValue value = 0.25;
            if (valueOf(controller, info.id, text, value) == kResultOk)
                EXPECT_TRUE(std::isfinite(value) && value >= 0.0 && value <= 1.0)
                    << "parameter " << index << " took \"" << text << "\" as " << value;
            else
                EXPECT_EQ(value, 0.25) << "parameter " << index;
        }

        // A text that holds no number, and no text at all, are refused.
        for (const char* text : {"abc", "", "  ", "nan", "NaN", "-nan", "dB"})
        {
            Vst::ParamValue value = 0.25;
            EXPECT_NE(valueOf(controller, info.id, text, value), kResultOk)
                << "parameter " << index << " took \"" << text << "\" as " << value;
            EXPECT_EQ(value, 0.25) << "parameter " << index;
        }
        Vst::ParamValue value = 0.25;
        EXPECT_NE(controller.getParamValueByString(info.id, nullptr, value), kResultOk)
            << "parameter " << index;
        EXPECT_EQ(value, 0.25) << "parameter " << index;
    }

    // What names a value without digits is still taken: minus infinity on a
    // gain, a choice's name, a switch's state.
    const auto idOf = [](const char* id)
    { return static_cast<Vst::ParamID>(bundle_host::vst3IdFor(id).getIntValue()); };
    const juce::String minusInfinity(juce::CharPointer_UTF8("-\xe2\x88\x9e"));
    for (const auto& [id, typed, shown] : std::vector<std::tuple<const char*, juce::String, juce::String>>{
             {"dry", "-inf", minusInfinity},
             {"dry", minusInfinity, minusInfinity},
             {"eqMode", "Wet + Dry", "Wet + Dry"},
             {"bypass", "On", "On"},
             {"bypass", "off", "Off"}})
    {
        SCOPED_TRACE(juce::String(id) + " " + typed);
        Vst::ParamValue taken = -1.0;
        ASSERT_EQ(valueOf(controller, idOf(id), typed, taken), kResultOk);
        EXPECT_EQ(textOf(controller, idOf(id), taken), shown);
    }

    const auto gainId = static_cast<Vst::ParamID>(bundle_host::vst3IdFor("eq03_gain").getIntValue());
    for (const auto& [typed, shown] : std::vector<std::pair<juce::String, juce::String>>{
             {"12", "+12.0"}, {"-6.5", "-6.5"}, {"0", "0.0"}, {"+4 dB", "+4.0"}, {"30", "+18.0"}})
    {
        Vst::ParamValue value = -1.0;
        ASSERT_EQ(valueOf(controller, gainId, typed, value), kResultOk) << typed;
        EXPECT_TRUE(textOf(controller, gainId, value).startsWith(shown))
            << typed << " shows as " << textOf(controller, gainId, value);
    }
}

} // namespace
