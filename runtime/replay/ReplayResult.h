#pragma once

// The outcome of every replay operation: a failure kind, the English user text and
// its localization key. Technical wording never reaches the user text.

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Replay
{

enum class ReplayErrorCode : std::uint32_t
{
    Ok = 0,
    InvalidArgument = 1,
    InvalidState = 2,
    NotFound = 3,
    AlreadyExists = 4,
    StorageFailure = 5,
    OperationFailed = 6,
    Unsupported = 7,
    Cancelled = 8,
};

struct ReplayResult
{
    ReplayErrorCode code = ReplayErrorCode::Ok;
    std::wstring message;
    std::wstring detail;
    std::uint32_t native_error = 0;
    std::wstring message_key;

    bool Succeeded() const noexcept { return code == ReplayErrorCode::Ok; }
    bool Failed() const noexcept { return code != ReplayErrorCode::Ok; }
};

// The sentence that stands in for a message with technical wording, and its key.
inline constexpr std::wstring_view kReplayGenericMessage = L"Replay could not complete the operation.";
inline constexpr std::wstring_view kReplayGenericMessageKey = L"status.f03aff9605681768";

ReplayResult OkReplayResult();

// A result with `code` and `message`: a message with technical wording becomes the
// generic sentence (with its key); "Native "/"native " words are dropped and
// "atomically committed/replaced" read "saved". `detail` and `native_error` are
// accepted and dropped.
ReplayResult MakeReplayResult(ReplayErrorCode code, std::wstring message, std::wstring detail = {},
                              std::uint32_t native_error = 0);

// A result whose message is the English text of `key` (kept as `message_key` while
// the text is unchanged by the wording rule). `detail` and `native_error` are dropped.
ReplayResult MakeLocalizedReplayResult(ReplayErrorCode code, std::wstring_view key, std::wstring detail = {},
                                       std::uint32_t native_error = 0);

} // namespace Orvex::Native::Replay
