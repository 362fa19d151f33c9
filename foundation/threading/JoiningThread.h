#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace Orvex::Native::Core::Threading
{

// The stop flag a worker polls between units of work. A token without a flag never
// reports a stop.
class StopToken
{
public:
    StopToken() noexcept = default;
    explicit StopToken(std::shared_ptr<std::atomic<bool>> flag) noexcept : stopFlag(std::move(flag)) {}

    bool StopRequested() const noexcept { return stopFlag && stopFlag->load(std::memory_order_acquire); }
    // False for a token made without a flag: no stop can ever be requested through it.
    bool StopPossible() const noexcept { return stopFlag != nullptr; }

private:
    std::shared_ptr<std::atomic<bool>> stopFlag;
};

// A worker thread that its owner always stops and joins: the destructor and move
// assignment request a stop and join. Owners whose worker waits on a condition
// variable call RequestStop, notify, and then let the object go.
class JoiningThread
{
public:
    JoiningThread() noexcept = default;

    // Starts a thread running `function(token)`. Propagates std::system_error when the
    // system cannot start a thread.
    template <class Function>
    requires(!std::same_as<std::remove_cvref_t<Function>, JoiningThread> &&
             std::invocable<std::decay_t<Function>&, StopToken>) explicit JoiningThread(Function&& function)
        : stopFlag(std::make_shared<std::atomic<bool>>(false))
    {
        thread = std::thread([work = std::decay_t<Function>(std::forward<Function>(function)),
                              token = StopToken(stopFlag)]() mutable { work(token); });
    }

    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;

    JoiningThread(JoiningThread&& other) noexcept : stopFlag(std::move(other.stopFlag)), thread(std::move(other.thread))
    {
    }

    JoiningThread& operator=(JoiningThread&& other) noexcept
    {
        if (this != &other)
        {
            StopAndJoin();
            stopFlag = std::move(other.stopFlag);
            thread = std::move(other.thread);
        }
        return *this;
    }

    ~JoiningThread() { StopAndJoin(); }

    void RequestStop() noexcept
    {
        if (stopFlag)
        {
            stopFlag->exchange(true, std::memory_order_acq_rel);
        }
    }

private:
    void StopAndJoin() noexcept
    {
        RequestStop();
        if (thread.joinable())
        {
            thread.join();
        }
    }

    std::shared_ptr<std::atomic<bool>> stopFlag;
    std::thread thread;
};

} // namespace Orvex::Native::Core::Threading
