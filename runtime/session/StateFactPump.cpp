/*
 * Queues reports from publishers and runs them one at a time against the observer on a single
 * worker thread. One mutex guards the queue, the counters and the flags, and it is released while
 * a report runs. Stopping closes the queue first, then lets the worker empty it and end.
 */
#include "runtime/session/StateFactPump.h"

#include "runtime/session/CommittedStateObserver.h"

#include <utility>

namespace Orvex::Native::Runtime
{

// worker_ is declared last, so Run starts only once the members it uses exist.
StateFactPump::StateFactPump(std::shared_ptr<CommittedStateObserver> observer)
    : observer_(std::move(observer)), worker_([this](std::stop_token stop) { Run(stop); })
{
}

StateFactPump::~StateFactPump()
{
    Stop();
}

void StateFactPump::Post(Report report)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
        {
            return;
        }
        reports_.push_back(std::move(report));
        ++posted_;
    }
    wake_.notify_one();
}

void StateFactPump::Drain()
{
    if (worker_.get_id() == std::this_thread::get_id())
    {
        return;
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t target = posted_;
    // With 5 posted and 3 done the target stays 5, whatever is posted during the wait.
    delivered_.wait(lock, [&] { return done_ >= target || finished_; });
}

void StateFactPump::Stop() noexcept
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
    {
        worker_.request_stop();
        worker_.join();
    }
}

void StateFactPump::Run(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (true)
    {
        // A stop request ends the wait, but while reports remain queued the loop goes on
        // delivering them.
        wake_.wait(lock, stop, [this] { return !reports_.empty(); });
        if (reports_.empty())
        {
            finished_ = true;
            delivered_.notify_all();
            return;
        }
        Report report = std::move(reports_.front());
        reports_.pop_front();
        lock.unlock();
        try
        {
            report(*observer_);
        }
        catch (...)
        {
            // The observer records its own failures; the next report still goes.
        }
        lock.lock();
        ++done_;
        delivered_.notify_all();
    }
}

} // namespace Orvex::Native::Runtime
