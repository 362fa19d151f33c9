/*
 * Runs an FFmpeg plan as a child process and turns what it prints and how it ends into job
 * progress and a job result. Create wraps the plan in a function; when that is called, RunPlan
 * starts the child and feeds its standard error to ErrorLines, which hands complete lines to
 * ProcessProgressLine. Progress starts at 1, stays at 99 or below while lines are read, and
 * reaches 100 only after exit code 0. A separate function looks up interface texts through the
 * runtime and frees what the runtime returns.
 */
#include "tools/src/FfmpegToolRunner.h"

#include "foundation/process/ChildProcess.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/localization.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Tools::Media
{

namespace
{

// Bytes that cannot be converted give an empty text, which ProcessProgressLine then ignores, so a
// garbled line does not stop the job.
std::wstring Utf8ToWide(std::string_view bytes)
{
    std::wstring text;
    if (!Core::Text::TryUtf8ToWide(bytes, text))
    {
        text.clear();
    }
    return text;
}

bool IsLineSpace(wchar_t c) noexcept
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Microseconds as FFmpeg reports them; 0 for anything but plain digits that fit.
std::uint64_t MicrosecondsOf(std::wstring_view digits) noexcept
{
    if (digits.empty())
    {
        return 0;
    }
    std::string ascii;
    for (const wchar_t c : digits)
    {
        // A sign or a word such as "N/A" ends up here and counts as 0. The check also makes the
        // narrowing cast below lossless.
        if (c < L'0' || c > L'9')
        {
            return 0;
        }
        ascii.push_back(static_cast<char>(c));
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A number above 18446744073709551615 does not fit in 64 bits; from_chars reports an error and
    // the result is 0.
    return error == std::errc() && end == ascii.data() + ascii.size() ? value : 0;
}

// The child's standard error, cut into lines as they arrive.
class ErrorLines
{
public:
    // Only a reference to the execution is kept, so it must outlive this object.
    ErrorLines(std::uint64_t totalMs, const ToolJobExecution& execution) : totalMs_(totalMs), execution_(execution) {}

    // A block may end in the middle of a line. With "out_time_us=50" in one block and "00000" plus
    // a line end in the next, the first call reports nothing and the second reports the joined
    // line, 5000000.
    void Append(std::span<const std::uint8_t> block)
    {
        pending_.append(reinterpret_cast<const char*>(block.data()), block.size());
        std::size_t start = 0;
        std::size_t consumed = 0;
        for (std::size_t index = 0; index < pending_.size(); ++index)
        {
            const char c = pending_[index];
            // A carriage return ends a line as well, since FFmpeg redraws its status line with it.
            // The empty piece inside "\r\n" is skipped by the test below.
            if (c != '\n' && c != '\r')
            {
                continue;
            }
            if (index > start)
            {
                Report(std::string_view(pending_).substr(start, index - start));
            }
            start = index + 1;
            consumed = start;
        }
        // Erased once after the loop, because the views given to Report point into this buffer and
        // the indexes count from its start.
        pending_.erase(0, consumed);
        // The oldest bytes go first: of 10000 bytes without a line end, 1808 are dropped. Complete
        // lines were already reported above, so only an unfinished one can lose its beginning.
        if (pending_.size() > FfmpegToolRunner::MaximumPendingErrorBytes)
        {
            pending_.erase(0, pending_.size() - FfmpegToolRunner::MaximumPendingErrorBytes);
        }
    }

    // The text after the last separator, once the child is gone.
    void Finish()
    {
        // Must wait until the child has ended; earlier, the first half of a number could be
        // reported as the whole.
        if (!pending_.empty())
        {
            Report(pending_);
            pending_.clear();
        }
    }

private:
    void Report(std::string_view line)
    {
        FfmpegToolRunner::ProcessProgressLine(Utf8ToWide(line), totalMs_, execution_);
    }

    // Expected length in milliseconds; 0 means it is not known.
    std::uint64_t totalMs_;
    const ToolJobExecution& execution_;
    // Holds no line end between calls, just the start of a line still arriving.
    std::string pending_;
};

ToolProgressUpdate Update(std::uint32_t percent, std::uint64_t completed, std::uint64_t total,
                          std::wstring_view message, std::wstring_view key)
{
    ToolProgressUpdate update;
    update.percent = percent;
    update.completed = completed;
    update.total = total;
    update.message = message;
    update.messageKey = key;
    return update;
}

ToolJobResult RunPlan(const FfmpegToolPlan& plan, ToolJobExecution& execution)
{
    // A job canceled while it waited ends here, before any progress is reported or a process
    // started.
    if (execution.IsCancellationRequested())
    {
        return MakeLocalizedToolJobResult(ToolJobState::Canceled, L"native.e945aba8527a1032");
    }
    execution.ReportProgress(Update(1, 0, 0, L"Starting media processing.", L"native.6c9b2a2264a78348"));

    ErrorLines lines(plan.expectedDurationMs, execution);
    Platform::Process::ProcessRunRequest request;
    request.executable = plan.executablePath;
    request.workingDirectory = plan.outputPath.parent_path();
    // An output path such as "out.mp4" has no directory part; the folder of the program is used
    // instead.
    if (request.workingDirectory.empty())
    {
        request.workingDirectory = plan.executablePath.parent_path();
    }
    request.arguments = plan.arguments;
    // Both callbacks hold references to objects that live until this function returns, so they
    // must not be used after that.
    request.standardError = [&lines](std::span<const std::uint8_t> block) { lines.Append(block); };
    request.isCancelled = [&execution] { return execution.IsCancellationRequested(); };
    const Platform::Process::ProcessRunResult outcome = Platform::Process::Run(request);
    // Comes before the status is examined, so that the last line of the child is reported ahead of
    // the final 100.
    lines.Finish();

    using Platform::Process::ProcessRunStatus;
    switch (outcome.status)
    {
    case ProcessRunStatus::Completed:
        if (outcome.exitCode == 0)
        {
            execution.ReportProgress(Update(100, plan.expectedDurationMs, plan.expectedDurationMs,
                                            L"Media processing completed.", L"native.cc780cdfaa0ab357"));
            return MakeLocalizedToolJobResult(ToolJobState::Succeeded, L"native.FfmpegToolRunner.51c9d03ddc5b");
        }
        return MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.36b3b417d57b1226");
    case ProcessRunStatus::StartFailed:
        return MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.3d2fcf61dd2745a3");
    case ProcessRunStatus::TimedOut:
        return MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.07787b0c86fa25d7");
    case ProcessRunStatus::Failed:
        return MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.651f82348bf6da18");
    case ProcessRunStatus::Cancelled:
        return MakeLocalizedToolJobResult(ToolJobState::Canceled, L"native.1a62c28d870e0931");
    }
    return MakeLocalizedToolJobResult(ToolJobState::Failed, L"native.36b3b417d57b1226");
}

} // namespace

ToolJobFunction FfmpegToolRunner::Create(FfmpegToolPlan plan)
{
    // Copies of the returned function share this one plan, and it is const, so a run cannot change
    // it for another.
    auto owned = std::make_shared<const FfmpegToolPlan>(std::move(plan));
    return [owned](ToolJobExecution& execution) { return RunPlan(*owned, execution); };
}

// With a total of 120000 ms, "out_time_us=30000000" gives 30000 ms and 25 percent.
void FfmpegToolRunner::ProcessProgressLine(std::wstring_view line, std::uint64_t totalMs,
                                           const ToolJobExecution& execution)
{
    while (!line.empty() && IsLineSpace(line.front()))
    {
        line.remove_prefix(1);
    }
    while (!line.empty() && IsLineSpace(line.back()))
    {
        line.remove_suffix(1);
    }
    constexpr std::wstring_view microseconds = L"out_time_us=";
    // Older FFmpeg writes microseconds under this name too.
    constexpr std::wstring_view alsoMicroseconds = L"out_time_ms=";
    if (!line.starts_with(microseconds) && !line.starts_with(alsoMicroseconds))
    {
        return;
    }
    // One length serves both names because each prefix is 12 characters long; a name of another
    // length would need its own cut.
    const std::uint64_t value = MicrosecondsOf(line.substr(microseconds.size()));
    // Zero stands for an unreadable value as well as for no output yet; either way the last
    // reported progress remains.
    if (value == 0)
    {
        return;
    }
    const std::uint64_t processedMs = value / 1000;
    // Without a known total no share can be computed, so a fixed 5 is reported, while the
    // processed time still moves.
    std::uint32_t percent = 5;
    if (totalMs != 0)
    {
        const std::uint64_t done = std::min(processedMs, totalMs);
        // Wide enough that done times 100 never overflows; done <= total keeps it at most 100.
        const auto share = static_cast<std::uint32_t>(static_cast<unsigned __int128>(done) * 100u / totalMs);
        // The upper end keeps 100 for a finished child: output running past the expected length
        // still shows 99. The lower end keeps the bar from falling below the starting 1.
        percent = std::clamp(share, 1u, 99u);
    }
    execution.ReportProgress(Update(percent, processedMs, totalMs, L"Processing media.", L"native.4dec2a54dd019098"));
}

std::wstring ResolveToolUiText(std::wstring_view key, std::wstring_view fallback)
{
    if (key.empty())
    {
        return std::wstring(fallback);
    }
    std::u16string utf16;
    if (!Core::Text::TryWideToUtf16(key, utf16))
    {
        throw std::runtime_error("Application text is unavailable.");
    }
    OrvexRuntimeOwnedString text{};
    text.size = sizeof(OrvexRuntimeOwnedString);
    OrvexRuntimeStatus status = orvex_runtime_localization_get_text(utf16.c_str(), &text);
    // Each way out after the lookup calls this exactly once, including a refused lookup. The text
    // is copied into result first, as its memory is given back here.
    const auto release = [&]
    {
        orvex_runtime_owned_string_dispose(&text);
        orvex_runtime_status_dispose(&status);
    };
    if (status.code != ORVEX_RUNTIME_STATUS_SUCCESS)
    {
        release();
        throw std::runtime_error("Application text is unavailable.");
    }
    std::wstring result;
    try
    {
        // A missing, empty or unconvertible text gives an empty result; the fallback is used for
        // an empty key only.
        if (text.data != nullptr && text.length != 0 &&
            !Core::Text::TryUtf16ToWide(std::u16string_view(text.data, static_cast<std::size_t>(text.length)), result))
        {
            result.clear();
        }
    }
    catch (...)
    {
        // Copying may throw, for example when memory runs out, and the runtime's strings must
        // still be released.
        release();
        throw;
    }
    release();
    return result;
}

} // namespace Orvex::Native::Tools::Media
