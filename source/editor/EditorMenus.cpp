// The program, store and settings menus and the popups the window's keys open (the menus'
// own slice).
#include "editor/CorradoEditor.h"

#include "editor/popups/AboutPopup.h"
#include "editor/popups/ControllersPopup.h"
#include "editor/popups/EffectsPopup.h"
#include "editor/popups/ProgramMenu.h"
#include "editor/popups/SettingsMenu.h"
#include "editor/popups/SongListPopup.h"
#include "editor/popups/StoreMenu.h"
#include "processor/ProgramStore.h"
#include "processor/PluginProcessor.h"

namespace
{
using Safe = juce::Component::SafePointer<CorradoEditor>;

MenuContext menuContext (CorradoEditor& editor);

void openSongList (CorradoEditor& editor)
{
    auto popup = std::make_unique<SongListPopup> (editor.processorRef);
    popup->setLookAndFeel (&editor.lookAndFeel);
    popup->seams = menuContext (editor).seams;
    // Where the program menu opens: the program display of the panel, or the program key.
    const int w = editor.getWidth();
    const auto area = editor.panel != nullptr ? juce::Rectangle<int> (w / 2 - 40, juce::roundToInt (w * 60 / 1600.0), 80, 20)
                                              : editor.programButton.getBounds();
    editor.launchCallout (std::move (popup), area);
}

// What the menus' handlers reach: boxes and name entries go through the window, so they
// are closed with it and their answers dropped once it is gone.
MenuContext menuContext (CorradoEditor& editor)
{
    MenuContext context;
    context.processor = &editor.processorRef;
    context.window = &editor;
    context.seams = editor.seams;
    const Safe safe (&editor);
    context.seams.showMessageBox = [safe] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        // A box that names no component of its own opens over the window.
        if (safe != nullptr)
            safe->launchMessageBox (options.getAssociatedComponent() != nullptr ? options
                                                                                : options.withAssociatedComponent (safe.getComponent()),
                                    std::move (done));
    };
    context.seams.askName = [safe] (const juce::String& title, const juce::String& text, juce::Component*, std::function<void (const juce::String&)> done)
    {
        if (safe != nullptr)
            safe->launchAskName (title, text, std::move (done));
    };
    context.openSongList = [safe]
    {
        if (safe != nullptr)
            openSongList (*safe);
    };
    return context;
}

juce::uint32 now (const CorradoEditor& editor)
{
    return editor.seams.now ? editor.seams.now() : juce::Time::getMillisecondCounter();
}
} // namespace

void CorradoEditor::showProgramMenu (juce::Rectangle<int> screenArea)
{
    const auto state = readProgramMenuState (processorRef, now (*this));
    launchMenu (buildProgramMenu (state), juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                [this, capture = captureProgramMenu (state)] (int id)
    {
        handleProgramMenuResult (id, capture, menuContext (*this));
    });
}

void CorradoEditor::showStoreMenu (juce::Rectangle<int> screenArea)
{
    auto names = ProgramStore::names();
    launchMenu (buildStoreMenu (processorRef.currentLocation, names), juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                [this, names] (int id) { handleStoreResult (id, names, menuContext (*this)); });
}

void CorradoEditor::showFoldersMenu (juce::Component* attachTo)
{
    auto built = std::make_shared<SettingsMenu> (buildSettingsMenu (processorRef, *this, attachTo));
    auto options = juce::PopupMenu::Options();
    if (attachTo != nullptr)
        options = options.withTargetComponent (attachTo);
    launchMenu (built->menu, options, [this, built] (int id)
    {
        SettingsMenuHooks hooks;
        hooks.showAbout = [this] (juce::Rectangle<int> area) { showAbout (area); };
        hooks.chooseSoundFolder = [this] { chooseSoundFolder(); };
        hooks.refreshSoundScreens = [this]
        {
            pianoScreen.refresh (true);
            synthScreen.refresh (true);
        };
        hooks.setLitKeys = [this] (bool on)
        {
            keyboard.litKeys = on;
            keyboard.repaint();
        };
        handleSettingsMenuResult (id, *built, processorRef, menuContext (*this).seams, hooks);
    });
}

void CorradoEditor::showAbout (juce::Rectangle<int> editorArea)
{
    auto about = std::make_unique<AboutPopup> (processorRef.wrapperType);
    about->seams = seams;
    about->setLookAndFeel (&lookAndFeel);
    launchCallout (std::move (about), editorArea);
}

void CorradoEditor::showSynthControllers (juce::Rectangle<int> editorArea)
{
    auto popup = std::make_unique<ControllersPopup> (processorRef);
    popup->setLookAndFeel (&lookAndFeel);
    launchCallout (std::move (popup), editorArea);
}

void CorradoEditor::showEffects()
{
    // The popup lives inside this window's call-out and goes with the window.
    auto popup = std::make_unique<EffectsPopup> (processorRef, [this] (int set)
    {
        processorRef.fxFocus.exchange (juce::jlimit (0, 3, set));
        refocusControls (3);
    });
    popup->setLookAndFeel (&lookAndFeel);
    launchCallout (std::move (popup), effectsButton.getBounds());
}

void CorradoEditor::stepProgram (int direction)
{
    ::stepProgram (processorRef, direction);
}
