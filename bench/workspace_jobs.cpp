// Workspace jobs against a plain thread pool: the begin-to-callback latency of a job
// that only answers "unavailable" (what an unassigned kind does), and the throughput
// of 10,000 such jobs, beside the same work posted to a boost::asio::thread_pool of
// seven threads with a promise per item. The latency runs report the median and the
// 99th percentile in microseconds as counters. A workspace query job over the
// generated 10,000-row workspace shows where its conversion time goes: into the job on
// its lane worker, not into the read that hands the prepared view out.

#include "bench/support/GeneratedWorkspace.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/CoreDomainView.h"
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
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
namespace Core = Orvex::Native::Core;

namespace
{

// Jobs per benchmark iteration, the same for the queue and for the asio pool so that their item
// rates compare.
constexpr int ThroughputJobs = 10000;
// Below the queue's 64 unreleased records.
constexpr int InFlight = 48;

// The one piece of work both sides run. Sharing it leaves the queueing and the signalling as the
// difference between the queue and the pool.
RuntimeResult TrivialWork()
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.052cc4082b802008"));
}

// The hook looks at neither the record nor the outcome, so each job costs the same whatever its
// request says.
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

// Sorts the caller's samples in place and picks by index, without interpolating. For 5000 samples
// the median is element 2500 and the 99th percentile element 4950; a single sample serves as both.
// An empty list, left by a run that stopped at once, sets no counters.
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

// Runs one job at a time, so a sample holds the hand-over to a worker, the run and the wake-up of
// this thread, but no waiting behind other jobs of this benchmark.
void BM_WorkspaceJobLatency(benchmark::State& state)
{
    auto queue = TrivialQueue();
    std::vector<double> micros;
    for (auto _ : state)
    {
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        // Taken after the promise is made, so the allocation of its shared state stays out of the
        // sample.
        const auto start = std::chrono::steady_clock::now();
        std::uint64_t id = 0;
        const RuntimeResult begun = queue->Begin(TrivialRequest(), id, [&done] { done.set_value(); });
        if (begun.Failed())
        {
            state.SkipWithError("begin was refused");
            break;
        }
        // The callback refers to the promise on this stack frame, so the iteration must not go on
        // before it has run.
        ended.wait();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // Comes after the sample is taken. Without it the records would pile up over the 5000
        // iterations and reach the queue's limit on unreleased ones.
        queue->Release(id, false);
    }
    ReportPercentiles(state, micros);
}
// The fixed count gives the percentiles a known number of samples, with 49 of them above the one
// reported as the 99th percentile.
BENCHMARK(BM_WorkspaceJobLatency)->Iterations(5000);

// The counterpart of BM_WorkspaceJobLatency: the same promise, the same points of measurement and
// again one item at a time.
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

// Begins jobs as fast as the slots allow and ends an iteration when the last callback has counted
// itself. The semaphore, mutex, condition variable and counter live on this stack frame, and the
// callbacks use them by reference, so the wait at the end must cover every job begun.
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
            // Blocks while 48 jobs have begun whose callbacks have not run yet. This is what paces
            // the loop against the queue's limit on unreleased records.
            slots.acquire();
            std::uint64_t id = 0;
            const RuntimeResult begun = queue->Begin(TrivialRequest(), id,
                                                     [&]
                                                     {
                                                         // Must come before the count: once the last job is
                                                         // counted, the waiting thread may leave the
                                                         // iteration and destroy the semaphore.
                                                         slots.release();
                                                         std::lock_guard lock(mutex);
                                                         ++ended;
                                                         // Notifying with the mutex held keeps the condition
                                                         // variable alive for the call, as the waiter cannot
                                                         // return from its wait until the lock is given up.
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
        // The predicate is tested under the mutex before sleeping, so a last job that ended before
        // this point is not missed.
        finished.wait(lock, [&] { return ended == ThroughputJobs; });
    }
    // Turns the time into a rate per job: 20 iterations count as 200,000 items.
    state.SetItemsProcessed(state.iterations() * ThroughputJobs);
}
// Wall-clock time, because the jobs run on other threads and the CPU time of this one would leave
// them out.
BENCHMARK(BM_WorkspaceJobThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AsioPoolThroughput(benchmark::State& state)
{
    boost::asio::thread_pool pool(7);
    for (auto _ : state)
    {
        // Created at full size and never resized, since the posted handlers keep references to the
        // elements.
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
        // The order of waiting does not matter: the loop ends once the slowest item is done.
        for (std::future<void>& future : futures)
        {
            future.wait();
        }
    }
    pool.join();
    state.SetItemsProcessed(state.iterations() * ThroughputJobs);
}
BENCHMARK(BM_AsioPoolThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The workspace view as the boundary's preparation makes it: every row of the workspace
// turned into its interface record, the texts into UTF-16 copies.
std::shared_ptr<void> PrepareWorkspaceView(const std::shared_ptr<const Core::DomainSnapshot>& workspace,
                                           const std::vector<Core::SourceTypeMetadataRecord>& types)
{
    // Keeps the source data together with what is built from it, so the view can rely on the
    // workspace for as long as the owner exists.
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = workspace;
    owner->source.sourceTypes = types;
    // The record holds its owner as a raw pointer, so a plain delete would leak it. The deleter
    // disposes of the owned part first, while the record can still be read, and it stays with the
    // pointer when that is returned as shared_ptr<void>.
    auto view = std::shared_ptr<OrvexRuntimeCoreDomainSnapshot>(new OrvexRuntimeCoreDomainSnapshot{},
                                                                [](OrvexRuntimeCoreDomainSnapshot* record)
                                                                {
                                                                    DisposeOwnedRecord<OwnedCoreDomainSnapshot>(record);
                                                                    delete record;
                                                                });
    view->size = sizeof(*view);
    PopulateCoreDomainSnapshot(*owner, *view);
    // From here on the record's deleter is responsible for the owner; until this line the
    // unique_ptr frees it if populating throws.
    view->owner = owner.release();
    return view;
}

// Times two stretches of each iteration separately: from Begin to the callback, which contains the
// conversion, and from there to the finished snapshot. If the callback arrives at 12,000 us and
// the snapshot is ready at 12,030 us, the job took 12,000 us and the read 30 us.
void BM_WorkspaceQueryViewJob(benchmark::State& state)
{
    const std::shared_ptr<const Core::DomainSnapshot> workspace = Orvex::Bench::GeneratedWorkspace();
    std::vector<Core::SourceTypeMetadataRecord> types;
    for (const Core::SourceTypeMetadataRecord& type : Core::SourceTypeRegistry::All())
    {
        types.push_back(type);
    }
    WorkspaceJobQueue::Hooks hooks;
    hooks.execute = [&](WorkspaceJobRecord&, WorkspaceJobOutcome& outcome)
    {
        outcome.domain = PrepareWorkspaceView(workspace, types);
        return RuntimeOk();
    };
    // Declared after the workspace and the types because its hook captures both by reference; the
    // queue is then destroyed before them.
    WorkspaceJobQueue queue(std::move(hooks));
    std::vector<double> jobMicros;
    std::vector<double> readMicros;
    std::uint64_t rows = 0;
    for (auto _ : state)
    {
        std::promise<void> done;
        std::future<void> ended = done.get_future();
        WorkspaceJobRequest request;
        request.kind = 39;
        request.subKind = 1;
        const auto begun = std::chrono::steady_clock::now();
        std::uint64_t id = 0;
        if (queue.Begin(std::move(request), id, [&done] { done.set_value(); }).Failed())
        {
            state.SkipWithError("begin was refused");
            break;
        }
        ended.wait();
        const auto finished = std::chrono::steady_clock::now();
        // The read as the export does it: the job's view, then the snapshot over it.
        auto owner = std::make_unique<OwnedWorkspaceJobSnapshot>();
        if (queue.Read(id, owner->view).Failed())
        {
            state.SkipWithError("read failed");
            break;
        }
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // Takes over the owner, so from here the snapshot's dispose call is what frees it.
        PopulateWorkspaceJobSnapshot(std::move(owner), snapshot);
        const auto read = std::chrono::steady_clock::now();
        // Read before the dispose below, after which the domain pointer must not be used.
        rows = snapshot.domain == nullptr ? 0 : snapshot.domain->sourceCount + snapshot.domain->sceneItemCount;
        benchmark::DoNotOptimize(snapshot.domain);
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        queue.Release(id, false);
        jobMicros.push_back(std::chrono::duration<double, std::micro>(finished - begun).count());
        readMicros.push_back(std::chrono::duration<double, std::micro>(read - finished).count());
    }
    // Nothing was measured or the view came out empty, so there is no median to index and no
    // counter worth showing.
    if (jobMicros.empty() || rows == 0)
    {
        return;
    }
    std::sort(jobMicros.begin(), jobMicros.end());
    std::sort(readMicros.begin(), readMicros.end());
    const double job = jobMicros[jobMicros.size() / 2];
    const double read = readMicros[readMicros.size() / 2];
    state.counters["job_median_us"] = job;
    state.counters["read_median_us"] = read;
    // How many times longer the job takes than the read, or 0 when the clock saw no time pass in
    // the read.
    state.counters["job_per_read"] = read > 0.0 ? job / read : 0.0;
    state.SetItemsProcessed(state.iterations() * Orvex::Bench::kWorkspaceRows);
}
BENCHMARK(BM_WorkspaceQueryViewJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace
