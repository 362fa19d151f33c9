#pragma once

// Carries the publishers' reports to the committed-state observer on a worker of its
// own. Publishers report under their own locks (the audio graph, the output coordinator,
// the replay recorders), and the observer holds its lock while the host's callback runs;
// a callback that calls back into a publisher would meet a second thread's report the
// other way round. Reports keep the order they were posted in, across publishers.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Orvex::Native::Runtime
{

class CommittedStateObserver;

class StateFactPump
{
public:
    using Report = std::function<void(CommittedStateObserver&)>;

    explicit StateFactPump(std::shared_ptr<CommittedStateObserver> observer);
    ~StateFactPump();
    StateFactPump(const StateFactPump&) = delete;
    StateFactPump& operator=(const StateFactPump&) = delete;

    // Never blocks on the observer. The report must own what it reads: it runs later,
    // on the pump's worker.
    void Post(Report report);
    // Returns once every report posted before the call has reached the observer, or the
    // pump stopped; a report that drains from the worker itself returns at once.
    void Drain();
    // Delivers what was posted, then ends the worker; later posts are dropped.
    void Stop() noexcept;

private:
    void Run(std::stop_token stop);

    std::shared_ptr<CommittedStateObserver> observer_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable delivered_;
    std::deque<Report> reports_;
    std::uint64_t posted_ = 0;
    std::uint64_t done_ = 0;
    bool stopped_ = false;
    bool finished_ = false;
    std::jthread worker_;
};

} // namespace Orvex::Native::Runtime
