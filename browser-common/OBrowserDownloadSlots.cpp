/*
 * Hands out a limited number of slots in queue order. A caller first queues its id with Enqueue
 * and then blocks in Acquire; the Lease it gets back counts as active until it is released or
 * destroyed. One mutex guards both the queue and the active count, and waiters are notified after
 * it is unlocked.
 */
#include "browser-common/OBrowserDownloadSlots.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Core::OBrowser
{

DownloadSlots::Lease::Lease(Lease&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}

DownloadSlots::Lease& DownloadSlots::Lease::operator=(Lease&& other) noexcept
{
    // Without this check a self-move would give the slot back and leave the lease empty.
    if (this != &other)
    {
        Release();
        slots_ = std::exchange(other.slots_, nullptr);
    }
    return *this;
}

DownloadSlots::Lease::~Lease()
{
    Release();
}

void DownloadSlots::Lease::Release() noexcept
{
    // Clearing the pointer first makes a second call do nothing, so one slot is never counted back
    // twice.
    DownloadSlots* slots = std::exchange(slots_, nullptr);
    if (slots == nullptr)
    {
        return;
    }
    {
        std::lock_guard guard(slots->lock_);
        --slots->active_;
    }
    slots->wakeUp_.notify_all();
}

void DownloadSlots::Enqueue(std::uint64_t id)
{
    {
        std::lock_guard guard(lock_);
        waiting_.push_back(id);
    }
    wakeUp_.notify_all();
}

DownloadSlots::Lease DownloadSlots::Acquire(std::uint64_t id, std::stop_token stop)
{
    std::unique_lock guard(lock_);
    wakeUp_.wait(guard, stop,
                 [&] { return active_ < capacity_ && !waiting_.empty() && waiting_.front() == id; });
    // A stop wins over a slot that freed at the same moment: the caller is leaving.
    if (stop.stop_requested())
    {
        RemoveLocked(id);
        guard.unlock();
        // The removed id may have been at the front, holding back the next one.
        wakeUp_.notify_all();
        return {};
    }
    waiting_.pop_front();
    ++active_;
    guard.unlock();
    // With capacity 2 and one slot now taken, the new front id can start at once.
    wakeUp_.notify_all();
    return Lease(this);
}

void DownloadSlots::Withdraw(std::uint64_t id)
{
    {
        std::lock_guard guard(lock_);
        RemoveLocked(id);
    }
    wakeUp_.notify_all();
}

std::uint64_t DownloadSlots::Active() const
{
    std::lock_guard guard(lock_);
    return active_;
}

std::uint64_t DownloadSlots::Waiting() const
{
    std::lock_guard guard(lock_);
    return waiting_.size();
}

// The caller must hold the lock.
void DownloadSlots::RemoveLocked(std::uint64_t id)
{
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), id), waiting_.end());
}

} // namespace Orvex::Native::Core::OBrowser
