// Destruction of the application session: closing it to new work, the ordered
// shutdown rows around the drain of everything still in flight, and the release of
// process-wide registrations in the destructor.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/output/OutputCoordinator.h"

#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/ops/ReleaseUpdateService.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

void SessionDestructionSignal::Signal() noexcept
{
    {
        std::lock_guard lock(mutex);
        destroyed = true;
    }
    changed.notify_all();
}

void SessionDestructionSignal::Wait() noexcept
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return destroyed; });
}

bool SessionDestructionSignal::Signalled() noexcept
{
    std::lock_guard lock(mutex);
    return destroyed;
}

void ApplicationSession::RunShutdownPhase(ShutdownPhase phase, std::exception_ptr& firstFailure) noexcept
{
    for (ShutdownStep& step : shutdownSteps)
    {
        if (step.phase != phase || !step.run)
        {
            continue;
        }
        // A step that fails must not keep the later ones (the core session's clean
        // close among them) from running; the failure is reported at the end.
        try
        {
            step.run(*this);
        }
        catch (...)
        {
            if (!firstFailure)
            {
                firstFailure = std::current_exception();
            }
        }
    }
}

void ApplicationSession::BeginDestroy()
{
    {
        std::lock_guard lock(lifecycleMutex);
        if (destroying)
        {
            return;
        }
        destroying = true;
        dispatcherRegistered = false;
        dispatcher = HostDispatcher{};
    }
    lifecycleChanged.notify_all();
    // A demand refresh still running could bind sources again after the steps below
    // released them: it ends first.
    StopSourceDemandRefreshWorker();
    // Nothing publishes to a virtual camera once destruction has begun.
    StopVirtualCamerasNoThrow();
    StopTransitionRunWorkersNoThrow();
    // No guest or host microphone feeds the mix while the rest goes down.
    ShutdownGuestAudioRuntimeBindings();

    std::exception_ptr firstFailure;
    RunShutdownPhase(ShutdownPhase::BeforeDrain, firstFailure);

    if (!WaitForDestroyCallAndCallbackDrain())
    {
        throw std::runtime_error("Runtime call drain failed");
    }

    RunShutdownPhase(ShutdownPhase::AfterDrain, firstFailure);
    lifecycleChanged.notify_all();

    if (firstFailure)
    {
        std::rethrow_exception(firstFailure);
    }
}

ApplicationSession::~ApplicationSession()
{
    try
    {
        BeginDestroy();
    }
    catch (...)
    {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"Application",
                                                     L"Orvex could not finish closing cleanly.");
    }
    std::exception_ptr ignored;
    RunShutdownPhase(ShutdownPhase::Release, ignored);
}

} // namespace Orvex::Native::Runtime
