#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small, stateless questions and actions about the operating system and the running
// process: identity texts, interface languages, host name, arguments, memory and
// processor use, scheduling priority, calendars, secure randomness and erasure, the
// environment and IP address classification. Everything may be called from any thread;
// only SetProcessEnvironmentVariable changes process-wide state (see there).
namespace Orvex::Platform::Foundation
{

// ---- Identity and texts -------------------------------------------------------------

// "linux" and "Linux".
std::string_view CurrentOperatingSystemId() noexcept;
std::string_view CurrentOperatingSystemDisplayName() noexcept;

// The distribution's version (VERSION_ID of os-release, for example "12"); absent when
// it cannot be read or is empty or longer than 127 bytes.
std::optional<std::string> QueryOperatingSystemVersion();

// How this build is delivered and who updates it (shown by the operations snapshot).
std::wstring ProductionDistributionChannelName();
std::wstring ProductionUpdateStatusText();

// The user's interface languages as language tags ("de-DE"), most preferred first,
// from the locale environment (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG). The C/POSIX
// locale contributes nothing, so the list may be empty. Throws std::runtime_error with
// "Application language preferences are unavailable." when an entry is longer than 255
// bytes or not valid UTF-8.
std::vector<std::wstring> PreferredUILanguages();

// The host name; empty when it cannot be read, is empty or is not valid UTF-8.
std::wstring ResolveLocalHostName();

// ---- Process ------------------------------------------------------------------------

// The process's own argument vector, program first. Empty when it cannot be read or
// any entry is not valid UTF-8.
std::vector<std::wstring> CurrentProcessArguments();

// Ends the process at once.
[[noreturn]] void FailFast() noexcept;

// True when the process exists, also when it belongs to another user. False for ids
// that are not positive as signed 32-bit numbers.
bool IsProcessRunning(std::uint32_t processId) noexcept;

struct MemoryUsage
{
    bool processAvailable = false;
    bool systemAvailable = false;
    // Private dirty memory of the process plus what of it was swapped out.
    std::uint64_t processFootprintBytes = 0;
    std::uint64_t processResidentBytes = 0;
    std::uint64_t physicalMemoryBytes = 0;
    std::uint64_t availableMemoryBytes = 0;
};

MemoryUsage QueryMemoryUsage() noexcept;

struct ProcessCpuUsage
{
    bool available = false;
    // User plus system time of the whole process.
    std::uint64_t cpuTimeNanoseconds = 0;
    // Wall time since the process started.
    std::uint64_t elapsedNanoseconds = 0;
    // At least 1. Average load = cpu time / (elapsed x processors).
    std::uint32_t logicalProcessorCount = 1;
};

ProcessCpuUsage QueryProcessCpuUsage() noexcept;

enum class ProcessPriority : std::int32_t
{
    Idle = 1,
    BelowNormal = 2,
    Normal = 3,
    AboveNormal = 4,
    High = 5,
};

// Sets the scheduling niceness of every thread of the process (Idle 19, BelowNormal 10,
// Normal 0, AboveNormal -5, High -10; values outside 1..5 give 0). Threads started
// later inherit it. Raising the priority needs the privilege to do so.
OperationResult ApplyCurrentProcessPriority(ProcessPriority priority) noexcept;

// True exactly for the errno values that mean the system ran out of a resource
// (ENOMEM, ENFILE, EMFILE, EAGAIN).
bool IsResourceCapacityNativeError(std::int64_t nativeError) noexcept;

// ---- Calendars ----------------------------------------------------------------------

// A civil date and time. A failed conversion leaves all fields 0.
struct LocalCalendarTime
{
    std::int32_t year = 0;    // full year, e.g. 2026
    std::int32_t month = 0;   // 1-12
    std::int32_t day = 0;     // 1-31
    std::int32_t hour = 0;    // 0-23
    std::int32_t minute = 0;  // 0-59
    std::int32_t second = 0;  // 0-59
    std::int32_t weekday = 0; // 0 = Sunday ... 6 = Saturday
};

// Now, in the system's local time zone.
bool TryGetLocalCalendarTime(LocalCalendarTime& out) noexcept;
// `seconds` since the Unix epoch in the local time zone; false for values that are
// negative as signed 64-bit numbers.
bool TryGetLocalCalendarTimeFromUnixSeconds(std::uint64_t seconds, LocalCalendarTime& out) noexcept;
// Reads year..second as UTC (weekday ignored; out-of-range fields roll over as with
// timegm). True, with `seconds` set, only when the result is not negative.
bool TryGetUnixSecondsFromUtcCalendar(const LocalCalendarTime& calendar, std::uint64_t& seconds) noexcept;
// Now, in a named zone: "", "local", "system" and "system local" are the system zone;
// "utc" and "coordinated universal time" are offset 0; anything else is looked up as
// a zone id (case-sensitive) or a common abbreviation. Unknown or malformed names
// (path-like text, "..") give false.
bool TryGetCurrentCalendarTime(std::wstring_view timeZoneName, LocalCalendarTime& out) noexcept;

// ---- Secrets and randomness ---------------------------------------------------------

// Fills `bytes` from the kernel's secure random source. An empty span succeeds.
OperationResult FillSecureRandom(std::span<std::uint8_t> bytes) noexcept;
OperationResult FillSecureRandom(std::span<std::byte> bytes) noexcept;

// Overwrites every byte with 0 through stores the compiler may not remove, also when
// the memory is freed right after.
void SecureErase(std::span<std::uint8_t> bytes) noexcept;
void SecureErase(std::span<std::byte> bytes) noexcept;

// ---- Environment --------------------------------------------------------------------

// Absent for an empty name, a name with "=" or a character outside 1..127, an unset
// variable, or a value that is not valid UTF-8.
std::optional<std::wstring> ReadEnvironmentVariable(std::wstring_view name);

// Sets (overwrites) a variable of this process. EINVAL for an empty name, a name with
// "=", or text that is not valid Unicode. The environment is shared by all threads and
// not synchronised: set variables during start-up or before loading the module that
// reads them, not while other threads read the environment.
OperationResult SetProcessEnvironmentVariable(std::wstring_view name, std::wstring_view value);

// Expands a leading "~" (alone or before "/") to HOME, and $NAME and ${NAME} to the
// variables' values; references to unset variables stay as written. Values are
// inserted once and not scanned again.
std::wstring ExpandEnvironmentVariables(std::wstring_view text);

enum class IpAddressKind : std::int32_t
{
    None = 0,
    IPv4 = 1,
    IPv6 = 2,
};

// The kind of a numeric IP address text; None for empty text, host names and text
// with non-ASCII characters.
IpAddressKind ClassifyIpAddress(std::wstring_view text) noexcept;

} // namespace Orvex::Platform::Foundation

namespace Orvex::Platform::Features
{

// Capability flags handed unchanged to the host, in this order.
struct PlatformFeatureCatalog
{
    // The application's windows can be excluded from screen capture.
    bool windowCaptureExclusion = false;
    // The system's audio ducking can be configured.
    bool systemAudioDucking = false;
    // Flags whose meaning the host defines.
    bool flag3 = false;
    bool flag4 = false;
    bool flag5 = false;
};

// Constant on this platform: every flag clear.
PlatformFeatureCatalog QueryPlatformFeatureCatalog() noexcept;

} // namespace Orvex::Platform::Features
