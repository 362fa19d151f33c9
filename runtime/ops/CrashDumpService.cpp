// The diagnostic log: events, breadcrumbs, heartbeats, graphics facts, redaction of
// every text that enters the log, rotation, and the snapshots the operations service
// reads.

#include "runtime/ops/CrashDumpState.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Orvex::Native::Runtime::Ops
{

namespace Detail
{

namespace
{

// "/home/" is where user folders live on this platform, beside the "/users/" of others.
constexpr std::array<std::wstring_view, 15> kSensitiveWords = {
    L"password",      L"passwd",     L"secret",      L"token",   L"api_key", L"apikey",   L"stream_key", L"streamkey",
    L"authorization", L"credential", L"license key", L"/users/", L"/home/",  L"https://", L"http://"};

// For each ASCII character, the words (bits by index) that begin with it.
constexpr std::array<std::uint32_t, 128> kFirstCharacterWords = []
{
    std::array<std::uint32_t, 128> table{};
    for (std::size_t i = 0; i < kSensitiveWords.size(); ++i)
    {
        // Bit i of an entry stands for word i, so the list can hold at most 32 words, and each
        // must begin with an ASCII character. For 's' the words "secret", "stream_key" and
        // "streamkey" have the indices 2, 6 and 7, which gives 0x04 | 0x40 | 0x80 = 0xC4.
        table[static_cast<std::size_t>(kSensitiveWords[i].front())] |= 1U << i;
    }
    return table;
}();

// Whether the text holds one of the sensitive words, ASCII letters compared without
// regard to case. Every event and breadcrumb passes here, so it is one pass over the
// text that tries only the words beginning with the character at hand.
bool HasSensitiveWord(std::wstring_view text) noexcept
{
    const std::size_t size = text.size();
    // The caller passes a start below the size, so the subtraction cannot wrap. The comparison
    // begins at the second character because the table lookup has already matched the first.
    const auto matchesAt = [&](std::size_t start, std::wstring_view word)
    {
        if (size - start < word.size())
        {
            return false;
        }
        for (std::size_t k = 1; k < word.size(); ++k)
        {
            // Only the text is lowered, so the words in the list must be written in lower case; a
            // capital letter there would never match.
            if (Core::Text::AsciiLower(text[start + k]) != word[k])
            {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < size; ++i)
    {
        const wchar_t c = Core::Text::AsciiLower(text[i]);
        // No listed word begins outside ASCII, so such a character cannot start a match.
        if (c >= 128)
        {
            continue;
        }
        // Each round clears the lowest set bit, and countr_zero turns that bit into a word index.
        // For 's' the value goes 0xC4, 0xC0, 0x80, 0, which tries the words 2, 6 and 7. Most
        // characters begin no word and cost a single lookup.
        for (std::uint32_t candidates = kFirstCharacterWords[static_cast<std::size_t>(c)]; candidates != 0;
             candidates &= candidates - 1)
        {
            if (matchesAt(i, kSensitiveWords[static_cast<std::size_t>(std::countr_zero(candidates))]))
            {
                return true;
            }
        }
    }
    return false;
}

// Encodes one code point by its range: U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC. It relies
// on wchar_t holding a whole code point, as it does on this platform, so surrogate pairs are not
// joined.
void AppendUtf8Unit(std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c <= 0x10FFFF)
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        // These three bytes encode U+FFFD, the replacement character, because values above
        // 0x10FFFF have no UTF-8 form.
        out.append("\xEF\xBF\xBD");
    }
}

// The sanitized field appended to `out` as UTF-8, without a wide copy in between.
void AppendSanitizedUtf8(std::string& out, std::wstring_view text, std::size_t maximumLength)
{
    // The whole text is searched before it is cut. A sensitive word beyond the limit still redacts
    // the field, and one lying across the limit cannot leave its first half in the log.
    if (HasSensitiveWord(text))
    {
        out.append("[redacted]");
        return;
    }
    // The limit counts characters, not bytes: a field cut to 1600 characters can still take 6400
    // bytes.
    const std::wstring_view kept = text.substr(0, maximumLength);
    const std::size_t start = out.size();
    // At most four bytes a character; written in place, then cut to what was written.
    out.resize(start + kept.size() * 4);
    // Taken after the resize, which may have moved the buffer.
    char* cursor = out.data() + start;
    for (const wchar_t wide : kept)
    {
        // A line break would split one record into two lines of the log. Tabs are kept, and
        // breadcrumbs depend on that, since their text separates its parts with tabs.
        const auto c = static_cast<std::uint32_t>(wide == L'\n' || wide == L'\r' ? L' ' : wide);
        if (c < 0x80)
        {
            *cursor++ = static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            *cursor++ = static_cast<char>(0xC0 | (c >> 6));
            *cursor++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            *cursor++ = static_cast<char>(0xE0 | (c >> 12));
            *cursor++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *cursor++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c <= 0x10FFFF)
        {
            *cursor++ = static_cast<char>(0xF0 | (c >> 18));
            *cursor++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *cursor++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *cursor++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            *cursor++ = '\xEF';
            *cursor++ = '\xBF';
            *cursor++ = '\xBD';
        }
    }
    // Without this cut the unused part of the four-byte estimate would stay in the line as zero
    // bytes.
    out.resize(static_cast<std::size_t>(cursor - out.data()));
}

void AppendDecimal(std::string& out, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its
    // error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out.append(digits, end);
}

void AppendDecimal(std::wstring& out, std::uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    // The iterator form of append widens each digit to wchar_t.
    out.append(digits, end);
}

std::atomic<std::shared_ptr<DiagnosticSink>>& SinkSlot() noexcept
{
    // Allocated once and not destroyed, so a thread that records while the process is exiting
    // still finds a valid slot.
    static auto* slot = new std::atomic<std::shared_ptr<DiagnosticSink>>();
    return *slot;
}

template <typename Call> void WithSink(Call&& call) noexcept
{
    try
    {
        // The local shared_ptr keeps the sink alive for the length of the call, even when
        // ExchangeSink replaces it meanwhile. The acquire load pairs with the release in that
        // exchange, so a newly installed sink is seen fully built.
        const std::shared_ptr<DiagnosticSink> sink = SinkSlot().load(std::memory_order_acquire);
        if (sink)
        {
            call(*sink);
        }
    }
    catch (...)
    {
        // Recording a diagnostic must never become a failure of its own.
    }
}

// Builds one tab-separated text, for example "Capture", "operation=open", "correlation=7-2",
// "message=ok". Each field is sanitized on its own, so one sensitive field does not hide the
// others.
std::wstring BreadcrumbText(std::wstring_view component, std::wstring_view operation, std::wstring_view message,
                            std::uint64_t first, std::uint64_t second)
{
    std::wstring text = component.empty() ? std::wstring(L"Runtime") : SanitizedField(component, 96);
    text += L"\toperation=";
    text += SanitizedField(operation, 128);
    text += L"\tcorrelation=";
    AppendDecimal(text, first);
    text += L'-';
    AppendDecimal(text, second);
    text += L"\tmessage=";
    text += SanitizedField(message, 256);
    // The parts can exceed the limit together: 96 + 128 + 256 characters of fields, 41 for the two
    // numbers with their dash and 33 for the labels make 554. The cut then takes the last 42
    // characters, which belong to the message.
    if (text.size() > 512)
    {
        text.resize(512);
    }
    return text;
}

} // namespace

CrashDumpState& State() noexcept
{
    // Not destroyed at exit either, so diagnostics recorded while static objects are being torn
    // down still have their mutexes and counters.
    static auto* state = new CrashDumpState();
    return *state;
}

// The wide counterpart of AppendSanitizedUtf8. Both must keep the same rules, or breadcrumbs held
// in memory and lines in the log would be redacted differently.
std::wstring SanitizedField(std::wstring_view text, std::size_t maximumLength)
{
    if (HasSensitiveWord(text))
    {
        return L"[redacted]";
    }
    std::wstring result(text.substr(0, maximumLength));
    for (wchar_t& c : result)
    {
        if (c == L'\n' || c == L'\r')
        {
            c = L' ';
        }
    }
    return result;
}

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    // Exact for plain ASCII; other characters need more bytes and let the string grow.
    out.reserve(text.size());
    for (const wchar_t wide : text)
    {
        AppendUtf8Unit(out, static_cast<std::uint32_t>(wide));
    }
    return out;
}

// Loops because write may accept only part of the bytes.
void WriteAll(int descriptor, const char* bytes, std::size_t size) noexcept
{
    while (size > 0)
    {
        const ssize_t written = ::write(descriptor, bytes, size);
        // A signal arrived before anything was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        // With any other failure, such as a full disk, the rest is given up and the caller is not
        // told.
        if (written <= 0)
        {
            return;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The steady clock does not jump when the system time is set, so the value is fit for measuring
// intervals but not for printing as a date.
std::uint64_t SteadyMilliseconds() noexcept
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The caller must hold logMutex. Failure is shown only by the descriptor staying negative, and
// since AppendLog calls this before each line it writes, a failed open is tried again with the
// next event.
void OpenLogLocked()
{
    CrashDumpState& state = State();
    // An empty root means that no log folder has been set, so there is nowhere to write.
    if (state.logDescriptor >= 0 || state.logRoot.empty())
    {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(state.logRoot, error);
    if (error)
    {
        return;
    }
    state.currentLogPath = state.logRoot / "orvex-current.log";
    // O_APPEND puts each write at the end of the file, O_CLOEXEC keeps the descriptor out of
    // programs started by exec, and the mode gives access to the owner only.
    const int descriptor =
        ::open(state.currentLogPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0)
    {
        return;
    }
    state.logDescriptor = descriptor;
    struct stat status
    {
    };
    // The file may already hold lines from an earlier run. Counting from its real size makes the
    // rotation limit apply to the whole file and not just to what this process adds.
    if (::fstat(descriptor, &status) == 0)
    {
        state.currentLogBytes.store(static_cast<std::uint64_t>(status.st_size), std::memory_order_relaxed);
    }
}

// The caller must hold logMutex. Closes the current file, renames it and opens a fresh one under
// the usual name; afterwards the descriptor may be negative, so callers that go on to write must
// test it.
void RotateLogLocked()
{
    CrashDumpState& state = State();
    if (state.logDescriptor < 0 || state.currentLogPath.empty())
    {
        return;
    }
    ::close(state.logDescriptor);
    // OpenLogLocked returns at once while the descriptor is not negative, so this must be reset
    // before the call below.
    state.logDescriptor = -1;
    // Gives names such as "orvex-1700000000000-3.log" for the third rotation. The counter keeps
    // two rotations within the same millisecond apart.
    const std::string name = "orvex-" + std::to_string(Platform::Foundation::UnixMillisecondsNow()) + "-" +
                             std::to_string(state.rotatedLogCount.load(std::memory_order_relaxed) + 1) + ".log";
    if (::rename(state.currentLogPath.c_str(), (state.logRoot / name).c_str()) == 0)
    {
        state.rotatedLogCount.fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        // The file keeps its name, so OpenLogLocked opens it again, appends to it and reads back
        // its true size. The next line over the limit then tries to rotate once more.
        state.failedRotationCount.fetch_add(1, std::memory_order_relaxed);
    }
    state.currentLogBytes.store(0, std::memory_order_relaxed);
    OpenLogLocked();
}

void AppendLog(DiagnosticLogLevel level, std::wstring_view category, std::wstring_view message, bool force) noexcept
{
    CrashDumpState& state = State();
    try
    {
        // Read without the lock, so a filtered event costs almost nothing. With a minimum of Info
        // (2), Debug (1) is dropped and Warning (3) passes; `force` overrides both the switch and
        // the level.
        if (!force && (!state.detailedLoggingEnabled.load(std::memory_order_relaxed) ||
                       static_cast<std::uint32_t>(level) < state.minimumLogLevel.load(std::memory_order_relaxed)))
        {
            return;
        }
        // One line, built in a buffer of the thread before any lock is taken.
        thread_local std::string bytes;
        // Clearing keeps the capacity, so later lines of the same thread seldom allocate.
        bytes.clear();
        AppendDecimal(bytes, static_cast<std::uint64_t>(Platform::Foundation::UnixMillisecondsNow()));
        bytes += '\t';
        // The level names are plain ASCII, so narrowing each character loses nothing.
        for (const wchar_t* name = DiagnosticLogLevelName(level); *name != L'\0'; ++name)
        {
            bytes += static_cast<char>(*name);
        }
        bytes += '\t';
        if (category.empty())
        {
            bytes += "Runtime";
        }
        else
        {
            AppendSanitizedUtf8(bytes, category, 96);
        }
        bytes += '\t';
        AppendSanitizedUtf8(bytes, message, 1600);
        bytes += '\n';

        // Held from opening to writing, so lines of different threads do not mix and no thread
        // writes to a descriptor that another is rotating away.
        std::lock_guard lock(state.logMutex);
        OpenLogLocked();
        if (state.logDescriptor < 0)
        {
            return;
        }
        // Checked before writing, so a line is not split over two files: with a limit of 1000 and
        // 950 bytes used, a line of 80 bytes goes to the new file. The size is not tested again
        // after rotating, so a line longer than the limit is still written.
        if (state.currentLogBytes.load(std::memory_order_relaxed) + bytes.size() >
            state.maximumLogBytes.load(std::memory_order_relaxed))
        {
            RotateLogLocked();
            if (state.logDescriptor < 0)
            {
                return;
            }
        }
        WriteAll(state.logDescriptor, bytes.data(), bytes.size());
        state.currentLogBytes.fetch_add(bytes.size(), std::memory_order_relaxed);
        // The process may be about to end, so a forced line is flushed before returning. Other
        // lines skip this slow step.
        if (force)
        {
            ::fsync(state.logDescriptor);
        }
    }
    catch (...)
    {
        // The event is lost; logging never fails its caller.
    }
}

void TellSinkEvent(DiagnosticLogLevel level, const std::wstring& category, const std::wstring& message) noexcept
{
    WithSink([&](DiagnosticSink& sink) { sink.Event(level, category, message); });
}

void TellSinkReport(const CrashDiagnosticRecord& record) noexcept
{
    WithSink([&](DiagnosticSink& sink) { sink.Report(record); });
}

std::shared_ptr<DiagnosticSink> ExchangeSink(std::shared_ptr<DiagnosticSink> sink) noexcept
{
    // The caller receives ownership of the previous sink, which is destroyed once the caller and
    // any call still running have let go of it.
    return SinkSlot().exchange(std::move(sink), std::memory_order_acq_rel);
}

void TellSinkBreadcrumb(const std::wstring& component, const std::wstring& operation, const std::wstring& message,
                        std::uint64_t first, std::uint64_t second) noexcept
{
    WithSink([&](DiagnosticSink& sink) { sink.Breadcrumb(component, operation, message, first, second); });
}

} // namespace Detail

void CrashDumpService::AppendDiagnosticEvent(const std::wstring& category, const std::wstring& message) noexcept
{
    AppendDiagnosticEvent(DiagnosticLogLevel::Info, category, message);
}

void CrashDumpService::AppendDiagnosticEvent(DiagnosticLogLevel level, const std::wstring& category,
                                             const std::wstring& message) noexcept
{
    Detail::AppendLog(level, category, message, level == DiagnosticLogLevel::Fatal);
    // Runs even when the filter kept the event out of the log, and passes the caller's texts as
    // they came, without the redaction and cutting done for the log.
    Detail::TellSinkEvent(level, category, message);
}

void CrashDumpService::AppendDiagnosticBreadcrumb(const std::wstring& component, const std::wstring& operation,
                                                  const std::wstring& message, std::uint64_t correlation,
                                                  std::uint64_t secondaryCorrelation) noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    try
    {
        // Built before the lock is taken, which keeps the locked part short. If building fails,
        // neither the ring nor the cursor has changed.
        const std::wstring text =
            Detail::BreadcrumbText(component, operation, message, correlation, secondaryCorrelation);
        {
            std::lock_guard lock(state.breadcrumbMutex);
            // The cursor only counts up, and the remainder picks the slot, so once the ring is
            // full each new breadcrumb replaces the oldest.
            state.breadcrumbs[state.breadcrumbCursor % Detail::kBreadcrumbCapacity] = text;
            ++state.breadcrumbCursor;
        }
        // Logged at Debug, so with a minimum of Info the breadcrumb stays in memory only.
        // breadcrumbMutex is already released here, so it is not held together with logMutex.
        Detail::AppendLog(DiagnosticLogLevel::Debug, L"Breadcrumb", text, false);
    }
    catch (...)
    {
        // A breadcrumb that cannot be built is lost.
    }
    // Outside the try block, so the sink hears of the breadcrumb even when its text could not be
    // built.
    Detail::TellSinkBreadcrumb(component, operation, message, correlation, secondaryCorrelation);
}

void CrashDumpService::ConfigureDetailedLogging(bool enabled, DiagnosticLogLevel minimumLevel,
                                                std::uint64_t maximumLogBytes) noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    auto level = static_cast<std::uint32_t>(minimumLevel);
    // The levels run from 0 to 5. A value such as 7 would otherwise filter out everything that is
    // not forced.
    if (level >= 6)
    {
        level = static_cast<std::uint32_t>(DiagnosticLogLevel::Info);
    }
    // The settings are stored one by one, so an event recorded at the same moment may be judged by
    // a mix of old and new values.
    state.detailedLoggingEnabled.store(enabled, std::memory_order_relaxed);
    state.minimumLogLevel.store(level, std::memory_order_relaxed);
    state.maximumLogBytes.store(maximumLogBytes == 0 ? Detail::kDefaultMaximumLogBytes : maximumLogBytes,
                                std::memory_order_relaxed);
    try
    {
        std::lock_guard lock(state.logMutex);
        // Applies a lowered limit at once instead of with the next event. A file exactly at the
        // limit is left alone, the same bound AppendLog uses.
        if (state.logDescriptor >= 0 && state.currentLogBytes.load(std::memory_order_relaxed) >
                                            state.maximumLogBytes.load(std::memory_order_relaxed))
        {
            Detail::RotateLogLocked();
        }
    }
    catch (...)
    {
    }
}

void CrashDumpService::RecordWatchdogHeartbeat(const std::wstring& component, const std::wstring& operation) noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    try
    {
        // Both texts are made before the lock, so component and operation change together or not
        // at all.
        std::wstring sanitizedComponent =
            component.empty() ? std::wstring(L"Runtime") : Detail::SanitizedField(component, 128);
        std::wstring sanitizedOperation =
            operation.empty() ? std::wstring(L"Heartbeat") : Detail::SanitizedField(operation, 160);
        std::lock_guard lock(state.heartbeatMutex);
        state.heartbeatComponent = std::move(sanitizedComponent);
        state.heartbeatOperation = std::move(sanitizedOperation);
    }
    catch (...)
    {
        // A heartbeat whose names could not be stored does not count: time and sequence keep their
        // old values.
        return;
    }
    // Stored before the sequence is raised, so a thread that reads the new sequence with acquire
    // order also sees this time or a later one.
    state.heartbeatMonotonicMilliseconds.store(Detail::SteadyMilliseconds(), std::memory_order_release);
    const std::uint64_t before = state.heartbeatSequence.fetch_add(1, std::memory_order_acq_rel);
    // Only one heartbeat in thirty leaves a breadcrumb, so that they do not push everything else
    // out of the ring. Previous counts of 0, 30 and 60 are recorded as 1, 31 and 61.
    if (before % 30 == 0)
    {
        AppendDiagnosticBreadcrumb(component, operation, L"Heartbeat received.",
                                   Platform::Foundation::CurrentProcessId(), before + 1);
    }
    state.watchdogChanged.notify_all();
}

// Each value is stored on its own without a lock, so a reader during the call may see some facts
// from this call and others from the one before.
void CrashDumpService::RecordGraphicsDiagnostics(std::uint64_t deviceRevision, CrashGraphicsState graphicsState,
                                                 std::int32_t lastError, std::int32_t deviceRemovedReason,
                                                 std::uint32_t renderQueueDepth, std::uint32_t activeDisplayCount,
                                                 std::uint32_t recoveryCount) noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    state.graphicsDeviceRevision.store(deviceRevision, std::memory_order_relaxed);
    state.graphicsState.store(static_cast<std::int32_t>(graphicsState), std::memory_order_relaxed);
    state.lastGraphicsError.store(lastError, std::memory_order_relaxed);
    state.deviceRemovedReason.store(deviceRemovedReason, std::memory_order_relaxed);
    state.renderQueueDepth.store(renderQueueDepth, std::memory_order_relaxed);
    state.activeDisplayCount.store(activeDisplayCount, std::memory_order_relaxed);
    state.graphicsRecoveryCount.store(recoveryCount, std::memory_order_relaxed);
}

DiagnosticLogSnapshot CrashDumpService::DiagnosticsSnapshot() noexcept
{
    // No lock is taken, so the numbers may stem from slightly different moments, for instance a
    // raised rotation count beside the old file size.
    const Detail::CrashDumpState& state = Detail::State();
    DiagnosticLogSnapshot snapshot;
    snapshot.detailedLoggingEnabled = state.detailedLoggingEnabled.load(std::memory_order_relaxed);
    snapshot.minimumLogLevel = static_cast<DiagnosticLogLevel>(state.minimumLogLevel.load(std::memory_order_relaxed));
    snapshot.maximumLogBytes = state.maximumLogBytes.load(std::memory_order_relaxed);
    snapshot.currentLogBytes = state.currentLogBytes.load(std::memory_order_relaxed);
    snapshot.rotatedLogCount = state.rotatedLogCount.load(std::memory_order_relaxed);
    snapshot.failedRotationCount = state.failedRotationCount.load(std::memory_order_relaxed);
    return snapshot;
}

CrashDiagnosticPaths CrashDumpService::DiagnosticPathsSnapshot() noexcept
{
    Detail::CrashDumpState& state = Detail::State();
    CrashDiagnosticPaths paths;
    try
    {
        // Held during the folder search too, so other users of these paths wait until it ends.
        std::lock_guard lock(state.pathMutex);
        paths.crashRoot = state.crashRoot;
        paths.latestReportPath = state.latestReportPath;
        paths.latestDumpPath = state.latestDumpPath;
        std::error_code error;
        // The recorded report may have been deleted since it was written, so it is returned only
        // while it still exists.
        if (!paths.latestReportPath.empty() && std::filesystem::is_regular_file(paths.latestReportPath, error))
        {
            return paths;
        }
        // From here on an empty path means that no candidate has been found yet.
        paths.latestReportPath.clear();
        std::filesystem::directory_iterator entries(paths.crashRoot, std::filesystem::directory_options::none, error);
        if (error)
        {
            return paths;
        }
        std::filesystem::file_time_type newest{};
        for (; entries != std::filesystem::directory_iterator(); entries.increment(error))
        {
            if (error)
            {
                break;
            }
            const std::filesystem::path& path = entries->path();
            const std::string name = path.filename().string();
            // Separate from the loop's own error code, so a file that vanishes or cannot be read
            // is skipped without ending the search.
            std::error_code entryError;
            if (name.size() <= 3 || !name.ends_with(".txt") || !std::filesystem::is_regular_file(path, entryError))
            {
                continue;
            }
            const auto written = std::filesystem::last_write_time(path, entryError);
            if (entryError)
            {
                continue;
            }
            // The first candidate is taken whatever its time, because the zero value of the file
            // clock need not be older than real files. Of two equal times the one met first stays.
            if (paths.latestReportPath.empty() || written > newest)
            {
                newest = written;
                paths.latestReportPath = path;
            }
        }
    }
    catch (...)
    {
        // Drops what was gathered so far, so the caller does not get a half-filled result.
        return CrashDiagnosticPaths{};
    }
    return paths;
}

std::shared_ptr<DiagnosticSink> CrashDumpService::InstallSink(std::shared_ptr<DiagnosticSink> sink) noexcept
{
    return Detail::ExchangeSink(std::move(sink));
}

bool TryParseDiagnosticLogLevel(std::wstring_view text, DiagnosticLogLevel& level)
{
    const std::wstring lowered = Core::Text::LowerCodePoints(Core::Text::TrimWideSpace(text));
    static constexpr std::array<std::pair<std::wstring_view, DiagnosticLogLevel>, 5> kNames = {{
        {L"trace", DiagnosticLogLevel::Trace},
        {L"debug", DiagnosticLogLevel::Debug},
        {L"info", DiagnosticLogLevel::Info},
        {L"warning", DiagnosticLogLevel::Warning},
        {L"error", DiagnosticLogLevel::Error},
    }};
    // The whole name must match: " WARNING " is trimmed and lowered to "warning" and accepted,
    // while "warn" fails.
    for (const auto& [name, value] : kNames)
    {
        if (lowered == name)
        {
            level = value;
            return true;
        }
    }
    return false;
}

// Returns string literals, which the caller must not free. AppendLog narrows these names character
// by character, so they must stay ASCII.
const wchar_t* DiagnosticLogLevelName(DiagnosticLogLevel level) noexcept
{
    switch (level)
    {
    case DiagnosticLogLevel::Trace:
        return L"Trace";
    case DiagnosticLogLevel::Debug:
        return L"Debug";
    case DiagnosticLogLevel::Warning:
        return L"Warning";
    case DiagnosticLogLevel::Error:
        return L"Error";
    case DiagnosticLogLevel::Fatal:
        return L"Fatal";
    default:
        return L"Info";
    }
}

// These numbers are not those of DiagnosticLogLevel: 2 means Warning here but Info there. The
// value 3 and unknown ones are printed as Error.
const wchar_t* SeverityName(std::uint32_t severity) noexcept
{
    switch (severity)
    {
    case 1:
        return L"Info";
    case 2:
        return L"Warning";
    case 4:
        return L"Fatal";
    default:
        return L"Error";
    }
}

// The default covers 2, which a new CrashDiagnosticRecord carries, as well as unknown numbers.
const wchar_t* RecoverabilityName(std::uint32_t recoverability) noexcept
{
    switch (recoverability)
    {
    case 3:
        return L"Recoverable";
    case 4:
        return L"RestartRequired";
    case 5:
        return L"Fatal";
    default:
        return L"AbandonOperation";
    }
}

} // namespace Orvex::Native::Runtime::Ops
