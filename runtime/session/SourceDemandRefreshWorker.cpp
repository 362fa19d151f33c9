/*
 * Runs source demand refreshes on a thread of its own: the constructor starts it, and the loop
 * waits for a request, takes the collected rule ids and hands them to the callback until the
 * demand is closed.
 */
#include "runtime/session/SourceDemandRefreshWorker.h"

#include "runtime/session/ApplicationSessionDisplays.h"

namespace Orvex::Native::Runtime
{

SourceDemandRefreshWorker::SourceDemandRefreshWorker(std::shared_ptr<SourceDemandRefresh> demand, Refresh refresh,
                                                     std::chrono::milliseconds settle)
    : demand_(std::move(demand)), refresh_(std::move(refresh)), settle_(settle)
{
    thread_ = std::thread([this] { Run(); });
}

SourceDemandRefreshWorker::~SourceDemandRefreshWorker()
{
    Stop();
}

void SourceDemandRefreshWorker::Stop() noexcept
{
    demand_->Close();
    // A thread cannot join itself, so a stop from inside the refresh only closes the demand; the
    // loop then ends after that refresh returns.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    {
        thread_.join();
    }
}

void SourceDemandRefreshWorker::Run()
{
    while (demand_->WaitForRequest(settle_))
    {
        std::vector<std::wstring> ruleIds;
        if (!demand_->Take(&ruleIds))
        {
            continue;
        }
        try
        {
            refresh_(std::move(ruleIds));
        }
        catch (...)
        {
            // The refresh reports its own failures; the next request tries again.
        }
    }
}

} // namespace Orvex::Native::Runtime
