#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Orvex::Native::Core::Memory
{

// A first-in first-out queue in one ring of slots that only grows: once it has held the
// most elements ever queued at once, pushing and popping allocate nothing (a deque
// allocates and frees a block every few elements). Popped slots hold moved-from values
// until reused. Not thread-safe.
template <typename T> class RingQueue
{
public:
    bool empty() const noexcept { return count_ == 0; }
    std::size_t size() const noexcept { return count_; }

    T& front() noexcept { return slots_[head_]; }
    T& back() noexcept { return slots_[(head_ + count_ - 1) % slots_.size()]; }

    void push_back(T value)
    {
        if (count_ == slots_.size())
        {
            Grow();
        }
        slots_[(head_ + count_) % slots_.size()] = std::move(value);
        ++count_;
    }

    // Ends the front element: the slot takes a default value, releasing what it held.
    void pop_front() noexcept
    {
        slots_[head_] = T{};
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }

    void clear() noexcept
    {
        while (!empty())
        {
            pop_front();
        }
    }

private:
    void Grow()
    {
        std::vector<T> larger(std::max<std::size_t>(16, slots_.size() * 2));
        for (std::size_t i = 0; i < count_; ++i)
        {
            larger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        }
        slots_.swap(larger);
        head_ = 0;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace Orvex::Native::Core::Memory
