// The processor's construction, pointer tables, layer chains and destruction.
#include "processor/PluginProcessor.h"

#include "engines/dsp/Shortcuts.h"
#include "processor/SettingsFile.h"
#include "processor/UserFolder.h"

namespace
{
// A second-order coefficient object that passes the signal unchanged. Every filter of
// the audio path starts with one, so that later in-place coefficient changes keep
// the order and a filter's state never has to be re-sized on the audio thread.
juce::dsp::IIR::Coefficients<float>::Ptr passThrough()
{
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

const char* const fxIds[] = { "mod1On", "mod1Type", "mod1Rate", "mod1Amt", "mod1Sync", "mod1Div", "mod2On",
                              "mod2Type", "mod2Rate", "mod2Amt", "dlyOn", "dlyTime", "dlyFb", "dlyMix",
                              "dlyPing", "dlySync", "dlyDiv", "compOn", "compAmt", "compFast", "bass",
                              "mid", "treble", "ampType", "ampDrive" };
const char* const globalIds[] = { "revType", "revTone", "revOn", "followHost", "mod1Sync", "mod1Div", "dlySync",
                                  "dlyDiv", "bass", "mid", "treble", "revmix", "revsize", "volume", "pianoOn",
                                  "organOn", "synthOn", "rotOn", "rotFast", "rotDrive", "split", "arpTempo",
                                  "mod1On", "mod1Type", "mod1Rate", "mod1Amt", "mod2On", "mod2Type",
                                  "mod2Rate", "mod2Amt", "dlyOn", "dlyTime", "dlyFb", "dlyMix", "dlyPing",
                                  "compOn", "compAmt", "compFast" };
const char* const pianoIds[] = { "pianoLayer", "pianoVol", "pianoZone", "pianoOct", "touch", "dynamics",
                                 "keyoff", "softrel", "tune", "pianoTimbre", "dynComp", "pianoUnison",
                                 "stringRes", "stringResLvl", "pedalNoise" };
const char* const organIds[] = { "organLayer", "organVol", "organZone", "organOct", "organModel", "percOn",
                                 "perc3rd", "percFast", "percSoft", "vibOn", "vibType", "organSus", "click",
                                 "db1", "db2", "db3", "db4", "db5", "db6", "db7", "db8", "db9" };
const char* const synthIds[] = { "synthLayer", "synthVol", "synthZone", "synthOct", "wave", "shape", "unison",
                                 "voiceMode", "glide", "filtType", "cutoff", "reso", "fEnv", "fTrack", "fVel",
                                 "fA", "fD", "fS", "fR", "aA", "aD", "aS", "aR", "aVel", "lfoWave", "lfoRate",
                                 "lfoPitch", "lfoFilter", "lfoSync", "lfoDiv", "arpOn", "arpMode", "arpRange",
                                 "arpRate", "wheelVib", "wheelFilter", "atVib", "atFilter" };

static_assert (std::size (fxIds) == CorradoProcessor::fxCount);
static_assert (std::size (globalIds) == CorradoProcessor::globalCount);
static_assert (std::size (pianoIds) == CorradoProcessor::pianoCount);
static_assert (std::size (organIds) == CorradoProcessor::organCount);
static_assert (std::size (synthIds) == CorradoProcessor::synthCount);
} // namespace

CorradoProcessor::LayerFx::LayerFx()
{
    for (int band = 0; band < 3; ++band)
    {
        auto shared = passThrough();
        eq[band * 2].coefficients = shared;
        eq[band * 2 + 1].coefficients = shared;
        eq[band * 2].reset();
        eq[band * 2 + 1].reset();
    }
}

void CorradoProcessor::LayerFx::reset()
{
    effects.reset();
    for (auto& f : eq)
        f.reset();
    for (auto& db : lastEqDb)
        db = -100.0f;
}

void CorradoProcessor::LayerFx::clearTails()
{
    effects.clearTails();
    for (auto& f : eq)
        f.reset();
}

void CorradoProcessor::LayerFx::advanceIdle (int n)
{
    effects.advanceIdle (n);
}

void CorradoProcessor::LayerFx::process (float* left, float* right, int n)
{
    effects.processModAndDelay (left, right, n);
    effects.processAmp (left, right, n);
    if (! eqBypass)
        EqSection::runBands (eq, left, right, n, shortcuts::enabled());
    effects.processComp (left, right, n);
}

CorradoProcessor::Scene::Scene()
{
    for (int layer = 0; layer < 2; ++layer)
        for (int band = 0; band < 3; ++band)
        {
            auto shared = passThrough();
            for (int c = 0; c < 2; ++c)
            {
                auto& f = timbreEq[layer * 6 + band * 2 + c];
                f.coefficients = shared;
                f.reset();
            }
        }
}

CorradoProcessor::CorradoProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Corrado", createLayout())
{
    juce::Reverb::Parameters rp;
    rp.roomSize = 0.5f;
    rp.damping = 0.5f;
    rp.wetLevel = 0.33f;
    rp.dryLevel = 0.4f;
    rp.width = 1.0f;
    rp.freezeMode = 0.0f;
    reverb.setParameters (rp);
    reverb.setSampleRate (44100.0);
    masterFx.prepare (48000.0);

    // Parameter tables, in host order.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        const auto id = ranged->getParameterID();
        paramList.add (ranged);
        paramIds.add (id);
        rawValues.push_back (apvts.getRawParameterValue (id));
        morphable.push_back (dynamic_cast<juce::AudioParameterFloat*> (ranged) != nullptr && id != "volume");
        apvts.addParameterListener (id, this);
    }
    const auto n = (size_t) paramList.size();
    effectiveValues.reset (new std::atomic<float>[n]);
    for (size_t i = 0; i < n; ++i)
        effectiveValues[i].store (0.0f);
    effectiveScratch.assign (n, 0.0f);
    morphTargets.reset (new std::atomic<float>[3 * n]);
    for (size_t i = 0; i < 3 * n; ++i)
        morphTargets[i].store (-1.0f);
    for (auto& s : morphSource)
        s.store (0.0f);

    computeEffective();
    publishEffective();
    buildTables();

    for (auto& scene : scenes)
    {
        for (auto& row : scene.heldNotes)
            std::fill (std::begin (row), std::end (row), -1);
        for (int l = 0; l < 2; ++l)
            scene.timbreSetting[l] = scene.timbreCategory[l] = -1;
    }

    for (auto& s : sampleStatus)
        s.message = "No sample loaded. Choose one from the screen, or drop a .nsmp file here.";
    for (auto& f : focusedLayer)
        f.store (0);
    for (auto& c : pianoTimbreCategory)
        c.store (0);

    // Once, for its move of the former data folder; the path itself is not used here.
    tvlpaths::dataFolder();

    settings = tvlsettings::shared();

    ccMap.reset (new std::atomic<int>[2048]);
    for (size_t i = 0; i < 2048; ++i)
        ccMap[i].store (-1);
    if (settings != nullptr)
    {
        const auto entries = tvlsettings::parseMidiMap (settings->getValue ("midiMap"),
                                                        [this] (const juce::String& id) { return paramIds.contains (id); });
        for (const auto& e : entries)
            ccMap[(size_t) (e.channel * 128 + e.controller)].store (paramIds.indexOf (e.paramId) * 2 + (e.button ? 1 : 0));
    }
    int used = 0;
    for (size_t i = 0; i < 2048; ++i)
        used += ccMap[i].load() != -1 ? 1 : 0;
    ccMapCount.store (used);

    filteredMidi.ensureSize (8192);

    const auto user = tvlpaths::userFolder();
    user.getChildFile ("Pianos").createDirectory();
    user.getChildFile ("Samples").createDirectory();

    const auto pads = settings != nullptr ? tvlsettings::readPadSettings (*settings) : tvlsettings::PadSettings();
    dronePad.restoreSettings (pads, user, DronePad::defaultFolderCandidates (user));

    // The first piano and the window's screens need the lists: walked meanwhile.
    walkSoundFoldersAhead();
    startTimer (100);
}

void TeardownHold::holdMessageThread()
{
    // On the message thread, or holding it already (as a host's wrapper may), the lock is
    // had at once and changes nothing.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        held.emplace();
}

CorradoProcessor::~CorradoProcessor()
{
    holdMessageThread();
    stopTimer();
    // Loader threads may still publish into the hand-over slots and the parked switch,
    // and trigger the asynchronous update: stop them before anything they use goes
    // away, and only then drop a pending update (and with it any restore's loads).
    for (auto& loader : pianoLoaders)
        loader.reset();
    for (auto& loader : sampleLoaders)
        loader.reset();
    cancelPendingUpdate();
}

std::atomic<float>* CorradoProcessor::effectivePointer (const juce::String& id)
{
    const int i = paramIds.indexOf (id);
    // Every id of the tables is in the layout; a missing one is a build error of the
    // parameter model, caught by the tests.
    jassert (i >= 0);
    return &effectiveValues[(size_t) juce::jmax (0, i)];
}

void CorradoProcessor::buildTables()
{
    // The order in which the global table is filled matters only to readers of the
    // ids; entries are addressed by name.
    for (int g = 0; g < globalCount; ++g)
        globalValues[g] = effectivePointer (globalIds[g]);
    for (int set = 0; set < 7; ++set)
        for (int f = 0; f < fxCount; ++f)
            fxValues[set][f] = effectivePointer (juce::String (fxIds[f]) + fxSuffix (set));
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < pianoCount; ++k)
            pianoValues[l][k] = effectivePointer (juce::String (pianoIds[k]) + params::layerSuffix (l));
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < organCount; ++k)
            organValues[l][k] = effectivePointer (juce::String (organIds[k]) + params::layerSuffix (l));
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < synthCount; ++k)
            synthValues[l][k] = effectivePointer (juce::String (synthIds[k]) + params::layerSuffix (l));
}

void CorradoProcessor::publishEffective()
{
    if (shortcuts::enabled() && ! scratchUnpublished)
        return;
    scratchUnpublished = false;
    const auto n = effectiveScratch.size();
    for (size_t i = 0; i < n; ++i)
        effectiveValues[i].store (effectiveScratch[i], std::memory_order_relaxed);
}

bool CorradoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new CorradoProcessor();
}
