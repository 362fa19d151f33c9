#pragma once

#include "browser-common/BrowserIpcProtocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The studio functions a browser source page may call (`orvex.browserSource`), the
// control level each needs, and the visual regions a page publishes. The functions
// here keep no state; the session carries calls and replies between page and host.
namespace Orvex::BrowserHost
{

// Control levels a page is started with (0 "none" to 5 "full-control"); a required
// level of 6 marks a name no level reaches.
inline constexpr std::uint32_t kMaxPageControlLevel = 5;
inline constexpr std::int32_t kUnknownFunctionLevel = 6;
inline constexpr std::size_t kTrustedPageFunctionCount = 19;
// The longest visual regions text a page may publish, in UTF-16 code units, and the
// largest coordinate of a region.
inline constexpr std::size_t kMaxVisualRegionsText = 32768;
inline constexpr std::int64_t kMaxVisualRegionCoordinate = 8192;

// The bindings the page script of a browser source reports through.
inline constexpr const char* kTrustedCommandBindingName = "OrvexTrustedPageCommand";
inline constexpr const char* kVisualRegionsBindingName = "OrvexVisualRegions";

enum class TrustedPageBridgeStatus : std::int32_t
{
    UnknownFunction = 0,
    Answered = 1,
    PermissionDenied = 2,
    OwnerUnavailable = 3,
};

struct TrustedPageBridgeResult
{
    TrustedPageBridgeStatus status = TrustedPageBridgeStatus::UnknownFunction;
    std::int32_t requiredLevel = kUnknownFunctionLevel;
    // The page's level, at most kMaxPageControlLevel.
    std::uint32_t controlLevel = 0;
    // The JSON text the page's callback receives.
    std::wstring reply;
};

// The trusted functions in the order they are installed; `count` is set to their number.
const std::wstring_view* BrowserTrustedPageFunctionNames(std::size_t& count) noexcept;
bool IsBrowserTrustedPageFunction(std::wstring_view name) noexcept;
std::int32_t BrowserTrustedPageRequiredPermission(std::wstring_view name) noexcept;
// The subsystem batch that owns the function ("B1-BROWSER" for a name of no function).
std::wstring_view OwnerBatchForFunction(std::wstring_view name) noexcept;
// The text as a JSON string literal, quotes included: the short escapes, \u00XX for
// the other control characters, everything else as it is.
std::wstring JsonString(std::wstring_view text);
// The error reply {"ok":false,"error":...,"message":...,"controlLevel":...,
// "requiredLevel":...,"owningBatch":...}, without white space.
std::wstring BridgeEnvelope(std::wstring_view code, std::wstring_view message, std::uint32_t controlLevel,
                            std::int32_t requiredLevel, std::wstring_view owningBatch);
// What the host answers a page of `controlLevel` calling `name`.
TrustedPageBridgeResult EvaluateBrowserTrustedPageBridgeCall(std::wstring_view name, std::uint32_t controlLevel);

// The regions of a page's visual regions text (UTF-8) for a view of width x height:
// an object whose "regions" array holds at most 100 entries, each with an "id" of 1 to
// 20 digits and integer "x", "y", "width", "height" from 0 to 8192, that together form
// a valid frame layout; nothing when any of it fails.
std::optional<std::vector<::Orvex::Native::Browser::BrowserIpcRegion>>
ParseVisualRegionsText(std::string_view utf8, std::uint32_t width, std::uint32_t height);
// The length of UTF-8 text in UTF-16 code units.
std::size_t Utf16LengthOfUtf8(std::string_view utf8) noexcept;

// The script that gives every frame of a browser source page `orvex.browserSource`
// (and `publishVisualRegions` with `regions`), reporting through the two bindings and
// taking replies through `window.__orvexTrustedReply(id, json)`.
std::string BuildPageBridgeScript(bool regions);

} // namespace Orvex::BrowserHost
