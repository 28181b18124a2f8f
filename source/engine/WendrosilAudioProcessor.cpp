#include "WendrosilAudioProcessor.h"

#include "ParameterText.h"
#include "presets/PresetManager.h"

#include <algorithm>
#include <limits>

namespace
{
const juce::Identifier c_stateType{"Wendrosil"};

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

    return layout;
}

const juce::String WendrosilAudioProcessor::getName() const
{
    return "Wendrosil";
}

void WendrosilAudioProcessor::prepareToPlay(double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void WendrosilAudioProcessor::releaseResources() {}

void WendrosilAudioProcessor::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
}

double WendrosilAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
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
    return new juce::GenericAudioProcessorEditor(*this);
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
    // A blob that is short, has another magic, a bad length, unparsable text or
    // another root name is ignored without a message.
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameterState->state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml(*xml);
    appendMissingParameters(newState);
    parameterState->replaceState(newState);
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
