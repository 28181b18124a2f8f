#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Checks that a text is a well-formed XML document before the framework's XML
// reader sees it. That reader trusts its input: some malformed texts make it
// loop for ever or read past the end, and deep nesting exhausts the stack. Text
// from outside the plug-in (a host's saved state, a user's preset file) goes
// through `parse`, which refuses such text instead.
class XmlTextChecker
{
public:
    // Deeper documents are refused; the plug-in's own documents are two levels deep.
    static constexpr int c_maximumDepth = 32;

    static bool isWellFormed(const juce::String& text);

    // The document's root element, or nothing when the text is not well formed.
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text);
};
