// Installing crash diagnostics: the crash and logs folders, the fatal signal handler
// with its bounded report, the terminate and out-of-memory handlers, FailFast and
// the hang watchdog that reports silent host heartbeats.

#include "runtime/ops/CrashDumpState.h"

#include "foundation/platform/ProcessIdentity.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// 64 KiB for the handler to run on when the thread's own stack can't be used, for example after a
// stack overflow.
constexpr std::size_t kSignalStackBytes = 65536;
// The position in this list pairs each signal with the entry of the same index in
// previousSignalActions, so a signal added here needs room there too.
constexpr std::array<int, 6> kFatalSignals = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP};

void FatalSignalHandler(int signal, siginfo_t* info, void* context);

// The alternate signal stack this service gave one thread, and what was there before.
class SignalStackRegistration
{
public:
    SignalStackRegistration() = default;
    SignalStackRegistration(const SignalStackRegistration&) = delete;
    SignalStackRegistration& operator=(const SignalStackRegistration&) = delete;
    // Runs before the buffer member is freed, so the thread is given its earlier setting while the
    // memory still exists.
    ~SignalStackRegistration() { Restore(); }

    void Install() noexcept
    {
        if (installed)
        {
            return;
        }
        stack_t current{};
        // With a null first argument the call only reads the present setting. A thread that
        // already has an active alternate stack keeps it, and nothing is registered here.
        if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        {
            return;
        }
        // Restore leaves the buffer allocated, so a later Install on the same thread uses it
        // again. The allocation must not throw, because this method is noexcept; on failure the
        // thread simply goes without the extra stack.
        if (!buffer)
        {
            buffer.reset(new (std::nothrow) char[kSignalStackBytes]);
            if (!buffer)
            {
                return;
            }
        }
        stack_t ours{};
        ours.ss_sp = buffer.get();
        ours.ss_size = kSignalStackBytes;
        ours.ss_flags = 0;
        // The same call that sets our stack stores the earlier setting in previous, which Restore
        // hands back.
        if (::sigaltstack(&ours, &previous) == 0)
        {
            installed = true;
        }
    }

    void Restore() noexcept
    {
        if (!installed)
        {
            return;
        }
        stack_t current{};
        if (::sigaltstack(nullptr, &current) != 0)
        {
            return;
        }
        // The thread's stack has been switched off or replaced since Install. That newer setting
        // stays, and only our registration is forgotten.
        if ((current.ss_flags & SS_DISABLE) != 0 || current.ss_sp != buffer.get() ||
            current.ss_size != kSignalStackBytes)
        {
            installed = false;
            return;
        }
        stack_t restored = previous;
        // Some systems check the size even when the stack is being disabled. A previous setting
        // with size 0 is therefore raised to 32768, or the call could fail and leave our buffer in
        // use.
        if ((restored.ss_flags & SS_DISABLE) != 0 && restored.ss_size < 32768)
        {
            restored.ss_size = 32768;
        }
        if (::sigaltstack(&restored, nullptr) == 0)
        {
            installed = false;
        }
    }

private:
    std::unique_ptr<char[]> buffer;
    stack_t previous{};
    bool installed = false;
};

// One registration per thread, made at its first use. Install and Uninstall act on the
// registration of the thread that calls them; a thread without an alternate stack runs the signal
// handler on its normal stack.
SignalStackRegistration& ThreadSignalStack() noexcept
{
    thread_local SignalStackRegistration registration;
    return registration;
}

// ---- async-signal-safe helpers: fixed buffers, no allocation, no locks ----

std::size_t AppendText(char* buffer, std::size_t length, std::size_t capacity, const char* text) noexcept
{
    // One place is kept for the terminator and longer text is cut. With capacity 8 and length 5,
    // "abcd" adds only "ab" and returns 7. The returned length is the start for the next append;
    // it must be below the capacity on entry.
    while (*text != '\0' && length + 1 < capacity)
    {
        buffer[length++] = *text++;
    }
    buffer[length] = '\0';
    return length;
}

// Digits come out lowest first and are copied back in reverse: 407 is collected as 7, 0, 4. The do
// loop runs once even for 0, which gives "0". The largest 64-bit value has 20 digits, so 24 places
// are enough.
std::size_t AppendDecimal(char* buffer, std::size_t length, std::size_t capacity, std::uint64_t value) noexcept
{
    char reversed[24];
    std::size_t count = 0;
    do
    {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0 && length + 1 < capacity)
    {
        buffer[length++] = reversed[--count];
    }
    buffer[length] = '\0';
    return length;
}

void WriteText(int descriptor, const char* text) noexcept
{
    Detail::WriteAll(descriptor, text, std::strlen(text));
}

// Process 4321 and signal 11 give orvex-crash-signal-4321-11.txt, then the same name with -2 up to
// -9 before the extension. The caller closes the returned descriptor; a negative result means
// there is no report.
int CreateSignalReport(int folder, int signal) noexcept
{
    const auto processId = static_cast<std::uint64_t>(::getpid());
    // An earlier process with the same recycled id may have left the first name; a
    // crash still gets a report under one of the next names.
    for (int attempt = 1; attempt <= 9; ++attempt)
    {
        char name[128];
        std::size_t length = AppendText(name, 0, sizeof(name), "orvex-crash-signal-");
        length = AppendDecimal(name, length, sizeof(name), processId);
        length = AppendText(name, length, sizeof(name), "-");
        length = AppendDecimal(name, length, sizeof(name), static_cast<std::uint64_t>(signal));
        if (attempt > 1)
        {
            length = AppendText(name, length, sizeof(name), "-");
            length = AppendDecimal(name, length, sizeof(name), static_cast<std::uint64_t>(attempt));
        }
        AppendText(name, length, sizeof(name), ".txt");
        // O_EXCL makes an existing file an error instead of overwriting it. Opening relative to
        // the folder descriptor means that the handler needs neither the stored path nor its
        // mutex.
        const int descriptor = ::openat(folder, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        // Only a name that is already taken is worth another attempt. Other errors, such as a full
        // disk, end the search at once.
        if (descriptor >= 0 || errno != EEXIST)
        {
            return descriptor;
        }
    }
    return -1;
}

// Runs in the middle of whatever code was interrupted, possibly with locks held or the heap half
// changed, so the report is built in small stack buffers. Whether or not it can be written, the
// process then ends by the same signal.
void FatalSignalHandler(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    // The descriptor is -1 after the last Uninstall. The report is then skipped, but the signal
    // still takes its course.
    const int folder = Detail::State().crashRootDescriptor.load(std::memory_order_relaxed);
    if (folder >= 0)
    {
        const int descriptor = CreateSignalReport(folder, signal);
        if (descriptor >= 0)
        {
            char line[64];
            WriteText(descriptor, "OrvexStudio fatal signal report\n");
            WriteText(descriptor, "ArtifactType: BoundedSignalReport\n");
            std::size_t length = AppendText(line, 0, sizeof(line), "Signal: ");
            length = AppendDecimal(line, length, sizeof(line), static_cast<std::uint64_t>(signal));
            AppendText(line, length, sizeof(line), "\n");
            WriteText(descriptor, line);
            // This is the faulting address for memory faults such as SIGSEGV. For a signal raised
            // by abort the field carries no fault address.
            const auto address = info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
            length = AppendText(line, 0, sizeof(line), "FaultAddress: 0x");
            // Four bits make one digit, from the highest down, so there are always 16 digits with
            // leading zeros. Prefix, digits, newline and terminator take 34 of the 64 places.
            for (int shift = 60; shift >= 0; shift -= 4)
            {
                line[length++] = "0123456789ABCDEF"[(address >> shift) & 0xF];
            }
            line[length++] = '\n';
            line[length] = '\0';
            WriteText(descriptor, line);
            WriteText(descriptor, "The operating system crash service owns any platform crash artifact.\n");
            WriteText(descriptor, "Copy this report when contacting Orvex Support. Do not add passwords, credentials, "
                                  "or private stream keys.\n");
            ::fsync(descriptor);
            ::close(descriptor);
        }
    }
    // The default action is put back and the signal sent again, so that the system sees a death by
    // the original signal and can make its own crash artifact. The _exit is for the case that the
    // process is still running: signal 11 gives status 139.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::kill(::getpid(), signal);
    errno = savedErrno;
    ::_exit(128 + signal);
}

// ---- the other process handlers ----

void WriteFatalReport(const wchar_t* component, const wchar_t* operation, const wchar_t* message,
                      std::uint32_t nativeError) noexcept
{
    // An exception leaving this noexcept function would call std::terminate, and TerminateHandler
    // would come straight back here.
    try
    {
        CrashDiagnosticRecord record;
        record.category = L"Fatal";
        record.component = component;
        record.operation = operation;
        record.message = message;
        record.nativeError = nativeError;
        record.severity = 4;
        record.recoverability = 5;
        record.fatal = true;
        CrashDumpService::WriteDiagnosticReport(record);
    }
    catch (...)
    {
        // The process ends all the same.
    }
}

// A terminate handler must not return. The abort raises SIGABRT, so where FatalSignalHandler holds
// that signal a signal report follows this one.
[[noreturn]] void TerminateHandler() noexcept
{
    WriteFatalReport(L"Orvex session", L"", L"The native runtime terminated unexpectedly.", 0);
    std::abort();
}

void OutOfMemoryHandler()
{
    // The report allocates: an allocation that fails while it is written must throw
    // (and give the report up) instead of coming back here without end.
    std::set_new_handler(nullptr);
    // Returning would make operator new try the allocation again; FailFast ends in abort instead.
    CrashDumpService::FailFast(12, L"The native runtime exhausted available memory.");
}

// Holds heartbeatMutex except while it waits or writes a report. It wakes about once a second, or
// earlier when Uninstall notifies it.
void WatchdogMain() noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    Detail::AppendLog(DiagnosticLogLevel::Info, L"Watchdog", L"Native hang watchdog started.", false);
    // Read once per thread start, so a changed environment variable counts only from the next
    // installation.
    const std::uint64_t timeout = HangWatchdogTimeoutMilliseconds(std::getenv("ORVEX_HANG_WATCHDOG_TIMEOUT_MS"));
    std::unique_lock lock(state.heartbeatMutex);
    while (!state.watchdogStop.load(std::memory_order_acquire))
    {
        // No predicate is needed: an early wake-up only runs the same checks sooner.
        state.watchdogChanged.wait_for(lock, std::chrono::seconds(1));
        if (state.watchdogStop.load(std::memory_order_acquire))
        {
            break;
        }
        // The heartbeat is read before the clock, so that the unsigned difference below does not
        // wrap when a new beat arrives in between.
        const std::uint64_t heartbeat = state.heartbeatMonotonicMilliseconds.load(std::memory_order_acquire);
        const std::uint64_t sequence = state.heartbeatSequence.load(std::memory_order_acquire);
        const std::uint64_t now = Detail::SteadyMilliseconds();
        // Each silence is reported once, because its sequence number is remembered. With a timeout
        // of 15000 and a heartbeat at 100000, nothing happens at 114999 and a report is due at
        // 115000. Another follows only after the sequence has changed.
        if (heartbeat == 0 || sequence == 0 || now - heartbeat < timeout ||
            sequence == state.lastWatchdogReportSequence)
        {
            continue;
        }
        CrashDiagnosticRecord record;
        // The heartbeat texts are shared, so they are copied while the lock is held. If copying
        // fails, the sequence is not marked and the next round tries again.
        try
        {
            record.category = L"Application";
            record.component = state.heartbeatComponent;
            record.operation = state.heartbeatOperation;
            record.message = L"The application stopped responding and a diagnostic report was created.";
            record.severity = 3;
            record.recoverability = 4;
        }
        catch (...)
        {
            continue;
        }
        state.lastWatchdogReportSequence = sequence;
        // Writing a report can be slow; without the lock it does not hold up other users of the
        // heartbeat state, such as Uninstall setting the stop flag.
        lock.unlock();
        CrashDumpService::WriteDiagnosticReport(record);
        lock.lock();
    }
    Detail::AppendLog(DiagnosticLogLevel::Info, L"Watchdog", L"Native hang watchdog stopped.", false);
}

} // namespace

// Accepts plain decimal digits only and keeps the result between 1000 and 600000. "20000" gives
// 20000, "0" gives 1000 and "900000" gives 600000, while null, empty text, "-5" and "20s" give the
// default of 15000.
std::uint64_t HangWatchdogTimeoutMilliseconds(const char* text) noexcept
{
    constexpr std::uint64_t kDefault = 15000;
    if (text == nullptr || *text == '\0')
    {
        return kDefault;
    }
    const char* end = text + std::strlen(text);
    std::uint64_t value = 0;
    if (*text < '0' || *text > '9')
    {
        return kDefault;
    }
    const auto [stop, error] = std::from_chars(text, end, value);
    // A number too large for 64 bits is an error here and gives the default, not the upper limit.
    if (error != std::errc() || stop != end)
    {
        return kDefault;
    }
    value = std::min<std::uint64_t>(value, 600000);
    return value < 1001 ? 1000 : value;
}

CrashDumpService::~CrashDumpService()
{
    Uninstall();
}

// The handlers, log and watchdog belong to the process and are set up by the first service only;
// installCount tracks how many services rely on them. The runtime_error cases all come before any
// shared state is changed.
void CrashDumpService::Install(std::filesystem::path crashRoot, std::filesystem::path crashCollector)
{
    Detail::CrashDumpState& state = Detail::State();
    std::lock_guard install(state.installMutex);
    if (installed)
    {
        return;
    }
    if (crashRoot.empty() || !crashRoot.has_root_directory())
    {
        throw std::runtime_error("Crash diagnostics require an absolute application-data path.");
    }
    std::error_code error;
    std::filesystem::create_directories(crashRoot, error);
    if (error)
    {
        throw std::runtime_error("Crash diagnostics storage could not be created.");
    }
    // A later service only adds itself to the count. Its folder has been checked and created, but
    // reports and logs stay with the folders of the first one.
    if (state.installCount != 0)
    {
        ++state.installCount;
        installed = true;
        return;
    }
    // The logs go beside the crash folder: /data/App/Crashes leads to /data/App/Logs.
    const std::filesystem::path logRoot = crashRoot.parent_path() / "Logs";
    std::filesystem::create_directories(logRoot, error);
    if (error)
    {
        throw std::runtime_error("Diagnostic log storage could not be created.");
    }
    // Opened now so that a crash needs no path lookup for the folder. O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    const int folder = ::open(crashRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        throw std::runtime_error("Crash diagnostics storage could not be opened.");
    }
    {
        std::lock_guard paths(state.pathMutex);
        state.crashRoot = crashRoot;
    }
    {
        std::lock_guard log(state.logMutex);
        state.logRoot = logRoot;
    }
    // Published before the signal handlers are set, so that the first signal already finds the
    // folder.
    state.crashRootDescriptor.store(folder, std::memory_order_release);
    {
        std::lock_guard log(state.logMutex);
        Detail::OpenLogLocked();
    }

    // Must come before the handlers, which ask for this stack through SA_ONSTACK.
    ThreadSignalStack().Install();

    struct sigaction ours
    {
    };
    ours.sa_sigaction = FatalSignalHandler;
    sigemptyset(&ours.sa_mask);
    // SA_RESETHAND returns the signal to its default action on entry, so the same fault inside the
    // handler ends the process instead of looping. SA_NODEFER leaves the signal unblocked, so that
    // fault, or the handler's own kill, can take effect.
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    {
        Detail::PreviousSignalAction& entry = state.previousSignalActions[i];
        entry = {};
        entry.signal = kFatalSignals[i];
        struct sigaction current
        {
        };
        if (::sigaction(entry.signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL)
        {
            // Another component handles this signal: it keeps it.
            continue;
        }
        struct sigaction previous
        {
        };
        if (::sigaction(entry.signal, &ours, &previous) != 0)
        {
            continue;
        }
        // Another component may have set its handler between the query and the change. Only a
        // replaced default action counts as installed and is restored later by Uninstall.
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_DFL)
        {
            entry.action = previous;
            entry.installed = true;
            continue;
        }
        struct sigaction now
        {
        };
        // The other component's handler is put back, unless yet another change has already
        // replaced ours.
        if (::sigaction(entry.signal, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
            now.sa_sigaction == FatalSignalHandler)
        {
            ::sigaction(entry.signal, &previous, nullptr);
        }
    }

    state.previousTerminateHandler = std::set_terminate(TerminateHandler);
    state.previousNewHandler = std::set_new_handler(OutOfMemoryHandler);

    // The notice goes first, so that the log of an installation starts with it and
    // not with the watchdog's own line.
    Detail::AppendLog(DiagnosticLogLevel::Info, L"Lifecycle", L"Native crash diagnostics installed.", false);
    // These values must be set before the thread starts: a stop flag left by an earlier Uninstall
    // would end it at once. The first timeout runs from this moment, so an application that never
    // sends a heartbeat is reported too.
    state.watchdogStop.store(false, std::memory_order_release);
    state.heartbeatMonotonicMilliseconds.store(Detail::SteadyMilliseconds(), std::memory_order_release);
    state.heartbeatSequence.store(1, std::memory_order_release);
    {
        // The sequence starts again at 1: a silence reported under an earlier
        // installation must not hide the first silence of this one.
        std::lock_guard heartbeat(state.heartbeatMutex);
        state.lastWatchdogReportSequence = 0;
    }
    try
    {
        state.watchdogThread = std::thread(WatchdogMain);
    }
    catch (...)
    {
        // Without a thread the process has no hang watchdog; the rest stays installed.
    }

    if (!crashCollector.empty() && !std::filesystem::is_regular_file(crashCollector, error))
    {
        Detail::AppendLog(DiagnosticLogLevel::Warning, L"Crash", L"Optional crash collector is unavailable.", false);
    }
    state.installCount = 1;
    installed = true;
}

// Only the last installed service takes the shared parts down. A second call on the same service
// does nothing, so the destructor may follow an explicit Uninstall.
void CrashDumpService::Uninstall() noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    std::lock_guard install(state.installMutex);
    if (!installed)
    {
        return;
    }
    if (state.installCount > 0)
    {
        --state.installCount;
    }
    if (state.installCount > 0)
    {
        installed = false;
        return;
    }
    {
        // Setting the flag under the mutex keeps the watchdog from testing it just before the
        // change and then missing the notification.
        std::lock_guard heartbeat(state.heartbeatMutex);
        state.watchdogStop.store(true, std::memory_order_release);
    }
    state.watchdogChanged.notify_all();
    if (state.watchdogThread.joinable())
    {
        // Waits for a report in progress. After this the watchdog can no longer use the log or the
        // folders that are cleared below.
        state.watchdogThread.join();
    }
    Detail::AppendLog(DiagnosticLogLevel::Info, L"Lifecycle", L"Native crash diagnostics stopped.", false);

    std::set_new_handler(state.previousNewHandler);
    std::set_terminate(state.previousTerminateHandler);
    state.previousNewHandler = nullptr;
    state.previousTerminateHandler = nullptr;

    for (Detail::PreviousSignalAction& entry : state.previousSignalActions)
    {
        if (entry.installed)
        {
            struct sigaction current
            {
            };
            // A handler that another component has set since then stays in place; the saved action
            // returns only where ours is still active.
            if (::sigaction(entry.signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
                current.sa_sigaction == FatalSignalHandler)
            {
                ::sigaction(entry.signal, &entry.action, nullptr);
            }
        }
        entry = {};
    }

    ThreadSignalStack().Restore();

    // The shared value becomes -1 before the close, so that no later reader picks up a closed
    // number that the system may have given to another file.
    const int folder = state.crashRootDescriptor.exchange(-1, std::memory_order_acq_rel);
    if (folder >= 0)
    {
        ::close(folder);
    }
    {
        std::lock_guard log(state.logMutex);
        if (state.logDescriptor >= 0)
        {
            ::close(state.logDescriptor);
            state.logDescriptor = -1;
        }
        state.logRoot.clear();
        state.currentLogPath.clear();
    }
    {
        std::lock_guard paths(state.pathMutex);
        state.crashRoot.clear();
    }
    installed = false;
}

// The code is stored as the report's native error, and a null message gets a general text. The
// report is written first because abort does not return.
void CrashDumpService::FailFast(std::uint32_t code, const wchar_t* message) noexcept
{
    WriteFatalReport(L"Native runtime", L"FailFast",
                     message != nullptr ? message : L"The application stopped unexpectedly.", code);
    std::abort();
}

} // namespace Orvex::Native::Runtime::Ops
