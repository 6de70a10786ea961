// Draws the window and its parts into PNG files, one per scene and skin, without
// showing anything on the desktop.
#include "Scenes.h"

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/look/SkinPalettes.h"
#include "processor/PluginProcessor.h"
#include "processor/SettingsFile.h"
#include "support/ComponentImage.h"
#include "support/TempHome.h"

#include <cstdio>

namespace
{
// The default folder is a string literal joined in at compile time, so the format string's %s
// takes it as its only argument.
void usage()
{
    std::printf ("tavolin_snapshot [--scene NAME]... [--skin 0|1|2|all] [--size WxH] [--out FOLDER] [--list]\n"
                 "  Writes NAME-SKIN.png for every chosen scene and skin (default: all of both)\n"
                 "  into FOLDER (default: %s).\n",
                 TAVOLIN_SNAPSHOT_DEFAULT_OUT);
}

// The skin indexes skins::names unchecked, so it has to lie in 0 to skins::count - 1; main clamps
// or counts every value it passes. A name such as "Two Words" becomes "two-words".
juce::String fileStem (int skin)
{
    return juce::String (skins::names[skin]).toLowerCase().replaceCharacter (' ', '-');
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE is shut down last, after every component and processor made
    // below.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray wantedScenes;
    juce::Array<int> wantedSkins;
    snapshot::Options size;
    juce::File out (TAVOLIN_SNAPSHOT_DEFAULT_OUT);
    bool list = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        // An option that needs a value but comes last fails its hasValue test and drops through to
        // the usage text with exit code 2.
        if (arg == "--scene" && hasValue)
            wantedScenes.add (argv[++i]);
        else if (arg == "--skin" && hasValue)
        {
            const juce::String v (argv[++i]);
            // An empty list stands for every skin, so "all" also discards the numbers given before
            // it.
            if (v == "all")
                wantedSkins.clear();
            else
                wantedSkins.add (juce::jlimit (0, skins::count - 1, v.getIntValue()));
        }
        else if (arg == "--size" && hasValue)
        {
            const juce::String v (argv[++i]);
            // "800x600" gives 800 and 600. Without an x the height reads as 0, and the size is
            // then not applied to the component.
            size.width = v.upToFirstOccurrenceOf ("x", false, true).getIntValue();
            size.height = v.fromFirstOccurrenceOf ("x", false, true).getIntValue();
        }
        else if (arg == "--out" && hasValue)
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--list")
            list = true;
        else
        {
            usage();
            return arg == "--help" ? 0 : 2;
        }
    }

    if (list)
    {
        for (const auto& scene : snapshot::scenes())
            std::printf ("%-24s %s\n", scene.name.toRawUTF8(), scene.about.toRawUTF8());
        return 0;
    }
    if (wantedSkins.isEmpty())
        for (int s = 0; s < skins::count; ++s)
            wantedSkins.add (s);
    // All names are checked before the first drawing, so a mistyped one ends the run with no PNG
    // written. The match is exact, including case.
    for (const auto& name : wantedScenes)
    {
        bool known = false;
        for (const auto& scene : snapshot::scenes())
            known = known || scene.name == name;
        if (! known)
        {
            std::fprintf (stderr, "no scene named %s (see --list)\n", name.toRawUTF8());
            return 2;
        }
    }

    // Everything the processor writes goes to a folder of its own, removed at the end.
    testsupport::TempHome home;
    int failures = 0;
    for (const auto& scene : snapshot::scenes())
    {
        if (! wantedScenes.isEmpty() && ! wantedScenes.contains (scene.name))
            continue;
        for (const int skin : wantedSkins)
        {
            // Scenes change their processor (transpose, focus, parameters), so each picture starts
            // from a new one.
            auto processor = std::make_unique<CorradoProcessor>();
            if (processor->settings != nullptr)
                tvlsettings::setSkin (*processor->settings, skin);
            // The skin is static state that scenes read while they build, for example for the
            // accent colour, so it is set before build.
            CorradoLookAndFeel::setSkin (skin);

            snapshot::Options options = size;
            options.skin = skin;
            auto component = scene.build (*processor, options);
            // A scene returns null when it can't be drawn here, such as a menu without a display.
            // That counts as skipped, not as a failure.
            if (component == nullptr)
                continue;
            if (options.width > 0 && options.height > 0)
                component->setSize (options.width, options.height);

            const auto file = out.getChildFile (scene.name + "-" + fileStem (skin) + ".png");
            const bool written = testsupport::writePng (testsupport::renderComponent (*component), file);
            std::printf ("%s %s\n", written ? "wrote" : "could not write", file.getFullPathName().toRawUTF8());
            failures += written ? 0 : 1;
            // The component may refer to the processor, so it is destroyed first.
            component.reset();
        }
    }
    // Exit codes: 0 when every write succeeded, 1 when at least one PNG failed, 2 for bad
    // arguments.
    return failures == 0 ? 0 : 1;
}
