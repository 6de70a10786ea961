// The Standalone app's window: the framework's plug-in window, scaled to fit its display,
// opened where it can be reached, and holding the computer keys for the on-screen keyboard.
#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#if JucePlugin_Build_Standalone

 #include <juce_audio_utils/juce_audio_utils.h>
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

// Draws the editor at a smaller scale where the whole window would not fit the display it
// is on (a laptop screen), and at 1:1 where it does; the panel, which can be resized, is made
// smaller instead. The window can be resized exactly when the editor can, whichever skin it
// opened in. In a host the plug-in is never scaled here: the host's own scaling stays in
// charge. Message thread only.
class ScalingWindow : public juce::StandaloneFilterWindow,
                      private juce::FocusChangeListener
{
public:
    // The framework's window over the given settings (not owned: they outlive the window).
    ScalingWindow (const juce::String& title, juce::PropertySet* settings);
    ~ScalingWindow() override;

    // Placed at the stored position where that can be reached, else on the main display,
    // scaled for that display, shown, and given the keys.
    void open();

    // The editor drawn at the largest scale up to 1:1 at which the window fits its display;
    // an editor that can be resized is first made smaller within its own limits instead.
    void fitToDisplay();

    // The editor changes its size with the skin; the window may move to another display.
    // A window that grew past the edge of its display comes back onto it.
    void resized() override;
    void moved() override;
    void activeWindowStatusChanged() override;
    // Quits as the system's own request to quit does (the app writes its settings and tells
    // what it could not write); the framework's own button would quit without either.
    void closeButtonPressed() override;
    // The framework gives the window itself the keys when the desktop focuses it and no
    // control of it had them; there they play nothing, so they go on to the keyboard.
    void focusGained (FocusChangeType cause) override;
    // The desktop shows the window (the first time, once it can take the keys).
    void broughtToFront() override;

    // The window becomes the desktop's focused one, and the on-screen keyboard takes the
    // keys unless a control of the editor already holds them. A window that is not shown,
    // or minimised, is left alone.
    void takeKeys();

private:
    // While the window holds the desktop's focus, the on-screen keyboard takes the keys
    // unless a control of the editor already holds them; nothing is asked of the desktop.
    void keysToKeyboard();

    // The window's size rule: the editor's own limits and aspect, applied in the editor's
    // units at the scale it is drawn at. (The framework's rule applies them to the window's
    // pixels, which turns a scaled flat window into the flat editor's size at 1:1.)
    struct SizeRule : juce::ComponentBoundsConstrainer
    {
        explicit SizeRule (ScalingWindow& w) : window (w) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight) override;
        ScalingWindow& window;
    };

    juce::AudioProcessorEditor* editor() const;
    // What lies between the window's outer edge and the editor: the desktop's frame, the
    // title bar and borders. (The framework's notice of a feedback loop, which would sit
    // above the editor, never shows for an instrument without inputs.)
    juce::BorderSize<int> aroundEditor();
    // A window of fixed size offers no border to drag; the panel's does. The framework
    // decides this once, for the skin the window opened in.
    void followEditorResizable();

    // A notice or popup the app opened had the keys and has closed: they come back here,
    // where the desktop would otherwise leave them with no window.
    void globalFocusChanged (juce::Component* focused) override;

    SizeRule sizeRule { *this };
    bool fitting = false;
    bool keysOnceShown = false; // open() asked for the keys before the desktop showed the window
    // The app's other window (a notice, a popup) that last had the keys, while it exists.
    juce::Component::SafePointer<juce::Component> keysInOtherWindow;
    bool keysWereInOtherWindow = false;
};

#endif
