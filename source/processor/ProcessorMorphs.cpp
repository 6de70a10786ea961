// Morphs: three performance controllers (wheel, aftertouch, control pedal) pull
// parameters toward recorded targets. Targets and counts are written on the message
// thread and read by the audio thread; the sources are written by the audio thread.
#include "processor/PluginProcessor.h"

#include "engines/dsp/Shortcuts.h"
#include "files/TextNumbers.h"

#include <cmath>

namespace
{
void recount (CorradoProcessor& p)
{
    const size_t n = (size_t) p.paramList.size();
    for (int s = 0; s < 3; ++s)
    {
        int count = 0;
        for (size_t i = 0; i < n; ++i)
            count += p.morphTargets[(size_t) s * n + i].load (std::memory_order_relaxed) >= 0.0f ? 1 : 0;
        p.morphCount[s].store (count);
    }
}
} // namespace

juce::String CorradoProcessor::morphSourceName (int source)
{
    switch (source)
    {
        case 0: return "Wheel";
        case 1: return "Aftertouch";
        case 2: return "Control Pedal";
        default: return {};
    }
}

bool CorradoProcessor::computeEffective (bool stepSmoothing)
{
    const int a = applyCount.load();
    // One smoothing step per block: a source step reaches 65 % in the first block.
    if (stepSmoothing)
        for (int s = 0; s < 3; ++s)
            smoothedMorph[s] += (morphSource[s].load (std::memory_order_relaxed) - smoothedMorph[s]) * 0.35f;

    const size_t n = effectiveScratch.size();
    const bool anyTargets = morphCount[0].load() != 0 || morphCount[1].load() != 0 || morphCount[2].load() != 0;
    // With no morph pulling, the scratch depends on the raw values alone, and none has
    // changed since the last pass unless the listener has counted it.
    const unsigned changes = rawChangeCount.load (std::memory_order_acquire);
    if (shortcuts::enabled() && rawValuesRead && ! anyTargets && changes == rawChangeSeen)
        return (a & 1) == 0 && applyCount.load() == a;
    rawChangeSeen = changes;
    rawValuesRead = ! anyTargets;
    scratchUnpublished = true;
    ++effectivePasses;
    for (size_t i = 0; i < n; ++i)
    {
        const float raw = rawValues[i]->load (std::memory_order_relaxed);
        float result = raw;
        if (anyTargets && morphable[i])
        {
            auto* p = paramList.getUnchecked ((int) i);
            const float v = p->convertTo0to1 (raw);
            float pull = 0.0f;
            bool targeted = false;
            for (int s = 0; s < 3; ++s)
            {
                const float t = morphTargets[(size_t) s * n + i].load (std::memory_order_relaxed);
                if (t >= 0.0f)
                {
                    targeted = true;
                    pull += (t - v) * smoothedMorph[s];
                }
            }
            if (targeted && v >= 0.0f)
                result = p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v + pull));
        }
        effectiveScratch[i] = result;
    }
    // Odd: a bulk change was running; changed: one began or ended during the pass.
    return (a & 1) == 0 && applyCount.load() == a;
}

void CorradoProcessor::setMorphTarget (int source, int index, float t)
{
    if (source < 0 || source > 2 || index < 0 || index >= paramList.size() || ! morphable[(size_t) index])
        return;
    const size_t n = (size_t) paramList.size();
    morphTargets[(size_t) source * n + (size_t) index].store (t >= 0.0f ? juce::jmin (t, 1.0f) : -1.0f);
    recount (*this);
}

void CorradoProcessor::startMorph (int source)
{
    if (source == morphEditSource)
    {
        finishMorph();
        return;
    }
    if (morphEditSource >= 0)
        finishMorph();
    if (source < 0 || source > 2)
        return;
    morphEditSource = source;
    morphSnapshot.resize (rawValues.size());
    for (size_t i = 0; i < rawValues.size(); ++i)
        morphSnapshot[i] = rawValues[i]->load();
}

void CorradoProcessor::finishMorph()
{
    if (morphEditSource < 0)
        return;
    const int s = morphEditSource;
    morphEditSource = -1;
    finishingMorph.store (true);

    const size_t n = (size_t) paramList.size();
    if (s <= 2 && n > 0 && morphSnapshot.size() == n)
    {
        for (size_t i = 0; i < n; ++i)
        {
            if (! morphable[i])
                continue;
            auto& target = morphTargets[(size_t) s * n + i];
            if (target.load() < 0.0f)
                continue;
            auto* p = paramList.getUnchecked ((int) i);
            const float start = p->convertTo0to1 (morphSnapshot[i]);
            // A control brought back to where it was was not really moved.
            if (std::abs (target.load() - start) < 0.002f)
            {
                target.store (-1.0f);
                recount (*this);
            }
            if (rawValues[i]->load() != morphSnapshot[i])
                p->setValueNotifyingHost (start);
        }
    }
    finishingMorph.store (false);
}

void CorradoProcessor::clearMorphs (int source)
{
    const size_t n = (size_t) paramList.size();
    if (source <= 2)
        for (int s = 0; s < 3; ++s)
            if (source < 0 || s == source)
                for (size_t i = 0; i < n; ++i)
                    morphTargets[(size_t) s * n + i].store (-1.0f);
    recount (*this);
    programEdited.store (true);
}

void CorradoProcessor::readMorphs (const juce::XmlElement* morphs)
{
    const size_t n = (size_t) paramList.size();
    for (size_t i = 0; i < 3 * n; ++i)
        morphTargets[i].store (-1.0f);

    if (morphs != nullptr)
    {
        for (const auto* m : morphs->getChildIterator())
        {
            // A source beyond an int is no source (the framework's reading would wrap it).
            const int src = textnumbers::leadingInt (m->getStringAttribute ("src")).value_or (-1);
            const int i = paramIds.indexOf (m->getStringAttribute ("id"));
            if (i < 0 || src < 0 || src > 2 || ! morphable[(size_t) i])
                continue;
            const double t = m->getDoubleAttribute ("t", 0.0);
            // A damaged file must not put a value into the sound that no control can show.
            if (! std::isfinite (t))
                continue;
            morphTargets[(size_t) src * n + (size_t) i].store ((float) juce::jlimit (0.0, 1.0, t));
        }
    }
    recount (*this);
}

void CorradoProcessor::writeMorphs (juce::XmlElement& morphs) const
{
    const size_t n = (size_t) paramList.size();
    for (int s = 0; s < 3; ++s)
        for (size_t i = 0; i < n; ++i)
        {
            const float t = morphTargets[(size_t) s * n + i].load();
            if (t < 0.0f)
                continue;
            auto* m = morphs.createNewChildElement ("M");
            m->setAttribute ("src", s);
            m->setAttribute ("id", paramIds[(int) i]);
            m->setAttribute ("t", (double) t);
        }
}
