/*
 * Holds one ring for each tap, with two running indexes: the block at index i lives in slot i
 * modulo the ring size, and writeIndex minus readIndex is the number waiting. Publishing advances
 * writeIndex and readers advance readIndex under the tap's lock. Publishing takes that lock only
 * when the ring looks full. The counter helpers stop at the all-ones value instead of wrapping.
 */
#pragma once

#include "runtime/audio/AudioMixer.h"

#include <atomic>
#include <mutex>

// The rings behind the mixer's taps, shared between the tap maps and readers that are
// copying from a tap while it is removed.
namespace Orvex::Native::Audio
{

struct AudioMixer::OutputTapState
{
    AudioOutputTapDescriptor descriptor;
    std::vector<AudioOutputTapBlock> ring;
    std::uint64_t samplesPerBlock = 0;
    std::uint64_t delayBlocks = 0;
    std::atomic<std::uint64_t> readIndex{0};
    std::atomic<std::uint64_t> writeIndex{0};
    std::mutex lock;
    std::uint64_t sequence = 0;
    std::atomic<std::uint64_t> droppedBlocks{0};
    std::atomic<std::uint64_t> skippedBlocks{0};
    // The charge made at registration, kept so that removal gives back the same amount.
    std::uint64_t allocatedSamples = 0;
    std::vector<float> mixMinusBuffer;
    std::vector<float> mixMinusScratch;
};

struct AudioMixer::InputTapState
{
    std::wstring tapId;
    std::wstring inputId;
    std::uint32_t queueDepth = 0;
    std::uint32_t delayMilliseconds = 0;
    std::vector<AudioInputTapBlock> ring;
    std::uint64_t samplesPerBlock = 0;
    std::uint64_t delayBlocks = 0;
    std::atomic<std::uint64_t> readIndex{0};
    std::atomic<std::uint64_t> writeIndex{0};
    std::mutex lock;
    std::uint64_t sequence = 0;
    std::atomic<std::uint64_t> droppedBlocks{0};
};

// Adds one unless the counter already holds the all-ones value.
inline void SaturatingIncrement(std::uint64_t& counter) noexcept
{
    if (counter != ~0ull)
    {
        ++counter;
    }
}

inline void SaturatingAdd(std::uint64_t& counter, std::uint64_t amount) noexcept
{
    counter = counter > ~0ull - amount ? ~0ull : counter + amount;
}

// A failed exchange reloads current, so the capped sum is worked out afresh on each try.
inline void SaturatingAtomicAdd(std::atomic<std::uint64_t>& counter, std::uint64_t amount) noexcept
{
    std::uint64_t current = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(current, current > ~0ull - amount ? ~0ull : current + amount,
                                          std::memory_order_relaxed))
    {
    }
}

} // namespace Orvex::Native::Audio
