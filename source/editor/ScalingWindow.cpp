// The Standalone app's window: scaling, placement and the keys.
#include "editor/ScalingWindow.h"

#if JucePlugin_Build_Standalone

 #include "editor/CorradoEditor.h"
 #include "editor/WindowPlacement.h"

 #include <cmath>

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
    setConstrainer (&sizeRule);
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

juce::AudioProcessorEditor* ScalingWindow::editor() const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

juce::BorderSize<int> ScalingWindow::aroundEditor()
{
    auto around = getContentComponentBorder();
    if (auto* peer = getPeer())
        if (const auto native = peer->getFrameSizeIfPresent())
            around = around.addedTo (*native);
    return around;
}

void ScalingWindow::followEditorResizable()
{
    if (auto* shown = editor(); shown != nullptr && shown->isResizable() != isResizable())
        setResizable (shown->isResizable(), false);
}

void ScalingWindow::SizeRule::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                           const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                           bool stretchingBottom, bool stretchingRight)
{
    auto* editor = window.editor();
    auto* rule = editor != nullptr ? editor->getConstrainer() : nullptr;
    const auto transform = editor != nullptr ? editor->getTransform() : juce::AffineTransform();
    const double scale = transform.mat00;
    if (rule == nullptr || ! (scale > 0.0))
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                 stretchingBottom, stretchingRight);
        return;
    }
    const auto around = window.aroundEditor();
    const auto requested = bounds;
    const auto inside = around.subtractedFrom (bounds);
    const auto before = around.subtractedFrom (previous);
    const auto units = [scale] (int pixels) { return juce::roundToInt (pixels / scale); };

    // In the editor's units, measured from the inside's top-left corner before the change,
    // where the editor is.
    auto wanted = juce::Rectangle<int>::leftTopRightBottom (units (inside.getX() - before.getX()),
                                                            units (inside.getY() - before.getY()),
                                                            units (inside.getRight() - before.getX()),
                                                            units (inside.getBottom() - before.getY()));
    rule->checkBounds (wanted, editor->getLocalBounds(), {}, stretchingTop, stretchingLeft, stretchingBottom,
                       stretchingRight);

    // Back to the window: the editor as drawn, and around it what does not scale.
    const auto drawn = juce::Rectangle<int> (wanted.getWidth(), wanted.getHeight()).transformedBy (transform);
    bounds = around.addedTo (drawn.withPosition (inside.getPosition()));
    bounds.setPosition (requested.getPosition());
    // The edges not dragged stay where they were.
    if (stretchingTop && ! stretchingBottom)
        bounds = bounds.withBottomY (previous.getBottom());
    if (! stretchingTop && stretchingBottom)
        bounds = bounds.withY (previous.getY());
    if (stretchingLeft && ! stretchingRight)
        bounds = bounds.withRightX (previous.getRight());
    if (! stretchingLeft && stretchingRight)
        bounds = bounds.withX (previous.getX());
}

void ScalingWindow::fitToDisplay()
{
    auto* shown = editor();
    auto* content = getContentComponent();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    if (fitting || shown == nullptr || content == nullptr || display == nullptr)
        return;
    const juce::ScopedValueSetter<bool> once (fitting, true);
    // What the window holds beside the editor (title bar, borders) keeps its size.
    const auto drawn = content->getLocalArea (shown, shown->getLocalBounds());
    auto frame = juce::BorderSize<int>();
    if (auto* peer = getPeer())
        if (const auto native = peer->getFrameSizeIfPresent())
            frame = *native;
    const int frameWidth = getWidth() - drawn.getWidth() + frame.getLeftAndRight();
    const int frameHeight = getHeight() - drawn.getHeight() + frame.getTopAndBottom();
    const int roomWidth = display->userArea.getWidth() - frameWidth;
    const int roomHeight = display->userArea.getHeight() - frameHeight;

    // An editor that can be resized (the panel) and is larger than the display is made
    // smaller within its own limits and drawn at 1:1, so that the window still follows a
    // drag of its corner; only what cannot be made small enough is drawn smaller.
    auto* rule = shown->getConstrainer();
    if (shown->isResizable() && rule != nullptr && (shown->getWidth() > roomWidth || shown->getHeight() > roomHeight))
    {
        juce::ComponentBoundsConstrainer fits;
        fits.setSizeLimits (rule->getMinimumWidth(), rule->getMinimumHeight(),
                            juce::jmax (rule->getMinimumWidth(), juce::jmin (rule->getMaximumWidth(), roomWidth)),
                            juce::jmax (rule->getMinimumHeight(), juce::jmin (rule->getMaximumHeight(), roomHeight)));
        fits.setFixedAspectRatio (rule->getFixedAspectRatio());
        auto size = shown->getLocalBounds().withSize (juce::jmin (shown->getWidth(), roomWidth),
                                                      juce::jmin (shown->getHeight(), roomHeight));
        fits.checkBounds (size, shown->getLocalBounds(), {}, false, false, true, true);
        if (std::abs (shown->getTransform().mat00 - 1.0f) > 0.0005f)
            shown->setScaleFactor (1.0f);
        shown->setSize (size.getWidth(), size.getHeight());
    }

    const float scale = windowplacement::scaleToFit (display->userArea, shown->getWidth(), shown->getHeight(),
                                                     frameWidth, frameHeight);
    // The editor's transform is the plain scale it was last given.
    if (std::abs (scale - shown->getTransform().mat00) > 0.0005f)
        shown->setScaleFactor (scale);
}

void ScalingWindow::resized()
{
    juce::StandaloneFilterWindow::resized();
    followEditorResizable();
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

void ScalingWindow::closeButtonPressed()
{
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
    {
        juce::StandaloneFilterWindow::closeButtonPressed();
        return;
    }
    // Later, as the framework's quit is: the quit deletes this window, whose button is
    // still on the stack here.
    juce::MessageManager::callAsync ([]
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void ScalingWindow::activeWindowStatusChanged()
{
    juce::StandaloneFilterWindow::activeWindowStatusChanged();
    // The desktop hands the window the keys back (after another window, a notice): they
    // go to the keyboard where the framework would give them to the first button. The
    // framework may hear late that the desktop made another window active, so the window
    // asks nothing of the desktop here: it would take the focus back from where the player
    // went.
    if (isActiveWindow())
        keysToKeyboard();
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
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        toFront (true);
    keysToKeyboard();
}

void ScalingWindow::keysToKeyboard()
{
    auto* processor = getAudioProcessor();
    auto* editor = dynamic_cast<CorradoEditor*> (processor != nullptr ? processor->getActiveEditor() : nullptr);
    auto* peer = getPeer();
    if (editor == nullptr || peer == nullptr || ! peer->isFocused())
        return;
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
