// One disk-streaming, looping, resampling drone-pad voice.
#pragma once

#include "files/SndfileFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pthread.h>

#include <atomic>
#include <memory>

namespace palisade
{
// One disk-streaming voice of the drone-pad player: opens a file on request, reads
// it in an endless loop whose seam is hidden by an equal-power crossfade, resamples
// it to the host rate and fills a ring that the audio thread mixes from. A file whose
// reader has a walk to take first (an MP3 that does not state its length, or whose
// start lies far in) is walked a slice at a time before it streams.
//
// Threads: the message thread posts requests and reads the outcome; the pad disk
// thread runs useTimeSlice; the audio thread reads the ring and readyGeneration.
class PadStream : public juce::TimeSliceClient
{
public:
    struct Request
    {
        juce::String path;
        double hostRate = 48000.0;      // Hz the stream must deliver
        double crossfadeSeconds = 2.0;  // loop-seam crossfade
        bool loop = true;               // with no start frame: start at a random point
        juce::int64 startFrame = -1;    // first loop position; negative: choose
    };

    static constexpr int kRingFrames = 384000;   // 8 s at 48 kHz (one position stays empty)
    static constexpr int kReadyFrames = 24000;   // buffered before a generation counts as ready
    static constexpr int kReadFrames = 12288;    // input frames at the file's rate
    static constexpr int kStepFrames = 4096;     // output frames per step
    static constexpr int kMinFrames = 1024;      // a shorter file is no pad
    // Milliseconds of a reader's walk (learning its length, finding its start) per time
    // slice: the thread then serves the other streams, takes news and can stop.
    static constexpr double kWalkSliceMs = 10.0;

    explicit PadStream (juce::AudioFormatManager& formats);
    ~PadStream() override;

    // Message thread. Returns the request's generation (never 0). When a disk
    // thread is given, the stream is moved to the front of its queue.
    int postRequest (const Request& request, juce::TimeSliceThread* thread = nullptr);

    // Message thread: the error of the last failed open ("C.wav: file not found"), or empty.
    juce::String getErrorText() const;

    int getReadyGeneration() const noexcept { return readyGeneration.load (std::memory_order_acquire); }
    int getFailedGeneration() const noexcept { return failedGeneration.load (std::memory_order_acquire); }

    // Audio thread: frames waiting in the ring, and taking up to n of them.
    int getNumReady() const noexcept { return ring.getNumReady(); }
    int read (float* left, float* right, int n) noexcept;

    // Disk thread.
    int useTimeSlice() override;

private:
    // Recursive and priority-inheriting: the high-priority disk thread and the
    // message thread both take it, the audio thread never does.
    class Lock
    {
    public:
        Lock();
        ~Lock();
        void enter() noexcept { pthread_mutex_lock (&mutex); }
        void exit() noexcept { pthread_mutex_unlock (&mutex); }

    private:
        pthread_mutex_t mutex;
    };
    struct Hold
    {
        explicit Hold (Lock& l) : lock (l) { lock.enter(); }
        ~Hold() { lock.exit(); }
        Lock& lock;
    };

    void open (const Request& taken, int generation);
    void fail (const Request& taken, int generation, const char* reason);
    // Lays out the loop over the reader's length: false when it is too short.
    bool plan();
    // Takes the reader's walk on for one slice; true once streaming can start.
    bool walkReader();
    // The file ended before its stated length: the loop is laid out again within it.
    void shorten();
    void readLoop (int count);
    void readFile (juce::int64 start, int count, float* left, float* right);
    void writeRing (int n);

    // Request side, guarded by lock.
    juce::AudioFormatManager& formats;
    mutable Lock lock;
    Request request;
    bool pending = false;
    int generationCounter = 0;
    int requestedGeneration = 0;
    juce::String errorText;

    // Shared without the lock.
    std::atomic<bool> news { false };    // set by the requester, taken by the disk thread
    juce::AudioBuffer<float> ringBuffer; // written by the disk thread, read by the audio thread
    juce::AbstractFifo ring { kRingFrames };
    std::atomic<int> readyGeneration { 0 };
    std::atomic<int> failedGeneration { 0 };

    // Disk-thread state.
    std::unique_ptr<juce::AudioFormatReader> reader;
    PadReaderSteps* steps = nullptr; // the reader's own walk, when it has one
    bool lengthPending = false;      // its length is an estimate until it has walked its file
    bool startPending = false;       // the way to the first loop position is still walked
    Request opened;                  // the request the reader was opened for
    double startAt = 0.0;            // a random start, as a fraction of the loop
    juce::int64 fileLength = 0;
    juce::int64 crossfadeFrames = 0;
    juce::int64 position = 0; // loop position 0 .. fileLength - crossfadeFrames - 1
    double ratio = 1.0;       // file rate / host rate
    int openGeneration = 0;
    bool ready = false;
    juce::Interpolators::WindowedSinc interpolators[2];
    juce::AudioBuffer<float> readBuffer; // file rate, `buffered` frames valid from the start
    int buffered = 0;
    juce::AudioBuffer<float> resampled;  // host rate
    juce::AudioBuffer<float> headBuffer; // the loop's first frames at the seam
    juce::Random random;

    JUCE_DECLARE_NON_COPYABLE (PadStream)
};
} // namespace palisade
