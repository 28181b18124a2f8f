#include "ParameterFollower.h"

ParameterFollower::ParameterFollower(Callback callbackToUse)
    : callback(std::move(callbackToUse)){JUCE_ASSERT_MESSAGE_THREAD}

      ParameterFollower::~ParameterFollower()
{
    unbind();
}

void ParameterFollower::bind(juce::AudioProcessorParameter* newParameter)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (parameter == newParameter)
        return;

    // removeListener waits for a notification in flight on another thread
    // (the parameter holds its listener lock while it notifies), so nothing
    // from the old parameter can arrive after this.
    if (parameter != nullptr)
        parameter->removeListener(this);

    cancel();
    parameter = newParameter;

    if (parameter != nullptr)
        parameter->addListener(this);
}

void ParameterFollower::post(float newValue) noexcept
{
    latest.store(newValue);

    if (juce::Thread::getCurrentThreadId() == messageThread)
    {
        pending.store(false);
        if (callback)
            callback(newValue);
        return;
    }

    pending.store(true);
    notice.raise();
}

bool ParameterFollower::deliverPending()
{
    if (!pending.exchange(false))
        return false;

    if (callback)
        callback(latest.load());
    return true;
}

void ParameterFollower::parameterValueChanged(int, float newValue)
{
    post(newValue);
}
