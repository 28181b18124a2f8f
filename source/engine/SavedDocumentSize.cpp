/*
 * Works out, without writing anything, how many items (elements and attributes) and bytes a value
 * tree takes once written as a multi-line XML document. `of` counts the declaration line and its
 * line breaks, walks the tree depth first through `addElement`, then adds the final line break.
 * Each element adds its indented opening tag and attributes, then either closes at once or puts
 * each child on a new line two spaces deeper before its own closing tag.
 */
#include "SavedDocumentSize.h"

#include <cstring>

namespace
{
// The framework's default text format for documents written to files.
constexpr size_t c_lineWrapLength = 60;
constexpr size_t c_newLineBytes = 2; // "\r\n"
constexpr size_t c_indentStep = 2;
const size_t c_headerBytes = std::strlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

size_t digitsOf(juce::uint32 value)
{
    // A zero still takes one digit; 233 gives 3.
    size_t digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

bool isWrittenAsItStands(juce::uint32 c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c < 128 && std::strchr(" .,;:-()_+=?!$#@[]/|*%~{}'\\", static_cast<int>(c)) != nullptr;
}

// An attribute value as the writer escapes it: line breaks as character
// references too.
size_t escapedBytes(const juce::String& text)
{
    size_t bytes = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = static_cast<juce::uint32>(p.getAndAdvance());
        if (isWrittenAsItStands(c))
            bytes += 1;
        else if (c == '&')
            bytes += 5; // &amp;
        else if (c == '"')
            bytes += 6; // &quot;
        else if (c == '<' || c == '>')
            bytes += 4; // &lt; &gt;
        else
            bytes += 3 + digitsOf(c); // &#N;
    }
    return bytes;
}
} // namespace

SavedDocumentSize SavedDocumentSize::of(const juce::ValueTree& tree)
{
    SavedDocumentSize size;
    size.bytes = c_headerBytes + 2 * c_newLineBytes;
    size.addElement(tree, 0);
    size.bytes += c_newLineBytes;
    return size;
}

void SavedDocumentSize::addElement(const juce::ValueTree& element, size_t indentation)
{
    const auto tag = element.getType().toString();
    const auto tagBytes = tag.getNumBytesAsUTF8();
    items += 1;
    bytes += indentation + 1 + tagBytes;

    size_t lineLength = 0;
    for (int i = 0; i < element.getNumProperties(); ++i)
    {
        // Wrapping is checked only before an attribute, so a line may run past 60 characters; the
        // new line is indented to just past "<tag".
        if (lineLength > c_lineWrapLength)
        {
            bytes += c_newLineBytes + indentation + static_cast<size_t>(tag.length()) + 1;
            lineLength = 0;
        }

        const auto name = element.getPropertyName(i).toString();
        const auto attributeBytes = name.getNumBytesAsUTF8() +
                                    escapedBytes(element.getProperty(name).toString()) + 4; // ' ', '=', 2 '"'
        items += 1;
        bytes += attributeBytes;
        lineLength += attributeBytes;
    }

    if (element.getNumChildren() == 0)
    {
        bytes += 2; // "/>"
        return;
    }

    bytes += 1; // '>'
    for (const auto& child : element)
    {
        bytes += c_newLineBytes;
        addElement(child, indentation + c_indentStep);
    }
    // The closing tag gets its own line at the element's indentation.
    bytes += c_newLineBytes + indentation + 3 + tagBytes; // "</" tag '>'
}
