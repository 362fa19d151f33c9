// Report texts: the bounded, redacted text of an operations snapshot, the redaction
// rules for values, areas and labels, the UTC time text, and the atomic text file
// writer that exported reports, health snapshots and the inventory go through.

#include "runtime/ops/OperationsService.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/ops/UtcCalendar.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvex::Native::Runtime::Ops
{

namespace
{

// Words that mark a text as secret. They are searched for in lower-cased text, so new entries must
// be lower case. They match as plain substrings: "token" also hits "tokenizer".
constexpr std::array<std::wstring_view, 12> kSensitiveTokens = {
    L"password",  L"passwd",     L"secret",        L"token",      L"apikey",      L"api_key",
    L"streamkey", L"stream_key", L"authorization", L"credential", L"license key", L"licensekey"};

// Tested only against a fact's category and name, not against its value. They mark kinds of
// private data whose values need not look secret themselves. Entries must be lower case here too.
constexpr std::array<std::wstring_view, 8> kPrivatePhrases = {
    L"account", L"email", L"subject", L"private data", L"private text", L"guest data", L"chat data", L"user script"};

// Path pieces that point at a user's or a machine's own folders, again in lower case. The slashes
// are part of the match: "/tmp/a" is caught, while "/tmp" alone is not.
constexpr std::array<std::wstring_view, 9> kLocalPathFragments = {
    L"\\\\",          L"\\appdata\\", L"\\users\\", L"/users/", L"/home/", L"/library/application support/",
    L"/private/var/", L"/var/",       L"/tmp/"};

constexpr std::wstring_view kOmittedLine = L"[Diagnostics] Additional facts omitted to keep this report bounded.\n";

// Used for the drive letter test. Only the digits 0 to 9 are taken out, so "1:/" does not count as
// a drive while letters of other scripts do.
bool IsLetter(wchar_t c) noexcept
{
    return Core::Text::IsLetterOrDigitCodePoint(c) && !(c >= L'0' && c <= L'9');
}

// Swaps each control character, tabs and line breaks included, for one space. The length stays the
// same, and a fact cannot break out of its single report line.
std::wstring WithoutControls(std::wstring text)
{
    for (wchar_t& c : text)
    {
        if (c == L'\t' || c == L'\n' || c == L'\r' || Core::Text::IsWideControl(c))
        {
            c = L' ';
        }
    }
    return text;
}

// The limit applies to the kept text and the dots come on top: with a limit of 256, a text of 300
// characters becomes 259 long.
std::wstring Cut(std::wstring text, std::size_t limit)
{
    if (text.size() > limit)
    {
        text.resize(limit);
        text += L"...";
    }
    return text;
}

OperationsResult WriterFailure(OperationsCode code, const wchar_t* key)
{
    return OperationsResult::Key(code, key);
}

} // namespace

// Ignores case by lower-casing the whole text first, so "ApiKey" is found through "apikey". An
// empty text is never sensitive.
bool ContainsSensitiveToken(std::wstring_view text)
{
    const std::wstring lowered = Core::Text::LowerCodePoints(text);
    for (std::wstring_view token : kSensitiveTokens)
    {
        if (lowered.find(token) != std::wstring::npos)
        {
            return true;
        }
    }
    return false;
}

bool LooksLikeLocalPath(std::wstring_view text)
{
    // Starts at 2 because each step looks back two characters; shorter texts skip the loop.
    for (std::size_t i = 2; i < text.size(); ++i)
    {
        if (IsLetter(text[i - 2]) && text[i - 1] == L':' && (text[i] == L'/' || text[i] == L'\\'))
        {
            return true;
        }
    }
    const std::wstring lowered = Core::Text::LowerCodePoints(text);
    for (std::wstring_view fragment : kLocalPathFragments)
    {
        if (lowered.find(fragment) != std::wstring::npos)
        {
            return true;
        }
    }
    return false;
}

// For areas and labels. Secret words are not tested here: a label such as "Password" stays
// readable, and BuildDiagnosticReportContent hides the value beside it.
std::wstring SanitizeReportStructuralText(std::wstring text)
{
    if (LooksLikeLocalPath(text))
    {
        return L"<redacted label>";
    }
    return Cut(WithoutControls(std::move(text)), 256);
}

// The tests see the full text before it is cut, so a secret word after character 4096 still hides
// everything. The secret test comes first; a text with both a secret word and a path becomes
// "<redacted>".
std::wstring OperationsService::SanitizeForReport(std::wstring text) const
{
    if (ContainsSensitiveToken(text))
    {
        return L"<redacted>";
    }
    if (LooksLikeLocalPath(text))
    {
        return L"<redacted path>";
    }
    return Cut(WithoutControls(std::move(text)), 4096);
}

// Builds the header and then one "[area] label: value" line per fact, in snapshot order, until a
// line or size limit is reached. The size limit counts wide characters, not UTF-8 bytes, so the
// written file can be larger.
std::wstring OperationsService::BuildDiagnosticReportContent(const OperationsSnapshot& snapshot,
                                                             bool healthSnapshot) const
{
    const std::size_t maximumLines = healthSnapshot ? 512 : 4096;
    const std::size_t maximumCharacters = healthSnapshot ? 262144 : 1048576;
    std::wstring text;
    text.reserve(65536);
    text += healthSnapshot ? L"OrvexStudio Health Snapshot\n" : L"OrvexStudio Diagnostic Report\n";
    text += L"GeneratedUtc: ";
    text += UtcNowText();
    text += L"\nRedaction: credentials, private values, local paths and URL secrets are not emitted.\n\n";
    bool shortened = false;
    std::size_t lines = 0;
    for (const OperationsFact& fact : snapshot.facts)
    {
        // Checked before a fact is added, so a snapshot with exactly the maximum number of facts
        // is not reported as shortened.
        if (lines == maximumLines)
        {
            shortened = true;
            break;
        }
        const std::wstring area = SanitizeReportStructuralText(fact.category);
        const std::wstring label = SanitizeReportStructuralText(fact.name);
        // The raw names are joined, not the sanitized ones, so cutting or replacing a label cannot
        // hide a word from the test. The space lets a phrase span both parts: category "Guest" and
        // name "Data" match "guest data".
        const std::wstring joined = fact.category + L" " + fact.name;
        bool sensitive = ContainsSensitiveToken(joined);
        if (!sensitive)
        {
            const std::wstring lowered = Core::Text::LowerCodePoints(joined);
            for (std::wstring_view phrase : kPrivatePhrases)
            {
                if (lowered.find(phrase) != std::wstring::npos)
                {
                    sensitive = true;
                    break;
                }
            }
        }
        const std::wstring value = sensitive ? std::wstring(L"<redacted>") : SanitizeForReport(fact.value);
        std::wstring line = L"[" + area + L"] " + label + L": " + value + L"\n";
        // The first line that would pass the limit ends the report, even if later ones are
        // shorter. The output therefore holds the first facts without gaps.
        if (text.size() + line.size() > maximumCharacters)
        {
            shortened = true;
            break;
        }
        text += line;
        ++lines;
    }
    // The note is added only if it fits too, since the character limit is firm. It does not count
    // towards the line limit.
    if (shortened && text.size() + kOmittedLine.size() <= maximumCharacters)
    {
        text += kOmittedLine;
    }
    return text;
}

// Formats as YYYY-MM-DDThh:mm:ssZ and drops the milliseconds. Padding only adds zeros: 7 with
// width 2 becomes "07", and a number that is already wider is left whole.
std::wstring UtcText(std::int64_t unixMilliseconds)
{
    const UtcDateTime time = UtcFromUnixMilliseconds(unixMilliseconds);
    const auto padded = [](std::int64_t value, std::size_t width)
    {
        std::wstring digits = std::to_wstring(value);
        if (digits.size() < width)
        {
            digits.insert(0, width - digits.size(), L'0');
        }
        return digits;
    };
    return padded(time.year, 4) + L"-" + padded(time.month, 2) + L"-" + padded(time.day, 2) + L"T" +
           padded(time.hour, 2) + L":" + padded(time.minute, 2) + L":" + padded(time.second, 2) + L"Z";
}

std::wstring UtcNowText()
{
    return UtcText(Platform::Foundation::UnixMillisecondsNow());
}

// Encodes the text, writes it to a temporary file beside the destination and then swaps that file
// in. Until the swap the destination keeps its old content, so a stop or an error before it costs
// nothing but the new text. Each exit after the temporary file is open and before the swap closes
// and removes it.
OperationsResult WriteWideTextFileAtomically(const std::filesystem::path& destination, std::wstring_view text,
                                             Core::Threading::StopToken stop) noexcept
{
    if (stop.StopRequested())
    {
        return WriterFailure(OperationsCode::Stopped, L"native.1236cbb5a133ce28");
    }
    try
    {
        // A bare file name has an empty parent path, for which there is no folder to create.
        if (!destination.parent_path().empty())
        {
            std::filesystem::create_directories(destination.parent_path());
        }
        std::string bytes;
        bytes.reserve(text.size());
        for (const wchar_t unit : text)
        {
            // The text is encoded completely before any file is opened, so a unit the encoder
            // refuses fails the call with nothing on disk to remove.
            if (!Core::Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), bytes))
            {
                return WriterFailure(OperationsCode::Failed, L"native.baf53f339f885060");
            }
        }
        // Every write has a temporary file of its own, created exclusively, so two
        // writers of one destination never share or truncate each other's file.
        static std::atomic<std::uint64_t> counter{0};
        // The suffix is added to the full destination path, which keeps the file in the same
        // folder; an atomic rename cannot cross file systems. For process 1234, the first write of
        // "report.txt" goes to "report.txt.1234-1.tmp".
        std::filesystem::path temporary = destination;
        temporary += "." + std::to_string(Platform::Foundation::CurrentProcessId()) + "-" +
                     std::to_string(counter.fetch_add(1, std::memory_order_relaxed) + 1) + ".tmp";
        const int descriptor =
            ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
        if (descriptor < 0)
        {
            return WriterFailure(OperationsCode::Failed, L"native.1eb4603538a192c4");
        }
        std::size_t written = 0;
        while (written < bytes.size())
        {
            const ssize_t step = ::write(descriptor, bytes.data() + written, bytes.size() - written);
            // An interrupted write is repeated and a short one continues at the new offset. Any
            // other error, or a write of zero bytes, leaves the loop so that it cannot spin; the
            // size comparison below then reports the failure.
            if (step < 0 && errno == EINTR)
            {
                continue;
            }
            if (step <= 0)
            {
                break;
            }
            written += static_cast<std::size_t>(step);
        }
        // Takes the error of removing the temporary file, so that a failed removal neither throws
        // nor replaces the real result.
        std::error_code ignored;
        // Tested before the size, so a stopped write is reported as Stopped even if it was also
        // incomplete.
        if (stop.StopRequested())
        {
            ::close(descriptor);
            std::filesystem::remove(temporary, ignored);
            return WriterFailure(OperationsCode::Stopped, L"native.OperationsService.a5360d07b66c");
        }
        if (written != bytes.size())
        {
            ::close(descriptor);
            std::filesystem::remove(temporary, ignored);
            return WriterFailure(OperationsCode::Failed, L"operations.write.incomplete");
        }
        ::close(descriptor);
        // Last chance to stop. After the replacement there is no further check, because the
        // destination then already has the new text.
        if (stop.StopRequested())
        {
            std::filesystem::remove(temporary, ignored);
            return WriterFailure(OperationsCode::Stopped, L"native.OperationsService.9f3ae1db7bf8");
        }
        if (!Platform::Foundation::ReplaceFileAtomically(temporary, destination).succeeded)
        {
            std::filesystem::remove(temporary, ignored);
            return WriterFailure(OperationsCode::Failed, L"native.73e5f0f747a10e19");
        }
        return OperationsResult::Ok();
    }
    catch (const std::exception&)
    {
        return WriterFailure(OperationsCode::Failed, L"native.9347da8013f562f6");
    }
    catch (...)
    {
        return WriterFailure(OperationsCode::Failed, L"native.OperationsService.e87e72df0aa4");
    }
}

// Uses the larger report limits and passes a default stop token, so a caller cannot cancel an
// export through this method.
OperationsResult OperationsService::ExportDiagnosticReport(const OperationsSnapshot& snapshot,
                                                           const std::filesystem::path& destination) const
{
    if (destination.empty())
    {
        return OperationsResult::Key(OperationsCode::InvalidArgument, L"native.6c5591b99941a860");
    }
    try
    {
        // The writer would create the folder as well, but doing it here first gives a folder that
        // cannot be created this method's own error key, before the report text is built.
        if (!destination.parent_path().empty())
        {
            std::filesystem::create_directories(destination.parent_path());
        }
        return WriteWideTextFileAtomically(destination, BuildDiagnosticReportContent(snapshot, false), {});
    }
    catch (const std::exception&)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.692611c468c6d80d");
    }
    catch (...)
    {
        return OperationsResult::Key(OperationsCode::Failed, L"native.OperationsService.d6d1ff34fb4f");
    }
}

} // namespace Orvex::Native::Runtime::Ops
