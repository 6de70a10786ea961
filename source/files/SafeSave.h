// Saving a user file whole or not at all, keeping the old one on failure.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <memory>

// Saving a user file so that a save which cannot write all of its bytes (a full disk, a
// quota) reports failure and leaves the previous file as it was: the bytes go to a
// temporary file beside the target, every write, the flush and the stream's status are
// checked, and only then does the temporary file replace the target.
namespace safesave
{
// Writes `size` bytes as the new content of `target`. False when anything failed; the
// target is then untouched and the temporary file removed. A target that is a symbolic
// link keeps its link: the file it leads to is the one written (beside it, then renamed).
bool replace (const juce::File& target, const void* data, std::size_t size);

// The element in the given text form (the framework's default: UTF-8 declaration,
// "\r\n" line ends, two-space indent, attribute wrap after 60 characters).
bool replaceWithXml (const juce::File& target, const juce::XmlElement& element,
                     const juce::XmlElement::TextFormat& format = {});

// Opens the stream a save writes its temporary file through. Tests put a stream in its
// place that runs out of space part-way; the product always uses the file itself.
using StreamOpener = std::function<std::unique_ptr<juce::OutputStream> (const juce::File& temporaryFile)>;

// Puts an opener in place for the lifetime of the object (message thread, tests only).
class ScopedStreamOpener
{
public:
    explicit ScopedStreamOpener (StreamOpener opener);
    ~ScopedStreamOpener();

    ScopedStreamOpener (const ScopedStreamOpener&) = delete;
    ScopedStreamOpener& operator= (const ScopedStreamOpener&) = delete;

private:
    StreamOpener previous;
};
} // namespace safesave
