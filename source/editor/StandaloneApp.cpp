// The Standalone app: the framework's plug-in window and audio set-up, opened where the
// whole window can be reached on the displays.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

 #include <juce_audio_utils/juce_audio_utils.h>
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

 #include "editor/StandaloneSettings.h"
 #include "editor/WindowPlacement.h"

namespace
{
// The keys under which the framework's window keeps its position between runs.
constexpr const char* storedX = "windowX";
constexpr const char* storedY = "windowY";

// The framework's plug-in window, drawing the editor at a smaller scale where the whole
// window would not fit the display it is on (a laptop screen), and at 1:1 where it does.
// In a host the plug-in is never scaled here: the host's own scaling stays in charge.
class ScalingWindow : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void fitToDisplay()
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

    // The editor changes its size with the skin; the window may move to another display.
    // A window that grew past the edge of its display comes back onto it.
    void resized() override
    {
        juce::StandaloneFilterWindow::resized();
        fitToDisplay();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            if (! display->userArea.contains (getScreenBounds()))
                setTopLeftPosition (windowplacement::place (getWidth(), getHeight(), getPosition(), { display->userArea }, 0)
                                        .getPosition());
    }

    void moved() override
    {
        juce::StandaloneFilterWindow::moved();
        fitToDisplay();
    }

private:
    bool fitting = false;
};

class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The framework's own properties file would replace a link there with a file, and
        // a damaged file with defaults, unasked and uncopied.
        settings = standalonesettings::open (getApplicationName());
        window = std::make_unique<ScalingWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);

        // The framework's own choice centres the window on the main display even when
        // that puts its title bar above the screen (a 904-pixel window on a 768-pixel
        // screen), where it cannot be dragged back.
        std::optional<juce::Point<int>> stored;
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
        window->setBounds (windowplacement::place (window->getWidth(), window->getHeight(), stored, areas, mainIndex));
        // Scaled for the display it opens on, then placed again at its new size.
        window->fitToDisplay();
        window->setBounds (windowplacement::place (window->getWidth(), window->getHeight(), stored, areas, mainIndex));
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // Open boxes are closed first; the quit is asked again once they are gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<tvlsettings::SettingsFile> settings; // outlives the window, which writes into it
    std::unique_ptr<ScalingWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

#endif
