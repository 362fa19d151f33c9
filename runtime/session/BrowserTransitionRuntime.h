#pragma once

// The pure parts of a browser-page transition's runtime: the source id of its page, the
// settings the page runs with, where the scenes switch, and the start event's text.

#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/domain/TransitionRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

// "orvex.runtime.transition.browser": the id of the program transition's page; a
// visibility runtime adds ":" and its runtime key.
const std::wstring& BrowserTransitionRuntimeSourceId();
std::wstring BrowserTransitionRuntimeSourceId(std::wstring_view contextKey);

// The page's 13 source settings, in the order the browser source reads them; the page
// always routes its sound through the mixer and starts from refresh serial 0.
std::vector<Core::SourceSettingRecord>
BuildBrowserTransitionSourceSettings(const Core::BrowserTransitionSettingsRecord& record, std::uint32_t width,
                                     std::uint32_t height);

// Where in 0..1 the scenes switch: "time" is the point's share of the duration (1 for a
// zero duration), "percentage" the percent clamped to 0..100.
double ResolveBrowserTransitionSwitchPoint(const Core::BrowserTransitionSettingsRecord& record,
                                           std::uint32_t durationMilliseconds);

// The page size for a layout of `width` x `height`: a track matte beside the picture
// doubles the width, one below it the height, a mask keeps the size.
void BrowserTransitionPageSize(const Core::BrowserTransitionSettingsRecord& record, std::uint32_t& width,
                               std::uint32_t& height);

// The JSON text of the "transitionStart" event: the transition's name, whether the page
// carries a matte, the duration in ms and the switch point (17 significant digits).
std::wstring BuildBrowserTransitionStartPayload(std::wstring_view transitionName, bool trackMatte,
                                                std::uint32_t durationMilliseconds, double switchPoint);

// The graphics matte layout of the page: 0 no matte beside the picture, 1 side by side,
// 2 stacked. A mask page (matte layout 2) is drawn over the switch like a page without a
// matte, since the renderer takes no separate mask frame.
std::uint32_t BrowserTransitionGraphicsMatteLayout(const Core::BrowserTransitionSettingsRecord& record) noexcept;

} // namespace Orvex::Native::Runtime
