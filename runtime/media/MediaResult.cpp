/*
 * Builds the results that media operations return and keeps internal wording out of the text a
 * user reads. A localized failure is first looked up as en-US text and then goes through the same
 * cleaning as a plain message, so both kinds obey one set of wording rules. A separate mapping
 * turns media codes into the status codes of the exported interface.
 */
#include "runtime/media/MediaResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/WordingFilter.h"

#include <array>

namespace Orvex::Native::Media
{
namespace
{

// Fragments that mark a message as technical. Matched as plain substrings of the
// ASCII-lower-cased message, so "metallic" hits "metal" on purpose: a false alarm
// only costs a generic sentence, a miss leaks internals to the user.
constexpr std::array<std::wstring_view, 36> TechnicalMarkers = {
    L":\\",          L"\\\\",       L"://",       L"exception",
    L"getlasterror", L"hresult",    L"win32",     L"wayland",
    L"vulkan",       L"metal",      L"pipewire",  L"dbus",
    L"/home/",       L"/library/application support/", L".so", L".dylib",
    L"sha-256",      L"dpapi",      L"abi",       L"schema",
    L"payload",      L"ffmpeg",     L"d3d",       L"runtime",
    L"bridge",       L"dll",        L"export",    L"locked",
    L"provider",     L"decoder",    L"codec context", L"packet",
    L"cursor",       L"swscale",    L"swresample", L"resampler",
};

constexpr Core::Text::WordingRule TechnicalWording[] = {{TechnicalMarkers, {}}};

bool IsTechnical(std::wstring_view message)
{
    return Core::Text::FirstMatchingWordingRule(message, TechnicalWording) != nullptr;
}

} // namespace

MediaResult OkMediaResult()
{
    return MediaResult{};
}

MediaResult MakeMediaResult(MediaErrorCode code, std::wstring message, std::wstring /*detail*/,
                            std::uint32_t /*nativeCode*/)
{
    MediaResult result;
    result.code = code;
    result.message = std::move(message);
    if (!result.message.empty())
    {
        // The technical test comes before the wording edits, so it judges the text as the caller
        // wrote it. A message that mentions a "decoder" is replaced whole, while "Native window
        // closed." only becomes "window closed." An empty message stays empty and gets no key.
        if (IsTechnical(result.message))
        {
            result.message.assign(GenericMediaFailureMessage);
        }
        else
        {
            Core::Text::ReplaceEveryOccurrence(result.message, L"Native ", L"");
            Core::Text::ReplaceEveryOccurrence(result.message, L"native ", L"");
            Core::Text::ReplaceEveryOccurrence(result.message, L"atomically committed", L"saved");
            Core::Text::ReplaceEveryOccurrence(result.message, L"atomically replaced", L"saved");
        }
    }
    // Compared by text, so a caller that passes the generic sentence itself gets the generic key
    // too.
    if (result.message == GenericMediaFailureMessage)
    {
        result.messageKey.assign(GenericMediaFailureKey);
    }
    return result;
}

MediaResult MakeLocalizedMediaResult(MediaErrorCode code, std::wstring_view messageKey, std::wstring detail,
                                     std::uint32_t nativeCode)
{
    std::wstring english = Core::Localization::Text(L"en-US", messageKey);
    MediaResult result = MakeMediaResult(code, english, std::move(detail), nativeCode);
    // `english` was passed as a copy, so the untouched text is still here to compare with. If
    // cleaning changed it, the catalog key would lead back to the wording just removed, so
    // `messageKey` stays as MakeMediaResult left it: the generic key or empty.
    if (result.message == english)
    {
        result.messageKey.assign(messageKey);
    }
    return result;
}

OrvexRuntimeStatusCode ToRuntimeStatusCode(MediaErrorCode code) noexcept
{
    switch (code)
    {
    case MediaErrorCode::Ok:
        return ORVEX_RUNTIME_STATUS_SUCCESS;
    case MediaErrorCode::InvalidArgument:
        return ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT;
    case MediaErrorCode::NotFound:
        return ORVEX_RUNTIME_STATUS_NOT_FOUND;
    case MediaErrorCode::Cancelled:
        return ORVEX_RUNTIME_STATUS_CLOSING;
    default:
        // Unavailable, Incomplete and OperationFailed end here, so the status code alone cannot
        // tell them apart.
        return ORVEX_RUNTIME_STATUS_FAILED;
    }
}

} // namespace Orvex::Native::Media
