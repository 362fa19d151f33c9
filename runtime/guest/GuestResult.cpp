#include "runtime/guest/GuestResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/browser/BrowserResult.h"

#include <algorithm>
#include <array>
#include <cwctype>

namespace Orvex::Native::Guest
{

namespace
{

struct GenericSentence
{
    std::wstring_view message;
    std::wstring_view key;
};

constexpr std::array<GenericSentence, 4> kGeneric = {{
    {L"Guest request could not be applied.", L"status.0df29d06de0a59c4"},
    {L"Guest item was not found.", L"status.19cce8395e26a12e"},
    {L"Guest media is unavailable.", L"status.f348b17ee11d071e"},
    {L"Guest operation failed.", L"status.238a3506fa203939"},
}};

// Lower-case fragments that mark a text as technical wherever they appear ("sha" also
// inside "share", "ice" inside "device": a guest message never needs them).
constexpr std::array<std::wstring_view, 56> kInternalFragments = {
    L".dll",      L".so",        L".dylib",     L".exe",       L".lib",       L".pdb",      L".cpp",
    L".cs",       L".h",         L"abi",        L"admitted",   L"atomically", L"bearer",    L"callback",
    L"candidate", L"canonical",  L"capability", L"database",   L"dependency", L"endpoint",  L"encryption",
    L"exception", L"handshake",  L"hash",       L"hresult",    L"http",       L"ice",       L"manifest",
    L"native",    L"password",   L"payload",    L"peer",       L"provider",   L"request",   L"response",
    L"runtime",   L"sdp",        L"sdk",        L"secret",     L"sha",        L"signaling", L"sql",
    L"sqlite",    L"stack",      L"stream key", L"timeout",    L"token",      L"upgrade",   L"url",
    L"sigra",     L"webrtc",     L"websocket",  L"whisper",    L"winhttp",    L"vosk",      L"wss:"};

std::wstring Trim(const std::wstring& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])))
    {
        ++begin;
    }
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])))
    {
        --end;
    }
    return text.substr(begin, end - begin);
}

const GenericSentence* GenericOf(GuestErrorCode code)
{
    const auto value = static_cast<std::int32_t>(code);
    if (value <= 0)
    {
        return nullptr;
    }
    return &kGeneric[static_cast<std::size_t>(std::min(value, 4) - 1)];
}

std::int32_t TierBitrate(std::int64_t pixels, std::int32_t frameRate, std::int32_t& tier)
{
    const bool fast = frameRate > 30;
    if (pixels >= 8294400)
    {
        tier = 3;
        return fast ? 68000 : 35000;
    }
    if (pixels >= 3686400)
    {
        tier = 2;
        return fast ? 30000 : 18000;
    }
    if (pixels >= 2073600)
    {
        tier = 1;
        return fast ? 12000 : 8000;
    }
    tier = 0;
    return fast ? 6500 : 4500;
}

void FillRate(GuestMediaTarget& target, std::int32_t fps)
{
    target.frameRate = fps <= 0 ? 30 : std::min(fps, 60);
    target.bitrateKbps = TierBitrate(std::int64_t{target.width} * target.height, target.frameRate, target.qualityTier);
}

} // namespace

GuestResult GuestOk()
{
    return {};
}

bool LooksLikeInternalGuestText(const std::wstring& text)
{
    std::wstring lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    for (const std::wstring_view mark : {L":\\", L":/", L"\\\\", L"://"})
    {
        if (lowered.find(mark) != std::wstring::npos)
        {
            return true;
        }
    }
    if (Browser::IsLongHexIdentifier(text))
    {
        return true;
    }
    return std::any_of(kInternalFragments.begin(), kInternalFragments.end(),
                       [&](std::wstring_view fragment) { return lowered.find(fragment) != std::wstring::npos; });
}

GuestResult GuestFailure(GuestErrorCode code, std::wstring message, std::wstring detail, std::uint32_t nativeCode)
{
    GuestResult result;
    result.code = code;
    std::wstring trimmed = Trim(message);
    if (trimmed.empty() || LooksLikeInternalGuestText(trimmed))
    {
        const GenericSentence* generic = GenericOf(code);
        trimmed = generic != nullptr ? std::wstring(generic->message) : std::wstring();
    }
    result.message = std::move(trimmed);
    for (const GenericSentence& generic : kGeneric)
    {
        if (result.message == generic.message)
        {
            result.messageKey = generic.key;
        }
    }
    std::wstring cleanDetail = Trim(detail);
    if (!cleanDetail.empty() && !LooksLikeInternalGuestText(cleanDetail))
    {
        result.detail = cleanDetail.substr(0, kGuestDetailLimit);
    }
    result.nativeCode = nativeCode;
    return result;
}

GuestResult MakeLocalizedGuestResult(GuestErrorCode code, std::wstring_view key, std::wstring detail,
                                     std::uint32_t nativeCode)
{
    const std::wstring english = Core::Localization::Text(L"en-US", key);
    GuestResult result = GuestFailure(code, english, std::move(detail), nativeCode);
    if (result.message == english)
    {
        result.messageKey = key;
    }
    return result;
}

std::int32_t ToRuntimeStatusCode(GuestErrorCode code) noexcept
{
    switch (code)
    {
    case GuestErrorCode::Ok: return 0;
    case GuestErrorCode::InvalidRequest: return 1;
    case GuestErrorCode::NotFound: return 4;
    default: return 8;
    }
}

std::wstring NormalizeGuestSingleLineText(std::wstring_view text, std::size_t limit)
{
    std::wstring out;
    std::size_t count = 0;
    bool pendingSpace = false;
    for (const wchar_t c : text)
    {
        if (count >= limit)
        {
            break;
        }
        if (std::iswspace(static_cast<wint_t>(c)))
        {
            pendingSpace = !out.empty();
            continue;
        }
        if (std::iswcntrl(static_cast<wint_t>(c)))
        {
            continue;
        }
        if (pendingSpace)
        {
            out += L' ';
            pendingSpace = false;
        }
        out += c;
        ++count;
    }
    return out;
}

std::wstring NormalizeGuestDisplayName(std::wstring_view text)
{
    return NormalizeGuestSingleLineText(text, 60);
}

std::wstring NormalizeGuestHeadline(std::wstring_view text)
{
    return NormalizeGuestSingleLineText(text, 120);
}

std::wstring_view ToDisplayText(GuestParticipantStage stage) noexcept
{
    switch (stage)
    {
    case GuestParticipantStage::Waiting: return L"Waiting";
    case GuestParticipantStage::Joined: return L"Joined";
    case GuestParticipantStage::Backstage: return L"Backstage";
    case GuestParticipantStage::OnScreen: return L"On Screen";
    case GuestParticipantStage::Removed: return L"Removed";
    case GuestParticipantStage::Disconnected: return L"Disconnected";
    default: return L"Unknown";
    }
}

bool GuestInviteUsesFourK(std::wstring_view query)
{
    std::size_t start = 0;
    while (start <= query.size())
    {
        const std::size_t end = std::min(query.find(L'&', start), query.size());
        if (query.substr(start, end - start) == L"4k=true")
        {
            return true;
        }
        start = end + 1;
    }
    return false;
}

GuestMediaTarget ResolveGuestMediaTarget(const GuestRoomVideo& room)
{
    GuestMediaTarget target;
    target.width = room.width > 0 ? room.width : 1920;
    target.height = room.height > 0 ? room.height : 1080;
    const bool portrait = target.width < target.height;
    const double boundWidth = portrait ? 2160.0 : 3840.0;
    const double boundHeight = portrait ? 3840.0 : 2160.0;
    if (target.width > boundWidth || target.height > boundHeight)
    {
        const double scale = std::min(boundWidth / target.width, boundHeight / target.height);
        target.width = static_cast<std::int32_t>(target.width * scale);
        target.height = static_cast<std::int32_t>(target.height * scale);
    }
    target.width = std::max(2, target.width - target.width % 2);
    target.height = std::max(2, target.height - target.height % 2);
    FillRate(target, room.fps);
    return target;
}

GuestMediaTarget ResolveGuestCaptureTarget(const GuestRoomVideo& room, bool fourK)
{
    GuestMediaTarget target;
    const bool portrait = room.width < room.height;
    target.width = fourK ? (portrait ? 2160 : 3840) : (portrait ? 1080 : 1920);
    target.height = fourK ? (portrait ? 3840 : 2160) : (portrait ? 1920 : 1080);
    FillRate(target, room.fps);
    return target;
}

} // namespace Orvex::Native::Guest
