// Synthesized bundles with NS4 programs, "meta.xml" listings, pianos and samples for the tests.
#pragma once

#include "support/Ns4ImageWriter.h"
#include "support/TempHome.h"
#include "support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Synthesized bundles for the bundle-preset tests: NS4 programs that play given pianos
// and samples, "meta.xml" listings and the bundle files around them.
namespace bundletest
{
using testsupport::Ns4ImageWriter;

// Known ids of the sound tables and their names.
constexpr std::uint32_t ePiano = 39747024u;      // "EPiano 1    Mk I"
constexpr std::uint32_t babyUpright = 17138523u; // "Baby Upright XL"
constexpr std::uint32_t pipa = 3062954u;         // "Harjedalspipa_ST 4.1"
constexpr std::uint32_t oboe = 84103840u;        // "Oboe Multi_ST 4.1"
constexpr std::uint32_t unknownSample = 5u;      // no name

struct ProgramSpec
{
    bool pianoSection = true;
    bool pianoLayers[2] { true, false };
    std::uint32_t pianoIds[2] { ePiano, 0 };
    bool synthSection = false;
    bool sampleLayers[3] {};
    std::uint32_t sampleIds[3] {};
    int sampleSlots[3] { -1, -1, -1 }; // category index * 100, or -1 for none
};

inline std::vector<std::uint8_t> programImage (const ProgramSpec& s)
{
    Ns4ImageWriter w;
    w.set ('m', "piano section on/off", 0, s.pianoSection ? 1 : 0);
    w.set ('m', "synth section on/off", 0, s.synthSection ? 1 : 0);
    for (int i = 0; i < 2; ++i)
        w.set ('p', "layer on/off", i, s.pianoLayers[i] ? 1 : 0).set ('p', "piano model ID/name", i, s.pianoIds[i]);
    for (int i = 0; i < 3; ++i)
    {
        w.set ('y', "layer on/off", i, s.sampleLayers[i] ? 1 : 0);
        w.set ('y', "samples/analog", i, s.sampleLayers[i] ? 0 : 1);
        w.set ('y', "sample ID/name", i, s.sampleIds[i]);
        if (s.sampleSlots[i] >= 0)
            w.set ('y', "sample slot", i, (std::uint64_t) s.sampleSlots[i]);
    }
    return w.bytes;
}

// "meta.xml" with one "file" element per program: name, then depCnt and dep0.. .
struct MetaFile
{
    std::string name;
    std::vector<std::string> deps;
    std::string rawCount; // used for depCnt when not empty
};

inline std::vector<std::uint8_t> metaXml (const std::vector<MetaFile>& files)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bundle>\n";
    for (const auto& f : files)
    {
        xml += "  <file name=\"" + f.name + "\" depCnt=\"" + (f.rawCount.empty() ? std::to_string (f.deps.size()) : f.rawCount) + "\"";
        for (size_t i = 0; i < f.deps.size(); ++i)
            if (! f.deps[i].empty())
                xml += " dep" + std::to_string (i) + "=\"" + f.deps[i] + "\"";
        xml += "/>\n";
    }
    return testsupport::ZipWriter::bytes (xml + "</bundle>\n");
}

inline std::vector<std::uint8_t> filler (const std::string& text)
{
    return testsupport::ZipWriter::bytes (text);
}

// Writes the bundle, its folder first.
inline juce::File writeZip (const juce::File& f, const testsupport::ZipWriter& z)
{
    f.getParentDirectory().createDirectory();
    EXPECT_TRUE (z.writeTo (f));
    return f;
}
} // namespace bundletest
