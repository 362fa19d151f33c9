#pragma once

#include "foundation/json/WidgetVisibility.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The small readers and writers every motion graphics source shares over its typed
// settings: the default appenders of the catalog entries, the integer and flag rules
// and, through the foundation, the widget element visibility map.
namespace Orvex::Native::Core
{

inline constexpr std::wstring_view MotionShowDelaySettingKey = L"showDelay.seconds";
inline constexpr std::wstring_view MotionAutoHideSettingKey = L"autoHide.seconds";

} // namespace Orvex::Native::Core

namespace Orvex::Native::Motion::Sources
{

inline constexpr std::wstring_view kActiveEventTriggerRevisionSettingKey = L"activeEventTriggerRevision";
inline constexpr std::wstring_view kMotionTemplateDynamicContentActiveSettingKey = L"__orvexDynamicContentActive";

void AddTextDefault(Runtime::Providers::SourceProviderSettings& list, std::wstring key, std::wstring value);
void AddIntDefault(Runtime::Providers::SourceProviderSettings& list, std::wstring key, std::int64_t value);
void AddBoolDefault(Runtime::Providers::SourceProviderSettings& list, std::wstring key, bool value);
void AddDoubleDefault(Runtime::Providers::SourceProviderSettings& list, std::wstring key, double value);

// The first entry with exactly this key, or null; later duplicates are never read.
const Runtime::Providers::SourceProviderSetting* FindSetting(const Runtime::Providers::SourceProviderSettings& settings,
                                                            std::wstring_view key);

// An Int64 as it is, a finite Double rounded half away from zero; anything else none.
std::optional<std::int64_t> SettingInteger(const Runtime::Providers::SourceProviderSetting& setting);

// SettingInteger of the first entry with the key, else the fallback.
std::int64_t IntSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                        std::int64_t fallback);

// The value of the first entry with the key when it is a Boolean, else the fallback.
bool BoolSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key, bool fallback);

// An Int64 converted or a Double as it is (non-finite included); else the fallback.
double NumberSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                     double fallback);

} // namespace Orvex::Native::Motion::Sources
