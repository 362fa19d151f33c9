#pragma once

#include "orvex/runtime/types.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <array>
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
    // 5 has no name: nothing produces it, but it maps like 4.
    ProcessFailure = 6,
    OperationFailed = 7,
    HostFailure = 8,
};

// The outcome of a browser operation. `message` is a short user sentence (never
// technical), `detail` a clean text for diagnostics of at most 320 characters.
struct BrowserResult
{
    BrowserErrorCode code = BrowserErrorCode::None;
    std::wstring message;
    std::wstring detail;
    std::uint32_t nativeCode = 0;
    std::wstring messageKey;

    bool Succeeded() const noexcept { return code == BrowserErrorCode::None; }
    bool Failed() const noexcept { return !Succeeded(); }
};

inline constexpr std::size_t kBrowserResultDetailLimit = 320;

// The generic sentences put in place of an empty or technical message, and their keys.
inline constexpr std::wstring_view kBrowserRequestNotAppliedMessage = L"Browser request could not be applied.";
inline constexpr std::wstring_view kBrowserRequestNotAppliedKey = L"status.6150281d35b19877";
inline constexpr std::wstring_view kBrowserNotStartedMessage = L"Browser source could not be started.";
inline constexpr std::wstring_view kBrowserNotStartedKey = L"status.e236a0f83861891c";
inline constexpr std::wstring_view kBrowserOperationFailedMessage = L"Browser operation failed.";
inline constexpr std::wstring_view kBrowserOperationFailedKey = L"status.740bc6c5c04bb8cb";

// Lower-case fragments that mark a text as technical wherever they appear.
inline constexpr std::array<std::wstring_view, 39> kUnsafeFragments = {
    L".dll",           L".so",     L".dylib",    L".exe",           L".pdb",
    L".cpp",           L".cs",     L"abi",       L"admitted",       L"atomically",
    L"callback",       L"cef",     L"contract",  L"database",       L"error=",
    L"exception",      L"handle",  L"handshake", L"hash",           L"header",
    L"http",           L"hresult", L"ipc",       L"manifest",       L"native",
    L"parent process", L"payload", L"path",      L"pipe",           L"provider",
    L"runtime",        L"sdk",     L"schema",    L"shared texture", L"shared-handle",
    L"stack",          L"token",   L"url",       L"winhttp"};

BrowserResult OkBrowserResult();

// `nativeCode` is accepted for the callers' convenience and never stored.
BrowserResult MakeBrowserResult(BrowserErrorCode code, std::wstring message, std::wstring detail = {},
                                std::uint32_t nativeCode = 0);

// The en-US text of `key` as the message (throws for an unknown key); the key is kept
// when the text survives the filter.
BrowserResult MakeLocalizedBrowserResult(BrowserErrorCode code, std::wstring_view key, std::wstring detail = {},
                                         std::uint32_t nativeCode = 0);

bool LooksLikeInternalBrowserText(const std::wstring& text);

// True when the text holds a run of 16 or more hexadecimal digits.
bool IsLongHexIdentifier(const std::wstring& text);

// The provider framework's form: 0 and 1 stay, 2 and 3 become not found (4), 4 and 5
// invalid argument (1), everything else operation failed (8).
Runtime::Providers::SourceProviderResult FromBrowserResult(const BrowserResult& result);

Runtime::Providers::SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode status, std::wstring message,
                                                         std::wstring detail = {}, std::uint32_t nativeCode = 0);

} // namespace Orvex::Native::Browser
