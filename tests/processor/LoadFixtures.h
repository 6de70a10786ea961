// Small synthesized pianos and samples for loading, program and state tests.
#pragma once

#include "support/HangGuard.h"
#include "support/NpnoWriter.h"
#include "support/MessagePump.h"
#include "support/NsmpWriter.h"

#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include <functional>

// Small synthesized piano and sample files for the loading, program and host-state
// tests, and a wait that keeps the message loop turning (the loaders wake the
// processor through its asynchronous update).
namespace loadtest
{
struct PianoSpec
{
    std::string nameArea = "Felt Grand#Soft";
    int channels = 1;
    int version = 105;
    int zones = 2;           // one zone per 12 keys from key 36
    int normalPerZone = 2;   // kind 0 strokes per zone
    int releasePerZone = 1;  // kind 2 strokes per zone
    int blocksPerStroke = 1;
};

// Seven zones of five strokes, each forty blocks long: a piano whose decode takes tens of
// milliseconds, so that a load is still under way a moment after it began.
inline PianoSpec slowPiano()
{
    PianoSpec spec;
    spec.zones = 7;
    spec.normalPerZone = 4;
    spec.blocksPerStroke = 40;
    return spec;
}

inline std::vector<std::uint8_t> pianoImage (const PianoSpec& spec)
{
    using testsupport::NpnoWriter;
    NpnoWriter w;
    w.channels = spec.channels;
    w.version = spec.version;
    w.nameArea = spec.nameArea;
    const int words = w.blockWords();
    const int perBlock = NpnoWriter::framesPerBlock (spec.channels, words, 16);
    for (int z = 0; z < spec.zones; ++z)
    {
        const int low = 36 + 12 * z;
        w.setZone (40 + z, low, low + 11);
        for (int k = 0; k < spec.normalPerZone + spec.releasePerZone; ++k)
        {
            std::vector<std::vector<std::int32_t>> pcm ((size_t) spec.channels);
            for (auto& c : pcm)
            {
                c.resize ((size_t) (perBlock * spec.blocksPerStroke));
                for (size_t i = 0; i < c.size(); ++i)
                    c[i] = (std::int32_t) ((i * 37 + (size_t) k * 101) % 4001) - 2000;
            }
            auto stroke = NpnoWriter::coded (spec.channels, words, pcm, { { 16, 0 } });
            stroke.kindByte = k < spec.normalPerZone ? 0 : 2;
            stroke.attenuationByte = k < spec.normalPerZone ? k * 10 : 0;
            w.keyCounts[(size_t) low]++;
            w.strokes.push_back (stroke);
        }
    }
    return w.build();
}

inline juce::File writeFile (const juce::File& f, const std::vector<std::uint8_t>& bytes)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithData (bytes.data(), bytes.size());
    return f;
}

inline juce::File writePiano (const juce::File& f, const PianoSpec& spec = {})
{
    return writeFile (f, pianoImage (spec));
}

// A generation-4 instrument of `strokes` mono strokes, `frames` long each.
inline std::vector<std::uint8_t> sampleImage (const std::string& name, int strokes = 1, int frames = 2048,
                                              std::uint32_t version = 405)
{
    using namespace testsupport::nsmpw;
    Instrument in;
    in.version = version;
    in.name = name;
    in.mapData = {};
    for (int s = 0; s < strokes; ++s)
    {
        InstrumentStroke st;
        st.fields.id = (std::uint32_t) (s + 1);
        st.fields.rootKey = (std::uint32_t) (48 + s % 40);
        st.fields.hint = 1;
        st.pcm[0].resize ((size_t) frames);
        for (int i = 0; i < frames; ++i)
            st.pcm[0][(size_t) i] = (std::int32_t) ((i * 53 + s * 7) % 6001) - 3000;
        in.strokes.push_back (st);
    }
    return instrument (in);
}

inline juce::File writeSample (const juce::File& f, const std::string& name, int strokes = 1, int frames = 2048)
{
    return writeFile (f, sampleImage (name, strokes, frames));
}

} // namespace loadtest

namespace loadtest
{
// Delivers what is waiting in the message queue for about the given time, as the
// message loop of a host would (where the platform lets a test do so).
using testsupport::pumpMessages;

// Waits until the condition holds, delivering the asynchronous update of the
// updater (the processor) as the message loop would; false only at the hang guard.
inline bool waitFor (juce::AsyncUpdater& updater, const std::function<bool()>& condition)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::kHangGuardMs;
    for (;;)
    {
        updater.handleUpdateNowIfNeeded();
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
}
} // namespace loadtest
