// Follow Me: the feeds the user follows per layout, kept in one JSON text setting, and
// whether their windows may show now, which only a read decides: another application
// must have stayed in front for a moment, and feeds the user closed while away stay
// closed until this application is frontmost again.

#include "foundation/core/SettingValue.h"
#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationSurface.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysState.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

namespace Json = Core::Security;
namespace Surface = Orvex::Platform::ApplicationSurface;

// Name of the text setting that holds the masks of all layouts as one JSON object.
constexpr wchar_t kPreferencesKey[] = L"workspace.followMe.preferences";
// 2 * 1024 * 1024 bytes, passed to the parser as its limit on the UTF-8 form of the setting.
constexpr std::size_t kMaxPreferencesJsonBytes = 2'097'152;

// Refusal for Follow Me; the key is resolved to display text through UiMessage.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Reads the stored masks once per session; a failed load changes nothing, so the next
// read or command tries again. The caller holds the Follow Me mutex.
RuntimeResult LoadFollowMePreferences(const Core::CoreSession& core, bool& loaded, FollowMePolicy& policy)
{
    // Once loaded, the masks in memory are the ones used, and the setting is not read again.
    // CommandFollowMe keeps both in step by saving before it changes memory.
    if (loaded)
    {
        return RuntimeOk();
    }
    std::wstring text;
    if (RuntimeResult read = ReadCoreTextSetting(core, kPreferencesKey, text); read.Failed())
    {
        return read;
    }
    std::map<std::wstring, std::uint32_t> enabled;
    if (const std::wstring_view refusal = ParseFollowMePreferences(text, enabled); !refusal.empty())
    {
        return Refuse(RuntimeCode::Failed, refusal);
    }
    // Reached only after a successful read and parse. Setting the flag last is what lets a failed
    // attempt be repeated.
    policy.enabled = std::move(enabled);
    loaded = true;
    return RuntimeOk();
}

// A layout without an entry counts as mask 0. The maps drop entries that become 0, so absence is
// the one way "nothing" is stored.
std::uint32_t MaskOf(const std::map<std::wstring, std::uint32_t>& masks, const std::wstring& layoutId)
{
    const auto found = masks.find(layoutId);
    return found == masks.end() ? 0u : found->second;
}

} // namespace

// Adds to what is already closed: dismissing 1 and then 2 leaves 3. While this application is not
// marked as away the call does nothing, because a dismissal lasts just for the current absence.
void FollowMePolicy::Dismiss(const std::wstring& layoutId, std::uint32_t mask)
{
    if (away)
    {
        dismissed[layoutId] |= mask;
    }
}

// Stores the new mask, or removes the entry when it is 0, which keeps zero masks out of the map.
void FollowMePolicy::SetEnabled(const std::wstring& layoutId, std::uint32_t mask)
{
    if (mask != 0)
    {
        enabled[layoutId] = mask;
    }
    else
    {
        enabled.erase(layoutId);
    }
    if (const auto found = dismissed.find(layoutId); found != dismissed.end())
    {
        // A feed that is switched off loses its dismissal too. With dismissed 2 and a new mask of
        // 1, 2 & 1 is 0 and the entry goes, so switching feed 2 on again later can show it at
        // once.
        found->second &= mask;
        if (found->second == 0)
        {
            dismissed.erase(found);
        }
    }
}

// Returns an empty view on success and otherwise the key of the message to show. The output map is
// changed only on success.
std::wstring_view ParseFollowMePreferences(std::wstring_view text, std::map<std::wstring, std::uint32_t>& enabled)
{
    // An empty setting means that no preferences are stored; it is a valid state and not a parse
    // error.
    if (text.empty())
    {
        enabled.clear();
        return {};
    }
    constexpr std::wstring_view kUnreadable = L"followMe.error.load.ApplicationSession.context1";
    const std::string utf8 = RuntimeWideToUtf8(text);
    Json::JsonValue root;
    std::wstring error;
    if (!Json::ParseJson(utf8, root, error, kMaxPreferencesJsonBytes))
    {
        return kUnreadable;
    }
    const Json::JsonObject* members = Json::JsonObjectValue(&root);
    // A null pointer means the root is not a JSON object. The size limit is the one
    // CommandFollowMe applies before saving, so text written there stays loadable.
    if (members == nullptr || members->size() > kMaxFollowMeLayouts)
    {
        return kUnreadable;
    }
    std::map<std::wstring, std::uint32_t> loaded;
    for (const auto& [name, value] : *members)
    {
        const std::int64_t* mask = Json::JsonInteger(&value);
        // Masks hold two bits, so 1, 2 and 3 are valid. 0 is refused because a layout with nothing
        // enabled has no entry. One bad entry rejects the whole text, and the caller's map stays
        // as it was.
        if (name.empty() || mask == nullptr || *mask < 1 || *mask > 3)
        {
            return L"followMe.error.load.ApplicationSession.context2";
        }
        loaded.emplace(RuntimeUtf8ToWide(name), static_cast<std::uint32_t>(*mask));
    }
    enabled = std::move(loaded);
    return {};
}

// Writes one object with layout ids as names and masks as numbers, such as {"a":1,"b":3}. An empty
// map gives {}, which the parser reads back as no entries.
std::wstring SerializeFollowMePreferences(const std::map<std::wstring, std::uint32_t>& enabled)
{
    std::string json = "{";
    for (const auto& [layoutId, mask] : enabled)
    {
        // The text starts as the single character "{", so a greater length means an entry precedes
        // this one and a comma is due.
        if (json.size() > 1)
        {
            json.push_back(',');
        }
        AppendProjectorJsonString(json, layoutId);
        json.push_back(':');
        // The largest 32-bit value has 10 digits, so 12 characters suffice. to_chars writes no
        // terminating zero, hence the append by range below.
        char digits[12];
        const auto written = std::to_chars(digits, digits + sizeof(digits), mask);
        json.append(digits, written.ptr);
    }
    json.push_back('}');
    return RuntimeUtf8ToWide(json);
}

// Replaces the time source that ReadFollowMe uses for the settling time. The function must be
// callable, and it runs while followMeMutex is held.
void ApplicationSession::SetFollowMeClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    DisplayRegistrations& displays = Displays();
    std::lock_guard lock(displays.followMeMutex);
    displays.followMeClock = std::move(clock);
}

// Updates the away state from the current focus and reports the masks for one layout. The state
// moves on only when this is called, so the settling time counts from the first read that saw
// another application in front.
RuntimeResult ApplicationSession::ReadFollowMe(const std::wstring& layoutId, FollowMeState& state)
{
    if (!coreSession)
    {
        return Refuse(RuntimeCode::Failed, L"followMe.error.load.ApplicationSession.context3");
    }
    // Empty means the layout is unknown and is refused. False means it belongs to another
    // collection: its enabled mask is still reported, but nothing is visible.
    const std::optional<bool> inActiveCollection = coreSession->LayoutBelongsToActiveCollection(layoutId);
    if (!inActiveCollection.has_value())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"followMe.error.layout");
    }
    DisplayRegistrations& displays = Displays();
    std::lock_guard lock(displays.followMeMutex);
    FollowMePolicy& policy = displays.followMe;
    if (RuntimeResult loaded = LoadFollowMePreferences(*coreSession, displays.followMePreferencesLoaded, policy);
        loaded.Failed())
    {
        return loaded;
    }
    const std::chrono::steady_clock::time_point now = displays.followMeClock();
    const Surface::ApplicationFocus focus = Surface::QueryApplicationFocus();
    policy.focusKnown = focus != Surface::ApplicationFocus::Unknown;
    // The start time is taken only on the change to away. Setting it on each read would restart
    // the wait, and frequent reads would keep the windows hidden for good.
    if (focus == Surface::ApplicationFocus::Background && !policy.away)
    {
        policy.away = true;
        policy.awaySince = now;
    }
    else if (focus == Surface::ApplicationFocus::Focused)
    {
        policy.away = false;
        policy.dismissed.clear();
    }
    state.enabledMask = MaskOf(policy.enabled, layoutId);
    state.available = Surface::SupportsFollowMe();
    const bool showing = *inActiveCollection && state.available && policy.focusKnown && policy.away &&
                         now - policy.awaySince >= kFollowMeSettle;
    // Dismissed feeds are taken out of the enabled ones: enabled 3 with dismissed 1 gives 3 & ~1,
    // which is 2.
    state.visibleMask = showing ? state.enabledMask & ~MaskOf(policy.dismissed, layoutId) : 0u;
    return RuntimeOk();
}

// Command 0 switches a feed off, 1 switches it on and 2 dismisses it for the current absence. The
// first two are saved to the setting; a dismissal lives in memory alone.
RuntimeResult ApplicationSession::CommandFollowMe(const std::wstring& layoutId, std::uint32_t mask,
                                                  std::uint32_t command)
{
    constexpr std::wstring_view kRefused = L"followMe.error.layout.ApplicationSession.context1";
    // One feed per call, so mask 3 is refused here although a stored mask may be 3. The layout
    // must be known, but it may belong to a collection that is not active.
    if (!coreSession || (mask != 1 && mask != 2) || command > 2 ||
        !coreSession->LayoutBelongsToActiveCollection(layoutId).has_value())
    {
        return Refuse(RuntimeCode::InvalidArgument, kRefused);
    }
    // Only switching on needs platform support, so a preference saved earlier can still be
    // switched off where Follow Me is unavailable.
    if (command == 1 && !Surface::SupportsFollowMe())
    {
        return Refuse(RuntimeCode::Unavailable, L"followMe.error.unavailable");
    }
    DisplayRegistrations& displays = Displays();
    std::lock_guard lock(displays.followMeMutex);
    FollowMePolicy& policy = displays.followMe;
    if (RuntimeResult loaded = LoadFollowMePreferences(*coreSession, displays.followMePreferencesLoaded, policy);
        loaded.Failed())
    {
        return loaded;
    }
    if (command == 2)
    {
        policy.Dismiss(layoutId, mask);
        return RuntimeOk();
    }
    const std::uint32_t current = MaskOf(policy.enabled, layoutId);
    // With current 3 and mask 2, switching off gives 3 & ~2, which is 1; switching on leaves 3.
    const std::uint32_t wanted = command == 1 ? current | mask : current & ~mask;
    // Nothing would change, so the setting is not written again.
    if (wanted == current)
    {
        return RuntimeOk();
    }
    // Works on a copy, so a refusal or a failed save below leaves the masks in memory as they
    // were.
    std::map<std::wstring, std::uint32_t> enabled = policy.enabled;
    if (wanted != 0)
    {
        enabled[layoutId] = wanted;
    }
    else
    {
        enabled.erase(layoutId);
    }
    // Layouts deleted since the last change leave the stored text with this one.
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    std::unordered_set<std::wstring> layouts;
    for (const Core::LayoutRecord& layout : domain->layouts)
    {
        layouts.insert(layout.id);
    }
    std::erase_if(enabled, [&](const auto& entry) { return !layouts.contains(entry.first); });
    // Tested after deleted layouts are gone, so they do not use up the limit.
    if (enabled.size() > kMaxFollowMeLayouts)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"followMe.error.save.ApplicationSession.context1");
    }
    // The save comes before the change in memory; if it fails, reads go on reporting what is
    // stored.
    if (RuntimeResult committed = CommitCoreSettingsAtomically(
            *coreSession, {{kPreferencesKey, Core::SettingValue::Text(SerializeFollowMePreferences(enabled))}});
        committed.Failed())
    {
        return committed;
    }
    policy.enabled = std::move(enabled);
    // The map already holds the wanted mask; this call is needed to trim the dismissals of a feed
    // that was just switched off.
    policy.SetEnabled(layoutId, wanted);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
