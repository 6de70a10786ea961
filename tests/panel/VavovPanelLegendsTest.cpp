// The panel's printed legends fit the places the layout gives them, in the face installed here.
#include "VavovPanelRig.h"

#include "panel/hw/Fonts.h"

namespace
{
// Legends are fitted into their box on one line, squeezed down to 0.8 of their width
// before their end is cut off.
constexpr float squeezeLimit = 0.8f;

float widthOf (const VavovPanel::Print& p)
{
    return fonts::covering (hw::labelFont (p.size), p.text).getStringWidthFloat (p.text);
}

// Where a centred legend's ink runs, after any squeeze.
juce::Rectangle<float> inkOf (const VavovPanel::Print& p)
{
    const float w = juce::jmin (widthOf (p), (float) p.bounds.getWidth());
    return { (float) p.bounds.getCentreX() - w / 2.0f, (float) p.bounds.getY(), w, (float) p.bounds.getHeight() };
}
} // namespace

TEST (VavovPanelLegends, EveryLegendFitsItsBoxWhole)
{
    vavovtest::PanelRig rig;
    int checked = 0;
    for (const auto& p : rig.panel->prints)
        if (p.text.isNotEmpty())
        {
            ++checked;
            EXPECT_LE (widthOf (p) * squeezeLimit, (float) p.bounds.getWidth())
                << p.text << " is cut in " << p.bounds.toString() << " (" << fonts::sansName (fonts::Sans::Bold) << ")";
        }
    EXPECT_GT (checked, 100);
}

TEST (VavovPanelLegends, NeighbouringLegendsStayApart)
{
    vavovtest::PanelRig rig;
    const auto& prints = rig.panel->prints;
    for (size_t i = 0; i < prints.size(); ++i)
        for (size_t j = i + 1; j < prints.size(); ++j)
        {
            if (prints[i].text.isNotEmpty() && prints[j].text.isNotEmpty())
            {
                EXPECT_FALSE (inkOf (prints[i]).intersects (inkOf (prints[j])))
                    << prints[i].text << " runs into " << prints[j].text;
            }
        }
}

TEST (VavovPanelLegends, LegendsStayInsideTheirBoxes)
{
    vavovtest::PanelRig rig;
    for (const auto& p : rig.panel->prints)
    {
        if (p.text.isEmpty())
            continue;
        // The innermost box drawn around the legend's place.
        const VavovPanel::Sub* around = nullptr;
        for (const auto& sub : rig.panel->subs)
            if (sub.bounds.contains (p.bounds.getCentre())
                && (around == nullptr || sub.bounds.getWidth() < around->bounds.getWidth()))
                around = &sub;
        if (around == nullptr)
            continue;
        const auto ink = inkOf (p);
        EXPECT_GE (ink.getX(), (float) around->bounds.getX()) << p.text << " crosses its box's left edge";
        EXPECT_LE (ink.getRight(), (float) around->bounds.getRight()) << p.text << " crosses its box's right edge";
    }
}
