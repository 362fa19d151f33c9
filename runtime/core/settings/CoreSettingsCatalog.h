#pragma once

#include "foundation/core/Export.h"
#include "foundation/core/SettingValue.h"
#include "foundation/platform/PlatformFeatures.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// One row of the settings catalog: everything the engine knows about one
// application-wide or collection-scoped setting.
//
// Every row keeps these rules: Boolean rows carry no bounds and no options; Int64 rows
// carry only integer bounds and Double rows only number bounds; only Text rows carry
// options; `isSecret` is set exactly on SecretReference rows, whose default is the empty
// reference, without bounds, options or restart.
struct SettingDescriptor
{
    // Unique in the catalog, compared exactly ("audio.master.gain").
    std::wstring key;
    // English display text.
    std::wstring label;
    // Levels separated by "/" ("Graphics/Preview Guides").
    std::wstring category;
    SettingValueKind kind = SettingValueKind::Boolean;
    // Always of `kind`.
    SettingValue defaultValue;
    // Inclusive bounds; an absent bound is not checked.
    std::optional<std::int64_t> minimumInteger;
    std::optional<std::int64_t> maximumInteger;
    std::optional<double> minimumNumber;
    std::optional<double> maximumNumber;
    // The allowed values of a Text row in stored order; empty means any text.
    std::vector<std::wstring> options;
    // A saved change takes effect only after the engine restarts.
    bool requiresRestart = false;
    // The value names a protected secret by its id; the secret itself is never stored.
    bool isSecret = false;
};

// Every row in catalog order. Built on first use from this machine's platform features;
// the rows keep their addresses for the life of the process and are never freed, so a
// thread still reading at exit is safe. Any number of threads may call this at once.
ORVEX_EXPORT std::span<const SettingDescriptor> CoreSettingsCatalog() noexcept;

// The row whose key equals `key` exactly (case-sensitive, no prefix matching), or null.
// Costs one hash of the key and allocates nothing once the catalog exists.
ORVEX_EXPORT const SettingDescriptor* FindCoreSettingDescriptor(std::wstring_view key) noexcept;

// The rows of the catalog for a given set of platform features, in catalog order: the
// 377 fixed rows, then the generated ones. `systemAudioDucking` adds
// "audio.monitor.disableSystemDucking" and `windowCaptureExclusion` adds
// "general.hideApplicationWindowsFromCapture". The screenshot folder default follows
// the home folder in force during the call. Throws only when memory runs out.
ORVEX_EXPORT std::vector<SettingDescriptor>
BuildCoreSettingsRows(const ::Orvex::Platform::Features::PlatformFeatureCatalog& features);

} // namespace Orvex::Native::Core
