#pragma once

// The frame a Linux host puts around the plug-in's view, with the run loop it
// lends the plug-in: the plug-in's file descriptors are then served on the
// host's thread, which becomes the thread of the plug-in's messages.

#include "RawVst3.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>
#include <vector>

namespace raw_vst3
{
// The run loop of a host's GUI thread, as GTK hosts lend it: one watch per
// registered descriptor, served while it is readable; a watch removed while the
// loop serves others is not served any more, and the loop holds a reference to
// each handler it watches for. A host hands the same run loop to the frame of
// every view it opens.
class HostRunLoop : public Steinberg::Linux::IRunLoop
{
public:
    virtual ~HostRunLoop() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual(interfaceId, Linux::IRunLoop::iid) ||
            FUnknownPrivate::iidEqual(interfaceId, FUnknown::iid))
        {
            *object = static_cast<Linux::IRunLoop*>(this);
            addRef();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The loop lives on the caller's stack: references are counted, so that a
    // test sees whether the plug-in gives back every one it took, but never
    // free it.
    Steinberg::uint32 PLUGIN_API addRef() override { return static_cast<Steinberg::uint32>(++references); }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(--references); }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        if (closed)
        {
            ++callsAfterClose;
            return Steinberg::kResultFalse;
        }
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;
        handler->addRef();
        watches.push_back({handler, fd});
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        if (closed)
        {
            ++callsAfterClose;
            return Steinberg::kResultFalse;
        }
        const auto gone =
            std::stable_partition(watches.begin(), watches.end(),
                                  [handler](const Watch& watch) { return watch.handler != handler; });
        if (gone == watches.end())
            return Steinberg::kInvalidArgument;
        const auto count = std::distance(gone, watches.end());
        watches.erase(gone, watches.end());
        for (auto i = count; i > 0; --i)
            handler->release();
        return Steinberg::kResultOk;
    }

    // The plug-in's timers run on its own: the loop lends no timers.
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler*,
                                                Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler*) override
    {
        return Steinberg::kNotImplemented;
    }

    // Serves every watched descriptor that is ready, for about `milliseconds`
    // (at least one round).
    void serve(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
            serveOnce(5);
        while (std::chrono::steady_clock::now() < end);
    }

    // Waits up to `timeoutMilliseconds` for a watched descriptor to be ready
    // and serves each one that is, once.
    void serveOnce(int timeoutMilliseconds)
    {
        std::vector<pollfd> fds;
        const auto round = watches;
        for (const auto& watch : round)
            fds.push_back({watch.fd, POLLIN, 0});
        // With nothing to watch, poll() only waits.
        if (poll(fds.data(), fds.size(), timeoutMilliseconds) <= 0)
            return;
        for (size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isWatched(round[i]))
                round[i].handler->onFDIsSet(round[i].fd);
    }

    // Serves the descriptors until condition() holds; false only once a
    // deadline that only a hang reaches has passed.
    template <typename Condition> bool serveUntil(Condition&& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return condition();
            serve(5);
        }
        return true;
    }

    // The host is done with the loop (the window it served is gone): the
    // watches go, and the plug-in must call it no more.
    void close()
    {
        for (const auto& watch : watches)
            watch.handler->release();
        watches.clear();
        closed = true;
    }

    bool isClosed() const { return closed; }
    size_t watchCount() const { return watches.size(); }
    // References the plug-in holds (one is the caller's own).
    int referencesHeld() const { return references - 1; }
    int callsAfterClose = 0;

private:
    struct Watch
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    bool isWatched(const Watch& watch) const
    {
        return std::any_of(watches.begin(), watches.end(),
                           [&](const Watch& w) { return w.handler == watch.handler && w.fd == watch.fd; });
    }

    std::vector<Watch> watches;
    int references = 1;
    bool closed = false;
};

class HostFrame : public Steinberg::IPlugFrame
{
public:
    // A frame with a run loop of its own.
    HostFrame() : loop(ownLoop) {}
    // A frame that lends the given run loop, as every frame of the host does.
    explicit HostFrame(HostRunLoop& sharedLoop) : loop(sharedLoop) {}
    virtual ~HostFrame() = default;

    HostFrame(const HostFrame&) = delete;
    HostFrame& operator=(const HostFrame&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** object) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual(interfaceId, IPlugFrame::iid) ||
            FUnknownPrivate::iidEqual(interfaceId, FUnknown::iid))
        {
            *object = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(interfaceId, Linux::IRunLoop::iid))
            return loop.queryInterface(interfaceId, object);
        *object = nullptr;
        return kNoInterface;
    }
    // The frame lives on the caller's stack: references are never counted.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                             Steinberg::ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize(newSize) : Steinberg::kInvalidArgument;
    }

    HostRunLoop& runLoop() { return loop; }
    void serve(int milliseconds) { loop.serve(milliseconds); }
    template <typename Condition> bool serveUntil(Condition&& condition)
    {
        return loop.serveUntil(std::forward<Condition>(condition));
    }

private:
    HostRunLoop ownLoop;
    HostRunLoop& loop;
};
} // namespace raw_vst3
