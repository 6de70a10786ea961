// Tests of the organ's key contacts and settings.
#include <gtest/gtest.h>

#include "engines/organ/OrganCore.h"
#include "OrganTestTools.h"

#include <cmath>
#include <memory>

using organ::OrganCore;

namespace
{
// Drives the organ engine through settings, note events and short renders, then reads its state
// directly: contact masks, the held-key count, the event queue, the clock and the active
// oscillators. A note event changes the held count at once, while its contacts move later, as
// rendering advances the clock. The tests therefore pick how many samples to render between
// events, to catch a key before, during or after its contacts move. This helper applies the
// settings and then prepares, so a test starts at clock 0 with a known generator state that the
// contact test can replay.
std::unique_ptr<OrganCore> preparedOrgan (int model, double sampleRate)
{
    auto core = std::make_unique<OrganCore>();
    organ::Params p;
    p.model = model;
    p.drawbars[4] = 8.0f; // the Vox flute tone, so every model sounds
    p.click = 0.0f;       // the click draws from the same generator as the contact times
    core->setParams (p);
    core->prepare (sampleRate);
    return core;
}

void renderSamples (OrganCore& core, int n)
{
    // The buffer holds at least one sample, so a count of zero still gives a valid pointer and a
    // negative one cannot turn into a huge size; render still gets n itself.
    std::vector<float> out ((size_t) std::max (n, 1));
    core.render (out.data(), n);
}
} // namespace

TEST (OrganCore, ContactsChangeAtTimesDrawnFromTheGenerator)
{
    struct Case
    {
        const char* what;
        int model;
        double sampleRate;
        // Contacts per key in this model, which is also how many low bits of the contact mask are
        // in use.
        int buses;
        // Width of the window after a note event in which each contact's delay is drawn; 0 makes
        // them all move on the event's own sample.
        double spreadMs;
    };
    const Case cases[] = {
        { "B3 at 48 kHz", organ::B3, 48000.0, 9, 3.0 },
        { "B3 Bass at 44.1 kHz", organ::B3Bass, 44100.0, 9, 3.0 },
        { "B3 at 96 kHz", organ::B3, 96000.0, 9, 3.0 },
        { "Vox closes all four at once", organ::Vox, 48000.0, 4, 0.0 },
        { "Pipe 1 closes all at once", organ::Pipe1, 48000.0, 9, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto core = preparedOrgan (c.model, c.sampleRate);
        // The window in samples, kept fractional: 3 ms is 144 at 48 kHz but 132.3 at 44.1 kHz, and
        // rounding it here would shift some of the expected times.
        const double spread = c.spreadMs * c.sampleRate / 1000.0;
        uint32_t x = 1; // the generator's state after prepare

        // Note-on at clock 0, contacts closing; then note-off at clock 400, opening.
        for (const bool closing : { true, false })
        {
            const int64_t start = closing ? 0 : 400;
            if (closing)
                core->noteOn (60);
            else
            {
                // Runs the clock up to exactly 400 before the release. At 48 kHz the closing loop
                // ends at clock 147, so 253 samples remain; at 96 kHz it ends at 291, leaving 109.
                renderSamples (*core, (int) (start - core->clock));
                core->noteOff (60);
            }

            int64_t due[9] {};
            for (int b = 0; b < c.buses; ++b)
            {
                // One draw per contact, in bus order. The state carries over from the note-on to
                // the note-off, so an extra or missing draw in the engine would put all later
                // times out of step.
                x = organtest::xorshift (x);
                // Scales the 32-bit draw to a fraction below 1, then rounds to the nearest sample:
                // a draw of 2147483648 is 0.5, which at 48 kHz gives 72 samples after the event.
                due[b] = start + (int64_t) std::floor (x / 4294967296.0 * spread + 0.5);
                ASSERT_LE (due[b] - start, (int64_t) std::ceil (spread));
            }

            // One sample at a time: after rendering sample t, contact b has changed iff due <= t.
            for (int64_t t = start; t < start + (int64_t) spread + 3; ++t)
            {
                renderSamples (*core, 1);
                uint32_t expected = 0;
                for (int b = 0; b < c.buses; ++b)
                    if ((due[b] <= t) == closing)
                        expected |= 1u << b;
                ASSERT_EQ (core->keys[60].contacts, expected) << "sample " << t << (closing ? " closing" : " opening");
            }
        }
        EXPECT_FALSE (core->keys[60].active) << "the key goes idle once its last contact opened";
        EXPECT_EQ (core->keysDown, 0);
    }
}

TEST (OrganCore, KeyEventsKeepTheHeldCount)
{
    struct Case
    {
        const char* what;
        std::vector<int> ons;
        std::vector<int> offs;
        int keysDown;
    };
    const Case cases[] = {
        { "a repeated note-on is ignored", { 60, 60 }, {}, 1 },
        { "a note-off of a key not down is ignored", { 60 }, { 61, 61 }, 1 },
        { "a note-off outside the keyboard is ignored", { 60 }, { -1, 128, 1000 }, 1 },
        { "a note-on outside the keyboard is ignored", { -5, 128 }, {}, 0 },
        { "on and off", { 60, 64, 67 }, { 64 }, 2 },
        { "all off", { 60, 64 }, { 60, 64, 60 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto core = preparedOrgan (organ::B3, 48000.0);
        for (int k : c.ons)
            core->noteOn (k);
        for (int k : c.offs)
            core->noteOff (k);
        EXPECT_EQ (core->keysDown, c.keysDown);
    }
}

TEST (OrganCore, NoteOnDuringReleaseKeepsClosedContacts)
{
    auto core = preparedOrgan (organ::B3, 48000.0);
    core->noteOn (60);
    // 400 samples are well past the 144-sample window, so all nine contacts, bits 0 to 8, have
    // closed.
    renderSamples (*core, 400);
    ASSERT_EQ (core->keys[60].contacts, 0x1FFu);

    core->noteOff (60);
    // Open contacts one sample at a time until some, not all, have opened.
    while (core->keys[60].contacts == 0x1FFu)
        renderSamples (*core, 1);
    const uint32_t stillClosed = core->keys[60].contacts;
    // The rest of the test needs a partly open key; if all nine had opened on the same sample
    // there would be nothing left to keep closed.
    ASSERT_NE (stillClosed, 0u);

    core->noteOn (60);
    EXPECT_EQ (core->keysDown, 1);
    // Checked before any rendering, so this sees what the note-on itself did to the mask.
    EXPECT_EQ (core->keys[60].contacts, stillClosed) << "closed contacts stay closed at the new note-on";
    renderSamples (*core, 200);
    EXPECT_EQ (core->keys[60].contacts, 0x1FFu) << "the others close again";
}

TEST (OrganCore, ModelChangeMovesHeldKeysAtOnceAndDropsReleasingOnes)
{
    auto core = preparedOrgan (organ::B3, 48000.0);
    core->noteOn (60);
    core->noteOn (64);
    renderSamples (*core, 400);
    core->noteOff (64);
    // A single sample puts key 64 just into its release, with most of the 3 ms window still ahead
    // when the model changes.
    renderSamples (*core, 1);

    organ::Params p = core->params;
    p.model = organ::Vox;
    core->setParams (p);
    // Nothing is rendered after setParams, so the new contacts must already be in place when it
    // returns, without passing through the queue.
    EXPECT_EQ (core->keys[60].contacts, 0xFu) << "all four Vox contacts closed at once";
    EXPECT_FALSE (core->keys[64].active) << "a key in release is dropped";
    EXPECT_TRUE (core->queue.empty());

    // The B3 oscillators fade within 20 ms; afterwards only Vox oscillators sound.
    renderSamples (*core, (int) (0.021 * 48000));
    ASSERT_GT (core->activeCount, 0);
    for (int i = 0; i < core->activeCount; ++i)
    {
        // The active list holds pointers into the oscillator array, so subtracting its start gives
        // an index. Each model owns a run of kBankSize oscillators, and the division therefore
        // yields the model number.
        const auto index = core->active[(size_t) i] - core->oscillators.data();
        EXPECT_EQ (index / OrganCore::kBankSize, organ::Vox) << "oscillator " << index;
    }
}

TEST (OrganCore, ModelOutsideTheRangeIsClamped)
{
    struct Case
    {
        const char* what;
        int model;
        int applied;
    };
    const Case cases[] = {
        { "negative", -3, organ::B3 },
        { "one past the last", 6, organ::Pipe2 },
        { "far past", 1000000, organ::Pipe2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Through setParams after prepare, and through prepare with stored settings.
        for (const bool beforePrepare : { false, true })
        {
            auto core = std::make_unique<OrganCore>();
            organ::Params p;
            p.model = c.model;
            p.percOn = true;
            if (beforePrepare)
            {
                core->setParams (p);
                core->prepare (48000.0);
            }
            else
            {
                core->prepare (48000.0);
                core->setParams (p);
            }
            EXPECT_EQ (core->appliedModel, c.applied);
            EXPECT_EQ (core->params.model, c.applied);
            // A key near the top of the range puts the upper footages far beyond the highest
            // pitch, so the index checks below also cover the folding of notes.
            core->noteOn (120);
            std::vector<float> out (2000);
            core->render (out.data(), (int) out.size());
            for (int i = 0; i < core->activeCount; ++i)
            {
                const auto index = core->active[(size_t) i] - core->oscillators.data();
                EXPECT_GE (index, 0);
                EXPECT_LT (index, OrganCore::kOscillators);
            }
            for (float v : out)
                ASSERT_TRUE (std::isfinite (v));
        }
    }
}

TEST (OrganCore, ScannerSettingOutsideTheRangeStaysWithinItsDepths)
{
    auto core = preparedOrgan (organ::B3, 48000.0);
    for (int type : { -7, -1, 6, 99 })
    {
        organ::Params p;
        p.vibOn = true;
        p.vibType = type;
        core->setParams (p);
        // The bounds are the shallowest and deepest settings in samples: 0.35 ms and 1 ms at 48
        // samples per ms, so 16.8 to 48. The small margin only absorbs rounding.
        EXPECT_GE (core->scanner.depth, 0.35 * 48.0 - 1e-9) << type;
        EXPECT_LE (core->scanner.depth, 1.0 * 48.0 + 1e-9) << type;
    }
}

TEST (OrganCore, KeyStormKeepsTheReservedStorage)
{
    // Storage is reserved up front; key handling and rendering must never grow it.
    auto core = preparedOrgan (organ::B3, 48000.0);
    const auto queueCapacity = core->queue.capacity();
    // The addresses are kept as well as the capacity, since a buffer that was replaced by one of
    // equal size would show only in its pointer.
    const auto* queueData = core->queue.data();
    const auto* activeData = core->active.data();
    const auto* oscData = core->oscillators.data();
    ASSERT_GE (queueCapacity, (size_t) OrganCore::kQueueCapacity);

    // Every key struck and released three times inside one 3 ms window, all contacts pending.
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < 128; ++k)
        {
            core->noteOn (k);
            core->noteOff (k);
        }
    EXPECT_LE (core->queue.size(), (size_t) OrganCore::kQueueCapacity);
    std::vector<float> out (4096);
    // 4096 samples outlast the 144-sample window, so the pending changes fall due before all 128
    // keys are struck together.
    core->render (out.data(), (int) out.size());
    for (int k = 0; k < 128; ++k)
        core->noteOn (k);
    core->render (out.data(), (int) out.size());
    core->allKeysOff();
    core->render (out.data(), (int) out.size());

    EXPECT_EQ (core->queue.capacity(), queueCapacity);
    EXPECT_EQ (core->queue.data(), queueData);
    EXPECT_EQ (core->active.data(), activeData);
    EXPECT_EQ (core->oscillators.data(), oscData);
    EXPECT_EQ (core->keysDown, 0);
}
