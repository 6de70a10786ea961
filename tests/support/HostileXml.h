// XML documents that attack the framework's parser.
#pragma once

#include "support/HangGuard.h"

#include <juce_core/juce_core.h>

#include <vector>

// XML documents that attack the framework's parser rather than a format: each is built
// around the root tag and one attribute of the format under test, so that a reader
// without a guard would take it for one of its own files.
namespace testsupport
{
struct HostileDocument
{
    const char* what;
    juce::String text;
};

// Entity expansion, a document type declaration naming an external file, an external
// entity read into an attribute, nesting 100000 levels deep, and an attribute of 9 MB.
// `secret` is a file whose text must never reach what the reader returns.
std::vector<HostileDocument> hostileDocuments (const juce::String& rootTag, const juce::String& attribute,
                                               const juce::File& secret);

// Milliseconds since `startMs` (juce::Time::getMillisecondCounterHiRes), for a reader's
// hang guard: a document that ran away with the parser takes it, a refused one never does.
double elapsedMs (double startMs);
} // namespace testsupport
