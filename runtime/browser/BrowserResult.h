#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Browser
{

enum class BrowserErrorCode : std::uint32_t
{
    None = 0,
    InvalidRequest = 1,
    FileNotFound = 2,
    ComponentsUnavailable = 3,
    ForbiddenPackageContent = 4,
    ProcessFailure = 6,
    OperationFailed = 7,
    HostFailure = 8,
};

// The outcome of a browser operation: what reaches the user is a short sentence
// without technical content; the detail is for logs.
struct BrowserResult
{
    BrowserErrorCode code = BrowserErrorCode::None;
    std::wstring message;
    // At most 320 characters.
    std::wstring detail;
    std::uint32_t nativeCode = 0;
    std::wstring messageKey;

    bool Succeeded() const noexcept { return code == BrowserErrorCode::None; }
    bool Failed() const noexcept { return code != BrowserErrorCode::None; }
};

BrowserResult OkBrowserResult();

// A failure whose message is the en-US text of `key`, which it keeps.
BrowserResult MakeLocalizedBrowserResult(BrowserErrorCode code, std::wstring_view key, std::wstring detail = {},
                                         std::uint32_t nativeCode = 0);

} // namespace Orvex::Native::Browser
