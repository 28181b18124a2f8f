#include "support/BundleHost.h"
#include "support/HangGuard.h"
#include "support/RawVst3.h"
#include "support/StateBlob.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A host that serialises everything it does with a plug-in under one lock of
// its own, and takes that lock again in restartComponent, as Ardour 7 does.
// It holds the lock across a state load and the call after it, and the
// plug-in's notice of the new values arrives while it does: the call must
// never wait for that notice, nor the notice for the call.
namespace
{
using namespace Steinberg;

class LockingHost : public raw_vst3::ComponentHandler
{
public:
    tresult PLUGIN_API restartComponent(int32) override
    {
        inside += 1;
        {
            const std::lock_guard<std::mutex> held(lock);
            restarts += 1;
        }
        inside -= 1;
        return kResultOk;
    }

    std::mutex lock;
    std::atomic<int> inside{0}, restarts{0};
};

struct CallAfterTheLoad
{
    const char* name;
    // Given the instance's component and controller (owned by the caller,
    // who may release them), runs the call under the host's lock.
    std::function<void(std::unique_ptr<raw_vst3::FreshComponent>&,
                       std::unique_ptr<raw_vst3::ConnectedController>&)>
        call;
};

TEST(BundleHostLock, AStateLoadNeverHangsAHostThatLocksInRestartComponent)
{
    // The hosted instance keeps the bundle loaded for the raw components.
    auto hosted = bundle_host::load();
    ASSERT_NE(hosted, nullptr);
    const auto blob = stateBlobWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Wendrosil><PARAM id=\"wet\" "
                                    "value=\"0.25\"/></Wendrosil>");

    const CallAfterTheLoad calls[] = {
        {"createView",
         [](auto&, auto& controller)
         {
             auto* view = controller->get().createView(Vst::ViewType::kEditor);
             ASSERT_NE(view, nullptr);
             view->release();
         }},
        {"the last release",
         [](auto& component, auto& controller)
         {
             controller.reset();
             component.reset();
         }},
        {"terminate",
         [](auto& component, auto& controller)
         {
             controller->get().terminate();
             component->getComponent().terminate();
         }},
    };

    for (const auto& after : calls)
    {
        SCOPED_TRACE(after.name);
        auto component = std::make_unique<raw_vst3::FreshComponent>(bundle_host::bundlePath());
        ASSERT_TRUE(component->isValid());
        auto controller = std::make_unique<raw_vst3::ConnectedController>(*component);
        ASSERT_TRUE(controller->isValid());
        LockingHost host;
        ASSERT_EQ(controller->get().setComponentHandler(&host), kResultOk);

        {
            HangGuard guard(std::string("a state load, then ") + after.name + ", under the host's lock");
            std::unique_lock<std::mutex> held(host.lock);
            raw_vst3::StateStream componentStream(blob), controllerStream(blob);
            ASSERT_EQ(component->getComponent().setState(&componentStream), kResultOk);
            controller->get().setComponentState(&controllerStream);
            // The notice is on its way into the host, which still holds its lock.
            ASSERT_TRUE(wait_for::waitUntil([&] { return host.inside.load() > 0; }))
                << "the host never heard of the new values";
            after.call(component, controller);
        }

        // Once the host lets go of its lock, the notice it held up arrives.
        EXPECT_TRUE(wait_for::waitUntil([&] { return host.restarts.load() > 0 && host.inside.load() == 0; }));
        if (controller != nullptr)
            controller->get().setComponentHandler(nullptr);
    }
}
} // namespace
