#include "runtime/browser/BrowserResult.h"

#include "foundation/localization/LocalizationCatalog.h"

namespace Orvex::Native::Browser
{

namespace
{

constexpr std::size_t kMaximumDetail = 320;

} // namespace

BrowserResult OkBrowserResult()
{
    return {};
}

BrowserResult MakeLocalizedBrowserResult(BrowserErrorCode code, std::wstring_view key, std::wstring detail,
                                         std::uint32_t)
{
    BrowserResult result;
    result.code = code;
    result.message = Core::Localization::Text(L"en-US", key);
    result.messageKey = std::wstring(key);
    if (detail.size() > kMaximumDetail)
    {
        detail.resize(kMaximumDetail);
    }
    result.detail = std::move(detail);
    return result;
}

} // namespace Orvex::Native::Browser
