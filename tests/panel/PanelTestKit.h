// Mouse events, a backdrop and a small parameter host for the panel widget tests.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/ParameterTreeHost.h"
#include "support/PlainValue.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace paneltest
{
enum class Click
{
    Left,
    Right,
    Shift,
    Ctrl,
    Alt
};

// A synthesized mouse event on the component at a local position.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, Click click = Click::Left, int clicks = 1,
                                 juce::Point<float> downAt = { -1.0f, -1.0f })
{
    int flags = juce::ModifierKeys::leftButtonModifier;
    switch (click)
    {
        case Click::Left: break;
        case Click::Right: flags = juce::ModifierKeys::rightButtonModifier; break;
        case Click::Shift: flags |= juce::ModifierKeys::shiftModifier; break;
        case Click::Ctrl: flags |= juce::ModifierKeys::ctrlModifier; break;
        case Click::Alt: flags |= juce::ModifierKeys::altModifier; break;
    }
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys (flags),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt.x < 0.0f ? at : downAt, now,
                             clicks, false);
}

inline juce::MouseEvent mouseAt (juce::Component& c, float x, float y, Click click = Click::Left)
{
    return mouseAt (c, { x, y }, click);
}

// A menu as an indented text tree, one item a line: "id text", then " (off)" when
// disabled and " (ticked)" when ticked; separators as "---", submenus indented by two.
inline juce::String menuTree (const juce::PopupMenu& menu, int depth = 0)
{
    juce::String out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        out << juce::String::repeatedString (" ", depth * 2);
        if (item.isSeparator)
            out << "---";
        else
        {
            out << item.itemID << " " << item.text;
            if (! item.isEnabled)
                out << " (off)";
            if (item.isTicked)
                out << " (ticked)";
        }
        out << "\n";
        if (item.subMenu != nullptr)
            out << menuTree (*item.subMenu, depth + 1);
    }
    return out;
}

// A plain area of one colour holding the component under test, so pixel probes see
// what the component draws over a known plate.
struct Backdrop : juce::Component
{
    explicit Backdrop (juce::Colour colour) : fill (colour) {}
    void paint (juce::Graphics& g) override { g.fillAll (fill); }
    juce::Colour fill;
};

// A small parameter host: the kinds of parameter the widgets bind to, and a listener
// that records every value and gesture the host would see.
class StandIn : public ParameterTreeHost,
                private juce::AudioProcessorListener
{
public:
    StandIn() : ParameterTreeHost (layout(), "StandIn") { addListener (this); }
    ~StandIn() override { removeListener (this); }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        const auto id = [] (const char* s) { return juce::ParameterID (s, 1); };
        l.add (std::make_unique<juce::AudioParameterBool> (id ("switch"), "Switch", false));
        l.add (std::make_unique<juce::AudioParameterChoice> (id ("mode"), "Mode", juce::StringArray { "A", "B", "C", "D" }, 0));
        l.add (std::make_unique<juce::AudioParameterFloat> (id ("bar"), "Drawbar 1", juce::NormalisableRange<float> (0.0f, 8.0f, 1.0f), 8.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (id ("bar_B"), "Drawbar 1 (B)", juce::NormalisableRange<float> (0.0f, 8.0f, 1.0f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterChoice> (id ("oct"), "Octave", juce::StringArray { "-2", "-1", "0", "+1", "+2" }, 2));
        l.add (std::make_unique<juce::AudioParameterChoice> (id ("zone"), "Zone", juce::StringArray { "Whole", "Lower", "Upper" }, 0));
        l.add (std::make_unique<juce::AudioParameterChoice> (id ("zone_B"), "Zone (B)", juce::StringArray { "Whole", "Lower", "Upper" }, 0));
        l.add (std::make_unique<juce::AudioParameterFloat> (id ("cutoff"), "Cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f), 1000.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (id ("cutoff_B"), "Cutoff (B)", juce::NormalisableRange<float> (20.0f, 20000.0f), 5000.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (id ("volume"), "A Parameter Whose Display Name Runs On Past Forty Characters",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.75f));
        return l;
    }

    juce::RangedAudioParameter& param (const char* id) { return *tree.getParameter (id); }
    float get (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    // Sets a value as host automation would, without a gesture; not recorded.
    void automate (const char* id, float real)
    {
        quiet = true;
        testsupport::setPlain (param (id), real);
        quiet = false;
    }

    struct Record
    {
        std::vector<float> values; // real units, in order sent
        int begins = 0, ends = 0;
    };
    Record& record (const char* id) { return records[param (id).getParameterIndex()]; }
    void forget() { records.clear(); }
    bool nothingSent() const { return records.empty(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
    {
        if (! quiet)
            records[index].values.push_back (at (index)->convertFrom0to1 (normalised));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++records[index].begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++records[index].ends; }

    std::map<int, Record> records;
    bool quiet = false;
};
} // namespace paneltest
