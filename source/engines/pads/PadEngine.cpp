// The pad engine: six streams mixed with fades, gain and cuts on the audio thread.
#include "engines/pads/PadEngine.h"

#include "engines/dsp/Shortcuts.h"
#include "files/SndfileFormat.h"

#include <cmath>

namespace palisade
{
// Mixes up to six disk-fed pad streams into one stereo signal on the audio thread. The message
// thread posts commands into a ring; process drains them first, then starts a waiting slot once
// its stream is ready, mixes the sounding slots, and applies master fade, gain and band limits. A
// slot goes from Free to Pending to Sounding, and its release is reported back through the event
// ring. prepare resets all of this and must not overlap process; raising resetCount is how the
// message thread can tell.
PadEngine::PadEngine()
{
    // Pad files come from anywhere: they are read by a decoder built for that, not by
    // the framework's own readers, which trust the lengths a file states.
    registerPadFormats (formats);
    for (auto& stream : streams)
    {
        stream = std::make_unique<PadStream> (formats);
        // The clients are registered before the thread starts, and the destructor takes them off
        // again after it has ended.
        diskThread.addTimeSliceClient (stream.get());
    }
    diskThread.startThread (juce::Thread::Priority::high);

    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    // A resonance of 0.7071 gives a second-order response that is flat up to the cut-off, with no
    // peak.
    lowPass.setResonance (1.0f / juce::MathConstants<float>::sqrt2);
    highPass.setResonance (1.0f / juce::MathConstants<float>::sqrt2);
    scratch.clear();

    // Gives the filters, smoothers and fades a valid rate before the owner prepares the engine. It
    // also means resetCount already stands at 1 after construction.
    prepare (48000.0, 512);
}

PadEngine::~PadEngine()
{
    // Asked to stop and waited for, never killed: a killed thread could leave a stream's
    // lock held or its reader half-used. Every time slice is bounded, so the thread
    // normally ends at once; one that outlasts the first wait is waited out.
    diskThread.signalThreadShouldExit();
    // Wakes the thread if it is waiting between slices, so that it sees the exit request without
    // sleeping on.
    diskThread.notify();
    if (! diskThread.waitForThreadToExit (4000))
        diskThread.waitForThreadToExit (-1);
    // The streams are destroyed before diskThread, being declared after it, so its client list
    // must let go of them first.
    for (auto& stream : streams)
        diskThread.removeTimeSliceClient (stream.get());
}

double PadEngine::weightOf (double level) noexcept
{
    if (level <= 0.0)
        return 0.0;
    if (level >= 1.0)
        return 1.0;
    // Two slots crossfading at levels x and 1 - x get weights whose squares add up to 1. Halfway,
    // both are at sin(45°) = 0.707, which keeps the power of unrelated pads steady.
    return std::sin (level * juce::MathConstants<double>::halfPi);
}

double PadEngine::fadeStep (float seconds) const noexcept
{
    // The step is for the whole way from 0 to 1: 3 s at 48000 Hz gives 1/144000 per sample, and a
    // fade that starts at 0.5 takes half the time. The 10 ms floor avoids a division by zero and
    // clicks.
    return 1.0 / (std::max ((double) seconds, 0.01) * sampleRate);
}

// Returns true while the level is moving, so a settled slot skips the ramp.
bool PadEngine::ramp (double& level, double& step) noexcept
{
    level += step;
    if (level >= 0.999999999)
    {
        level = 1.0;
        // Only an upward step ends here. A negative one is kept, so a fade-out that starts from
        // full level is not cancelled.
        step = std::min (step, 0.0);
    }
    else if (step <= 0.0 && level <= 0.000000001)
    {
        level = 0.0;
        step = 0.0;
    }
    return step != 0.0;
}

void PadEngine::freeSlot (int s, bool notify) noexcept
{
    // Read before the slot is overwritten, because the event must carry the serial of the use that
    // just ended.
    const auto serial = slots[(size_t) s].serial;
    slots[(size_t) s] = Slot {};
    if (currentSlot == s)
        currentSlot = -1;
    if (notify)
    {
        PadEvent e;
        e.type = PadEvent::SlotReleased;
        e.slot = s;
        e.serial = serial;
        events.push (e); // a full ring loses the event
    }
}

float PadEngine::limitCutoff (float hz) const noexcept
{
    // Keeps the cut-off below half the sample rate, which the filter needs. At 44100 Hz the top is
    // 19845, so a setting of 20000 is lowered; at 48000 Hz it is 21600 and 20000 passes.
    const float top = (float) (0.45 * sampleRate);
    if (! (hz >= 20.0f))
        hz = 20.0f; // also catches NaN
    return std::min (hz, top);
}

float PadEngine::gainTarget() const noexcept
{
    const float db = gainDb.load (std::memory_order_relaxed);
    // Written as a negated test so that NaN mutes too. Above -100 dB the usual conversion applies:
    // -6 dB gives about 0.501.
    if (! (db > -100.0f))
        return 0.0f;
    return std::pow (10.0f, db / 20.0f);
}

void PadEngine::prepare (double newRate, int maxBlockSize)
{
    // Set first, since limitCutoff and the ramp lengths below depend on it.
    sampleRate = newRate > 0.0 ? newRate : 48000.0;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (maxBlockSize, kMaxBlock), 2 };
    lowPass.prepare (spec);
    highPass.prepare (spec);

    const int rampSteps = (int) std::floor (0.05 * sampleRate);
    lowPassCutoff.reset (rampSteps);
    highPassCutoff.reset (rampSteps);
    gain.reset (rampSteps);
    // The names cross over: the high cut drives the low-pass filter and the low cut the high-pass.
    // Current and target are set together so that nothing glides after a prepare.
    lowPassCutoff.setCurrentAndTargetValue (limitCutoff (highCutHz.load()));
    highPassCutoff.setCurrentAndTargetValue (limitCutoff (lowCutHz.load()));
    gain.setCurrentAndTargetValue (gainTarget());
    lowPass.setCutoffFrequency (lowPassCutoff.getCurrentValue());
    highPass.setCutoffFrequency (highPassCutoff.getCurrentValue());

    for (int s = 0; s < kNumSlots; ++s)
        freeSlot (s, false);
    currentSlot = -1;
    masterGain = 0.0;
    masterStep = 0.0;
    masterStopping = false;

    // Commands posted before the reset are dropped, while those posted after it are carried out by
    // the next process.
    commands.clear();

    masterLevel.store (0.0f);
    silentSamples = 0;
    resetCount.fetch_add (1);
}

void PadEngine::process (float* left, float* right, int n) noexcept
{
    // scratch holds kMaxBlock frames, so frames past that are neither mixed nor cleared; the
    // caller has to split longer blocks.
    n = juce::jlimit (0, kMaxBlock, n);
    if (n == 0)
        return;

    PadCommand c;
    while (commands.pop (c))
    {
        switch (c.type)
        {
            case PadCommand::PlaySlot:
            {
                if (c.slot < 0 || c.slot >= kNumSlots)
                    break;
                // Only the current slot can leave Pending, so a waiting slot that a newer key
                // replaces would never start. It is freed at once and its release reported.
                if (currentSlot >= 0 && currentSlot != c.slot && slots[(size_t) currentSlot].state == Slot::Pending)
                    freeSlot (currentSlot, true);
                auto& slot = slots[(size_t) c.slot];
                slot.fadeSeconds = c.fadeSeconds;
                slot.serial = c.serial;
                currentSlot = c.slot;
                // The slot is already playing, perhaps fading out, so it turns round from its
                // present level without waiting for the disk, while the other sounding slots fade
                // out.
                if (slot.state == Slot::Sounding)
                {
                    const double step = fadeStep (c.fadeSeconds);
                    for (int s = 0; s < kNumSlots; ++s)
                        if (slots[(size_t) s].state == Slot::Sounding)
                            slots[(size_t) s].step = s == c.slot ? step : -step;
                }
                else if (slot.state == Slot::Free)
                {
                    // The older slots keep sounding at their levels until this one has audio, so a
                    // slow disk delays the key change instead of leaving a gap.
                    slot.state = Slot::Pending;
                    slot.generation = c.generation;
                    slot.level = 0.0;
                    slot.step = 0.0;
                }
                break;
            }
            case PadCommand::StopSlot:
            {
                if (c.slot < 0 || c.slot >= kNumSlots)
                    break;
                auto& slot = slots[(size_t) c.slot];
                // A sounding slot is freed by the mix loop once its fade reaches zero. A pending
                // one has made no sound and can go at once.
                if (slot.state == Slot::Sounding)
                    slot.step = -fadeStep (c.fadeSeconds);
                else if (slot.state == Slot::Pending)
                    freeSlot (c.slot, true);
                if (currentSlot == c.slot)
                    currentSlot = -1;
                break;
            }
            case PadCommand::MasterStart:
                // A start during a stop fade cancels the stop, and the master rises from wherever
                // it had got to.
                masterStopping = false;
                masterStep = fadeStep (c.fadeSeconds);
                break;
            case PadCommand::MasterStop:
                masterStopping = true;
                masterStep = -fadeStep (c.fadeSeconds);
                break;
            default:
                break;
        }
    }

    juce::FloatVectorOperations::clear (left, n);
    juce::FloatVectorOperations::clear (right, n);

    // Tested after the commands are drained, so a PlaySlot or master command in this block ends
    // the rest immediately.
    if (shortcuts::enabled() && atRest())
    {
        restBlock (n);
        return;
    }

    // A new key starts only when its audio is buffered, and then crossfades.
    if (currentSlot >= 0)
    {
        auto& slot = slots[(size_t) currentSlot];
        // The generations must match, so that audio readied for another request does not start
        // this slot.
        if (slot.state == Slot::Pending && streams[(size_t) currentSlot]->getReadyGeneration() == slot.generation)
        {
            const double step = fadeStep (slot.fadeSeconds);
            slot.state = Slot::Sounding;
            for (int s = 0; s < kNumSlots; ++s)
                if (slots[(size_t) s].state == Slot::Sounding)
                    slots[(size_t) s].step = s == currentSlot ? step : -step;
        }
    }

    float* scratchLeft = scratch.getWritePointer (0);
    float* scratchRight = scratch.getWritePointer (1);
    // The band limits are fed silence while no slot sounds or the master is shut.
    filtersAtRest = false;
    bool anySounding = false;
    for (int s = 0; s < kNumSlots; ++s)
        anySounding = anySounding || slots[(size_t) s].state == Slot::Sounding;
    const bool silentInput = ! anySounding || (masterGain == 0.0 && masterStep == 0.0);
    for (int s = 0; s < kNumSlots; ++s)
    {
        auto& slot = slots[(size_t) s];
        if (slot.state != Slot::Sounding)
            continue;
        const int got = streams[(size_t) s]->read (scratchLeft, scratchRight, n);
        if (got < n)
        {
            // When the stream falls short, the rest is silenced; scratch is shared and would
            // otherwise still hold older samples. The fade runs on regardless.
            juce::FloatVectorOperations::clear (scratchLeft + got, n - got);
            juce::FloatVectorOperations::clear (scratchRight + got, n - got);
        }
        for (int k = 0; k < n; ++k)
        {
            if (slot.step != 0.0)
                ramp (slot.level, slot.step);
            const float w = (float) weightOf (slot.level);
            left[k] += scratchLeft[k] * w;
            right[k] += scratchRight[k] * w;
        }
        if (slot.level <= 0.0 && slot.step <= 0.0)
            freeSlot (s, true);
    }

    // The master fade holds while the current key waits for its audio.
    const bool waiting = currentSlot >= 0 && slots[(size_t) currentSlot].state == Slot::Pending;

    gain.setTargetValue (gainTarget());
    lowPassCutoff.setTargetValue (limitCutoff (highCutHz.load (std::memory_order_relaxed)));
    highPassCutoff.setTargetValue (limitCutoff (lowCutHz.load (std::memory_order_relaxed)));

    for (int k = 0; k < n; ++k)
    {
        if (! waiting && masterStep != 0.0)
            ramp (masterGain, masterStep);
        const float w = (float) weightOf (masterGain) * gain.getNextValue();
        const float lowPassHz = lowPassCutoff.getNextValue();
        const float highPassHz = highPassCutoff.getNextValue();
        // The cut-offs glide per sample but reach the filters every 16th, which saves costly
        // coefficient updates. Sample 0 is included, so even the shortest block applies them.
        if ((k & 15) == 0)
        {
            lowPass.setCutoffFrequency (lowPassHz);
            highPass.setCutoffFrequency (highPassHz);
        }
        left[k] = highPass.processSample (0, lowPass.processSample (0, left[k] * w));
        right[k] = highPass.processSample (1, lowPass.processSample (1, right[k] * w));
    }

    // A stop that arrives while the first key still waits finishes in the same block, because the
    // master gain is already 0 and needs no fade.
    if (masterStopping && masterGain <= 0.0 && masterStep <= 0.0)
    {
        masterStopping = false;
        for (int s = 0; s < kNumSlots; ++s)
            if (slots[(size_t) s].state != Slot::Free)
                freeSlot (s, true);
        lowPass.reset();
        highPass.reset();
        PadEvent e;
        e.type = PadEvent::MasterStopped;
        e.slot = -1;
        e.serial = 0;
        events.push (e);
    }

    // Capped at one second so the count cannot overflow. At 48000 Hz with 512-frame blocks, rest
    // is reached after 94 silent blocks; one block with input starts it again from 0.
    silentSamples = silentInput ? std::min (silentSamples + n, (int) sampleRate) : 0;
    masterLevel.store ((float) masterGain, std::memory_order_relaxed);
}

// Nothing to play and the band limits fed silence for a second: what process would do
// is move the gain and the cut-offs on and produce silence. The filters have decayed
// to nothing by then and start again from rest.
bool PadEngine::atRest() const noexcept
{
    // An unfinished master stop also counts as activity, otherwise its MasterStopped event would
    // not be sent.
    if (currentSlot >= 0 || masterGain != 0.0 || masterStep != 0.0 || masterStopping || silentSamples < (int) sampleRate)
        return false;
    for (const auto& slot : slots)
        if (slot.state != Slot::Free)
            return false;
    return true;
}

void PadEngine::restBlock (int n) noexcept
{
    // Done once on entering rest; process clears the flag whenever it runs in full.
    if (! filtersAtRest)
    {
        lowPass.reset();
        highPass.reset();
        filtersAtRest = true;
    }
    gain.setTargetValue (gainTarget());
    lowPassCutoff.setTargetValue (limitCutoff (highCutHz.load (std::memory_order_relaxed)));
    highPassCutoff.setTargetValue (limitCutoff (lowCutHz.load (std::memory_order_relaxed)));
    // The smoothers advance by n as they would in process, so a gain or cut-off changed during
    // rest has settled, or is as far along, when sound returns.
    if (gain.isSmoothing())
        for (int k = 0; k < n; ++k)
            gain.getNextValue();
    if (lowPassCutoff.isSmoothing() || highPassCutoff.isSmoothing())
        for (int k = 0; k < n; ++k)
        {
            const float lowPassHz = lowPassCutoff.getNextValue();
            const float highPassHz = highPassCutoff.getNextValue();
            if ((k & 15) == 0)
            {
                lowPass.setCutoffFrequency (lowPassHz);
                highPass.setCutoffFrequency (highPassHz);
            }
        }
    masterLevel.store ((float) masterGain, std::memory_order_relaxed);
}
} // namespace palisade
