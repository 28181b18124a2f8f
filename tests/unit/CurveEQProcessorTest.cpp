/*
 * Tests CurveEQProcessor, the 16-band equaliser, mostly as it sits inside WendrosilAudioProcessor,
 * whose layout holds the band parameters. A fixture records which bands announce a change and
 * delivers those messages on demand. It also offers helpers to set a band, read its coefficient
 * set and measure steady-state gain with a sine. The tests check host order and names, the default
 * values, and that prepareToPlay and each parameter change recompute and announce only the
 * affected band. They check each filter type against the framework's maker, the audible gain of
 * every band, allocation-free processing and the node's neutral host answers. One test builds a
 * node on its own, outside any layout.
 */
#include "WendrosilAudioProcessor.h"

#define WENDROSIL_ALLOCATION_COUNTER_DEFINE_HOOKS
#include "support/AllocationCounter.h"
#include "support/BandTypes.h"
#include "support/DefaultParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

using namespace band_types;

// Records which bands announced a change.
struct BandChangeRecorder : juce::ChangeListener
{
    // A multiset keeps duplicates, so a band announced twice shows up twice and the "once" checks
    // can fail.
    std::multiset<int> bands;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override
    {
        // A reference dynamic_cast throws if the source is any other broadcaster, so an unexpected
        // sender fails the test loudly.
        bands.insert(dynamic_cast<CurveEQProcessor::FilterChangeBroadcaster&>(*source).bandIndex);
    }
};

// The equaliser as the plug-in holds it: inside the processor, whose layout owns
// the band parameters and gives them their host indices.
class CurveEQ : public ::testing::Test
{
protected:
    WendrosilAudioProcessor processor;
    // processor is declared first, so it exists before this reference into it is bound.
    CurveEQProcessor& eq = processor.curveEQ;
    BandChangeRecorder recorder;

    void SetUp() override
    {
        for (auto* broadcaster : eq.broadcasters)
            broadcaster->addChangeListener(&recorder);
    }

    // Unhooks the recorder before it is destroyed along with the fixture.
    void TearDown() override
    {
        for (auto* broadcaster : eq.broadcasters)
            broadcaster->removeChangeListener(&recorder);
    }

    // Delivers pending change messages synchronously on this thread, so no message loop is needed.
    void deliverChangeMessages()
    {
        for (auto* broadcaster : eq.broadcasters)
            broadcaster->dispatchPendingMessages();
    }

    // Four separate assignments, each a parameter change of its own. The tests read coefficients
    // straight after a call, so each change recomputes the band at once.
    void setBand(int band, int type, float frequency, float gain, float q)
    {
        auto& parameters = eq.bandParameters[band];
        *parameters.type = type;
        *parameters.freq = frequency;
        *parameters.gain = gain;
        *parameters.q = q;
    }

    // Copies the band's current coefficients so they can be compared after later changes.
    std::vector<float> coefficientsOf(int band) const
    {
        const auto& set = *eq.coefficients[band];
        return {set.coefficients.begin(), set.coefficients.end()};
    }

    static std::vector<float> valuesOf(const Coefficients::Ptr& set)
    {
        return {set->coefficients.begin(), set->coefficients.end()};
    }

    // Peak level of a sine at the given frequency after the equaliser, once the
    // filters have settled, over both channels: a channel left unfiltered shows
    // as the input's level of 1.
    float steadyStateGainAt(float frequency, double sampleRate = 48000.0)
    {
        // 200 blocks of 480 samples are two seconds at 48 kHz; only the last 50 blocks, after the
        // filters have settled, count toward the peak.
        constexpr int blockSize = 480;
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        // A double phase, carried across blocks, keeps the sine continuous and free of drift over
        // the 96000 samples.
        double phase = 0.0;
        const auto increment = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        float peak = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            for (int i = 0; i < blockSize; ++i, phase += increment)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample(channel, i, static_cast<float>(std::sin(phase)));
            eq.processBlock(buffer, midi);
            if (block >= 150)
                peak = std::max(peak, buffer.getMagnitude(0, blockSize));
        }
        return peak;
    }
};

TEST_F(CurveEQ, BandParametersFollowTheOwnOnesInHostOrder)
{
    const auto& hostParameters = processor.getParameters();
    // 15 parameters come before the bands, then 16 bands of 4 each: 15 + 64 = 79.
    ASSERT_EQ(hostParameters.size(), 79);

    const char* suffixes[] = {"type", "freq", "gain", "q"};
    const char* nameSuffixes[] = {"Type", "Frequency", "Gain", "Q"};
    const char* labels[] = {"", "Hz", "dB", ""};
    for (int band = 0; band < 16; ++band)
    {
        const auto& parameters = eq.bandParameters[band];
        const juce::RangedAudioParameter* members[] = {parameters.type, parameters.freq, parameters.gain,
                                                       parameters.q};
        for (int k = 0; k < 4; ++k)
        {
            // Band b's k-th parameter sits at 15 + 4b + k, e.g. band 2's gain at 25.
            const auto hostIndex = 15 + 4 * band + k;
            // Band numbers are zero-padded to two digits, e.g. "eq03_gain".
            const auto bandText = juce::String(band).paddedLeft('0', 2);
            SCOPED_TRACE(hostIndex);
            EXPECT_EQ(hostParameters[hostIndex], members[k]);
            EXPECT_EQ(members[k]->getParameterIndex(), hostIndex);
            EXPECT_EQ(members[k]->getParameterID(), "eq" + bandText + "_" + suffixes[k]);
            EXPECT_EQ(members[k]->getVersionHint(), 1);
            EXPECT_EQ(members[k]->getName(100), "EQ " + bandText + " " + nameSuffixes[k]);
            EXPECT_EQ(members[k]->getLabel(), labels[k]);
        }
        EXPECT_EQ(parameters.type->choices, juce::StringArray({"Off", "High Pass", "High Shelf", "Peak/Notch",
                                                               "Low Shelf", "Low Pass"}));
    }
    // The last band's last parameter closes the list at index 78.
    EXPECT_EQ(processor.parameterState->getParameter("eq15_q"), hostParameters[78]);
}

TEST_F(CurveEQ, BandsStartAtTheDefaultPresetsValues)
{
    for (int band = 0; band < 16; ++band)
    {
        SCOPED_TRACE(band);
        const auto& parameters = eq.bandParameters[band];
        const auto& expected = default_parameters::band(band);
        EXPECT_EQ(parameters.type->getCurrentValueAsText(), expected.type);
        // The frequency is checked to a millionth of its value; the other parameters are compared
        // by their displayed text.
        EXPECT_NEAR(parameters.freq->get(), expected.frequencyHz, expected.frequencyHz * 1.0e-6f);
        EXPECT_EQ(parameters.freq->getCurrentValueAsText(), expected.frequency);
        EXPECT_EQ(parameters.gain->getCurrentValueAsText(), expected.gain);
        EXPECT_EQ(parameters.q->getCurrentValueAsText(), expected.q);
    }
    // The exact stored defaults of band 0, checked beyond what their texts show.
    EXPECT_FLOAT_EQ(eq.bandParameters[0].gain->get(), 0.8629453182220459f);
    EXPECT_FLOAT_EQ(eq.bandParameters[0].q->get(), 5.031388759613037f);
    EXPECT_EQ(eq.bandParameters[1].type->getIndex(), lowPass);
    EXPECT_EQ(eq.bandParameters[2].type->getIndex(), off);

    // Nothing is computed before the first prepare.
    for (int band = 0; band < 16; ++band)
    {
        EXPECT_FALSE(eq.bandEnabled[band]) << band;
        // Before prepareToPlay no band is computed: every flag is false and every coefficient set
        // is all zeros.
        EXPECT_EQ(coefficientsOf(band), std::vector<float>(5, 0.0f)) << band;
    }
}

TEST_F(CurveEQ, PrepareComputesEveryBandAndAnnouncesEachOnce)
{
    eq.prepareToPlay(48000.0, 512);
    deliverChangeMessages();

    std::multiset<int> everyBandOnce;
    for (int band = 0; band < 16; ++band)
        everyBandOnce.insert(band);
    // Sixteen distinct entries each counted once: every band announced, none twice.
    EXPECT_EQ(recorder.bands, everyBandOnce);
    EXPECT_TRUE(eq.bandEnabled[0]);
    EXPECT_TRUE(eq.bandEnabled[1]);
    for (int band = 2; band < 16; ++band)
        EXPECT_FALSE(eq.bandEnabled[band]) << band;
    EXPECT_EQ(eq.sampleRate, 48000.0);
}

// Each type is built by the framework's maker for it; the pass filters take
// their Q from the band's gain, the others take the band's q and gain.
struct MakerCase
{
    int type;
    // The argument order is rate, frequency, q, gain; the pass types ignore q and pass the gain as
    // their Q.
    std::function<Coefficients::Ptr(double, float, float, float)> make; // rate, fc, q, gain
};

TEST_F(CurveEQ, EachTypeUsesItsMakerWithFrequencyLimitedJustBelowHalfTheRate)
{
    const MakerCase cases[] = {
        {highPass, [](double sr, float fc, float, float g) { return Coefficients::makeHighPass(sr, fc, g); }},
        {highShelf,
         [](double sr, float fc, float q, float g) { return Coefficients::makeHighShelf(sr, fc, q, g); }},
        {peakNotch,
         [](double sr, float fc, float q, float g) { return Coefficients::makePeakFilter(sr, fc, q, g); }},
        {lowShelf,
         [](double sr, float fc, float q, float g) { return Coefficients::makeLowShelf(sr, fc, q, g); }},
        {lowPass, [](double sr, float fc, float, float g) { return Coefficients::makeLowPass(sr, fc, g); }},
    };
    // At 32 kHz the top of the range is limited to 0.49 times the rate, 15680 Hz;
    // below that the band's own frequency is used.
    const struct
    {
        double sampleRate;
        float frequency;
        bool limited;
    } rates[] = {{32000.0, 20000.0f, true}, {44100.0, 20000.0f, false}, {48000.0, 440.0f, false}};

    for (const auto& rate : rates)
        for (const auto& makerCase : cases)
        {
            SCOPED_TRACE(testing::Message() << "type " << makerCase.type << " at " << rate.sampleRate);
            setBand(4, makerCase.type, rate.frequency, 1.5f, 0.7f);
            eq.prepareToPlay(rate.sampleRate, 256);

            const auto& parameters = eq.bandParameters[4];
            // Makes sure the band really lies above the limit, so that the limited case is
            // actually exercised.
            ASSERT_GT(parameters.freq->get(), rate.limited ? 16000.0f : 0.0f);
            const auto fc = rate.limited ? 32000.0f * 0.49f : parameters.freq->get();
            const auto expected =
                makerCase.make(rate.sampleRate, fc, parameters.q->get(), parameters.gain->get());
            // Exact equality: the node must build the set with the same maker and the same inputs.
            EXPECT_EQ(coefficientsOf(4), valuesOf(expected));
            EXPECT_TRUE(eq.bandEnabled[4]);
        }
}

TEST_F(CurveEQ, PassBandsIgnoreTheirQAndTakeResonanceFromTheirGain)
{
    eq.prepareToPlay(48000.0, 512);
    for (const int type : {highPass, lowPass})
    {
        SCOPED_TRACE(type);
        // A gain of 1 first, so that the Q taken from it is 1 as well.
        setBand(5, type, 2000.0f, 1.0f, 1.0f);
        const auto& parameters = eq.bandParameters[5];
        auto make = [&](float q)
        {
            return type == highPass ? Coefficients::makeHighPass(48000.0, parameters.freq->get(), q)
                                    : Coefficients::makeLowPass(48000.0, parameters.freq->get(), q);
        };
        const auto atUnityGain = coefficientsOf(5);
        EXPECT_EQ(atUnityGain, valuesOf(make(parameters.gain->get())));
        EXPECT_NEAR(parameters.gain->get(), 1.0f, 1.0e-6f);

        *parameters.q = 10.0f;
        EXPECT_EQ(coefficientsOf(5), atUnityGain);

        *parameters.gain = juce::Decibels::decibelsToGain(6.0f);
        EXPECT_NEAR(parameters.gain->get(), 2.0f, 0.01f);
        EXPECT_EQ(coefficientsOf(5), valuesOf(make(parameters.gain->get())));
        EXPECT_NE(coefficientsOf(5), atUnityGain);
    }
}

TEST_F(CurveEQ, SwitchingABandOffClearsItsFlagKeepsItsValuesAndStillAnnounces)
{
    eq.prepareToPlay(48000.0, 512);
    deliverChangeMessages();
    recorder.bands.clear();
    const auto before = coefficientsOf(0);

    *eq.bandParameters[0].type = static_cast<int>(off);
    deliverChangeMessages();

    EXPECT_FALSE(eq.bandEnabled[0]);
    EXPECT_EQ(coefficientsOf(0), before);
    EXPECT_EQ(recorder.bands, std::multiset<int>{0});

    // Off bands are skipped: with every band off the signal passes unchanged.
    *eq.bandParameters[1].type = static_cast<int>(off);
    juce::AudioBuffer<float> buffer(2, 64);
    for (int i = 0; i < 64; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample(channel, i, std::sin(0.3f * (float)i + (float)channel));
    juce::AudioBuffer<float> input(buffer);
    juce::MidiBuffer midi;
    eq.processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i));
}

TEST_F(CurveEQ, ChangingOneParameterRecalculatesOnlyItsBand)
{
    setBand(3, peakNotch, 1000.0f, 2.0f, 1.0f);
    setBand(7, lowShelf, 200.0f, 0.5f, 0.7f);
    eq.prepareToPlay(48000.0, 512);
    deliverChangeMessages();
    recorder.bands.clear();

    std::vector<std::vector<float>> before;
    for (int band = 0; band < 16; ++band)
        before.push_back(coefficientsOf(band));

    // A normalised value, 0.9 of the gain range, set the way a host sets it.
    processor.parameterState->getParameter("eq03_gain")->setValueNotifyingHost(0.9f);
    deliverChangeMessages();

    // Only band 3 may announce, and only once.
    EXPECT_EQ(recorder.bands, std::multiset<int>{3});
    EXPECT_NE(coefficientsOf(3), before[3]);
    for (int band = 0; band < 16; ++band)
        if (band != 3)
        {
            EXPECT_EQ(coefficientsOf(band), before[(size_t)band]) << band;
        }
}

TEST_F(CurveEQ, PeakBandsShapeTheSignalByTheirGainAtTheCentreFromTheNextBlock)
{
    // Bands 0 and 1 are on by default, so they are switched off to leave a flat baseline of 1.
    eq.prepareToPlay(48000.0, 480);
    *eq.bandParameters[0].type = static_cast<int>(off);
    *eq.bandParameters[1].type = static_cast<int>(off);
    EXPECT_NEAR(steadyStateGainAt(1000.0f), 1.0f, 1.0e-3f);

    const struct
    {
        float frequency;
        float gain;
    } peaks[] = {{1000.0f, 4.0f}, {1000.0f, 0.25f}, {3150.0f, 7.943283f}, {60.0f, 0.1258925f}};
    for (const auto& peak : peaks)
    {
        SCOPED_TRACE(testing::Message() << peak.frequency << " Hz, gain " << peak.gain);
        // Set between blocks, so the next processBlock already filters with the new band.
        setBand(2, peakNotch, peak.frequency, peak.gain, 2.0f);
        const auto centre = eq.bandParameters[2].freq->get();
        // A peak filter's magnitude at its centre equals its gain, so the set can be checked on
        // its own before any audio runs.
        EXPECT_NEAR(eq.coefficients[2]->getMagnitudeForFrequency(centre, 48000.0), peak.gain,
                    peak.gain * 1.0e-4);
        // The measured level may differ from the gain by 0.5%, which leaves room for sampling the
        // sine's peak between samples.
        EXPECT_NEAR(steadyStateGainAt(peak.frequency), peak.gain, peak.gain * 5.0e-3);
    }

    // Bands run in series: a second band at the same centre multiplies.
    setBand(2, peakNotch, 1000.0f, 2.0f, 2.0f);
    setBand(9, peakNotch, 1000.0f, 3.0f, 2.0f);
    // The bands run in series, so two peaks at 1000 Hz with gains of 2 and 3 give 6.
    EXPECT_NEAR(steadyStateGainAt(1000.0f), 6.0f, 6.0f * 5.0e-3f);
}

// Every band, the last included, takes its settings into the audio: each in
// turn, alone, boosts and then cuts its centre by its gain, and once switched
// off leaves the signal as it was.
TEST_F(CurveEQ, EveryBandShapesTheAudioOnItsOwn)
{
    eq.prepareToPlay(48000.0, 480);
    *eq.bandParameters[0].type = static_cast<int>(off);
    *eq.bandParameters[1].type = static_cast<int>(off);

    // The ends of the gain range, so each band is tested at its strongest boost and its deepest
    // cut.
    const float topGain = eq.gainRange.end;
    const float bottomGain = eq.gainRange.start;
    for (int band = 0; band < 16; ++band)
    {
        SCOPED_TRACE(testing::Message() << "band " << band);
        for (const float gain : {topGain, bottomGain})
        {
            setBand(band, peakNotch, 1000.0f, gain, 2.0f);
            EXPECT_NEAR(steadyStateGainAt(1000.0f), gain, gain * 5.0e-3f);
        }
        *eq.bandParameters[band].type = static_cast<int>(off);
        EXPECT_NEAR(steadyStateGainAt(1000.0f), 1.0f, 1.0e-3f);
    }
}

TEST_F(CurveEQ, ProcessBlockAllocatesNothing)
{
    if (!allocation_counter::isAvailable)
        GTEST_SKIP() << "the allocation counter is not available in this build";

    for (int band = 0; band < 16; ++band)
        setBand(band, 1 + band % 5, 50.0f * (float)(band + 1), 1.5f, 0.8f);
    eq.prepareToPlay(48000.0, 512);

    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    juce::MidiBuffer midi;
    {
        allocation_counter::ScopedCheck check;
        // Several blocks, so that allocation after the first block would be counted too.
        for (int block = 0; block < 4; ++block)
            eq.processBlock(buffer, midi);
        EXPECT_EQ(check.allocations(), 0);
    }

    // The counter itself sees allocations, so a zero above means something.
    allocation_counter::ScopedCheck check;
    // Growing a buffer allocates, so a counter that never counts would fail here.
    juce::AudioBuffer<float> grown(2, 4096);
    EXPECT_GT(check.allocations(), 0);
}

TEST_F(CurveEQ, AnswersTheHostsQuestionsNeutrally)
{
    EXPECT_EQ(eq.getName(), "CurveEQ");
    EXPECT_EQ(eq.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(eq.acceptsMidi());
    EXPECT_FALSE(eq.producesMidi());
    EXPECT_TRUE(eq.hasEditor());
    EXPECT_EQ(eq.getNumPrograms(), 0);
    EXPECT_EQ(eq.getCurrentProgram(), 0);
    EXPECT_EQ(eq.getProgramName(0), "");
    // The band parameters belong to the processor's layout, so the node lists none of its own.
    EXPECT_TRUE(eq.getParameters().isEmpty());

    ASSERT_EQ(eq.getBusCount(true), 1);
    ASSERT_EQ(eq.getBusCount(false), 1);
    EXPECT_EQ(eq.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(eq.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(eq.getTotalNumInputChannels(), 2);
    EXPECT_EQ(eq.getTotalNumOutputChannels(), 2);

    juce::MemoryBlock state;
    eq.getStateInformation(state);
    // The node keeps no state of its own to save.
    EXPECT_EQ(state.getSize(), 0u);
}

// A node on its own keeps its band parameters, listens to them and filters
// with them; it deletes them with itself (which the sanitizer builds' leak
// checks watch).
TEST(CurveEQNode, KeepsItsOwnBandParametersWhenNoLayoutTookThemAndFiltersWithThem)
{
    // Built alone, with no layout to take its band parameters, so it keeps and deletes them
    // itself.
    auto node = std::make_unique<CurveEQProcessor>();
    auto& band = node->bandParameters[15];
    EXPECT_EQ(band.q->getParameterID(), "eq15_q");
    node->prepareToPlay(48000.0, 480);
    for (auto& parameters : node->bandParameters)
        *parameters.type = static_cast<int>(off);
    *band.type = static_cast<int>(peakNotch);
    *band.freq = 1000.0f;
    *band.gain = 4.0f;
    *band.q = 2.0f;

    juce::AudioBuffer<float> buffer(2, 480);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 480; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample(
                    channel, i,
                    std::sin(juce::MathConstants<float>::twoPi * (float)(block * 480 + i) / 48.0f));
        node->processBlock(buffer, midi);
        if (block >= 50)
            peak = std::max(peak, buffer.getMagnitude(0, 480));
    }
    EXPECT_NEAR(peak, 4.0f, 4.0f * 5.0e-3f);
    // Destroyed here, inside the test, so that the node and its parameters are freed before the
    // leak checks run.
    node.reset();
}
} // namespace
