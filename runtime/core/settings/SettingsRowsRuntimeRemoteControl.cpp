/*
 * Supplies the catalogue rows for process behaviour, the general preview background, hotkey focus,
 * the remote control servers and the script and tally documents. The table is a
 * constant-initialized array with static storage, and the one exported function returns a view of
 * it, so no row is built or allocated at run time. The choice lists come first because the row
 * initializers name them. The anonymous namespace keeps Rows private to this source, which lets
 * sibling sources use the same name.
 */
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// The setting holds one of these texts, not an index, and its row starts at Normal. Rewording an
// entry means changing that default with it, and a value saved under the old wording would no
// longer match the list.
constexpr std::wstring_view ProcessPriorityOptions[] = {L"Idle", L"Below Normal", L"Normal", L"Above Normal", L"High"};
// AppendSourcePreviewBackgroundRows repeats these two texts for its per-type rows, so a new
// background has to be added in both places to be offered for single source types as well.
constexpr std::wstring_view PreviewBackgroundOptions[] = {L"black", L"checkerboard"};
// The row repeats the first sentence in full as its default, so an edit to that wording has to be
// made twice.
constexpr std::wstring_view HotkeyFocusOptions[] = {L"Never disable hotkeys",
                                                    L"Disable hotkeys when main window is focused",
                                                    L"Disable hotkeys when any application window is focused"};

// clang-format off
constinit const std::array<StaticSettingRow, 26> Rows{{
    // Process priority, exit prompts, the general source preview background and hotkey focus.
    TextRow(L"runtime.processPriority", L"Runtime process priority", L"Runtime/Advanced", L"Normal", ProcessPriorityOptions),
    BooleanRow(L"runtime.showActiveOutputsWarningOnExit", L"Show active outputs warning on exit", L"Runtime/Advanced", true),
    BooleanRow(L"general.dontAskConfirmationOnExit", L"Don't ask for confirmation on exit", L"General", false),
    TextRow(L"sourcePreview.defaultBackground", L"Source preview background", L"Source Preview", L"black", PreviewBackgroundOptions),
    BooleanRow(L"sourcePreview.useForAllTypes", L"Use the same preview background for all source types", L"Source Preview", true),
    TextRow(L"commands.hotkeyFocusBehaviour", L"Hotkey focus behaviour", L"Automation/Commands", L"Never disable hotkeys", HotkeyFocusOptions),

    // The three remote control servers and the scripts and tally documents. Secrets are held by reference only.
    BooleanRow(L"automation.remote.mcp.enabled", L"Enable AI Control", L"Automation/Remote Control", false),
    IntegerRow(L"automation.remote.mcp.port", L"MCP Server port", L"Automation/Remote Control", 8765, 1, 65535),
    SecretRow(L"automation.remote.mcp.tokenSecretId", L"MCP Server access token", L"Automation/Remote Control"),
    BooleanRow(L"automation.remote.websocket.enabled", L"Enable WebSocket server", L"Automation/Remote Control", false),
    BooleanRow(L"automation.remote.websocket.systemTrayAlertsEnabled", L"WebSocket tray alerts", L"Automation/Remote Control", true),
    BooleanRow(L"automation.remote.websocket.debugLoggingEnabled", L"WebSocket activity logging", L"Automation/Remote Control", false),
    BooleanRow(L"automation.remote.websocket.authenticationEnabled", L"Require WebSocket authentication", L"Automation/Remote Control", true),
    IntegerRow(L"automation.remote.websocket.port", L"WebSocket server port", L"Automation/Remote Control", 4455, 1, 65535),
    SecretRow(L"automation.remote.websocket.passwordSecretId", L"WebSocket access password", L"Automation/Remote Control"),
    BooleanRow(L"automation.remote.webController.enabled", L"Enable Web Controller", L"Automation/Remote Control", false),
    IntegerRow(L"automation.remote.webController.port", L"Web Controller port", L"Automation/Remote Control", 8099, 1, 65535),
    BooleanRow(L"automation.remote.webController.authenticationEnabled", L"Require Web Controller authentication", L"Automation/Remote Control", true),
    TextRow(L"automation.remote.webController.username", L"Web Controller username", L"Automation/Remote Control", L"admin"),
    SecretRow(L"automation.remote.webController.passwordSecretId", L"Web Controller access password", L"Automation/Remote Control"),
    SecretRow(L"automation.remote.webController.accountsSecretId", L"Web Controller user accounts", L"Automation/Remote Control"),
    BooleanRow(L"automation.remote.webController.viewStatus", L"Web Controller can view status", L"Automation/Remote Control", true),
    BooleanRow(L"automation.remote.webController.manageLayouts", L"Web Controller can manage layouts", L"Automation/Remote Control", true),
    BooleanRow(L"automation.remote.webController.controlScenes", L"Web Controller can control scenes", L"Automation/Remote Control", true),
    BooleanRow(L"automation.remote.webController.controlOutput", L"Web Controller can control output", L"Automation/Remote Control", false),
    TextRow(L"automation.scriptSignal.documents", L"Script and tally documents", L"Automation/Scripts and Tally", L"ORVEX_SCRIPT_SIGNAL_CURRENT_V2\n"),
}};
// clang-format on

} // namespace

// The three server ports start at 8765, 4455 and 8099, which differ so that the servers can run
// side by side on defaults. Their lower bound is 1 because port 0 conventionally asks the system
// to pick a free port.
std::span<const StaticSettingRow> RuntimeAndRemoteControlRows() noexcept
{
    // The array converts to a span of 26 rows without copying, and the view stays valid for the
    // whole run.
    return Rows;
}

} // namespace Orvex::Native::Core::SettingsRows
