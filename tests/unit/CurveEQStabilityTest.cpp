#include "CurveEQProcessor.h"
#include "support/BandDesign.h"
#include "support/BandTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace band_types;

const char* const c_typeNames[] = {"off", "high pass", "high shelf", "peak", "low shelf", "low pass"};
constexpr float c_largestGain = 7.943283f; // +18 dB
constexpr float c_smallestGain = 0.1258925f;
constexpr float c_largestQ = 10.0f;

struct Band
{
    int type;
    float frequency, gain, q;
};

// Samples until the design's impulse response has fallen by 10^-9 (200 dB of
// energy), from the radius of its slowest pole.
int settlingLength(const band_design::Section& c)
{
    const double a1 = c[4] / c[3], a2 = c[5] / c[3];
    const auto root = std::sqrt(std::complex<double>(a1 * a1 - 4.0 * a2));
    const double radius = std::max(std::abs((-a1 + root) / 2.0), std::abs((-a1 - root) / 2.0));
    return static_cast<int>(std::ceil(std::log(1.0e-9) / std::log(radius))) + 64;
}

// One band of a node on its own, all others off.
class SingleBand
{
public:
    SingleBand(const Band& band, double sampleRate, int blockSize)
    {
        for (int b = 0; b < CurveEQProcessor::c_numBands; ++b)
            *eq.bandParameters[b].type = static_cast<int>(off);
        set(band);
        eq.prepareToPlay(sampleRate, blockSize);
    }

    void set(const Band& band)
    {
        auto& parameters = eq.bandParameters[0];
        *parameters.type = band.type;
        *parameters.freq = band.frequency;
        *parameters.gain = band.gain;
        *parameters.q = band.q;
    }

    void process(juce::AudioBuffer<float>& buffer) { eq.processBlock(buffer, midi); }

    CurveEQProcessor eq;
    juce::MidiBuffer midi;
};

// The band's impulse response through the node, in blocks of 4096.
std::vector<float> impulseResponse(SingleBand& band, int length)
{
    std::vector<float> response(static_cast<size_t>(length));
    constexpr int blockSize = 4096;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min(blockSize, length - start);
        buffer.clear();
        if (start == 0)
        {
            buffer.setSample(0, 0, 1.0f);
            buffer.setSample(1, 0, 1.0f);
        }
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, n);
        band.process(block);
        std::copy_n(block.getReadPointer(1), n, response.begin() + start);
    }
    return response;
}

// |DFT| of the impulse response at each frequency, by a phasor per frequency.
std::vector<double> measuredMagnitudes(const std::vector<float>& response,
                                       const std::vector<double>& frequencies, double sampleRate)
{
    std::vector<double> magnitudes;
    for (double f : frequencies)
    {
        const auto step = std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * f / sampleRate);
        std::complex<double> phasor(1.0), sum(0.0);
        for (size_t i = 0; i < response.size(); ++i)
        {
            sum += static_cast<double>(response[i]) * phasor;
            phasor *= step;
            if ((i & 1023) == 1023)
                phasor /= std::abs(phasor);
        }
        magnitudes.push_back(std::abs(sum));
    }
    return magnitudes;
}

// For every type at rates from 8 to 192 kHz and a table of frequencies, gains
// and Qs from one end of their ranges to the other, the band's measured
// response equals the maker's magnitude within 0.01 dB from 10 Hz to 0.45 times
// the rate, and its impulse response dies away. Where the response lies more
// than 60 dB below the band's largest gain, 10^-6 of that gain (-120 dB) apart
// also counts as equal: that is the floor of single precision, far below
// 0.01 dB of anything audible.
TEST(CurveEQBands, MeasuredResponseEqualsTheMakersAtEveryRate)
{
    const double rates[] = {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
    const struct
    {
        float frequency, gain, q;
    } settings[] = {
        {20.0f, c_largestGain, c_largestQ},    // lowest, sharpest and strongest
        {20000.0f, c_largestGain, c_largestQ}, // limited below half the rate at the lower rates
        {1000.0f, c_smallestGain, 0.1f},       // deepest cut, widest
        {3500.0f, 1.0f, 0.707f},               // neutral gain
        {150.0f, 2.0f, 3.0f},
    };

    double largestErrorDb = 0.0;
    for (double rate : rates)
    {
        std::vector<double> frequencies;
        for (double f = 10.0; f < 0.45 * rate; f *= 1.25)
            frequencies.push_back(f);
        frequencies.push_back(0.45 * rate);

        for (int type = highPass; type <= lowPass; ++type)
            for (const auto& setting : settings)
            {
                const Band band{type, setting.frequency, setting.gain, setting.q};
                SCOPED_TRACE(testing::Message()
                             << c_typeNames[type] << " at " << setting.frequency << " Hz, gain "
                             << setting.gain << ", q " << setting.q << ", rate " << rate);
                const auto design =
                    band_design::designOf(type, setting.frequency, setting.gain, setting.q, rate);
                const auto length = settlingLength(design);
                ASSERT_LT(length, 1 << 21);

                SingleBand realised(band, rate, 512);
                const auto response = impulseResponse(realised, length);

                // Stable: the last tenth of the settling time is as quiet as the design's.
                float tail = 0.0f;
                for (auto i = response.size() * 9 / 10; i < response.size(); ++i)
                    tail = std::max(tail, std::abs(response[i]));
                EXPECT_LT(tail, 1.0e-6f);

                const auto measured = measuredMagnitudes(response, frequencies, rate);
                const auto largestGain = band_design::largestGain(design, rate);
                for (size_t i = 0; i < frequencies.size(); ++i)
                {
                    const auto expected = band_design::magnitude(design, frequencies[i], rate);
                    if (std::abs(measured[i] - expected) <= 1.0e-6 * largestGain)
                        continue;
                    const auto errorDb = std::abs(20.0 * std::log10(measured[i] / expected));
                    largestErrorDb = std::max(largestErrorDb, errorDb);
                    EXPECT_LT(errorDb, 0.01)
                        << frequencies[i] << " Hz: " << measured[i] << " for " << expected;
                }
            }
    }
    std::cout << "largest response error " << largestErrorDb << " dB" << std::endl;
}

// Seeded noise at half of full scale: every frequency at once, so that the
// band's resonance always finds something to ring with.
void fillWithNoise(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(channel, i, random.nextFloat() - 0.5f);
}

float logFrequency(float proportion)
{
    return 20.0f * std::pow(1000.0f, proportion);
}

// Runs noise through a band of the given type whose frequency, gain and Q the
// given function sets before each block; the output's peak after the first
// 0.1 s.
template <typename SettingOfBlock>
float peakUnder(int type, double sampleRate, int blockSize, int blocks, SettingOfBlock settingOf)
{
    auto bandAt = [&](int block)
    {
        auto band = settingOf(block);
        band.type = type;
        return band;
    };
    SingleBand band(bandAt(0), sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::Random random(7);
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        band.set(bandAt(block));
        fillWithNoise(buffer, random);
        band.process(buffer);
        if (block * blockSize >= sampleRate / 10)
            peak = std::max(peak, buffer.getMagnitude(0, blockSize));
    }
    return peak;
}

Band loudestAt(float frequency)
{
    return {off, frequency, c_largestGain, c_largestQ};
}

// A host automating a band in every block: at the largest gain and Q (the pass
// filters take their resonance from the gain), the loudest a band can be set,
// a sweep of its frequency over the whole range up and down, a second each
// way, and a random jump of its frequency in every block; and random jumps of
// its frequency, gain and Q together, from sharp to broad, boost to cut. The
// output stays within three times (9.5 dB above) the largest peak that the
// loudest band gives held still at any of 25 frequencies across the range:
// after a jump, what the old setting left ringing adds to what the new one
// gives, which comes to at most about twice the held peak in these runs (with
// blocks of 8 to 512). A direct-form section reached 40 to 360 times.
TEST(CurveEQBands, AutomatedBandsStayNearTheirHeldPeak)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr int blocksPerSecond = static_cast<int>(rate) / blockSize;
    constexpr float factor = 3.0f;

    for (int type = highPass; type <= lowPass; ++type)
    {
        SCOPED_TRACE(c_typeNames[type]);
        float held = 0.0f;
        for (int step = 0; step <= 24; ++step)
            held = std::max(held, peakUnder(type, rate, blockSize, blocksPerSecond / 2,
                                            [&](int) { return loudestAt(logFrequency(step / 24.0f)); }));

        const auto sweep = peakUnder(type, rate, blockSize, 2 * blocksPerSecond,
                                     [&](int block)
                                     {
                                         const auto t = static_cast<float>(block) / blocksPerSecond;
                                         return loudestAt(logFrequency(t <= 1.0f ? t : 2.0f - t));
                                     });
        juce::Random jumps(11);
        const auto frequencyJumps =
            peakUnder(type, rate, blockSize, 2 * blocksPerSecond,
                      [&](int) { return loudestAt(logFrequency(jumps.nextFloat())); });
        const auto settingJumps = peakUnder(type, rate, blockSize, 2 * blocksPerSecond,
                                            [&](int)
                                            {
                                                const auto frequency = logFrequency(jumps.nextFloat());
                                                const auto gain =
                                                    std::pow(c_largestGain, 2.0f * jumps.nextFloat() - 1.0f);
                                                const auto q = 0.1f + 9.9f * jumps.nextFloat();
                                                return Band{off, frequency, gain, q};
                                            });

        std::cout << c_typeNames[type] << ": held " << held << ", swept " << sweep << ", frequency jumps "
                  << frequencyJumps << ", setting jumps " << settingJumps << std::endl;
        EXPECT_LE(sweep, factor * held);
        EXPECT_LE(frequencyJumps, factor * held);
        EXPECT_LE(settingJumps, factor * held);
    }
}
} // namespace
