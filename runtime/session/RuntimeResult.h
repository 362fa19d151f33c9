#pragma once

// The outcome of a runtime service: what the exported boundary turns into a status
// record. Texts are what the user may see: they pass the runtime's wording filter
// when the result is built.

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Runtime
{

enum class RuntimeCode : std::uint32_t
{
    Success = 0,
    InvalidArgument = 1,
    NestedRecordSize = 2,
    Conflict = 3,
    NotFound = 4,
    StaleHandle = 5,
    TimedOut = 6,
    Closing = 7,
    Failed = 8,
    Unavailable = 9,
};

enum class ErrorCategory : std::uint32_t
{
    None = 0,
    InvalidRequest = 1,
    Contract = 2,
    Lifecycle = 3,
    PlatformPermission = 14,
    // Also "derive the category from the code" when passed to MakeResult.
    Unclassified = 255,
};

enum class ErrorSeverity : std::uint32_t
{
    Information = 1,
    Warning = 2,
    Error = 3,
    Fatal = 4,
};

enum class ErrorRecoverability : std::uint32_t
{
    None = 0,
    RetryLater = 1,
    AbandonOperation = 2,
    Recoverable = 3,
    RestartRequired = 4,
    Fatal = 5,
};

// Passing this category asks MakeResult to derive it from the code.
inline constexpr ErrorCategory DeriveCategory = ErrorCategory::Unclassified;

struct RuntimeResult
{
    RuntimeCode code = RuntimeCode::Success;
    ErrorCategory category = ErrorCategory::None;
    ErrorSeverity severity = ErrorSeverity::Information;
    ErrorRecoverability recoverability = ErrorRecoverability::None;
    // All empty for a bare success (RuntimeOk); "Orvex" at least otherwise.
    std::wstring component;
    std::wstring operation;
    std::wstring message;

    bool Succeeded() const noexcept { return code == RuntimeCode::Success; }
    bool Failed() const noexcept { return code != RuntimeCode::Success; }
};

// A success without any text.
inline RuntimeResult RuntimeOk() noexcept
{
    return RuntimeResult{};
}

// Builds a result: the category derived from the code when DeriveCategory is given;
// a success is information without recoverability; a failure keeps the severity and
// takes the recoverability given, or when that is None, "recoverable" for time-outs
// and closing and "abandon the operation" otherwise. Component (default "Orvex"),
// operation and message pass the user-visible wording filter.
RuntimeResult MakeResult(RuntimeCode code, std::wstring message, ErrorCategory category = DeriveCategory,
                         ErrorSeverity severity = ErrorSeverity::Error,
                         ErrorRecoverability recoverability = ErrorRecoverability::AbandonOperation,
                         std::wstring component = {}, std::wstring operation = {});

// "Request could not be completed." or "The operation could not be completed." in
// place of a text that would show technical wording to the user; any other text
// unchanged.
std::wstring SanitizeUserVisibleRuntimeText(std::wstring text);

} // namespace Orvex::Native::Runtime
