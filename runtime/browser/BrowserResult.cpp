/*
 * Builds browser results whose texts can be shown to a user, and translates them into the provider
 * framework's form. A message is trimmed and tested for technical content; a blank or rejected one
 * gives way to a generic sentence picked by error code, while a rejected detail is dropped. The
 * localized form goes through the same filter. Conversion to a provider result carries the message
 * key along if the message text came through unchanged.
 */
#include "runtime/browser/BrowserResult.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Browser
{
namespace
{

std::wstring_view GenericSentence(BrowserErrorCode code)
{
    switch (static_cast<std::uint32_t>(code))
    {
    case 0:
        return {};
    case 1:
        return kBrowserRequestNotAppliedMessage;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return kBrowserNotStartedMessage;
    default:
        return kBrowserOperationFailedMessage;
    }
}

std::wstring_view GenericSentenceKey(std::wstring_view message)
{
    // The key is found by comparing text, so a caller who passes one of the generic sentences
    // itself gets its key as well; other text yields an empty key.
    if (message == kBrowserRequestNotAppliedMessage)
    {
        return kBrowserRequestNotAppliedKey;
    }
    if (message == kBrowserNotStartedMessage)
    {
        return kBrowserNotStartedKey;
    }
    if (message == kBrowserOperationFailedMessage)
    {
        return kBrowserOperationFailedKey;
    }
    return {};
}

// Indexed by the numeric error code, so the order must follow the enum; codes 6 to 8 lie past the
// end and take the fallback in FromBrowserResult.
constexpr std::array<OrvexRuntimeStatusCode, 6> kStatusByCode = {0, 1, 4, 4, 1, 1};

} // namespace

BrowserResult OkBrowserResult()
{
    return {};
}

BrowserResult MakeBrowserResult(BrowserErrorCode code, std::wstring message, std::wstring detail,
                                std::uint32_t /*nativeCode*/)
{
    BrowserResult result;
    result.code = code;
    std::wstring trimmed(Core::Text::TrimWideSpace(message));
    // Code 0 has an empty generic sentence, so a success with a blank message stays blank.
    if (trimmed.empty() || LooksLikeInternalBrowserText(trimmed))
    {
        trimmed = GenericSentence(code);
    }
    result.message = std::move(trimmed);
    result.messageKey = GenericSentenceKey(result.message);

    std::wstring cleanDetail(Core::Text::TrimWideSpace(detail));
    // The test runs on the whole detail before it is cut, so a technical fragment beyond character
    // 320 still clears it.
    if (!cleanDetail.empty() && LooksLikeInternalBrowserText(cleanDetail))
    {
        cleanDetail.clear();
    }
    else if (cleanDetail.size() > kBrowserResultDetailLimit)
    {
        cleanDetail.resize(kBrowserResultDetailLimit);
    }
    result.detail = std::move(cleanDetail);
    result.nativeCode = 0;
    return result;
}

BrowserResult MakeLocalizedBrowserResult(BrowserErrorCode code, std::wstring_view key, std::wstring detail,
                                         std::uint32_t nativeCode)
{
    std::wstring text = Core::Localization::Text(L"en-US", key);
    BrowserResult result = MakeBrowserResult(code, text, std::move(detail), nativeCode);
    // Text replaced or trimmed by the filter no longer matches the key's catalog entry, so the key
    // is set only on equality.
    if (result.message == text)
    {
        result.messageKey = key;
    }
    return result;
}

bool LooksLikeInternalBrowserText(const std::wstring& text)
{
    const std::wstring lowered = Core::Text::AsciiLowered(text);
    for (const std::wstring_view marker : {L":\\", L":/", L"\\\\", L"://"})
    {
        if (lowered.find(marker) != std::wstring::npos)
        {
            return true;
        }
    }
    if (IsLongHexIdentifier(text))
    {
        return true;
    }
    for (const std::wstring_view fragment : kUnsafeFragments)
    {
        if (lowered.find(fragment) != std::wstring::npos)
        {
            return true;
        }
    }
    return false;
}

bool IsLongHexIdentifier(const std::wstring& text)
{
    // Any other character resets the count: sixteen digits in a row give true; eight, a dash and
    // eight more give false.
    std::size_t run = 0;
    for (const wchar_t c : text)
    {
        const bool hex = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
        run = hex ? run + 1 : 0;
        if (run >= 16)
        {
            return true;
        }
    }
    return false;
}

Runtime::Providers::SourceProviderResult FromBrowserResult(const BrowserResult& result)
{
    if (result.Succeeded())
    {
        return Runtime::Providers::OkProviderResult();
    }
    const auto index = static_cast<std::uint32_t>(result.code);
    const OrvexRuntimeStatusCode status = index < kStatusByCode.size() ? kStatusByCode[index] : 8;
    Runtime::Providers::SourceProviderResult provider =
        ProviderFailure(status, result.message, result.detail, result.nativeCode);
    if (provider.message == result.message)
    {
        provider.messageKey = result.messageKey;
    }
    return provider;
}

Runtime::Providers::SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode status, std::wstring message,
                                                         std::wstring detail, std::uint32_t nativeCode)
{
    return Runtime::Providers::MakeProviderResult(status, std::move(message), std::move(detail), nativeCode);
}

} // namespace Orvex::Native::Browser
