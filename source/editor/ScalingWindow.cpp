// The Standalone app's window: scaling, placement and the keys.
#include "editor/ScalingWindow.h"

#if JucePlugin_Build_Standalone

 #include "editor/CorradoEditor.h"
 #include "editor/WindowPlacement.h"

namespace
{
// The keys under which the framework's window keeps its position between runs.
constexpr const char* storedX = "windowX";
constexpr const char* storedY = "windowY";
} // namespace

ScalingWindow::ScalingWindow (const juce::String& title, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title,
                                    juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                    settings, false)
{
    // The title bar's Options button would take the keys from the keyboard with the click
    // that opens its menu, and hold them once the menu closed, where they play nothing.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setWantsKeyboardFocus (false);
            button->setMouseClickGrabsKeyboardFocus (false);
        }
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

ScalingWindow::~ScalingWindow() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

void ScalingWindow::open()
{
    // The framework's own choice centres the window on the main display even when that
    // puts its title bar above the screen (a 904-pixel window on a 768-pixel screen),
    // where it cannot be dragged back.
    std::optional<juce::Point<int>> stored;
    auto* settings = pluginHolder != nullptr ? pluginHolder->settings.get() : nullptr;
    if (settings != nullptr && settings->containsKey (storedX) && settings->containsKey (storedY))
        stored = juce::Point<int> (settings->getIntValue (storedX), settings->getIntValue (storedY));

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    std::vector<juce::Rectangle<int>> areas;
    int mainIndex = 0;
    for (const auto& display : displays.displays)
    {
        if (display.isMain)
            mainIndex = (int) areas.size();
        areas.push_back (display.userArea);
    }
    setBounds (windowplacement::place (getWidth(), getHeight(), stored, areas, mainIndex));
    // Scaled for the display it opens on, then placed again at its new size.
    fitToDisplay();
    setBounds (windowplacement::place (getWidth(), getHeight(), stored, areas, mainIndex));
    // A window that opens without the keys leaves them wherever the desktop had them.
    // The desktop shows it on a later message, and only then can it take them.
    keysOnceShown = true;
    setVisible (true);
    takeKeys();
}

void ScalingWindow::fitToDisplay()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
    auto* content = getContentComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    if (fitting || editor == nullptr || content == nullptr || display == nullptr)
        return;
    const juce::ScopedValueSetter<bool> once (fitting, true);
    // What the window holds beside the editor (title bar, borders) keeps its size.
    const auto shown = content->getLocalArea (editor, editor->getLocalBounds());
    auto frame = juce::BorderSize<int>();
    if (auto* peer = getPeer())
        if (const auto native = peer->getFrameSizeIfPresent())
            frame = *native;
    const int frameWidth = getWidth() - shown.getWidth() + frame.getLeftAndRight();
    const int frameHeight = getHeight() - shown.getHeight() + frame.getTopAndBottom();
    const float scale = windowplacement::scaleToFit (display->userArea, editor->getWidth(), editor->getHeight(),
                                                     frameWidth, frameHeight);
    // The editor's transform is the plain scale it was last given.
    if (std::abs (scale - editor->getTransform().mat00) > 0.0005f)
        editor->setScaleFactor (scale);
}

void ScalingWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    fitToDisplay();
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        if (! display->userArea.contains (getScreenBounds()))
            setTopLeftPosition (windowplacement::place (getWidth(), getHeight(), getPosition(), { display->userArea }, 0)
                                    .getPosition());
}

void ScalingWindow::moved()
{
    juce::StandaloneFilterWindow::moved();
    fitToDisplay();
}

void ScalingWindow::activeWindowStatusChanged()
{
    juce::StandaloneFilterWindow::activeWindowStatusChanged();
    // The desktop hands the window the keys back (after another window, a notice): they
    // go to the keyboard where the framework would give them to the first button.
    if (isActiveWindow())
        takeKeys();
}

void ScalingWindow::focusGained (FocusChangeType cause)
{
    juce::StandaloneFilterWindow::focusGained (cause);
    if (hasKeyboardFocus (false))
        takeKeys();
}

void ScalingWindow::broughtToFront()
{
    juce::StandaloneFilterWindow::broughtToFront();
    if (std::exchange (keysOnceShown, false))
        takeKeys();
}

void ScalingWindow::takeKeys()
{
    if (! isShowing() || isMinimised())
        return;
    auto* processor = getAudioProcessor();
    auto* editor = dynamic_cast<CorradoEditor*> (processor != nullptr ? processor->getActiveEditor() : nullptr);
    if (editor == nullptr)
        return;
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        toFront (true);
    if (! editor->hasKeyboardFocus (true) && editor->keyboard.isShowing())
        editor->keyboard.grabKeyboardFocus();
}

void ScalingWindow::globalFocusChanged (juce::Component* focused)
{
    if (focused != nullptr)
    {
        auto* top = focused->getTopLevelComponent();
        keysInOtherWindow = top != this ? top : nullptr;
        keysWereInOtherWindow = top != this;
        return;
    }
    // Nothing has the keys. When the window that had them was one of the app's own and is
    // gone, they come back; when they left from this window, another program has them.
    if (keysWereInOtherWindow && (keysInOtherWindow == nullptr || ! keysInOtherWindow->isShowing())
        && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
    {
        keysWereInOtherWindow = false;
        takeKeys();
    }
}

#endif
