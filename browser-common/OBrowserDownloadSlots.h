#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>

namespace Orvex::Native::Core::OBrowser
{

// Lets a bounded number of page video downloads run at once, strictly in the order in
// which they were queued: a download never overtakes an older one that still waits,
// even when a slot is free. Every change wakes every waiter, so each re-checks whether
// it is now at the front.
class DownloadSlots
{
public:
    // One granted slot; an empty lease holds none. Destroying a lease that holds a slot
    // gives it back.
    class Lease
    {
    public:
        Lease() noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();

        explicit operator bool() const noexcept { return slots_ != nullptr; }

    private:
        friend class DownloadSlots;
        explicit Lease(DownloadSlots* slots) noexcept : slots_(slots) {}
        void Release() noexcept;

        DownloadSlots* slots_ = nullptr;
    };

    explicit DownloadSlots(std::uint64_t capacity) noexcept : capacity_(capacity) {}
    DownloadSlots(const DownloadSlots&) = delete;
    DownloadSlots& operator=(const DownloadSlots&) = delete;

    // Puts the id at the back of the waiting queue.
    void Enqueue(std::uint64_t id);
    // Waits until a slot is free and the id is at the front of the queue, then takes the
    // slot. A stop while waiting removes the id from the queue and gives an empty lease.
    Lease Acquire(std::uint64_t id, std::stop_token stop);
    // Removes every occurrence of the id from the queue.
    void Withdraw(std::uint64_t id);

    std::uint64_t Active() const;
    std::uint64_t Waiting() const;

private:
    void RemoveLocked(std::uint64_t id);

    const std::uint64_t capacity_;
    std::uint64_t active_ = 0;
    mutable std::mutex lock_;
    std::condition_variable_any wakeUp_;
    std::deque<std::uint64_t> waiting_;
};

} // namespace Orvex::Native::Core::OBrowser
