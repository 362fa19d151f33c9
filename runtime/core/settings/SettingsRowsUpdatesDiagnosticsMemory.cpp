/*
 * Supplies the catalogue rows for API key references, cached release information, diagnostics,
 * filters, theme, cache upkeep and the memory information policy. Choice lists feed a
 * constant-initialized table, and the exported function returns a view of that table without
 * copying it. Besides user preferences, the table holds state the application records for itself,
 * such as the time of the last release check.
 */
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// The order does not follow severity, since Debug and Trace come after Error. A position in this
// list must not be compared as if it were a level.
constexpr std::wstring_view LogLevelOptions[] = {L"Info", L"Warning", L"Error", L"Debug", L"Trace"};
// The theme row starts at dark, the second entry, so the first position does not mark the default.
constexpr std::wstring_view ThemeOptions[] = {L"orvex",        L"dark",        L"light",         L"apple-glass",
                                              L"mattel",       L"darcula",     L"high-contrast", L"windows-native",
                                              L"apple-native", L"linux-native"};

// clang-format off
constinit const std::array<StaticSettingRow, 28> Rows{{
    // API key references, release update state and the local diagnostics policy. Times are Unix seconds, 0 for
    // never; the upper bound is the last second of 9999.
    SecretRow(L"api.giphyKeySecretId", L"GIPHY API key", L"Core/API"),
    SecretRow(L"api.youtubeKeySecretId", L"YouTube API key", L"Core/API"),
    IntegerRow(L"updates.remindAfter", L"Release reminder time", L"Core/Updates", 0, 0, 253402300799),
    TextRow(L"updates.acknowledgedVersion", L"Viewed release notes", L"Core/Updates", L""),
    IntegerRow(L"updates.lastAttemptUtc", L"Last release check attempt", L"Core/Updates", 0, 0, 253402300799),
    TextRow(L"updates.cachedTarget", L"Cached release platform", L"Core/Updates", L""),
    TextRow(L"updates.cachedLatestVersion", L"Cached latest release version", L"Core/Updates", L""),
    TextRow(L"updates.cachedLatestNotes", L"Cached latest release notes", L"Core/Updates", L""),
    TextRow(L"updates.cachedInstalledVersion", L"Cached installed release version", L"Core/Updates", L""),
    TextRow(L"updates.cachedInstalledNotes", L"Cached installed release notes", L"Core/Updates", L""),
    BooleanRow(L"diagnostics.enabled", L"Enable detailed local diagnostic logs", L"Runtime/Diagnostics", true),
    BooleanRow(L"diagnostics.healthSnapshots.enabled", L"Enable periodic health snapshots", L"Runtime/Diagnostics", true),
    TextRow(L"diagnostics.logLevel", L"Diagnostic log level", L"Runtime/Diagnostics", L"Info", LogLevelOptions),
    IntegerRow(L"diagnostics.healthSnapshotIntervalSeconds", L"Health snapshot interval seconds", L"Runtime/Diagnostics", 30, 5, 3600),
    IntegerRow(L"diagnostics.maxLogFileSizeMegabytes", L"Maximum log file size MB", L"Runtime/Diagnostics", 10, 1, 1024),

    // Favourite and recent filters, theme, cache maintenance, the screenshot folder, log retention and the memory
    // information policy.
    TextRow(L"filters.catalog.favorites", L"Favorite filters", L"Core/Filters", L""),
    TextRow(L"filters.catalog.recents", L"Recent filters", L"Core/Filters", L""),
    TextRow(L"appearance.theme", L"Application theme", L"Core/Appearance", L"dark", ThemeOptions),
    IntegerRow(L"general.cacheCleanupIntervalDays", L"Cache cleanup interval days", L"General/Cache", 7, 1, 3650),
    PicturesFolderRow(L"general.screenshotDestination", L"Screenshot destination", L"General/Screenshots"),
    IntegerRow(L"maintenance.cacheLastCleanupUtc", L"Last cache cleanup", L"Runtime/Maintenance", 0, 0, 9223372036854775807),
    IntegerRow(L"diagnostics.logRetentionDays", L"Log retention days", L"Runtime/Diagnostics", 14, 1, 3650),
    BooleanRow(L"memory.useDefaultPolicy", L"Use the default memory information policy", L"Runtime/Memory", true),
    IntegerRow(L"memory.fixedLimitGigabytes", L"Memory information fixed limit in GB", L"Runtime/Memory", 5, 0, 1024),
    IntegerRow(L"memory.percentOfSystemMemory", L"Memory information limit percentage", L"Runtime/Memory", 10, 0, 100),
    IntegerRow(L"memory.warningPercent", L"Memory information warning level", L"Runtime/Memory", 75, 1, 98),
    IntegerRow(L"memory.pressurePercent", L"Memory information high-use level", L"Runtime/Memory", 90, 2, 99),
    IntegerRow(L"memory.criticalPercent", L"Memory information critical level", L"Runtime/Memory", 100, 3, 100),
}};
// clang-format on

} // namespace

// The memory levels have staggered ranges of 1 to 98, 2 to 99 and 3 to 100, which leave room for
// warning below high use below critical at either end. Each range binds only its own row: a
// warning of 95 with a high-use level of 90 passes both, so the order between the levels is not
// expressed in this table.
std::span<const StaticSettingRow> UpdateDiagnosticsAndMemoryRows() noexcept
{
    // The last cache cleanup time is bounded by the largest signed 64-bit value, unlike the
    // release times, so one shared upper limit cannot be assumed for all time rows.
    return Rows;
}

} // namespace Orvex::Native::Core::SettingsRows
