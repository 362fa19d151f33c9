#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace Orvex::Native::Core::Threading
{

// A shared pointer that any number of threads load, store and exchange. Every
// operation is sequentially consistent whatever order is passed. The pointer that
// `store` replaces is released only after the exchange itself has finished, so a
// destructor that runs then never runs inside the pointer's internal lock.
template <class T> class AtomicSharedPtr
{
public:
    AtomicSharedPtr() noexcept = default;
    explicit AtomicSharedPtr(std::shared_ptr<T> initial) noexcept : pointer(std::move(initial)) {}

    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

    std::shared_ptr<T> load(std::memory_order = std::memory_order_seq_cst) const noexcept
    {
        return pointer.load(std::memory_order_seq_cst);
    }

    void store(std::shared_ptr<T> value, std::memory_order = std::memory_order_seq_cst) noexcept
    {
        std::shared_ptr<T> previous = pointer.exchange(std::move(value), std::memory_order_seq_cst);
        // `previous` goes out of scope here, outside the exchange.
    }

    std::shared_ptr<T> exchange(std::shared_ptr<T> value, std::memory_order = std::memory_order_seq_cst) noexcept
    {
        return pointer.exchange(std::move(value), std::memory_order_seq_cst);
    }

private:
    std::atomic<std::shared_ptr<T>> pointer;
};

} // namespace Orvex::Native::Core::Threading
