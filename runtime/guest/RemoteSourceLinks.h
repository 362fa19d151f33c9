#pragma once

#include "runtime/guest/GuestResult.h"

#include <cstdint>
#include <optional>
#include <string>

// Remote sources: a camera, a microphone or a screen another device pushes to the
// signaling service under a random stream id, with a share link for that device and a
// receiver link the studio keeps in the source's settings.
namespace Orvex::Native::Guest
{

enum class RemoteSourceKind : std::int32_t
{
    RemoteCamera = 37,
    RemoteAudio = 38,
    RemoteScreen = 39,
};

struct RemoteSourceLinkRecord
{
    RemoteSourceKind kind = RemoteSourceKind::RemoteCamera;
    std::wstring shareUrl;    // "https://" host "/" id, "?4k=true" for a 4K camera
    std::wstring receiverUrl; // "https://" host "/?view=" id
    std::wstring streamId;    // "r" and 32 lower-case hexadecimal digits
};

// The link host of a kind from the guest services file; empty when it names none.
std::wstring RemoteLinkHost(std::int32_t kind);
// `text` must not be empty (it does not enter the link); `record` is filled on success only.
GuestResult CreateRemoteSourceLink(std::int32_t kind, std::wstring_view text, bool fourK,
                                   RemoteSourceLinkRecord& record);
// The stream id of a receiver link of that kind: 7 to 64 ASCII letters and digits.
std::optional<std::wstring> ParseRemoteReceiverStream(std::int32_t kind, std::wstring_view text);

} // namespace Orvex::Native::Guest
