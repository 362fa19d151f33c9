#pragma once

// Carries the audio graph's input control changes to the committed-state observer on a
// worker of its own. The graph reports under its lock, and the observer holds its own
// lock while the host's callback runs; a callback that calls into the graph would meet
// a second thread's report the other way round. Reports keep their order.

#include "runtime/audio/AudioGraphRecords.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Orvex::Native::Runtime
{

class CommittedStateObserver;

class AudioControlFactPump
{
public:
    explicit AudioControlFactPump(std::shared_ptr<CommittedStateObserver> observer);
    ~AudioControlFactPump();
    AudioControlFactPump(const AudioControlFactPump&) = delete;
    AudioControlFactPump& operator=(const AudioControlFactPump&) = delete;

    // Never blocks on the observer; `initial` marks the states of a first publication.
    void Post(const Audio::AudioInputControlState& state, bool initial);
    // Delivers what was posted, then ends the worker; later posts are dropped.
    void Stop() noexcept;

private:
    struct Report
    {
        Audio::AudioInputControlState state;
        bool initial = false;
    };
    void Run(std::stop_token stop);

    std::shared_ptr<CommittedStateObserver> observer_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Report> reports_;
    bool stopped_ = false;
    std::jthread worker_;
};

} // namespace Orvex::Native::Runtime
