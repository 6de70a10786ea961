// The panel's keys and LED lists that do more than edit one parameter.
#include "panel/stage/VavovPanel.h"

#include "panel/hw/HwButton.h"
#include "panel/hw/HwLedList.h"
#include "panel/hw/HwLook.h"
#include "panel/screens/SectionScreen.h"
#include "panel/stage/VavovLayout.h"
#include "panel/stage/VavovPanelDetail.h"
#include "processor/PluginProcessor.h"
#include "processor/SongStore.h"

#include <array>
#include <memory>

using vavovlayout::Hook;
using vavovlayout::Role;
using vavovpanel::detail::FocusedValue;

namespace
{
// The piano categories behind the PIANO TYPE LEDs, in LED order.
const juce::StringArray& pianoCategories()
{
    // The position in this list is the LED index in both directions: wireList finds a category's
    // index here and turns a clicked index back into a name.
    static const juce::StringArray names { "Grand", "Upright", "Electric", "Digital", "Clav & Harpsichord", "Other" };
    return names;
}

float valueOf (CorradoProcessor& p, const juce::String& id)
{
    const auto* raw = p.apvts.getRawParameterValue (id);
    // An unknown id reads 0, which callers comparing with 0.5 take as off.
    return raw != nullptr ? raw->load() : 0.0f;
}

// Flips a switch parameter without a gesture (the host still hears of it).
void flip (CorradoProcessor& p, const juce::String& id)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (valueOf (p, id) > 0.5f ? 0.0f : 1.0f);
}
} // namespace

VavovPanel::SongView VavovPanel::readSongs (const std::vector<Song>& songs) const
{
    SongView view;
    view.count = (int) songs.size();
    // Song mode with an empty list counts as no list, so the slots and page keys then work on
    // programs.
    view.list = processor.songMode && view.count > 0;
    // The current song, judged against this one copy of the list: another instance may
    // rewrite the shared list between two reads.
    const int index = processor.songIndex;
    // The range tests must come before the indexing. Comparing the program as well means a song
    // stops being current once another program location is loaded.
    if (index >= 0 && index < view.count && songs[(size_t) index].program == processor.currentLocation)
        view.index = index;
    return view;
}

// Gives a key its behaviour by role. The closures keep the panel pointer and sometimes the key's
// address, so both must outlive them. Keys with an LED also join ledKeys, which stepPage repaints.
void VavovPanel::wireKey (hw::Button& key, const vavovlayout::Row& row)
{
    const int index = row.index;
    switch (row.role)
    {
        case Role::Tap:
            key.hasLed = true;
            // Flashes at the start of every beat of the tempo in use.
            key.ledState = [this] { return processor.beatPhase.load() < 0.18f ? hw::ledLit : hw::ledOff; };
            key.onClick = [this] (bool) { processor.tapTempo(); };
            ledKeys.push_back (&key);
            break;
        case Role::Morph:
            key.hasLed = true;
            key.setTooltip ("Morph by " + CorradoProcessor::morphSourceName (index)
                            + ": click, turn knobs to where it should take them, click again. Right-click to clear.");
            key.ledState = [this, index]
            {
                return vavovpanel::detail::morphLed (processor.morphEditSource, processor.morphCount[index].load(), index);
            };
            // The key itself goes along so that a secondary click can attach its menu to it.
            key.onClick = [this, index, &key] (bool secondary) { clickMorph (index, secondary, key); };
            ledKeys.push_back (&key);
            break;
        case Role::PageBack:
        case Role::PageForward:
        {
            const int direction = row.role == Role::PageBack ? -1 : 1;
            key.onClick = [this, direction] (bool secondary) { stepPage (direction, secondary); };
            break;
        }
        case Role::Store:
            key.onClick = [this, &key] (bool)
            {
                // The callback is tested at the click, so it may be set after wiring. The screen
                // bounds are also taken then, because the window may have moved.
                if (onStore)
                    onStore (key.getScreenBounds());
            };
            break;
        case Role::Slot:
            key.hasLed = true;
            key.ledState = [this, index] { return slotLed (index); };
            key.onClick = [this, index] (bool) { clickSlot (index); };
            ledKeys.push_back (&key);
            break;
        case Role::Preset:
            key.setTooltip ("Choose the " + key.label.toLowerCase() + " sound");
            key.onClick = [this, index] (bool)
            {
                // The array is built at each click and so sees the screens as they are at that
                // moment; a null one is skipped. The row's index must be 0 for organ, 1 for piano
                // or 2 for synth.
                SectionScreen* const screens[] = { organScreen, pianoScreen, synthScreen };
                if (auto* screen = screens[index])
                    screen->showMenu();
            };
            break;
        case Role::SplitDown:
        case Role::SplitUp:
        {
            const int direction = row.role == Role::SplitDown ? -1 : 1;
            key.onClick = [this, direction] (bool secondary) { stepSplit (direction, secondary); };
            break;
        }
        case Role::Controllers:
            key.onClick = [this, &key] (bool)
            {
                if (onSynthControllers)
                    onSynthControllers (key);
            };
            break;
        case Role::None:
            // A row without a role should not reach this method. Debug builds stop here, while
            // release builds leave the key without an action.
            jassertfalse;
            break;
    }
}

void VavovPanel::wireList (hw::LedList& list, const vavovlayout::Row& row)
{
    if (*row.tip != 0)
        list.setTooltip (row.tip);
    switch (row.hook)
    {
        case Hook::PianoType:
            // Answers -1, no LED, in three cases: no callback is set, the category is empty, or
            // its name is not in the list.
            list.getIndex = [this]
            {
                if (! getPianoCategory)
                    return -1;
                const auto category = getPianoCategory();
                return category.isEmpty() ? -1 : pianoCategories().indexOf (category);
            };
            list.setIndex = [this] (int i)
            {
                // An index outside the list is passed on as an empty category instead of being
                // used to index the names.
                if (onPianoCategory)
                    onPianoCategory (juce::isPositiveAndBelow (i, pianoCategories().size()) ? pianoCategories()[i] : juce::String());
            };
            break;
        case Hook::Acoustics:
        {
            // The refresh asks these every tick: they are looked up once per focus.
            const std::array<std::shared_ptr<FocusedValue>, 2> values { std::make_shared<FocusedValue> (processor, "softrel"),
                                                                         std::make_shared<FocusedValue> (processor, "stringRes") };
            // The closure shares ownership of the two cached values, so copies of it use the same
            // lookups and the values live as long as the last copy.
            list.isLit = [values] (int i) { return values[i == 0 ? 0u : 1u]->get() > 0.5f; };
            // A click resolves the focused id afresh, so it changes the layer focused at that
            // moment.
            list.setIndex = [this] (int i) { flip (processor, processor.focusedId (i == 0 ? "softrel" : "stringRes")); };
            break;
        }
        case Hook::PedalNoise:
        {
            const auto value = std::make_shared<FocusedValue> (processor, "pedalNoise");
            list.isLit = [value] (int) { return value->get() > 0.5f; };
            list.setIndex = [this] (int) { flip (processor, processor.focusedId ("pedalNoise")); };
            break;
        }
        case Hook::FxSelector:
            // The LED follows the processor's focus, while a click only calls onFxFocus. The lit
            // entry therefore moves once the processor's value changes.
            list.getIndex = [this] { return processor.fxFocus.load(); };
            list.setIndex = [this] (int i)
            {
                if (onFxFocus)
                    onFxFocus (i);
            };
            break;
        case Hook::None:
            jassertfalse;
            break;
    }
}

void VavovPanel::stepPage (int direction, bool secondary)
{
    // The list is loaded again before stepping, so wrapping uses the song count of this moment and
    // not that of an earlier refresh.
    songView = readSongs (SongStore::load());
    const auto at = vavovpanel::detail::steppedPage ({ shownBank, shownPage, songPage }, direction, secondary,
                                                     songView.list ? songView.count : 0);
    shownBank = at.bank;
    shownPage = at.page;
    songPage = at.songPage;
    // Only the shown position has changed and no program is loaded, so the caption and the LED
    // keys are all that is repainted here.
    repaint (pageCaption);
    for (auto* key : ledKeys)
        key->repaint();
}

void VavovPanel::stepSplit (int direction, bool secondary)
{
    auto* param = processor.apvts.getParameter ("split");
    if (param == nullptr)
        return;
    const int key = vavovpanel::detail::steppedSplit (valueOf (processor, "split"), direction, secondary);
    // The host interface takes a value from 0 to 1, so the key number is converted through the
    // parameter's own range first.
    param->setValueNotifyingHost (param->convertTo0to1 ((float) key));
    repaint (splitDisplay);
}

void VavovPanel::clickSlot (int slot)
{
    // Decides between song and program from a fresh read, so the click follows the current list.
    // In a list, page 1 slot 2 selects song index 10.
    songView = readSongs (SongStore::load());
    if (songView.list)
        processor.selectSong (8 * songPage + slot);
    else
        processor.selectProgram ({ shownBank, shownPage, slot });
    repaint (programDisplay);
}

void VavovPanel::clickMorph (int source, bool secondary, juce::Component& key)
{
    if (! secondary)
    {
        // Ends this source's recording, or ends any other and starts this one from a
        // fresh snapshot of every parameter.
        processor.startMorph (source);
        return;
    }
    // Copies the counts as the menu opens. They decide only which items are enabled; clearing
    // later works on whatever targets exist by then.
    const int counts[3] = { processor.morphCount[0].load(), processor.morphCount[1].load(), processor.morphCount[2].load() };
    // A skin switch may delete the panel while the menu is open.
    seams.showMenu (vavovpanel::detail::morphMenu (source, counts), juce::PopupMenu::Options().withTargetComponent (&key),
                    [safe = juce::Component::SafePointer<VavovPanel> (this), source] (int result)
                    {
                        if (safe != nullptr)
                            vavovpanel::detail::handleMorphMenuResult (safe->processor, source, result);
                    });
}

int VavovPanel::slotLed (int slot) const
{
    // Uses the stored songView, so asking for an LED does not load the song list. The current
    // program lights its slot only while its bank and page are shown.
    return vavovpanel::detail::slotLed (songView.list, songPage, songView.index, processor.currentLocation, shownBank,
                                        shownPage, slot);
}

juce::String VavovPanel::idleText() const
{
    // The drop hint takes the place of the usual help while dropHover is set.
    if (dropHover)
        return "Drop a piano (.npno), a Nord Sample (.nsmp) or a Nord bundle (.ns4pbundle...)";
    return "Click a screen to choose sounds. Double-click a knob to reset it.";
}
