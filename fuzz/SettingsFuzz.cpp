// Reads any input as the settings file and every key of it as its readers do.
#include "FuzzHome.h"
#include "processor/SettingsFile.h"
#include "processor/SoundFolders.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzhome::folder();
    const auto file = tvlsettings::file();
    if (! fuzzhome::writeInput (file, data, size))
        return 0;
    // Copies of unreadable files are kept beside it: keep the folder small.
    for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable"))
        f.deleteFile();

    auto options = tvlsettings::options();
    options.doNotSave = true;
    tvlsettings::SettingsFile settings (file, options);
    const auto pads = tvlsettings::readPadSettings (settings);
    const auto map = tvlsettings::parseMidiMap (settings.getValue ("midiMap"),
                                                [] (const juce::String& id) { return id.length() % 2 == 0; });
    volatile double sink = pads.key + pads.volumeDb + pads.lowCutHz + pads.highCutHz + (double) map.size()
                         + tvlsettings::skin (settings) + (tvlsettings::litKeys (settings) ? 1 : 0)
                         + tvlsettings::favourites (settings).size() + soundfolders::getSoundFolders (settings).size();
    (void) sink;
    return 0;
}
