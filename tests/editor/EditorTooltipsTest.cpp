// One tooltip window answers a hover in each skin: the window's own in the flat skins,
// the panel's (scaled with it) in the panel skin.
#include "EditorRig.h"

#include "panel/stage/VavovPanel.h"

namespace
{
std::vector<juce::TooltipWindow*> tooltipWindowsIn (juce::Component& c)
{
    std::vector<juce::TooltipWindow*> found;
    if (auto* t = dynamic_cast<juce::TooltipWindow*> (&c))
        found.push_back (t);
    for (auto* child : c.getChildren())
        for (auto* t : tooltipWindowsIn (*child))
            found.push_back (t);
    return found;
}
} // namespace

TEST (EditorTooltips, OneTooltipWindowServesEachSkin)
{
    editortest::Rig rig;
    auto& e = *rig.editor;
    struct Step
    {
        int skin;
        bool panels;
    };
    // Opened flat, into the panel, back to flat, into the panel again.
    for (const auto step : { Step { 0, false }, Step { 2, true }, Step { 1, false }, Step { 2, true } })
    {
        e.chooseSkin (step.skin);
        e.updateMode();
        const auto windows = tooltipWindowsIn (e);
        ASSERT_EQ (windows.size(), 1u) << "skin " << step.skin;
        if (step.panels)
        {
            ASSERT_NE (e.panel, nullptr);
            EXPECT_EQ (windows[0], &e.panel->tooltips) << "skin " << step.skin;
        }
        else
        {
            EXPECT_EQ (windows[0]->getParentComponent(), &e) << "skin " << step.skin;
        }
        // The flat skins' controls hide and show as a group; the tip window is not one of them.
        for (auto* c : e.flatComponents)
            EXPECT_EQ (dynamic_cast<juce::TooltipWindow*> (c), nullptr);
    }
}

TEST (EditorTooltips, AWindowOpenedInThePanelSkinHasOnlyThePanelsTips)
{
    editortest::Rig rig (2);
    ASSERT_NE (rig.editor->panel, nullptr);
    const auto windows = tooltipWindowsIn (*rig.editor);
    ASSERT_EQ (windows.size(), 1u);
    EXPECT_EQ (windows[0], &rig.editor->panel->tooltips);
}
