// The plug-in's processor: the hub of the instrument.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_dsp/juce_dsp.h>

#include "engines/dsp/Biquad.h"
#include "engines/fx/Effects.h"
#include "engines/organ/OrganCore.h"
#include "engines/organ/Rotary.h"
#include "engines/pads/DronePad.h"
#include "engines/piano/PianoEngine.h"
#include "engines/synth/SynthEngine.h"
#include "files/BundleListing.h"
#include "files/PianoData.h"
#include "files/SampleData.h"
#include "processor/EqSection.h"
#include "processor/OutputVavov.h"
#include "processor/Parameters.h"
#include "processor/ProgramLocation.h"
#include "processor/RoomReverb.h"
#include "processor/SettingsFile.h"
#include "processor/SoundLists.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Holds the message thread still for an instance's teardown when a host deletes the
// instance from a thread of its own: the message thread runs the instance's timers and
// updates (and, in a host's wrapper, may be a thread of the plug-in's own), so none of them
// may be under way while the parts they use go. Taken by the processor's destructor; the
// processor's first base, so it is let go only once every other part is gone.
class TeardownHold
{
protected:
    void holdMessageThread();

private:
    std::optional<juce::MessageManagerLock> held;
};

// The plug-in's processor and the hub of the instrument: the parameter tree, two
// complete instrument scenes (the active one and one ringing out the previous
// program), the global chain, the drone pads, the sound loaders and their hand-over
// slots, the MIDI-learn map and the morph tables.
//
// Threads: the host's audio thread runs processBlock and everything it calls; the
// message thread runs the timer, the asynchronous updates and the editor; loader
// threads publish decoded sounds. Members written by more than one thread are atomic
// or guarded by the lock named beside them. The audio thread never waits: it only
// tries pianoLock and sampleLock.
class CorradoProcessor : private TeardownHold,
                         public juce::AudioProcessor,
                         public juce::Timer,
                         public juce::AsyncUpdater,
                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    // One layer effect chain: the effect block with a three-band EQ between the amp
    // simulator and the compressor. Audio thread only after construction.
    class LayerFx
    {
    public:
        LayerFx();
        void reset();
        void process (float* left, float* right, int n);
        // For an idle instance: see fx::Effects::clearTails and advanceIdle.
        void clearTails();
        void advanceIdle (int n);

        fx::Effects effects;
        // bass L, bass R, mid L, mid R, treble L, treble R; each band's pair shares
        // one second-order coefficient object that the push rewrites in place.
        EqSection eq[6];
        float lastEqDb[3] { -100.0f, -100.0f, -100.0f };
        bool eqBypass = true;
    };

    // One complete instrument. Built once with the processor, never copied or moved;
    // only the audio thread touches it after construction (and prepareToPlay).
    struct Scene
    {
        Scene();
        bool hasNotes() const;

        PianoEngine pianos[2];
        organ::OrganCore organs[2];
        organ::Params organParams[2];
        Rotary rotary;
        synth::SynthEngine synths[3];
        synth::Params synthParams[3];
        int heldNotes[7][128] {};
        bool layerOn[7] {};
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> layerGains[7];
        // piano layer l, band b, channel c at l * 6 + b * 2 + c
        EqSection timbreEq[12];
        int timbreSetting[2] { -1, -1 };
        int timbreCategory[2] { -1, -1 };
        LayerFx layerFx[7];
        std::shared_ptr<PianoData> pianoData[2];
        std::shared_ptr<SampleData> sampleData[3];
        bool justPrepared = true;

        JUCE_DECLARE_NON_COPYABLE (Scene)
    };

    struct LearnEvent
    {
        int channel = -1; // 0..15
        int cc = 0;
        int value = 0;
        double time = 0.0; // juce::Time::getMillisecondCounterHiRes
    };

    struct MidiAssignment
    {
        int channel = 0;
        int cc = 0;
        int paramIndex = 0;
        bool button = false;
    };

    // Load status of one piano or sample layer; written and copied under pathsLock.
    struct Status
    {
        juce::String name, info, message;
        bool loading = false;
        float progress = 0.0f;
        bool failed = false;
    };

    // The parked program switch; guarded by pathsLock.
    struct Deferred
    {
        bool active = false;
        std::unique_ptr<juce::XmlElement> program;
        bool pending[5] {}; // piano A, piano B, sample A, sample B, sample C
        std::unique_ptr<PianoData> pianos[2];
        std::unique_ptr<SampleData> samples[3];
        juce::String paths[5]; // full path of each parked sound, same index as pending
    };

    // Loads one piano (Data = PianoData) or one synth sample (SampleData) on its own
    // thread and publishes it. Cancellation is cooperative: destroying a loader asks
    // the thread to stop and waits up to 10 s; the thread is never killed, because a
    // killed thread could leave a lock held or half-written state behind.
    template <typename Data>
    class SoundLoader : public juce::Thread
    {
    public:
        SoundLoader (CorradoProcessor& owner, const juce::File& file, int layer, bool deferred, int generation = 0);
        ~SoundLoader() override;
        void run() override;

        std::atomic<float> progress { 0.0f };
        // Cleared under pathsLock when a parked switch stops waiting for this load.
        std::atomic<bool> deferred;
        CorradoProcessor& owner;
        const juce::File file;
        const int layer;
        // The layer's load generation when this load began (see loadGeneration).
        const int generation;
    };
    using Loader = SoundLoader<PianoData>;
    using SampleLoader = SoundLoader<SampleData>;

    // What a loader decodes its file with: the file reader's load (PianoData::load,
    // SampleData::load) unless a test stands in for it, to hold a load under way until
    // it lets it go (it then calls the reader's own). Set on the message thread before
    // the loads it stands in for start; read by their loader threads.
    template <typename Data>
    using Decode = std::function<std::unique_ptr<Data> (const juce::File& file, std::atomic<float>& progress,
                                                        const std::function<bool()>& cancelled, juce::String& error)>;
    struct DecodeSeams
    {
        Decode<PianoData> piano;
        Decode<SampleData> sample;
    };

    CorradoProcessor();
    ~CorradoProcessor() override;

    const juce::String getName() const override { return "Tavolin"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void timerCallback() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // The 378 host parameters in host order (see processor/Parameters.h).
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout() { return params::createLayout(); }
    // Id suffix and display name of effect set 0..6 (clamped).
    static const char* fxSuffix (int set) { return params::fxSuffix (set); }
    static const char* fxSetName (int set) { return params::fxSetName (set); }

    // --- audio thread ---
    // The steps of processBlock, in their order.
    void mergeUserInterfaceEvents (juce::MidiBuffer& midi, int n);
    void captureMorphSourcesAndProgramChange (const juce::MidiBuffer& midi);
    void takeEffectiveValuesAndSounds (int n);
    void updateTempo (int n);
    void lockClockPhases();
    void renderScenes (float* left, float* right, int n, const juce::MidiBuffer& midi);
    void updateOrganGainsAndRotary();
    // The idle instance (ProcessorIdle.cpp).
    bool sceneAtRest (const Scene& scene) const;
    void noteQuiet (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int n);
    void goIdle();
    bool stayIdle (const juce::MidiBuffer& midi) const;
    void restSections (Scene& scene, int n);
    void restMasterChain (juce::AudioBuffer<float>& buffer, int n);
    void handleMidi (const juce::MidiMessage& message);
    // The parts of handleMidi.
    template <typename Action>
    void forEachScene (Action&& action);
    void routeNoteOn (int key, int velocity);
    static void releaseKey (Scene& scene, int key);
    void handleController (const juce::MidiMessage& message);
    void filterLearnedControllers (juce::MidiBuffer& midi);
    // Any n >= 0: the work buffers hold one chunk (kRenderChunk), so a longer stretch
    // goes through them piece by piece (renderChunk, restChunk below), cut where the
    // playing path cuts an event-free stretch.
    void renderSections (Scene& scene, float* left, float* right, int n);
    void finishOutgoing (float* left, float* right, int n);
    bool installPublished();
    bool switchScenes();
    void silenceScene (Scene& scene);
    void updateDsp();
    // The steps of updateDsp, in their order (the rotary, the master volume and the
    // global effect set are single assignments there).
    void pushMasterEq();
    void pushMasterReverb();
    void pushPianos (Scene& scene);
    void pushSynths (Scene& scene);
    void pushOrgans (Scene& scene);
    void pushLayerEffects (Scene& scene);
    template <typename Silence>
    void switchLayer (Scene& scene, int slot, bool layerOn, float gain, Silence&& silence);
    static void clearHeldNotes (Scene& scene, int slot);
    void updateTimbre (Scene& scene, int layer, int category, int timbre);
    fx::Params fxParamsFor (int set) const;
    // stepSmoothing false (a block of no samples) leaves the morph smoothing where it
    // is: it moves on with each block of sound.
    bool computeEffective (bool stepSmoothing = true);
    void processMasterChain (juce::AudioBuffer<float>& buffer, int n);
    void processReverb (float* left, float* right, int n);
    void prepareScene (Scene& scene);
    static double rateDivisionBeats (int index);
    static double delayDivisionBeats (int index);

    // --- loading, message thread and loader threads ---
    void publish (std::unique_ptr<PianoData> piano, const juce::File& file, int layer, bool deferred);
    void publishSample (std::unique_ptr<SampleData> sample, const juce::File& file, int layer, bool deferred);
    // The hand-over of either kind of sound (see processor/SoundSlots.h).
    template <typename Data>
    void publishSound (std::unique_ptr<Data> sound, const juce::File& file, int layer, bool deferred);
    // Publishes the sound a parked switch holds for a slot, if any (message thread).
    void publishParked (int slot);
    // Moves the retired sound data out under the locks and frees it after them.
    void freeRetired();

    // --- programs and sounds, message thread ---
    void startPianoLoad (const juce::File& file, int layer, bool deferred);
    // The pianos and samples of the sound folders: the lists of the last walk while no check
    // of their stamps has found a change (a change shows once the walk thread has seen it
    // and walked), else after a walk, waited for.
    juce::Array<juce::File> findPianos() const;
    juce::Array<juce::File> findSamples() const;
    juce::Array<juce::File> getSoundFolders() const;
    // Adds it to "soundFolders" and hands the save over; false for a folder the list cannot
    // keep (a line break in its path), which is not added.
    bool addSoundFolder (const juce::File& folderOrBundle);
    static juce::String pianoCategory (const juce::File& file);
    void applyProgram (const juce::XmlElement& program);
    void initProgram();
    void applyDeferredIfReady();
    void selectProgram (ProgramLocation location);
    void selectSong (int index);
    // True when the program file was written; nothing changes otherwise.
    bool storeProgram (ProgramLocation location, const juce::String& name);
    static juce::String migratedPath (const juce::String& storedPath);

    // --- sound loading, program switching and songs (message thread) ---
    void startSampleLoad (const juce::File& file, int layer, bool deferred);
    // startPianoLoad or startSampleLoad for a sound slot (0, 1 piano A, B; 2 + n synth layer n).
    void startSlotLoad (int slot, const juce::File& file, bool deferred);
    template <typename Data>
    void startSoundLoad (const juce::File& file, int layer, bool deferred);
    // The focused piano layer's status, with the running loader's progress.
    Status getStatus() const;
    // A synth layer's status, with the running loader's progress.
    Status getSampleStatus (int layer) const;
    void recallProgram (std::unique_ptr<juce::XmlElement> program);
    void cancelDeferred();
    int getSongIndex() const;
    int addCurrentAsSong (const juce::String& name);
    // Takes a sound slot (0, 1 piano A, B; 2 + n synth layer n) out of a parked switch
    // before a plain load replaces it, so the switch does not wait for it.
    void withdrawFromDeferred (int slot);
    // cancelDeferred in two steps: the first (any thread, under pathsLock) ends the
    // switch; the second (message thread) stops its loaders and mends the status.
    void detachDeferred (bool (&stopped)[5], bool (&dropped)[5]);
    void stopDroppedLoaders (const bool (&stopped)[5], const bool (&dropped)[5]);
    // The message-thread part of a host-state restore (see restore).
    void takeOverRestore();

    // --- morphs, message thread (computeEffective above is the audio side) ---
    void setMorphTarget (int source, int index, float t);
    void startMorph (int source);
    void finishMorph();
    void clearMorphs (int source);
    void readMorphs (const juce::XmlElement* morphs);
    void writeMorphs (juce::XmlElement& morphs) const;
    static juce::String morphSourceName (int source); // "Wheel", "Aftertouch", "Control Pedal"

    // --- MIDI learn ---
    void setMidiLearn (bool on);
    std::vector<MidiAssignment> getMidiAssignments() const; // any thread
    void saveMidiMap();
    void pollMidiLearn();
    void handleLearnEvent (const LearnEvent& e);        // message thread

    // --- focus, layers and tempo for the user interface ---
    static int layeredSection (const juce::String& baseId);
    juce::String focusedId (const juce::String& baseId) const;
    // The on/off switch of a layer: section 0 organ, 1 piano, 2 synth; layer 0 A, 1 B, 2 C.
    static juce::String layerSwitchId (int section, int layer);
    bool isLayerOn (int section, int layer) const;
    void tapTempo();
    void tapTempoAt (double nowMs); // tapTempo with the time given, for tests
    juce::StringArray getFavourites() const;
    static juce::File dataFolder();

    // Writes the drone-pad folder and settings to the settings file.
    void saveDroneSettings();

    // Parameter index of an id, or -1.
    int indexOf (const juce::String& id) const { return paramIds.indexOf (id); }

    // Members in construction order (destruction runs bottom to top).
    std::atomic<float> hornAngle { 0.0f }; // turns; written by the audio thread
    std::atomic<float> drumAngle { 0.0f };
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    std::vector<bundlepresets::Bank> presetBanks;
    juce::String presetBanksKey;
    juce::String presetSource;
    int presetBanksTime = 0;
    juce::StringArray presetNotes;
    juce::StringArray presetMissing;
    bool presetEdited = false;
    std::atomic<int> focusedLayer[3] { 0, 0, 0 };
    std::atomic<int> fxFocus { 0 };
    Scene scenes[2];
    int activeScene = 0;                        // audio thread
    std::atomic<bool> outgoingActive { false };
    bool outgoingFastFade = false;              // audio thread
    float outgoingGain = 1.0f;
    int outgoingQuietSamples = 0;
    int sustainValue = 0;                       // audio thread: latched performance state
    bool sostenutoDown = false;
    bool softDown = false;
    float modWheelValue = 0.0f;
    float aftertouchValue = 0.0f;
    bool wheelRotaryFast = false;
    float expressionGain = 1.0f;
    // The scene rendering's work buffers: one chunk of samples each (audio thread).
    static constexpr int kRenderChunk = 256;
    float renderScratch[4][kRenderChunk] {};
    // The idle instance (audio thread): whether it is idle, how long it has been quiet,
    // and the loudest output this block of a piano layer's chain that is muted.
    bool idle = false;
    int quietSamples = 0;
    float hiddenPeak = 0.0f;
    std::atomic<int> pianoTimbreCategory[2] { 0, 0 };
    juce::SpinLock pianoLock;
    std::shared_ptr<PianoData> pendingPianos[2];        // pianoLock
    std::array<std::shared_ptr<PianoData>, 8> retiredPianos; // pianoLock
    std::array<std::unique_ptr<Loader>, 2> pianoLoaders;
    std::array<Status, 2> pianoStatus;                  // pathsLock
    juce::String pianoPaths[2];                         // pathsLock
    juce::SpinLock sampleLock;
    std::shared_ptr<SampleData> pendingSamples[3];      // sampleLock
    std::array<std::shared_ptr<SampleData>, 12> retiredSamples; // sampleLock
    std::array<std::unique_ptr<SampleLoader>, 3> sampleLoaders;
    std::array<Status, 3> sampleStatus;                 // pathsLock
    juce::String samplePaths[3];                        // pathsLock
    Deferred deferred;                                  // pathsLock
    std::atomic<int> applyCount { 0 };                  // odd while a bulk change runs
    std::atomic<bool> bulkChange { false };
    std::atomic<int> publishedCount { 0 };
    std::vector<float> effectiveScratch;                // audio thread (and prepare)
    // Raised by the parameter listener after a raw value has changed. The audio thread
    // reads the raw values again only when it has moved since its last pass, or while
    // morphs pull; otherwise the scratch still holds what a pass would give.
    std::atomic<unsigned> rawChangeCount { 0 };
    unsigned rawChangeSeen = 0;
    bool rawValuesRead = false;     // a full pass has run since construction
    bool scratchUnpublished = true; // the scratch holds values not yet published
    unsigned effectivePasses = 0;   // full passes over the raw values so far
    // What the last parameter push was made from. While the instance is idle (no MIDI,
    // no sound arriving), a push from the same inputs would write what the engines
    // already hold, and is skipped.
    struct PushInputs
    {
        unsigned passes = 0;
        double bpm = 0.0;
        bool wheelRotaryFast = false;
        float expressionGain = 0.0f;
        int categories[2] {};
        int scene = -1;
        bool operator== (const PushInputs&) const = default;
    };
    PushInputs lastPush;
    juce::CriticalSection pathsLock;
    // Per sound slot (piano A, B, synth A, B, C): the sound the slot was last asked to
    // play, whether its load is still pending, running, parked or has failed; empty
    // until a load is asked for. Saved states and stored programs name it, so that an
    // assignment is not lost because its sound has not arrived (pathsLock).
    juce::String requestedPaths[5];
    // The sound a slot plays or was last asked to play (pathsLock held by the caller).
    juce::String chosenPath (int slot) const;
    // Per sound slot (piano A, B, synth A, B, C), raised under pathsLock whenever the
    // slot's loader is replaced or stopped: a loader publishes only while the count is
    // still the one it started with, checked under the same lock as the publish.
    int loadGeneration[5] {};
    DecodeSeams decodeSeams; // empty: the file readers' own
    // A host-state restore's program state and sound paths, taken over on the message
    // thread by the asynchronous update (pathsLock).
    struct Restore
    {
        bool programPending = false; // program state not yet taken over (restore off the message thread)
        bool soundsPending = false;
        ProgramLocation location;
        juce::String name { "Init" };
        bool stored = false;
        bool songMode = false;
        int songIndex = -1;
        bool pianoAGiven = false;
        juce::String paths[5];       // empty: keep the layer's sound
        bool stopLoaders[5] {};      // slots of a parked switch the restore dropped: still loading
        bool droppedParked[5] {};    // and with a parked sound
    };
    Restore restore;
    bool pianoLoadStarted = false;
    int startupTicks = 0;
    std::shared_ptr<tvlsettings::SettingsFile> settings; // shared by every instance of the process

    // --- the sound lists (ProcessorSoundLists.cpp), message thread ---
    // The lists of the last walk without waiting for one: a list whose folders changed
    // starts a walk and stays as it was (empty before the first walk ends) until then.
    juce::Array<juce::File> knownPianos() const;
    juce::Array<juce::File> knownSamples() const;
    // The pianos, waiting at most waitMs for a walk; false (and `out` the last list) when
    // the walk has not ended by then. A list that no check has found out of date counts,
    // even one walked just after a change.
    bool pianosWithin (int waitMs, juce::Array<juce::File>& out) const;
    // Raised each time a walk ends, when the lists may have changed.
    unsigned soundWalks() const noexcept { return soundLists != nullptr ? soundLists->walksFinished() : 0; }
    // Asks for both lists without waiting, so they are ready when the window opens.
    void walkSoundFoldersAhead();
    // The sound folders a walk could not search whole, each given once.
    juce::Array<juce::File> takeCutShortFolders();
    std::unique_ptr<SoundLists> soundLists = std::make_unique<SoundLists>();
    std::atomic<int> transpose { 0 };                   // -12..12
    DronePad dronePad;
    std::unique_ptr<std::atomic<int>[]> ccMap;          // channel * 128 + cc -> index * 2 + button, -1
    std::atomic<int> ccMapCount { 0 };
    juce::uint8 ccLastValue[2048] {};
    std::atomic<bool> learnMode { false };
    juce::AbstractFifo learnFifo { 256 };
    LearnEvent learnEvents[256];
    juce::MidiBuffer filteredMidi;
    int learnTarget = -1;
    int learnChannel = -1;
    int learnCc = -1;
    double learnTime = -1.0;
    juce::Array<int> learnValues;
    juce::String learnStatus;
    using StereoIir = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    StereoIir eqLow, eqMid, eqHigh;
    RoomReverb reverb;
    std::vector<float> reverbIn[2];
    std::vector<float> preDelayLine[2];
    int preDelayWrite = 0;
    std::atomic<int> preDelaySamples { 0 };
    int lastReverbType = -1, lastReverbTone = -1;
    float reverbGain = 1.0f;
    float reverbLevel = 1.0f;
    float diffuserState[32] {};
    // Audio thread: the reverb's tail once its input has gone silent: samples of silent
    // input in the present second, that second's peak, and the peak of the second before
    // (-1 for none).
    int reverbQuietSamples = 0;
    float reverbWindowPeak = 0.0f;
    float reverbLastWindowPeak = -1.0f;
    using ToneSection = dsp::Biquad;
    // high-pass L, R; low-pass L, R; tone shelf L, R
    ToneSection toneFilters[6];
    fx::OutputVavov outputVavov;
    fx::Effects masterFx;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> volumeRamp;
    double sampleRate = 44100.0;
    float lastEqDb[3] { -100.0f, -100.0f, -100.0f };
    // Per master EQ band: its coefficients pass the signal unchanged (a band at 0 dB),
    // and its state has been zero since the last reset. Both together: processing it
    // would give every sample back as it is and leave the state zero, so it is skipped.
    bool eqPassesThrough[3] {};
    bool eqStateZero[3] {};
    float lastReverbMix = -1.0f, lastReverbSize = -1.0f;
    juce::Array<juce::RangedAudioParameter*> paramList;
    juce::StringArray paramIds;
    std::vector<std::atomic<float>*> rawValues;
    std::vector<bool> morphable;
    std::unique_ptr<std::atomic<float>[]> effectiveValues;
    std::unique_ptr<std::atomic<float>[]> morphTargets;
    std::atomic<int> morphCount[3] { 0, 0, 0 };
    std::atomic<float> morphSource[3] { 0.0f, 0.0f, 0.0f };
    float smoothedMorph[3] {};
    int morphEditSource = -1;
    std::vector<float> morphSnapshot;
    std::atomic<bool> finishingMorph { false };
    std::atomic<bool> applying { false };
    ProgramLocation currentLocation;
    juce::String programName { "Init" };
    std::atomic<bool> programEdited { false };
    bool programStored = false;
    // Message thread: the current slot holds a file that does not read as a program, so the
    // window shows it as such (not as an empty slot) and offers to delete it.
    bool slotUnreadable = false;
    std::atomic<int> pendingProgramChange { -1 };
    std::atomic<bool> panicRequested { false };
    bool songMode = false;
    int songIndex = -1;
    std::atomic<float> uiPitchWheel { -2.0f };          // -2: nothing pending
    std::atomic<float> uiModWheel { -1.0f };            // -1: nothing pending
    std::atomic<float> pitchBend { 0.0f };
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<bool> followingHost { false };
    std::atomic<float> beatPhase { 0.0f };
    double beatPosition = 0.0;                          // audio thread
    double blockBeat = 0.0;
    bool hostPositionValid = false;
    juce::Array<double> tapTimes;

    // Pointer tables into effectiveValues, built once at construction.
    enum Global
    {
        gRevType, gRevTone, gRevOn, gFollowHost, gMod1Sync, gMod1Div, gDlySync, gDlyDiv,
        gBass, gMid, gTreble, gRevMix, gRevSize, gVolume, gPianoOn, gOrganOn, gSynthOn,
        gRotOn, gRotFast, gRotDrive, gSplit, gArpTempo, gMod1On, gMod1Type, gMod1Rate,
        gMod1Amt, gMod2On, gMod2Type, gMod2Rate, gMod2Amt, gDlyOn, gDlyTime, gDlyFb,
        gDlyMix, gDlyPing, gCompOn, gCompAmt, gCompFast, globalCount
    };
    enum Fx
    {
        fMod1On, fMod1Type, fMod1Rate, fMod1Amt, fMod1Sync, fMod1Div, fMod2On, fMod2Type,
        fMod2Rate, fMod2Amt, fDlyOn, fDlyTime, fDlyFb, fDlyMix, fDlyPing, fDlySync, fDlyDiv,
        fCompOn, fCompAmt, fCompFast, fBass, fMid, fTreble, fAmpType, fAmpDrive, fxCount
    };
    enum Piano
    {
        pLayer, pVol, pZone, pOct, pTouch, pDynamics, pKeyoff, pSoftrel, pTune, pTimbre,
        pDynComp, pUnison, pStringRes, pStringResLvl, pPedalNoise, pianoCount
    };
    enum Organ
    {
        oLayer, oVol, oZone, oOct, oModel, oPercOn, oPerc3rd, oPercFast, oPercSoft, oVibOn,
        oVibType, oSus, oClick, oDb1, organCount = oDb1 + 9
    };
    enum Synth
    {
        sLayer, sVol, sZone, sOct, sWave, sShape, sUnison, sVoiceMode, sGlide, sFiltType,
        sCutoff, sReso, sFEnv, sFTrack, sFVel, sFA, sFD, sFS, sFR, sAA, sAD, sAS, sAR, sAVel,
        sLfoWave, sLfoRate, sLfoPitch, sLfoFilter, sLfoSync, sLfoDiv, sArpOn, sArpMode,
        sArpRange, sArpRate, sWheelVib, sWheelFilter, sAtVib, sAtFilter, synthCount
    };
    std::atomic<float>* fxValues[7][fxCount] {};
    std::atomic<float>* globalValues[globalCount] {};
    std::atomic<float>* pianoValues[2][pianoCount] {};
    std::atomic<float>* organValues[2][organCount] {};
    std::atomic<float>* synthValues[3][synthCount] {};

    // The value a pointer-table entry points at (audio thread reads).
    static float value (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
    float global (Global g) const noexcept { return value (globalValues[g]); }

private:
    // One chunk of renderSections or restSections, which alone call them: at most
    // kRenderChunk samples, what the work buffers hold.
    void renderChunk (Scene& scene, float* left, float* right, int n);
    void restChunk (Scene& scene, int n);
    void buildTables();
    std::atomic<float>* effectivePointer (const juce::String& id);
    void publishEffective();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorradoProcessor)
};
