// Two processes saving one settings file at the same moment.
#include "support/SavingRace.h"

#include "support/InChild.h"

namespace testsupport
{
namespace
{
juce::String keyOf (int process, int save) { return "p" + juce::String (process) + "-" + juce::String (save); }
} // namespace

RaceFigures raceTwoSavers (const juce::File& file, juce::PropertiesFile::Options options, unreadablefiles::Kind kind,
                           int saves, const juce::File& secondName)
{
    options.millisecondsBeforeSaving = -1;
    // The bounds only catch a child that hangs: how long the saves take on a loaded
    // machine is not what is counted.
    constexpr int kHangMs = 10 * 60 * 1000;
    const auto texts = inChildrenAtOnce (2, [&] (int process) -> std::string {
        tvlsettings::SettingsFile settings (process == 1 && secondName != juce::File() ? secondName : file, options, kind);
        int saved = 0;
        for (int n = 0; n < saves; ++n)
        {
            tvlsettings::update (settings, [&] (juce::PropertySet& s) { s.setValue (keyOf (process, n), n); });
            // Each save is waited for, so that the two processes' saves meet one by one;
            // one still queued behind the other process is written before it counts.
            if (settings.waitForWriter (kHangMs) && ! settings.needsToBeSaved())
                ++saved;
        }
        if (! settings.flush (kHangMs))
            return "child: the queued saves were not written";
        return std::to_string (saved);
    }, kHangMs);

    RaceFigures figures;
    figures.written = 2 * saves;
    for (const auto& text : texts)
    {
        if (text.rfind ("child:", 0) == 0)
            figures.failure += text + "; ";
        else
            figures.saved += std::stoi (text);
    }
    const tvlsettings::SettingsFile after (file, options, kind);
    for (int process = 0; process < 2; ++process)
        for (int n = 0; n < saves; ++n)
            if (after.getValue (keyOf (process, n)) == juce::String (n))
                ++figures.kept;
    return figures;
}
} // namespace testsupport
