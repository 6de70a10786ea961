// The Standalone app: its settings file and window, and quitting with boxes open.
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

 #include "editor/ScalingWindow.h"
 #include "editor/StandaloneSettings.h"

namespace
{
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
        window = std::make_unique<ScalingWindow> (getApplicationName(), settings.get());
        window->open();
    }

    void shutdown() override
    {
        window = nullptr;
        // Told already when the quit was asked for; here there is no one left to tell.
        if (settings != nullptr && standalonesettings::flushAtQuit (*settings).isNotEmpty())
            juce::Logger::writeToLog ("Tavolin: " + settings->getFile().getFullPathName() + " could not be written");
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
        else if (notSavedShown || window == nullptr)
        {
            quit();
        }
        else
        {
            // The window writes its place and the audio set-up as it closes; then what the
            // file holds is written, waiting a bounded time for another process's save.
            window = nullptr;
            const auto notice = settings != nullptr ? standalonesettings::flushAtQuit (*settings) : juce::String();
            if (notice.isEmpty())
            {
                quit();
                return;
            }
            notSavedShown = true;
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::WarningIcon)
                                              .withTitle ("Settings not saved")
                                              .withMessage (notice)
                                              .withButton ("Quit"),
                                          [] (int)
                                          {
                                              if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                  app->quit();
                                          });
        }
    }

private:
    std::unique_ptr<tvlsettings::SettingsFile> settings; // outlives the window, which writes into it
    std::unique_ptr<ScalingWindow> window;
    bool notSavedShown = false; // the box that the settings could not be written is up
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }

#endif
