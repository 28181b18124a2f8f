#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// Posts an action on a component to the message thread. The action holds only
// a SafePointer and does nothing when the component is gone by the time it
// runs. MessageManager::callAsync allocates: call this from the message thread
// (or another non-real-time thread), never from the audio thread.
//
//     postSafely (this, [] (MyComponent& c) { c.showPopupMenu(); });
template <typename ComponentType, typename Action> void postSafely(ComponentType* target, Action&& action)
{
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<ComponentType>(target),
         act = std::forward<Action>(action)]() mutable
        {
            if (auto* component = safe.getComponent())
                act(*component);
        });
}
