// Tests of the room reverb against the framework's reverb whose sound it keeps.
#include "processor/RoomReverb.h"

#include "engines/dsp/Shortcuts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST (RoomReverb, SoundsAsTheFrameworksReverbBitForBit)
{
    // Rates, rooms and block lengths, with the settings moving mid-stream (so the
    // smoothing runs), a reset, and a long silent tail where the rounding of the
    // feedback shows: every output bit the same as the framework's, on the shortcut
    // and on the straightforward path.
    struct Case
    {
        double rate;
        int block;
        juce::Reverb::Parameters first, second;
    };
    juce::Reverb::Parameters hall, spring, frozen;
    hall.roomSize = 0.95f; hall.damping = 0.1f; hall.wetLevel = 0.6f; hall.dryLevel = 0.0f; hall.width = 1.0f;
    spring.roomSize = 0.3f; spring.damping = 0.6f; spring.wetLevel = 0.3f; spring.dryLevel = 0.4f; spring.width = 0.6f;
    frozen = hall;
    frozen.freezeMode = 1.0f;
    const Case cases[] = { { 48000.0, 256, hall, spring }, { 44100.0, 97, spring, hall }, { 96000.0, 512, hall, frozen } };
    for (const bool shortcut : { true, false })
        for (const auto& c : cases)
        {
            juce::Reverb reference;
            RoomReverb reverb;
            reference.setParameters (c.first);
            reference.setSampleRate (c.rate);
            reverb.setParameters (c.first);
            reverb.setSampleRate (c.rate);

            juce::Random random (5);
            int differing = 0;
            const int blocks = (int) (3.0 * c.rate / c.block);
            std::vector<float> l ((size_t) c.block), r ((size_t) c.block);
            for (int b = 0; b < blocks; ++b)
            {
                if (b == blocks / 4)
                {
                    reference.setParameters (c.second);
                    reverb.setParameters (c.second);
                }
                if (b == blocks / 2)
                {
                    reference.reset();
                    reverb.reset();
                }
                const bool sound = b < blocks / 3 || (b > blocks / 2 && b < blocks / 2 + 20);
                for (int i = 0; i < c.block; ++i)
                {
                    l[(size_t) i] = sound ? random.nextFloat() - 0.5f : 0.0f;
                    r[(size_t) i] = sound ? random.nextFloat() - 0.5f : 0.0f;
                }
                auto l2 = l, r2 = r;
                reference.processStereo (l.data(), r.data(), c.block);
                shortcuts::setEnabled (shortcut);
                reverb.processStereo (l2.data(), r2.data(), c.block);
                shortcuts::setEnabled (true);
                differing += std::memcmp (l.data(), l2.data(), l.size() * sizeof (float)) != 0;
                differing += std::memcmp (r.data(), r2.data(), r.size() * sizeof (float)) != 0;
            }
            EXPECT_EQ (differing, 0) << c.rate << " Hz, blocks of " << c.block << (shortcut ? "" : ", straightforward");
        }
}
