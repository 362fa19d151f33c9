// Report files: one small UTF-8 text per failure in the crash folder, with the
// build's revision, the latest graphics facts, the redacted texts and the recent
// breadcrumbs. Written with ordinary allocation, so never from a signal handler.

#include "runtime/ops/CrashDumpState.h"

#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Ascii.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ORVEX_BUILD_REVISION
// Fallback for builds that pass no revision; a definition given by the build takes precedence. The
// text ends up in the BuildRevision line of each report, so a locally built program can be told
// apart from one built with a revision.
#define ORVEX_BUILD_REVISION "unversioned-local-build"
#endif

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// Maps a record's severity number to a log level so that WriteDiagnosticReport can compare it with
// the configured minimum. Only 1, 2 and 4 have a case of their own; 3 and each unknown value, 0
// included, become Error, so an unexpected number is treated as serious and not as noise.
DiagnosticLogLevel SeverityLevel(std::uint32_t severity) noexcept
{
    switch (severity)
    {
    case 1:
        return DiagnosticLogLevel::Info;
    case 2:
        return DiagnosticLogLevel::Warning;
    case 4:
        return DiagnosticLogLevel::Fatal;
    default:
        return DiagnosticLogLevel::Error;
    }
}

// Characters allowed in a method name taken from a stack line. Spaces, slashes, backslashes and
// colons are not in the set, so a frame whose name part looks like prose or a file path is dropped
// by CopyManagedStackMethods.
bool IsStackNameCharacter(wchar_t c) noexcept
{
    return Core::Text::IsAsciiAlphanumeric(c) || c == L'!' || c == L'+' || c == L'.' || c == L'<' || c == L'>' ||
           c == L'_' || c == L'`' || c == L'|';
}

// Appends one "key: value" line. The value goes in unescaped, so the one-line-per-key form holds
// only if the caller passes text without line breaks.
void AppendLine(std::wstring& text, std::wstring_view key, std::wstring_view value)
{
    text += key;
    text += L": ";
    text += value;
    text += L'\n';
}

// Turns a char string into a wide one, char by char and without decoding, which suits ASCII build
// constants. The pointer must not be null, because the length is found by looking for the
// terminator.
std::wstring Narrow(const char* text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

} // namespace

namespace Detail
{

// Pulls only the method names out of a stack trace, leaving out arguments, file names and
// messages. The lines "  at A.B(x)" and "at C.D()" give "Stack methods: A.B <- C.D", and the
// result is 25, the length without the terminator. The buffer is terminated from the start, so
// with no usable frame it holds an empty string and 0 is returned.
std::size_t CopyManagedStackMethods(std::wstring_view text, wchar_t* buffer, std::size_t capacity) noexcept
{
    // One place is kept for the terminator. The capacity must be at least 1: with 0 this unsigned
    // subtraction would wrap to a huge limit.
    const std::size_t limit = capacity - 1;
    std::size_t length = 0;
    buffer[0] = L'\0';
    bool first = true;
    std::size_t start = 0;
    while (start <= text.size())
    {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos)
        {
            end = text.size();
        }
        std::wstring_view line = text.substr(start, end - start);
        // The next start is set before the line is examined, so each later continue moves on. On
        // the last line it lies past the end of the text, which is why the exits below compare end
        // with the text size.
        start = end + 1;
        while (!line.empty() && (line.front() == L' ' || line.front() == L'\t'))
        {
            line.remove_prefix(1);
        }
        // A frame needs "at " and at least one character after it. Other lines, such as the
        // exception message, are skipped, but the last line still has to leave the loop.
        if (line.size() <= 3 || !line.starts_with(L"at "))
        {
            if (end == text.size())
            {
                break;
            }
            continue;
        }
        const std::wstring_view rest = line.substr(3);
        const std::size_t parenthesis = rest.find(L'(');
        // Without an opening parenthesis the name stays empty and the frame is rejected. Cutting
        // there also removes the argument list and whatever follows it, such as a source location.
        const std::wstring_view name =
            parenthesis == std::wstring_view::npos ? std::wstring_view() : rest.substr(0, parenthesis);
        // A name must contain a dot, as in Type.Method, and have at most 384 characters. One
        // character outside the allowed set rejects the whole frame; names are not repaired.
        bool qualifies = !name.empty() && name.size() <= 384 && name.find(L'.') != std::wstring_view::npos;
        for (const wchar_t c : name)
        {
            qualifies = qualifies && IsStackNameCharacter(c);
        }
        if (qualifies)
        {
            const std::wstring_view lead = first ? std::wstring_view(L"Stack methods: ") : std::wstring_view(L" <- ");
            // Lead and name are measured together before anything is copied, so a name is never
            // cut in half. The first one that does not fit ends the list, even if a later, shorter
            // name would fit.
            if (length + lead.size() + name.size() > limit)
            {
                break;
            }
            for (const wchar_t c : lead)
            {
                buffer[length++] = c;
            }
            for (const wchar_t c : name)
            {
                buffer[length++] = c;
            }
            buffer[length] = L'\0';
            first = false;
        }
        if (end == text.size())
        {
            break;
        }
    }
    return length;
}

} // namespace Detail

// Writes one report file and returns whether it got that far. The steps are: filter, copy the
// folder path, format the whole text in memory, create the file, flush it, publish its path, then
// log. The mutexes for paths and breadcrumbs are each held briefly and never together, and no lock
// taken here is held during file output or logging.
bool CrashDumpService::WriteDiagnosticReport(const CrashDiagnosticRecord& record) noexcept
{
    bool written = false;
    Detail::CrashDumpState& state = Detail::State();
    try
    {
        // Fatal records skip both the logging switch and the minimum level. A gated record leaves
        // crashRoot empty, so it takes the same no-file route as a state without a crash folder.
        const bool gated = !record.fatal && (!state.detailedLoggingEnabled.load(std::memory_order_relaxed) ||
                                             static_cast<std::uint32_t>(SeverityLevel(record.severity)) <
                                                 state.minimumLogLevel.load(std::memory_order_relaxed));
        std::filesystem::path crashRoot;
        if (!gated)
        {
            std::lock_guard lock(state.pathMutex);
            crashRoot = state.crashRoot;
        }
        if (!crashRoot.empty())
        {
            // The sequence starts at 1 and separates reports made within the same millisecond; the
            // process id separates processes that share the folder.
            const std::uint64_t sequence = state.reportSequence.fetch_add(1, std::memory_order_acq_rel) + 1;
            const std::string name = std::string(record.fatal ? "orvex-crash-" : "orvex-diagnostic-") +
                                     std::to_string(Platform::Foundation::UnixMillisecondsNow()) + "-pid" +
                                     std::to_string(Platform::Foundation::CurrentProcessId()) + "-" +
                                     std::to_string(sequence) + ".txt";
            const std::filesystem::path path = crashRoot / name;

            // Everything is formatted before the file exists, so a report that cannot
            // be built leaves no empty file behind.
            std::wstring details;
            if (!record.technicalDetails.empty())
            {
                details = Detail::SanitizedField(record.technicalDetails, 2800);
                // When the details were redacted as a whole, the method names may still be worth
                // having, so they are taken from the original text. Only its first 16384
                // characters are scanned, and if no frame qualifies the redaction mark stays.
                if (details == L"[redacted]")
                {
                    // Holds 2800 characters and a terminator, the same limit as the sanitized
                    // details. One buffer per thread keeps it off the stack without sharing it
                    // between threads.
                    static thread_local wchar_t summary[2801];
                    CopyManagedStackMethods(std::wstring_view(record.technicalDetails).substr(0, 16384), summary);
                    if (summary[0] != L'\0')
                    {
                        details = summary;
                    }
                }
            }
            std::wstring text = L"OrvexStudio diagnostic report\n";
            // A zero timestamp or thread id in the record means not supplied, and the current
            // value is used instead.
            const std::uint64_t timestamp =
                record.timestampUnixMilliseconds != 0
                    ? record.timestampUnixMilliseconds
                    : static_cast<std::uint64_t>(Platform::Foundation::UnixMillisecondsNow());
            AppendLine(text, L"TimestampUnixMilliseconds", std::to_wstring(timestamp));
            AppendLine(text, L"ProcessId", std::to_wstring(Platform::Foundation::CurrentProcessId()));
            AppendLine(
                text, L"ThreadId",
                std::to_wstring(record.threadId != 0 ? record.threadId : Platform::Foundation::CurrentThreadId()));
            AppendLine(text, L"Fatal", record.fatal ? L"1" : L"0");
            AppendLine(text, L"Category",
                       record.category.empty() ? std::wstring(L"Runtime")
                                               : Detail::SanitizedField(record.category, 96));
            AppendLine(text, L"Component",
                       record.component.empty() ? std::wstring(L"Orvex session")
                                                : Detail::SanitizedField(record.component, 128));
            AppendLine(text, L"Operation", Detail::SanitizedField(record.operation, 160));
            AppendLine(text, L"Severity", SeverityName(record.severity));
            AppendLine(text, L"Recoverability", RecoverabilityName(record.recoverability));
            AppendLine(text, L"NativeError", std::to_wstring(record.nativeError));
            AppendLine(text, L"CorrelationId",
                       std::to_wstring(record.correlationIdentity) + L"-" +
                           std::to_wstring(record.correlationSequence));
            AppendLine(text, L"BuildRevision", Narrow(ORVEX_BUILD_REVISION));
            // Date and time are those of compiling this source file, so an incremental build that
            // leaves it untouched keeps the older stamp.
            AppendLine(text, L"BuildDate", Narrow(__DATE__));
            AppendLine(text, L"BuildTime", Narrow(__TIME__));
            // The graphics values are separate relaxed loads, so they need not all belong to the
            // same moment. The casts print them as signed numbers.
            AppendLine(text, L"GraphicsDeviceRevision",
                       std::to_wstring(
                           static_cast<std::int64_t>(state.graphicsDeviceRevision.load(std::memory_order_relaxed))));
            AppendLine(text, L"GraphicsState", std::to_wstring(state.graphicsState.load(std::memory_order_relaxed)));
            AppendLine(text, L"GraphicsLastError",
                       std::to_wstring(state.lastGraphicsError.load(std::memory_order_relaxed)));
            AppendLine(text, L"GraphicsDeviceRemovedReason",
                       std::to_wstring(state.deviceRemovedReason.load(std::memory_order_relaxed)));
            AppendLine(
                text, L"GraphicsRenderQueueDepth",
                std::to_wstring(static_cast<std::int32_t>(state.renderQueueDepth.load(std::memory_order_relaxed))));
            AppendLine(
                text, L"GraphicsActiveDisplayCount",
                std::to_wstring(static_cast<std::int32_t>(state.activeDisplayCount.load(std::memory_order_relaxed))));
            AppendLine(text, L"GraphicsRecoveryCount",
                       std::to_wstring(
                           static_cast<std::int32_t>(state.graphicsRecoveryCount.load(std::memory_order_relaxed))));
            text += L"ShareGuidance: Copy these details when contacting Orvex Support. Do not add passwords, "
                    L"credentials, or private stream keys.\n";
            text += L"\nMessage:\n";
            text += Detail::SanitizedField(record.message, 2800);
            text += L'\n';
            if (!details.empty())
            {
                text += L"\nTechnicalDetails:\n";
                text += details;
                text += L'\n';
            }
            text += L"\nRecentBreadcrumbs:\n";
            {
                std::lock_guard lock(state.breadcrumbMutex);
                const std::uint64_t count =
                    std::min<std::uint64_t>(state.breadcrumbCursor, Detail::kBreadcrumbCapacity);
                // Walks the ring from the oldest kept crumb to the newest. With a cursor of 70 and
                // 64 slots, k runs from 64 to 1 and reads slots 6 to 63, then 0 to 5; with a
                // cursor of 3 it reads slots 0, 1 and 2.
                for (std::uint64_t k = count; k >= 1; --k)
                {
                    const std::wstring& crumb =
                        state.breadcrumbs[(state.breadcrumbCursor - k) % Detail::kBreadcrumbCapacity];
                    if (!crumb.empty())
                    {
                        text += crumb;
                        text += L'\n';
                    }
                }
            }
            const std::string bytes = Detail::ToUtf8(text);

            // O_EXCL makes an existing file of that name an error instead of overwriting it, and
            // the mode lets only the owner read and write. If the file cannot be opened, the
            // function returns false without a log line.
            const int descriptor = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (descriptor >= 0)
            {
                Detail::WriteAll(descriptor, bytes.data(), bytes.size());
                ::fsync(descriptor);
                ::close(descriptor);
                {
                    // The path is published only after the file was written and closed, so a
                    // reader of latestReportPath is not pointed at a report still in progress.
                    std::lock_guard lock(state.pathMutex);
                    state.latestReportPath = path;
                }
                if (record.fatal)
                {
                    Detail::AppendLog(DiagnosticLogLevel::Fatal, L"Diagnostics", L"Fatal diagnostic report written.",
                                      true);
                }
                else
                {
                    Detail::AppendLog(DiagnosticLogLevel::Error, L"Diagnostics", L"Diagnostic report written.", false);
                }
                written = true;
            }
        }
    }
    catch (...)
    {
        // No report; a report never becomes a failure of its own.
    }
    // Runs for each record, also when it was gated or the file failed. The sink call is handed the
    // original record, not the sanitized texts built above.
    Detail::TellSinkReport(record);
    return written;
}

// Short form that fills a record and hands it to the overload above. Severity 4 maps to the Fatal
// level and 3 to Error, in line with the fatal flag.
bool CrashDumpService::WriteDiagnosticReport(const std::wstring& category, const std::wstring& message,
                                             bool fatal) noexcept
{
    // Building the record can allocate and throw, which must not leave a noexcept function. In
    // that case the result is false and the sink is not told.
    try
    {
        CrashDiagnosticRecord record;
        record.category = category;
        record.component = L"Orvex session";
        record.message = message;
        record.severity = fatal ? 4 : 3;
        record.recoverability = fatal ? 5 : 2;
        record.fatal = fatal;
        return WriteDiagnosticReport(record);
    }
    catch (...)
    {
        return false;
    }
}

} // namespace Orvex::Native::Runtime::Ops
