#pragma once

// How much memory the engine uses against the information limit the user set (a fixed
// size, a share of the installed memory, or both): a level, a severity and five
// sentences for the snapshots. Information only: nothing is freed or refused.

#include "runtime/ops/OperationsResult.h"

#include <cstdint>
#include <string>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime::Ops
{

struct MemoryPolicy
{
    // When true, evaluation uses the built-in policy (the defaults below).
    bool useDefaultPolicy = true;
    // 0 means none.
    std::uint64_t fixedLimitBytes = 5368709120ULL;
    // 0 means none.
    std::uint32_t percentOfSystemMemory = 10;
    std::uint32_t warningPercent = 75;
    std::uint32_t pressurePercent = 90;
    std::uint32_t criticalPercent = 100;
};

struct MemoryUsageSample
{
    bool processMemoryAvailable = false;
    bool systemMemoryAvailable = false;
    std::uint64_t processFootprintBytes = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t physicalMemoryBytes = 0;
    std::uint64_t availableMemoryBytes = 0;
};

enum class MemoryPolicyLevel : std::uint32_t
{
    Unavailable = 0,
    Normal = 1,
    Warning = 2,
    HighUse = 3,
    Critical = 4,
};

struct MemoryPolicySnapshot
{
    MemoryPolicy policy;
    MemoryPolicyLevel level = MemoryPolicyLevel::Unavailable;
    OperationsSeverity severity = OperationsSeverity::Attention;
    bool usageEvaluated = false;
    bool informationComplete = false;
    bool processMemoryAvailable = false;
    bool systemMemoryAvailable = false;
    std::uint64_t processFootprintBytes = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t physicalMemoryBytes = 0;
    std::uint64_t availableMemoryBytes = 0;
    std::uint64_t limitBytes = 0;
    std::uint32_t usageBasisPoints = 0;
    std::wstring summary;
    std::wstring usageText;
    std::wstring limitText;
    std::wstring workingMemoryText;
    std::wstring availableMemoryText;
};

// The saved memory settings as read from the core session, before the numbers are
// checked ("memory.fixedLimitGigabytes" and the four percentages as Int64 values).
struct SavedMemorySettings
{
    bool useDefaultPolicy = true;
    std::int64_t fixedLimitGigabytes = 5;
    std::int64_t percentOfSystemMemory = 10;
    std::int64_t warningPercent = 75;
    std::int64_t pressurePercent = 90;
    std::int64_t criticalPercent = 100;
};

// Checks the ranges of the saved numbers and stores them into `policy` (the fixed
// limit in bytes), then validates the result. Out of range leaves the numbers of
// `policy` as they were.
OperationsResult ApplySavedMemorySettings(const SavedMemorySettings& saved, MemoryPolicy& policy);

// Reads the six "memory.*" settings and applies them as above. A failed read answers
// code 8 with the core session's message; the caller passes a default record.
OperationsResult ReadMemoryPolicyFromCore(const Core::CoreSession& core, MemoryPolicy& policy);

// 1 MB = 1,048,576 bytes, rounded up below 1 GB ("1024 MB"); from 1 GB on, one
// rounded decimal ("1.0 GB").
std::wstring FormatMemoryBytes(std::uint64_t bytes);

} // namespace Orvex::Native::Runtime::Ops
