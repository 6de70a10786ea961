// The drone-pad player: one sustained pad file per pitch class under everything played.
#pragma once

#include "engines/pads/PadEngine.h"
#include "engines/pads/PadSetScan.h"
#include "engines/pads/PadSettings.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

// The drone-pad player: one sustained pad file per pitch class, started and stopped
// with a fade and crossfaded from key to key. Everything here runs on the message
// thread except prepare/process (the output stage, audio side) and the cut settings
// the audio thread reads.
class DronePad : private juce::Timer
{
public:
    struct SlotState
    {
        enum : int { Free = 0, Active = 1, Releasing = 2 };

        int state = Free;
        int key = -1;        // pitch class, -1 when never used
        int generation = 0;  // the stream request's generation
        int serial = 0;
    };

    DronePad();
    ~DronePad() override;

    void start();
    // Drone strip's stop: a 3 s master fade, the engine then releases every slot.
    // With the command ring full nothing is posted and the drone stays playing, so
    // whoever shows it can ask again rather than show a drone that still sounds as off.
    void stop();
    bool playKey (int pitchClass, float fadeSeconds);
    // Takes a folder chosen (the settings keep it from now on).
    void setFolder (const juce::File& folder);
    // True when the pad folder has a file for the key; when the last scan found none, the
    // folder is scanned again first and what it holds now is taken (a pad added while the
    // instrument runs plays once it is chosen).
    bool findKey (int pitchClass);
    // Key change without saving (the caller saves the settings afterwards).
    void changeKey (int pitchClass);
    void setVolume (float db);
    void setLowCut (float hz) { lowCutHz.store (hz); }
    void setHighCut (float hz) { highCutHz.store (hz); }

    // "C#/Db": the sharp name, and the flat one where it differs, as the status names keys.
    static juce::String noteName (int pitchClass);
    // What the status says of a key the pad folder has no file for.
    juce::String noFileText (int pitchClass) const;

    // Every 50 ms; public so that tests can drive the protocol by hand.
    void timerCallback() override;

    // The folders tried, in order, when the stored one holds no pads.
    static std::vector<juce::File> defaultFolderCandidates (const juce::File& userDataFolder);
    static juce::File chooseFolder (const juce::String& storedFolder, const juce::File& userDataFolder,
                                    const std::vector<juce::File>& candidates);
    // Construction-time restore of the settings as read (and clamped) from the
    // settings file: the folder, the key (not saved again), the volume and the cuts. A
    // stored folder that another stands in for (it holds no pads now, or is not there)
    // stays the one the settings keep.
    void restoreSettings (const palisade::PadSettings& stored, const juce::File& userDataFolder,
                          const std::vector<juce::File>& candidates);
    // What the settings file keeps of the player (written by the processor).
    palisade::PadSettings currentSettings() const;

    // Output stage (audio side).
    void prepare (double sampleRate, int maxBlockSize);
    void process (float* left, float* right, int numFrames) noexcept;
    void process (juce::AudioBuffer<float>& block, int numFrames) noexcept;

    std::function<void()> onStatus;

    // Nothing plays and the cuts hold no sound: process adds silence. Audio thread.
    bool atRest() const noexcept { return engine.atRest() && cutsAtRest(); }

    palisade::PadEngine engine;
    palisade::PadSetInfo padSet;
    SlotState slotStates[palisade::PadEngine::kNumSlots];
    int currentSlot = -1; // slot playing the current key
    int key = 0;          // 0..11
    bool playing = false;
    float volumeDb = -6.0f;
    int serialCounter = 0;
    int lastResetCount = 0;
    juce::String statusText;

    // Output stage. Cut-offs in Hz: 20 and 20000 mean off. Written on the message
    // thread, read by the audio thread once per chunk.
    static constexpr int kChunk = 4096;
    float mixLeft[kChunk] {};
    float mixRight[kChunk] {};
    std::atomic<float> lowCutHz { 20.0f };
    std::atomic<float> highCutHz { 20000.0f };
    float smoothedLowCut = 20.0f;  // audio thread
    float smoothedHighCut = 20000.0f;
    double cutSampleRate = 44100.0;
    float highPassState[2][2] {}; // per channel: s1, s2
    float lowPassState[2][2] {};

private:
    bool cutsAtRest() const noexcept;

    // The engine's resetCount when each slot's PlaySlot and the last MasterStart were
    // posted: commands posted after a re-prepare are alive in the engine even when
    // the timer notices that re-prepare only later.
    int slotResetCount[palisade::PadEngine::kNumSlots] {};
    int masterResetCount = 0;

    // Where restoreSettings looked for pads, looked at again when the drone is asked to
    // play without any.
    juce::File defaultUserData; // none until the settings were restored
    std::vector<juce::File> defaultCandidates;
    // The stored folder, which the settings keep until a folder is chosen, even while
    // another stands in for it (one on a stick that is away, say). Empty: none stored, or
    // one chosen since, which is the folder in use.
    juce::String keptFolder;

    // The folder the settings keep: the stored one, or the one in use.
    juce::String folderToKeep() const { return keptFolder.isNotEmpty() ? keptFolder : padSet.folderPath; }

    void setStatus (const juce::String& text);
    // Takes a scanned folder as setFolder takes the folder it scans.
    void usePadSet (palisade::PadSetInfo scanned);
    bool postMaster (bool startIt); // false: the ring was full

    JUCE_DECLARE_NON_COPYABLE (DronePad)
};
