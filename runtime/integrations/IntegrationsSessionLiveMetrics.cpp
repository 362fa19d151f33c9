#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/metrics/LiveMetricsWorker.h"

// The session's live metrics worker thread and its readers.
namespace Orvex::Native::Integrations
{

std::vector<LiveBroadcastMetrics> IntegrationsSession::LiveMetrics() const
{
    std::lock_guard lock(mutex_);
    return platformChat_.liveMetrics;
}

std::uint64_t IntegrationsSession::LiveMetricsRevision() const
{
    std::lock_guard lock(mutex_);
    return platformChat_.liveMetricsRevision;
}

void IntegrationsSession::LiveMetricsWorkerLoop()
{
    try
    {
        LiveMetricsWorker worker(mutex_, platformChat_, stopRequested_);
        for (;;)
        {
            LiveMetricsCallbacks callbacks;
            {
                std::lock_guard lock(mutex_);
                if (stopRequested_.load())
                {
                    return;
                }
                callbacks.sources = config_.liveMetricsSources;
                callbacks.accessTokenRefresher = config_.accessTokenRefresher;
            }
            if (!worker.RunCycle(callbacks))
            {
                return;
            }
            // Three seconds between cycles; other wake-ups of the shared condition
            // resume the wait.
            std::unique_lock lock(mutex_);
            IntegrationsClock& clock = CurrentIntegrationsClock();
            const std::int64_t deadline = clock.SteadyNanoseconds() + kLiveMetricsCycleNanoseconds;
            while (!stopRequested_.load() && clock.SteadyNanoseconds() < deadline)
            {
                clock.WaitUntil(platformChatWake_, lock, deadline);
            }
            if (stopRequested_.load())
            {
                return;
            }
        }
    }
    catch (...)
    {
        // A failed worker leaves the rows as they were; the next start makes a new one.
    }
}

} // namespace Orvex::Native::Integrations
