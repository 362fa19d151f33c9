/*
 * Builds the results motion operations answer with and keeps technical wording out of user
 * messages. The localized builder fetches its English text and sends it through the plain failure
 * builder, so catalogue texts get the same screening and rewording as literal ones. The message
 * key is settled last, because it has to fit the message that came out rather than the one that
 * went in.
 */
#include "runtime/motion/MotionResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/WordingFilter.h"

#include <utility>

namespace Orvex::Native::Motion
{
namespace
{

constexpr std::wstring_view kTechnicalFragments[] = {
    L":\\",     L"\\\\",   L"://",     L"exception", L"getlasterror", L"hresult", L"win32",
    L"wayland", L"vulkan", L"metal",   L"pipewire",  L"dbus",         L"/home/",  L"/library/application support/",
    L".so",     L".dylib", L"sha-256", L"dpapi",     L"abi",          L"schema",  L"payload",
    L"stack",   L"codec",  L"zip",     L"ooxml",
};

constexpr Core::Text::WordingRule kTechnicalWording[] = {{kTechnicalFragments, kMotionGenericFailureMessage}};

// Applied in this order to every message that keeps its own wording.
constexpr std::pair<std::wstring_view, std::wstring_view> kRewordings[] = {
    {L"Native ", L""},
    {L"native ", L""},
    {L"WIC", L"Image service"},
    {L"atomically committed", L"saved"},
    {L"atomically replaced", L"saved"},
};

} // namespace

MotionResult OkMotionResult()
{
    return MotionResult{};
}

MotionResult MotionFailure(MotionErrorCode code, std::wstring message, std::wstring, std::uint32_t)
{
    MotionResult result;
    result.Code = code;
    // An empty message skips screening and rewording and ends up without a key.
    if (!message.empty())
    {
        if (Core::Text::FirstMatchingWordingRule(message, kTechnicalWording) != nullptr)
        {
            message.assign(kMotionGenericFailureMessage);
        }
        else
        {
            for (const auto& [from, to] : kRewordings)
            {
                // The pairs build on each other's output: "Native WIC failed" becomes "WIC
                // failed", then "Image service failed".
                Core::Text::ReplaceEveryOccurrence(message, from, to);
            }
        }
    }
    result.Message = std::move(message);
    if (result.Message == kMotionGenericFailureMessage)
    {
        result.MessageKey.assign(kMotionGenericFailureKey);
    }
    return result;
}

MotionResult MakeLocalizedMotionResult(MotionErrorCode code, std::wstring_view key, std::wstring detail,
                                       std::uint32_t nativeCode)
{
    const std::wstring text = Core::Localization::Text(L"en-US", key);
    MotionResult result = MotionFailure(code, text, std::move(detail), nativeCode);
    // An unchanged text keeps the caller's key. A reworded text has no key, since the catalogue
    // entry no longer matches it, and a text replaced by the generic sentence keeps the generic
    // key that MotionFailure set.
    if (result.Message == text)
    {
        result.MessageKey.assign(key);
    }
    return result;
}

} // namespace Orvex::Native::Motion
