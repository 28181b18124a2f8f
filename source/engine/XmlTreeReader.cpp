#include "XmlTreeReader.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <type_traits>

static_assert(std::is_same_v<XML_Char, char>, "expat must hand over UTF-8 text");

namespace
{
// The framework's value tree decodes an attribute with a name starting so as
// binary data of whatever size its text names, a few bytes asking for
// gigabytes; the plug-in's documents hold none.
constexpr const char* c_encodedBinaryPrefix = "base64:";

std::unique_ptr<juce::XmlElement> textItem(const juce::String& text)
{
    return std::unique_ptr<juce::XmlElement>(juce::XmlElement::createTextElement(text));
}
} // namespace

XmlTreeReader::XmlTreeReader() : parser(XML_ParserCreate("UTF-8"))
{
    // The encoding given here overrides the one a declaration names: the
    // bytes handed over are always UTF-8.
}

XmlTreeReader::~XmlTreeReader()
{
    if (parser != nullptr)
        XML_ParserFree(parser);
}

std::unique_ptr<juce::XmlElement> XmlTreeReader::parse(const char* utf8, size_t numBytes)
{
    if (numBytes > static_cast<size_t>(std::numeric_limits<int>::max()))
        return nullptr;

    XmlTreeReader reader;
    if (reader.parser == nullptr)
        return nullptr;

    return reader.read(numBytes == 0 ? "" : utf8, static_cast<int>(numBytes));
}

std::unique_ptr<juce::XmlElement> XmlTreeReader::parse(const juce::String& text)
{
    return parse(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> XmlTreeReader::read(const char* utf8, int numBytes)
{
    XML_SetUserData(parser, this);
    XML_SetElementHandler(
        parser,
        [](void* self, const XML_Char* name, const XML_Char** attributes)
        { static_cast<XmlTreeReader*>(self)->startElement(name, attributes); },
        [](void* self, const XML_Char*) { static_cast<XmlTreeReader*>(self)->endElement(); });
    XML_SetCharacterDataHandler(parser, [](void* self, const XML_Char* characters, int length)
                                { static_cast<XmlTreeReader*>(self)->addCharacters(characters, length); });
    XML_SetCdataSectionHandler(
        parser, [](void* self) { static_cast<XmlTreeReader*>(self)->startCdata(); },
        [](void* self) { static_cast<XmlTreeReader*>(self)->endCdata(); });
    XML_SetProcessingInstructionHandler(parser, [](void* self, const XML_Char*, const XML_Char*)
                                        { static_cast<XmlTreeReader*>(self)->refuse(); });
    XML_SetStartDoctypeDeclHandler(parser, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                              int) { static_cast<XmlTreeReader*>(self)->refuse(); });

    // Comments are skipped, as the framework's reader skips them.
    if (XML_Parse(parser, utf8, numBytes, XML_TRUE) != XML_STATUS_OK || refused)
        return nullptr;
    return std::move(root);
}

void XmlTreeReader::refuse()
{
    if (refused)
        return;
    refused = true;
    XML_StopParser(parser, XML_FALSE);
}

bool XmlTreeReader::countItem()
{
    if (++items > c_maximumItems)
        refuse();
    return !refused;
}

bool XmlTreeReader::isShortEnough(const char* name)
{
    return ::strnlen(name, c_maximumNameBytes + 1) <= c_maximumNameBytes;
}

void XmlTreeReader::startElement(const char* name, const char** attributes)
{
    if (refused)
        return;
    if (static_cast<int>(open.size()) >= c_maximumDepth || !countItem() || !isShortEnough(name))
    {
        refuse();
        return;
    }

    addPendingText();

    auto element = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(name));
    for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
    {
        if (!countItem())
            return;
        if (!isShortEnough(attribute[0]) ||
            std::strncmp(attribute[0], c_encodedBinaryPrefix, std::strlen(c_encodedBinaryPrefix)) == 0)
        {
            refuse();
            return;
        }
        element->setAttribute(juce::Identifier(juce::String::fromUTF8(attribute[0])),
                              juce::String::fromUTF8(attribute[1]));
    }

    open.push_back({std::move(element), {}});
}

void XmlTreeReader::endElement()
{
    if (refused || open.empty())
        return;

    addPendingText();

    auto finished = std::move(open.back());
    open.pop_back();

    // Prepending from the last child to the first links each in constant time.
    for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
        finished.element->prependChildElement(child->release());

    if (open.empty())
        root = std::move(finished.element);
    else
        open.back().children.push_back(std::move(finished.element));
}

void XmlTreeReader::addCharacters(const char* characters, int length)
{
    if (refused)
        return;
    pendingText.append(characters, static_cast<size_t>(length));
}

void XmlTreeReader::startCdata()
{
    if (refused)
        return;
    addPendingText();
    inCdata = true;
}

void XmlTreeReader::endCdata()
{
    if (refused)
        return;

    // A CDATA section is a text item of its own, even when empty or blank.
    inCdata = false;
    if (countItem())
        addChild(textItem(juce::String::fromUTF8(pendingText.data(), static_cast<int>(pendingText.size()))));
    pendingText.clear();
}

void XmlTreeReader::addPendingText()
{
    // Text between two pieces of markup (comments aside) is one text item, and
    // only when it holds more than white space.
    if (inCdata || pendingText.empty())
        return;

    auto text = juce::String::fromUTF8(pendingText.data(), static_cast<int>(pendingText.size()));
    pendingText.clear();
    if (text.containsNonWhitespaceChars() && countItem())
        addChild(textItem(text));
}

void XmlTreeReader::addChild(std::unique_ptr<juce::XmlElement> child)
{
    if (!open.empty())
        open.back().children.push_back(std::move(child));
}
