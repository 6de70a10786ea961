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
        window = std::make_unique<juce::StandaloneFilterWindow> (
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
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

#endif
