/*
 * Runs one FFmpeg child process at a time, feeds its standard input, keeps the end of what it
 * prints and brings it to an end. Start launches the child and stores it in State; writes then
 * work on a shared pointer copied under `stateMutex`, so a blocked write or wait does not hold
 * that lock. FinishInputAndWait, RequestStop and Terminate end the child and clear it, after which
 * Start can be used again. Output arrives through callbacks into two Capture buffers with locks of
 * their own, and Snapshot joins all of it for the caller.
 */
#include "runtime/output/FfmpegProcessSupervisor.h"

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/media/payload/MediaPayloadPackages.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

namespace Orvex::Native::Output
{
namespace
{

using Platform::Process::BytePipeStatus;
using Platform::Process::ChildProcess;
using Platform::Process::ProcessWaitStatus;

// Applies to the quit request as well as to media data, so a child that no longer reads its input
// cannot hold the caller for good.
constexpr std::int64_t InputWriteTimeoutMs = 2'000;
// The wait that follows a forced end. InterruptPendingFinish passes 0 instead, since it must not
// block.
constexpr std::int64_t TerminateWaitMs = 5'000;

// Counts all bytes but stores only the last FfmpegProcessTailBytes, so a long run does not use
// ever more memory. The separate mutex matters because Start holds `stateMutex` during the whole
// launch, when output can already arrive.
struct Capture
{
    mutable std::mutex mutex;
    std::uint64_t bytes = 0;
    std::string tail;

    // With a limit of 10, for example, a tail of 8 bytes and a chunk of 5 first make 13, and then
    // the oldest 3 are erased. The cut is by bytes, so a tail may begin inside a multi-byte
    // character.
    void Append(std::span<const std::uint8_t> chunk)
    {
        const std::lock_guard lock(mutex);
        bytes += chunk.size();
        // A chunk that fills the limit alone replaces the tail, which avoids growing the string by
        // the whole chunk first.
        if (chunk.size() >= FfmpegProcessTailBytes)
        {
            tail.assign(reinterpret_cast<const char*>(chunk.data() + chunk.size() - FfmpegProcessTailBytes),
                        FfmpegProcessTailBytes);
            return;
        }
        tail.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
        if (tail.size() > FfmpegProcessTailBytes)
        {
            tail.erase(0, tail.size() - FfmpegProcessTailBytes);
        }
    }

    void Reset()
    {
        const std::lock_guard lock(mutex);
        bytes = 0;
        tail.clear();
    }
};

// Without a callback nothing is cancelled. A callback that throws counts as a cancellation, so the
// launch stops and no exception leaves this noexcept function.
bool AskCancelled(const std::function<bool()>& cancelled) noexcept
{
    if (!cancelled)
    {
        return false;
    }
    try
    {
        return cancelled();
    }
    catch (...)
    {
        return true;
    }
}

// For display only: `a b` becomes `"a b"`, a quote inside gets a backslash, and an empty argument
// becomes `""` so that it stays visible. Backslashes are not doubled, so the text must not be
// parsed back into arguments; the launch uses the argument list itself.
std::wstring Quoted(const std::wstring& text)
{
    if (!text.empty() && text.find_first_of(L"\t\n\v \"") == std::wstring::npos)
    {
        return text;
    }
    std::wstring out = L"\"";
    for (const wchar_t c : text)
    {
        if (c == L'"')
        {
            out.push_back(L'\\');
        }
        out.push_back(c);
    }
    out.push_back(L'"');
    return out;
}

} // namespace

std::wstring FfmpegCommandDisplay(const std::filesystem::path& executable, const std::vector<std::wstring>& arguments)
{
    std::wstring display = Quoted(Core::Paths::ToWideText(executable));
    for (const std::wstring& argument : arguments)
    {
        display.push_back(L' ');
        display += Quoted(argument);
    }
    return display;
}

struct FfmpegProcessSupervisor::State
{
    mutable std::mutex stateMutex;
    Capture standardOutput;
    Capture standardError;
    // Set at the end of a successful Start. A non-null pointer does not prove that the process
    // still runs, since it may have exited by itself, so callers ask its snapshot.
    std::shared_ptr<ChildProcess> child;
    // Stays set once raised: later writes to the same child are cancelled too, until the next
    // Start clears it.
    std::atomic<bool> inputWriteCancelled{false};
    std::int32_t processId = 0;
    std::int32_t exitCode = 0;
    std::filesystem::path executablePath;
    std::filesystem::path workingDirectory;
    std::wstring commandDisplay;
    // Resetting this only drops one reference; the standard error handler has its own, so a
    // callback in progress keeps a valid function.
    std::shared_ptr<std::function<void(std::span<const std::uint8_t>)>> standardErrorObserver;
    OutputResult lastResult;

    // The caller must hold `stateMutex`. The Fail variants take that lock themselves, so calling
    // one of them with it held would deadlock. Both kinds also store the result for Snapshot.
    OutputResult FailLocked(OutputResult result)
    {
        lastResult = result;
        return result;
    }

    OutputResult FailLocked(OutputErrorCode code, std::wstring message, std::uint32_t nativeError)
    {
        OutputResult result = MakeOutputResult(code, std::move(message), {}, nativeError);
        result.nativeError = nativeError;
        return FailLocked(std::move(result));
    }

    OutputResult Fail(OutputResult result)
    {
        const std::lock_guard lock(stateMutex);
        return FailLocked(std::move(result));
    }

    OutputResult Fail(OutputErrorCode code, std::wstring message, std::uint32_t nativeError)
    {
        const std::lock_guard lock(stateMutex);
        return FailLocked(code, std::move(message), nativeError);
    }

    std::shared_ptr<ChildProcess> CurrentChild() const
    {
        const std::lock_guard lock(stateMutex);
        return child;
    }

    // Collects the exit code and clears the child. It locks `stateMutex` itself, so it must be
    // called without it.
    void FinalizeChild(const std::shared_ptr<ChildProcess>& finished)
    {
        const Platform::Process::ChildProcessSnapshot snapshot = finished->Snapshot();
        const std::lock_guard lock(stateMutex);
        // Another thread may have finalized this child already, and Start may even have stored a
        // new one. The fields then belong to that one and must not be overwritten.
        if (child != finished)
        {
            return;
        }
        // If the child has not exited yet, `exitCode` keeps the 0 that Start wrote.
        if (snapshot.exited)
        {
            exitCode = snapshot.exitCode;
        }
        processId = 0;
        standardErrorObserver.reset();
        child.reset();
    }

    OutputResult Start(FfmpegProcessLaunchConfig config);
    OutputResult FinishOrStop(std::int64_t timeoutMilliseconds, bool sendQuit);
};

// Holds `stateMutex` from the first check until the child is stored, so two launches cannot
// overlap. Snapshot, Terminate and other calls that need the lock wait until the launch is over.
OutputResult FfmpegProcessSupervisor::State::Start(FfmpegProcessLaunchConfig config)
{
    const std::lock_guard lock(stateMutex);
    // Returns without recording a failure, so `lastResult` still describes the earlier run.
    if (AskCancelled(config.cancellationRequested))
    {
        return MakeLocalizedOutputResult(OutputErrorCode::Canceled, L"native.FfmpegSupervisor.9720ae62c3ed");
    }
    if (child)
    {
        if (child->Snapshot().running)
        {
            return FailLocked(OutputErrorCode::InvalidState, L"Output process is already running.", 0);
        }
        // Drops a child that ended by itself and was never finalized. FinalizeChild cannot be used
        // here because it would lock `stateMutex` a second time.
        child.reset();
    }
    lastResult = OkOutputResult();
    const std::filesystem::path& executable = config.executablePath;
    std::error_code error;
    // A bare `ffmpeg` has no root directory and is refused, so no search path decides which
    // program runs. `!error` stands last because the status call before it fills `error` within
    // the same expression.
    const bool executableAcceptable =
        !executable.empty() && executable.has_root_directory() &&
        executable.filename() == Platform::Media::LockedFfmpegRuntimePackage().ffmpegFileName &&
        std::filesystem::is_regular_file(std::filesystem::status(executable, error)) && !error;
    if (!executableAcceptable)
    {
        return FailLocked(OutputErrorCode::Unavailable, L"Output components are unavailable.", 0);
    }
    if (config.arguments.empty())
    {
        return FailLocked(OutputErrorCode::InvalidArgument, L"Output destination is incomplete.", 0);
    }
    const std::filesystem::path folder =
        config.workingDirectory.empty() ? executable.parent_path() : config.workingDirectory;
    if (!std::filesystem::is_directory(std::filesystem::status(folder, error)) || error)
    {
        return FailLocked(OutputErrorCode::InvalidArgument, L"Output components are unavailable.", 0);
    }
    // Cleared before the spawn: the handlers can append as soon as the child runs, and clearing
    // later could lose its first output.
    standardOutput.Reset();
    standardError.Reset();
    exitCode = 0;
    standardErrorObserver = config.standardErrorObserver
                                ? std::make_shared<std::function<void(std::span<const std::uint8_t>)>>(
                                      std::move(config.standardErrorObserver))
                                : nullptr;
    // Removes a cancellation left from the last run. One that arrives after this line is kept,
    // because CancelPendingInputWrite takes no lock, and the first write will see it.
    inputWriteCancelled.store(false);

    Platform::Process::ChildProcessStartRequest request;
    request.executable = executable;
    request.workingDirectory = folder;
    // Copied, not moved, because the display text below is built from the same arguments.
    request.arguments = config.arguments;
    request.searchDirectories = config.librarySearchDirectories;
    request.redirectStandardInput = true;
    // The handlers point to this State, so it has to outlive the child; the supervisor's
    // destructor calls Terminate before the State is released.
    request.standardOutput = [this](std::span<const std::uint8_t> chunk) { standardOutput.Append(chunk); };
    // The handler keeps its own copy of the observer, so it runs outside every lock.
    request.standardError = [this, observer = standardErrorObserver](std::span<const std::uint8_t> chunk)
    {
        // Stored before the observer is called, so the tail has the chunk even if the observer
        // throws. That exception is swallowed to keep it out of the code that reads the pipe.
        standardError.Append(chunk);
        if (observer && *observer)
        {
            try
            {
                (*observer)(chunk);
            }
            catch (...)
            {
            }
        }
    };
    std::uint32_t nativeError = 0;
    auto started = std::make_shared<ChildProcess>(ChildProcess::Start(request, nativeError));
    if (nativeError != 0)
    {
        standardErrorObserver.reset();
        return FailLocked(OutputErrorCode::Failed, L"Output process could not be started.", nativeError);
    }
    if (AskCancelled(config.cancellationRequested))
    {
        // A cancellation may have come in during the spawn. The child is not stored in `child`
        // yet, so no other call can reach it and it has to be ended here.
        started->TerminateAndWait(1, TerminateWaitMs);
        standardErrorObserver.reset();
        started.reset();
        return MakeLocalizedOutputResult(OutputErrorCode::Canceled, L"native.FfmpegSupervisor.7bf796695b48");
    }
    const Platform::Process::ChildProcessSnapshot snapshot = started->Snapshot();
    // The spawn reports a program that cannot run; a child that already ran to its end
    // (a quick one, or a busy machine) did start, and its exit is read when it is waited for.
    if (!snapshot.running && !snapshot.exited)
    {
        const std::uint32_t childError = snapshot.nativeError;
        started.reset();
        standardErrorObserver.reset();
        return FailLocked(OutputErrorCode::Failed, L"Output process could not be started.", childError);
    }
    processId = static_cast<std::int32_t>(snapshot.processId);
    executablePath = executable;
    workingDirectory = folder;
    commandDisplay = FfmpegCommandDisplay(executable, config.arguments);
    // Assigned last, so the failure paths after the check for a running child leave `child` null.
    child = std::move(started);
    return OkOutputResult();
}

// Works on a copy of the pointer without holding `stateMutex`, so InterruptPendingFinish can reach
// the child during the wait. With no child there is nothing to do and the call succeeds. The
// limits add up: a timeout of 3000 ms with a quit request allows 2 s for the write, 3 s for the
// exit and 5 s for the forced end, about 10 s.
OutputResult FfmpegProcessSupervisor::State::FinishOrStop(std::int64_t timeoutMilliseconds, bool sendQuit)
{
    const std::shared_ptr<ChildProcess> current = CurrentChild();
    if (!current)
    {
        return OkOutputResult();
    }
    if (sendQuit)
    {
        // FFmpeg takes `q` on its standard input as a request to end in an orderly way. The result
        // of the write is ignored because closing the input and the timed wait follow in either
        // case.
        constexpr std::uint8_t Quit[] = {'q', '\n'};
        current->WriteStandardInput(Quit, InputWriteTimeoutMs);
    }
    // A child that reads its media from this pipe sees the end of the data here and can complete
    // its output.
    current->CloseStandardInput();
    Platform::Process::ProcessWaitResult wait = current->WaitForExit(timeoutMilliseconds);
    if (wait.status == ProcessWaitStatus::TimedOut)
    {
        // `wait` keeps its first status, so the caller still gets TimedOut even when the forced
        // end succeeds.
        current->TerminateAndWait(1, TerminateWaitMs);
    }
    // Runs for each outcome and before the error returns, so a new Start is possible after a
    // failed or timed-out stop.
    FinalizeChild(current);
    if (wait.status == ProcessWaitStatus::Failed)
    {
        return Fail(OutputErrorCode::Failed,
                    sendQuit ? L"Output process could not be stopped." : L"Output process could not be finalized.",
                    wait.nativeError);
    }
    if (wait.status == ProcessWaitStatus::TimedOut)
    {
        return Fail(OutputErrorCode::TimedOut,
                    sendQuit ? L"Output process did not stop before the requested timeout."
                             : L"Output process did not finalize before the requested timeout.",
                    ETIMEDOUT);
    }
    return OkOutputResult();
}

FfmpegProcessSupervisor::FfmpegProcessSupervisor() : state_(std::make_unique<State>()) {}

// Ends a running child by force, without a quit request. A caller that wants a completed output
// calls RequestStop or FinishInputAndWait first.
FfmpegProcessSupervisor::~FfmpegProcessSupervisor()
{
    Terminate();
}

OutputResult FfmpegProcessSupervisor::Start(FfmpegProcessLaunchConfig config)
{
    return state_->Start(std::move(config));
}

// A length of 0 succeeds before the other checks, even with null data or no child. Failures are
// also kept as the last result.
OutputResult FfmpegProcessSupervisor::WriteStandardInput(const void* data, std::uint32_t length)
{
    if (length == 0)
    {
        return OkOutputResult();
    }
    State& state = *state_;
    if (data == nullptr)
    {
        return state.Fail(OutputErrorCode::InvalidArgument, L"Output process received an invalid video frame.", 0);
    }
    const std::shared_ptr<ChildProcess> current = state.CurrentChild();
    if (!current)
    {
        return state.Fail(OutputErrorCode::InvalidState, L"Output process is not running.", 0);
    }
    const Platform::Process::ChildProcessSnapshot snapshot = current->Snapshot();
    if (!snapshot.running)
    {
        // The child ended by itself; finalizing it here keeps its exit code and clears it for the
        // next Start.
        state.FinalizeChild(current);
        return state.Fail(OutputErrorCode::InvalidState, L"Output process is not running.", snapshot.nativeError);
    }
    // No lock is held during the write, so another thread can set the flag that the callback reads
    // and so end a blocked write before its timeout.
    const Platform::Process::BytePipeResult written =
        current->WriteStandardInput(std::span(static_cast<const std::uint8_t*>(data), length), InputWriteTimeoutMs,
                                    [&state] { return state.inputWriteCancelled.load(); });
    std::wstring_view key;
    OutputErrorCode code = OutputErrorCode::Failed;
    switch (written.status)
    {
    case BytePipeStatus::Completed:
        return OkOutputResult();
    // A closed pipe and a cancelled write both report InvalidState, which lets the caller tell an
    // ended input from a timeout or another failure.
    case BytePipeStatus::Closed:
    case BytePipeStatus::Cancelled:
        code = OutputErrorCode::InvalidState;
        key = L"native.aec484b1845c6a30";
        break;
    case BytePipeStatus::TimedOut:
        code = OutputErrorCode::TimedOut;
        key = L"native.2acdfc5e1e9c09e8";
        break;
    default:
        key = L"native.FfmpegSupervisor.988b821809b3";
        break;
    }
    OutputResult result = MakeLocalizedOutputResult(code, key, {}, written.nativeError);
    result.nativeError = written.nativeError;
    return state.Fail(std::move(result));
}

void FfmpegProcessSupervisor::CancelPendingInputWrite() noexcept
{
    state_->inputWriteCancelled.store(true);
}

// Succeeds without a child too. The child is not finalized, so a finish or stop call is still
// needed to wait for it and collect its exit code.
OutputResult FfmpegProcessSupervisor::CloseStandardInput()
{
    if (const std::shared_ptr<ChildProcess> current = state_->CurrentChild())
    {
        current->CloseStandardInput();
    }
    return OkOutputResult();
}

OutputResult FfmpegProcessSupervisor::FinishInputAndWait(std::int64_t timeoutMilliseconds)
{
    return state_->FinishOrStop(timeoutMilliseconds, false);
}

OutputResult FfmpegProcessSupervisor::RequestStop(std::int64_t timeoutMilliseconds)
{
    return state_->FinishOrStop(timeoutMilliseconds, true);
}

// Meant for a thread other than the one blocked in FinishOrStop: ending the child lets that wait
// return. It neither waits nor finalizes, since the blocked call does so when it wakes.
void FfmpegProcessSupervisor::InterruptPendingFinish() noexcept
{
    try
    {
        state_->inputWriteCancelled.store(true);
        if (const std::shared_ptr<ChildProcess> current = state_->CurrentChild())
        {
            current->CloseStandardInput();
            current->TerminateAndWait(1, 0);
        }
    }
    catch (...)
    {
    }
}

// Raises the cancel flag first, so a write blocked in another thread can give up. Unlike
// InterruptPendingFinish, it waits for the end and finalizes the child.
void FfmpegProcessSupervisor::Terminate() noexcept
{
    try
    {
        state_->inputWriteCancelled.store(true);
        if (const std::shared_ptr<ChildProcess> current = state_->CurrentChild())
        {
            current->CloseStandardInput();
            current->TerminateAndWait(1, TerminateWaitMs);
            state_->FinalizeChild(current);
        }
    }
    catch (...)
    {
    }
}

// Takes the three locks one after another and never nested, so it adds no lock order to respect.
// The parts may therefore come from slightly different moments.
FfmpegProcessSnapshot FfmpegProcessSupervisor::Snapshot() const
{
    FfmpegProcessSnapshot snapshot;
    std::shared_ptr<ChildProcess> current;
    {
        const std::lock_guard lock(state_->stateMutex);
        snapshot.processId = state_->processId;
        snapshot.exitCode = state_->exitCode;
        snapshot.commandDisplay = state_->commandDisplay;
        snapshot.lastResult = state_->lastResult;
        current = state_->child;
    }
    if (current)
    {
        const Platform::Process::ChildProcessSnapshot live = current->Snapshot();
        snapshot.running = live.running;
        snapshot.processId = static_cast<std::int32_t>(live.processId);
        // A running child reports the FfmpegProcessStillRunning marker and an exited one its own
        // code. In between, when it is neither, the stored value stays, which is the 0 written by
        // Start.
        snapshot.exitCode = live.running ? FfmpegProcessStillRunning : live.exited ? live.exitCode : snapshot.exitCode;
    }
    {
        const std::lock_guard lock(state_->standardOutput.mutex);
        snapshot.standardOutputBytes = state_->standardOutput.bytes;
        snapshot.standardOutputTail = state_->standardOutput.tail;
    }
    {
        const std::lock_guard lock(state_->standardError.mutex);
        snapshot.standardErrorBytes = state_->standardError.bytes;
        snapshot.standardErrorTail = state_->standardError.tail;
    }
    return snapshot;
}

} // namespace Orvex::Native::Output
