/*
 * Checks that text is well-formed XML, and parses it with juce::parseXML only if it is. A Scanner
 * walks one character pointer forward a single time. document skips a byte order mark, misc takes
 * the prolog, and element recurses through nested tags down to XmlTextChecker::c_maximumDepth.
 * Each helper is called with p on the first character of its construct, moves p past what it
 * accepts, and returns false at the first rule broken. That pointer is the only state the helpers
 * share.
 */
#include "XmlTextChecker.h"

#include <vector>

namespace
{
using Char = juce::juce_wchar;

// A single pass over the text with the XML 1.0 rules the plug-in's documents
// can meet: prolog, one root element, attributes, character and entity
// references, comments, processing instructions, CDATA and a simple DOCTYPE.
class Scanner
{
public:
    explicit Scanner(const juce::String& text) : p(text.getCharPointer()) {}

    bool document()
    {
        // A leading U+FEFF byte order mark is stepped over before the prolog.
        if (*p == 0xfeff)
            ++p;
        if (!misc(true))
            return false;
        if (*p != '<')
            return false;
        // What follows the root element plays no part in the document.
        return element(1);
    }

private:
    juce::String::CharPointerType p;

    static bool isSpace(Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Characters below 0x20 other than tab, CR and LF are refused, and so is the terminating zero.
    static bool isAllowed(Char c) { return c >= 0x20 || isSpace(c); }
    static bool isNameStart(Char c)
    {
        // Every character above 0x7f counts as a name character.
        return juce::CharacterFunctions::isLetter(c) || c == '_' || c == ':' || c > 0x7f;
    }
    static bool isNameChar(Char c)
    {
        return isNameStart(c) || juce::CharacterFunctions::isDigit(c) || c == '-' || c == '.';
    }

    bool startsWith(const char* literal) const
    {
        // Works on a copy, so p stays put. Reaching the end of the text gives a mismatch, because
        // no literal character is zero.
        auto q = p;
        for (; *literal != 0; ++literal, ++q)
            if (*q != static_cast<Char>(*literal))
                return false;
        return true;
    }

    void skipSpace()
    {
        while (isSpace(*p))
            ++p;
    }

    // Skips to just after `terminator`; fails at the end of the text or on a forbidden character.
    bool skipPast(const char* terminator)
    {
        for (; *p != 0; ++p)
        {
            if (!isAllowed(*p))
                return false;
            // Each character is tested as allowed before the terminator match is tried, so a
            // control character inside a comment fails the whole document.
            if (startsWith(terminator))
            {
                p += static_cast<int>(std::strlen(terminator));
                return true;
            }
        }
        return false;
    }

    bool name(juce::String* result = nullptr)
    {
        if (!isNameStart(*p))
            return false;
        auto start = p;
        while (isNameChar(*p))
            ++p;
        if (result != nullptr)
            *result = juce::String(start, p);
        return true;
    }

    bool reference()
    {
        // Called with p on the '&'.
        ++p; // '&'
        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x';
            if (hex)
                ++p;
            int digits = 0;
            // Counts decimal digits, or hex digits after 'x'. For example "&#x41;" gives two hex
            // digits and then needs ';'.
            for (; hex ? juce::CharacterFunctions::getHexDigitValue(*p) >= 0
                       : juce::CharacterFunctions::isDigit(*p);
                 ++p)
                ++digits;
            // Zero digits ("&#;") fails, and so do more than eight ("&#123456789;").
            if (digits == 0 || digits > 8)
                return false;
        }
        else if (!name())
            return false;
        // A named reference needs only a valid name and ';'. The name is not looked up anywhere.
        return *p++ == ';';
    }

    // Whitespace, comments and processing instructions; a DOCTYPE only before the root.
    bool misc(bool inProlog)
    {
        for (;;)
        {
            skipSpace();
            if (startsWith("<!--"))
            {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                p += 2;
                // A processing instruction must have a name directly after "<?".
                if (!name() || !skipPast("?>"))
                    return false;
            }
            else if (inProlog && startsWith("<!DOCTYPE"))
            {
                if (!doctype())
                    return false;
            }
            else
                return true;
        }
    }

    bool doctype()
    {
        int brackets = 0;
        // Starts just past the '<'. The bracket count keeps a '>' inside an internal subset from
        // ending it, so "<!DOCTYPE a [<!ENTITY b 'c'>]>" ends at its last '>'.
        for (++p; *p != 0; ++p)
        {
            if (!isAllowed(*p))
                return false;
            if (*p == '[')
                ++brackets;
            else if (*p == ']')
                --brackets;
            else if (*p == '>' && brackets == 0)
            {
                ++p;
                return true;
            }
        }
        return false;
    }

    bool attributeValue()
    {
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        // Only the quote that opened the value closes it, so the other quote character may appear
        // inside.
        for (++p; *p != quote;)
        {
            // A raw '<' fails here, and a '&' must form a full reference.
            if (*p == 0 || *p == '<' || !isAllowed(*p))
                return false;
            if (*p == '&')
            {
                if (!reference())
                    return false;
            }
            else
                ++p;
        }
        ++p;
        return true;
    }

    bool startTag(juce::String& tagName, bool& isEmpty)
    {
        ++p; // '<'
        if (!name(&tagName))
            return false;
        std::vector<juce::String> attributeNames;
        for (;;)
        {
            // Whitespace must separate each attribute from the tag name or from the previous
            // value. With this, '<a b="1"c="2">' fails at c.
            const bool hadSpace = isSpace(*p);
            skipSpace();
            if (startsWith("/>"))
            {
                p += 2;
                isEmpty = true;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                isEmpty = false;
                return true;
            }
            juce::String attributeName;
            if (!hadSpace || !name(&attributeName))
                return false;
            // A repeated attribute name in the same tag fails.
            for (const auto& seen : attributeNames)
                if (seen == attributeName)
                    return false;
            attributeNames.push_back(attributeName);
            skipSpace();
            // Post-increment steps past the character even when it is not '='. That is harmless,
            // since the scan then stops.
            if (*p++ != '=')
                return false;
            skipSpace();
            if (!attributeValue())
                return false;
        }
    }

    bool element(int depth)
    {
        // The root counts as depth 1, which bounds the recursion.
        if (depth > XmlTextChecker::c_maximumDepth)
            return false;

        juce::String tagName;
        bool isEmpty = false;
        if (!startTag(tagName, isEmpty))
            return false;
        if (isEmpty)
            return true;

        for (;;)
        {
            if (*p == 0 || !isAllowed(*p))
                return false;
            if (startsWith("</"))
            {
                p += 2;
                juce::String closing;
                // The closing name must match the opening name exactly. Whitespace before '>' is
                // allowed, as in "</a >".
                if (!name(&closing) || closing != tagName)
                    return false;
                skipSpace();
                return *p++ == '>';
            }
            if (startsWith("<!--"))
            {
                p += 4;
                if (!skipPast("-->"))
                    return false;
            }
            else if (startsWith("<![CDATA["))
            {
                p += 9;
                if (!skipPast("]]>"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                p += 2;
                if (!name() || !skipPast("?>"))
                    return false;
            }
            else if (*p == '<')
            {
                // Any other '<' starts a child element one level deeper.
                if (!element(depth + 1))
                    return false;
            }
            else if (*p == '&')
            {
                if (!reference())
                    return false;
            }
            else
                ++p;
        }
    }
};
} // namespace

bool XmlTextChecker::isWellFormed(const juce::String& text)
{
    return Scanner(text).document();
}

std::unique_ptr<juce::XmlElement> XmlTextChecker::parse(const juce::String& text)
{
    // Text that fails the scan gives nullptr without reaching juce::parseXML.
    if (!isWellFormed(text))
        return nullptr;
    return juce::parseXML(text);
}
