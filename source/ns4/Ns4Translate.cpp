// The translation driver: check and decode the image, one base pass, one pass per
// morph source with its morphs pushed to their end, and the program XML.
#include "ns4/Ns4Translate.h"

#include "ns4/Ns4Builder.h"
#include "ns4/Ns4Tables.h"
#include "processor/Parameters.h"

#include <cmath>
#include <set>

namespace ns4
{
namespace
{
struct Morph
{
    int source;
    juce::String id;
    float value;
};

const char* const sourceNames[] = { "Wheel", "Aftertouch", "Control pedal" };

// The parameters a morph can move: the continuous ones other than "volume" (the
// processor keeps morph targets for exactly these).
bool canHoldMorph (const juce::String& id)
{
    static const std::set<juce::String> ids = []
    {
        std::set<juce::String> s;
        for (const auto& p : params::parameters())
            if (p.kind == params::Kind::continuous && p.id != "volume")
                s.insert (p.id);
        return s;
    }();
    return ids.count (id) > 0;
}

bool morphRecordApplies (const ns4gen::MorphSpec& m, const Program& program)
{
    return ! (m.minVersion > 0 && program.version < m.minVersion);
}

void writeBits (std::vector<std::uint8_t>& bytes, int first, int last, std::uint64_t value)
{
    for (int n = first; n <= last; ++n)
    {
        const auto mask = (std::uint8_t) (0x80u >> (n & 7));
        auto& byte = bytes[(size_t) (n >> 3)];
        byte = ((value >> (last - n)) & 1u) != 0 ? (std::uint8_t) (byte | mask) : (std::uint8_t) (byte & ~mask);
    }
}

// The NS4 morph settings of one source that are set (amount read and not neutral).
int countMorphs (const Program& program, int source)
{
    int count = 0;
    for (const auto& m : ns4gen::morphs)
    {
        if (m.source != source || ! morphRecordApplies (m, program)
            || juce::String (ns4gen::fields[m.field].name).startsWith ("extern"))
            continue;
        for (int k = 0; k < m.instances; ++k)
        {
            const auto amount = readBits (program.bytes.data(), program.bytes.size(), m.morphFirst[k], m.morphLast[k]);
            if (amount >= 0 && amount != m.neutral)
                ++count;
        }
    }
    return count;
}

// The image with every morph of one source pushed to its end.
Program morphedCopy (const Program& program, int source)
{
    auto bytes = program.bytes;
    for (const auto& m : ns4gen::morphs)
    {
        if (m.source != source || ! morphRecordApplies (m, program))
            continue;
        for (int k = 0; k < m.instances; ++k)
        {
            const auto& image = program.bytes;
            const auto amount = readBits (image.data(), image.size(), m.morphFirst[k], m.morphLast[k]);
            const auto value = readBits (image.data(), image.size(), m.valueFirst[k], m.valueLast[k]);
            if (amount < 0 || value < 0 || amount == m.neutral)
                continue;
            const auto moved = std::clamp<std::int64_t> (value + amount - m.neutral, 0, m.maximum);
            writeBits (bytes, m.valueFirst[k], m.valueLast[k], (std::uint64_t) moved);
        }
    }
    return Program (std::move (bytes), program.valid, program.version);
}
} // namespace

Translated translate (const unsigned char* data, std::size_t size, const juce::String& name)
{
    Translated result;
    if (! Program::acceptsHeader (data, size))
        return result;
    const Program program (data, size);

    Builder base;
    build (program, base, result);

    std::vector<Morph> morphs;
    for (int s = 0; s < 3; ++s)
    {
        const int count = countMorphs (program, s);
        if (count == 0)
            continue;
        Builder morphed;
        morphed.reverbPick = base.reverbPick;
        Translated scratch;
        build (morphedCopy (program, s), morphed, scratch);

        int changed = 0;
        for (const auto& [id, b] : morphed.values)
        {
            const auto it = base.values.find (id);
            if (it == base.values.end())
                continue;
            const float a = it->second;
            if (std::abs (b - a) <= std::max ({ std::abs (a), std::abs (b), 1.0f }) * 0.0001f)
                continue;
            // A morph that lands on a switch or a choice cannot be held as a morph
            // target: it is left out here and counted as not carried over.
            if (! canHoldMorph (id))
                continue;
            morphs.push_back ({ s, id, b });
            ++changed;
        }
        if (changed < count)
            base.note (changed > 0 ? juce::String (sourceNames[s]) + " morphs: " + juce::String (changed) + " of "
                                         + juce::String (count) + " carried over"
                                   : juce::String (sourceNames[s]) + " morphs: none of the " + juce::String (count)
                                         + " could be carried over");
    }

    auto xml = std::make_unique<juce::XmlElement> ("CorradoProgram");
    xml->setAttribute ("name", name);
    xml->setAttribute ("version", 1);
    auto* paramsXml = xml->createNewChildElement ("PARAMS");
    for (const auto& [id, v] : base.values)
    {
        auto* p = paramsXml->createNewChildElement ("P");
        p->setAttribute ("id", id);
        p->setAttribute ("v", (double) v);
    }
    if (! morphs.empty())
    {
        auto* list = xml->createNewChildElement ("NS4MORPHS");
        for (const auto& m : morphs)
        {
            auto* e = list->createNewChildElement ("M");
            e->setAttribute ("src", m.source);
            e->setAttribute ("id", m.id);
            e->setAttribute ("v", (double) m.value);
        }
    }
    result.program = std::move (xml);
    result.notes = base.notes;
    return result;
}
} // namespace ns4
