// Helpers of the NS4 translation tests: raw values by text, translated values and morphs.
#pragma once

#include "ns4/Ns4Program.h"
#include "ns4/Ns4Translate.h"
#include "support/Ns4ImageWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Helpers of the NS4 translation tests: raw values found by their text, a translated
// image's parameter values, and its morph list.
namespace ns4test
{
using testsupport::Ns4ImageWriter;

// The raw value of a field that reads the text, given the image as it stands (its
// qualifiers already set); -1 when none does.
inline std::int64_t rawFor (const Ns4ImageWriter& w, char section, const char* name, int instance, const char* text)
{
    const auto r = Ns4ImageWriter::range (section, name, instance);
    const auto count = std::uint64_t { 1 } << (r.last - r.first + 1);
    for (std::uint64_t v = 0; v < count && v < 70000; ++v)
    {
        auto probe = w;
        probe.set (section, name, instance, v);
        if (ns4::Program (probe.bytes.data(), probe.bytes.size()).text (section, name, instance) == text)
            return (std::int64_t) v;
    }
    return -1;
}

// Sets a field to the raw value that reads the text; fails the test when there is none.
inline Ns4ImageWriter& setText (Ns4ImageWriter& w, char section, const char* name, int instance, const char* text)
{
    const auto v = rawFor (w, section, name, instance, text);
    EXPECT_GE (v, 0) << section << ":" << name << " has no raw value reading \"" << text << "\"";
    if (v >= 0)
        w.set (section, name, instance, (std::uint64_t) v);
    return w;
}

inline ns4::Translated translate (const Ns4ImageWriter& w, const juce::String& name = "Test")
{
    return ns4::translate (w.bytes.data(), w.bytes.size(), name);
}

// id -> "v" of the program's "PARAMS".
inline std::map<std::string, double> valuesOf (const ns4::Translated& t)
{
    std::map<std::string, double> out;
    if (t.program == nullptr)
        return out;
    if (auto* params = t.program->getChildByName ("PARAMS"))
        for (auto* p : params->getChildIterator())
            out[p->getStringAttribute ("id").toStdString()] = p->getDoubleAttribute ("v");
    return out;
}

struct MorphOut
{
    int source;
    std::string id;
    double value;
};

inline std::vector<MorphOut> morphsOf (const ns4::Translated& t)
{
    std::vector<MorphOut> out;
    if (t.program != nullptr)
        if (auto* list = t.program->getChildByName ("NS4MORPHS"))
            for (auto* m : list->getChildIterator())
                out.push_back ({ m->getIntAttribute ("src"), m->getStringAttribute ("id").toStdString(), m->getDoubleAttribute ("v") });
    return out;
}

inline std::string notesOf (const ns4::Translated& t)
{
    return t.notes.joinIntoString ("\n").toStdString();
}

// A program with the given sections on (scene I).
inline Ns4ImageWriter withSections (bool organ, bool piano, bool synth)
{
    Ns4ImageWriter w;
    w.set ('m', "organ section on/off", 0, organ ? 1 : 0);
    w.set ('m', "piano section on/off", 0, piano ? 1 : 0);
    w.set ('m', "synth section on/off", 0, synth ? 1 : 0);
    return w;
}
} // namespace ns4test
