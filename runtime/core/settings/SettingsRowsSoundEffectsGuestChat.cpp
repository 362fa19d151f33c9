/*
 * Supplies the catalogue rows for sound effects, file browser and OBrowser state, usage analytics,
 * guests, the system tray, the interface language and automatic platform chat. The rows form one
 * constant-initialized table in static storage, and the exported function hands out a read-only
 * view of it. Rows with a fixed set of values name one of the choice lists declared ahead of the
 * table, and several rows can share a list. The two sound effect rows take their keys from named
 * constants, so a search for the literal key text will not find them here.
 */
#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/settings/SettingsCatalogRows.h"

#include <array>
#include <string_view>

namespace Orvex::Native::Core::SettingsRows
{
namespace
{

// Shared by the rows that guard deleting a guest card and ending a room session, both of which
// start at confirmation. An entry added here is offered for both actions, so the code behind each
// one has to understand it before the list grows.
constexpr std::wstring_view GuestProtectionOptions[] = {L"confirmation", L"control_click"};
// The anchor target row starts at media. It is stored apart from the horizontal and vertical
// anchors, so changing the target leaves the other two values and the four margins as they were.
constexpr std::wstring_view InfoAnchorTargetOptions[] = {L"media", L"slot"};
// The horizontal anchor starts at center, a text that the vertical list also contains. The two
// lists stay separate so that left and right cannot be chosen for the vertical anchor, nor top and
// bottom for the horizontal one.
constexpr std::wstring_view HorizontalAnchorOptions[] = {L"left", L"center", L"right"};
// The vertical anchor starts at bottom. Together with the horizontal default of center and four
// margins of 0.0 percent, this puts an untouched info graphic at the bottom centre of its anchor
// target. Each margin is bounded to 0 to 100 on its own, so a left margin of 60 and a right margin
// of 60 both pass their row's range although they add up to 120.
constexpr std::wstring_view VerticalAnchorOptions[] = {L"top", L"center", L"bottom"};
// Used by the backstage, on-screen and coordinator rows, which all start at program. The row
// stores only the kind of feed. The layout, camera and return scene identifiers live in rows of
// their own that start empty, so camera can be selected while the matching cameraId is still an
// empty text, and a reader has to cope with that pair. Each role has five rows, so a further role
// would need five more and a larger array size.
constexpr std::wstring_view ReturnVideoFeedOptions[] = {L"none", L"program", L"preview", L"camera", L"return_scene"};
// The mode starts at continuous. The chunk duration is a separate row of 1 to 30 minutes with a
// default of 5, so it holds a value in continuous mode too. Code that reads it should look at the
// mode first and not take a non-zero duration as a sign that recordings are split.
constexpr std::wstring_view RecordingSegmentationOptions[] = {L"continuous", L"chunked"};

// clang-format off
constinit const std::array<StaticSettingRow, 80> Rows{{
    // Sound effect documents, file browser lists, built-in browser state, return audio gain and usage analytics.
    TextRow(SoundEffects::kLibrarySetting, L"Sound effects library", L"Sound Effects", L""),
    TextRow(SoundEffects::kCollectionSetting, L"Sound pads and favourites", L"Sound Effects", L""),
    TextRow(L"fileBrowser.favorites.SettingsCatalog", L"File Browser favorite folders", L"Workspace", L"[]"),
    TextRow(L"fileBrowser.recent.SettingsCatalog", L"File Browser recent folders", L"Workspace", L"[]"),
    TextRow(L"oBrowser.state", L"OBrowser bookmarks and history", L"Workspace", L"{\"bookmarks\":[],\"history\":[]}"),
    TextRow(L"oBrowser.session", L"OBrowser tabs", L"Workspace", L"{\"tabs\":[],\"active\":0}"),
    SecretRow(L"oBrowser.credentialsSecretId", L"OBrowser saved logins", L"Workspace"),
    TextRow(L"oBrowser.preferences", L"OBrowser preferences", L"Workspace", L"{\"searchEngine\":\"google\",\"newTabUrl\":\"about:blank\",\"historySuggestions\":true,\"searchSuggestions\":true,\"restoreTabs\":true,\"showBookmarksBar\":true,\"autoDenyNotifications\":true}"),
    BooleanRow(L"browser.shareCookiesWithOBrowser", L"Browser Sources share cookies with OBrowser", L"General", true, Restart::Yes),
    BooleanRow(L"oBrowser.separateTaskbar", L"Show OBrowser separately in taskbar", L"General", true),
    NumberRow(L"guest.returnAudio.gainDb", L"Return audio gain", L"Guest", 0.0, -20.0, 20.0),
    BooleanRow(L"automation.localControls.scenePositionsInitialized", L"Scene position shortcuts initialized", L"Core/Shortcuts", false),
    BooleanRow(L"analytics.enabled", L"Share anonymous usage", L"Runtime/Analytics", false),
    TextRow(L"analytics.installationId", L"Anonymous usage identifier", L"Runtime/Analytics", L""),

    // Guest audio, the protection of destructive guest actions and the guest info graphic.
    BooleanRow(L"guest.audio.autoMonitorHosts", L"Automatically assign hosts to Monitor", L"Guest", false),
    BooleanRow(L"guest.audioFilters.enabled", L"Apply audio filters automatically", L"Guest", false),
    TextRow(L"guest.audioFilters.presetId", L"Guest audio filter preset", L"Guest", L""),
    TextRow(L"guest.audioFilters.initializedInputs", L"Guest audio filter initialization", L"Guest", L""),
    TextRow(L"guest.safety.removeGuest", L"Guest card delete protection", L"Guest", L"confirmation", GuestProtectionOptions),
    TextRow(L"guest.safety.endRoom", L"Room session end protection", L"Guest", L"confirmation", GuestProtectionOptions),
    IntegerRow(L"guest.info.autoShowIntervalMinutes", L"Guest info auto-show interval", L"Guest", 5, 1, 1440),
    IntegerRow(L"guest.info.autoHideDurationSeconds", L"Guest info auto-hide duration", L"Guest", 15, 1, 3600),
    TextRow(L"guest.infoTemplate.id", L"Guest info graphic template", L"Guest", L""),
    TextRow(L"guest.infoTemplate.name", L"Guest info graphic template name", L"Guest", L""),
    TextRow(L"guest.infoTemplate.packagePath", L"Guest info graphic package", L"Guest", L""),
    TextRow(L"guest.infoTemplate.overrides", L"Guest info graphic appearance", L"Guest", L""),
    TextRow(L"guest.infoTemplate.binding.name", L"Guest info graphic name field", L"Guest", L"Name"),
    TextRow(L"guest.infoTemplate.binding.headline", L"Guest info graphic title field", L"Guest", L"Title"),
    TextRow(L"guest.infoTemplate.placement.anchorTarget", L"Guest info graphic anchor target", L"Guest", L"media", InfoAnchorTargetOptions),
    TextRow(L"guest.infoTemplate.placement.horizontalAnchor", L"Guest info graphic horizontal anchor", L"Guest", L"center", HorizontalAnchorOptions),
    TextRow(L"guest.infoTemplate.placement.verticalAnchor", L"Guest info graphic vertical anchor", L"Guest", L"bottom", VerticalAnchorOptions),
    NumberRow(L"guest.infoTemplate.placement.marginLeftPercent", L"Guest info graphic left margin", L"Guest", 0.0, 0.0, 100.0),
    NumberRow(L"guest.infoTemplate.placement.marginRightPercent", L"Guest info graphic right margin", L"Guest", 0.0, 0.0, 100.0),
    NumberRow(L"guest.infoTemplate.placement.marginTopPercent", L"Guest info graphic top margin", L"Guest", 0.0, 0.0, 100.0),
    NumberRow(L"guest.infoTemplate.placement.marginBottomPercent", L"Guest info graphic bottom margin", L"Guest", 0.0, 0.0, 100.0),
    NumberRow(L"guest.infoTemplate.placement.minimumFontSize", L"Guest info graphic minimum font size", L"Guest", 1.0, 1.0, 500.0),
    NumberRow(L"guest.infoTemplate.placement.maximumFontSize", L"Guest info graphic maximum font size", L"Guest", 500.0, 1.0, 500.0),

    // What guests receive back per role, where their audio goes, their transitions and individual recording.
    TextRow(L"guest.returnFeed.backstage.videoFeedMode", L"Backstage return video source", L"Guest", L"program", ReturnVideoFeedOptions),
    TextRow(L"guest.returnFeed.backstage.layoutId", L"Backstage return layout", L"Guest", L""),
    TextRow(L"guest.returnFeed.backstage.cameraId", L"Backstage return camera", L"Guest", L""),
    TextRow(L"guest.returnFeed.backstage.returnSceneId", L"Backstage return scene", L"Guest", L""),
    TextRow(L"guest.returnFeed.backstage.audioBusId", L"Backstage return audio bus", L"Guest", L"master"),
    TextRow(L"guest.returnFeed.onScreen.videoFeedMode", L"On-screen return video source", L"Guest", L"program", ReturnVideoFeedOptions),
    TextRow(L"guest.returnFeed.onScreen.layoutId", L"On-screen return layout", L"Guest", L""),
    TextRow(L"guest.returnFeed.onScreen.cameraId", L"On-screen return camera", L"Guest", L""),
    TextRow(L"guest.returnFeed.onScreen.returnSceneId", L"On-screen return scene", L"Guest", L""),
    TextRow(L"guest.returnFeed.onScreen.audioBusId", L"On-screen return audio bus", L"Guest", L"master"),
    TextRow(L"guest.returnFeed.coordinator.videoFeedMode", L"Coordinator return video source", L"Guest", L"program", ReturnVideoFeedOptions),
    TextRow(L"guest.returnFeed.coordinator.layoutId", L"Coordinator return layout", L"Guest", L""),
    TextRow(L"guest.returnFeed.coordinator.cameraId", L"Coordinator return camera", L"Guest", L""),
    TextRow(L"guest.returnFeed.coordinator.returnSceneId", L"Coordinator return scene", L"Guest", L""),
    TextRow(L"guest.returnFeed.coordinator.audioBusId", L"Coordinator return audio bus", L"Guest", L"master"),
    TextRow(L"guest.audioRoute.backstageBusId", L"Guest backstage audio bus", L"Guest", L"master"),
    TextRow(L"guest.audioRoute.onScreenBusId", L"Guest on-screen audio bus", L"Guest", L"master"),
    TextRow(L"guest.audioRoute.coordinatorBusId", L"Guest coordinator audio bus", L"Guest", L"master"),
    TextRow(L"guest.transition.in.id", L"Guest transition in", L"Guest", L""),
    IntegerRow(L"guest.transition.in.durationMilliseconds", L"Guest transition in duration", L"Guest", 300, 0, 600000),
    TextRow(L"guest.transition.out.id", L"Guest transition out", L"Guest", L""),
    IntegerRow(L"guest.transition.out.durationMilliseconds", L"Guest transition out duration", L"Guest", 300, 0, 600000),
    TextRow(L"guest.transition.shift.id", L"Guest position shift transition", L"Guest", L""),
    IntegerRow(L"guest.transition.shift.durationMilliseconds", L"Guest position shift duration", L"Guest", 300, 0, 600000),
    BooleanRow(L"guest.recording.recordEachHost", L"Record each host individually", L"Guest/Recording", false),
    BooleanRow(L"guest.recording.recordEachGuest", L"Record each guest individually", L"Guest/Recording", false),
    TextRow(L"guest.recording.folder", L"Guest recording folder", L"Guest/Recording", L""),
    TextRow(L"guest.recording.segmentationMode", L"Guest recording mode", L"Guest/Recording", L"continuous", RecordingSegmentationOptions),
    IntegerRow(L"guest.recording.chunkDurationMinutes", L"Guest recording chunk duration", L"Guest/Recording", 5, 1, 30),

    // System tray, interface language and the automatic display of broadcast platform chat.
    BooleanRow(L"shell.systemTray.enabled", L"Enable system tray", L"Shell/System Tray", true, Restart::Yes),
    LanguageRow(L"ui.language", L"Language", L"UI/Language", L"en-US"),
    BooleanRow(L"shell.systemTray.minimizeWhenStarted", L"Minimize to system tray when started", L"Shell/System Tray", false, Restart::Yes),
    BooleanRow(L"shell.systemTray.alwaysMinimizeInsteadOfTaskbar", L"Always minimize to system tray instead of taskbar", L"Shell/System Tray", false, Restart::Yes),
    BooleanRow(L"platformChat.broadcast.automatic", L"Automatically show chat", L"Platform Chat", false),
    IntegerRow(L"platformChat.broadcast.showSeconds", L"Message show time", L"Platform Chat", 5, 5, 600),
    IntegerRow(L"platformChat.broadcast.messageType", L"Automatic chat type", L"Platform Chat", 0, 0, 2),
    TextRow(L"platformChat.broadcast.platformFilters", L"Automatic chat platforms", L"Platform Chat", L"[]"),
    TextRow(L"platformChat.broadcast.base", L"Base chat template", L"Platform Chat", L""),
    TextRow(L"platformChat.broadcast.paid", L"Paid chat template", L"Platform Chat", L""),
    TextRow(L"platformChat.broadcast.member", L"Member chat template", L"Platform Chat", L""),
    BooleanRow(L"platformChat.broadcast.useBaseForPaid", L"Use base template for paid chat", L"Platform Chat", true),
    BooleanRow(L"platformChat.broadcast.useBaseForMember", L"Use base template for member chat", L"Platform Chat", true),
    BooleanRow(L"platformChat.showMemberMessagesSeparately", L"Show member chat in a separate tab", L"Platform Chat", false),
}};
// clang-format on

} // namespace

// Some defaults sit on their own bounds: the message show time starts at 5 in a range of 5 to 600,
// and the guest graphic font sizes start at 1.0 and 500.0, the two ends of their shared range.
// Raising such a lower bound without the default would leave the default out of range. Text
// defaults also differ in form, since the folder lists and chat platforms start as an empty JSON
// array while many other rows start as an empty text.
std::span<const StaticSettingRow> SoundEffectGuestAndChatRows() noexcept
{
    // The view covers all 80 rows and points at static storage, so callers may keep it but cannot
    // change a row through it. The array size is written by hand: a row added without raising it
    // fails to compile as one initializer too many.
    return Rows;
}

} // namespace Orvex::Native::Core::SettingsRows
