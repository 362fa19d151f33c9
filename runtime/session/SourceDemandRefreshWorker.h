#pragma once

// The consumer of the source demand refresh: one thread that waits for a request,
// takes it together with every request of the same burst, and runs the refresh that
// recomputes which sources must run, with the requesters' trigger rule ids.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Runtime
{

class SourceDemandRefresh;

class SourceDemandRefreshWorker
{
public:
    // Runs with the rule ids of the requests it took; a request made while it runs
    // leads to one more run once it returned. Exceptions it lets out are dropped.
    using Refresh = std::function<void(std::vector<std::wstring> ruleIds)>;

    // How long a request waits for the rest of its burst.
    static constexpr std::chrono::milliseconds kSettle{10};

    // Starts the thread; it closes `demand` when it stops.
    SourceDemandRefreshWorker(std::shared_ptr<SourceDemandRefresh> demand, Refresh refresh,
                              std::chrono::milliseconds settle = kSettle);
    ~SourceDemandRefreshWorker();
    SourceDemandRefreshWorker(const SourceDemandRefreshWorker&) = delete;
    SourceDemandRefreshWorker& operator=(const SourceDemandRefreshWorker&) = delete;

    // Ends the waits and joins the thread after the run in progress; runs nothing
    // more. Safe to call twice and from the thread's own run.
    void Stop() noexcept;

private:
    void Run();

    std::shared_ptr<SourceDemandRefresh> demand_;
    Refresh refresh_;
    std::chrono::milliseconds settle_;
    std::thread thread_;
};

} // namespace Orvex::Native::Runtime
