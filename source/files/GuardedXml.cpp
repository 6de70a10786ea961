// The guard in front of the framework's XML parser.
#include "files/GuardedXml.h"

#include "files/RegularFile.h"

#include <cstring>

namespace guardedxml
{
namespace
{
bool startsWith (const char* p, const char* end, const char* literal)
{
    const auto n = std::strlen (literal);
    return (std::size_t) (end - p) >= n && std::memcmp (p, literal, n) == 0;
}

bool startsWithIgnoringCase (const char* p, const char* end, const char* literal)
{
    const auto n = std::strlen (literal);
    if ((std::size_t) (end - p) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[i]) != (juce::juce_wchar) literal[i])
            return false;
    return true;
}

// The first position after `terminator`, or null when the text ends before it.
const char* skipPast (const char* p, const char* end, const char* terminator)
{
    const auto n = std::strlen (terminator);
    for (; (std::size_t) (end - p) >= n; ++p)
        if (std::memcmp (p, terminator, n) == 0)
            return p + n;
    return nullptr;
}

// The parser's own classes of characters.
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

bool isBlank (char c) { return c == ' ' || (c >= 9 && c <= 13); }

const char* skipBlanks (const char* p, const char* end)
{
    while (p < end && isBlank (*p))
        ++p;
    return p;
}

// Past one character reference at p (which points at '&'): the five predefined ones
// (the parser takes them in any letter case) and numeric ones of the lengths the parser
// reads. Null for anything else: an entity of a document type, or text the parser would
// read up to the next ';' wherever that is.
const char* skipReference (const char* p, const char* end)
{
    ++p;
    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWithIgnoringCase (p, end, name))
            return p + std::strlen (name);
    if (p >= end || *p != '#')
        return nullptr;
    ++p;
    const bool hex = p < end && (*p == 'x' || *p == 'X');
    if (hex)
        ++p;
    int digits = 0;
    for (; p < end && *p != ';'; ++p, ++digits)
    {
        const bool ok = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                            : (*p >= '0' && *p <= '9');
        if (! ok || digits >= (hex ? 8 : 12))
            return nullptr;
    }
    return p < end && digits > 0 ? p + 1 : nullptr;
}

// Past a start tag at p (which points at '<'), read the way the parser reads one: a name,
// then attributes of a name, '=' and a quoted value, then '>' or "/>". Null when the tag
// is anything else, since the parser would then stop somewhere this look cannot follow.
const char* skipStartTag (const char* p, const char* end, bool& selfClosing)
{
    ++p;
    if (p >= end || ! isNameChar (*p))
        return nullptr;
    while (p < end && isNameChar (*p))
        ++p;
    for (;;)
    {
        p = skipBlanks (p, end);
        if (p >= end)
            return nullptr;
        if (*p == '/' && p + 1 < end && p[1] == '>')
        {
            selfClosing = true;
            return p + 2;
        }
        if (*p == '>')
        {
            selfClosing = false;
            return p + 1;
        }
        if (! isNameChar (*p))
            return nullptr;
        while (p < end && isNameChar (*p))
            ++p;
        p = skipBlanks (p, end);
        if (p >= end || *p != '=')
            return nullptr;
        p = skipBlanks (p + 1, end);
        if (p >= end || (*p != '"' && *p != '\''))
            return nullptr;
        const char quote = *p++;
        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                p = skipReference (p, end);
                if (p == nullptr)
                    return nullptr;
            }
            else
            {
                ++p;
            }
        }
        if (p >= end)
            return nullptr;
        ++p;
    }
}
} // namespace

Verdict check (const char* text, std::size_t bytes, const Limits& limits)
{
    if (bytes > limits.maxBytes)
        return Verdict::TooLarge;
    // The framework's UTF-8 reading steps over the bytes a lead byte announces without
    // looking at them, so a broken sequence before the end can carry it past the
    // terminator: only valid UTF-8 goes on.
    if (text == nullptr || ! juce::CharPointer_UTF8::isValidString (text, (int) bytes))
        return Verdict::Malformed;

    const char* p = text;
    const char* const end = text + bytes;
    int depth = 0;

    // Markup is read as the framework's parser reads it, and anything it would read in
    // a way of its own (a broken tag, an unknown reference) is refused, so that what is
    // counted here is what the parser sees.
    while (p < end)
    {
        if (*p == '&')
        {
            p = skipReference (p, end);
            if (p == nullptr)
                return Verdict::Malformed;
            continue;
        }
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
            p = skipPast (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = skipPast (p + 9, end, "]]>");
        else if (startsWith (p, end, "<!"))
            return Verdict::Declaration; // DOCTYPE, ENTITY and every other declaration
        else if (startsWith (p, end, "<?"))
        {
            // Inside an element the framework's parser skips an instruction, then rolls
            // back to it to read the text after it, and loops for ever: only the
            // declaration before the root element may stand.
            if (depth > 0)
                return Verdict::Instruction;
            p = skipPast (p + 2, end, "?>");
        }
        else if (startsWith (p, end, "</"))
        {
            p = skipPast (p + 2, end, ">");
            depth = depth > 0 ? depth - 1 : 0;
        }
        else
        {
            bool selfClosing = false;
            p = skipStartTag (p, end, selfClosing);
            if (p == nullptr)
                return Verdict::Malformed;
            if (depth + 1 > limits.maxDepth)
                return Verdict::TooDeep;
            if (! selfClosing)
                ++depth;
        }

        if (p == nullptr)
            return Verdict::Malformed;
    }
    return Verdict::Accepted;
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits)
{
    const auto* utf8 = text.toRawUTF8();
    if (check (utf8, text.getNumBytesAsUTF8(), limits) != Verdict::Accepted)
        return nullptr;
    // A document made from text has no input source, so nothing it names is ever opened.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parse (const void* data, std::size_t size, const Limits& limits)
{
    // UTF-16 takes up to twice the bytes of the same text in UTF-8, so the raw size is
    // bounded first, before any conversion.
    if (data == nullptr || size == 0 || size / 2 > limits.maxBytes)
        return nullptr;
    // Text without a UTF-16 mark is UTF-8 and must be valid as it stands: the conversion
    // would quietly turn broken sequences into other characters.
    const auto* bytes = static_cast<const char*> (data);
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                                     || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
    if (! utf16 && ! juce::CharPointer_UTF8::isValidString (bytes, (int) juce::jmin (size, (std::size_t) 0x7fffffff)))
        return nullptr;
    return parse (juce::String::createStringFromData (data, (int) juce::jmin (size, (std::size_t) 0x7fffffff)), limits);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits)
{
    juce::MemoryBlock bytes;
    // UTF-16 files may be twice the limit's size before they are converted.
    if (! regularfile::read (file, limits.maxBytes * 2, bytes))
        return nullptr;
    return parse (bytes.getData(), bytes.getSize(), limits);
}
} // namespace guardedxml
