// Documents that attack an XML parser.
#include "support/HostileXml.h"

namespace testsupport
{
// Builds the documents as plain text from the caller's root tag and attribute name, pasted in
// unescaped, so both must already be valid XML names. The path of the secret file goes into two of
// them as an external reference; nothing here opens the file itself.
std::vector<HostileDocument> hostileDocuments (const juce::String& root, const juce::String& attribute,
                                               const juce::File& secret)
{
    const juce::String head ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

    // Ten levels of ten references each: 10^10 characters when expanded.
    juce::String laughs = "<!DOCTYPE " + root + " [\n  <!ENTITY l0 \"lol\">\n";
    for (int i = 1; i <= 10; ++i)
    {
        // Entity l1 holds ten references to l0 and l2 ten to l1, so l2 already stands for 100
        // copies of "lol", while all the declarations together stay under a kilobyte.
        laughs << "  <!ENTITY l" << i << " \"";
        for (int k = 0; k < 10; ++k)
            laughs << "&l" << (i - 1) << ";";
        laughs << "\">\n";
    }
    laughs << "]>\n";

    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";

    return {
        { "entity expansion", head + laughs + "<" + root + " " + attribute + "=\"&l10;\"/>" },
        { "document type naming an external file",
          head + "<!DOCTYPE " + root + " SYSTEM \"" + secret.getFullPathName() + "\">\n<" + root + " " + attribute + "=\"1\"/>" },
        { "external entity in an attribute",
          head + "<!DOCTYPE " + root + " [<!ENTITY x SYSTEM \"" + secret.getFullPathName() + "\">]>\n<" + root + " "
              + attribute + "=\"&x;\"/>" },
        { "nesting 100000 deep", head + "<" + root + ">" + deep + "</" + root + ">" },
        { "a 9 MB attribute", head + "<" + root + " " + attribute + "=\"" + juce::String::repeatedString ("7", 9 << 20) + "\"/>" },
    };
}

double elapsedMs (double startMs)
{
    return juce::Time::getMillisecondCounterHiRes() - startMs;
}
} // namespace testsupport
