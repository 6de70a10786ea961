// One disk-streaming, looping, resampling drone-pad voice.
#include "engines/pads/PadStream.h"

#include "files/RegularFile.h"

#include <unistd.h>

#include <cmath>

namespace palisade
{
PadStream::Lock::Lock()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init (&mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

PadStream::Lock::~Lock()
{
    pthread_mutex_destroy (&mutex);
}

PadStream::PadStream (juce::AudioFormatManager& f)
    : formats (f),
      ringBuffer (2, kRingFrames),
      readBuffer (2, kReadFrames),
      resampled (2, kStepFrames),
      headBuffer (2, kStepFrames)
{
    ringBuffer.clear();
    readBuffer.clear();
    resampled.clear();
    headBuffer.clear();
    random.setSeedRandomly();
}

PadStream::~PadStream() = default;

int PadStream::postRequest (const Request& r, juce::TimeSliceThread* thread)
{
    int generation;
    {
        Hold hold (lock);
        request = r;
        pending = true;
        generation = generationCounter == -1 ? 1 : generationCounter + 1;
        generationCounter = generation;
        requestedGeneration = generation;
        news.store (true, std::memory_order_release);
    }
    if (thread != nullptr)
        thread->moveToFrontOfQueue (this);
    return generation;
}

juce::String PadStream::getErrorText() const
{
    Hold hold (lock);
    return errorText;
}

int PadStream::read (float* left, float* right, int n) noexcept
{
    int start1, size1, start2, size2;
    ring.prepareToRead (n, start1, size1, start2, size2);
    if (size1 > 0)
    {
        juce::FloatVectorOperations::copy (left, ringBuffer.getReadPointer (0, start1), size1);
        juce::FloatVectorOperations::copy (right, ringBuffer.getReadPointer (1, start1), size1);
    }
    if (size2 > 0)
    {
        juce::FloatVectorOperations::copy (left + size1, ringBuffer.getReadPointer (0, start2), size2);
        juce::FloatVectorOperations::copy (right + size1, ringBuffer.getReadPointer (1, start2), size2);
    }
    ring.finishedRead (size1 + size2);
    return size1 + size2;
}

int PadStream::useTimeSlice()
{
    if (news.exchange (false, std::memory_order_acq_rel))
    {
        Request taken;
        int generation = 0;
        bool took = false;
        {
            Hold hold (lock);
            if (pending)
            {
                taken = request;
                generation = requestedGeneration;
                pending = false;
                took = true;
            }
        }
        if (took)
        {
            reader.reset();
            ready = false;
            // No slot of the engine reads this stream while a request is taken
            // (the controller posts only to released slots), so emptying is safe.
            ring.reset();
            openGeneration = generation;
            open (taken, generation);
        }
    }

    if (reader == nullptr)
        return 20;
    if (lengthPending || startPending)
    {
        // The slice that ends a walk streams nothing: laying the loop out and seeking to
        // its start take time of their own, and the other streams come first.
        walkReader();
        return reader == nullptr ? 20 : 0;
    }

    constexpr int kMaxPerCall = 32767;
    int written = 0;
    for (;;)
    {
        const int space = ring.getFreeSpace();
        if (space < 256 || written > kMaxPerCall)
            return space > kRingFrames / 2 ? 1 : 20;
        // A new request, or the disk thread asked to stop (its owner waits for it): one
        // step, not the whole slice, is all either waits for.
        if (news.load (std::memory_order_acquire) || juce::Thread::currentThreadShouldExit())
            return 0;

        const int n = std::min ({ space, (int) std::floor ((kReadFrames - 4) / ratio), kStepFrames });
        if (n < 1)
            return 20; // a file rate over 12284 times the host rate cannot be streamed at all
        const int need = (int) std::ceil (n * ratio) + 2;
        while (buffered < need)
            readLoop (std::min (kReadFrames - buffered, kStepFrames));

        int used = 0;
        for (int ch = 0; ch < 2; ++ch)
            used = interpolators[ch].process (ratio, readBuffer.getReadPointer (ch), resampled.getWritePointer (ch),
                                              n, buffered, 0);
        used = std::min (used, buffered);
        const int rest = buffered - used;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* d = readBuffer.getWritePointer (ch);
            std::memmove (d, d + used, (size_t) rest * sizeof (float));
        }
        buffered = rest;

        writeRing (n);
        written += n;

        if (! ready && ring.getNumReady() >= kReadyFrames)
        {
            ready = true;
            readyGeneration.store (openGeneration, std::memory_order_release);
        }
    }
}

void PadStream::writeRing (int n)
{
    int start1, size1, start2, size2;
    ring.prepareToWrite (n, start1, size1, start2, size2);
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* src = resampled.getReadPointer (ch);
        if (size1 > 0)
            juce::FloatVectorOperations::copy (ringBuffer.getWritePointer (ch, start1), src, size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy (ringBuffer.getWritePointer (ch, start2), src + size1, size2);
    }
    ring.finishedWrite (size1 + size2);
}

void PadStream::fail (const Request& taken, int generation, const char* reason)
{
    {
        Hold hold (lock);
        errorText = juce::File::createFileWithoutCheckingPath (taken.path).getFileName() + ": " + reason;
    }
    reader.reset();
    steps = nullptr;
    failedGeneration.store (generation, std::memory_order_release);
}

void PadStream::open (const Request& taken, int generation)
{
    // The existence test is the system's own (access with mode 0), so a path that a
    // framework helper would reinterpret cannot make a missing file look present.
    const auto file = juce::File::createFileWithoutCheckingPath (taken.path);
    if (taken.path.isEmpty() || ::access (taken.path.toRawUTF8(), F_OK) != 0 || file.isDirectory())
        return fail (taken, generation, "file not found");

    // Only a regular file is opened: a FIFO named like a pad would block the open, and
    // with it the disk thread, until something writes to it; a device never ends.
    std::unique_ptr<juce::AudioFormatReader> made;
    if (regularfile::isRegular (file))
        made.reset (formats.createReaderFor (file));
    if (made == nullptr)
        return fail (taken, generation, "not a readable audio file");

    // A length still to be learnt is checked once it is known.
    auto* walk = dynamic_cast<PadReaderSteps*> (made.get());
    const bool estimated = walk != nullptr && ! walk->lengthKnown();
    if ((! estimated && made->lengthInSamples < kMinFrames) || ! (made->sampleRate > 0.0) || made->numChannels == 0)
        return fail (taken, generation, "file is empty or too short");

    reader = std::move (made);
    steps = walk;
    opened = taken;
    ratio = reader->sampleRate / std::max (taken.hostRate, 1.0);
    startAt = random.nextDouble();
    lengthPending = estimated;
    startPending = false;
    if (! lengthPending)
        plan();
    Hold hold (lock);
    errorText = {};
}

bool PadStream::plan()
{
    const juce::int64 F = reader->lengthInSamples;
    if (F < kMinFrames)
        return false;
    juce::int64 X = (juce::int64) std::llround (opened.crossfadeSeconds * reader->sampleRate);
    X = juce::jlimit ((juce::int64) 0, F / 4, X);
    const juce::int64 L = F - X;
    fileLength = F;
    crossfadeFrames = X;

    if (opened.startFrame >= 0)
        position = opened.startFrame % L;
    else if (opened.loop)
        position = juce::jlimit ((juce::int64) 0, L - 1, (juce::int64) std::floor ((double) L * startAt));
    else
        position = 0;
    startPending = steps != nullptr;

    for (auto& interpolator : interpolators)
        interpolator.reset();
    buffered = 0;
    return true;
}

bool PadStream::walkReader()
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + kWalkSliceMs;
    while (lengthPending || startPending)
    {
        const double left = until - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return false;
        if (lengthPending)
        {
            if (! steps->learnLength (left))
                return false;
            lengthPending = false;
        }
        else
        {
            if (! steps->reach (position + crossfadeFrames, left))
                return false;
            startPending = false;
            if (reader->lengthInSamples >= fileLength)
                continue;
        }
        // The length is known now, or turned out shorter than the start: the loop is laid
        // out over what the file holds.
        if (! plan())
        {
            fail (opened, openGeneration, "file is empty or too short");
            return false;
        }
    }
    return true;
}

void PadStream::shorten()
{
    const juce::int64 F = reader->lengthInSamples;
    const juce::int64 X = std::min (crossfadeFrames, F / 4);
    fileLength = F;
    crossfadeFrames = X;
    if (position >= F - X)
        position = 0;
}

void PadStream::readFile (juce::int64 start, int count, float* left, float* right)
{
    float* channels[2] = { left, right };
    const int numChannels = std::min (2, (int) reader->numChannels);
    if (! reader->read (channels, numChannels, start, count))
    {
        juce::FloatVectorOperations::clear (left, count);
        juce::FloatVectorOperations::clear (right, count);
        return;
    }
    if (numChannels == 1)
        juce::FloatVectorOperations::copy (right, left, count);
}

void PadStream::readLoop (int count)
{
    while (count > 0)
    {
        const juce::int64 F = fileLength, X = crossfadeFrames, L = F - X;
        const juce::int64 seam = F - 2 * X;
        const juce::int64 end = position < seam ? seam : F - X;
        const int piece = (int) std::min ((juce::int64) count, end - position);
        float* left = readBuffer.getWritePointer (0, buffered);
        float* right = readBuffer.getWritePointer (1, buffered);
        readFile (position + X, piece, left, right);
        if (reader->lengthInSamples < F && reader->lengthInSamples >= kMinFrames)
        {
            // Cut off, or an estimate too long: what was read past its end is read again
            // within it, so no silence is looped.
            shorten();
            continue;
        }

        if (position >= seam)
        {
            float* headLeft = headBuffer.getWritePointer (0);
            float* headRight = headBuffer.getWritePointer (1);
            readFile (position - seam, piece, headLeft, headRight);
            for (int k = 0; k < piece; ++k)
            {
                const double t = std::min ((double) (position - seam + k) / (double) X, 1.0);
                const float out = (float) std::cos (t * juce::MathConstants<double>::halfPi);
                const float in = (float) std::sin (t * juce::MathConstants<double>::halfPi);
                left[k] = left[k] * out + headLeft[k] * in;
                right[k] = right[k] * out + headRight[k] * in;
            }
        }

        buffered += piece;
        count -= piece;
        position += piece;
        if (position >= L)
            position = 0;
    }
}
} // namespace palisade
