// The transition completion worker: one thread at a time that waits for the renderer
// to play an automatic transition out, mirrors its progress into the core and the
// audio graph, and then completes it in every half. A worker whose ticket went stale
// (a newer request, a T-bar release or cancel, studio mode off, shutdown) stops without
// touching the transition.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionAudio.h"
#include "runtime/session/triggers/TriggerScheduler.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

namespace Orvex::Native::Runtime
{
namespace
{

using Clock = std::chrono::steady_clock;

// Serves failures that bring no text of their own, such as a timeout or an exception of unknown
// type.
RuntimeResult WorkerFailure(const wchar_t* key)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(key));
}

// Records a failure of the worker's phase under the label of its kind.
void RecordWorkerException(const wchar_t* render, const wchar_t* audio, const wchar_t* worker, const wchar_t* key)
{
    try
    {
        // Rethrows the exception being handled to sort it by type, so this function may only be
        // called from inside a catch block; with no current exception the bare throw ends the
        // process.
        throw;
    }
    catch (const Graphics::GraphicsException& failure)
    {
        RecordTransitionRuntimeFailure(render, GraphicsExceptionToRuntimeStatus(failure));
    }
    catch (const Audio::AudioException& failure)
    {
        RecordTransitionRuntimeFailure(audio, TransitionAudioFailureStatus(failure));
    }
    catch (...)
    {
        RecordTransitionRuntimeFailure(worker, WorkerFailure(key));
    }
}

} // namespace

// Retires the current worker and installs the stop source for the next one. The new ticket makes
// the old worker stale even before its stop is requested. On return the old thread has ended,
// unless it is the calling thread itself.
std::uint64_t ApplicationSession::ReplaceTransitionCompletionWorker(std::stop_source stop)
{
    std::stop_source previous{std::nostopstate};
    std::thread worker;
    std::uint64_t ticket = 0;
    {
        // Only the swap happens under the lock. The worker takes the same mutex whenever it checks
        // its ticket, so joining it while holding the lock would deadlock.
        std::lock_guard lock(transitionWorkerMutex);
        ticket = ++transitionCompletionTicket;
        previous = std::exchange(transitionCompletionStop, std::move(stop));
        worker = std::move(transitionCompletionThread);
    }
    if (previous.stop_possible())
    {
        previous.request_stop();
    }
    if (worker.joinable())
    {
        // A worker may replace itself on its own completion path.
        if (worker.get_id() == std::this_thread::get_id())
        {
            // A thread cannot join itself. Once detached, it still holds its open operation until
            // it finishes, so shutdown goes on waiting for it.
            worker.detach();
        }
        else
        {
            worker.join();
        }
    }
    return ticket;
}

// First half of starting a worker: the ticket returned here must be handed to
// LaunchTransitionCompletionWorker, which starts nothing if another replacement came in between.
std::uint64_t ApplicationSession::PrepareTransitionCompletionWorker()
{
    // Made on the heap: GCC 12 reads the stop source's constructor, which hands the
    // object under construction to its own state, as a use before initialisation.
    const auto fresh = std::make_unique<std::stop_source>();
    // The argument is a copy that shares the stop state, so the heap object may go away on return.
    return ReplaceTransitionCompletionWorker(*fresh);
}

// Installs a source without stop state and starts no thread. The ticket still advances, so a
// launch prepared earlier but not yet made comes to nothing.
void ApplicationSession::StopTransitionCompletionWorker()
{
    (void)ReplaceTransitionCompletionWorker(std::stop_source{std::nostopstate});
}

// The answer holds only for the moment of the call, since the lock is released on return. The
// worker therefore asks again after each wait and before each phase that changes the transition.
bool ApplicationSession::TransitionCompletionIsCurrent(std::uint64_t ticket) const
{
    if (IsDestroying())
    {
        return false;
    }
    std::lock_guard lock(transitionWorkerMutex);
    return ticket == transitionCompletionTicket;
}

// A worker that has finished still counts until it is replaced, because its thread stays joinable
// until then.
bool ApplicationSession::HasTransitionCompletionWorker() const
{
    std::lock_guard lock(transitionWorkerMutex);
    return transitionCompletionThread.joinable();
}

// Second half of starting a worker, after PrepareTransitionCompletionWorker. A stale ticket, a
// thread already in place or a session being destroyed makes it a quiet no-op.
void ApplicationSession::LaunchTransitionCompletionWorker(std::uint64_t ticket, std::uint64_t targetFrame,
                                                          std::uint32_t timeoutMilliseconds)
{
    // The worker holds an open operation for its whole life, so quiescence and the
    // destroy drain wait for it.
    if (!TryBeginOperation())
    {
        return;
    }
    bool started = false;
    try
    {
        std::lock_guard lock(transitionWorkerMutex);
        // The joinable check also protects the assignment below: assigning to a std::thread that
        // is still joinable ends the process. Because the lock is held throughout, the new
        // worker's first ticket check waits until its thread is stored.
        if (ticket == transitionCompletionTicket && !transitionCompletionThread.joinable() && !IsDestroying())
        {
            std::stop_token token = transitionCompletionStop.get_token();
            // The completion reports under the chain of the trigger that started the
            // transition, so rules that answer it are caught when they loop.
            transitionCompletionThread = std::thread(
                [this, ticket, targetFrame, timeoutMilliseconds, token,
                 chain = Triggers::TriggerScheduler::CaptureContext()]
                {
                    const Triggers::TriggerScheduler::ContextScope scope(chain);
                    RunTransitionCompletionWorker(ticket, targetFrame, timeoutMilliseconds, token);
                });
            // From here the thread owns the open operation and closes it itself; otherwise this
            // function must do so.
            started = true;
        }
    }
    catch (...)
    {
        // Creating the thread can throw. No worker exists then to close the operation, and leaving
        // it open would block the destroy drain for good.
        CompleteOperation();
        throw;
    }
    if (!started)
    {
        CompleteOperation();
    }
}

// Waits in short slices until the target frame is reached, the deadline passes or the ticket goes
// stale, and completes the transition only in the first case. Each way out closes the operation
// that the launch opened, so a new return path must do the same.
void ApplicationSession::RunTransitionCompletionWorker(std::uint64_t ticket, std::uint64_t targetFrame,
                                                       std::uint32_t timeoutMilliseconds, std::stop_token stop)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    bool reached = false;
    try
    {
        while (TransitionCompletionIsCurrent(ticket))
        {
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
            {
                RecordTransitionRuntimeFailure(L"Transition completion timeout",
                                               WorkerFailure(L"native.28351d594f78b70a"));
                RecoverTransitionCompletion(ticket);
                CompleteOperation();
                return;
            }
            // Short slices keep progress moving and let a stale ticket be noticed soon. With 900
            // ms left the slice is 50, with 20 ms left it is 20, and with under 1 ms left, which
            // truncates to 0, it is raised to 1.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
            const std::int64_t slice = std::clamp<std::int64_t>(left, 1, 50);
            Graphics::GraphicsSession* graphics = GraphicsSession();
            reached = graphics != nullptr && graphics->WaitForFrames(targetFrame, slice, stop);
            if (graphics == nullptr)
            {
                // Without a renderer the frame can't be reached, so the loop just idles until a
                // session appears, the ticket goes stale or the deadline passes.
                std::this_thread::sleep_for(std::chrono::milliseconds(slice));
            }
            // The ticket may have changed during the wait, and this worker's progress must not be
            // written into a newer transition.
            if (!TransitionCompletionIsCurrent(ticket))
            {
                break;
            }
            if (graphics != nullptr)
            {
                const Graphics::GraphicsTransitionSnapshot transition = graphics->TransitionSnapshot();
                if (transition.active)
                {
                    const double progress = std::clamp(transition.progress, 0.0, 1.0);
                    Core::CoreSession* core = CoreSession();
                    if (core != nullptr)
                    {
                        if (RuntimeResult mirrored =
                                CoreResultToRuntimeStatus(core->SetStudioTransitionAutoProgress(progress));
                            mirrored.Failed())
                        {
                            RecordTransitionRuntimeFailure(L"Transition auto progress execution", mirrored);
                            RecoverTransitionCompletion(ticket);
                            CompleteOperation();
                            return;
                        }
                    }
                    // The audio graph may have no transition running even while the renderer has
                    // one, so it is asked separately.
                    if (Audio::AudioGraphSession* audio = AudioGraph();
                        audio != nullptr && audio->TransitionSnapshot().active)
                    {
                        audio->SetTransitionProgress(progress);
                    }
                }
            }
            // Tested only after the mirroring, so the progress seen on the last wait still reaches
            // the core and the audio graph.
            if (reached)
            {
                break;
            }
        }
    }
    catch (...)
    {
        // A stale worker drops its exception unrecorded and leaves recovery alone, since the
        // transition now belongs to someone else.
        if (TransitionCompletionIsCurrent(ticket))
        {
            RecordWorkerException(L"Transition auto progress render", L"Transition auto progress audio",
                                  L"Transition auto progress worker", L"native.43a2fecc77902e57");
            RecoverTransitionCompletion(ticket);
        }
        CompleteOperation();
        return;
    }

    // A worker can reach its frame and go stale at the same time; it then skips the completion and
    // only closes its operation.
    if (reached && TransitionCompletionIsCurrent(ticket))
    {
        try
        {
            if (Graphics::GraphicsSession* graphics = GraphicsSession(); graphics != nullptr)
            {
                graphics->CompleteTransition();
            }
            StopBrowserTransitionRuntime(false, 0, L"");
            Audio::AudioGraphSession* audio = AudioGraph();
            if (audio != nullptr)
            {
                audio->CompleteTransition(false);
                RemoveStingerTransitionAudioInput(*audio);
            }
            // The core comes last and its result decides the outcome. A missing core was tolerated
            // while waiting, but here it counts as a failure, because the completed state could
            // not be committed.
            Core::CoreSession* core = CoreSession();
            const RuntimeResult completed =
                core != nullptr ? CompleteCoreOperation(core->CompleteStudioTransition())
                                : MakeResult(RuntimeCode::Failed, L"Transition service is unavailable.");
            if (completed.Failed())
            {
                RecordTransitionRuntimeFailure(L"Transition completion", completed);
                RecoverTransitionCompletion(ticket);
            }
            else if (TransitionCompletionIsCurrent(ticket))
            {
                // The ticket was checked once more after the core completed. If a newer request
                // took over meanwhile, the input roles may already be its own, so neither they nor
                // the event are touched.
                if (audio != nullptr)
                {
                    audio->ClearTransitionInputRoles();
                }
                RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
            }
        }
        catch (...)
        {
            if (TransitionCompletionIsCurrent(ticket))
            {
                RecordWorkerException(L"Transition completion render", L"Transition completion audio",
                                      L"Transition completion worker", L"native.a9d73b5fc6ce8b1b");
                RecoverTransitionCompletion(ticket);
            }
        }
    }
    CompleteOperation();
}

// Cancels the transition in the renderer, the audio graph and the core. The renderer and audio
// steps catch their own exceptions, so a failure in one is recorded and the next still gets its
// turn.
void ApplicationSession::RecoverTransitionCompletion(std::uint64_t ticket)
{
    // Recovery by a stale worker would cancel the transition that replaced its own.
    if (!TransitionCompletionIsCurrent(ticket))
    {
        return;
    }
    StopBrowserTransitionRuntime(false, 0, L"");
    if (Graphics::GraphicsSession* graphics = GraphicsSession(); graphics != nullptr)
    {
        try
        {
            graphics->CancelTransition();
        }
        catch (const Graphics::GraphicsException& failure)
        {
            RecordTransitionRuntimeFailure(L"Transition graphics recovery", GraphicsExceptionToRuntimeStatus(failure));
        }
        catch (...)
        {
            RecordTransitionRuntimeFailure(L"Transition graphics recovery", WorkerFailure(L"native.1f384dc47d4b5e9d"));
        }
    }
    if (Audio::AudioGraphSession* audio = AudioGraph(); audio != nullptr)
    {
        try
        {
            audio->CancelTransition();
        }
        catch (const Audio::AudioException& failure)
        {
            RecordTransitionRuntimeFailure(L"Transition audio recovery", TransitionAudioFailureStatus(failure));
        }
        catch (...)
        {
            RecordTransitionRuntimeFailure(L"Transition audio recovery", WorkerFailure(L"native.7022edc2fe104fd5"));
        }
        // Stands outside the try so that the stinger input goes even when cancelling the audio
        // transition failed.
        RemoveStingerTransitionAudioInput(*audio);
    }
    if (Core::CoreSession* core = CoreSession(); core != nullptr)
    {
        if (RuntimeResult cancelled = CompleteCoreOperation(core->CancelStudioTransition()); cancelled.Failed())
        {
            RecordTransitionRuntimeFailure(L"Transition state recovery", cancelled);
            return;
        }
    }
    // The completion already announces a successful cancel; nothing more to raise.
}

} // namespace Orvex::Native::Runtime
