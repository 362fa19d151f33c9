// Workspace jobs against a plain thread pool: the begin-to-callback latency of a job
// that only answers "unavailable" (what an unassigned kind does), and the throughput
// of 10,000 such jobs, beside the same work posted to a boost::asio::thread_pool of
// seven threads with a promise per item. The latency runs report the median and the
// 99th percentile in microseconds as counters.

#include "runtime/session/UiLocalization.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"

#include <benchmark/benchmark.h>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <semaphore>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace Orvex::Native::Runtime::Jobs;

namespace
{

constexpr int ThroughputJobs = 10000;
// Below the queue's 64 unreleased records.
constexpr int InFlight = 48;

RuntimeResult TrivialWork()
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
}

std::unique_ptr<WorkspaceJobQueue> TrivialQueue()
{
    WorkspaceJobQueue::Hooks hooks;
    hooks.execute = [](WorkspaceJobRecord&, WorkspaceJobOutcome&) { return TrivialWork(); };
    return std::make_unique<WorkspaceJobQueue>(std::move(hooks));
}

WorkspaceJobRequest TrivialRequest()
{
    WorkspaceJobRequest request;
    request.kind = 17;
    return request;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
    {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void BM_WorkspaceJobLatency(benchmark::State& state)
{
    auto queue = TrivialQueue();
    std::vector<double> micros;
    for (auto _ : state)
    {
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t id = 0;
        const RuntimeResult begun = queue->Begin(TrivialRequest(), id, [&done] { done.set_value(); });
        if (begun.Failed())
        {
            state.SkipWithError("begin was refused");
            break;
        }
        ended.wait();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        queue->Release(id, false);
    }
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_WorkspaceJobLatency)->Iterations(5000);

void BM_AsioPoolLatency(benchmark::State& state)
{
    boost::asio::thread_pool pool(7);
    std::vector<double> micros;
    for (auto _ : state)
    {
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        const auto start = std::chrono::steady_clock::now();
        boost::asio::post(pool,
                          [&done]
                          {
                              benchmark::DoNotOptimize(TrivialWork());
                              done.set_value();
                          });
        ended.wait();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    pool.join();
    ReportPercentiles(state, micros);
}
BENCHMARK(BM_AsioPoolLatency)->Iterations(5000);

void BM_WorkspaceJobThroughput(benchmark::State& state)
{
    auto queue = TrivialQueue();
    for (auto _ : state)
    {
        std::counting_semaphore<InFlight> slots(InFlight);
        std::mutex mutex;
        std::condition_variable finished;
        int ended = 0;
        for (int index = 0; index < ThroughputJobs; ++index)
        {
            slots.acquire();
            std::uint64_t id = 0;
            const RuntimeResult begun = queue->Begin(TrivialRequest(), id,
                                                     [&]
                                                     {
                                                         slots.release();
                                                         std::lock_guard lock(mutex);
                                                         ++ended;
                                                         finished.notify_all();
                                                     });
            if (begun.Failed())
            {
                state.SkipWithError("begin was refused");
                return;
            }
            // Released at once: the record goes when its run ends.
            queue->Release(id, false);
        }
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return ended == ThroughputJobs; });
    }
    state.SetItemsProcessed(state.iterations() * ThroughputJobs);
}
BENCHMARK(BM_WorkspaceJobThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsioPoolThroughput(benchmark::State& state)
{
    boost::asio::thread_pool pool(7);
    for (auto _ : state)
    {
        std::vector<std::promise<void>> promises(ThroughputJobs);
        std::vector<std::future<void>> futures;
        futures.reserve(ThroughputJobs);
        for (std::promise<void>& promise : promises)
        {
            futures.push_back(promise.get_future());
            boost::asio::post(pool,
                              [&promise]
                              {
                                  benchmark::DoNotOptimize(TrivialWork());
                                  promise.set_value();
                              });
        }
        for (std::future<void>& future : futures)
        {
            future.wait();
        }
    }
    pool.join();
    state.SetItemsProcessed(state.iterations() * ThroughputJobs);
}
BENCHMARK(BM_AsioPoolThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
