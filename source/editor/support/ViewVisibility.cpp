// The window system's own calls, to ask about the window on Linux.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ViewVisibility.h"

ViewVisibility::ViewVisibility(juce::Component& viewToWatch) : view(viewToWatch) {}

void ViewVisibility::addListener(Listener* listener)
{
    listeners.add(listener);
}

void ViewVisibility::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

void ViewVisibility::check(double minimumIntervalMs)
{
    if (!seen)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastCheckMs < minimumIntervalMs)
        return;
    lastCheckMs = now;

    if (!windowCanBeSeen())
        setSeen(false);
}

void ViewVisibility::windowPainted()
{
    if (!seen && windowCanBeSeen())
        setSeen(true);
}

void ViewVisibility::setSeen(bool isSeen)
{
    seen = isSeen;
    listeners.call([isSeen](Listener& listener) { listener.viewVisibilityChanged(isSeen); });
}

bool ViewVisibility::windowCanBeSeen() const
{
    auto* peer = view.getPeer();
    if (peer == nullptr)
        return true;

    // A window fully covered by others, as the window system last reported
    // it to the peer.
    if (peer->getComponent().getProperties().getWithDefault("windowFullyObscured", false))
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    const auto window = reinterpret_cast<::Window>(peer->getNativeHandle());
    if (display == nullptr || window == 0)
        return true;

    // Viewable: the window and every window it lies in are mapped. A window
    // that is gone (the host destroyed its own) cannot be seen either.
    XWindowAttributes attributes{};
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes(display, window, &attributes) == 0)
        return false;
    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}
