// The lock-free ring that carries items from one thread to another.
#pragma once

#include <array>
#include <atomic>

namespace dsp
{
// Lock-free ring for one producer thread and one consumer thread. One position
// always stays empty, so a ring of N holds at most N - 1 items; a producer that
// finds it full drops its item (push returns false) rather than wait.
template <typename T, int N>
class SpscRing
{
    static_assert (N >= 2);

public:
    bool push (const T& item) noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) % N;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        items[(size_t) w] = item;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    bool pop (T& item) noexcept
    {
        const int r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        item = items[(size_t) r];
        readIndex.store ((r + 1) % N, std::memory_order_release);
        return true;
    }

    // Consumer side: drops everything waiting.
    void clear() noexcept
    {
        T discard;
        while (pop (discard)) {}
    }

    int size() const noexcept
    {
        const int w = writeIndex.load (std::memory_order_acquire);
        const int r = readIndex.load (std::memory_order_acquire);
        return (w - r + N) % N;
    }

private:
    std::array<T, (size_t) N> items {};
    std::atomic<int> writeIndex { 0 }; // written by the producer only
    std::atomic<int> readIndex { 0 };  // written by the consumer only
};
} // namespace dsp

// The name the pad player uses.
namespace palisade
{
using dsp::SpscRing;
} // namespace palisade
