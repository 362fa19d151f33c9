/*
 * Starts browser host processes, shares one of them among brokers with the same executable and
 * profile folder, and ends it with its last lease. Start brings up the broker's own IPC server,
 * then either launches a host with that server's endpoint or passes the same arguments to the
 * running host through another broker's ready session, and waits until its own server is ready.
 * Stop closes the server, gives the lease back and, if it was the last, waits for the process and
 * terminates it when time runs out. The registry is the shared state, and both methods hold its
 * lock from beginning to end. Page and input calls go straight to the server without that lock.
 */
#include "runtime/browser/BrowserProcessBroker.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <chrono>
#include <map>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Browser
{
namespace Process = ::Orvex::Platform::Process;

namespace
{

using Clock = std::chrono::steady_clock;

// Limits the wait after a forced termination; it comes on top of the time already given to Stop.
constexpr std::int64_t kKillWaitMilliseconds = 1000;
// Used where no caller supplies a timeout: in the destructor and when Start undoes a failed
// attempt.
constexpr std::int64_t kUndoStopMilliseconds = 2000;
// Upper limit of one ready wait, so cancellation and the death of the host are noticed about every
// 50 ms instead of at the final deadline.
constexpr std::uint32_t kReadySliceMilliseconds = 50;

// One running host and the servers of the brokers that hold a lease on it. An entry leaves the
// registry when its last lease is given back.
struct EngineLease
{
    std::shared_ptr<Process::ChildProcess> process;
    // Keyed by lease id, so iteration goes from the oldest lease to the newest. The pointers are
    // weak because the brokers own their servers and the registry must not keep one alive.
    std::map<std::uint64_t, std::weak_ptr<BrowserIpcServer>> servers;
};

// The host processes every broker of this process shares, by engine key.
struct EngineRegistry
{
    // Recursive because Start calls Stop on its failure paths while it already holds this lock; a
    // plain mutex would deadlock there.
    std::recursive_mutex engineMutex;
    std::map<std::wstring, EngineLease> engines;
    // Incremented before use, so the first lease gets 1 and 0 stays free to mean that a broker
    // holds no lease.
    std::uint64_t nextLease = 0;
};

EngineRegistry& Registry()
{
    static EngineRegistry registry;
    return registry;
}

// Both flags come from one snapshot, so they describe the same moment.
bool StartedAndRunning(Process::ChildProcess& process)
{
    const Process::ChildProcessSnapshot state = process.Snapshot();
    return state.valid && state.running;
}

bool Cancelled(const std::function<bool()>& isCancelled)
{
    // An empty function means the start cannot be cancelled; it must be tested first, since
    // calling it would throw and count as a cancellation below.
    if (!isCancelled)
    {
        return false;
    }
    try
    {
        return isCancelled();
    }
    catch (...)
    {
        return true;
    }
}

BrowserResult CanceledResult()
{
    return MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, L"native.1a3a099f470efb4d");
}

// Gives empty text for a path that cannot be converted, so building an error message or a key does
// not fail because of the path.
std::wstring PathText(const std::filesystem::path& path)
{
    try
    {
        return Core::Paths::ToWideText(path);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

BrowserResult CheckRegularFile(const std::filesystem::path& path, std::wstring_view key)
{
    // The error_code overload keeps file system errors from throwing. A directory gives false
    // without an error, so its result carries native code 0.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    if (!regular || error)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::ComponentsUnavailable, key, PathText(path),
                                          static_cast<std::uint32_t>(error.value()));
    }
    return OkBrowserResult();
}

// Joins the executable and the profile folder with a bar, since a host can be shared only when
// both match. The comparison is on text: two spellings of one path that convert to different text
// give two keys and two hosts.
std::wstring EngineKey(const std::filesystem::path& executable)
{
    std::wstring key = PathText(executable);
    key += L"|";
    try
    {
        key += PathText(Core::Paths::ResolveApplicationDataPath({L"Browser", L"Profiles"}));
    }
    catch (const std::exception&)
    {
        // Without a data folder every host of the program shares one key.
    }
    return key;
}

// The arguments as a JSON array of strings; false when one is not Unicode.
bool ArgumentsJson(const std::vector<std::wstring>& arguments, std::wstring& out)
{
    std::string json;
    Core::Security::JsonWriter writer(json);
    writer.BeginArray();
    for (const std::wstring& argument : arguments)
    {
        std::string utf8;
        // On this return `out` is left as it was, because the half-written array lives only in the
        // local string.
        if (!Core::Text::TryWideToUtf8(argument, utf8))
        {
            return false;
        }
        writer.String(utf8);
    }
    writer.EndArray();
    return Core::Text::TryUtf8ToWide(json, out);
}

std::wstring Decimal(std::uint32_t value)
{
    // The largest 32-bit value, 4294967295, has ten digits, so the conversion cannot run out of
    // room and its error code needs no check.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    return std::wstring(digits, end);
}

} // namespace

// Can block: it waits for the registry lock, then up to 2000 ms for the host and 1000 ms more
// after a forced termination. The result is dropped because a destructor has nobody to return it
// to.
BrowserProcessBroker::~BrowserProcessBroker()
{
    Stop(kUndoStopMilliseconds);
    server_->Stop();
}

// Leaves stoppedCleanly_ and exitCode_ alone so that Snapshot can still report how the last run
// ended. Resetting process_ gives up this broker's reference only; other brokers may still hold
// the same process.
void BrowserProcessBroker::Clear()
{
    process_.reset();
    processId_ = 0;
    executablePath_.clear();
    engineKey_.clear();
    leaseId_ = 0;
}

void BrowserProcessBroker::ResetProcess()
{
    Clear();
}

BrowserResult BrowserProcessBroker::Start(BrowserProcessStartRequest request)
{
    EngineRegistry& registry = Registry();
    // Held while isCancelled is called, so that callback must not wait for a thread that is itself
    // trying to start or stop a broker.
    std::lock_guard engineLock(registry.engineMutex);
    // A broker holds one process at a time; Stop must come before another Start, even when the
    // process has already exited.
    if (process_)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest,
                                          L"native.BrowserProcessBroker.d0f4c4ed77b5");
    }
    const BrowserHostLaunchPlan& plan = request.launchPlan;
    // The audio sink and the companion executable are not required here; a null audio sink is
    // passed on to the server as it is.
    if (plan.executable.empty() || plan.workingDirectory.empty() || plan.localesDirectory.empty() ||
        request.sourceId.empty() || request.videoSink == nullptr)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.9175affbd5ff8836");
    }
    if (Cancelled(request.isCancelled))
    {
        return CanceledResult();
    }
    if (BrowserResult host = CheckRegularFile(plan.executable, L"native.1df249abd6c6ee88"); host.Failed())
    {
        return host;
    }
    if (!plan.companionExecutable.empty())
    {
        if (BrowserResult companion =
                CheckRegularFile(plan.companionExecutable, L"native.BrowserProcessBroker.9c861b75fd36");
            companion.Failed())
        {
            return companion;
        }
    }

    // The server has to run before the host is launched, because its endpoint becomes one of the
    // host's arguments.
    BrowserIpcServerStartRequest serverRequest;
    serverRequest.sourceId = request.sourceId;
    serverRequest.videoSink = request.videoSink;
    serverRequest.audioSink = request.audioSink;
    // The callbacks are moved out, so the request cannot be used for a second attempt after this
    // point.
    serverRequest.frameCallback = std::move(request.frameCallback);
    serverRequest.workspaceCallback = std::move(request.workspaceCallback);
    serverRequest.audioCallback = std::move(request.audioCallback);
    if (BrowserResult started = server_->Start(std::move(serverRequest)); started.Failed())
    {
        return started;
    }
    // From here on every early return has to stop the server, which is already running.
    if (Cancelled(request.isCancelled))
    {
        server_->Stop();
        return CanceledResult();
    }

    // One list serves both ways of starting: as the command line of a new process or as the JSON
    // sent to a running one.
    std::vector<std::wstring> arguments = plan.arguments;
    arguments.push_back(L"--orvex-browser-ipc-endpoint=" + server_->Endpoint());
    arguments.push_back(L"--orvex-browser-parent-pid=" + Decimal(::Orvex::Platform::Foundation::CurrentProcessId()));

    engineKey_ = EngineKey(plan.executable);
    // Creates an empty entry for a new key. References into a std::map stay valid while other
    // entries come and go, so `lease` can be used through the rest of the start.
    EngineLease& lease = registry.engines[engineKey_];
    // A host that died is replaced. Its leases are dropped with it; brokers that still hold the
    // old process notice in Stop that the entry no longer matches theirs.
    if (lease.process && !StartedAndRunning(*lease.process))
    {
        lease.process.reset();
        lease.servers.clear();
    }

    std::shared_ptr<Process::ChildProcess> process;
    const bool attaching = lease.process != nullptr;
    std::uint32_t startError = 0;
    if (attaching)
    {
        process = lease.process;
    }
    else
    {
        Process::ChildProcessStartRequest start;
        start.executable = plan.executable;
        start.workingDirectory = plan.workingDirectory;
        start.arguments = arguments;
        Process::ChildProcess child = Process::ChildProcess::Start(start, startError);
        // Start hands back an object even on failure, so validity is read from its snapshot and
        // the reason from startError.
        if (child.Snapshot().valid)
        {
            process = std::make_shared<Process::ChildProcess>(std::move(child));
        }
    }
    if (!process)
    {
        server_->Stop();
        engineKey_.clear();
        return MakeLocalizedBrowserResult(BrowserErrorCode::ProcessFailure, L"native.e236a0f83861891c", {}, startError);
    }

    // Checked afresh because a process can exit right after it was launched or found.
    const Process::ChildProcessSnapshot state = process->Snapshot();
    if (!state.valid || !state.running || state.processId == 0)
    {
        // A host that was only joined also serves other brokers, so just one launched by this call
        // may be terminated.
        if (!attaching)
        {
            process->TerminateAndWait(1, kKillWaitMilliseconds);
        }
        server_->Stop();
        engineKey_.clear();
        return MakeLocalizedBrowserResult(BrowserErrorCode::ProcessFailure,
                                          L"native.BrowserProcessBroker.c0b1e96de1ad");
    }
    process_ = process;
    processId_ = state.processId;
    // The server can be told which process to accept only now that the process id is known.
    if (BrowserResult authorized = server_->AuthorizePeerProcess(processId_); authorized.Failed())
    {
        if (!attaching)
        {
            process->TerminateAndWait(1, kKillWaitMilliseconds);
        }
        // No lease is registered yet, so forgetting the process is enough and nothing has to be
        // given back to the registry.
        ResetProcess();
        server_->Stop();
        return authorized;
    }
    stoppedCleanly_ = false;
    exitCode_ = 0;
    executablePath_ = plan.executable;

    // Looks for an existing session that can carry the attach request. The search runs before this
    // broker's own server is added to the map, so it cannot pick itself.
    std::shared_ptr<BrowserIpcServer> attachThrough;
    for (const auto& [id, weak] : lease.servers)
    {
        const std::shared_ptr<BrowserIpcServer> candidate = weak.lock();
        if (!candidate)
        {
            continue;
        }
        const BrowserIpcServerSnapshot snapshot = candidate->Snapshot();
        if (snapshot.connected && snapshot.ready && !snapshot.failed)
        {
            attachThrough = candidate;
            break;
        }
    }
    lease.process = process;
    // With process_, the key and the lease id all set, Stop can undo everything from here on.
    leaseId_ = ++registry.nextLease;
    lease.servers[leaseId_] = server_;

    // A new process got its arguments on the command line. A running one has to receive them
    // through a session that is already connected and ready; without such a session the start
    // fails.
    if (attaching)
    {
        BrowserResult attached;
        std::wstring json;
        if (!attachThrough)
        {
            attached = MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, L"oBrowser.engine.attachLimit.broker");
        }
        else if (!ArgumentsJson(arguments, json))
        {
            attached =
                MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"oBrowser.engine.attachLimit.broker");
        }
        else
        {
            attached = attachThrough->AttachSession(json);
        }
        if (attached.Failed())
        {
            // Gives back just this broker's lease. The host keeps running because the earlier
            // leases are still registered.
            Stop(kUndoStopMilliseconds);
            return attached;
        }
    }

    // The ready time starts here, not at the top of Start. A negative timeout counts as 0, which
    // ends the loop with a time-out unless cancellation or a dead host is found first.
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(request.readyTimeoutMilliseconds, 0));
    BrowserResult waited;
    while (true)
    {
        if (Cancelled(request.isCancelled))
        {
            waited = CanceledResult();
            break;
        }
        const Process::ChildProcessSnapshot now = process->Snapshot();
        if (!now.valid || !now.running)
        {
            waited =
                MakeLocalizedBrowserResult(BrowserErrorCode::ProcessFailure, L"native.b708ca76928194ac", {},
                                           now.exited ? static_cast<std::uint32_t>(now.exitCode) : now.nativeError);
            break;
        }
        // Truncated to whole milliseconds, so a remainder below 1 ms already counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
        {
            waited =
                MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, L"native.BrowserProcessBroker.38f20d0d70b8");
            break;
        }
        // With 5000 ms left the wait lasts up to 50 ms, with 20 ms left up to 20 ms, so the last
        // slice does not overrun the deadline.
        waited =
            server_->WaitForReady(static_cast<std::uint32_t>(std::min<std::int64_t>(kReadySliceMilliseconds, left)));
        if (waited.Succeeded())
        {
            break;
        }
        // Asked again after the slice so that a cancellation made during it is reported as such
        // and not as a server failure.
        if (Cancelled(request.isCancelled))
        {
            waited = CanceledResult();
            break;
        }
        const BrowserIpcServerSnapshot snapshot = server_->Snapshot();
        if (!snapshot.listening || snapshot.failed)
        {
            // The server may have failed just after the slice ran out: its own failure,
            // not the slice's time-out, is what the start ends with.
            waited = server_->WaitForReady(0);
            break;
        }
    }

    // Taken before Stop runs, so an exit seen here was not caused by the cleanup below.
    const Process::ChildProcessSnapshot after = process->Snapshot();
    if (waited.Failed())
    {
        Stop(kUndoStopMilliseconds);
        // An exited host outranks the other reasons, even a cancellation: the message is kept, but
        // the code becomes ProcessFailure with the exit status as native code.
        if (after.exited)
        {
            return MakeBrowserResult(BrowserErrorCode::ProcessFailure,
                                     waited.message.empty() ? L"Browser source exited before startup completed."
                                                            : waited.message,
                                     {}, static_cast<std::uint32_t>(after.exitCode));
        }
        return waited;
    }
    // Covers a host that reported ready and ended before this check.
    if (!after.valid || !after.running)
    {
        Stop(kUndoStopMilliseconds);
        return MakeLocalizedBrowserResult(BrowserErrorCode::ProcessFailure, L"native.ceacfa5801275e2d");
    }
    return OkBrowserResult();
}

// Releases the process whatever the result is, so Start may follow even a failed Stop. The timeout
// covers closing the server and waiting for the exit, but not the wait for the registry lock or a
// forced termination.
BrowserResult BrowserProcessBroker::Stop(std::int64_t timeoutMilliseconds)
{
    EngineRegistry& registry = Registry();
    std::lock_guard engineLock(registry.engineMutex);
    // Also reached after an earlier Stop; the recorded exit state of that run is kept.
    if (!process_)
    {
        server_->Stop();
        Clear();
        return OkBrowserResult();
    }
    const auto began = Clock::now();
    server_->Stop();

    const auto engine = registry.engines.find(engineKey_);
    // The entry may by now belong to a newer host started under the same key. Then this broker
    // leaves it alone and waits only for its own old process.
    if (engine != registry.engines.end() && engine->second.process == process_)
    {
        engine->second.servers.erase(leaseId_);
        // Others still use the host, so giving back the lease counts as a clean stop with exit
        // code 0 although the process has not ended.
        if (!engine->second.servers.empty())
        {
            stoppedCleanly_ = true;
            exitCode_ = 0;
            Clear();
            return OkBrowserResult();
        }
        registry.engines.erase(engine);
    }

    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    // With a timeout of 2000 ms and 300 ms spent on the server, 1700 ms remain. An overrun or a
    // negative timeout gives 0.
    const std::int64_t left = std::max<std::int64_t>(std::max<std::int64_t>(timeoutMilliseconds, 0) - spent, 0);
    const std::shared_ptr<Process::ChildProcess> process = process_;
    const Process::ProcessWaitResult waited = process->WaitForExit(left);
    // Covers both a time-out and a failed wait. Exit code 1 is recorded to match the code passed
    // to the termination.
    if (waited.status != Process::ProcessWaitStatus::Exited)
    {
        stoppedCleanly_ = false;
        exitCode_ = 1;
        process->TerminateAndWait(1, kKillWaitMilliseconds);
        Clear();
        if (waited.status == Process::ProcessWaitStatus::TimedOut)
        {
            return MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, L"native.c6ba674bb2853a4d");
        }
        return MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, L"native.b2126b8badc79c05", {},
                                          waited.nativeError);
    }
    stoppedCleanly_ = waited.exitCode == 0;
    exitCode_ = static_cast<std::uint32_t>(waited.exitCode);
    Clear();
    // The process is gone in either case; a non-zero exit code is still returned as a failure so
    // that the caller learns of it.
    if (waited.exitCode == 0)
    {
        return OkBrowserResult();
    }
    return MakeLocalizedBrowserResult(BrowserErrorCode::ProcessFailure, L"native.74190257f77e5c32", {},
                                      static_cast<std::uint32_t>(waited.exitCode));
}

// The action only fills in the message. The process can still end right after this check, in which
// case the caller gets whatever the server's send returns.
BrowserResult BrowserProcessBroker::EnsureProcessAvailable(std::wstring_view action) const
{
    if (!process_)
    {
        return MakeLocalizedBrowserResult(BrowserErrorCode::InvalidRequest, L"native.f7048f9dd3dc2569");
    }
    const Process::ChildProcessSnapshot state = process_->Snapshot();
    if (!state.valid || !state.running)
    {
        std::wstring message = L"Browser source is not available for ";
        message += action;
        message += L".";
        return MakeBrowserResult(BrowserErrorCode::ProcessFailure, std::move(message), {},
                                 state.exited ? 0u : state.nativeError);
    }
    return OkBrowserResult();
}

// Forms a whole method body, including both returns, so nothing can follow it. The call and its
// arguments are evaluated only after the process check has passed.
#define ORVEX_BROWSER_FORWARD(action, call)                                                                            \
    if (BrowserResult available = EnsureProcessAvailable(action); available.Failed())                                  \
    {                                                                                                                  \
        return available;                                                                                              \
    }                                                                                                                  \
    return server_->call

BrowserResult BrowserProcessBroker::Refresh(bool bypassCache)
{
    ORVEX_BROWSER_FORWARD(L"refresh", SendReload(bypassCache));
}

BrowserResult BrowserProcessBroker::Navigate(std::wstring_view url)
{
    ORVEX_BROWSER_FORWARD(L"navigation", SendNavigate(url));
}

BrowserResult BrowserProcessBroker::Resize(std::uint32_t width, std::uint32_t height)
{
    ORVEX_BROWSER_FORWARD(L"resize", SendResize(width, height));
}

BrowserResult BrowserProcessBroker::SetFrameRate(std::uint32_t framesPerSecond)
{
    ORVEX_BROWSER_FORWARD(L"frame-rate update", SendSetFrameRate(framesPerSecond));
}

BrowserResult BrowserProcessBroker::ApplyCss(std::wstring_view styleSheet)
{
    ORVEX_BROWSER_FORWARD(L"CSS update", SendApplyCss(styleSheet));
}

BrowserResult BrowserProcessBroker::DispatchEvent(std::wstring_view name, std::wstring_view detail)
{
    ORVEX_BROWSER_FORWARD(L"event dispatch", SendDispatchEvent(name, detail));
}

BrowserResult BrowserProcessBroker::Pointer(BrowserIpcControlKind kind, std::int32_t x, std::int32_t y,
                                            std::int32_t delta, std::uint32_t flags, std::uint32_t modifiers)
{
    ORVEX_BROWSER_FORWARD(L"pointer input", SendPointer(kind, x, y, delta, flags, modifiers));
}

BrowserResult BrowserProcessBroker::Key(BrowserIpcControlKind kind, std::uint32_t keyCode, std::uint32_t nativeKeyCode,
                                        std::uint32_t character, std::uint32_t modifiers)
{
    ORVEX_BROWSER_FORWARD(L"keyboard input", SendKey(kind, keyCode, nativeKeyCode, character, modifiers));
}

BrowserResult BrowserProcessBroker::Text(std::wstring_view text, std::uint32_t systemKey, std::uint32_t modifiers)
{
    ORVEX_BROWSER_FORWARD(L"text input", SendText(text, systemKey, modifiers));
}

BrowserResult BrowserProcessBroker::Focus(bool focused)
{
    ORVEX_BROWSER_FORWARD(L"focus", SendFocus(focused));
}

#undef ORVEX_BROWSER_FORWARD

// Skips the process check, as Workspace does, so the outcome is the server's answer alone.
BrowserResult BrowserProcessBroker::Navigation(BrowserIpcControlKind kind, std::int32_t value)
{
    return server_->SendNavigation(kind, value);
}

BrowserResult BrowserProcessBroker::Workspace(std::uint32_t command, std::int32_t argument, std::wstring_view text)
{
    return server_->SendWorkspace(command, argument, text);
}

std::wstring BrowserProcessBroker::ReadCursor(std::uint64_t lastSerial) const
{
    return server_->ReadCursor(lastSerial);
}

// The server is read first and the process after it, so the two halves may be slightly apart in
// time.
BrowserProcessSnapshot BrowserProcessBroker::Snapshot() const
{
    const BrowserIpcServerSnapshot server = server_->Snapshot();
    BrowserProcessSnapshot snapshot;
    snapshot.workspaceJson = server.workspaceJson;
    snapshot.navigation = server.navigation;
    snapshot.navigationUrl = server.navigationUrl;
    snapshot.connected = server.connected;
    snapshot.ready = server.ready;
    snapshot.failed = server.failed;
    // These describe the last finished run, while liveExitStatus below comes from the process
    // still held.
    snapshot.stoppedCleanly = stoppedCleanly_;
    snapshot.processId = processId_;
    snapshot.exitCode = exitCode_;
    snapshot.framesTaken = server.framesTaken;
    snapshot.framesNotTaken = server.framesNotTaken;
    snapshot.audioBlocksTaken = server.audioBlocksTaken;
    snapshot.audioBlocksNotTaken = server.audioBlocksNotTaken;
    snapshot.trustedEvaluations = server.trustedEvaluations;
    snapshot.slidesReady = server.slidesReady;
    snapshot.lastTrustedEvaluation = server.lastTrustedEvaluation;
    snapshot.executablePath = executablePath_;
    snapshot.failure = server.failure;
    // Without a process `running` stays false and the live exit status stays 0.
    if (process_)
    {
        const Process::ChildProcessSnapshot state = process_->Snapshot();
        snapshot.running = state.valid && state.running;
        snapshot.liveExitStatus = state.exitCode;
    }
    return snapshot;
}

} // namespace Orvex::Native::Browser
