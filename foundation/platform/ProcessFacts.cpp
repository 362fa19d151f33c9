/*
 * Answers questions about the running process and its Linux host from /proc, os-release,
 * environment variables and POSIX calls, and sets the niceness of the process's threads. The
 * file-based queries share one path: ReadWholeFile loads a document into a string, a small parser
 * cuts the wanted field out of it, and the number or converted text goes into the result. No
 * mutable state survives a call, so the functions need no particular order. An unreadable or
 * malformed source shows up as an empty value, an unset availability flag or an errno, while
 * damaged language preferences raise an exception.
 */
#include "foundation/platform/ProcessFacts.h"

#include "foundation/text/TextEncoding.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{
namespace
{

namespace Text = Orvex::Native::Core::Text;

// Shared by both throws in AppendLanguage, so an overlong entry and an invalid one look the same
// to the caller.
constexpr const char* kLanguagesUnavailable = "Application language preferences are unavailable.";

// Reads a (pseudo-)file completely, up to `limit` bytes. /proc files report a size of
// 0, so this reads until end of file instead of trusting the size.
bool ReadWholeFile(const char* path, std::string& out, std::size_t limit) noexcept
{
    // Callers reuse one string for several files, so old content has to go before anything can
    // fail.
    out.clear();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    bool ok = true;
    try
    {
        char buffer[4096];
        for (;;)
        {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0)
            {
                // A signal interrupted the read before it delivered data. That is no error of the
                // file, so the read is repeated.
                if (errno == EINTR)
                {
                    continue;
                }
                ok = false;
                break;
            }
            if (got == 0)
            {
                break;
            }
            // Checked before appending, so the string never grows past the limit. A file of
            // exactly `limit` bytes is accepted; one byte more fails the whole read instead of
            // returning a truncated document.
            if (out.size() + static_cast<std::size_t>(got) > limit)
            {
                ok = false;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }
    catch (...)
    {
        // Appending can run out of memory. Catching it here keeps the exception inside this
        // noexcept function and lets control reach the close below.
        ok = false;
    }
    ::close(fd);
    // Drops what was read before the failure, so that no caller can parse half a document.
    if (!ok)
    {
        out.clear();
    }
    return ok;
}

// Accepts decimal digits only, over the entire text: "12" gives 12, while "", "-1", "12 " and
// "12x" fail, as does a number above 64 bits. The value is meaningful only when the result is
// true, since "12x" stores 12 before it is rejected.
bool ParseUnsigned(std::string_view text, std::uint64_t& value) noexcept
{
    value = 0;
    if (text.empty())
    {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Returns a narrower view of the caller's characters and copies nothing, so the result lives only
// as long as the original text.
std::string_view TrimSpaces(std::string_view text) noexcept
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    {
        text.remove_suffix(1);
    }
    return text;
}

// Finds "Key:   1234 kB" in a /proc status-style document and returns the bytes.
bool FindKilobyteField(std::string_view document, std::string_view key, std::uint64_t& bytes) noexcept
{
    // The output is 0 after every failure. QueryMemoryUsage relies on this when it ignores the
    // result for VmSwap.
    bytes = 0;
    std::size_t lineStart = 0;
    while (lineStart < document.size())
    {
        std::size_t lineEnd = document.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
        {
            lineEnd = document.size();
        }
        const std::string_view line = document.substr(lineStart, lineEnd - lineStart);
        // Advanced before the line is examined, so `continue` moves on to the next line. After a
        // last line without a newline it lies past the end, which stops the loop.
        lineStart = lineEnd + 1;
        // The colon must follow the key directly, so "Inactive" does not match "Inactive(anon):"
        // and "Swap" does not match "SwapPss:". The length test comes first because it keeps the
        // index of the colon in range.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ':')
        {
            continue;
        }
        std::string_view rest = TrimSpaces(line.substr(key.size() + 1));
        std::uint64_t multiplier = 1;
        // Strips the unit and remembers its factor: "1234 kB" becomes 1234 with multiplier 1024,
        // giving 1263616 bytes. A number without a unit is taken as it stands.
        if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "kB")
        {
            multiplier = 1024;
            rest = TrimSpaces(rest.substr(0, rest.size() - 2));
        }
        std::uint64_t value = 0;
        // Dividing the maximum tests for overflow without causing it. The first line with the key
        // decides; if its value is malformed, later lines are not tried.
        if (!ParseUnsigned(rest, value) || value > UINT64_MAX / multiplier)
        {
            return false;
        }
        bytes = value * multiplier;
        return true;
    }
    return false;
}

// The value of KEY=value in an os-release document, without its quotes.
std::optional<std::string> FindOsReleaseValue(std::string_view document, std::string_view key)
{
    std::size_t lineStart = 0;
    while (lineStart < document.size())
    {
        std::size_t lineEnd = document.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
        {
            lineEnd = document.size();
        }
        std::string_view line = TrimSpaces(document.substr(lineStart, lineEnd - lineStart));
        lineStart = lineEnd + 1;
        // Requiring '=' right after the key keeps keys with a common beginning apart: a search for
        // "VERSION" passes over "VERSION_ID=12".
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
        {
            continue;
        }
        std::string_view value = line.substr(key.size() + 1);
        // At least two characters are needed, or a lone quote would count as both the opening and
        // the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        {
            value = value.substr(1, value.size() - 2);
        }
        std::string result;
        result.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index)
        {
            // Double-quoted values may escape characters with a backslash.
            if (value[index] == '\\' && index + 1 < value.size())
            {
                // Skips the backslash so that only the character after it is copied. A backslash
                // at the very end has nothing to escape and is kept.
                ++index;
            }
            result.push_back(value[index]);
        }
        return result;
    }
    return std::nullopt;
}

// "de_DE.UTF-8" -> "de-DE"; "sr_RS@latin" -> "sr-Latn-RS"; "C" and "POSIX" -> "".
std::string LocaleNameToLanguageTag(std::string_view locale)
{
    std::string_view modifier;
    // The modifier is cut off before the codeset because it comes last: "sr_RS.UTF-8@latin" splits
    // into "latin" and "sr_RS.UTF-8". Cutting at the dot first would lose the modifier.
    if (const std::size_t at = locale.find('@'); at != std::string_view::npos)
    {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const std::size_t dot = locale.find('.'); dot != std::string_view::npos)
    {
        locale = locale.substr(0, dot);
    }
    if (locale.empty() || locale == "C" || locale == "POSIX")
    {
        return {};
    }
    std::string_view language = locale;
    std::string_view region;
    if (const std::size_t underscore = locale.find('_'); underscore != std::string_view::npos)
    {
        language = locale.substr(0, underscore);
        region = locale.substr(underscore + 1);
    }
    std::string tag(language);
    // In a language tag the script stands between language and region, so it is added before the
    // region. Other modifiers, such as "euro", are dropped.
    if (modifier == "latin")
    {
        tag += "-Latn";
    }
    else if (modifier == "cyrillic")
    {
        tag += "-Cyrl";
    }
    if (!region.empty())
    {
        tag += '-';
        tag += region;
    }
    for (char& ch : tag)
    {
        if (ch == '_')
        {
            ch = '-';
        }
    }
    return tag;
}

// Adds the locale's tag unless the list already holds it, so the first mention fixes its rank.
// LANGUAGE "de_DE:en_US" followed by LANG "de_DE.UTF-8" gives "de-DE", "en-US".
void AppendLanguage(std::string_view locale, std::vector<std::wstring>& languages)
{
    // The interface language list was read through 256-byte entries; anything longer
    // is not a language and means the preferences are damaged.
    if (locale.size() > 255)
    {
        throw std::runtime_error(kLanguagesUnavailable);
    }
    const std::string tag = LocaleNameToLanguageTag(locale);
    if (tag.empty())
    {
        return;
    }
    std::wstring wide;
    if (!Text::TryUtf8ToWide(tag, wide))
    {
        throw std::runtime_error(kLanguagesUnavailable);
    }
    // Compares finished tags rather than locale names, so spellings that differ only in the
    // codeset count as one language.
    for (const std::wstring& known : languages)
    {
        if (known == wide)
        {
            return;
        }
    }
    languages.push_back(std::move(wide));
}

// A larger niceness means less processor time, so the numbers fall as the priority rises.
int NiceValueOf(ProcessPriority priority) noexcept
{
    switch (priority)
    {
    case ProcessPriority::Idle:
        return 19;
    case ProcessPriority::BelowNormal:
        return 10;
    case ProcessPriority::Normal:
        return 0;
    case ProcessPriority::AboveNormal:
        return -5;
    case ProcessPriority::High:
        return -10;
    }
    return 0;
}

std::uint64_t TimespecNanoseconds(const timespec& value) noexcept
{
    return static_cast<std::uint64_t>(value.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(value.tv_nsec);
}

} // namespace

std::string_view CurrentOperatingSystemId() noexcept
{
    return "linux";
}

std::string_view CurrentOperatingSystemDisplayName() noexcept
{
    return "Linux";
}

std::optional<std::string> QueryOperatingSystemVersion()
{
    std::string document;
    // os-release(5): /etc/os-release takes precedence over the vendor copy.
    if (!ReadWholeFile("/etc/os-release", document, 64 * 1024) &&
        !ReadWholeFile("/usr/lib/os-release", document, 64 * 1024))
    {
        return std::nullopt;
    }
    // The vendor copy replaces the first file only when that one cannot be read. A readable
    // /etc/os-release without VERSION_ID yields no version.
    std::optional<std::string> version = FindOsReleaseValue(document, "VERSION_ID");
    if (!version || version->empty() || version->size() > 127)
    {
        return std::nullopt;
    }
    return version;
}

std::wstring ProductionDistributionChannelName()
{
    return L"Linux application package";
}

std::wstring ProductionUpdateStatusText()
{
    return L"Updates are managed by the installed Linux application package.";
}

std::vector<std::wstring> PreferredUILanguages()
{
    std::vector<std::wstring> languages;
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr)
    {
        std::string_view rest(list);
        while (!rest.empty())
        {
            // Without a colon the position is npos, and the substring below takes all that
            // remains. Empty entries, as in "de::en", produce no tag and are skipped.
            const std::size_t colon = rest.find(':');
            AppendLanguage(rest.substr(0, colon), languages);
            if (colon == std::string_view::npos)
            {
                break;
            }
            rest.remove_prefix(colon + 1);
        }
    }
    // The messages locale is the first of these that is set and not empty.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
        {
            // The first variable that is set decides even when it adds nothing: with LC_ALL set to
            // "C", LANG is not consulted.
            AppendLanguage(value, languages);
            break;
        }
    }
    return languages;
}

std::wstring ResolveLocalHostName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer) != 0)
    {
        return {};
    }
    // A name that was cut to fit may lack its terminator, and the view built below searches for
    // one to find its length.
    buffer[sizeof buffer - 1] = '\0';
    std::wstring name;
    if (!Text::TryUtf8ToWide(std::string_view(buffer), name))
    {
        return {};
    }
    return name;
}

std::vector<std::wstring> CurrentProcessArguments()
{
    std::string commandLine;
    if (!ReadWholeFile("/proc/self/cmdline", commandLine, 64 * 1024 * 1024) || commandLine.empty())
    {
        return {};
    }
    // Arguments are separated and terminated by NUL bytes.
    if (commandLine.back() == '\0')
    {
        // Removes one terminator only. "a", NUL, NUL is a program name followed by an empty
        // argument; after this step the splitting loop still yields both "a" and "".
        commandLine.pop_back();
    }
    std::vector<std::wstring> arguments;
    std::string_view rest(commandLine);
    for (;;)
    {
        const std::size_t end = rest.find('\0');
        std::wstring wide;
        if (!Text::TryUtf8ToWide(rest.substr(0, end), wide))
        {
            // One unconvertible argument discards the whole list, since leaving it out would shift
            // the positions of those after it.
            return {};
        }
        arguments.push_back(std::move(wide));
        if (end == std::string_view::npos)
        {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return arguments;
}

// Aborting raises SIGABRT and runs neither destructors nor exit handlers, so buffered data is not
// flushed.
void FailFast() noexcept
{
    std::abort();
}

bool IsProcessRunning(std::uint32_t processId) noexcept
{
    const auto pid = static_cast<std::int32_t>(processId);
    // kill gives 0 and negative ids a different meaning, namely process groups or all reachable
    // processes. 0xFFFFFFFF would turn into -1 and has to be stopped here.
    if (pid < 1)
    {
        return false;
    }
    errno = 0;
    // Signal 0 delivers nothing and only performs the existence and permission checks. EPERM
    // therefore proves that the process exists, and a terminated process its parent has not yet
    // reaped also counts.
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
    {
        return true;
    }
    return errno == EPERM;
}

// The process half and the system half are gathered independently, and each sets its flag only
// once all of its figures are known. A failure in one leaves the other usable.
MemoryUsage QueryMemoryUsage() noexcept
{
    MemoryUsage usage;
    std::string document;

    std::uint64_t resident = 0;
    std::uint64_t footprint = 0;
    if (ReadWholeFile("/proc/self/status", document, 1024 * 1024) && FindKilobyteField(document, "VmRSS", resident))
    {
        std::string rollup;
        std::uint64_t privateDirty = 0;
        std::uint64_t swapped = 0;
        bool haveFootprint = false;
        // Both fields must be found for this branch; if either is missing, the estimate from the
        // status document is used instead.
        if (ReadWholeFile("/proc/self/smaps_rollup", rollup, 1024 * 1024) &&
            FindKilobyteField(rollup, "Private_Dirty", privateDirty) && FindKilobyteField(rollup, "Swap", swapped))
        {
            footprint = privateDirty + swapped;
            haveFootprint = true;
        }
        else
        {
            // Kernels without smaps_rollup: anonymous resident memory plus swap.
            std::uint64_t anonymous = 0;
            if (FindKilobyteField(document, "RssAnon", anonymous))
            {
                // The result is ignored on purpose: without a VmSwap line the swapped amount is 0
                // and the anonymous memory alone forms the footprint.
                FindKilobyteField(document, "VmSwap", swapped);
                footprint = anonymous + swapped;
                haveFootprint = true;
            }
        }
        if (haveFootprint)
        {
            usage.processAvailable = true;
            usage.processFootprintBytes = footprint;
            usage.processResidentBytes = resident;
        }
    }

    std::uint64_t total = 0;
    // A total of 0 counts as unavailable, so callers may divide by the physical size whenever
    // systemAvailable is set.
    if (ReadWholeFile("/proc/meminfo", document, 1024 * 1024) && FindKilobyteField(document, "MemTotal", total) &&
        total != 0)
    {
        std::uint64_t available = 0;
        bool haveAvailable = FindKilobyteField(document, "MemAvailable", available);
        // Kernels without MemAvailable get an approximation from free and inactive pages: 1000 kB
        // free and 500 kB inactive give 1536000 bytes.
        if (!haveAvailable)
        {
            std::uint64_t free = 0;
            std::uint64_t inactive = 0;
            haveAvailable =
                FindKilobyteField(document, "MemFree", free) && FindKilobyteField(document, "Inactive", inactive);
            available = free + inactive;
        }
        if (haveAvailable)
        {
            usage.systemAvailable = true;
            usage.physicalMemoryBytes = total;
            usage.availableMemoryBytes = available;
        }
    }
    return usage;
}

ProcessCpuUsage QueryProcessCpuUsage() noexcept
{
    ProcessCpuUsage usage;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Set before any step that can return early, so the count is valid even when the times are not
    // available. sysconf reports failure as -1, which becomes 1.
    usage.logicalProcessorCount = processors > 0 ? static_cast<std::uint32_t>(processors) : 1u;

    rusage resources{};
    if (::getrusage(RUSAGE_SELF, &resources) != 0)
    {
        return usage;
    }
    const auto toNanoseconds = [](const timeval& value)
    {
        return static_cast<std::uint64_t>(value.tv_sec) * 1'000'000'000ull +
               static_cast<std::uint64_t>(value.tv_usec) * 1'000ull;
    };
    const std::uint64_t cpuTime = toNanoseconds(resources.ru_utime) + toNanoseconds(resources.ru_stime);

    // Field 22 of /proc/self/stat is the start time in clock ticks since boot, on the
    // clock that keeps counting through suspend.
    std::string stat;
    if (!ReadWholeFile("/proc/self/stat", stat, 64 * 1024))
    {
        return usage;
    }
    // The command name (field 2) is parenthesised and may hold spaces and parentheses.
    const std::size_t commandEnd = stat.rfind(')');
    // Fields after the name contain no parenthesis, so the last one in the text closes the name:
    // in "7 (a) b) S 1" the name is "a) b" and field 3 is "S".
    if (commandEnd == std::string::npos)
    {
        return usage;
    }
    std::string_view rest = std::string_view(stat).substr(commandEnd + 1);
    std::string_view startField;
    // Counting starts at 3 because the id and the name lie before the cut. Each pass skips the
    // leading spaces and then one field, until the 22nd is taken.
    for (int field = 3; field <= 22; ++field)
    {
        while (!rest.empty() && rest.front() == ' ')
        {
            rest.remove_prefix(1);
        }
        const std::size_t end = rest.find(' ');
        if (field == 22)
        {
            startField = rest.substr(0, end);
            break;
        }
        // The line ended before field 22, so there is no start time to work with.
        if (end == std::string_view::npos)
        {
            return usage;
        }
        rest.remove_prefix(end);
    }
    std::uint64_t startTicks = 0;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ParseUnsigned(TrimSpaces(startField), startTicks) || ticksPerSecond <= 0)
    {
        return usage;
    }
    const auto ticks = static_cast<std::uint64_t>(ticksPerSecond);
    // Whole seconds and the remaining ticks are converted separately, because multiplying the full
    // tick count by a billion could overflow on a long uptime. At 100 ticks per second, 12345
    // ticks become 123 s plus 45 ticks, or 123450000000 ns.
    const std::uint64_t startNanoseconds =
        startTicks / ticks * 1'000'000'000ull + (startTicks % ticks) * 1'000'000'000ull / ticks;

    timespec now{};
    // The start time counts from boot including suspend, so the current time has to come from the
    // same clock for the difference to make sense.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
    {
        return usage;
    }
    const std::uint64_t nowNanoseconds = TimespecNanoseconds(now);
    // Prevents the unsigned subtraction from wrapping and guarantees a non-zero elapsed time, so
    // an average load can be computed whenever `available` is set.
    if (startNanoseconds >= nowNanoseconds)
    {
        return usage;
    }
    usage.available = true;
    usage.cpuTimeNanoseconds = cpuTime;
    usage.elapsedNanoseconds = nowNanoseconds - startNanoseconds;
    return usage;
}

OperationResult ApplyCurrentProcessPriority(ProcessPriority priority) noexcept
{
    const int nice = NiceValueOf(priority);
    // Niceness belongs to each thread here, so every running thread gets it; threads
    // started afterwards inherit it from their creator.
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
    {
        errno = 0;
        if (::setpriority(PRIO_PROCESS, 0, nice) != 0)
        {
            return FailedResult(static_cast<std::uint32_t>(errno));
        }
        return SucceededResult();
    }
    std::uint32_t firstError = 0;
    while (const dirent* entry = ::readdir(tasks))
    {
        std::uint64_t threadId = 0;
        // This also filters out the "." and ".." entries. Thread ids are positive signed 32-bit
        // numbers, hence the upper bound.
        if (!ParseUnsigned(entry->d_name, threadId) || threadId == 0 || threadId > INT32_MAX)
        {
            continue;
        }
        // A failing thread does not end the loop; the remaining ones are still tried and the first
        // error is kept for the result. A failed result can therefore mean that some threads
        // already have the new niceness.
        errno = 0;
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) != 0)
        {
            // A thread that ended after the listing is no failure.
            if (errno != ESRCH && firstError == 0)
            {
                firstError = static_cast<std::uint32_t>(errno);
            }
        }
    }
    ::closedir(tasks);
    if (firstError != 0)
    {
        return FailedResult(firstError);
    }
    return SucceededResult();
}

// The parameter is wider than errno, so a status from elsewhere that is negative or large compares
// unequal instead of being cut down to a matching value.
bool IsResourceCapacityNativeError(std::int64_t nativeError) noexcept
{
    return nativeError == ENOMEM || nativeError == ENFILE || nativeError == EMFILE || nativeError == EAGAIN;
}

} // namespace Orvex::Platform::Foundation
