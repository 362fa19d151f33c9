#pragma once

#include "runtime/av/RuntimeAudioSink.h"

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of every guest operation, the rule that keeps technical wording out of
// what guests and hosts read, guest text normalization and room media targets. All
// pure functions.
namespace Orvex::Native::Guest
{

enum class GuestErrorCode : std::int32_t
{
    Ok = 0,
    InvalidRequest = 1,
    NotFound = 2,
    MediaUnavailable = 3,
    OperationFailed = 4,
};

struct GuestResult
{
    GuestErrorCode code = GuestErrorCode::Ok;
    std::wstring message;
    std::wstring detail; // at most 320 characters
    std::uint32_t nativeCode = 0;
    std::wstring messageKey;

    bool Succeeded() const noexcept { return code == GuestErrorCode::Ok; }
    bool Failed() const noexcept { return !Succeeded(); }
};

inline constexpr std::size_t kGuestDetailLimit = 320;

GuestResult GuestOk();
// An empty or technical message becomes the code's generic sentence (with its key); a
// technical detail is dropped, a long one cut to 320 characters.
GuestResult GuestFailure(GuestErrorCode code, std::wstring message, std::wstring detail = {},
                         std::uint32_t nativeCode = 0);
// The English text of `key` as the message; the key stays when the text survives.
GuestResult MakeLocalizedGuestResult(GuestErrorCode code, std::wstring_view key, std::wstring detail = {},
                                     std::uint32_t nativeCode = 0);
// 0, 1 invalid argument, 4 not found, 8 operation failed.
std::int32_t ToRuntimeStatusCode(GuestErrorCode code) noexcept;
bool LooksLikeInternalGuestText(const std::wstring& text);

std::wstring NormalizeGuestSingleLineText(std::wstring_view text, std::size_t limit);
std::wstring NormalizeGuestDisplayName(std::wstring_view text); // 60
std::wstring NormalizeGuestHeadline(std::wstring_view text);    // 120

// GuestParticipantStage is the audio sinks' (runtime/av/RuntimeAudioSink.h).
std::wstring_view ToDisplayText(GuestParticipantStage stage) noexcept;

// True when one "&"-separated piece of the invite query is exactly "4k=true".
bool GuestInviteUsesFourK(std::wstring_view query);

struct GuestMediaTarget
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frameRate = 0;
    std::int32_t bitrateKbps = 0;
    std::int32_t qualityTier = 0;
};

// The video settings of a guest room that the targets read.
struct GuestRoomVideo
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t fps = 0;
};
GuestMediaTarget ResolveGuestMediaTarget(const GuestRoomVideo& room);
GuestMediaTarget ResolveGuestCaptureTarget(const GuestRoomVideo& room, bool fourK);

} // namespace Orvex::Native::Guest
