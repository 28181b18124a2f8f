#pragma once

#include <juce_core/juce_core.h>

#include <exception>

// The failure of a preset operation. The message is meant for the user: the
// save dialog shows it in a warning box.
class PresetException : public std::exception
{
public:
    explicit PresetException(const juce::String& messageText) : message(messageText) {}

    const char* what() const noexcept override { return message.toRawUTF8(); }

    juce::String message;
};
