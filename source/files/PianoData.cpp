// Loading a whole piano: mapping, parsing, decoding on workers, progress and cancel.
#include "files/PianoData.h"

#include "files/Bundles.h"
#include "files/PianoDataTuning.h"
#include "files/ThreadNames.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

PianoStroke::PianoStroke() : recording (std::make_shared<Channels>())
{
    pcm = recording->data();
}

PianoStroke::PianoStroke (const npno::StrokeInfo& i, Channels channels, float g)
    : info (i), gain (g), recording (std::make_shared<Channels> (std::move (channels)))
{
    pcm = recording->data();
}

PianoStroke::PianoStroke (const PianoStroke& other)
    : info (other.info), gain (other.gain), recording (std::make_shared<Channels> (*other.recording))
{
    pcm = recording->data();
}

PianoStroke::PianoStroke (PianoStroke&& other) noexcept
    : info (other.info), pcm (other.pcm), gain (other.gain), recording (other.recording)
{
}

PianoStroke& PianoStroke::operator= (const PianoStroke& other)
{
    if (this != &other)
    {
        info = other.info;
        gain = other.gain;
        recording = std::make_shared<Channels> (*other.recording);
        pcm = recording->data();
    }
    return *this;
}

PianoStroke& PianoStroke::operator= (PianoStroke&& other) noexcept
{
    info = other.info;
    gain = other.gain;
    recording = other.recording; // the moved-from stroke keeps reading the same recording
    pcm = other.pcm;
    return *this;
}

void PianoStroke::shareRecordingOf (const PianoStroke& other)
{
    recording = other.recording;
    pcm = other.pcm;
    gain = other.gain;
}

namespace
{
// Shared by the decoding workers of one load.
struct DecodeJob
{
    const bundles::Mapped& image;
    PianoData& piano;
    std::vector<std::size_t> unique; // the strokes that are decoded; the others share theirs
    std::atomic<std::int64_t> next { 0 };
    std::atomic<std::int64_t> done { 0 };
    std::atomic<bool> stop { false };
    std::mutex errorLock;
    std::string firstError; // guarded by errorLock

    // Wakes the loading thread when the last stroke is done or the job stops, so the
    // load ends when its work does, not at its next poll.
    std::mutex finishedLock;
    std::condition_variable finished;

    DecodeJob (const bundles::Mapped& m, PianoData& p) : image (m), piano (p) {}

    void fail (const std::string& message)
    {
        {
            const std::lock_guard<std::mutex> lock (errorLock);
            if (firstError.empty())
                firstError = message.empty() ? std::string ("couldn't be decoded") : message;
            stop.exchange (true);
        }
        wake();
    }

    void wake()
    {
        // Taking the lock orders the wake after the waiter's test of its condition.
        { const std::lock_guard<std::mutex> lock (finishedLock); }
        finished.notify_all();
    }
};

// Decodes, scales and stores one stroke. Most strokes fit 16 bits as they are: those
// are decoded straight into their recording. A louder one is decoded again in 32 bits
// and scaled down.
bool decodeOne (DecodeJob& job, std::size_t i, std::vector<std::int32_t> (&scratch)[2])
{
    const auto& header = job.piano.header;
    const auto& info = header.strokes[i];
    std::string error;
    auto& stroke = job.piano.strokes[i];
    stroke.info = info;

    std::int64_t peak = 0;
    if (! npno::decodeStroke16 (job.image.data, job.image.size, header, info, stroke.pcm[0], stroke.pcm[1], peak, scratch,
                                 error))
    {
        job.fail (error);
        return false;
    }

    if (peak >= 32768)
    {
        if (! npno::decodeStroke (job.image.data, job.image.size, header, info, scratch, error))
        {
            job.fail (error);
            return false;
        }
        const double scale = 32767.0 / (double) peak;
        const int channels = header.channels == 2 ? 2 : 1;
        for (int c = 0; c < channels; ++c)
        {
            const auto& in = scratch[c];
            auto& out = stroke.pcm[c];
            out.resize (in.size());
            // nearbyint rounds halves to even in the default rounding mode.
            for (std::size_t n = 0; n < in.size(); ++n)
                out[n] = (std::int16_t) std::clamp (std::nearbyint ((double) in[n] * scale), -32768.0, 32767.0);
        }
        // The whole stroke in 32 bits is not kept for the next one.
        for (auto& s : scratch)
            std::vector<std::int32_t>().swap (s);
        stroke.gain = (float) (1.0 / ((double) peak * scale));
        return true;
    }

    stroke.gain = peak > 0 ? (float) (1.0 / (double) peak) : 0.0f;
    return true;
}

// Takes strokes from the shared counter until none are left or the job stops. between
// runs after every stroke (the calling thread polls progress and cancel there).
void work (DecodeJob& job, const std::function<void()>& between) noexcept
{
    try
    {
        std::vector<std::int32_t> scratch[2];
        const auto count = (std::int64_t) job.unique.size();

        for (auto i = job.next.fetch_add (1); i < count && ! job.stop.load(); i = job.next.fetch_add (1))
        {
            if (! decodeOne (job, job.unique[(std::size_t) i], scratch))
                return;

            if (job.done.fetch_add (1) + 1 == count)
                job.wake();
            if (between)
                between();
        }
    }
    catch (const std::bad_alloc&)
    {
        job.fail ("not enough memory");
    }
    catch (...)
    {
        job.fail ({});
    }
}

// Every worker is joined before the load reads any result, whichever way it leaves.
struct Workers
{
    std::vector<std::thread> threads;

    ~Workers()
    {
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }
};

juce::String tidy (const std::string& text)
{
    juce::StringArray words;
    words.addTokens (juce::String (text).removeCharacters ("[]"), " ", {});

    juce::StringArray kept;
    for (const auto& w : words)
        if (w.trim().isNotEmpty())
            kept.add (w);

    return kept.joinIntoString (" ");
}
} // namespace

int PianoData::workerCount (std::size_t strokes, int logicalCpus)
{
    const int perCpu = std::min (std::max (logicalCpus, 1), 12);
    return (int) std::min<std::size_t> (strokes, (std::size_t) perCpu);
}

std::unique_ptr<PianoData> PianoData::load (const juce::File& file, std::atomic<float>& progress,
                                            const std::function<bool()>& cancelled, juce::String& error)
{
    return load (file, progress, cancelled, error, LoadOptions());
}

std::unique_ptr<PianoData> PianoData::load (const juce::File& file, std::atomic<float>& progress,
                                            const std::function<bool()>& cancelled, juce::String& error,
                                            const LoadOptions& options)
{
    const auto name = file.getFileName();
    progress.exchange (0.0f);

    if (options.workersStarted != nullptr)
        *options.workersStarted = 0;

    try
    {
        const auto image = bundles::map (file);
        if (image.empty())
        {
            error = "Couldn't open " + name;
            return nullptr;
        }

        auto piano = std::make_unique<PianoData>();
        piano->file = file;

        std::string parseError;
        if (! npno::parse (image.data, image.size, piano->header, parseError))
        {
            error = name + ": " + juce::String (parseError);
            return nullptr;
        }

        piano->strokes.resize (piano->header.strokes.size());

        // Strokes that name the same coded data decode to the same recording: each is
        // decoded once, and the others share it.
        DecodeJob job (image, *piano);
        std::vector<std::size_t> sameAs (piano->strokes.size());
        {
            std::map<npno::StrokeData, std::size_t> first;
            for (std::size_t i = 0; i < piano->strokes.size(); ++i)
            {
                const auto [at, isNew] = first.try_emplace (npno::StrokeData::of (piano->header.strokes[i]), i);
                sameAs[i] = at->second;
                if (isNew)
                    job.unique.push_back (i);
            }
        }
        // The longest strokes go first, so that no worker starts a long one when the
        // others are nearly done.
        std::stable_sort (job.unique.begin(), job.unique.end(), [&] (std::size_t a, std::size_t b)
        {
            return piano->header.strokes[a].frames > piano->header.strokes[b].frames;
        });
        const std::size_t count = job.unique.size();
        const auto isCancelled = [&] { return cancelled && cancelled(); };

        {
            Workers workers;
            const int cpus = options.logicalCpus > 0 ? options.logicalCpus : juce::SystemStats::getNumCpus();
            const int wanted = workerCount (count, cpus);
            workers.threads.reserve ((std::size_t) wanted);

            for (int t = 0; t < wanted && t < options.threadLimit; ++t)
            {
                try
                {
                    workers.threads.emplace_back ([&job]
                    {
                        threadnames::nameThisThread (threadnames::decodeWorker);
                        work (job, {});
                    });
                }
                catch (const std::exception&)
                {
                    break; // no thread or no memory for one: those that did start share the strokes
                }
            }

            if (options.workersStarted != nullptr)
                *options.workersStarted = (int) workers.threads.size();

            if (workers.threads.empty())
            {
                // No thread could start: decode here, polling between strokes.
                work (job, [&]
                {
                    if (isCancelled())
                        job.stop.exchange (true);
                    progress.exchange ((float) job.done.load() / (float) count);
                });
            }
            else
            {
                std::unique_lock<std::mutex> lock (job.finishedLock);
                while (job.done.load() < (std::int64_t) count)
                {
                    if (job.stop.load())
                        break;
                    lock.unlock();
                    if (isCancelled())
                        job.stop.exchange (true);
                    progress.exchange ((float) job.done.load() / (float) count);
                    lock.lock();
                    job.finished.wait_for (lock, std::chrono::milliseconds (5), [&]
                    {
                        return job.done.load() >= (std::int64_t) count || job.stop.load();
                    });
                }
            }
        }

        if (! job.firstError.empty())
        {
            error = name + ": " + juce::String (job.firstError);
            return nullptr;
        }

        if (job.stop.load() || isCancelled())
            return nullptr;

        for (std::size_t i = 0; i < piano->strokes.size(); ++i)
        {
            if (sameAs[i] == i)
                continue;
            auto& stroke = piano->strokes[i];
            stroke.shareRecordingOf (piano->strokes[sameAs[i]]);
            stroke.info = piano->header.strokes[i];
        }

        // A few milliseconds a zone: a load asked to stop ends between two of them.
        piano->tuning = pianotune::analyse (piano->header, piano->strokes, isCancelled);
        if (isCancelled())
            return nullptr;
        progress.exchange (1.0f);
        return piano;
    }
    catch (const std::bad_alloc&)
    {
        error = name + ": not enough memory";
    }
    catch (const std::exception&)
    {
        error = name + ": couldn't be decoded";
    }

    return nullptr;
}

juce::String PianoData::displayName() const
{
    auto text = tidy (header.name);
    const auto suffix = tidy (header.nameSuffix);

    if (suffix.isNotEmpty())
        text << " (" << suffix << ")";

    return text;
}
