// A Linux VST3 host with no JUCE in it, as small as a host can be: it owns an
// X connection and the process's X error handler, loads one or more copies of
// the plug-in's library, opens and closes views, may unload the libraries, and
// then makes an X request on its own connection that fails. It prints how many
// times each of its handlers heard of that error:
//
//     before=N after=M
//
// Usage: wendrosil_raw_x_error_host [--before] [--after=plain|--after=chain]
//                                   [--reopen] [--unload] LIBRARY...
//
// --before        installs the host's handler before any library is loaded
// --after=...     installs another handler once the views are open, which
//                 passes errors on to the one before it (chain) or not (plain)
// --reopen        closes every instance after that and opens a new view
// --unload        closes every instance and unloads every library (in the
//                 order given) before the error
//
// A loop between handlers ends the program with a stack overflow, and a call
// into an unloaded library with a segmentation fault: the caller reads the
// exit status.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;

Display* g_display = nullptr;
int g_before = 0, g_after = 0;
XErrorHandler g_beforeAfterHandler = nullptr;
bool g_afterChains = false;

int beforeHandler(Display*, XErrorEvent*)
{
    g_before += 1;
    return 0;
}

int afterHandler(Display* display, XErrorEvent* event)
{
    // Reached again before it has returned: the handlers pass the error
    // round for ever.
    static int depth = 0;
    if (++depth > 1)
    {
        std::fprintf(stderr, "the error went round the handlers back to the host's\n");
        std::_Exit(3);
    }
    g_after += 1;
    const auto result =
        g_afterChains && g_beforeAfterHandler != nullptr ? g_beforeAfterHandler(display, event) : 0;
    --depth;
    return result;
}

// The frame around a view, lending the plug-in the host's run loop.
class Frame : public IPlugFrame, public Linux::IRunLoop
{
public:
    virtual ~Frame() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame_iid) || FUnknownPrivate::iidEqual(iid, FUnknown_iid))
            *object = static_cast<IPlugFrame*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop_iid))
            *object = static_cast<Linux::IRunLoop*>(this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back(handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> kept;
        for (const auto& entry : handlers)
            if (entry.first != handler)
                kept.push_back(entry);
        handlers = kept;
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override
    {
        return kNotImplemented;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kNotImplemented; }

    void serve(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
        {
            std::vector<pollfd> fds;
            for (const auto& entry : handlers)
                fds.push_back({entry.second, POLLIN, 0});
            if (fds.empty() || poll(fds.data(), fds.size(), 5) <= 0)
                continue;
            const auto ready = handlers;
            for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    ready[i].first->onFDIsSet(ready[i].second);
        } while (std::chrono::steady_clock::now() < end);
    }

private:
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
};

struct Library
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};

// A component, its controller and its view open in a window of the host's.
class Instance
{
public:
    Instance(IPluginFactory& factory, Frame& frameToLend) : frame(frameToLend)
    {
        for (int32 index = 0; index < factory.countClasses(); ++index)
        {
            PClassInfo info;
            if (factory.getClassInfo(index, &info) == kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
                factory.createInstance(info.cid, Vst::IComponent_iid, reinterpret_cast<void**>(&component)) ==
                    kResultOk)
                break;
        }
        if (component == nullptr || component->initialize(nullptr) != kResultOk)
            return;
        TUID controllerId{};
        if (component->getControllerClassId(controllerId) != kResultOk ||
            factory.createInstance(controllerId, Vst::IEditController_iid,
                                   reinterpret_cast<void**>(&controller)) != kResultOk ||
            controller == nullptr || controller->initialize(nullptr) != kResultOk)
            return;
        component->queryInterface(Vst::IConnectionPoint_iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint_iid, reinterpret_cast<void**>(&controllerPoint));
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);

        parent = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(g_display, parent);
        XSync(g_display, False);
        view = controller->createView(Vst::ViewType::kEditor);
        if (view == nullptr)
            return;
        view->setFrame(&frame);
        open = view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk;
        frame.serve(50);
    }

    ~Instance()
    {
        if (view != nullptr)
        {
            if (open)
                view->removed();
            view->release();
        }
        frame.serve(20);
        if (parent != 0)
            XDestroyWindow(g_display, parent);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        XSync(g_display, False);
    }

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool isOpen() const { return open; }

private:
    Frame& frame;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    Window parent = 0;
    bool open = false;
};

bool load(const char* path, Library& library)
{
    library.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr)
        return false;
    using Entry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();
    if (const auto entry = reinterpret_cast<Entry>(dlsym(library.handle, "ModuleEntry")))
        entry(library.handle);
    const auto getFactory = reinterpret_cast<GetFactory>(dlsym(library.handle, "GetPluginFactory"));
    library.factory = getFactory != nullptr ? getFactory() : nullptr;
    return library.factory != nullptr;
}

void unload(Library& library)
{
    library.factory->release();
    using Exit = bool (*)();
    if (const auto exit = reinterpret_cast<Exit>(dlsym(library.handle, "ModuleExit")))
        exit();
    dlclose(library.handle);
}

// A request on the host's own connection that fails: mapping a window that
// no longer exists.
void failOnTheHostsConnection()
{
    const auto gone = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(g_display, gone);
    XSync(g_display, False);
    XMapWindow(g_display, gone);
    XSync(g_display, False);
}
} // namespace

int main(int argc, char** argv)
{
    bool before = false, reopen = false, unloadLibraries = false;
    std::string after;
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--before")
            before = true;
        else if (argument == "--reopen")
            reopen = true;
        else if (argument == "--unload")
            unloadLibraries = true;
        else if (argument.rfind("--after=", 0) == 0)
            after = argument.substr(8);
        else
            paths.push_back(argv[i]);
    }
    if (paths.empty())
    {
        std::fprintf(stderr, "no library given\n");
        return 2;
    }

    XInitThreads();
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr)
    {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    if (before)
        XSetErrorHandler(beforeHandler);

    std::vector<Library> libraries(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        if (!load(paths[i], libraries[i]))
        {
            std::fprintf(stderr, "cannot load %s: %s\n", paths[i], dlerror());
            return 2;
        }

    Frame frame;
    std::vector<std::unique_ptr<Instance>> instances;
    for (auto& library : libraries)
    {
        instances.push_back(std::make_unique<Instance>(*library.factory, frame));
        if (!instances.back()->isOpen())
        {
            std::fprintf(stderr, "a view did not open\n");
            return 2;
        }
    }

    if (!after.empty())
    {
        g_afterChains = after == "chain";
        g_beforeAfterHandler = XSetErrorHandler(afterHandler);
    }

    if (reopen)
    {
        instances.clear();
        instances.push_back(std::make_unique<Instance>(*libraries.front().factory, frame));
        if (!instances.back()->isOpen())
        {
            std::fprintf(stderr, "the view did not open again\n");
            return 2;
        }
    }

    if (unloadLibraries)
    {
        instances.clear();
        for (auto& library : libraries)
            unload(library);
    }

    failOnTheHostsConnection();
    std::printf("before=%d after=%d\n", g_before, g_after);
    std::fflush(stdout);
    // Instances still open are left to the end of the process, as a host that
    // exits with them open does.
    std::_Exit(0);
}
