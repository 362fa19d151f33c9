#pragma once

#include "orvex/runtime/types.h"

#include <cstdint>
#include <string>
#include <string_view>

// The result every media operation returns. Expected failures never throw: they
// travel as values whose English message has been made fit for the user.
namespace Orvex::Native::Media
{

enum class MediaErrorCode : std::uint32_t
{
    Ok = 0,
    // An argument, record or object state is not acceptable (also: the FFmpeg
    // binding is not loaded yet, the object is closed).
    InvalidArgument = 1,
    // A file, stream, decoder or input was not found or could not be opened or read.
    NotFound = 2,
    // A required component is missing, unverified or unusable.
    Unavailable = 3,
    // Stopped before the result: more input is needed, a bound or a time limit hit.
    Incomplete = 4,
    // Cancelled, or its I/O was interrupted.
    Cancelled = 5,
    // An allocation, library call, write or close failed.
    OperationFailed = 6,
};

struct MediaResult
{
    MediaErrorCode code = MediaErrorCode::Ok;
    // Sanitised English text; empty on success.
    std::wstring message;
    // Kept empty by the builders below; the boundary copies it into status records.
    std::wstring detail;
    std::uint32_t nativeCode = 0;
    // Localization key of `message`, empty when it has none.
    std::wstring messageKey;

    bool Succeeded() const noexcept { return code == MediaErrorCode::Ok; }
    bool Failed() const noexcept { return code != MediaErrorCode::Ok; }
};

// The sentence that replaces every technical message, and its key.
inline constexpr std::wstring_view GenericMediaFailureMessage = L"Media operation could not be completed.";
inline constexpr std::wstring_view GenericMediaFailureKey = L"status.1399a5710a2e0e83";

MediaResult OkMediaResult();

// A failure with `code` and the sanitised `message`. `detail` and `nativeCode` are
// accepted for symmetry with the boundary and dropped.
MediaResult MakeMediaResult(MediaErrorCode code, std::wstring message, std::wstring detail = {},
                            std::uint32_t nativeCode = 0);

// A failure whose message is the en-US text of `messageKey` (which must be in the
// catalog: an unknown key throws). The key travels along only when sanitising kept
// the text as it was.
MediaResult MakeLocalizedMediaResult(MediaErrorCode code, std::wstring_view messageKey, std::wstring detail = {},
                                     std::uint32_t nativeCode = 0);

// The status code of the exported interface for a media code.
OrvexRuntimeStatusCode ToRuntimeStatusCode(MediaErrorCode code) noexcept;

} // namespace Orvex::Native::Media
