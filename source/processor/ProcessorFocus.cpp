// Helpers the user interface binds through: the id a control edits now, whether a
// layer is on, tap tempo, favourites and the user data folder.
#include "processor/PluginProcessor.h"

#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"

#include <cmath>

int CorradoProcessor::layeredSection (const juce::String& baseId)
{
    // Built on first use, never changed afterwards (thread-safe static init).
    static const juce::StringArray effectIds { "mod1On", "mod1Type", "mod1Rate", "mod1Amt", "mod1Sync", "mod1Div",
                                               "mod2On", "mod2Type", "mod2Rate", "mod2Amt", "dlyOn", "dlyTime",
                                               "dlyFb", "dlyMix", "dlyPing", "dlySync", "dlyDiv", "compOn",
                                               "compAmt", "compFast", "bass", "mid", "treble", "ampType",
                                               "ampDrive" };
    static const juce::StringArray pianoIds { "pianoLayer", "pianoVol", "pianoZone", "pianoOct", "touch",
                                              "dynamics", "keyoff", "softrel", "tune", "pianoTimbre", "dynComp",
                                              "pianoUnison", "stringRes", "stringResLvl", "pedalNoise" };
    static const juce::StringArray organIds { "organLayer", "organVol", "organZone", "organOct", "organModel",
                                              "db1", "db2", "db3", "db4", "db5", "db6", "db7", "db8", "db9",
                                              "percOn", "perc3rd", "percFast", "percSoft", "vibOn", "vibType",
                                              "organSus", "click" };
    static const juce::StringArray synthIds { "synthLayer", "synthVol", "synthZone", "synthOct", "wave", "shape",
                                              "unison", "voiceMode", "glide", "filtType", "cutoff", "reso", "fEnv",
                                              "fTrack", "fVel", "fA", "fD", "fS", "fR", "aA", "aD", "aS", "aR",
                                              "aVel", "lfoWave", "lfoRate", "lfoPitch", "lfoFilter", "lfoSync",
                                              "lfoDiv", "arpOn", "arpMode", "arpRange", "arpRate", "wheelVib",
                                              "wheelFilter", "atVib", "atFilter" };
    if (effectIds.contains (baseId))
        return 3;
    if (pianoIds.contains (baseId))
        return 1;
    if (organIds.contains (baseId))
        return 0;
    if (synthIds.contains (baseId))
        return 2;
    return -1;
}

juce::String CorradoProcessor::focusedId (const juce::String& baseId) const
{
    const int section = layeredSection (baseId);
    if (section == 3)
    {
        int set = 0;
        switch (fxFocus.load())
        {
            case 1: set = 1; break;
            case 2: set = focusedLayer[1].load() + 2; break;
            case 3: set = focusedLayer[2].load() + 4; break;
            default: break;
        }
        return baseId + fxSuffix (juce::jlimit (0, 6, set));
    }
    if (section < 0)
        return baseId;
    const int layer = focusedLayer[section].load();
    if (layer <= 0)
        return baseId;
    return baseId + (layer == 1 ? "_B" : "_C");
}

juce::String CorradoProcessor::layerSwitchId (int section, int layer)
{
    static const char* const switches[] = { "organLayer", "pianoLayer", "synthLayer" };
    juce::String id (switches[juce::jlimit (0, 2, section)]);
    if (layer == 1)
        id << "_B";
    else if (layer > 1)
        id << "_C";
    return id;
}

bool CorradoProcessor::isLayerOn (int section, int layer) const
{
    // The value the user set, without morphs.
    const auto* raw = apvts.getRawParameterValue (layerSwitchId (section, layer));
    return raw != nullptr && raw->load() > 0.5f;
}

void CorradoProcessor::tapTempo()
{
    tapTempoAt (juce::Time::getMillisecondCounterHiRes());
}

void CorradoProcessor::tapTempoAt (double t)
{
    // A pause of more than 2 s starts a new measurement.
    if (! tapTimes.isEmpty() && t - tapTimes.getLast() > 2000.0)
    {
        tapTimes.clear();
        tapTimes.minimiseStorageOverheads();
    }
    tapTimes.add (t);
    while (tapTimes.size() > 5)
        tapTimes.remove (0);
    if (tapTimes.size() < 2)
        return;

    const double meanMs = (tapTimes.getLast() - tapTimes.getFirst()) / (tapTimes.size() - 1);
    // Two taps in one millisecond give an infinite tempo, which clamps to the top.
    const double bpm = meanMs > 0.0 ? juce::jlimit (40.0, 240.0, 60000.0 / meanMs) : 240.0;
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (apvts.getParameter ("arpTempo")))
        p->setValueNotifyingHost (p->convertTo0to1 ((float) bpm));
}

juce::StringArray CorradoProcessor::getFavourites() const
{
    if (settings == nullptr)
        return {};
    return tvlsettings::favourites (*settings);
}

juce::File CorradoProcessor::dataFolder()
{
    return tvlpaths::dataFolder();
}
