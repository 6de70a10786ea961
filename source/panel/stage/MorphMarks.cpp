// The morph-mark pass over a component tree.
#include "panel/stage/MorphMarks.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Carries what stays the same during one walk: visit() finds the sliders, markFor() turns a
// parameter id into a mark, and target() reads a single table entry. -1 means no mark throughout.
struct Pass
{
    CorradoProcessor& processor;
    int source; // being recorded, or -1
    int count;  // parameters

    // The table is flat, with count entries per source: with 100 parameters, source 2 and index 5
    // read entry 205. Relaxed loads suffice, as each value is used by itself.
    float target (int s, int index) const
    {
        if (index >= count)
            return -1.0f;
        return processor.morphTargets[(size_t) s * (size_t) count + (size_t) index].load (std::memory_order_relaxed);
    }

    double markFor (const juce::String& id) const
    {
        const int index = processor.indexOf (id);
        if (index < 0)
            return -1.0;
        // A recorded source without a target for this parameter falls through to the search below.
        if (source >= 0 && source < 3)
            if (const float t = target (source, index); t >= 0.0f)
                return t;
        for (int s = 0; s < 3; ++s)
            if (const float t = target (s, index); t >= 0.0f)
                return t;
        return -1.0;
    }

    void visit (juce::Component& parent) const
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
            {
                auto& properties = slider->getProperties();
                const auto& id = properties["paramId"];
                if (id.isString() && id.toString().isNotEmpty())
                {
                    const double mark = markFor (id.toString());
                    const auto* current = properties.getVarPointer ("morphT");
                    // Copied out before set() overwrites the property, so the repaint test still
                    // compares with the old mark. A first mark of -1 is therefore written without
                    // a repaint.
                    const double shown = current != nullptr ? (double) *current : -1.0;
                    // A slider without a mark reads as -1; it gets one written, so whoever
                    // reads the property finds a number, and repaints only if that moved.
                    if (current == nullptr || std::abs (shown - mark) > 1.0e-4)
                        properties.set ("morphT", mark);
                    if (std::abs (shown - mark) > 1.0e-4)
                        slider->repaint();
                }
            }
            // Descends into sliders too, not only into plain containers.
            visit (*child);
        }
    }
};
} // namespace

void updateMorphMarks (juce::Component& root, CorradoProcessor& processor)
{
    const Pass pass { processor, processor.morphEditSource, processor.paramList.size() };
    pass.visit (root);
}
