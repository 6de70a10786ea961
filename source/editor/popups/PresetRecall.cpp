// Bundle-preset recall: morph conversion and the preset information box.
#include "editor/popups/PresetRecall.h"

#include "processor/ProgramStore.h"

#include <cmath>
#include <map>

void convertNs4Morphs (juce::XmlElement& program, const CorradoProcessor& processor, juce::StringArray& notes)
{
    juce::XmlElement* ns4 = nullptr;
    for (auto* child : program.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("NS4MORPHS"))
        {
            ns4 = child;
            break;
        }
    if (ns4 == nullptr)
        return;

    // The program's own values by id, in the same parameter units as the morph targets. Without a
    // "PARAMS" element the map stays empty and no target is dropped as unchanged.
    std::map<juce::String, float> base;
    if (const auto* params = ProgramStore::firstChildNamedIgnoringCase (program, "PARAMS"))
        for (const auto* p : params->getChildIterator())
            base[p->getStringAttribute ("id")] = (float) p->getDoubleAttribute ("v", 0.0);

    // Created before the loop, so the program gets a "MORPHS" element even when no target
    // survives.
    auto* morphs = program.createNewChildElement ("MORPHS");
    int discrete = 0;
    for (const auto* m : ns4->getChildIterator())
    {
        const auto id = m->getStringAttribute ("id");
        const int i = processor.paramIds.indexOf (id);
        // An id the processor does not know is dropped without being counted in the notes. The
        // index found here also serves morphable and paramList, which must keep the order of
        // paramIds.
        if (i < 0)
            continue;
        if (! processor.morphable[(size_t) i])
        {
            ++discrete;
            continue;
        }
        const auto* parameter = processor.paramList[i];
        const float t = parameter->convertTo0to1 ((float) m->getDoubleAttribute ("v", 0.0));
        // Both values are compared in the normalised range: a target at 0.501 against an own value
        // of 0.500 is dropped, one at 0.503 is kept.
        const auto own = base.find (id);
        // A target where the program already stands moves nothing.
        if (own != base.end() && std::abs (t - parameter->convertTo0to1 (own->second)) < 0.002f)
            continue;
        auto* target = morphs->createNewChildElement ("M");
        target->setAttribute ("src", m->getStringAttribute ("src").getIntValue());
        target->setAttribute ("id", id);
        target->setAttribute ("t", (double) juce::jlimit (0.0f, 1.0f, t));
    }
    if (discrete > 0)
        notes.add (juce::String (discrete) + (discrete == 1 ? " morph is" : " morphs are")
                   + " on a switch or selector, which cannot be morphed here");
    // Removed only now, because the loop above walks the children of this element; the true
    // deletes it as well.
    program.removeChildElement (ns4, true);
}

juce::String presetInfoMessage (const juce::StringArray& missing, const juce::StringArray& notes)
{
    juce::String message;
    if (! missing.isEmpty())
        message << "Sounds not found (the layer plays the sound that was loaded before):\n  "
                << missing.joinIntoString ("\n  ") << "\n\n";
    message << "Tavolin plays this preset with its own engines, so it is close to the original, not identical.";
    if (! notes.isEmpty())
        message << "\n\nNot carried over:\n  " << notes.joinIntoString ("\n  ");
    message << "\n\nTo keep it, store it in one of your program slots.";
    return message;
}

void showPresetInfo (const MenuContext& context)
{
    if (! context.alive())
        return;
    const auto& p = *context.processor;
    // Missing sounds turn the box into a warning, while notes alone leave it an information box.
    tellUser (context,
              p.presetMissing.isEmpty() ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::WarningIcon,
              p.programName + "  -  " + p.presetSource, presetInfoMessage (p.presetMissing, p.presetNotes));
}
