// The frames of the host's external panel windows, per layout, kept as JSON in one of
// three text settings chosen by the kind of interface of the layout's collection. Every
// read and write filters the whole setting against the workspace of that moment.

#include "foundation/core/SettingValue.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

namespace Json = Core::Security;

// What follows this prefix in a panel key is a scene id: "SceneContentDock_ab12" names scene
// "ab12".
constexpr std::wstring_view kSceneContentPanelPrefix = L"SceneContentDock_";

RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// The ranges are plain ASCII and independent of locale, so accented letters, spaces and quotes are
// refused in a key.
bool IsPanelKeyCharacter(wchar_t c) noexcept
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L':' ||
           c == L'_';
}

// The lower bound is inclusive and the upper exclusive: 1 and 99999.5 pass, 0.5 and 100000 do not.
bool IsPanelExtent(double value) noexcept
{
    return std::isfinite(value) && value >= 1 && value < 100000;
}

// The result points into the snapshot's own list, so it must not be used after the snapshot is
// released. The id must match exactly; callers trim it first.
const Core::LayoutRecord* FindLayout(const Core::DomainSnapshot& domain, std::wstring_view id)
{
    const auto found = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                    [&](const Core::LayoutRecord& layout) { return layout.id == id; });
    return found == domain.layouts.end() ? nullptr : &*found;
}

RuntimeResult CommitSetting(Core::CoreSession& core, std::wstring_view key, const std::wstring& text)
{
    return CommitCoreSettingsAtomically(core, {{std::wstring(key), Core::SettingValue::Text(text)}});
}

} // namespace

// A layout whose collection has the normal level uses the docked setting whatever
// floatingInterface says. The flag decides for other levels, and also when the layout or its
// collection is not found. The views refer to string literals, so they stay valid after the
// snapshot is gone.
std::wstring_view ExternalPanelWindowStateSetting(const Core::DomainSnapshot& domain, std::wstring_view layoutId,
                                                  bool floatingInterface)
{
    if (const Core::LayoutRecord* layout = FindLayout(domain, layoutId))
    {
        const auto collection =
            std::find_if(domain.collections.begin(), domain.collections.end(),
                         [&](const Core::CollectionRecord& record) { return record.id == layout->collection_id; });
        if (collection != domain.collections.end() &&
            collection->functionality_level == Core::kNormalFunctionalityLevel)
        {
            return L"workspace.externalPanelWindows.normal.docked";
        }
    }
    return floatingInterface ? L"workspace.externalPanelWindows.pro.floating"
                             : L"workspace.externalPanelWindows.savedState";
}

// Blank text is a valid empty list, matching what the serializer writes for no windows. On false,
// states may still hold the entries read before the bad one, so a caller must discard them. Ids
// and ranges are not judged here; IsCurrentExternalPanelWindowState does that.
bool ParseExternalPanelWindowStateJson(std::wstring_view text, std::vector<ExternalPanelWindowState>& states)
{
    states.clear();
    if (Core::Text::TrimWideSpace(text).empty())
    {
        return true;
    }
    Json::JsonValue root;
    std::wstring error;
    if (!Json::ParseJson(RuntimeWideToUtf8(text), root, error, kMaxWindowStateJsonBytes) ||
        Json::JsonObjectValue(&root) == nullptr)
    {
        return false;
    }
    const std::int64_t* version = Json::JsonInteger(Json::JsonFind(&root, "version"));
    const Json::JsonValue::Array* windows = Json::JsonArrayValue(Json::JsonFind(&root, "windows"));
    // The version must be the integer 1, and the count is checked before any element is converted,
    // so an oversized list is refused whole.
    if (version == nullptr || *version != 1 || windows == nullptr || windows->size() > kMaxExternalPanelWindowStates)
    {
        return false;
    }
    for (const Json::JsonValue& element : *windows)
    {
        // One element that is not an object rejects the entire text, not just that entry.
        if (Json::JsonObjectValue(&element) == nullptr)
        {
            return false;
        }
        ExternalPanelWindowState state;
        state.layoutId = ReadProjectorJsonText(element, "layoutId");
        state.panelKey = ReadProjectorJsonText(element, "panelKey");
        ReadProjectorJsonNumber(element, "left", state.left);
        ReadProjectorJsonNumber(element, "top", state.top);
        ReadProjectorJsonNumber(element, "width", state.width);
        ReadProjectorJsonNumber(element, "height", state.height);
        const bool* open = Json::JsonBoolean(Json::JsonFind(&element, "isOpen"));
        const bool* maximized = Json::JsonBoolean(Json::JsonFind(&element, "isMaximized"));
        // A flag that is absent or not a boolean reads as false.
        state.isOpen = open != nullptr && *open;
        state.isMaximized = maximized != nullptr && *maximized;
        states.push_back(std::move(state));
    }
    return true;
}

// Decides whether an entry may be kept: its layout must exist, its key must be well formed and its
// frame in range. Both the stored entries and a new one from the host go through this test, so
// they obey the same rules.
bool IsCurrentExternalPanelWindowState(const Core::DomainSnapshot& domain, const ExternalPanelWindowState& state)
{
    const Core::LayoutRecord* layout = FindLayout(domain, state.layoutId);
    if (layout == nullptr)
    {
        return false;
    }
    if (state.panelKey.size() >= kSceneContentPanelPrefix.size() &&
        state.panelKey.starts_with(kSceneContentPanelPrefix))
    {
        const std::wstring_view sceneId = std::wstring_view(state.panelKey).substr(kSceneContentPanelPrefix.size());
        const auto scene = std::find_if(domain.scenes.begin(), domain.scenes.end(),
                                        [&](const Core::SceneRecord& record) { return record.id == sceneId; });
        // The scene must share the layout's collection, so moving or deleting a scene makes its
        // panel entry stale, and the next filtering drops it. Keys without the prefix skip this
        // test.
        if (scene == domain.scenes.end() || scene->managed_by_system || scene->is_hidden || scene->normal_background ||
            !scene->fixed_source.empty() || scene->scene_type == 3 || scene->collection_id != layout->collection_id)
        {
            return false;
        }
    }
    // The empty check is needed on its own because all_of is true for an empty range. The limit of
    // 128 counts wide characters.
    return !state.panelKey.empty() && state.panelKey.size() <= 128 &&
           std::all_of(state.panelKey.begin(), state.panelKey.end(), IsPanelKeyCharacter) &&
           std::isfinite(state.left) && IsWindowCoordinate(state.left) && std::isfinite(state.top) &&
           IsWindowCoordinate(state.top) && IsPanelExtent(state.width) && IsPanelExtent(state.height);
}

// Drops stale entries and keeps one per layout and panel, ordered by layout id, then panel key.
// The fixed order lets the caller compare serialized text to detect a change. For input (b,x),
// (a,y), (b,x) the result is (a,y) followed by the second (b,x).
std::vector<ExternalPanelWindowState>
FilterCurrentExternalPanelWindowStates(const Core::DomainSnapshot& domain,
                                       const std::vector<ExternalPanelWindowState>& states)
{
    std::map<std::pair<std::wstring, std::wstring>, ExternalPanelWindowState> byPanel;
    for (const ExternalPanelWindowState& state : states)
    {
        if (IsCurrentExternalPanelWindowState(domain, state))
        {
            // Assigning over an earlier entry makes the last duplicate win; a plain insert would
            // keep the first.
            byPanel.insert_or_assign({state.layoutId, state.panelKey}, state);
        }
    }
    std::vector<ExternalPanelWindowState> current;
    current.reserve(byPanel.size());
    for (auto& entry : byPanel)
    {
        current.push_back(std::move(entry.second));
    }
    return current;
}

// No windows gives empty text instead of an object with an empty array, so clearing the last entry
// leaves the setting blank. Otherwise the output has the version and array that the parser
// demands.
std::wstring SerializeExternalPanelWindowStateJson(const std::vector<ExternalPanelWindowState>& states)
{
    if (states.empty())
    {
        return {};
    }
    std::string json = R"({"version":1,"windows":[)";
    for (std::size_t index = 0; index < states.size(); ++index)
    {
        const ExternalPanelWindowState& state = states[index];
        json.append(index == 0 ? R"({"layoutId":)" : R"(,{"layoutId":)");
        AppendProjectorJsonString(json, state.layoutId);
        json.append(R"(,"panelKey":)");
        AppendProjectorJsonString(json, state.panelKey);
        const std::pair<const char*, double> numbers[] = {
            {"left", state.left}, {"top", state.top}, {"width", state.width}, {"height", state.height}};
        for (const auto& [name, value] : numbers)
        {
            json.append(",\"").append(name).append("\":");
            AppendProjectorJsonNumber(json, value);
        }
        json.append(state.isOpen ? R"(,"isOpen":true)" : R"(,"isOpen":false)");
        json.append(state.isMaximized ? R"(,"isMaximized":true})" : R"(,"isMaximized":false})");
    }
    json.append("]}");
    std::wstring wide;
    Core::Text::TryUtf8ToWide(json, wide);
    return wide;
}

// Returns the windows of one layout, but cleans the whole setting on the way, so a read can also
// write. The states list is emptied first and filled only at the end, so it is empty whenever the
// call fails.
RuntimeResult ApplicationSession::CopyExternalPanelWindowStates(const std::wstring& layoutId,
                                                                std::vector<ExternalPanelWindowState>& states)
{
    states.clear();
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.3316cc747f818edb");
    }
    const std::wstring trimmed(Core::Text::TrimWideSpace(layoutId));
    // The lambda releases the snapshot before the lock is taken and the setting is read. An empty
    // key signals an unknown layout, which is refused here because ExternalPanelWindowStateSetting
    // would still answer with a fallback name.
    const std::wstring_view key = [&]
    {
        const auto domain = coreSession->AcquireDomainState();
        return FindLayout(*domain, trimmed) == nullptr
                   ? std::wstring_view()
                   : ExternalPanelWindowStateSetting(*domain, trimmed, coreSession->UsesFloatingAppearance());
    }();
    if (key.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.aa56ae8d144e55e0");
    }
    // Held from the read to the commit, and SetExternalPanelWindowState takes the same mutex.
    // Without it, a write made between the two steps could be overwritten by the older list.
    std::lock_guard lock(Displays().externalPanelWindows);
    std::wstring stored;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, key, stored); read.Failed())
    {
        return read;
    }
    if (Core::Text::TrimWideSpace(stored).empty())
    {
        return RuntimeOk();
    }
    std::vector<ExternalPanelWindowState> parsed;
    // Text that cannot be parsed is replaced by an empty setting. The caller gets the result of
    // that commit and no windows.
    if (!ParseExternalPanelWindowStateJson(stored, parsed))
    {
        return CommitSetting(*coreSession, key, std::wstring());
    }
    // A fresh snapshot is taken under the lock, since the workspace may have changed since the key
    // was chosen. The temporary lives until the call ends, and the filter returns copies, so
    // nothing refers to it afterwards.
    std::vector<ExternalPanelWindowState> current =
        FilterCurrentExternalPanelWindowStates(*coreSession->AcquireDomainState(), parsed);
    // The commit happens only if cleaning changed the text, for example when a layout was deleted
    // or entries were out of order. A clean setting is read without a write.
    if (const std::wstring text = SerializeExternalPanelWindowStateJson(current); text != stored)
    {
        if (RuntimeResult committed = CommitSetting(*coreSession, key, text); committed.Failed())
        {
            return committed;
        }
    }
    // The setting covers several layouts, so only now is the list narrowed to the one asked for;
    // narrowing before the commit would erase the others.
    for (ExternalPanelWindowState& state : current)
    {
        if (state.layoutId == trimmed)
        {
            states.push_back(std::move(state));
        }
    }
    return RuntimeOk();
}

// Adds or replaces the frame of one panel, in a read, filter and write cycle over the whole
// setting. The state is taken by value so it can be trimmed and moved into the list.
RuntimeResult ApplicationSession::SetExternalPanelWindowState(ExternalPanelWindowState state)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"native.ApplicationSession.d81e9336ed49");
    }
    // Trimming comes before the check because a space is not a valid key character and layout ids
    // are compared exactly.
    state.layoutId = std::wstring(Core::Text::TrimWideSpace(state.layoutId));
    state.panelKey = std::wstring(Core::Text::TrimWideSpace(state.panelKey));
    std::wstring_view key;
    {
        const auto domain = coreSession->AcquireDomainState();
        // An invalid entry is refused before the lock, leaving the stored text untouched.
        if (!IsCurrentExternalPanelWindowState(*domain, state))
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.63894cb540fb796d");
        }
        key = ExternalPanelWindowStateSetting(*domain, state.layoutId, coreSession->UsesFloatingAppearance());
    }
    std::lock_guard lock(Displays().externalPanelWindows);
    std::wstring stored;
    if (RuntimeResult read = ReadCoreTextSetting(*coreSession, key, stored); read.Failed())
    {
        return read;
    }
    std::vector<ExternalPanelWindowState> parsed;
    // Unreadable text does not block the update: the list starts empty and the commit below
    // replaces the old text. The clear removes entries parsed before the failure.
    if (!ParseExternalPanelWindowStateJson(stored, parsed))
    {
        parsed.clear();
    }
    const auto domain = coreSession->AcquireDomainState();
    std::vector<ExternalPanelWindowState> current = FilterCurrentExternalPanelWindowStates(*domain, parsed);
    // Filtering left at most one entry per layout and panel, so the first match is the only one.
    const auto same = std::find_if(current.begin(), current.end(),
                                   [&](const ExternalPanelWindowState& entry)
                                   { return entry.layoutId == state.layoutId && entry.panelKey == state.panelKey; });
    // Replacement is tried before the limit is checked, so a known panel can still be moved or
    // closed when the list is full. Only a new panel is refused then.
    if (same != current.end())
    {
        *same = std::move(state);
    }
    else if (current.size() >= kMaxExternalPanelWindowStates)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.56ac59cca04e2491");
    }
    else
    {
        current.push_back(std::move(state));
    }
    // The second filter puts a newly appended entry in sorted order, so the next read finds the
    // text unchanged and need not rewrite it. It also drops the new entry if its layout or scene
    // vanished after the first check; the commit's result is returned even then.
    return CommitSetting(
        *coreSession, key,
        SerializeExternalPanelWindowStateJson(FilterCurrentExternalPanelWindowStates(*domain, current)));
}

} // namespace Orvex::Native::Runtime
