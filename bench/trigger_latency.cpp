// How long a committed change takes to reach the external command executor through a
// trigger rule (studio mode switched on or off fires an application event rule whose
// action runs a command), beside a direct executor call through the same bridge. Both
// report the median of their iterations in milliseconds.

#include "orvex/runtime/triggers.h"
#include "runtime/abi/TriggerCommandBridge.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;
using Clock = std::chrono::steady_clock;

// Where the executor reports to the waiting benchmark. The mutex guards the count and the time
// together, so a reader that sees a new count also sees the time that belongs to it.
struct CommandLatch
{
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t calls = 0;
    Clock::time_point last;

    // Static, so that it can be registered as a plain function pointer; the latch comes back
    // through the context pointer. The arguments are not looked at, because the arrival alone is
    // measured.
    static void Call(void* context, const OrvexRuntimeExternalCommandExecuteArgs*,
                     OrvexRuntimeExternalCommandExecuteResult* result)
    {
        CommandLatch& latch = *static_cast<CommandLatch*>(context);
        // Code 0 with an empty message is the answer given for every command.
        result->code = 0;
        result->message[0] = 0;
        {
            std::lock_guard lock(latch.mutex);
            latch.last = Clock::now();
            ++latch.calls;
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex.
        latch.changed.notify_all();
    }
};

// A session with one collection whose rules run "bench.run" when studio mode goes on
// or off.
class TriggerRuntime
{
public:
    // Sets up folder, session, collection, executor and rules in that order. An early return
    // leaves ok_ false, which the benchmarks check before they use the session.
    TriggerRuntime()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string. folder_ is set after
        // it succeeds, and the destructor thus removes the folder made here.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-trigger-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            return;
        }
        folder_ = pattern;
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendStateObserverSessionRows(tables);
        // The database lies in the new folder, so a run neither reads nor changes the data of an
        // installed program.
        const std::string database = "--orvex-core-db=" + (folder_ / "core.db").string();
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{std::wstring(database.begin(), database.end())}, std::move(tables));
        // The null check comes first and keeps the collection from being created without a core
        // session. The collection is needed before the rules, which carry its id.
        if (session_->CoreSession() == nullptr ||
            session_
                ->CreateCoreCollection(L"Bench", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080, true,
                                       L"", L"", true, false, 0)
                .Failed())
        {
            return;
        }
        // The direct function and the bridge both lead to the same latch, so a command is counted
        // whichever way it comes. The latch has to outlive the session that holds its address.
        if (session_
                ->RegisterExternalCommandExecutor(
                    {CommandLatch::Call, &latch_, MakeExternalCommandBridge(CommandLatch::Call, &latch_)})
                .Failed())
        {
            return;
        }
        std::wstring collectionId;
        session_->ReadActiveWorkspaceIds(collectionId, nullptr);
        // One rule for each direction, so switching on and switching off both lead to a command
        // and every iteration has something to wait for.
        for (const wchar_t* event : {L"studio.enabled", L"studio.disabled"})
        {
            Core::TriggerRecord rule;
            rule.collection_id = collectionId;
            rule.name = event;
            rule.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::Application);
            rule.scope_id = event;
            rule.event_kind = 200;
            // No cooldown, because the switches follow each other closely and a rule that is held
            // back would leave the benchmark waiting.
            rule.cooldown_ms = 0;
            Core::TriggerActionRecord action;
            action.action_kind = 900;
            action.command_id = L"bench.run";
            rule.actions.push_back(action);
            if (session_->ReplaceCoreTriggersForScope(collectionId, 2, event, {rule}, nullptr, nullptr).Failed())
            {
                return;
            }
        }
        ok_ = true;
    }
    // The session is shut down and destroyed before its folder is deleted, since its database is
    // in there. The error code overload keeps a failed removal from throwing out of the
    // destructor.
    ~TriggerRuntime()
    {
        if (session_)
        {
            session_->BeginDestroy();
            session_.reset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool Ok() const { return ok_; }
    ApplicationSession& Session() { return *session_; }
    CommandLatch& Latch() { return latch_; }

private:
    std::filesystem::path folder_;
    CommandLatch latch_;
    std::unique_ptr<ApplicationSession> session_;
    bool ok_ = false;
};

// Takes a copy, so sorting does not reorder the caller's values. An even count gives the upper of
// the two middle values: for 200 entries index 100, the 101st smallest.
double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_CommittedChangeToExecutor(benchmark::State& state)
{
    TriggerRuntime runtime;
    if (!runtime.Ok())
    {
        state.SkipWithError("the trigger session could not be set up");
        return;
    }
    CommandLatch& latch = runtime.Latch();
    std::vector<double> latencies;
    // The switch itself, its settings commit included; the executor may already have run
    // when it returns.
    std::vector<double> commits;
    bool enable = true;
    for (auto _ : state)
    {
        // Read before the switch. If it were read afterwards, a command that ran during the switch
        // would already be counted and the wait would look for one more.
        std::uint64_t before = 0;
        {
            std::lock_guard lock(latch.mutex);
            before = latch.calls;
        }
        const Clock::time_point start = Clock::now();
        const RuntimeResult switched =
            enable ? runtime.Session().EnableStudioMode() : runtime.Session().DisableStudioMode();
        commits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Alternates the direction, so that each iteration asks for a change of state and not for
        // the state already set.
        enable = !enable;
        if (switched.Failed())
        {
            state.SkipWithError("studio mode could not be switched");
            return;
        }
        std::unique_lock lock(latch.mutex);
        // The condition is tested before sleeping, so the wait returns at once when the executor
        // ran during the switch: with `before` at 7 and `calls` at 8 there is no sleep. The lock
        // is held again afterwards, which also covers the read of latch.last.
        if (!latch.changed.wait_for(lock, std::chrono::seconds(10), [&] { return latch.calls > before; }))
        {
            state.SkipWithError("no command reached the executor");
            return;
        }
        // Ends at the time stamped in the executor, so the time this thread takes to wake up is
        // not part of the latency.
        const double seconds = std::chrono::duration<double>(latch.last - start).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
    }
    state.counters["median_ms"] = Median(latencies);
    state.counters["switch_median_ms"] = Median(commits);
}
// 200 iterations are 100 switches on and 100 off, and the median covers both directions.
BENCHMARK(BM_CommittedChangeToExecutor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The base line: the same command through ExecuteExternalCommand, with no rule or settings commit
// in the path. It builds its own session, so nothing carries over from the other benchmark.
void BM_DirectExecutorCall(benchmark::State& state)
{
    TriggerRuntime runtime;
    if (!runtime.Ok())
    {
        state.SkipWithError("the trigger session could not be set up");
        return;
    }
    // Names the command the rules run. It is filled once outside the timing and used again for all
    // iterations.
    TriggerCommandRequest request;
    request.commandId = L"bench.run";
    request.kind = TriggerPayloadKind::Command;
    request.parametersJson = L"{}";
    std::vector<double> latencies;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const RuntimeResult result = runtime.Session().ExecuteExternalCommand(request);
        // Measured around the whole call, return included, whereas the trigger benchmark stops at
        // the stamp inside the executor.
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (result.Failed())
        {
            state.SkipWithError("the executor refused the command");
            return;
        }
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
    }
    state.counters["median_ms"] = Median(latencies);
}
// The same count and unit as the trigger benchmark, so the two medians can be read side by side.
BENCHMARK(BM_DirectExecutorCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
