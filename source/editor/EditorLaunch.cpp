// What the window pops up: shown through its seams, answered only while the window
// exists, and dismissed when the host closes it.
#include "editor/CorradoEditor.h"

#include "panel/strips/DroneStrip.h"
#include "panel/strips/MidiLearnStrip.h"
#include "panel/strips/PanicKey.h"
#include "panel/stage/VavovPanel.h"
#include "panel/strips/TransposeStrip.h"

#include <algorithm>

namespace
{
using Safe = juce::Component::SafePointer<CorradoEditor>;

std::vector<juce::Component*> modalComponents()
{
    std::vector<juce::Component*> list;
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        list.push_back (manager->getModalComponent (i));
    return list;
}

// What a call-out shows, held so that the window can destroy it at once when it closes:
// the box itself belongs to the framework and goes later, but nothing that may point at
// the window outlives it.
class CalloutHolder : public juce::Component
{
public:
    explicit CalloutHolder (std::unique_ptr<juce::Component> c) : content (std::move (c))
    {
        addAndMakeVisible (*content);
        setSize (content->getWidth(), content->getHeight());
    }

    void resized() override
    {
        if (content != nullptr)
            content->setBounds (getLocalBounds());
    }

    // The content may size itself later; the box follows the holder.
    void childBoundsChanged (juce::Component* child) override
    {
        if (child == content.get())
            setSize (child->getWidth(), child->getHeight());
    }

    std::unique_ptr<juce::Component> content;
};

// Ends a box's modal state; the framework deletes it, and answers its callback, later.
void close (juce::Component* c)
{
    if (c != nullptr && c->isCurrentlyModal (false))
        c->exitModalState (0);
}
} // namespace

void CorradoEditor::shareSeams()
{
    pianoScreen.seams = seams;
    organScreen.seams = seams;
    synthScreen.seams = seams;
    if (droneStrip != nullptr)
        droneStrip->seams = seams;
    if (transposeStrip != nullptr)
        transposeStrip->seams = seams;
    if (panicKey != nullptr)
        panicKey->seams = seams;
    if (midiLearnStrip != nullptr)
        midiLearnStrip->seams = seams;
    if (panel != nullptr)
    {
        // The front panel builds strips of its own: they reach the desktop the same way.
        panel->seams = seams;
        panel->droneStrip->seams = seams;
        panel->transposeStrip->seams = seams;
        panel->panicKey->seams = seams;
        panel->midiLearnStrip->seams = seams;
    }
}

// Boxes and name entries enter the modal state as they open: whatever became modal during
// the call is this window's.
template <typename Show>
static void trackNewModals (std::vector<juce::Component::SafePointer<juce::Component>>& opened, Show&& show)
{
    // Boxes that closed themselves since leave no entry behind.
    opened.erase (std::remove_if (opened.begin(), opened.end(), [] (const auto& box) { return box == nullptr; }),
                  opened.end());
    const auto before = modalComponents();
    show();
    for (auto* c : modalComponents())
        if (std::find (before.begin(), before.end(), c) == before.end())
            opened.emplace_back (c);
}

void CorradoEditor::launchMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                std::function<void (int)> done)
{
    if (! seams.showMenu)
        return;
    ++openMenus;
    seams.showMenu (menu, options, [safe = Safe (this), done = std::move (done)] (int result)
    {
        if (safe == nullptr)
            return;
        --safe->openMenus;
        if (done)
            done (result);
        if (safe == nullptr || safe->openMenus > 0)
            return;
        // What the menu covered is drawn again, and a notice that waited for the menu
        // is told now rather than at the next tick.
        safe->repaint();
        safe->tellCutShortFolders();
        safe->tellUnreadableFiles();
    });
}

void CorradoEditor::launchMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> done)
{
    if (! seams.showMessageBox)
        return;
    trackNewModals (openedBoxes, [&]
    {
        seams.showMessageBox (options, [safe = Safe (this), done = std::move (done)] (int result)
        {
            if (safe != nullptr && done)
                done (result);
        });
    });
}

void CorradoEditor::tellNotSaved (const juce::String& title, const juce::String& message)
{
    launchMessageBox (uiseams::warningBox (title, message, this), nullptr);
}

void CorradoEditor::settingsNotSaved (const juce::File& file)
{
    // A drag of a slider saves at every step: on a full disk, one box tells them all.
    if (notSavedShown)
        return;
    notSavedShown = true;
    launchMessageBox (uiseams::warningBox ("Settings not saved",
                                           "A change could not be written to the settings file \"" + file.getFullPathName()
                                               + "\". It holds in this session and is tried again with the next save of a "
                                                 "setting, and when Tavolin closes.",
                                           this),
                      [this] (int) { notSavedShown = false; });
}

void CorradoEditor::launchAskName (const juce::String& title, const juce::String& text,
                                   std::function<void (const juce::String&)> done)
{
    if (! seams.askName)
        return;
    trackNewModals (openedBoxes, [&]
    {
        seams.askName (title, text, this, [safe = Safe (this), done = std::move (done)] (const juce::String& name)
        {
            if (safe != nullptr && done)
                done (name);
        });
    });
}

void CorradoEditor::launchChooseFile (const juce::String& title, const juce::File& start, const juce::String& patterns,
                                      std::function<void (const juce::File&)> done)
{
    if (! seams.chooseFile)
        return;
    trackNewModals (openedBoxes, [&]
    {
        seams.chooseFile (title, start, patterns, [safe = Safe (this), done = std::move (done)] (const juce::File& f)
        {
            if (safe != nullptr && done)
                done (f);
        });
    });
}

void CorradoEditor::launchChooseFolderOrBundle (const juce::String& title, std::function<void (const juce::File&)> done)
{
    if (! seams.chooseFolderOrBundle)
        return;
    trackNewModals (openedBoxes, [&]
    {
        seams.chooseFolderOrBundle (title, [safe = Safe (this), done = std::move (done)] (const juce::File& f)
        {
            if (safe != nullptr && done)
                done (f);
        });
    });
}

juce::Component* CorradoEditor::launchCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area)
{
    if (! seams.launchCallout || content == nullptr)
        return nullptr;
    for (auto* list : { &openedCallouts, &openedBoxes })
        list->erase (std::remove_if (list->begin(), list->end(), [] (const auto& c) { return c == nullptr; }), list->end());
    auto holder = std::make_unique<CalloutHolder> (std::move (content));
    juce::Component::SafePointer<juce::Component> held (holder.get());
    auto* box = seams.launchCallout (std::move (holder), area, this);
    if (box != nullptr)
    {
        openedCallouts.push_back (held);
        openedBoxes.emplace_back (box);
    }
    return box;
}

void CorradoEditor::dismissLaunched()
{
    // One of this window's menus is open only while its answer is outstanding; closing it
    // answers nobody (the answer checks for the window).
    if (openMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();
    openMenus = 0;

    // What a call-out shows goes now; the boxes end their modal state and are deleted by
    // the framework later, their callbacks finding the window gone.
    for (auto& held : openedCallouts)
        if (auto* holder = dynamic_cast<CalloutHolder*> (held.getComponent()))
            holder->content.reset();
    openedCallouts.clear();
    for (auto& box : openedBoxes)
        close (box.getComponent());
    openedBoxes.clear();
}
