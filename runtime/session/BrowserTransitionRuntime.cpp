/*
 * Turns a browser transition record into what its page needs: a source id, source settings, a page
 * size and a start payload, plus the point where the scenes switch and the matte layout for the
 * renderer. The settings builder writes the width and height it is given, so a size doubled for a
 * matte has to be computed first. The start payload likewise takes the switch point as a plain
 * number and does not clamp it.
 */
#include "runtime/session/BrowserTransitionRuntime.h"

#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::int32_t kPointTypeTime = 1;
constexpr std::int32_t kMatteBeside = 0;
constexpr std::int32_t kMatteBelow = 1;

Core::SourceSettingRecord Setting(const wchar_t* key, Core::SettingValue value)
{
    Core::SourceSettingRecord record;
    record.key = key;
    record.value = std::move(value);
    return record;
}

// Failed conversion gives an empty string, not a partial one, so the payload below still has a
// well-formed name field.
std::string Utf8(std::wstring_view text)
{
    std::string out;
    if (!Core::Text::TryWideToUtf8(text, out))
    {
        out.clear();
    }
    return out;
}

} // namespace

const std::wstring& BrowserTransitionRuntimeSourceId()
{
    // A function-local static, so the returned reference stays valid for as long as callers run.
    static const std::wstring id = L"orvex.runtime.transition.browser";
    return id;
}

std::wstring BrowserTransitionRuntimeSourceId(std::wstring_view contextKey)
{
    std::wstring id = BrowserTransitionRuntimeSourceId();
    // An empty key leaves the plain program id, with no trailing colon; key "k1" gives
    // "orvex.runtime.transition.browser:k1".
    if (!contextKey.empty())
    {
        id += L':';
        id += contextKey;
    }
    return id;
}

std::vector<Core::SourceSettingRecord>
BuildBrowserTransitionSourceSettings(const Core::BrowserTransitionSettingsRecord& record, std::uint32_t width,
                                     std::uint32_t height)
{
    using Core::SettingValue;
    return {
        Setting(L"localFile", SettingValue::Boolean(record.local_file)),
        Setting(L"url", SettingValue::Text(record.url)),
        Setting(L"localFilePath", SettingValue::Text(record.local_file_path)),
        Setting(L"width", SettingValue::Int64(width)),
        Setting(L"height", SettingValue::Int64(height)),
        Setting(L"useCustomFrameRate", SettingValue::Boolean(record.use_custom_frame_rate)),
        Setting(L"fps", SettingValue::Int64(record.frame_rate)),
        Setting(L"customCss", SettingValue::Text(record.custom_css)),
        Setting(L"shutdownWhenNotVisible", SettingValue::Boolean(record.shutdown_when_not_visible)),
        Setting(L"refreshWhenSceneBecomesActive", SettingValue::Boolean(record.refresh_when_scene_becomes_active)),
        Setting(L"pagePermissionLevel", SettingValue::Int64(record.page_permission_level)),
        Setting(L"controlAudioViaMixer", SettingValue::Boolean(true)),
        Setting(L"refreshSerial", SettingValue::Int64(0)),
    };
}

double ResolveBrowserTransitionSwitchPoint(const Core::BrowserTransitionSettingsRecord& record,
                                           std::uint32_t durationMilliseconds)
{
    // A type other than "time" falls through to the percentage below.
    if (record.transition_point_type == kPointTypeTime)
    {
        if (durationMilliseconds == 0)
        {
            return 1.0;
        }
        // 300 ms of 1200 gives 0.25; 1500 ms of 1200 gives 1.25, which the clamp brings down to 1.
        const double share = static_cast<double>(record.transition_point_ms) / durationMilliseconds;
        return std::clamp(share, 0.0, 1.0);
    }
    return std::clamp(record.transition_point_percent / 100.0, 0.0, 1.0);
}

void BrowserTransitionPageSize(const Core::BrowserTransitionSettingsRecord& record, std::uint32_t& width,
                               std::uint32_t& height)
{
    if (!record.track_matte_enabled)
    {
        return;
    }
    // A 1920 x 1080 layout becomes 3840 x 1080 beside and 1920 x 2160 below; another layout value
    // changes nothing.
    if (record.matte_layout == kMatteBeside)
    {
        width *= 2;
    }
    else if (record.matte_layout == kMatteBelow)
    {
        height *= 2;
    }
}

std::wstring BuildBrowserTransitionStartPayload(std::wstring_view transitionName, bool trackMatte,
                                                std::uint32_t durationMilliseconds, double switchPoint)
{
    char point[32] = {};
    // to_chars ignores the locale, so the decimal separator is a point as JSON demands. It writes
    // no terminator, hence the string is built from the start and the returned end.
    const std::to_chars_result written =
        std::to_chars(point, point + sizeof(point), switchPoint, std::chars_format::general, 17);
    const std::string pointText = written.ec == std::errc{} ? std::string(point, written.ptr) : std::string("0.5");
    // Only the name needs escaping; the other fields are numbers and literals made here.
    const std::string json = "{\"transition\":\"" + Core::Security::EscapeJsonString(Utf8(transitionName)) +
                             "\",\"trackMatte\":" + (trackMatte ? "true" : "false") +
                             ",\"duration\":" + std::to_string(durationMilliseconds) +
                             ",\"transitionPoint\":" + pointText + "}";
    std::wstring wide;
    // A failed conversion returns empty text, so a caller can get no JSON at all.
    if (!Core::Text::TryUtf8ToWide(json, wide))
    {
        wide.clear();
    }
    return wide;
}

std::uint32_t BrowserTransitionGraphicsMatteLayout(const Core::BrowserTransitionSettingsRecord& record) noexcept
{
    if (!record.track_matte_enabled)
    {
        return 0;
    }
    if (record.matte_layout == kMatteBeside)
    {
        return 1;
    }
    return record.matte_layout == kMatteBelow ? 2 : 0;
}

} // namespace Orvex::Native::Runtime
