// MIDI learn: hardware controllers assigned to parameters. The audio thread applies
// the map and reports controllers while learning through learnFifo; the message
// thread turns those reports into assignments and saves the map at once.
#include "processor/PluginProcessor.h"

#include "processor/SettingsFile.h"

#include <cmath>

namespace
{
constexpr int kMapSize = 2048; // 16 channels x 128 controllers

// The arrow of the learn status line.
const juce::String& arrow()
{
    static const juce::String a (juce::CharPointer_UTF8 ("\xe2\x86\x90"));
    return a;
}
} // namespace

void CorradoProcessor::filterLearnedControllers (juce::MidiBuffer& midi)
{
    const bool learning = learnMode.load();
    if (! learning && ccMapCount.load() == 0)
        return;

    filteredMidi.clear();
    bool withheld = false;
    for (const auto meta : midi)
    {
        const auto* d = meta.data;
        const bool controller = meta.numBytes >= 3 && (d[0] & 0xF0) == 0xB0 && d[1] <= 119;
        if (! controller)
        {
            filteredMidi.addEvent (d, meta.numBytes, meta.samplePosition);
            continue;
        }
        const int channel = d[0] & 0x0F;
        const int cc = d[1];
        const int value = d[2] & 0x7F;
        const int idx = channel * 128 + cc;
        const int prev = ccLastValue[idx];
        ccLastValue[idx] = (juce::uint8) value;
        const int entry = ccMap[(size_t) idx].load (std::memory_order_relaxed);

        if (learning)
        {
            // A full ring loses the event; the controller's next movement is reported.
            const auto scope = learnFifo.write (1);
            if (scope.blockSize1 > 0)
                learnEvents[scope.startIndex1] = { channel, cc, value, juce::Time::getMillisecondCounterHiRes() };
            // An assigned controller neither plays nor moves its parameter meanwhile.
            if (entry == -1)
                filteredMidi.addEvent (d, meta.numBytes, meta.samplePosition);
            else
                withheld = true;
            continue;
        }
        if (entry == -1 || entry / 2 >= paramList.size())
        {
            filteredMidi.addEvent (d, meta.numBytes, meta.samplePosition);
            continue;
        }

        withheld = true;
        auto* p = paramList.getUnchecked (entry / 2);
        const float cur = p->getValue();
        if ((entry & 1) == 0)
        {
            const float v = (float) value / 127.0f;
            if (std::abs (v - cur) > 1.0e-6f)
                p->setValueNotifyingHost (v);
        }
        else if (prev <= 63 && value >= 64)
        {
            const int steps = p->getNumSteps();
            if (steps == 2 || steps > 64)
                p->setValueNotifyingHost (cur < 0.5f ? 1.0f : 0.0f);
            else if (steps >= 3)
            {
                const int k = (int) std::nearbyint ((double) cur * (steps - 1)); // halves to even
                p->setValueNotifyingHost ((float) ((k + 1) % steps) / (float) (steps - 1));
            }
        }
    }

    // Copied back rather than swapped: filteredMidi keeps the storage reserved for it,
    // and the incoming buffer already has room for the fewer events it gets back. Both
    // buffers hold the same event layout in time order, so the bytes copy as they are.
    if (withheld)
    {
        midi.data.clearQuick();
        midi.data.addArray (filteredMidi.data.begin(), filteredMidi.data.size());
    }
}

void CorradoProcessor::setMidiLearn (bool on)
{
    if (on && ! learnMode.load())
        learnFifo.reset();
    learnMode.store (on);
    learnTarget = -1;
    learnChannel = -1;
    learnCc = -1;
    learnTime = -1.0;
    learnValues.clear();
    learnStatus = on ? "MIDI LEARN: touch a control on screen, then move a knob or press a button on your controller."
                     : "";
}

std::vector<CorradoProcessor::MidiAssignment> CorradoProcessor::getMidiAssignments() const
{
    std::vector<MidiAssignment> result;
    if (ccMap == nullptr)
        return result;
    for (int idx = 0; idx < kMapSize; ++idx)
    {
        const int v = ccMap[(size_t) idx].load();
        if (v >= 0)
            result.push_back ({ idx / 128, idx % 128, v / 2, (v & 1) != 0 });
    }
    return result;
}

void CorradoProcessor::saveMidiMap()
{
    std::vector<tvlsettings::MidiMapEntry> entries;
    for (const auto& a : getMidiAssignments())
        entries.push_back ({ a.channel, a.cc, a.paramIndex < paramIds.size() ? paramIds[a.paramIndex] : juce::String(),
                             a.button });
    ccMapCount.store ((int) entries.size());
    if (settings == nullptr)
        return;
    const auto text = tvlsettings::formatMidiMap (entries);
    tvlsettings::update (*settings, [&text] (juce::PropertySet& s) { s.setValue ("midiMap", text); });
}

void CorradoProcessor::pollMidiLearn()
{
    const int ready = learnFifo.getNumReady();
    if (ready <= 0)
        return;
    int start1, size1, start2, size2;
    learnFifo.prepareToRead (ready, start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        handleLearnEvent (learnEvents[start1 + i]);
    for (int i = 0; i < size2; ++i)
        handleLearnEvent (learnEvents[start2 + i]);
    learnFifo.finishedRead (size1 + size2);
}

void CorradoProcessor::handleLearnEvent (const LearnEvent& e)
{
    if (! learnMode.load())
        return;
    if (learnTarget < 0)
    {
        learnStatus = "CC " + juce::String (e.cc) + ": touch a control on screen first, then move it again.";
        return;
    }
    if (e.channel < 0 || e.channel > 15 || e.cc < 0 || e.cc > 127)
        return;

    const int idx = e.channel * 128 + e.cc;
    // One parameter has at most one controller: assigning drops its others.
    const auto assign = [this, idx] (int value) {
        for (int i = 0; i < kMapSize; ++i)
        {
            const int v = ccMap[(size_t) i].load();
            if (v >= 0 && v / 2 == learnTarget)
                ccMap[(size_t) i].store (-1);
        }
        ccMap[(size_t) idx].store (value);
        saveMidiMap();
    };

    if (e.channel != learnChannel || e.cc != learnCc)
    {
        learnTime = -1.0;
        learnValues.clear();
        learnChannel = e.channel;
        learnCc = e.cc;
        if (ccMap[(size_t) idx].load() != learnTarget * 2)
            assign (learnTarget * 2);
    }

    learnValues.addIfNotAlreadyThere (e.value);

    // A knob sends many values; a button a high one and a low one shortly after.
    const int m = learnValues.size();
    const int present = ccMap[(size_t) idx].load();
    bool button = present >= 0 && (present & 1) != 0;
    if (m >= 3)
        button = false;
    else if (e.value >= 64)
        learnTime = e.time;
    else if (learnTime >= 0.0 && m == 2 && e.time - learnTime < 500.0 && std::abs (learnValues[0] - learnValues[1]) >= 64)
        button = true;

    if (ccMap[(size_t) idx].load() != learnTarget * 2 + (button ? 1 : 0))
        assign (learnTarget * 2 + (button ? 1 : 0));

    const juce::String name = learnTarget < paramList.size() ? paramList.getUnchecked (learnTarget)->getName (64)
                                                             : juce::String();
    learnStatus = name + " " + arrow() + " CC " + juce::String (e.cc) + " (channel " + juce::String (e.channel + 1)
                + (button ? ", button" : "") + "). Touch another control, or click MIDI LEARN to finish.";
}
