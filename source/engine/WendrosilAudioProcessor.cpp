#include "WendrosilAudioProcessor.h"

#include "ParameterText.h"
#include "XmlTextChecker.h"
#include "presets/PresetManager.h"

namespace
{
const juce::Identifier c_stateType{"Wendrosil"};

// Reads the document out of the framework's binary XML wrapper ("VC2!", the
// text's length, the text, a zero byte) as the framework's getXmlFromBinary
// does, but checks the text before the framework's XML reader sees it: that
// reader trusts its input, and a damaged blob could make it read past the
// end, loop for ever or exhaust the stack.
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
    const auto textLength = static_cast<int>(std::find(text, text + available, '\0') - text);
    if (!juce::CharPointer_UTF8::isValidString(text, textLength))
        return nullptr;

    return XmlTextChecker::parse(juce::String::fromUTF8(text, textLength));
}

juce::NormalisableRange<float> skewedRange(float start, float end, float centre)
{
    return {start, end, 0.0f, skewForCentre(start, end, centre)};
}

juce::NormalisableRange<float> unitRange()
{
    return {0.0f, 1.0f, 0.01f, 1.0f};
}

// The decay time range, shared with the reverb's own decay time parameter so
// that forwarding by normalised position carries the real value over.
juce::NormalisableRange<float> decayTimeRange()
{
    return {0.0f, 10.0f, 0.01f, 1.0f};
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

    presetManager = std::make_unique<PresetManager>(*this);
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
    decayTimeParameter = addParam(layout, makeFloat("decayTime", "Decay time", decayTimeRange()));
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
    const auto xml = readStateDocument(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameterState->state.getType()))
        return;

    replaceParameterState(juce::ValueTree::fromXml(*xml));
}

void WendrosilAudioProcessor::replaceParameterState(juce::ValueTree newState)
{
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

void WendrosilAudioProcessor::parameterValueChanged(int, float) {}

void WendrosilAudioProcessor::parameterGestureChanged(int, bool) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new WendrosilAudioProcessor();
}
