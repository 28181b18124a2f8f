#pragma once

// Builds a plug-in state blob by hand, in the layout the framework's
// copyXmlToBinary writes: the "VC2!" magic, the text's length, the text and a
// closing NUL. The bytes go in as they stand, so a test can hand the plug-in
// text no writer of well-formed XML would produce.

#include <juce_core/juce_core.h>

#include <string>

inline juce::MemoryBlock stateBlobWith(const std::string& bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(bytes.size()));
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    return block;
}
