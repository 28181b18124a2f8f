#include "WendrosilAudioProcessor.h"

#include "ResizableEditor.h"
#include "WendrosilAudioProcessorEditor.h"

#include "ParameterText.h"
#include "SavedDocumentSize.h"
#include "XmlTreeReader.h"
#include "presets/PresetManager.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const juce::Identifier c_stateType{"Wendrosil"};

// The framework's VST3 wrapper refuses, unread, a host's state larger than
// this: the largest document restored here (its 9 bytes of wrapper around it)
// fits with room for the framework's own data after it.
static_assert(XmlTreeReader::c_maximumDocumentBytes + 9 + 64 * 1024 <= JUCE_VST3_MAXIMUM_STATE_BYTES);

// Reads the document out of the framework's binary XML wrapper ("VC2!", the
// text's length, the text, a zero byte) as the framework's getXmlFromBinary
// does, but parses the text with XmlTreeReader: the framework's XML reader
// trusts its input, and a damaged blob could make it read past the end, loop
// for ever or exhaust the stack, freezing the host while it opens a project.
std::unique_ptr<juce::XmlElement> readStateDocument(const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;

    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4)));
    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*>(data) + headerSize;
    const auto available = std::min(sizeInBytes - headerSize, length);
    const auto textLength = std::find(text, text + available, '\0') - text;
    if (static_cast<size_t>(textLength) > XmlTreeReader::c_maximumDocumentBytes)
        return nullptr;
    return XmlTreeReader::parse(text, static_cast<size_t>(textLength)); // refuses bad UTF-8 too
}

// The leading number of a stored value's text, as a document gives it:
// "nan", "inf" and other text that does not start with a number count as 0,
// and a number too large for a float as the largest one.
float leadingNumber(const juce::var& stored)
{
    const double number =
        stored.isString() ? readLeadingNumber(stored.toString()) : static_cast<double>(stored);
    if (std::isnan(number))
        return 0.0f;
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(juce::jlimit(-largest, largest, number));
}

juce::NormalisableRange<float> skewedRange(float start, float end, float centre)
{
    return {start, end, 0.0f, skewForCentre(start, end, centre)};
}

juce::NormalisableRange<float> unitRange()
{
    return {0.0f, 1.0f, 0.01f, 1.0f};
}

juce::AudioParameterFloat* makeFloat(const juce::String& id, const juce::String& name,
                                     juce::NormalisableRange<float> range,
                                     juce::AudioParameterFloatAttributes attributes = {})
{
    return new juce::AudioParameterFloat(juce::ParameterID{id, 1}, name, range,
                                         PresetManager::getDefaultValue(id), attributes);
}

juce::AudioParameterFloatAttributes gainAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel("dB")
        .withStringFromValueFunction(linearGainToDecibelString)
        .withValueFromStringFunction(decibelStringToLinearGain);
}

juce::AudioParameterFloatAttributes twoDecimals(const juce::String& label)
{
    return juce::AudioParameterFloatAttributes().withLabel(label).withStringFromValueFunction(
        decimalToString<2>);
}

// The longest tail the settings can produce: the longest decay (10 s),
// stretched by the largest diffusion (delay lines 2^0.5 times as long), after
// the longest pre-delay (250 ms), rounded up to whole seconds. A constant,
// since the framework's VST3 wrapper does not pass a changed tail on to the host.
constexpr double c_tailLengthSeconds = 15.0;

// The largest sample magnitude the chain takes in (+100 dBFS): far above any
// real signal, low enough that the reverb's longest tail cannot overflow.
constexpr float c_inputCeiling = 100000.0f;

// The most samples the chain works on at once. A host may announce more (or
// anything at all); its blocks are then processed in chunks of this size, so
// the working storage stays reasonable whatever it announces.
constexpr int c_largestChunk = 1 << 16;

// The side-chain compressor never gets an attack of zero from the host.
constexpr float c_shortestForwardedAttackMs = 0.1f;

// Moves a node parameter to the same normalised position as a host parameter.
// The ranges differ for the compressor, so the node's real value is another one.
void forwardByPosition(const juce::AudioParameterFloat& hostParameter,
                       juce::AudioParameterFloat& nodeParameter,
                       float lowestRealValue = std::numeric_limits<float>::lowest())
{
    const float position = hostParameter.convertTo0to1(std::max(hostParameter.get(), lowestRealValue));
    juce::AudioProcessorParameter& node = nodeParameter;
    node.setValue(position);
    node.sendValueChangedMessageToListeners(position);
}
} // namespace

WendrosilAudioProcessor::WendrosilAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    parameterState = std::make_unique<juce::AudioProcessorValueTreeState>(*this, nullptr, c_stateType,
                                                                          createParameterLayout());

    for (auto* parameter : getParameters())
        parameter->addListener(this);

    // The nodes start from the host defaults rather than their own: the
    // compressor's ranges differ from the host's, and the reverb's decay time
    // default (1.0 s) is not the host's (1.49 s).
    for (auto* parameter : {compAttackParameter, compReleaseParameter, compThresholdParameter,
                            compRatioParameter, decayTimeParameter, roomSizeParameter, dampingParameter,
                            stereoSpreadParameter, diffusionParameter, densityParameter})
        parameterValueChanged(parameter->getParameterIndex(), -1.0f);

    presetManager = std::make_unique<PresetManager>(*this);
    loadClickSound();
}

void WendrosilAudioProcessor::loadClickSound()
{
    // The embedded file always decodes; should it not, the plug-in simply has no click sound.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(
        new juce::MemoryInputStream(BinaryData::Quack_2_wav, static_cast<size_t>(BinaryData::Quack_2_wavSize),
                                    false),
        true));
    if (reader == nullptr)
        return;

    soundSampleRate = reader->sampleRate;
    juce::AudioBuffer<float> sound(static_cast<int>(reader->numChannels),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&sound, 0, sound.getNumSamples(), 0, true, true);
    reader.reset();

    soundSource = std::make_unique<juce::MemoryAudioSource>(sound, true, false);
    soundResampler = std::make_unique<juce::ResamplingAudioSource>(soundSource.get(), false, 2);
    soundSource->setLooping(false);
    soundPlaying = false;
}

WendrosilAudioProcessor::~WendrosilAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener(this);
}

juce::AudioProcessorValueTreeState::ParameterLayout WendrosilAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    bypassParameter = new juce::AudioParameterBool(juce::ParameterID{"bypass", 1}, "Bypass",
                                                   PresetManager::getDefaultValue("bypass") >= 0.5f);
    layout.add(std::unique_ptr<juce::AudioParameterBool>(bypassParameter));

    dryParameter = addParam(layout, makeFloat("dry", "Dry mix", {0.0f, 1.0f}, gainAttributes()));
    wetParameter = addParam(layout, makeFloat("wet", "Wet mix", {0.0f, 1.0f}, gainAttributes()));
    roomSizeParameter = addParam(layout, makeFloat("roomSize", "Room size", unitRange()));
    preDelayTimeParameter = addParam(layout, makeFloat("preDelayTime", "Pre-delay time",
                                                       skewedRange(0.0f, 250.0f, 50.0f), twoDecimals("ms")));
    // The reverb's own range, so that forwarding by position carries the real value over.
    decayTimeParameter = addParam(
        layout, makeFloat("decayTime", "Decay time", reverb.decayTimeParameter->getNormalisableRange()));
    stereoSpreadParameter = addParam(layout, makeFloat("stereoSpread", "Stereo spread", unitRange()));
    dampingParameter = addParam(layout, makeFloat("damping", "Damping", unitRange()));
    diffusionParameter = addParam(layout, makeFloat("diffusion", "Diffusion", unitRange()));
    densityParameter = addParam(layout, makeFloat("density", "Density", unitRange()));
    compAttackParameter = addParam(
        layout, makeFloat("compAttack", "Attack", skewedRange(0.0f, 500.0f, 50.0f), twoDecimals("ms")));
    compReleaseParameter = addParam(
        layout, makeFloat("compRelease", "Release", skewedRange(0.0f, 1000.0f, 100.0f), twoDecimals("ms")));
    compThresholdParameter =
        addParam(layout, makeFloat("compThreshold", "Threshold", skewedRange(-100.0f, 0.0f, -24.0f),
                                   twoDecimals("dB")));
    compRatioParameter = addParam(
        layout, makeFloat("compRatio", "Ratio", skewedRange(1.0f, 100.0f, 10.0f), twoDecimals(": 1")));

    eqModeParameter = new juce::AudioParameterChoice(
        juce::ParameterID{"eqMode", 1}, "EQ mode", juce::StringArray{"Wet Only", "Wet + Dry"},
        juce::roundToInt(PresetManager::getDefaultValue("eqMode")));
    layout.add(std::unique_ptr<juce::AudioParameterChoice>(eqModeParameter));

    curveEQ.moveBandParametersInto(layout);

    return layout;
}

const juce::String WendrosilAudioProcessor::getName() const
{
    return "Wendrosil";
}

void WendrosilAudioProcessor::prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // At a rate the chain is not built for, the input passes through untouched;
    // the nodes are still prepared, for the nearest rate they support, so that
    // every size and coefficient below stays valid.
    chainRunsAtThisRate = kivo::isSupportedSampleRate(newSampleRate);
    sampleRate = kivo::supportedSampleRate(newSampleRate);
    clearMeterLevels();

    maximumChunkSize = juce::jlimit(1, c_largestChunk, maximumExpectedSamplesPerBlock);
    const auto channels = std::max(2, getTotalNumOutputChannels());
    soundBlock.setSize(channels, maximumChunkSize);
    dryBlock.setSize(channels, maximumChunkSize);
    keyBlock.setSize(4, maximumChunkSize);

    const auto longestPreDelay = preDelayTimeParameter->getNormalisableRange().end;
    preDelayLine.prepare(2, static_cast<int>(std::ceil(longestPreDelay / 1000.0 * sampleRate)));

    reverb.prepareToPlay(sampleRate, maximumChunkSize);
    curveEQ.prepareToPlay(sampleRate, maximumChunkSize);
    sidechainCompressor.prepareToPlay(sampleRate, maximumChunkSize);
    limiter.prepareToPlay(sampleRate, maximumChunkSize);
    applyLimiterSettings();

    if (soundResampler != nullptr)
    {
        soundResampler->setResamplingRatio(std::max(0.0, soundSampleRate / sampleRate));
        soundResampler->prepareToPlay(maximumChunkSize, sampleRate);
    }
    soundRestartRequested = false;
    soundPlaying = false;
    resetChain();
}

void WendrosilAudioProcessor::releaseResources()
{
    preDelayLine.reset();
    if (soundResampler != nullptr)
        soundResampler->releaseResources();

    clearMeterLevels();
}

void WendrosilAudioProcessor::reset()
{
    resetChain();
    clearMeterLevels();
}

void WendrosilAudioProcessor::resetChain()
{
    // Nothing of what played before (and nothing a non-finite sample may have
    // left behind) sounds after a reset or a new preparation.
    preDelayLine.reset();
    reverb.reset();
    sidechainCompressor.reset();
    limiter.reset();
    curveEQ.reset();
}

void WendrosilAudioProcessor::clearMeterLevels()
{
    // No block will lower the levels until processing starts again.
    for (auto& level : meterLevels)
        level = 0.0f;
}

void WendrosilAudioProcessor::startClickSound()
{
    if (soundResampler == nullptr)
        return;

    soundRestartRequested = true;
    soundPlaying = true;
}

void WendrosilAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processedBlocks.fetch_add(1, std::memory_order_relaxed);

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());

    if (maximumChunkSize == 0 || buffer.getNumChannels() < 2)
        return; // not prepared, or a layout the chain cannot run on

    // A host may pass more samples than it announced: the chain then runs in
    // chunks of the prepared size, so it never needs more storage.
    for (int start = 0; start < buffer.getNumSamples(); start += maximumChunkSize)
    {
        const int length = std::min(maximumChunkSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> chunk(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       length);
        processChunk(chunk);
    }
}

void WendrosilAudioProcessor::processChunk(juce::AudioBuffer<float>& buffer)
{
    mixInClickSound(buffer);
    updateVolumeMeters(0, buffer);

    if (bypassParameter->get() || !chainRunsAtThisRate)
    {
        updateVolumeMeters(2, buffer);
        return;
    }

    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < 2; ++channel)
        limitInput(buffer.getWritePointer(channel), numSamples);

    const int numChannels = std::min(buffer.getNumChannels(), dryBlock.getNumChannels());
    juce::AudioBuffer<float> dry(dryBlock.getArrayOfWritePointers(), numChannels, numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
        dry.copyFrom(channel, 0, buffer, channel, 0, numSamples);

    applyPreDelay(buffer);

    juce::MidiBuffer noMidi;
    reverb.processBlock(buffer, noMidi);
    duck(buffer, dry);
    limiter.processBlock(buffer, noMidi);

    const int eqMode = eqModeParameter->getIndex();
    if (eqMode == 0)
        equalise(buffer);

    const float wet = wetParameter->get();
    if (wet != 1.0f)
        buffer.applyGain(wet);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float dryGain = dryParameter->get();
        if (dryGain != 0.0f)
            buffer.addFrom(channel, 0, dry, channel, 0, numSamples, dryGain);
    }

    if (eqMode == 1)
        equalise(buffer);

    updateVolumeMeters(2, buffer);
}

void WendrosilAudioProcessor::mixInClickSound(juce::AudioBuffer<float>& buffer)
{
    if (soundResampler == nullptr)
        return;

    // A click on the message thread only raises a flag; the rewind happens
    // here, between two reads of the sound, and the resampler forgets what it
    // had read ahead.
    if (soundRestartRequested.exchange(false))
    {
        soundSource->setNextReadPosition(0);
        soundResampler->flushBuffers();
        // The end of the previous sound may have lowered the flag after the click raised it.
        soundPlaying = true;
    }
    if (!soundPlaying)
        return;

    const int numSamples = buffer.getNumSamples();
    juce::AudioBuffer<float> sound(soundBlock.getArrayOfWritePointers(), soundBlock.getNumChannels(),
                                   numSamples);
    soundResampler->getNextAudioBlock(juce::AudioSourceChannelInfo(sound));
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.addFrom(channel, 0, sound, std::min(channel, sound.getNumChannels() - 1), 0, numSamples);

    if (soundSource->getNextReadPosition() >= soundSource->getTotalLength())
        soundPlaying = false;
}

void WendrosilAudioProcessor::limitInput(float* samples, int numSamples) noexcept
{
    // A sample that is not a number or infinite enters the chain as silence,
    // and no finite one beyond the ceiling, so one bad sample from the host
    // can neither fill the reverb with NaN for good nor with a tail that
    // outlasts the one reported.
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float limited = std::min(std::max(x, -c_inputCeiling), c_inputCeiling);
        samples[i] = std::abs(x) <= std::numeric_limits<float>::max() ? limited : 0.0f;
    }
}

void WendrosilAudioProcessor::applyPreDelay(juce::AudioBuffer<float>& buffer)
{
    // At 0 ms the line is left alone, so raising the pre-delay again first plays out what it held.
    const float milliseconds = preDelayTimeParameter->get();
    if (!(milliseconds > 0.0f))
        return;

    const auto capacity = static_cast<float>(preDelayLine.getMaximumDelayInSamples());
    const float delay =
        juce::jlimit(0.0f, capacity, static_cast<float>(sampleRate) * (milliseconds / 1000.0f));
    preDelayLine.setDelay(delay);
    preDelayLine.process(buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples());
}

void WendrosilAudioProcessor::duck(juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry)
{
    // The key block: the wet signal in channels 0 and 1, which the compressor
    // works on where it stands, and a copy of the dry signal, which keys it, in
    // channels 2 and 3 (a copy, since a make-up gain would scale those too).
    const int numSamples = buffer.getNumSamples();
    float* channels[] = {buffer.getWritePointer(0), buffer.getWritePointer(1), keyBlock.getWritePointer(2),
                         keyBlock.getWritePointer(3)};
    juce::FloatVectorOperations::copy(channels[2], dry.getReadPointer(0), numSamples);
    juce::FloatVectorOperations::copy(channels[3], dry.getReadPointer(std::min(1, dry.getNumChannels() - 1)),
                                      numSamples);
    juce::AudioBuffer<float> key(channels, 4, numSamples);

    juce::MidiBuffer noMidi;
    sidechainCompressor.processBlock(key, noMidi);
}

void WendrosilAudioProcessor::applyLimiterSettings()
{
    // Fixed fast settings: about 2.4 ms attack, 9.5 ms release, 50:1 above 0 dB.
    const std::pair<juce::AudioProcessorParameter*, float> settings[] = {
        {limiter.attackParameter, 0.1f},    {limiter.releaseParameter, 0.1f},
        {limiter.pfReleaseParameter, 0.1f}, {limiter.ratioParameter, 1.0f},
        {limiter.thresholdParameter, 1.0f}, {limiter.gainParameter, 0.5f}};
    for (const auto& [parameter, normalised] : settings)
    {
        parameter->setValue(normalised);
        parameter->sendValueChangedMessageToListeners(normalised);
    }
}

void WendrosilAudioProcessor::equalise(juce::AudioBuffer<float>& buffer)
{
    spectrogramData.pushData(buffer);
    juce::MidiBuffer noMidi;
    curveEQ.processBlock(buffer, noMidi);
}

void WendrosilAudioProcessor::updateVolumeMeters(int firstIndex, const juce::AudioBuffer<float>& block)
{
    // The levels fall by half every quarter of a second of audio.
    const double lnHalf = static_cast<float>(std::log(0.5));
    const auto decay =
        static_cast<float>(std::exp(block.getNumSamples() * lnHalf / (c_meterHalfLifeSeconds * sampleRate)));

    for (int k = 0; k < 2; ++k)
    {
        float peak = block.hasBeenCleared() ? 0.0f : block.getMagnitude(k, 0, block.getNumSamples());
        // One inf or NaN sample upstream would otherwise pin the level for
        // good (inf - peak stays inf).
        if (!std::isfinite(peak))
            peak = 0.0f;
        auto& level = meterLevels[firstIndex + k];
        float current = level.load(std::memory_order_relaxed);
        if (!std::isfinite(current))
            current = 0.0f;
        level.store(current < peak ? peak : (current - peak) * decay + peak, std::memory_order_relaxed);
    }
}

double WendrosilAudioProcessor::getTailLengthSeconds() const
{
    // At a rate the chain is not built for the input passes through: no tail.
    // Before any rate is set, the tail is the longest the settings can give.
    const auto rate = getSampleRate();
    return rate == 0.0 || kivo::isSupportedSampleRate(rate) ? c_tailLengthSeconds : 0.0;
}

bool WendrosilAudioProcessor::acceptsMidi() const
{
    return false;
}

bool WendrosilAudioProcessor::producesMidi() const
{
    return false;
}

bool WendrosilAudioProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorParameter* WendrosilAudioProcessor::getBypassParameter() const
{
    return bypassParameter;
}

juce::AudioProcessorEditor* WendrosilAudioProcessor::createEditor()
{
    return new ResizableEditor(*this, new WendrosilAudioProcessorEditor(*this));
}

bool WendrosilAudioProcessor::hasEditor() const
{
    return true;
}

int WendrosilAudioProcessor::getNumPrograms()
{
    return 1;
}

int WendrosilAudioProcessor::getCurrentProgram()
{
    return 0;
}

void WendrosilAudioProcessor::setCurrentProgram(int) {}

const juce::String WendrosilAudioProcessor::getProgramName(int)
{
    return {};
}

void WendrosilAudioProcessor::changeProgramName(int, const juce::String&) {}

void WendrosilAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // copyState brings every PARAM child up to date under the state tree's lock.
    if (const auto xml = parameterState->copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void WendrosilAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // A blob that is short, has another magic, a bad length, unparsable text,
    // another root name or a document too large to be saved back is ignored
    // without a message.
    const auto xml = readStateDocument(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameterState->state.getType()))
        return;

    replaceParameterState(juce::ValueTree::fromXml(*xml));
}

bool WendrosilAudioProcessor::replaceParameterState(juce::ValueTree newState)
{
    storeValuesAsParametersHoldThem(newState);
    appendMissingParameters(newState);
    if (!savesWithinReadersLimits(newState))
        return false;
    parameterState->replaceState(newState);
    return true;
}

bool WendrosilAudioProcessor::savesWithinReadersLimits(const juce::ValueTree& newState) const
{
    // Every parameter's value is written anew when the state is saved, as a
    // number whose text may be longer than the one it holds now.
    constexpr size_t longestNumberText = 32;
    const auto size = SavedDocumentSize::of(newState);
    return size.items <= static_cast<size_t>(XmlTreeReader::c_maximumItems) &&
           size.bytes + longestNumberText * static_cast<size_t>(getParameters().size()) <=
               XmlTreeReader::c_maximumDocumentBytes;
}

void WendrosilAudioProcessor::storeValuesAsParametersHoldThem(juce::ValueTree& newState) const
{
    // Each parameter's value is stored as the number the parameter will hold:
    // read from the leading number of its text, limited to its range and
    // rounded to its interval. So a document never brings a value that is not
    // a number, and what is saved later is the value in its number form.
    static const juce::Identifier idProperty{"id"}, valueProperty{"value"};
    for (auto child : newState)
    {
        auto* parameter = parameterState->getParameter(child.getProperty(idProperty).toString());
        if (parameter == nullptr)
            continue;

        // A child without a value gives its parameter the default, and the
        // framework adds that value to it: added here, it is counted with the
        // rest of the document.
        const auto value = child.hasProperty(valueProperty)
                               ? leadingNumber(child.getProperty(valueProperty))
                               : parameter->convertFrom0to1(parameter->getDefaultValue());
        // Limited and rounded without a trip through the normalised position,
        // which is not exact on a skewed range: a value saved from a parameter
        // comes back as the very same number.
        child.setProperty(valueProperty, parameter->getNormalisableRange().snapToLegalValue(value), nullptr);
    }
}

void WendrosilAudioProcessor::appendMissingParameters(juce::ValueTree& newState) const
{
    // A parameter the document leaves out keeps its current value: without a
    // child of its own the framework would reset it to its default.
    static const juce::Identifier idProperty{"id"}, valueProperty{"value"}, paramType{"PARAM"};

    std::vector<juce::RangedAudioParameter*> missing;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (!newState.getChildWithProperty(idProperty, ranged->getParameterID()).isValid())
                missing.push_back(ranged);

    // Appended in ID order, as the framework lists its parameters.
    std::sort(missing.begin(), missing.end(),
              [](auto* a, auto* b) { return a->getParameterID().compare(b->getParameterID()) < 0; });

    for (auto* ranged : missing)
    {
        juce::ValueTree child{paramType};
        child.setProperty(idProperty, ranged->getParameterID(), nullptr);
        child.setProperty(valueProperty, ranged->convertFrom0to1(ranged->getValue()), nullptr);
        newState.appendChild(child, nullptr);
    }
}

bool WendrosilAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

void WendrosilAudioProcessor::parameterValueChanged(int parameterIndex, float)
{
    // "bypass", "dry", "wet", "preDelayTime" and "eqMode" are read by processBlock
    // itself, and the equaliser listens to its own bands.
    const auto is = [parameterIndex](const juce::AudioProcessorParameter* parameter)
    { return parameter->getParameterIndex() == parameterIndex; };

    if (is(decayTimeParameter))
        forwardByPosition(*decayTimeParameter, *reverb.decayTimeParameter);
    else if (is(roomSizeParameter))
        forwardByPosition(*roomSizeParameter, *reverb.roomSizeParameter);
    else if (is(dampingParameter))
        forwardByPosition(*dampingParameter, *reverb.dampingParameter);
    else if (is(stereoSpreadParameter))
        forwardByPosition(*stereoSpreadParameter, *reverb.widthParameter);
    else if (is(diffusionParameter))
        forwardByPosition(*diffusionParameter, *reverb.sampleRateMultParameter);
    else if (is(densityParameter))
        forwardByPosition(*densityParameter, *reverb.densityParameter);
    else if (is(compAttackParameter))
        forwardByPosition(*compAttackParameter, *sidechainCompressor.attackParameter,
                          c_shortestForwardedAttackMs);
    else if (is(compReleaseParameter))
        forwardByPosition(*compReleaseParameter, *sidechainCompressor.releaseParameter);
    else if (is(compThresholdParameter))
        forwardByPosition(*compThresholdParameter, *sidechainCompressor.thresholdParameter);
    else if (is(compRatioParameter))
        forwardByPosition(*compRatioParameter, *sidechainCompressor.ratioParameter);
}

void WendrosilAudioProcessor::parameterGestureChanged(int, bool) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new WendrosilAudioProcessor();
}
