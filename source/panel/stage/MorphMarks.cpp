// The morph-mark pass over a component tree.
#include "panel/stage/MorphMarks.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
float targetFor (CorradoProcessor& p, int index)
{
    const size_t n = (size_t) p.paramList.size();
    auto at = [&] (int source) { return p.morphTargets[(size_t) source * n + (size_t) index].load (std::memory_order_relaxed); };
    if (p.morphEditSource >= 0 && p.morphEditSource < 3)
    {
        const float t = at (p.morphEditSource);
        if (t >= 0.0f)
            return t;
    }
    for (int s = 0; s < 3; ++s)
        if (const float t = at (s); t >= 0.0f)
            return t;
    return -1.0f;
}

void visit (juce::Component& c, CorradoProcessor& p)
{
    for (auto* child : c.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
        {
            const auto& id = slider->getProperties()["paramId"];
            if (! id.isVoid())
            {
                const int index = p.indexOf (id.toString());
                const float t = index >= 0 ? targetFor (p, index) : -1.0f;
                const auto& old = slider->getProperties()["morphT"];
                const double before = old.isVoid() ? -1.0 : (double) old;
                if (std::abs (before - (double) t) > 0.0001 || old.isVoid())
                {
                    slider->getProperties().set ("morphT", (double) t);
                    if (std::abs (before - (double) t) > 0.0001)
                        slider->repaint();
                }
            }
        }
        visit (*child, p);
    }
}
} // namespace

void updateMorphMarks (juce::Component& root, CorradoProcessor& processor)
{
    visit (root, processor);
}
