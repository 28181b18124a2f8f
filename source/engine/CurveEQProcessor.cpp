#include "CurveEQProcessor.h"

#include "ParameterText.h"
#include "RangeMapping.h"
#include "kivo/DecimalText.h"
#include "kivo/KivoGainText.h"
#include "kivo/Processor.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <cmath>

// Coefficient hand-off. A band is recomputed on whichever thread changed one of
// its parameters, while the audio thread may be filtering with it. The writer
// computes the new set under the band's spin lock into coefficients[band] (the
// set the curve editor reads) and bandSettings[band] (its realisation), and then
// raises the band's coefficientsChanged flag. At the start of each block the
// audio thread looks at the flags and, for a raised one, tries the band's lock
// without waiting: when it gets it, it copies the settings into the band's
// filter and clears the flag;
// when a writer holds it, the band keeps its current set for this block and the
// flag is seen again on the next one. The audio thread therefore never reads a
// half-written set, never waits and never allocates, and no storage is ever
// released: every coefficient object lives as long as the node. Writers of one
// band take turns, and each reads the parameters inside the lock, so the last
// one to finish has seen the newest values.

namespace
{
enum FilterType
{
    off = 0,
    highPass = 1,
    highShelf = 2,
    peakNotch = 3,
    lowShelf = 4,
    lowPass = 5
};

const juce::StringArray c_filterTypeNames{"Off",        "High Pass", "High Shelf",
                                          "Peak/Notch", "Low Shelf", "Low Pass"};

// Stores a six-value second-order set (b0 b1 b2 a0 a1 a2) normalised so that
// a0 = 1, as Coefficients does, without touching the object's storage size.
void storeNormalised(const std::array<float, 6>& values, CurveEQProcessor::Coefficients& target) noexcept
{
    const auto a0Inverse = values[3] != 0.0f ? 1.0f / values[3] : 0.0f;
    auto* raw = target.getRawCoefficients();
    raw[0] = values[0] * a0Inverse;
    raw[1] = values[1] * a0Inverse;
    raw[2] = values[2] * a0Inverse;
    raw[3] = values[4] * a0Inverse;
    raw[4] = values[5] * a0Inverse;
}

CurveEQProcessor::Coefficients::Ptr makeZeroCoefficients()
{
    return new CurveEQProcessor::Coefficients(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

// A band's section by the framework's maker for its type, in the given
// precision. The pass filters have no gain of their own: the band's gain sets
// their resonance, so raising a pass band's handle raises its peak.
template <typename Numeric>
std::array<Numeric, 6> makeSection(int type, double sampleRate, Numeric frequency, Numeric q, Numeric gain)
{
    using Makers = juce::dsp::IIR::ArrayCoefficients<Numeric>;
    switch (type)
    {
    case highPass:
        return Makers::makeHighPass(sampleRate, frequency, gain);
    case highShelf:
        return Makers::makeHighShelf(sampleRate, frequency, q, gain);
    case peakNotch:
        return Makers::makePeakFilter(sampleRate, frequency, q, gain);
    case lowShelf:
        return Makers::makeLowShelf(sampleRate, frequency, q, gain);
    default:
        return Makers::makeLowPass(sampleRate, frequency, gain);
    }
}

// The band's filter settings for the same design, worked out in double
// precision: the single-precision set rounds away most of what tells a low
// band apart from its neighbours at high sample rates.
StateVariableBand::Settings makeBandSettings(int type, double sampleRate, float frequency, float q,
                                             float gain)
{
    const auto section = makeSection<double>(type, sampleRate, frequency, q, gain);
    const auto a0 = section[3];
    return StateVariableBand::fromSection(section[0] / a0, section[1] / a0, section[2] / a0, section[4] / a0,
                                          section[5] / a0);
}
} // namespace

CurveEQProcessor::FilterChangeBroadcaster::~FilterChangeBroadcaster() = default;

CurveEQProcessor::CurveEQProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      frequencyRange(20.0f, 20000.0f, mapFrom01ToLogarithmic, mapFromLogarithmicTo01),
      gainRange(std::pow(10.0f, -0.9f), std::pow(10.0f, 0.9f), mapFrom01ToDecibelGain, mapFromDecibelGainTo01)
{
    for (int band = 0; band < c_numBands; ++band)
    {
        bandEnabled[band] = false;
        coefficientsChanged[band] = false;
    }

    juce::Array<juce::ChangeBroadcaster*> relayed;
    for (int band = 0; band < c_numBands; ++band)
        relayed.add(broadcasters.add(new FilterChangeBroadcaster(this, band)));
    broadcastRelay = std::make_unique<ChangeMessageRelay>(relayed);

    for (int band = 0; band < c_numBands; ++band)
    {

        const auto idPrefix = juce::String::formatted("eq%02i_", band);
        const auto namePrefix = juce::String::formatted("EQ %02i ", band);
        auto& parameters = bandParameters[band];

        parameters.type = adopt(new juce::AudioParameterChoice(
            juce::ParameterID{idPrefix + "type", 1}, namePrefix + "Type", c_filterTypeNames,
            juce::roundToInt(PresetManager::getDefaultValue(idPrefix + "type"))));
        parameters.freq = adopt(new juce::AudioParameterFloat(
            juce::ParameterID{idPrefix + "freq", 1}, namePrefix + "Frequency", frequencyRange,
            PresetManager::getDefaultValue(idPrefix + "freq"),
            juce::AudioParameterFloatAttributes().withLabel("Hz").withStringFromValueFunction(
                kivo::decimalToString<0>)));
        parameters.gain = adopt(new juce::AudioParameterFloat(
            juce::ParameterID{idPrefix + "gain", 1}, namePrefix + "Gain", gainRange,
            PresetManager::getDefaultValue(idPrefix + "gain"),
            juce::AudioParameterFloatAttributes()
                .withLabel("dB")
                .withStringFromValueFunction(kivo::linearGainToDecibelString<1>)
                .withValueFromStringFunction(decibelStringToLinearGain)));
        parameters.q = adopt(new juce::AudioParameterFloat(
            juce::ParameterID{idPrefix + "q", 1}, namePrefix + "Q",
            juce::NormalisableRange<float>(0.1f, 10.0f), PresetManager::getDefaultValue(idPrefix + "q"),
            juce::AudioParameterFloatAttributes().withStringFromValueFunction(kivo::decimalToString<1>)));

        coefficients[band] = makeZeroCoefficients();
    }
}

CurveEQProcessor::~CurveEQProcessor()
{
    // The parameters usually outlive the node (the plug-in processor owns them),
    // so they must stop calling it.
    for (auto& parameters : bandParameters)
    {
        parameters.type->removeListener(this);
        parameters.freq->removeListener(this);
        parameters.gain->removeListener(this);
        parameters.q->removeListener(this);
    }
}

template <typename ParameterType> ParameterType* CurveEQProcessor::adopt(ParameterType* parameter)
{
    ownedParameters.emplace_back(parameter);
    parameter->addListener(this);
    return parameter;
}

void CurveEQProcessor::moveBandParametersInto(juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // ownedParameters holds them band by band in the order type, freq, gain, q.
    for (auto& parameter : ownedParameters)
        layout.add(std::move(parameter));
    ownedParameters.clear();
}

const juce::String CurveEQProcessor::getName() const
{
    return "CurveEQ";
}

void CurveEQProcessor::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    sampleRate = kivo::supportedSampleRate(newSampleRate);
    setRateAndBufferSizeDetails(sampleRate, samplesPerBlock);

    for (int band = 0; band < c_numBands; ++band)
    {
        recalculateFilterCoefficients(band);
        filters[band].reset();
    }
}

void CurveEQProcessor::releaseResources() {}

void CurveEQProcessor::reset()
{
    for (auto& filter : filters)
        filter.reset();
}

void CurveEQProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    for (auto channel = getTotalNumInputChannels();
         channel < std::min(getTotalNumOutputChannels(), numChannels); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());

    takeChangedCoefficients();

    StateVariableBand* enabled[c_numBands];
    int numEnabled = 0;
    for (int band = 0; band < c_numBands; ++band)
        if (filterEnabled[band])
            enabled[numEnabled++] = &filters[band];

    StateVariableBand::processCascade(enabled, numEnabled, buffer.getArrayOfWritePointers(),
                                      std::min(numChannels, 2), buffer.getNumSamples());
}

void CurveEQProcessor::takeChangedCoefficients() noexcept
{
    for (int band = 0; band < c_numBands; ++band)
    {
        if (!coefficientsChanged[band].load(std::memory_order_acquire))
            continue;

        const juce::SpinLock::ScopedTryLockType lock(coefficientLocks[band]);
        if (!lock.isLocked())
            continue; // a writer is busy with this band: pick its result up next block

        coefficientsChanged[band].store(false, std::memory_order_relaxed);
        filters[band].setSettings(bandSettings[band]);
        filterEnabled[band] = bandEnabled[band].load(std::memory_order_relaxed);
    }
}

void CurveEQProcessor::recalculateFilterCoefficients(int band)
{
    {
        const juce::SpinLock::ScopedLockType lock(coefficientLocks[band]);

        // A band switched off keeps its last values; switching it on recomputes them.
        const auto& parameters = bandParameters[band];
        const auto type = parameters.type->getIndex();
        if (type >= highPass && type <= lowPass)
        {
            const auto frequency =
                std::min(parameters.freq->get(), static_cast<float>(sampleRate) * c_highestFrequencyRatio);
            const auto gain = parameters.gain->get();
            const auto q = parameters.q->get();
            storeNormalised(makeSection<float>(type, sampleRate, frequency, q, gain), *coefficients[band]);
            bandSettings[band] = makeBandSettings(type, sampleRate, frequency, q, gain);
            bandEnabled[band] = true;
        }
        else
        {
            bandEnabled[band] = false;
        }
        coefficientsChanged[band].store(true, std::memory_order_release);
    }

    broadcastRelay->changed(band);
}

void CurveEQProcessor::parameterValueChanged(int parameterIndex, float)
{
    for (int band = 0; band < c_numBands; ++band)
    {
        const auto& parameters = bandParameters[band];
        if (parameterIndex == parameters.type->getParameterIndex() ||
            parameterIndex == parameters.freq->getParameterIndex() ||
            parameterIndex == parameters.gain->getParameterIndex() ||
            parameterIndex == parameters.q->getParameterIndex())
            recalculateFilterCoefficients(band);
    }
}

void CurveEQProcessor::parameterGestureChanged(int, bool) {}

double CurveEQProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool CurveEQProcessor::acceptsMidi() const
{
    return false;
}

bool CurveEQProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* CurveEQProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor(*this);
}

bool CurveEQProcessor::hasEditor() const
{
    return true;
}

int CurveEQProcessor::getNumPrograms()
{
    return 0;
}

int CurveEQProcessor::getCurrentProgram()
{
    return 0;
}

void CurveEQProcessor::setCurrentProgram(int) {}

const juce::String CurveEQProcessor::getProgramName(int)
{
    return {};
}

void CurveEQProcessor::changeProgramName(int, const juce::String&) {}

void CurveEQProcessor::getStateInformation(juce::MemoryBlock&) {}

void CurveEQProcessor::setStateInformation(const void*, int) {}
