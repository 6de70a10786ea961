// The plug-in window: every flat control bound to its parameter, the section screens,
// keyboard, wheels and strips, and the hardware panel in the panel skin.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/CorradoLookAndFeel.h"
#include "editor/widgets/Drawbar.h"
#include "editor/widgets/NoteCombo.h"
#include "panel/UiSeams.h"
#include "panel/VavovKeyboard.h"
#include "panel/screens/SectionScreen.h"
#include "processor/ProgramLocation.h"
#include "processor/SettingsFile.h"
#include "processor/UnreadableFiles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CorradoProcessor;
class VavovPanel;
class PerformanceWheels;
class DroneStrip;
class MidiLearnStrip;
class TransposeStrip;
class PanicKey;
class ClickSpot;

// Built by the processor's createEditor on the message thread and destroyed when the
// host closes the window; the processor keeps running and may build another. All state
// worth keeping lives in the processor or the settings file, so a new window shows the
// same instrument. The class is split by concern: construction here (CorradoEditor.cpp),
// then binding, layout, painting, refresh, input, skins, launches, screens, menus and
// sound picks in their own slices. Message thread only.
class CorradoEditor : public juce::AudioProcessorEditor,
                      public juce::FileDragAndDropTarget,
                      private juce::FocusChangeListener,
                      private tvlsettings::SettingsFile::Listener,
                      private juce::Timer
{
public:
    explicit CorradoEditor (CorradoProcessor& processor);
    ~CorradoEditor() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;

    // One 33 ms refresh, callable without a running timer.
    void tick() { timerCallback(); }

    // A rotary knob with its caption. Members are destroyed bottom to top: the attachment
    // goes first, so it never outlives the slider it listens to.
    struct Knob
    {
        juce::Slider slider;
        juce::Label caption;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };
    // A toggle button whose own text is its caption.
    struct Toggle
    {
        juce::ToggleButton button;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    };
    // A combo box of a choice parameter, with its caption.
    struct Combo
    {
        juce::ComboBox box;
        juce::Label caption;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    };

    // --- binding (EditorBinding.cpp) ---
    void setupKnob (Knob& knob, const juce::String& id, const juce::String& caption, int tint);
    void setupToggle (Toggle& toggle, const juce::String& id, const juce::String& caption);
    void setupCombo (Combo& combo, const juce::String& id, const juce::String& caption);
    void setupLabel (juce::Label& label, const juce::String& text);
    // Binds a control to its focused id now and, when the id is layered, keeps the
    // re-bind function for later focus changes.
    void bindAndKeep (const juce::String& id, std::function<void (const juce::String&)> rebind);
    // Sets up every flat control of the window, section by section, in table order.
    void buildFlatControls();
    void buildDrawbars();
    // Re-binds every layer-aware control of a section (0 organ, 1 piano, 2 synth,
    // 3 effects) to its focused layer's or effect set's id, the panel's too.
    void refocusControls (int section);

    // --- interaction (EditorInput.cpp) ---
    // A layer key of a section was clicked, or right-clicked (secondary).
    void layerKey (int section, int layer, bool secondary);
    // The morph-key rule: start recording the source, or end the recording.
    void morphKey (int source);
    void mouseDown (const juce::MouseEvent& e) override;
    // Keys that the focused control leaves unused play the on-screen keyboard, wherever
    // in the window (or in a popup of it) the focus is; an open text box keeps them.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    // Shows or clears the drop hint of the window (and of the panel's strip).
    void showDropHint (bool shown);

    // --- skins and window modes (EditorSkins.cpp) ---
    void chooseSkin (int index);
    void applySkin();
    void updateMode();
    // The focused piano layer's piano: the one just picked while it loads, else the loaded one.
    juce::String focusedPianoPath() const;
    // The panel hooks for the piano category of the focused piano layer.
    juce::String focusedPianoCategory();
    void stepPianoCategory (const juce::String& category);

    // --- refresh (EditorRefresh.cpp) ---
    // Finds the parameter values the refresh reads on every tick.
    void resolveRefreshValues();
    // The values of the layer and zone ids as one text; it changes whenever one does.
    juce::String currentLayerSignature() const;

    // --- layout (EditorLayout.cpp) ---
    void layoutFlat();
    void layoutPanel();

    // --- painting (EditorPaint.cpp) ---
    void paintRotors (juce::Graphics& g);
    void paintZoneMap (juce::Graphics& g);

    // --- section screens (EditorScreens*.cpp) ---
    // Texts, hooks, favourites, call-out parent and a first forced refresh of the screens.
    void setupScreens();
    // What the three screens show, from the processor's load status and parameters.
    void updateScreens();
    // Asks for a folder or a Nord bundle to search for sounds, and adds it.
    void chooseSoundFolder();
    // Adds folders or bundles to the sound folders and shows their sounds; tells in one
    // box which of them could not be written to the settings file.
    void addSoundFolders (const juce::Array<juce::File>& folders);

    // --- sound picks (EditorScreensPiano.cpp, EditorScreensSynth.cpp) ---
    // Loads a piano file (or bundle entry) into the focused piano layer.
    void pickPiano (const juce::File& file);
    // Loads a Nord Sample file (or bundle entry) into the focused synth layer.
    void pickSample (const juce::File& file);
    // Ask for a piano or a Nord Sample file and pick it.
    void choosePianoFile();
    void chooseSampleFile();

    // --- menus and popups (EditorMenus*.cpp; their owner fills them) ---
    void showProgramMenu (juce::Rectangle<int> screenArea);
    void showStoreMenu (juce::Rectangle<int> screenArea);
    void showFoldersMenu (juce::Component* attachTo);
    void showAbout (juce::Rectangle<int> editorArea);
    void showSynthControllers (juce::Rectangle<int> editorArea);
    void showEffects();
    void stepProgram (int direction);

    // --- launching (EditorLaunch.cpp) ---
    // Everything the window pops up goes through these: the seams below show it, the
    // callback runs only while this editor exists, and whatever is still open when the
    // editor is destroyed is dismissed first.
    void launchMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done);
    void launchMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> done);
    // A save of the settings file failed (whichever change of the window, a strip or the
    // processor asked for it): one box, not another while it is up.
    void settingsNotSaved (const juce::File& file) override;
    // A warning box over the window that something could not be saved.
    void tellNotSaved (const juce::String& title, const juce::String& message);
    void launchAskName (const juce::String& title, const juce::String& text, std::function<void (const juce::String&)> done);
    void launchChooseFile (const juce::String& title, const juce::File& start, const juce::String& patterns,
                           std::function<void (const juce::File&)> done);
    void launchChooseFolderOrBundle (const juce::String& title, std::function<void (const juce::File&)> done);
    // A call-out pointing at an area of this editor, with the editor as its parent.
    // Returns the box, or null when nothing was opened.
    juce::Component* launchCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area);
    // Closes every menu, box and call-out this editor opened that is still open.
    void dismissLaunched();
    // Copies `seams` into every child that reaches the desktop (screens, strips).
    void shareSeams();

    // --- sound lists and unreadable stored files (EditorNotices.cpp), message thread ---
    // After a walk of the sound folders ended: the piano and synth screens take the new
    // lists (without waiting for another walk).
    void followSoundWalks();
    // Tells, in one warning box, of the stored files found unreadable since the last tick.
    void tellUnreadableFiles();
    // Tells, in one warning box, of sound folders a walk could not search whole.
    void tellCutShortFolders();
    // That warning's title and text.
    static std::pair<juce::String, juce::String> cutShortNotice (const juce::Array<juce::File>& folders);
    // The warning's title and text for those files.
    static std::pair<juce::String, juce::String> unreadableNotice (const std::vector<unreadablefiles::Report>& reports);

    // Members in declaration order; they are destroyed bottom to top, so the
    // look-and-feel outlives every component that draws with it.
    CorradoProcessor& processorRef;
    CorradoLookAndFeel lookAndFeel;
    juce::TextButton settingsButton { "Settings" };
    juce::TextButton effectsButton { "Effects" };
    juce::TextButton controllersButton { "Wheel / A.T." };
    juce::TextButton prevButton;
    juce::TextButton programButton;
    juce::TextButton nextButton;
    juce::TextButton storeButton { "Store" };
    juce::TextButton morphKeys[3];     // sources 0 Wheel, 1 Aftertouch, 2 Control Pedal
    juce::TextButton layerKeys[3][3];  // [section 0 organ, 1 piano, 2 synth][layer A, B, C]
    // Base id and re-bind function of every layered flat control, in set-up order.
    std::vector<std::pair<juce::String, std::function<void (const juce::String&)>>> rebinders;
    juce::ComboBox skinBox;
    std::unique_ptr<VavovPanel> panel; // only in the skin "Vavov Panel"
    std::unique_ptr<ClickSpot> logoSpot;
    std::unique_ptr<PerformanceWheels> wheels;
    std::unique_ptr<DroneStrip> droneStrip;
    std::unique_ptr<MidiLearnStrip> midiLearnStrip;
    std::unique_ptr<TransposeStrip> transposeStrip;
    std::unique_ptr<PanicKey> panicKey;
    std::vector<juce::Component*> flatComponents; // children shown only in the flat skins
    juce::Label skinLabel;
    SectionScreen pianoScreen;
    SectionScreen organScreen;
    SectionScreen synthScreen;
    juce::File pendingPianoPath;  // the piano last picked; counts while its layer loads
    juce::File pendingSamplePath; // the sample last picked; likewise
    // False while the screens read their items without waiting for a walk of the sound
    // folders (as the window opens, and after a walk), so a library of thousands of files
    // never holds the window; a refresh the user asks for waits for a fresh list.
    bool screensWaitForWalks = true;
    unsigned shownSoundWalks = 0; // the processor's walk count the screens last followed
    unsigned shownUnreadable = 0; // the count of unreadable-file reports last looked at
    unsigned cutShortWalks = ~0u; // the processor's walk count when cut-short folders were last looked for

    Toggle organOn, percOn, perc3rd, percFast, percSoft, vibOn, organSus;
    Combo organZone, organOct, vibType;
    Knob click, organVol;
    std::vector<std::unique_ptr<Drawbar>> drawbars; // db1 .. db9
    juce::Label percLabel, vibLabel;
    Toggle rotOn, rotFast;
    Knob rotDrive;
    Toggle pianoOn, softrel, stringRes, pedalNoise;
    Combo pianoZone, pianoOct, touch, pianoTimbre, dynComp, pianoUnison;
    Knob dynamics, keyoff, tune, stringResLvl, pianoVol;
    Toggle synthOn, arpOn;
    Combo unison, voiceMode, filtType, lfoWave, arpMode, arpRange, arpRate, synthZone, synthOct;
    Toggle lfoSync, followHost;
    Knob lfoDiv;
    juce::TextButton tapButton;
    juce::Label clockLabel;
    Knob shape, glide, cutoff, reso, fEnv, fTrack, fVel, fA, fD, fS, fR, aA, aD, aS, aR, aVel, lfoRate, lfoPitch,
        lfoFilter, arpTempo, synthVol;
    int shownWave = -1; // the wave whose caption the SHAPE knob shows; -1 rewrites it
    NoteCombo splitBox;
    juce::Label splitLabel;
    Knob bass, mid, treble, revmix, revsize, volume;
    VavovKeyboard keyboard;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool dragActive = false; // files are dragged over the window
    juce::String layerSignature; // values of the layer and zone ids at the last refresh

    // Layout rectangles: written by the flat layout (zoneArea by both modes), read by the
    // paint and the refresh.
    juce::Rectangle<int> hintArea, droneLabelArea, organArea, rotaryArea, rotorArea, synthArea, envNoteArea,
        pianoArea, keyboardSectionArea, eqArea, reverbArea, masterArea, zoneArea;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> synthCaptions;

    // What the refresh last showed, so an unchanged state costs comparisons only. The
    // value pointers are the parameter tree's own atomics, resolved once.
    const std::atomic<float>* layerValues[18] {};
    float shownLayerValues[18] {};
    const std::atomic<float>* waveValues[3] {};
    const std::atomic<float>* lfoSyncValues[3] {};
    const std::atomic<float>* layerSwitchValues[3][3] {};
    const std::atomic<float>* rotOnValue = nullptr;
    float shownHornAngle = -1.0f, shownDrumAngle = -1.0f;
    bool shownRotorOn = false;
    int shownBpm = -1;
    bool shownFollowingHost = false;
    bool programKeyShown = false;
    ProgramLocation shownLocation;
    juce::String shownProgramName;
    bool shownEdited = false, shownStored = false, shownSongMode = false, shownUnreadableSlot = false;
    int shownSongIndex = -1;
    int wholeRepaintTicks = 0; // ticks left that paint the whole window after a mode switch

    // Which layer or morph key was last pressed with the popup button; its click is then
    // the right-click's, not a plain one.
    juce::Component* popupPressOn = nullptr;

    // How the window reaches the desktop; tests replace members, then call shareSeams.
    UiSeams seams = UiSeams::framework (&fileChooser);

    // What this editor launched that may still be open (dismissed by the destructor).
    std::vector<juce::Component::SafePointer<juce::Component>> openedBoxes;
    std::vector<juce::Component::SafePointer<juce::Component>> openedCallouts; // what each call-out shows
    int openMenus = 0;
    bool notSavedShown = false; // the box that the settings file could not be written is up

    // Shows the tooltips the window's controls carry, over the window itself (a
    // plug-in's window has no application to show them for it). Only in the flat skins:
    // the panel shows tips through its own, scaled with it, and two would answer one hover.
    std::unique_ptr<juce::TooltipWindow> tooltips;
    static constexpr int tooltipDelayMs = 700;

private:
    void timerCallback() override;
    // The keys' releases go where the focus goes: once it leaves the window, or moves to
    // a field that takes typing, the notes the computer keys hold end.
    void globalFocusChanged (juce::Component* focused) override;
    // Whether the keys play the keyboard with the focus on `focused`.
    bool keysPlayHere (juce::Component* focused) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorradoEditor)
};
