#pragma once

// The host's window state kept by the engine: the id rule of its per-collection files
// and the folder and file of a collection's dock layouts.

#include "runtime/session/RuntimeResult.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
struct DomainSnapshot;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Core
{
struct BroadcastAccountRecord;

// The public pages of a broadcast account: its channel, a broadcast's video and its
// pop-out chat; each empty when it cannot be built.
struct BroadcastBrowserLinks
{
    std::wstring channelUrl;
    std::wstring videoUrl;
    std::wstring chatUrl;
};

BroadcastBrowserLinks ResolveBroadcastBrowserLinks(const BroadcastAccountRecord& account,
                                                   std::wstring_view broadcastId);
} // namespace Orvex::Native::Core

namespace Orvex::Native::Core::Security
{
class JsonValue;
} // namespace Orvex::Native::Core::Security

namespace Orvex::Native::Ops
{
class OperationsService;
} // namespace Orvex::Native::Ops

namespace Orvex::Native::Runtime
{

// How projector windows behave, from the four Boolean projector settings.
struct ProjectorPolicyState
{
    bool hideCursor = false;
    bool alwaysOnTop = false;
    bool saveOnExit = false;
    bool limitOneFullscreenPerScreen = false;
};

// One projector window the host wants back at the next start; the names are the members
// of its stored JSON object.
struct ProjectorWindowState
{
    std::wstring id;
    std::wstring kind; // "Preview", "Program", "Scene" or "Source"
    std::wstring mode; // "Windowed" or "Fullscreen"
    std::wstring screenKey;
    std::wstring layoutId;
    std::wstring sceneId;
    std::wstring sourceId;
    std::wstring title;
    double left = 0;
    double top = 0;
    double width = 320;
    double height = 180;
    bool isMaximized = false;
};

inline constexpr std::size_t kMaxProjectorWindowStates = 64;
// The largest stored window state document, as UTF-8.
inline constexpr std::size_t kMaxWindowStateJsonBytes = 2'097'152;

// A window edge the stores keep: finite and strictly within 100000 of the origin.
inline bool IsWindowCoordinate(double value) noexcept
{
    return value > -100000 && value < 100000;
}

// The wide text as UTF-8; throws the runtime error of a text that has no UTF-8 form.
std::string RuntimeWideToUtf8(std::wstring_view text);
// UTF-8 as wide text; throws the runtime error of malformed UTF-8.
std::wstring RuntimeUtf8ToWide(std::string_view text);
// Appends the text as a quoted, escaped JSON string.
void AppendProjectorJsonString(std::string& json, std::wstring_view text);
// A string member converted to wide text and trimmed of white space; empty when the
// member is missing or not a string. Invalid UTF-8 throws.
std::wstring ReadProjectorJsonText(const Core::Security::JsonValue& object, std::string_view name);
// A number in the general notation with 17 significant digits, whatever the locale.
void AppendProjectorJsonNumber(std::string& json, double value);
// A member that is a JSON number or integer; `value` is kept otherwise.
void ReadProjectorJsonNumber(const Core::Security::JsonValue& object, std::string_view name, double& value);
// The windows that still make sense in the workspace, in their input order.
std::vector<ProjectorWindowState> FilterCurrentProjectorStates(const Core::DomainSnapshot& domain,
                                                               const std::vector<ProjectorWindowState>& states);
// The stored text: empty for no windows, else one compact JSON document of fixed member
// order with numbers of 17 significant digits.
std::wstring SerializeProjectorStateJson(const std::vector<ProjectorWindowState>& states);

// Follow Me: per layout, which of its two feeds (mask bits 1 and 2, the host decides
// which is which) the user follows while another application is in front, and what
// decides whether those windows may show right now.
struct FollowMePolicy
{
    // Only non-zero masks are kept, in both maps.
    std::map<std::wstring, std::uint32_t> enabled;
    // Feeds whose window the user closed during the current time away.
    std::map<std::wstring, std::uint32_t> dismissed;
    std::chrono::steady_clock::time_point awaySince{};
    // Another application was frontmost at the last focus answer.
    bool away = false;
    // The last focus query named a frontmost application.
    bool focusKnown = false;

    // Only while away: a dismissal lasts until this application is frontmost again.
    void Dismiss(const std::wstring& layoutId, std::uint32_t mask);
    // Stores a layout's enable mask (0 erases it) and drops dismissals of bits no
    // longer enabled.
    void SetEnabled(const std::wstring& layoutId, std::uint32_t mask);
};

// What the host needs to open or close a layout's Follow Me windows.
struct FollowMeState
{
    std::uint32_t enabledMask = 0;
    std::uint32_t visibleMask = 0;
    bool available = false;
};

using FollowMeClock = std::function<std::chrono::steady_clock::time_point()>;

inline constexpr std::size_t kMaxFollowMeLayouts = 1024;
// How long another application must stay in front before Follow Me windows show.
inline constexpr std::chrono::milliseconds kFollowMeSettle{150};

// The stored enable masks: "" loads as none; otherwise one JSON object of at most 1024
// members, each a non-empty layout id with an integer 1 to 3. Returns the key of the
// refusal, empty on success (when `enabled` is replaced). Invalid UTF-8 in a name throws.
std::wstring_view ParseFollowMePreferences(std::wstring_view text, std::map<std::wstring, std::uint32_t>& enabled);
// One compact JSON object, members in layout id order; "{}" for none.
std::wstring SerializeFollowMePreferences(const std::map<std::wstring, std::uint32_t>& enabled);

// One external panel window of a layout; the names are the members of its stored JSON
// object. A key "SceneContentDock_<scene id>" names the content panel of that scene.
struct ExternalPanelWindowState
{
    std::wstring layoutId;
    std::wstring panelKey; // 1 to 128 ASCII letters, digits, "-", ":" or "_"
    double left = 0;
    double top = 0;
    double width = 720;
    double height = 680;
    bool isOpen = false;
    bool isMaximized = false;
};

inline constexpr std::size_t kMaxExternalPanelWindowStates = 256;

// The text setting that keeps a layout's panel windows: the Normal one for a layout of a
// Normal collection, else the floating or the docked one by the interface flag.
std::wstring_view ExternalPanelWindowStateSetting(const Core::DomainSnapshot& domain, std::wstring_view layoutId,
                                                  bool floatingInterface);
// False for a text that is not one valid document; blank text is no windows.
bool ParseExternalPanelWindowStateJson(std::wstring_view text, std::vector<ExternalPanelWindowState>& states);
bool IsCurrentExternalPanelWindowState(const Core::DomainSnapshot& domain, const ExternalPanelWindowState& state);
// The current windows, one per layout and panel (the last one given wins), sorted by
// layout id and then panel key.
std::vector<ExternalPanelWindowState>
FilterCurrentExternalPanelWindowStates(const Core::DomainSnapshot& domain,
                                       const std::vector<ExternalPanelWindowState>& states);
std::wstring SerializeExternalPanelWindowStateJson(const std::vector<ExternalPanelWindowState>& states);

// A web page the host shows in a dock of a collection; live chat docks are derived from
// the collection's stream outputs and never stored.
struct CustomBrowserDockState
{
    std::wstring id;
    std::wstring title;
    std::wstring url;
    bool liveChat = false;
};

struct CustomBrowserDockCollectionState
{
    std::wstring collectionId;
    std::vector<CustomBrowserDockState> docks;
};

inline constexpr std::size_t kMaxCustomBrowserDocks = 64;
inline constexpr std::size_t kMaxCustomBrowserDockCollections = 256;

// ASCII upper-case letters folded to lower case, every other character kept.
std::wstring FoldAsciiCase(std::wstring_view text);
// True for "YouTubeAccount" and "YouTubeHlsAccount", trimmed and in any ASCII case.
bool IsYouTubeBroadcastAccountSubtype(std::wstring_view subtype);
// Checks and normalizes one collection's docks in place; with `generateMissingIds` an
// empty id gets a random "dock_" id, else it fails the list.
bool NormalizeCustomBrowserDockList(std::vector<CustomBrowserDockState>& docks, std::wstring& reason,
                                    bool generateMissingIds);
bool ParseCustomBrowserDockStateJson(std::wstring_view text, std::vector<CustomBrowserDockCollectionState>& collections,
                                     std::wstring& reason);
// Empty for no docks; collections without docks are left out, the rest sorted by id.
std::wstring SerializeCustomBrowserDockStateJson(const std::vector<CustomBrowserDockCollectionState>& collections);
void RemoveDeletedCustomBrowserDockCollections(const Core::DomainSnapshot& domain,
                                               std::vector<CustomBrowserDockCollectionState>& collections);

inline constexpr wchar_t kWorkspaceDockLayoutFilePrefix[] = L"layout-";
inline constexpr wchar_t kWorkspaceDockLayoutFileExtension[] = L".xml";
inline constexpr std::size_t kWorkspaceDockLayoutMaxBytes = 4'194'304;

// Trimmed of the platform's white space, 1 to 128 ASCII letters, digits, "_" or "-":
// the normalized id; false (and `normalized` empty) for anything else.
bool NormalizeDockLayoutIdSegment(std::wstring_view text, std::wstring& normalized);

// The dock layout folder of a collection under the application data folder:
// UiWorkspaceLayouts/Collections/<id>/<Normal|Pro>[/Floating].
RuntimeResult ResolveWorkspaceDockLayoutCollectionDirectory(const Core::CoreSession* core,
                                                            const Ops::OperationsService* operations, bool floating,
                                                            const std::wstring& collectionId,
                                                            std::filesystem::path& folder);
// The folder's "workspace.xml" for an empty key, else "layout-<key>.xml".
RuntimeResult ResolveWorkspaceDockLayoutPath(const Core::CoreSession* core, const Ops::OperationsService* operations,
                                             bool floating, const std::wstring& collectionId,
                                             const std::wstring& layoutKey, std::filesystem::path& file);

} // namespace Orvex::Native::Runtime
