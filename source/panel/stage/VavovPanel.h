// The hardware-look front panel: every control of every section on a 1600 x 358 plate.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panel/UiSeams.h"
#include "panel/hw/HwLookAndFeel.h"
#include "processor/ProgramLocation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CorradoProcessor;
class SectionScreen;
class DroneStrip;
class TransposeStrip;
class PanicKey;
class MidiLearnStrip;
struct Song;

namespace hw
{
class Button;
class Knob;
class LedList;
} // namespace hw

namespace vavovlayout
{
struct Row;
}

namespace vavovpanel::detail
{
class FocusedValue;
}

// Lays itself out once, in fixed panel units; the window scales it to its width, so no
// layout runs after construction. Reaches the window only through the hooks below (an
// empty hook does nothing). Message thread only.
class VavovPanel : public juce::Component,
                   private juce::Timer
{
public:
    // One printed legend. The builders leave both flags false; the on-light pass sets them.
    struct Print
    {
        juce::Rectangle<int> bounds;
        juce::String text;
        float size = 7.5f; // nominal size for hw::labelFont
        int justification = juce::Justification::centred;
        bool dark = false;     // printed on a light sub-panel
        bool subTitle = false; // the title of a light sub-panel (sits in its tab)
    };

    // One section plate; a plate without a title has no header strip.
    struct Plate
    {
        juce::Rectangle<int> bounds;
        juce::String title, subtitle;
    };

    // One box on a plate: a light grey panel, or an outline on the dark plate.
    struct Sub
    {
        juce::Rectangle<int> bounds;
        bool light = false;
    };

    // Two knobs at one place: the division knob shows while the sync parameter is on.
    struct ClockSwap
    {
        hw::Knob* rateKnob = nullptr;
        hw::Knob* divisionKnob = nullptr;
        const char* syncId = ""; // base id
    };

    explicit VavovPanel (CorradoProcessor& processor);
    ~VavovPanel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The 50 ms poll, callable without a running timer.
    void tick();

    std::function<void()> onSettings;
    std::function<void (juce::Rectangle<int>)> onLogo;          // screen coordinates
    std::function<void (juce::Rectangle<int>)> onProgramScreen; // screen coordinates
    std::function<void (juce::Rectangle<int>)> onStore;         // screen coordinates
    std::function<void (int section, int layer, bool secondary)> onLayerKey;
    std::function<void (int set)> onFxFocus;
    std::function<void (juce::Component& key)> onSynthControllers;
    std::function<juce::String()> getPianoCategory;
    std::function<void (const juce::String& category)> onPianoCategory;

    juce::ComboBox skinBox; // the editor fills its items and sets its onChange
    CorradoProcessor& processor;
    hw::LookAndFeel hwLook;
    std::vector<std::unique_ptr<juce::Component>> owned; // every built control, in creation order
    std::vector<Print> prints;
    std::vector<Plate> plates;
    std::vector<Sub> subs;
    // LED lists driven by hooks rather than a parameter (not owning).
    std::vector<hw::LedList*> ledLists;
    // Set by the editor while the panel is shown (not owning).
    SectionScreen* pianoScreen = nullptr;
    SectionScreen* organScreen = nullptr;
    SectionScreen* synthScreen = nullptr;
    juce::TextButton settingsButton { "Settings" };
    juce::TooltipWindow tooltips { this, 700 };
    juce::Label skinLabel;
    std::unique_ptr<DroneStrip> droneStrip;
    std::unique_ptr<TransposeStrip> transposeStrip;
    std::unique_ptr<PanicKey> panicKey;
    std::unique_ptr<MidiLearnStrip> midiLearnStrip;
    // Keys whose LED follows processor state through their ledState hook (not owning).
    std::vector<hw::Button*> ledKeys;
    // Base id and re-bind function of every layer-aware control.
    std::vector<std::pair<juce::String, std::function<void (const juce::String&)>>> rebinders;
    int shownBank = 0; // bank and page the program keys show
    int shownPage = 0;
    juce::Rectangle<int> pageCaption;
    juce::Rectangle<int> tempoDisplay;
    std::vector<ClockSwap> clockSwaps;
    juce::Rectangle<int> editingHeader;
    juce::Rectangle<int> programDisplay;
    juce::Rectangle<int> rotorDisplay;
    juce::Rectangle<int> splitDisplay;
    juce::Rectangle<int> bottomStrip;
    juce::Image backgroundCache; // the static layer; empty when it must be drawn again
    float cacheScale = 0.0f;     // device scale the cache was drawn at
    bool dropHover = false;      // set by the editor while files are dragged over the window

    // What the refresh last showed.
    int songPage = 0; // the page of eight songs the program keys show in song mode
    int lastSongIndex = -1;
    bool lastSongList = false;
    juce::String shownSetName, tempoText, displaySignature;

    // How the panel reaches the desktop (the morph keys' menus); the owner may replace it.
    UiSeams seams = UiSeams::framework();

    // Builders: each binds its control to the focused id of the base id and registers a
    // re-bind function when the id is layer-aware. Panel units.
    template <typename Widget>
    Widget& own (std::unique_ptr<Widget> widget)
    {
        auto& w = *widget;
        addAndMakeVisible (w);
        owned.push_back (std::move (widget));
        return w;
    }
    hw::Knob& knob (const juce::String& baseId, int x, int y, int size, const juce::String& legend);
    hw::Button& toggle (const juce::String& baseId, int x, int y, int width, const juce::String& label);
    hw::Button& cycle (const juce::String& baseId, int x, int y, int width, const juce::String& label);
    hw::LedList& leds (const juce::String& baseId, const juce::StringArray& items, juce::Rectangle<int> bounds, int columns);
    hw::LedList& fxFocusLed (int section, juce::Rectangle<int> plate);
    hw::Button& clockKey (const juce::String& syncId, int x, int y);
    void sectionColumn (juce::Rectangle<int> plate, const juce::String& sectionName);

private:
    void timerCallback() override { tick(); }

    // The song list as one read of it shows: song mode with a non-empty list, its length,
    // and the current song in it (-1 for none).
    struct SongView
    {
        bool list = false;
        int count = 0;
        int index = -1;
    };
    SongView readSongs (const std::vector<Song>& songs) const;
    // As the last tick (or key) read it; the slot LEDs use it between ticks.
    SongView songView;

    // What the last tick saw, so that an idle tick compares numbers and shared texts
    // instead of repainting or building texts.
    struct DisplayInputs // everything the display signature is made of
    {
        int songIndex = -1;
        bool songList = false;
        juce::String songName, pianoName, sampleName;
        ProgramLocation location;
        juce::String programName;
        bool edited = false, stored = false, unreadable = false;
        std::array<float, 9> values {}; // the shown parameters, in signature order
        std::array<int, 3> focus {};
        bool operator== (const DisplayInputs&) const = default;
    };
    struct RotorView
    {
        float horn = 0.0f, drum = 0.0f;
        bool on = false;
        bool operator== (const RotorView&) const = default;
    };
    std::optional<DisplayInputs> displayInputs;
    std::optional<RotorView> shownRotors;
    std::optional<std::pair<long long, bool>> shownTempo; // rounded bpm, following the host
    std::vector<std::optional<std::uint64_t>> shownListLeds; // per ledLists entry
    std::vector<std::optional<bool>> shownKeyLeds;           // per ledKeys entry

    // The parameters the tick reads, so that a tick builds no parameter ids.
    std::vector<std::unique_ptr<vavovpanel::detail::FocusedValue>> shownValues; // the signature's, in its order
    std::vector<std::unique_ptr<vavovpanel::detail::FocusedValue>> clockSyncs;  // per clockSwaps entry
    std::unique_ptr<vavovpanel::detail::FocusedValue> rotorSwitch;
    DisplayInputs readDisplayInputs (const std::vector<Song>& songs) const;

    // Construction (VavovPanel.cpp).
    void build (const vavovlayout::Row& row, juce::Rectangle<int>& plate, std::vector<hw::Knob*>& knobs);
    void buildDrawbars();
    void buildBottomStrip();
    void applyOnLight();
    hw::Button& boundKey (const juce::String& baseId, const juce::String& label, bool cycling);
    void addRebinder (const juce::String& baseId, std::function<void (const juce::String&)> rebind);
    juce::Rectangle<int>* areaFor (int role);

    // The keys wired to functions of their own (VavovPanelKeys.cpp).
    void wireKey (hw::Button& key, const vavovlayout::Row& row);
    void wireList (hw::LedList& list, const vavovlayout::Row& row);
    void stepPage (int direction, bool secondary);
    void stepSplit (int direction, bool secondary);
    void clickSlot (int slot);
    void clickMorph (int source, bool secondary, juce::Component& key);
    int slotLed (int slot) const;
    juce::String idleText() const;

    // Painting (VavovPanelPaint.cpp).
    void drawStaticLayer (juce::Graphics& g);
    void paintProgramDisplay (juce::Graphics& g, const std::vector<Song>& songs, const SongView& view);
    void paintRotors (juce::Graphics& g, juce::Rectangle<float> area, float turns, const juce::String& label, bool horn, bool on);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VavovPanel)
};
