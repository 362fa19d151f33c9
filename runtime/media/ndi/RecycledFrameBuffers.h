#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// Byte buffers of video frames that nothing reads any more, kept for the copies of the
// frames that follow: a steady stream then reuses the same few allocations instead of
// taking (and faulting in) fresh memory for every frame. Hand a buffer back only once
// its last reader is done; each kept buffer goes out to one taker only.
namespace Orvex::Native::Media
{

class RecycledFrameBuffers
{
public:
    explicit RecycledFrameBuffers(std::size_t capacity) : capacity_(capacity) { kept_.reserve(capacity); }
    RecycledFrameBuffers(const RecycledFrameBuffers&) = delete;
    RecycledFrameBuffers& operator=(const RecycledFrameBuffers&) = delete;

    // A kept buffer, emptied but with its allocation, or one without any when none is kept.
    std::vector<std::uint8_t> Take()
    {
        std::lock_guard lock(mutex_);
        if (kept_.empty())
        {
            return {};
        }
        std::vector<std::uint8_t> buffer = std::move(kept_.back());
        kept_.pop_back();
        return buffer;
    }

    // Leaves `buffer` empty; a buffer without an allocation, or one beyond the capacity,
    // is released (outside the lock).
    void Give(std::vector<std::uint8_t>&& buffer)
    {
        std::vector<std::uint8_t> released = std::move(buffer);
        buffer = {};
        if (released.capacity() == 0)
        {
            return;
        }
        released.clear();
        std::lock_guard lock(mutex_);
        if (kept_.size() < capacity_)
        {
            kept_.push_back(std::move(released));
        }
    }

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> kept_;
};

// Copies `size` bytes into a buffer taken from `buffers` (a new one when none is kept,
// grown when too small); the allocation moves out with the bytes. Taken only now, with
// the frame at hand, so that it is the buffer released last, still warm in the caches.
inline std::vector<std::uint8_t> CopyIntoFrameStorage(RecycledFrameBuffers& buffers, const std::uint8_t* data,
                                                      std::size_t size)
{
    std::vector<std::uint8_t> copy = buffers.Take();
    copy.assign(data, data + size);
    return copy;
}

} // namespace Orvex::Native::Media
