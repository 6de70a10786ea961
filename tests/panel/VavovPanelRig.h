// A front panel on a real processor in a fresh home folder, with finders for its controls.
#pragma once

#include "PanelTestKit.h"
#include "panel/hw/HwButton.h"
#include "panel/hw/HwDrawbar.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwLook.h"
#include "panel/hw/HwLookAndFeel.h"
#include "panel/hw/HwOctaveShift.h"
#include "panel/hw/HwSliders.h"
#include "panel/hw/HwZoneSelect.h"
#include "support/PlainValue.h"
#include "panel/stage/VavovPanel.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vavovtest
{
struct PanelRig
{
    testsupport::TempHome home;
    std::unique_ptr<CorradoProcessor> processor = std::make_unique<CorradoProcessor>();
    std::unique_ptr<VavovPanel> panel = std::make_unique<VavovPanel> (*processor);

    // Moves the focus as the window's layer keys and effect selector would, and re-binds
    // the panel's controls the way the window does after a focus change.
    void focus (int organLayer, int pianoLayer, int synthLayer, int fxFocus)
    {
        processor->focusedLayer[0].store (organLayer);
        processor->focusedLayer[1].store (pianoLayer);
        processor->focusedLayer[2].store (synthLayer);
        processor->fxFocus.store (fxFocus);
        for (int section = 0; section < 4; ++section)
            for (auto& [base, rebind] : panel->rebinders)
                if (CorradoProcessor::layeredSection (base) == section)
                    rebind (processor->focusedId (base));
    }

    // Sets a parameter in real units, as host automation would.
    void set (const juce::String& id, float value)
    {
        ASSERT_TRUE (testsupport::setPlain (processor->apvts, id, value)) << id;
    }

    float value (const juce::String& id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    template <typename Widget>
    std::vector<Widget*> all() const
    {
        std::vector<Widget*> found;
        for (auto& c : panel->owned)
            if (auto* w = dynamic_cast<Widget*> (c.get()))
                found.push_back (w);
        return found;
    }

    // The slider bound to that id now (null when none).
    juce::Slider* slider (const juce::String& id) const
    {
        for (auto* s : all<juce::Slider>())
            if (s->getProperties()["paramId"].toString() == id)
                return s;
        return nullptr;
    }

    // The n-th key bound to that parameter id now.
    hw::Button* boundKey (const juce::String& id, int n = 0) const
    {
        for (auto* b : all<hw::Button>())
            if (b->param != nullptr && b->param->paramID == id && n-- == 0)
                return b;
        return nullptr;
    }

    // The n-th key with that label and no parameter of its own.
    hw::Button* key (const juce::String& label, int n = 0) const
    {
        for (auto* b : all<hw::Button>())
            if (b->param == nullptr && b->label == label && n-- == 0)
                return b;
        return nullptr;
    }

    // The n-th LED list with those items ("OFF|1|2|3").
    hw::LedList* list (const juce::String& items, int n = 0) const
    {
        for (auto* l : all<hw::LedList>())
            if (l->items.joinIntoString ("|") == items && n-- == 0)
                return l;
        return nullptr;
    }

    // A press and release in the middle of the component.
    static void click (juce::Component& c, paneltest::Click how = paneltest::Click::Left)
    {
        const auto at = c.getLocalBounds().toFloat().getCentre();
        c.mouseDown (paneltest::mouseAt (c, at, how));
        c.mouseUp (paneltest::mouseAt (c, at, how));
    }

    // A click on one item of an LED list.
    static void clickItem (hw::LedList& list, int item, paneltest::Click how = paneltest::Click::Left)
    {
        const auto at = list.cellOf (item).toFloat().getCentre();
        list.mouseDown (paneltest::mouseAt (list, at, how));
        list.mouseUp (paneltest::mouseAt (list, at, how));
    }

    // The legend with that text, the n-th one when several read alike.
    const VavovPanel::Print* print (const juce::String& text, int n = 0) const
    {
        for (auto& p : panel->prints)
            if (p.text == text && n-- == 0)
                return &p;
        return nullptr;
    }
};

// Songs "Song 1" ... "Song n" on consecutive program slots from flat index `firstSlot`.
inline std::vector<Song> songs (int n, int firstSlot)
{
    std::vector<Song> list;
    for (int i = 0; i < n; ++i)
        list.push_back ({ "Song " + juce::String (i + 1), ProgramLocation::fromFlatIndex (firstSlot + i), 0 });
    return list;
}
} // namespace vavovtest
