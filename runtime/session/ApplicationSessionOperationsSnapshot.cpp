// The session's side of the operations snapshot: the memory policy from the core
// settings, the area snapshots taken outside the session mutex, the main fact list
// built under it, the engine and output timing rows, and the operations service's
// assembly. The statistics mode gives the statistics panel's short list instead.

#include "runtime/session/ApplicationSession.h"

#include "runtime/core/CoreSession.h"
#include "runtime/ops/OperationsPerformanceSnapshot.h"
#include "runtime/session/OperationsFactRows.h"
#include "runtime/session/UiLocalization.h"

#include <chrono>
#include <exception>
#include <thread>

namespace Orvex::Native::Runtime
{

namespace
{

// A requested stop is reported as TimedOut, so a caller can tell it apart from the Failed code
// that an absent service or core gives.
RuntimeResult CanceledStatus()
{
    return MakeResult(RuntimeCode::TimedOut, UiMessage(L"native.13aa59ecf018a35b"));
}

void AddLocalizedFact(OperationsFactList& facts, std::wstring_view categoryKey, std::wstring_view nameKey,
                      std::wstring value, Ops::OperationsSeverity severity)
{
    AddOperationsFact(facts, UiMessage(categoryKey), UiMessage(nameKey), std::move(value), severity);
}

// The count decides the severity only when warnIfNotZero is set: 3 late frames give Attention and
// 0 give Normal, while 3 audio inputs, passed with false, stay Normal.
void AddLocalizedCount(OperationsFactList& facts, std::wstring_view categoryKey, std::wstring_view nameKey,
                       std::uint64_t count, bool warnIfNotZero)
{
    AddLocalizedFact(facts, categoryKey, nameKey, std::to_wstring(count),
                     warnIfNotZero && count != 0 ? Ops::OperationsSeverity::Attention
                                                 : Ops::OperationsSeverity::Normal);
}

// Takes the session mutex: blocking for a token that can never stop, else in 1 ms
// polls so that a stopping health snapshot thread never hangs on a busy session.
bool LockSessionMutex(std::unique_lock<std::recursive_mutex>& lock, const Core::Threading::StopToken& stop)
{
    if (!stop.StopPossible())
    {
        lock.lock();
        return true;
    }
    // The mutex is tried before the token is read, so a free mutex is taken even after a stop was
    // requested. True therefore means only that the lock is held, and a caller that cares about
    // the stop has to ask the token again.
    while (!lock.try_lock())
    {
        if (stop.StopRequested())
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// The stop token is asked between the steps, not inside the area snapshots, so a stop takes effect
// once the current one has returned. With statisticsOnly the method returns from its own branch,
// and includeDetails plays no part.
RuntimeResult ApplicationSession::CopyOperationsSnapshot(Ops::OperationsSnapshot& snapshot,
                                                         Core::Threading::StopToken stop, bool includeDetails,
                                                         bool statisticsOnly) const
{
    if (stop.StopRequested())
    {
        return CanceledStatus();
    }
    if (!operationsService)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Operations service is unavailable.");
    }
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    Ops::MemoryPolicy policy;
    const RuntimeResult read = OperationsResultToRuntimeStatus(Ops::ReadMemoryPolicyFromCore(*coreSession, policy));
    if (read.Failed())
    {
        return read;
    }
    const Ops::MemoryPolicySnapshot memory = operationsService->SampleMemoryPolicy(policy);

    // The method is const and so sees the mutex as const, while locking changes it; the cast is
    // there for the lock alone.
    auto& sessionMutex = const_cast<std::recursive_mutex&>(workspaceEditMutex);
    // These are borrowed pointers, copied under the mutex but used after it is released, so the
    // sessions they point to must stay alive until this call has finished with them.
    Graphics::GraphicsSession* graphics = nullptr;
    Audio::AudioGraphSession* audio = nullptr;
    {
        std::unique_lock lock(sessionMutex, std::defer_lock);
        if (!LockSessionMutex(lock, stop))
        {
            return CanceledStatus();
        }
        // During destruction both pointers stay null. The call does not fail for that: it goes on
        // as if neither session had been started.
        if (!IsDestroying())
        {
            graphics = graphicsSession.get();
            audio = audioGraphSession.get();
        }
    }

    // The optional and its flag together tell three cases apart: empty with false means there was
    // no session, empty with true means the read threw, and a value means it worked. The audio
    // pair below follows the same scheme.
    std::optional<Graphics::GraphicsPerformanceSnapshot> performance;
    bool graphicsFailed = false;
    if (graphics != nullptr)
    {
        try
        {
            performance = graphics->PerformanceSnapshot();
        }
        catch (...)
        {
            // The exception ends here and becomes a flag, so a failing graphics read costs the
            // full snapshot its graphics figures but not the other areas.
            graphicsFailed = true;
        }
    }
    if (stop.StopRequested())
    {
        return CanceledStatus();
    }
    std::optional<Audio::AudioGraphSnapshot> audioSnapshot;
    bool audioFailed = false;
    if (audio != nullptr)
    {
        try
        {
            audioSnapshot = audio->Snapshot();
        }
        catch (...)
        {
            audioFailed = true;
        }
    }
    if (stop.StopRequested())
    {
        return CanceledStatus();
    }
    // The output coordinator is read here once the session owns one.
    const bool outputsFailed = false;
    if (stop.StopRequested())
    {
        return CanceledStatus();
    }

    // The short list is all or nothing: one failed area fails the whole call. The full snapshot
    // further down instead hands the flags on to the timing rows and continues.
    if (statisticsOnly)
    {
        if (graphicsFailed || audioFailed || outputsFailed)
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"stats.unavailable"));
        }
        Ops::OperationsPerformanceSnapshot figures;
        const RuntimeResult copied = CopyOperationsPerformanceSnapshot(figures);
        if (copied.Failed())
        {
            return copied;
        }
        // The caller's snapshot is cleared only after the figures were copied, so the failed
        // returns above leave its old contents in place. From here on it holds nothing but the
        // short list.
        snapshot = Ops::OperationsSnapshot{};
        OperationsFactList& facts = snapshot.facts;
        constexpr auto kNormal = Ops::OperationsSeverity::Normal;
        AddLocalizedFact(facts, L"stats.performance", L"stats.version", operationsService->Config().productVersion,
                         kNormal);
        AddLocalizedFact(facts, L"stats.performance", L"stats.cpu", figures.cpuUsage, kNormal);
        AddLocalizedFact(facts, L"stats.performance", L"stats.memory", figures.memory.usageText,
                         figures.memory.severity);
        AddLocalizedFact(facts, L"stats.performance", L"stats.gpu", figures.gpuMemoryUsage, kNormal);
        AddLocalizedFact(facts, L"stats.video", L"stats.frameRate", figures.renderFrameRate, kNormal);
        // Without graphics figures the two frame counters are left out, not shown as 0, which
        // would read as a measured value.
        if (performance)
        {
            AddLocalizedCount(facts, L"stats.video", L"stats.lateFrames", performance->lateFrames, true);
            AddLocalizedCount(facts, L"stats.video", L"stats.skippedFrames", performance->skippedFrames, true);
        }
        // An audio graph that is not there gives one row under the inputs name with the
        // not-started text, in place of three counts.
        if (audioSnapshot)
        {
            AddLocalizedCount(facts, L"stats.audio", L"stats.inputs", audioSnapshot->inputs.size(), false);
            AddLocalizedCount(facts, L"stats.audio", L"stats.underruns", audioSnapshot->underrunCount, true);
            AddLocalizedCount(facts, L"stats.audio", L"stats.overruns", audioSnapshot->overrunCount, true);
        }
        else
        {
            AddLocalizedFact(facts, L"stats.audio", L"stats.inputs", UiMessage(L"stats.notStarted"), kNormal);
        }
        // No output sessions until the session owns the output coordinator.
        AddLocalizedCount(facts, L"stats.outputs", L"stats.activeOutputs", 0, false);
        AddLocalizedCount(facts, L"stats.outputs", L"stats.reconnecting", 0, true);
        AddLocalizedFact(facts, L"stats.outputs", L"stats.bitrate", L"0 kb/s", kNormal);
        AddLocalizedCount(facts, L"stats.outputs", L"stats.encodingDrops", 0, true);
        AddLocalizedCount(facts, L"stats.outputs", L"stats.networkDrops", 0, true);
        return RuntimeOk();
    }

    std::optional<Graphics::GraphicsSessionSnapshot> details;
    std::vector<Graphics::SourceFrameCacheSourceSnapshot> sourceFrames;
    std::wstring graphicsError;
    if (graphics != nullptr && includeDetails)
    {
        // The two reads share one try block. If the second throws, details is already set and
        // graphicsError is filled as well, so the fact builder can receive both.
        try
        {
            details = graphics->Snapshot();
            sourceFrames = graphics->SourceFrameCacheSnapshot();
        }
        catch (const std::exception& exception)
        {
            graphicsError = WidenExceptionMessage(exception.what());
        }
        catch (...)
        {
            graphicsError = L"Unknown native exception while collecting graphics diagnostics.";
        }
    }

    OperationsFactList facts;
    {
        std::unique_lock lock(sessionMutex, std::defer_lock);
        // The token is asked once more because a stop may have come while this thread waited for
        // the mutex. On that return the unique_lock releases the mutex by itself.
        if (!LockSessionMutex(lock, stop) || stop.StopRequested())
        {
            return CanceledStatus();
        }
        // This runs with workspaceEditMutex held, but the memory, graphics and audio values were
        // read earlier without it. Rows of one snapshot can thus describe slightly different
        // moments.
        facts = BuildOperationsFactsLocked(details, sourceFrames, memory, graphicsError, includeDetails);
    }

    // The visual diagnostics come from a process-wide instance and not from this session, so they
    // are read after the mutex is released.
    const Diagnostics::VisualFrameDiagnosticsSnapshot visual =
        Diagnostics::VisualFrameDiagnostics::Instance().Snapshot();
    AppendEngineTimingFacts(facts, EngineTimingInputs{visual, performance, graphicsFailed, audioSnapshot, audioFailed});
    AppendOutputTimingFacts(facts, outputsFailed);
    if (stop.StopRequested())
    {
        return CanceledStatus();
    }

    // The fact list is moved into the service and must not be used afterwards; the finished rows
    // come back in built.
    Ops::OperationsSnapshot built = operationsService->BuildSnapshot(std::move(facts), includeDetails);
    snapshot.paths = std::move(built.paths);
    snapshot.facts = std::move(built.facts);
    // By now the caller's paths and facts have been replaced, so a TimedOut result does not mean
    // an untouched snapshot. Callers must go by the result, not by whether there are facts.
    if (stop.StopRequested())
    {
        return CanceledStatus();
    }
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyOperationsPerformanceSnapshot(Ops::OperationsPerformanceSnapshot& snapshot) const
{
    if (!coreSession || !operationsService)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.96c6241048bb951e"));
    }
    Ops::MemoryPolicy policy;
    const RuntimeResult read = OperationsResultToRuntimeStatus(Ops::ReadMemoryPolicyFromCore(*coreSession, policy));
    if (read.Failed())
    {
        return read;
    }
    // The first write to the snapshot comes after every failed return of this method, so a failure
    // leaves the caller's old figures as they were.
    snapshot.cpuUsage = Ops::FormatProcessCpuUsage();
    snapshot.memory = operationsService->SampleMemoryPolicy(policy);

    auto& sessionMutex = const_cast<std::recursive_mutex&>(workspaceEditMutex);
    std::optional<Graphics::GraphicsPerformanceSnapshot> performance;
    {
        std::lock_guard lock(sessionMutex);
        // During destruction, or without a graphics session, performance stays empty, and the call
        // still succeeds with placeholder GPU text and a frame rate sampled as not running.
        if (!IsDestroying() && graphicsSession)
        {
            performance = graphicsSession->PerformanceSnapshot();
        }
    }
    // The mutex is taken a second time because renderFrameRateSample is a session member shared by
    // all callers of this method; two threads sampling at once must not mix their use of it.
    std::lock_guard lock(sessionMutex);
    const bool running = performance && performance->available;
    // The dashes stand only for figures that were not read at all. Figures that exist but are
    // marked unavailable still go through the formatter, with running set to false.
    snapshot.gpuMemoryUsage = performance ? Ops::FormatGpuMemoryUsage(running, performance->gpuMemoryAllocatedBytes,
                                                                      performance->gpuMemoryRecommendedBytes)
                                          : std::wstring(L"--");
    // The sampler is called even when nothing renders, with running false and 0 frames. The steady
    // clock keeps the time between two samples free of changes to the system time.
    snapshot.renderFrameRate =
        Ops::SampleRenderFrameRateStatus(running, performance ? performance->renderedFrames : 0, renderFrameRateSample,
                                         std::chrono::steady_clock::now());
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
