/*
 * Tests the audio processor's parameter layout and its answers to a host, each on a fresh
 * processor built by the fixture. The first 15 host parameters are checked against the
 * c_ownParameters table from the support header, and the typed member pointers are checked against
 * the parameters found by id. The remaining tests cover skewed ranges, decibel text for the gain
 * parameters, steps of a hundredth, the eq choices, the fixed single-program answers, the tail
 * length and the stereo-only bus layout.
 */
#include "WendrosilAudioProcessor.h"
#include "support/DefaultParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using default_parameters::c_ownParameters;

class ProcessorParameters : public ::testing::Test
{
protected:
    WendrosilAudioProcessor processor;

    // Looks a parameter up by id in the processor's parameter state; callers use the result
    // unchecked, so each id passed must exist.
    juce::RangedAudioParameter* byId(const char* id) { return processor.parameterState->getParameter(id); }
};

// Only the first 15 host parameters come from the table, so the size check allows more to follow.
TEST_F(ProcessorParameters, OwnParametersStandFirstInHostOrderWithTheirDefaultsAndTexts)
{
    const auto& parameters = processor.getParameters();
    ASSERT_GE(parameters.size(), 15);

    for (int i = 0; i < 15; ++i)
    {
        const auto& expected = c_ownParameters[i];
        SCOPED_TRACE(expected.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getParameterID(), expected.id);
        EXPECT_EQ(parameter->getVersionHint(), 1);
        EXPECT_EQ(parameter->getName(100), expected.name);
        EXPECT_EQ(parameter->getLabel(), expected.label);
        // Both the current and the default normalised values are mapped back to the real range and
        // compared with the table's real default.
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getDefaultValue()), expected.defaultValue);
        // Entries without a default text skip the text check.
        if (expected.defaultText != nullptr)
        {
            EXPECT_EQ(parameter->getCurrentValueAsText(), expected.defaultText);
        }
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_FALSE(parameter->isMetaParameter());
        EXPECT_FALSE(parameter->isOrientationInverted());
    }
}

// Compares pointers, so each typed member must be the very object registered under its id.
TEST_F(ProcessorParameters, MembersPointAtTheParametersOfTheirIds)
{
    const std::pair<juce::AudioProcessorParameter*, const char*> members[] = {
        {processor.bypassParameter, "bypass"},
        {processor.dryParameter, "dry"},
        {processor.wetParameter, "wet"},
        {processor.roomSizeParameter, "roomSize"},
        {processor.preDelayTimeParameter, "preDelayTime"},
        {processor.decayTimeParameter, "decayTime"},
        {processor.stereoSpreadParameter, "stereoSpread"},
        {processor.dampingParameter, "damping"},
        {processor.diffusionParameter, "diffusion"},
        {processor.densityParameter, "density"},
        {processor.compAttackParameter, "compAttack"},
        {processor.compReleaseParameter, "compRelease"},
        {processor.compThresholdParameter, "compThreshold"},
        {processor.compRatioParameter, "compRatio"},
        {processor.eqModeParameter, "eqMode"},
    };
    for (const auto& [member, id] : members)
        EXPECT_EQ(member, byId(id)) << id;
}

// Each skew puts the given centre at normalised 0.5: 50 for pre-delay and attack, 100 for release,
// -24 for threshold and 10 for ratio.
TEST_F(ProcessorParameters, SkewedParametersPutTheirCentreAtMidTravel)
{
    EXPECT_NEAR(byId("preDelayTime")->convertFrom0to1(0.5f), 50.0f, 1.0e-3f);
    EXPECT_NEAR(byId("compAttack")->convertFrom0to1(0.5f), 50.0f, 1.0e-3f);
    EXPECT_NEAR(byId("compRelease")->convertFrom0to1(0.5f), 100.0f, 1.0e-3f);
    EXPECT_NEAR(byId("compThreshold")->convertFrom0to1(0.5f), -24.0f, 1.0e-3f);
    EXPECT_NEAR(byId("compRatio")->convertFrom0to1(0.5f), 10.0f, 1.0e-3f);
}

// The gain range runs from 0 to 1. "-inf" maps to 0 and "-6" to about 0.501, since 10^(-6/20) ≈
// 0.501. "+6" clamps to unity, and a normalised 0.5 shows as 20·log10(0.5) ≈ -6.02.
TEST_F(ProcessorParameters, GainParametersReadDecibelTextsAndLimitToTheirRange)
{
    auto* dry = byId("dry");
    EXPECT_FLOAT_EQ(dry->getValueForText("-inf"), 0.0f);
    EXPECT_NEAR(dry->convertFrom0to1(dry->getValueForText("-6")), 0.501f, 1.0e-3f);
    EXPECT_FLOAT_EQ(dry->convertFrom0to1(dry->getValueForText("+6")), 1.0f);
    EXPECT_EQ(dry->getText(0.5f, 100), "-6.02");
}

// What a user types is what the parameter then shows, down to just above the
// -100 dB floor, which stands for silence; relative tolerances, since these
// gains are as small as 1e-5.
TEST_F(ProcessorParameters, TypedGainsJustAboveTheFloorAreKeptAndShownAsTyped)
{
    for (const char* id : {"dry", "wet"})
    {
        auto* parameter = byId(id);
        for (const double decibels : {-95.0, -99.5, -80.0, -40.0})
        {
            // Formats with two decimals, such as "-95.00", and the shown text must match it
            // exactly after the round trip.
            const auto typed = juce::String(decibels, 2);
            SCOPED_TRACE(juce::String(id) + " typed " + typed);
            const float gain = parameter->convertFrom0to1(parameter->getValueForText(typed));
            // -40 dB gives 10^(-2) = 0.01, and -99.5 dB about 1.06e-5, which is why the tolerance
            // is relative.
            const auto expected = static_cast<float>(std::pow(10.0, decibels / 20.0));
            EXPECT_NEAR(gain, expected, expected * 1.0e-4f);
            parameter->setValueNotifyingHost(parameter->getValueForText(typed));
            EXPECT_EQ(parameter->getCurrentValueAsText(), typed);
        }
        // At or below the floor, each text sets the normalised value to exactly 0 and shows the
        // same silence text.
        for (const char* silent : {"-100", "-130", "-inf"})
        {
            parameter->setValueNotifyingHost(parameter->getValueForText(silent));
            EXPECT_EQ(parameter->getValue(), 0.0f) << id << " typed " << silent;
            EXPECT_EQ(parameter->getCurrentValueAsText(), juce::String::fromUTF8("-\xe2\x88\x9e")) << id;
        }
    }
}

// 0.503 snaps to 0.50, the nearest hundredth, and is shown with two decimals.
TEST_F(ProcessorParameters, PlainUnitParametersMoveInHundredths)
{
    auto* room = byId("roomSize");
    room->setValueNotifyingHost(0.503f);
    EXPECT_FLOAT_EQ(processor.roomSizeParameter->get(), 0.5f);
    EXPECT_EQ(room->getCurrentValueAsText(), "0.50");
}

TEST_F(ProcessorParameters, EqModeOffersItsTwoChoices)
{
    EXPECT_EQ(processor.eqModeParameter->choices, juce::StringArray({"Wet Only", "Wet + Dry"}));
    EXPECT_EQ(processor.eqModeParameter->getIndex(), 0);
    EXPECT_FALSE(processor.bypassParameter->get());
}

// There is just one program with an empty name, and program changes and renames have no visible
// effect.
TEST_F(ProcessorParameters, HostFacingAnswers)
{
    EXPECT_EQ(processor.getName(), "Wendrosil");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getBypassParameter(), processor.bypassParameter);
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.getProgramName(7), "");
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "x");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
}

// A host that stops calling a plug-in once its input falls silent must keep it
// running for the longest tail any settings can make: the longest decay,
// stretched by the largest diffusion, after the longest pre-delay.
TEST_F(ProcessorParameters, TailCoversTheLongestSettingsInWholeSeconds)
{
    // The range ends are read from the reverb's own parameters; the stretch is 2 raised to the
    // largest sampleRateMult, and the pre-delay is converted from milliseconds to seconds.
    const double longestDecay = processor.reverb.decayTimeParameter->getNormalisableRange().end;
    const double largestStretch =
        std::pow(2.0, processor.reverb.sampleRateMultParameter->getNormalisableRange().end);
    const double longestPreDelay = processor.preDelayTimeParameter->getNormalisableRange().end / 1000.0;
    const double longest = longestDecay * largestStretch + longestPreDelay;

    // The tail must be a whole number of seconds, no shorter than the worst case and less than a
    // second longer.
    const double tail = processor.getTailLengthSeconds();
    EXPECT_GE(tail, longest);
    EXPECT_LT(tail, longest + 1.0);
    EXPECT_EQ(tail, std::ceil(tail));
}

// One bus each way, named Input and Output, both stereo, with the input enabled.
TEST_F(ProcessorParameters, BusesAreStereoInputAndOutput)
{
    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabled());
}

TEST_F(ProcessorParameters, OnlyStereoInToStereoOutIsSupported)
{
    using Set = juce::AudioChannelSet;
    // Builds a layout of one input bus and one output bus with the given channel sets.
    auto layout = [](Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };
    EXPECT_TRUE(processor.checkBusesLayoutSupported(layout(Set::stereo(), Set::stereo())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::mono(), Set::stereo())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::stereo(), Set::mono())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::mono(), Set::mono())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::disabled(), Set::stereo())));
    EXPECT_FALSE(processor.checkBusesLayoutSupported(layout(Set::create5point1(), Set::create5point1())));
}
} // namespace
