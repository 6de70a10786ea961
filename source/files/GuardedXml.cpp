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

// The first position after `terminator`, or null when the text ends before it.
const char* skipPast (const char* p, const char* end, const char* terminator)
{
    const auto n = std::strlen (terminator);
    for (; (std::size_t) (end - p) >= n; ++p)
        if (std::memcmp (p, terminator, n) == 0)
            return p + n;
    return nullptr;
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

    // Markup is recognised as the framework's parser recognises it; the text between
    // tags (where a '<' would have to be escaped) needs no look.
    while (p < end)
    {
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
            // A start tag: up to its '>', quoted attribute values may hold '>' and '/'.
            ++p;
            char quote = 0;
            bool closed = false, selfClosing = false;
            for (; p < end; ++p)
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '>')
                {
                    closed = true;
                    selfClosing = p[-1] == '/';
                    ++p;
                    break;
                }
            }
            if (! closed)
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
