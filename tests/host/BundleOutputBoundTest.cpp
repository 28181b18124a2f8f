#include "support/BandDesign.h"
#include "support/BundleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

// Every factory preset and seeded random settings of all 79 parameters, at
// every common sample rate from 8 to 384 kHz and in blocks from 1 to 4096
// samples, through the bundle: the output is finite, free of denormal numbers
// and no louder than the chain can make it.
//
// The bound. Before the equaliser the chain is the pre-delay, the reverb and
// the two compressors; how loud they make the wet part depends on the settings,
// so a second instance measures it: the same settings with every band off, the
// dry gain 0 and the wet gain 1 put out exactly the wet part W that the tested
// instance feeds its equaliser (both instances go through the same settings,
// inputs and blocks from the same start). The equaliser multiplies the peak of
// any signal at most by the sum of the magnitudes of its impulse response, and
// a chain of bands at most by the product of theirs, L (worked out from each
// band's design in double precision). With input peak P:
// - muted: the output is the input, P;
// - equaliser on the wet part: wet L W + dry P;
// - equaliser on the mix: L (wet W + dry P);
// with 1 % for single-precision arithmetic.
namespace
{
constexpr double c_rates[] = {8000.0,  11025.0, 16000.0, 22050.0,  24000.0,  32000.0, 44100.0,
                              48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0};
constexpr int c_blockSizes[] = {1, 7, 64, 4096};
constexpr int c_randomSettingsPerRate = 8;
constexpr int c_largestBlock = 4096;

using Values = std::map<juce::String, double>;

Values valuesOf(const juce::XmlElement& document)
{
    Values values;
    for (auto* element : document.getChildWithTagNameIterator("PARAM"))
        values[element->getStringAttribute("id")] = element->getDoubleAttribute("value");
    return values;
}

std::unique_ptr<juce::XmlElement> withValues(const juce::XmlElement& document, const Values& changes)
{
    auto changed = std::make_unique<juce::XmlElement>(document);
    for (auto* element : changed->getChildWithTagNameIterator("PARAM"))
    {
        const auto found = changes.find(element->getStringAttribute("id"));
        if (found != changes.end())
            element->setAttribute("value", found->second);
    }
    return changed;
}

juce::String bandId(int band, const char* suffix)
{
    return juce::String::formatted("eq%02i_", band) + suffix;
}

// The same settings with every band off, no dry signal and the wet part whole.
std::unique_ptr<juce::XmlElement> wetPartOnly(const juce::XmlElement& document)
{
    Values changes{{"dry", 0.0}, {"wet", 1.0}};
    for (int band = 0; band < 16; ++band)
        changes[bandId(band, "type")] = 0.0;
    return withValues(document, changes);
}

// The product of the enabled bands' absolute impulse-response sums.
double equaliserBound(const Values& values, double rate)
{
    double product = 1.0;
    for (int band = 0; band < 16; ++band)
    {
        const auto type = juce::roundToInt(values.at(bandId(band, "type")));
        if (type >= 1 && type <= 5)
            product *= band_design::absoluteSum(band_design::designOf(type, values.at(bandId(band, "freq")),
                                                                      values.at(bandId(band, "gain")),
                                                                      values.at(bandId(band, "q")), rate));
    }
    return product;
}

double outputBound(const Values& values, double equaliser, double wetPart, double inputPeak)
{
    if (values.at("bypass") >= 0.5)
        return inputPeak;
    const auto wet = values.at("wet"), dry = values.at("dry");
    const auto bound = juce::roundToInt(values.at("eqMode")) == 0
                           ? wet * equaliser * wetPart + dry * inputPeak
                           : equaliser * (wet * wetPart + dry * inputPeak);
    return bound * 1.01;
}

// Seeded settings of all 79 parameters, a quarter of them at each end of their
// ranges, made into a state document by an instance of the bundle itself.
std::unique_ptr<juce::XmlElement> randomSettings(juce::AudioPluginInstance& scratch, const Values& ids,
                                                 juce::Random& random)
{
    for (const auto& [id, value] : ids)
    {
        auto* parameter = bundle_host::parameterWithId(scratch, id);
        if (parameter == nullptr)
            return nullptr;
        const auto pick = random.nextInt(4);
        float normalised = pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat();
        if (id == "bypass")
            normalised = random.nextInt(8) == 0 ? 1.0f : 0.0f; // mostly the whole chain
        parameter->setValue(normalised);
    }
    // The values reach the plug-in with the next block.
    juce::AudioBuffer<float> buffer(2, 1);
    buffer.clear();
    juce::MidiBuffer midi;
    scratch.processBlock(buffer, midi);
    return bundle_host::pluginStateOf(scratch);
}

// Seeded noise over the full scale for the first 60 % of the stretch, then
// silence, in which tails decay towards the denormal range.
juce::AudioBuffer<float> testSignal(int length, int seed)
{
    juce::AudioBuffer<float> signal(2, length);
    signal.clear();
    juce::Random random(seed);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length * 6 / 10; ++i)
            signal.setSample(channel, i, random.nextFloat() * 2.0f - 1.0f);
    return signal;
}

struct Outcome
{
    float peak = 0.0f;
    bool finite = true;
    bool denormalFree = true;
};

Outcome run(juce::AudioPluginInstance& plugin, const juce::XmlElement& document, double rate,
            const juce::AudioBuffer<float>& signal, int blockSize)
{
    const auto blob = bundle_host::hostStateFor(document);
    plugin.setStateInformation(blob.getData(), (int)blob.getSize());
    plugin.releaseResources();
    plugin.prepareToPlay(rate, c_largestBlock);

    Outcome outcome;
    juce::AudioBuffer<float> block(2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), 2, n);
        for (int channel = 0; channel < 2; ++channel)
            view.copyFrom(channel, 0, signal, channel, start, n);
        plugin.processBlock(view, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < n; ++i)
            {
                const auto sample = view.getSample(channel, i);
                outcome.finite = outcome.finite && std::isfinite(sample);
                outcome.denormalFree = outcome.denormalFree && std::fpclassify(sample) != FP_SUBNORMAL;
                outcome.peak = std::max(outcome.peak, std::abs(sample));
            }
    }
    return outcome;
}

TEST(BundleOutputBound, EveryPresetAndRandomSettingsStayFiniteAndBoundedAtEveryRate)
{
    auto presets = juce::File(WENDROSIL_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.xml");
    presets.sort();
    ASSERT_EQ(presets.size(), 36);
    std::vector<std::unique_ptr<juce::XmlElement>> presetDocuments;
    for (const auto& file : presets)
        presetDocuments.push_back(juce::parseXML(file));
    const auto ids = valuesOf(*presetDocuments.front());
    ASSERT_EQ(ids.size(), 79u);

    auto scratch = bundle_host::load();
    ASSERT_NE(scratch, nullptr);
    juce::Random random(20261214);

    int combination = 0;
    double closestShare = 0.0;
    for (const auto rate : c_rates)
    {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        auto tested = bundle_host::load(rate, c_largestBlock);
        auto wetPart = bundle_host::load(rate, c_largestBlock);
        ASSERT_NE(tested, nullptr);
        ASSERT_NE(wetPart, nullptr);

        std::vector<std::pair<juce::String, std::unique_ptr<juce::XmlElement>>> settings;
        for (size_t i = 0; i < presets.size(); ++i)
            settings.emplace_back(presets[(int)i].getFileNameWithoutExtension(),
                                  std::make_unique<juce::XmlElement>(*presetDocuments[i]));
        for (int i = 0; i < c_randomSettingsPerRate; ++i)
        {
            auto document = randomSettings(*scratch, ids, random);
            ASSERT_NE(document, nullptr);
            settings.emplace_back("random " + juce::String(i), std::move(document));
        }

        for (const auto& [name, document] : settings)
        {
            const auto blockSize = c_blockSizes[combination++ % std::size(c_blockSizes)];
            SCOPED_TRACE(testing::Message() << name << ", blocks of " << blockSize);
            // The default settings, what a new user hears first, for 20 seconds:
            // a band whose poles sit on the unit circle takes seconds to run
            // away. The others for a tenth of a second, less in the smallest blocks.
            const auto length = name == "Default1"
                                    ? static_cast<int>(rate * 20.0)
                                    : std::min(static_cast<int>(rate / 10.0), 1024 * blockSize);
            const auto signal = testSignal(length, combination);
            const auto values = valuesOf(*document);

            const auto reference = run(*wetPart, *wetPartOnly(*document), rate, signal, blockSize);
            const auto outcome = run(*tested, *document, rate, signal, blockSize);
            const auto bound = outputBound(values, equaliserBound(values, rate), reference.peak,
                                           signal.getMagnitude(0, length));

            EXPECT_TRUE(outcome.finite);
            EXPECT_TRUE(outcome.denormalFree);
            EXPECT_LE(outcome.peak, bound);
            if (values.at("bypass") < 0.5)
                closestShare = std::max(closestShare, outcome.peak / bound);
        }
    }
    std::cout << "unmuted output peaks reach at most " << closestShare << " of their bound" << std::endl;
}
} // namespace
