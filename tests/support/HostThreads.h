// A host's audio thread and an automation thread of its own on one processor.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport
{
// Plays the processor on one thread, in blocks of 0 up to `longest` samples that vary
// every call (a rest now and then), with notes and their ends, and sets its parameters to
// random values on another, as a host's automation does, until destroyed. A host stops
// both before it deletes the processor.
class HostThreads
{
public:
    HostThreads (juce::AudioProcessor& processor, int longest, int seed) : p (processor)
    {
        audio = std::thread ([this, longest, seed]
        {
            juce::Random random (seed);
            juce::AudioBuffer<float> buffer (2, longest);
            juce::MidiBuffer midi;
            for (int n = 0; running.load(); ++n)
            {
                const int length = n % 9 == 0 ? 0 : 1 + random.nextInt (longest);
                buffer.setSize (2, length, false, false, true);
                midi.clear();
                if (length > 0 && n % 3 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + random.nextInt (60), (juce::uint8) 100), 0);
                if (length > 0 && n % 4 == 0)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), length - 1);
                p.processBlock (buffer, midi);
                blocks.fetch_add (1);
            }
        });
        automation = std::thread ([this, seed]
        {
            juce::Random random (seed + 1);
            const auto& params = p.getParameters();
            while (running.load())
            {
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
                changes.fetch_add (1);
                // A host's pace: flat out, the window's updates of its controls would keep
                // the message loop from ever getting round to anything else.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
    }

    ~HostThreads()
    {
        running.store (false);
        audio.join();
        automation.join();
    }

    HostThreads (const HostThreads&) = delete;
    HostThreads& operator= (const HostThreads&) = delete;

    std::atomic<int> blocks { 0 };
    std::atomic<int> changes { 0 };

private:
    juce::AudioProcessor& p;
    std::atomic<bool> running { true };
    std::thread audio, automation;
};
} // namespace testsupport
