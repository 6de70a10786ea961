// The guarded reader for XML that comes from outside.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The one way into the framework's XML parser for text that comes from outside (a host's
// state chunk, program files, the song list, the settings file, a bundle's listing).
// The framework's parser expands entities without a limit, reads files that a document
// type declaration names, and recurses once per nesting level, so a document is looked
// at before it gets there: any "<!" declaration other than a comment or a CDATA section,
// a processing instruction inside an element (the parser loops for ever on one),
// nesting deeper than the limit, text larger than the limit and text that is not valid
// UTF-8 are refused. A refused
// document reads as null, exactly like one that does not parse.
namespace guardedxml
{
struct Limits
{
    std::size_t maxBytes = 8u << 20; // UTF-8 bytes of the whole document
    int maxDepth = 16;               // element levels, the root element counting as 1
};

// The most bytes parseFile reads of a file under the default limits: UTF-16 text may take
// twice the bytes of its UTF-8 form.
constexpr std::size_t kMaxFileBytes = 2 * Limits {}.maxBytes;

// Why a text is refused, or Accepted.
enum class Verdict { Accepted, TooLarge, Declaration, Instruction, TooDeep, Malformed };

// Looks at UTF-8 text without parsing it.
Verdict check (const char* utf8, std::size_t bytes, const Limits& limits = {});

// The document element of the text, or null when it is refused or does not parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits = {});

// The same for raw bytes (UTF-8, or UTF-16 with a byte-order mark).
std::unique_ptr<juce::XmlElement> parse (const void* data, std::size_t size, const Limits& limits = {});

// Reads a regular file and parses it. A FIFO, a device, a socket or a folder is never
// opened (an open of a FIFO blocks until a writer appears), and a file larger than the
// limit is not read.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits = {});
} // namespace guardedxml
