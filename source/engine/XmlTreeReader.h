#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

struct XML_ParserStruct;

// Reads XML text from outside the plug-in (a host's saved state, a user's
// preset file) into a juce::XmlElement tree. Expat does the parsing; this class
// only builds the tree from its callbacks, the way the framework's own reader
// builds it. That reader trusts its input: some damaged texts, and even some
// well-formed ones, make it loop for ever or read past the end.
//
// Besides text that is not well-formed XML in UTF-8, the reader refuses what
// the plug-in's documents never hold: a DOCTYPE (where entity expansion
// attacks live), processing instructions after the XML declaration, nesting
// deeper than c_maximumDepth, more than c_maximumItems elements, attributes
// and text items, names longer than c_maximumNameBytes, and attributes the framework's value tree would
// decode as binary data (names starting "base64:").
class XmlTreeReader
{
public:
    // The plug-in's documents are two levels deep.
    static constexpr int c_maximumDepth = 32;

    // The plug-in's documents hold a few hundred items. Each one costs the
    // framework's tree more the more there are (names are pooled in a sorted
    // array, attributes are found by walking a list), so an unbounded count
    // would let a document of a few megabytes take minutes to build.
    static constexpr int c_maximumItems = 2000;

    // The plug-in's element and attribute names are at most 16 bytes long.
    // Every name passes through the framework's string pool, whose look-ups
    // compare whole names: many long names that differ only at their end
    // would make a document within the other limits cost seconds.
    static constexpr size_t c_maximumNameBytes = 256;

    // The longest document text the plug-in reads (its own are a few
    // kilobytes): a longer state or preset file is taken as damaged.
    static constexpr size_t c_maximumDocumentBytes = 16 * 1024 * 1024;

    // The document's root element, or nothing when the text is refused.
    static std::unique_ptr<juce::XmlElement> parse(const char* utf8, size_t numBytes);
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text);

private:
    // An element that is still open, with the children read so far. They are
    // linked into it only when it closes: appending to the element one child
    // at a time would walk its list of children each time.
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    XmlTreeReader();
    ~XmlTreeReader();

    std::unique_ptr<juce::XmlElement> read(const char* utf8, int numBytes);

    void startElement(const char* name, const char** attributes);
    void endElement();
    void addCharacters(const char* characters, int length);
    void startCdata();
    void endCdata();
    void refuse();

    bool countItem();
    static bool isShortEnough(const char* name);
    void addChild(std::unique_ptr<juce::XmlElement> child);
    void addPendingText();

    XML_ParserStruct* parser = nullptr;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
    bool inCdata = false;
    bool refused = false;
    int items = 0;

    JUCE_DECLARE_NON_COPYABLE(XmlTreeReader)
};
