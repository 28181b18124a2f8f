#pragma once

// The bundle's own VST3 interfaces beneath JUCE's hosting, for the calls a host
// may make out of the usual order, which the hosting itself never makes.

#include <juce_audio_processors/juce_audio_processors.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace raw_vst3
{
// A component the bundle's factory makes and initialises, and nothing more: no
// processing set up, not active. The bundle must already be loaded (a hosted
// instance of it keeps it so); `isValid` says whether the component was made.
class FreshComponent
{
public:
    explicit FreshComponent(const juce::File& bundle)
    {
        const auto libraries =
            bundle.getChildFile("Contents").findChildFiles(juce::File::findFiles, true, "*.so");
        if (libraries.size() != 1)
            return;
        module = dlopen(libraries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (module == nullptr)
            return;

        using GetFactory = Steinberg::IPluginFactory* (*)();
        const auto getFactory = reinterpret_cast<GetFactory>(dlsym(module, "GetPluginFactory"));
        factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
            return;

        for (Steinberg::int32 index = 0; index < factory->countClasses(); ++index)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo(index, &info) == Steinberg::kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
                factory->createInstance(info.cid, Steinberg::Vst::IComponent::iid,
                                        reinterpret_cast<void**>(&component)) == Steinberg::kResultOk)
                break;
        }
        if (component == nullptr || component->initialize(nullptr) != Steinberg::kResultOk)
            return;
        initialised = true;
        component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor));
    }

    ~FreshComponent()
    {
        if (processor != nullptr)
            processor->release();
        if (initialised)
            component->terminate();
        if (component != nullptr)
            component->release();
        if (factory != nullptr)
            factory->release();
        if (module != nullptr)
            dlclose(module);
    }

    FreshComponent(const FreshComponent&) = delete;
    FreshComponent& operator=(const FreshComponent&) = delete;

    bool isValid() const { return processor != nullptr; }

    Steinberg::Vst::IComponent& getComponent() { return *component; }
    Steinberg::Vst::IAudioProcessor& getProcessor() { return *processor; }
    Steinberg::IPluginFactory& getFactory() { return *factory; }

private:
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool initialised = false;
};

// The edit controller of a component, made by the bundle's factory and
// connected to the component both ways, as a host does before it shows the
// parameters or opens the view. `isValid` says whether it was made.
class ConnectedController
{
public:
    explicit ConnectedController(FreshComponent& componentToControl)
        : component(componentToControl.getComponent())
    {
        Steinberg::TUID controllerId{};
        if (component.getControllerClassId(controllerId) != Steinberg::kResultOk ||
            componentToControl.getFactory().createInstance(controllerId, Steinberg::Vst::IEditController::iid,
                                                           reinterpret_cast<void**>(&controller)) !=
                Steinberg::kResultOk ||
            controller == nullptr)
            return;
        if (controller->initialize(nullptr) != Steinberg::kResultOk)
            return;
        initialised = true;

        component.queryInterface(Steinberg::Vst::IConnectionPoint::iid,
                                 reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Steinberg::Vst::IConnectionPoint::iid,
                                   reinterpret_cast<void**>(&controllerPoint));
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect(controllerPoint);
            connected = controllerPoint->connect(componentPoint) == Steinberg::kResultOk;
        }
    }

    ~ConnectedController()
    {
        if (connected)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (initialised)
            controller->terminate();
        if (controller != nullptr)
            controller->release();
    }

    ConnectedController(const ConnectedController&) = delete;
    ConnectedController& operator=(const ConnectedController&) = delete;

    bool isValid() const { return connected; }
    Steinberg::Vst::IEditController& get() { return *controller; }

private:
    Steinberg::Vst::IComponent& component;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool initialised = false;
    bool connected = false;
};

// Activates the component's first audio input and output bus, as a host does
// before it passes audio on them.
inline void activateMainBuses(Steinberg::Vst::IComponent& component)
{
    component.activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 0, true);
    component.activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
}

// One call of the processor's process() with 32-bit audio on one input and one
// output bus: `numSamples` samples of `input` from `startSample` on, the result
// into `output` at the same place. Both buffers have the same channels.
inline Steinberg::tresult process(Steinberg::Vst::IAudioProcessor& processor, juce::AudioBuffer<float>& input,
                                  juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    constexpr int maxChannels = 8;
    jassert(input.getNumChannels() == output.getNumChannels() && input.getNumChannels() <= maxChannels);

    float* inputChannels[maxChannels] = {};
    float* outputChannels[maxChannels] = {};
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
    {
        inputChannels[channel] = input.getWritePointer(channel, startSample);
        outputChannels[channel] = output.getWritePointer(channel, startSample);
    }

    Steinberg::Vst::AudioBusBuffers inputBus;
    inputBus.numChannels = input.getNumChannels();
    inputBus.channelBuffers32 = inputChannels;
    Steinberg::Vst::AudioBusBuffers outputBus;
    outputBus.numChannels = output.getNumChannels();
    outputBus.channelBuffers32 = outputChannels;

    Steinberg::Vst::ProcessData data;
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = Steinberg::Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.inputs = &inputBus;
    data.numOutputs = 1;
    data.outputs = &outputBus;
    return processor.process(data);
}

// The component of an instance loaded through JUCE's hosting, or nullptr.
inline Steinberg::Vst::IComponent* componentOf(juce::AudioPluginInstance& plugin)
{
    struct Finder : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };
    Finder finder;
    plugin.getExtensions(finder);
    return finder.component;
}

// A component state held in memory, handed over as hosts hand it: a stream
// that also tells its size, so that the component reads it into a buffer of
// exactly that size. It lives on the caller's stack: references are counted
// but never free it.
// A host's component handler that takes every edit and restart: stand-ins
// override what they watch (restartComponent, say). It lives on the host's
// stack, so it counts no references.
class ComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    virtual ~ComponentHandler() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
};

class StateStream : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit StateStream(const juce::MemoryBlock& stateToHand) : state(stateToHand) {}
    virtual ~StateStream() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(iid, Steinberg::IBStream::iid) || iidEqual(iid, Steinberg::FUnknown::iid))
            *object = static_cast<Steinberg::IBStream*>(this);
        else if (iidEqual(iid, Steinberg::ISizeableStream::iid))
            *object = static_cast<Steinberg::ISizeableStream*>(this);
        else
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override
    {
        const auto count = std::clamp<Steinberg::int64>(numBytes, 0, size() - position);
        std::memcpy(buffer, static_cast<const char*>(state.getData()) + position, static_cast<size_t>(count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32>(count);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 offset, Steinberg::int32 mode,
                                       Steinberg::int64* result) override
    {
        const auto origin = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size();
        position = std::clamp<Steinberg::int64>(origin + offset, 0, size());
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* result) override
    {
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API getStreamSize(Steinberg::int64& result) override
    {
        result = size();
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API setStreamSize(Steinberg::int64) override
    {
        return Steinberg::kNotImplemented;
    }

private:
    Steinberg::int64 size() const { return static_cast<Steinberg::int64>(state.getSize()); }

    const juce::MemoryBlock& state;
    Steinberg::int64 position = 0;
    Steinberg::uint32 references = 1;
};

} // namespace raw_vst3
