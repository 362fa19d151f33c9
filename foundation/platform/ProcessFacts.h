#pragma once

#include "foundation/platform/OperationResult.h"
// Calendars, secure randomness, secure erasure, the environment, IP address kinds and
// the feature flags have headers of their own; these includes keep older users
// compiling until they name the header they need.
#include "foundation/network/IpAddressKind.h"
#include "foundation/platform/EnvironmentFacts.h"
#include "foundation/platform/PlatformFeatures.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/platform/TimeFacts.h"
#include "foundation/security/SecureErase.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small, stateless questions and actions about the operating system and the running
// process: identity texts, interface languages, host name, arguments, memory and
// processor use and scheduling priority. Everything may be called from any thread.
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

} // namespace Orvex::Platform::Foundation
