#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// A one-slot mailbox with its own delivery thread: the newest undelivered item
// replaces an older one, so a slow consumer never holds up the producer and only
// ever sees the latest item. The first exception the handler throws stops delivery
// and is rethrown to the producer.
namespace Orvex::Native::Media::Sources
{

template <typename T> class LatestVideoDispatch
{
public:
    // Starts the delivery thread; a failure to start it reaches the caller.
    explicit LatestVideoDispatch(std::function<void(T&&)> handler)
        : handler_(std::move(handler)), thread_([this] { Deliver(); })
    {
    }
    ~LatestVideoDispatch() { Stop(); }
    LatestVideoDispatch(const LatestVideoDispatch&) = delete;
    LatestVideoDispatch& operator=(const LatestVideoDispatch&) = delete;

    // True when an undelivered item was replaced (or the dispatch is stopped and the
    // item dropped).
    bool Publish(T item)
    {
        std::optional<T> replaced;
        bool dropped = false;
        {
            std::lock_guard lock(mutex_);
            RethrowLocked();
            if (stopped_)
            {
                dropped = true;
            }
            else
            {
                if (pending_)
                {
                    replaced = std::move(pending_);
                }
                pending_.emplace(std::move(item));
            }
        }
        wake_.notify_one();
        return dropped || replaced.has_value();
    }

    void RethrowFailure()
    {
        std::lock_guard lock(mutex_);
        RethrowLocked();
    }

    // Undelivered items are dropped; may be called more than once.
    void Stop() noexcept
    {
        std::optional<T> dropped;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            dropped = std::move(pending_);
            pending_.reset();
        }
        wake_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        {
            thread_.join();
        }
    }

private:
    void RethrowLocked()
    {
        if (failure_)
        {
            std::rethrow_exception(failure_);
        }
    }

    void Deliver() noexcept
    {
        for (;;)
        {
            std::optional<T> item;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopped_ || pending_.has_value(); });
                if (stopped_)
                {
                    return;
                }
                item = std::move(pending_);
                pending_.reset();
            }
            try
            {
                handler_(std::move(*item));
            }
            catch (...)
            {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
                stopped_ = true;
                pending_.reset();
                return;
            }
        }
    }

    std::function<void(T&&)> handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<T> pending_;
    bool stopped_ = false;
    std::exception_ptr failure_;
    // Last: started once everything it reads exists.
    std::thread thread_;
};

} // namespace Orvex::Native::Media::Sources
