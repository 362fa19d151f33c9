#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of every motion operation: a code, an English user message and the
// localization key of that message. Motion operations throw nothing for bad input;
// they answer one of these.
namespace Orvex::Native::Motion
{

enum class MotionErrorCode : std::uint32_t
{
    Ok = 0,
    // The request cannot be carried out as given (missing ids, values out of range,
    // wrong state).
    InvalidArgument = 1,
    // A file, folder, library, cache or package could not be read or written.
    StorageFailure = 2,
    // Stored content is malformed or incomplete.
    CorruptData = 3,
    // Content is readable but invalid or unsupported.
    UnsupportedContent = 4,
    // A platform facility failed.
    Unavailable = 5,
};

struct MotionResult
{
    MotionErrorCode Code = MotionErrorCode::Ok;
    // Empty on success.
    std::wstring Message;
    // Left empty by the builders below.
    std::wstring Detail;
    std::uint32_t NativeErrorCode = 0;
    // The key of Message; the generic sentence's key when that replaced the message;
    // empty when the message has no key.
    std::wstring MessageKey;

    bool Failed() const noexcept { return Code != MotionErrorCode::Ok; }
};

// The sentence that stands in for a message naming technical details, and its key.
inline constexpr std::wstring_view kMotionGenericFailureMessage = L"Motion operation could not be completed.";
inline constexpr std::wstring_view kMotionGenericFailureKey = L"status.e489c83d85ffbaa9";

MotionResult OkMotionResult();

// A failure from an English message. A message naming technical details (paths,
// libraries, internal components) becomes the generic sentence; otherwise the words
// "Native "/"native " are dropped and a few internal terms are reworded. `detail`
// and `nativeCode` are accepted for the callers' sake and not kept.
MotionResult MotionFailure(MotionErrorCode code, std::wstring message, std::wstring detail = {},
                           std::uint32_t nativeCode = 0);

// A failure whose message is the en-US text of `key`, which the result carries when
// the text reached the user unchanged. An unknown key throws as
// Core::Localization::Text does.
MotionResult MakeLocalizedMotionResult(MotionErrorCode code, std::wstring_view key, std::wstring detail = {},
                                       std::uint32_t nativeCode = 0);

} // namespace Orvex::Native::Motion
