// The dedicated browser: the tabs of one session (each an engine page in a window of
// its own, the current one screencast), the workspace commands that drive them and the
// workspace and cursor state documents that report them.

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostAddress.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostLog.h"
#include "browser-common/OBrowserVault.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/security/SecureErase.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// Must stay in ascending order: NextZoomLevel takes the first larger level from the front and the
// first smaller one from the back.
constexpr std::array<std::int32_t, 17> kZoomLevels = {25,  33,  50,  67,  75,  80,  90,  100, 110,
                                                      125, 150, 175, 200, 250, 300, 400, 500};

// Null and text that cannot be converted both give an empty string, so a StringMember result can
// be passed in without a check. Callers therefore cannot tell a missing member from a malformed
// one.
std::wstring WideOf(const std::string* utf8)
{
    std::wstring wide;
    if (utf8 != nullptr && !::Orvex::Native::Core::Text::TryUtf8ToWide(*utf8, wide))
    {
        wide.clear();
    }
    return wide;
}

// Members of a command's payload; a member of the wrong type reads as absent.
bool BoolMember(const Json::JsonValue& payload, std::string_view name, bool fallback = false)
{
    const bool* value = Json::JsonBoolean(Json::JsonFind(&payload, name));
    return value != nullptr ? *value : fallback;
}

// This code arms the eraser in WorkspaceOnUiThread, while the switch there handles the same
// command as a literal 23. The two have to change together, or the password text would be released
// without being overwritten.
constexpr std::uint32_t kFillLoginCommand = 23;

// Overwrites the command's text and every string of its parsed payload when it leaves
// scope.
class SecretCommandEraser
{
public:
    SecretCommandEraser(bool secret, std::wstring& text, Json::JsonValue& payload)
        : secret_(secret), text_(text), payload_(payload)
    {
    }
    SecretCommandEraser(const SecretCommandEraser&) = delete;
    SecretCommandEraser& operator=(const SecretCommandEraser&) = delete;
    // Runs on each way out of the scope, early rejections included, so no return statement has to
    // remember the erasing. For a command that is not secret it does nothing.
    ~SecretCommandEraser()
    {
        if (secret_)
        {
            OBrowser::EraseText(text_);
            EraseJsonStrings(payload_);
        }
    }

private:
    bool secret_;
    // Both references point at the caller's own objects. Those must be declared before the eraser,
    // because locals are destroyed in reverse order and the destructor still writes to them.
    std::wstring& text_;
    Json::JsonValue& payload_;
};

} // namespace

// The percent need not be a level itself: from 105 a step up gives 110 and a step down gives 100.
// At the ends the result stays put, so 500 stepped up is 500 and 25 stepped down is 25. Just the
// sign of the step counts, and a step of 0 is taken as down.
std::int32_t NextZoomLevel(std::int32_t percent, std::int32_t step) noexcept
{
    if (step > 0)
    {
        for (const std::int32_t level : kZoomLevels)
        {
            if (level > percent)
            {
                return level;
            }
        }
        return kZoomLevels.back();
    }
    for (auto it = kZoomLevels.rbegin(); it != kZoomLevels.rend(); ++it)
    {
        if (*it < percent)
        {
            return *it;
        }
    }
    return kZoomLevels.front();
}

// Builds the prefix, an underscore and 32 lowercase hex digits from 16 random bytes. An empty
// result means the random source failed, so callers have to check for it before using the id.
std::wstring NewDomainId(std::wstring_view prefix)
{
    std::array<std::uint8_t, 16> bytes{};
    if (!::Orvex::Platform::Foundation::FillSecureRandom(bytes).succeeded)
    {
        return {};
    }
    // Sets the version and variant bits of a random (version 4) UUID, here written without
    // hyphens. A byte 6 of 0xAB becomes 0x4B, and a byte 8 of 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring id(prefix);
    id.push_back(L'_');
    for (const std::uint8_t byte : bytes)
    {
        // High half first, so the byte 0x4B is written as "4b".
        id.push_back(kDigits[byte >> 4]);
        id.push_back(kDigits[byte & 0x0F]);
    }
    return id;
}

// Reduces a computed CSS cursor to one of the fixed shape names in the table below. For "url(x),
// pointer" the part after the last comma is " pointer", which is trimmed and gives "hand". Since
// the result comes from the table or is "arrow", QueryCursor can put it into JSON without
// escaping.
std::string CursorShapeOfCss(std::string_view css)
{
    // A list such as url(...), pointer ends in the keyword used when no image loads.
    const std::size_t comma = css.rfind(',');
    std::string_view keyword = comma == std::string_view::npos ? css : css.substr(comma + 1);
    while (!keyword.empty() && keyword.front() == ' ')
    {
        keyword.remove_prefix(1);
    }
    while (!keyword.empty() && keyword.back() == ' ')
    {
        keyword.remove_suffix(1);
    }
    struct Shape
    {
        std::string_view css;
        std::string_view shape;
    };
    static constexpr Shape kShapes[] = {
        {"crosshair", "cross"},    {"cell", "cross"},        {"zoom-in", "cross"},     {"zoom-out", "cross"},
        {"pointer", "hand"},       {"grab", "hand"},         {"text", "ibeam"},        {"vertical-text", "ibeam"},
        {"wait", "wait"},          {"help", "help"},         {"e-resize", "east"},     {"n-resize", "north"},
        {"ne-resize", "ne"},       {"nesw-resize", "ne"},    {"nw-resize", "nw"},      {"nwse-resize", "nw"},
        {"s-resize", "south"},     {"se-resize", "se"},      {"sw-resize", "sw"},      {"w-resize", "west"},
        {"ns-resize", "ns"},       {"row-resize", "ns"},     {"ew-resize", "ew"},      {"col-resize", "ew"},
        {"all-scroll", "move"},    {"move", "move"},         {"grabbing", "move"},     {"alias", "link"},
        {"progress", "progress"},  {"no-drop", "no"},        {"not-allowed", "no"},    {"copy", "copy"},
        {"none", "none"},
    };
    // The comparison is exact. An empty keyword, "default" and keywords missing from the table
    // fall through to the arrow.
    for (const Shape& shape : kShapes)
    {
        if (shape.css == keyword)
        {
            return std::string(shape.shape);
        }
    }
    return "arrow";
}

// Outside the dedicated mode there is one target to compare with. In the dedicated mode the search
// includes tabs that are closing, since those stay in tabs_ until OnTargetGone removes them.
bool OrvexBrowserHostClient::OwnsTarget(const std::string& targetId) const
{
    if (!Dedicated())
    {
        return targetId_ == targetId;
    }
    return std::any_of(tabs_.begin(), tabs_.end(), [&](const auto& entry) { return entry.second.targetId == targetId; });
}

// Ownership is read from a non-empty target. CreateTab refuses an empty target id, so a tab it
// registered cannot look unowned here.
bool OrvexBrowserHostClient::OwnsEngineSession(const std::string& sessionId) const
{
    return !TargetOfEngineSession(sessionId).empty();
}

// An empty string means the session is not this client's. In the dedicated mode engineSession_
// names the current tab alone, so the tabs have to be searched to recognise the sessions of
// background tabs.
std::string OrvexBrowserHostClient::TargetOfEngineSession(const std::string& sessionId) const
{
    if (!Dedicated())
    {
        return engineSession_ == sessionId ? targetId_ : std::string();
    }
    for (const auto& [id, tab] : tabs_)
    {
        if (tab.engineSession == sessionId)
        {
            return tab.targetId;
        }
    }
    return {};
}

// Also finds tabs that are closing; use OpenTab where a command should no longer reach them. The
// pointer dies when OnTargetGone erases the tab, which is why the delayed callbacks in this code
// keep the id and look the tab up again.
OrvexBrowserHostClient::Tab* OrvexBrowserHostClient::FindTab(std::int32_t tabId)
{
    const auto it = tabs_.find(tabId);
    return it != tabs_.end() ? &it->second : nullptr;
}

// Closing tabs are found too, so OnTabEvent still handles what the engine reports about a page
// between the close request and its end.
OrvexBrowserHostClient::Tab* OrvexBrowserHostClient::FindTabBySession(const std::string& sessionId)
{
    for (auto& [id, tab] : tabs_)
    {
        if (tab.engineSession == sessionId)
        {
            return &tab;
        }
    }
    return nullptr;
}

// Gives null for an unknown tab and for one whose close has been requested, so commands treat both
// alike.
OrvexBrowserHostClient::Tab* OrvexBrowserHostClient::OpenTab(std::int32_t tabId)
{
    return closingTabs_.contains(tabId) ? nullptr : FindTab(tabId);
}

// The subtraction relies on closingTabs_ holding ids that are also in tabs_; a stray id would make
// the count too small or wrap it round. OnTargetGone therefore removes an id from both. Five tabs
// with two closing give 3.
std::size_t OrvexBrowserHostClient::OpenTabCount() const
{
    return tabs_.size() - closingTabs_.size();
}

// Fails just when the channel does not start. The default zoom is read before the first tab is
// made, because CreateTab copies it into the tab and decides from it whether the first load has to
// wait.
bool OrvexBrowserHostClient::CreateWorkspace()
{
    if (!StartChannel())
    {
        return false;
    }
    defaultZoomPercent_ = ipc_->Config().defaultZoomPercent;
    EnableDownloads();
    // The engine keeps no logins of its own here: saved logins belong to the runtime,
    // and the headless engine's password manager and autofill are not started.
    const std::wstring first = Address(ipc_->Config().url);
    // A failed first tab is logged and the workspace still counts as created. An empty result from
    // Address is replaced by a blank page.
    if (!CreateTab(first.empty() ? std::wstring(L"about:blank") : first, 0, false, false))
    {
        AppendBrowserHostEvent(kClientArea, L"Browser tab could not be created.");
    }
    PublishNavigationState(false);
    return true;
}

// Makes a page, or takes over the one named by existingTarget, attaches to it, sets it up,
// registers it as a tab and then starts its load. The load comes last so that its events and
// scripts meet a page that is ready. An adopted page is not sent to the address, as it is already
// on its way there. False means no tab was registered.
bool OrvexBrowserHostClient::CreateTab(const std::wstring& address, std::int32_t nextToTabId, bool deferLoad,
                                       bool background, const std::string& existingTarget)
{
    // Begin reserves a place against the tabs that exist, and a successful Begin must be matched
    // by one End. During shutdown the short circuit skips Begin, so nothing is owed on this
    // return.
    if (shuttingDown_ || !creations_.Begin(tabs_.size()))
    {
        return false;
    }
    // The browser counts as a live page from the request on; a refused one is given
    // back (which ends the host when it was to be its only page).
    app_.BrowserPageStarted();
    // Gives back both the reserved place and the page count taken above. Failures from here up to
    // the registration have to leave through this, or the session would keep waiting for a tab
    // that never comes.
    const auto refuse = [this]
    {
        creations_.End();
        app_.BrowserPageFinished();
        return false;
    };
    BrowserEngine& engine = app_.Engine();
    const auto target =
        existingTarget.empty()
            ? engine.Call("Target.createTarget",
                          ObjectJson([&](Json::JsonWriter& w)
                                     { w.Key("url").String("about:blank").Key("newWindow").Boolean(true); }),
                          {}, kEngineCallMilliseconds)
            : std::optional<Json::JsonValue>();
    // An empty `target` has two causes. For an adopted page no call was made and the pointer takes
    // the id passed in; after a failed create call existingTarget is empty, so the check below
    // sees an empty string and refuses.
    const std::string* targetId = target ? StringMember(&*target, "targetId") : &existingTarget;
    if (targetId == nullptr || targetId->empty())
    {
        return refuse();
    }
    const std::string targetParams = ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(*targetId); });
    // With "flatten" the page's messages share the one engine connection and are told apart by the
    // session id in the answer. That id is what the later calls pass as their session.
    const auto attached = engine.Call(
        "Target.attachToTarget",
        ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(*targetId).Key("flatten").Boolean(true); }), {},
        kEngineCallMilliseconds);
    const auto window = engine.Call("Browser.getWindowForTarget", targetParams, {}, kEngineCallMilliseconds);
    const std::string* session = attached ? StringMember(&*attached, "sessionId") : nullptr;
    const std::wstring captureKey = NewCaptureKey();
    if (session == nullptr || !window || captureKey.empty())
    {
        // The page exists in the engine already, so it is closed before refusing; otherwise it
        // would live on with no tab to own it. This applies to an adopted popup as well.
        engine.Send("Target.closeTarget", targetParams, {}, {});
        return refuse();
    }

    Tab tab;
    // Ids come from a counter, so a late callback for a tab that is gone finds nothing instead of
    // a newer tab with the same id.
    tab.id = nextTabId_++;
    tab.targetId = *targetId;
    tab.engineSession = *session;
    tab.windowId = IntegerMember(&*window, "windowId", 0);
    tab.captureKey = captureKey;
    // Describes what the page holds at this moment. A new page is still blank and its address
    // waits in pendingAddress, while an adopted page is recorded at its address with nothing
    // pending.
    tab.currentUrl = existingTarget.empty() ? std::wstring(L"about:blank") : address;
    tab.requestedZoomPercent = defaultZoomPercent_;
    if (address != L"about:blank" && existingTarget.empty())
    {
        tab.pendingAddress = address;
    }
    // At 100 percent there is nothing to apply and the load can start at once. For other defaults
    // the load is held until FinishPageZoom clears this flag.
    tab.initialZoomPending = defaultZoomPercent_ != 100;
    tab.deferLoad = deferLoad && address != L"about:blank";
    const std::int32_t id = tab.id;
    // Refers to the string inside `attached`, not to the tab's copy, so it stays valid after the
    // tab is moved into tabs_ below.
    const std::string& engineSession = *session;
    FitWindow(tab.windowId, engineSession, wantedWidth_.load(), wantedHeight_.load());
    // The dedicated browser's pages are opaque: what a page leaves unpainted is white.
    engine.Call("Emulation.setDefaultBackgroundColorOverride", R"({"color":{"r":255,"g":255,"b":255,"a":1}})",
                engineSession, kEngineCallMilliseconds);
    // The engine reports a domain's events after that domain is enabled, and OnTabEvent depends on
    // these four. They are enabled ahead of the first load so that none of its events are missed.
    engine.Call("Page.enable", {}, engineSession, kEngineCallMilliseconds);
    engine.Call("Inspector.enable", {}, engineSession, kEngineCallMilliseconds);
    engine.Call("Network.enable", {}, engineSession, kEngineCallMilliseconds);
    engine.Call("Security.enable", {}, engineSession, kEngineCallMilliseconds);
    InstallPermissionScript(engineSession);
    InstallMetadataObserver(engineSession);
    InstallMediaContext(engineSession);
    InstallCredentialForms(engineSession);
    WatchFrames(engineSession);
    AwaitPageScripts(engineSession);
    engine.Call("Input.setInterceptDrags", R"({"enabled":true})", engineSession, kEngineCallMilliseconds);
    // The page was made blank to be set up before its first address: that blank entry
    // is no step back.
    if (const auto history = engine.Call("Page.getNavigationHistory", {}, engineSession, kEngineCallMilliseconds))
    {
        const auto* entries = Json::JsonArrayValue(Json::JsonFind(&*history, "entries"));
        if (entries != nullptr && !entries->empty())
        {
            tab.blankEntryId = IntegerMember(&entries->front(), "id", -1);
        }
    }
    tabs_.emplace(id, std::move(tab));
    // Registered: the tab holds its place in the strip now.
    creations_.End();
    // A group set in advance wins if it still exists; otherwise the new tab joins the group of the
    // tab it was opened next to. pendingGroup_ is cleared either way, so it applies to one tab and
    // does not leak into the next.
    if (!pendingGroup_.empty() && groups_.contains(pendingGroup_))
    {
        tabGroups_[id] = pendingGroup_;
    }
    else if (const std::wstring group = GroupOf(nextToTabId); !group.empty())
    {
        tabGroups_[id] = group;
    }
    pendingGroup_.clear();
    const auto after = std::find(tabOrder_.begin(), tabOrder_.end(), nextToTabId);
    // With the strip 1, 4, 2 and a new tab 5 next to 4, the result is 1, 4, 5, 2. A neighbour that
    // is not in the strip, such as the 0 passed for none, puts the tab at the end.
    tabOrder_.insert(after != tabOrder_.end() ? after + 1 : tabOrder_.end(), id);
    Tab& registered = tabs_.at(id);
    // Uses the registered tab from here on, because `tab` has been moved from.
    if (registered.initialZoomPending)
    {
        // The first load waits for the default zoom.
        ApplyPageZoom(registered, defaultZoomPercent_, 0);
    }
    else if (!registered.deferLoad && !registered.pendingAddress.empty())
    {
        LoadAddress(registered, registered.pendingAddress);
    }
    // A tab asked for in the background is still selected when there is no current tab, since the
    // session would otherwise show nothing.
    if (!background || currentTabId_ == 0)
    {
        SelectTab(id);
    }
    AppendBrowserHostEvent(kClientArea, L"Browser source instance created.");
    return true;
}

// Sends the navigation without waiting for or checking its result. Success arrives later as
// Page.frameNavigated and failure as Network.loadingFailed. Setting pendingAddress is up to the
// caller; the commit clears it.
void OrvexBrowserHostClient::LoadAddress(Tab& tab, const std::wstring& address)
{
    app_.Engine().Send("Page.navigate", ObjectJson([&](Json::JsonWriter& w) { w.Key("url").String(Utf8(address)); }),
                       tab.engineSession, {});
}

// Turns a page the engine opened from one of this client's tabs into a tab of its own. It is taken
// only when the recorded window open came from a user gesture and there is room for another tab.
// False tells the caller that no tab holds the popup.
bool OrvexBrowserHostClient::AdoptPopup(const std::string& openerTargetId, const std::string& popupTargetId,
                                        const std::string& popupUrl)
{
    const auto opener = std::find_if(tabs_.begin(), tabs_.end(),
                                     [&](const auto& entry) { return entry.second.targetId == openerTargetId; });
    if (!Dedicated() || shuttingDown_ || opener == tabs_.end())
    {
        return false;
    }
    // The page's window open is reported before the engine's new page: the one asking
    // for the new page's address, else (the new page has no address yet) the newest.
    // Opens the engine refused by itself leave no page; they are dropped with it.
    auto& opens = opener->second.windowOpens;
    // Say the opener recorded A with a gesture and then B without one. A popup for A takes A's
    // gesture and leaves B recorded. A popup whose address matches neither goes by the newest, B,
    // and is refused.
    auto open = std::find_if(opens.begin(), opens.end(), [&](const auto& entry) { return entry.first == popupUrl; });
    const bool gesture = open != opens.end() ? open->second : !opens.empty() && opens.back().second;
    if (open != opens.end())
    {
        opens.erase(open);
    }
    else
    {
        // Without a match it is unknown which record belonged to this popup. Keeping them would
        // let a later popup be accepted on the strength of an old gesture.
        opens.clear();
    }
    // HasRoom reserves nothing here; the place itself is taken by CreateTab, which may still
    // refuse.
    if (!gesture || !creations_.HasRoom(tabs_.size()))
    {
        return false;
    }
    // The address is asked for afresh because popupUrl may be empty or out of date by now. If the
    // call fails, the empty value leads to an empty address and the tab is recorded as blank.
    const Json::JsonValue info = [&]
    {
        const auto found = app_.Engine().Call(
            "Target.getTargetInfo", ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(popupTargetId); }), {},
            kEngineCallMilliseconds);
        return found ? *found : Json::JsonValue();
    }();
    const std::wstring url = WideOf(StringMember(Json::JsonFind(&info, "targetInfo"), "url"));
    // A popup joins the strip at its end, in no group.
    if (!CreateTab(url.empty() ? std::wstring(L"about:blank") : url, 0, false, false, popupTargetId))
    {
        return false;
    }
    // The popup may have named itself before it became a tab: its title is asked for
    // again now that the tab takes the engine's reports.
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send("Target.getTargetInfo",
                       ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(popupTargetId); }), {},
                       [weak, &loop](const Json::JsonValue* result)
                       {
                           const Json::JsonValue* found = result != nullptr ? Json::JsonFind(result, "targetInfo") : nullptr;
                           if (found == nullptr)
                           {
                               return;
                           }
                           // The reply is copied into a task for the UI loop, where tabs may be
                           // changed. The client is held weakly, so a session that ends in the
                           // meantime is not kept alive and the reply is dropped.
                           loop.Post(
                               [weak, info = *found]
                               {
                                   if (auto self = weak.lock())
                                   {
                                       self->OnTargetInfoChanged(info);
                                   }
                               });
                       });
    return true;
}

// Remembers an address and whether a user gesture caused the open, for AdoptPopup to match later.
// A missing address is stored as empty and a missing gesture as false, which refuses the popup.
void OrvexBrowserHostClient::RecordWindowOpen(Tab& tab, const Json::JsonValue& params)
{
    const bool* gesture = Json::JsonBoolean(Json::JsonFind(&params, "userGesture"));
    const std::string* url = StringMember(&params, "url");
    tab.windowOpens.emplace_back(url != nullptr ? *url : std::string(), gesture != nullptr && *gesture);
    // A window open need not lead to a popup, so the list is bounded: a 17th record pushes out the
    // oldest.
    if (tab.windowOpens.size() > 16)
    {
        tab.windowOpens.erase(tab.windowOpens.begin());
    }
}

// Expanding the group and starting a deferred load come before the check for the current tab, so
// selecting the tab already shown still does both. Publishing the new state is left to the caller.
void OrvexBrowserHostClient::SelectTab(std::int32_t tabId)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    if (const auto group = groups_.find(GroupOf(tabId)); group != groups_.end())
    {
        group->second.collapsed = false;
    }
    if (tab->deferLoad)
    {
        tab->deferLoad = false;
        // With the initial zoom still pending it is enough that deferLoad is now false:
        // FinishPageZoom starts the load when the zoom is settled.
        if (!tab->initialZoomPending && !tab->pendingAddress.empty())
        {
            LoadAddress(*tab, tab->pendingAddress);
        }
    }
    if (currentTabId_ == tabId)
    {
        return;
    }
    if (currentTabId_ != 0)
    {
        // Has to run while currentTabId_ and engineSession_ still name the old tab, so that its
        // held input is released there and not in the new page.
        ReleaseInput();
    }
    currentTabId_ = tabId;
    // These members mirror the current tab for code that works on a single page, so they must
    // change together with currentTabId_.
    targetId_ = tab->targetId;
    engineSession_ = tab->engineSession;
    windowId_ = tab->windowId;
    pageOpen_ = true;
    UpdateCaptureVisibility();
}

void OrvexBrowserHostClient::UpdateCaptureVisibility()
{
    // Only the current tab's pictures travel: the session carries one picture stream.
    // Every other tab stops painting for the host.
    for (const auto& [id, tab] : tabs_)
    {
        // A current tab that is closing is stopped as well, and since OpenTab does not return it,
        // no screencast is started for it below.
        if (id != currentTabId_ || closingTabs_.contains(id))
        {
            app_.Engine().Send("Page.stopScreencast", {}, tab.engineSession, {});
        }
    }
    if (Tab* current = OpenTab(currentTabId_))
    {
        SetContentsSize(wantedWidth_, wantedHeight_);
        // The view may have been resized while another tab was shown.
        EvaluateTabAudioCapture(*current);
        // Stopping first makes this a fresh start even if the page was being pictured already, as
        // happens when this is called after a change of capture key.
        app_.Engine().Send("Page.stopScreencast", {}, current->engineSession, {});
        StartScreencast();
    }
}

// The tab stays in tabs_ until the engine confirms its end in OnTargetGone. From here on OpenTab
// hides it and the workspace document leaves it out. The groups are pruned after the insert, so
// the tab already counts as closing.
void OrvexBrowserHostClient::MarkTabClosing(std::int32_t tabId)
{
    closingTabs_.insert(tabId);
    PruneGroups();
}

// Either blanks the tab, when it is the last open one, or hides it, selects a successor and asks
// the engine to close the page. The tab itself is removed later by OnTargetGone. A tab that is
// unknown or already closing gives false, so closing twice does no harm to the count.
bool OrvexBrowserHostClient::CloseTab(std::int32_t tabId)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr)
    {
        return false;
    }
    if (screenshotTabId_ == tabId)
    {
        CancelScreenshot();
    }
    AbandonPermission(tabId);
    // An address the tab was still heading for is remembered in preference to the one it shows, so
    // reopening continues that load. Blank pages are not remembered.
    const std::wstring remembered = !tab->pendingAddress.empty() ? tab->pendingAddress : CleanUrl(tab->currentUrl);
    if (!remembered.empty() && remembered != L"about:blank")
    {
        recentlyClosed_.push_back(remembered);
        // The newest entry is at the back, which is also the default of the reopen command, so the
        // oldest is dropped from the front.
        if (recentlyClosed_.size() > kMaxRecentlyClosed)
        {
            recentlyClosed_.erase(recentlyClosed_.begin());
        }
    }
    // The count still includes this tab, so below 2 means that no other tab is open; tabs already
    // closing do not count.
    if (OpenTabCount() < 2)
    {
        // The last tab stays, blank, under a new capture key.
        const std::wstring key = NewCaptureKey();
        if (!key.empty())
        {
            tab->captureKey = key;
        }
        tabGroups_.erase(tabId);
        PruneGroups();
        // Marks the blank page as the awaited address. Without this, Page.frameNavigated would
        // take it for the blank page a tab starts from and would leave the pending state
        // uncleared.
        tab->pendingAddress = L"about:blank";
        tab->deferLoad = false;
        tab->title.clear();
        tab->favicon.clear();
        tab->faviconPageAddress.clear();
        tab->faviconRank = kNoFaviconRank;
        tab->errorKind.clear();
        UpdateCaptureVisibility();
        LoadAddress(*tab, L"about:blank");
        return true;
    }
    // Marked before the search below, so that the search, which starts at this very tab, passes
    // over it.
    MarkTabClosing(tabId);
    if (currentTabId_ == tabId)
    {
        std::int32_t successor = 0;
        const auto at = std::find(tabOrder_.begin(), tabOrder_.end(), tabId);
        // The nearest open tab to the right takes over, and failing that the rightmost open one.
        // In 1, 2, 3, 4 closing 2 selects 3, and closing 4 finds nothing to its right and selects
        // 3, or 2 if 3 is closing too.
        for (auto it = at; it != tabOrder_.end() && successor == 0; ++it)
        {
            if (!closingTabs_.contains(*it))
            {
                successor = *it;
            }
        }
        for (auto it = tabOrder_.rbegin(); it != tabOrder_.rend() && successor == 0; ++it)
        {
            if (!closingTabs_.contains(*it))
            {
                successor = *it;
            }
        }
        if (successor != 0)
        {
            SelectTab(successor);
        }
    }
    ReleaseWindowScreen(tab->windowId);
    OrvexBrowserHostApp& app = app_;
    const std::string targetId = tab->targetId;
    // The callback holds the app and the target id instead of this client, which may be gone by
    // the time the engine answers. It ignores the result, so PageGone is posted after a failed
    // close too and the tab does not linger as closing.
    app_.Engine().Send(
        "Target.closeTarget", ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(targetId); }), {},
        [&app, targetId](const Json::JsonValue*) { app.Loop().Post([&app, targetId] { app.PageGone(targetId); }); });
    return true;
}

// Removes a page that has ended, whether by request or by itself, and returns whether that ended
// the session. What refers to the page is settled first, while the tab's session and credentials
// can still be read; the tab is erased after that.
bool OrvexBrowserHostClient::OnTargetGone(const std::string& targetId)
{
    const auto it = std::find_if(tabs_.begin(), tabs_.end(),
                                 [&](const auto& entry) { return entry.second.targetId == targetId; });
    if (it == tabs_.end())
    {
        // An unknown target, such as one reported a second time, changes nothing and does not
        // touch the page count; the answer is just the present state of the session.
        return creations_.SessionOver(tabs_.size());
    }
    const std::int32_t id = it->first;
    if (currentTabId_ == id)
    {
        // Drops a link drag without opening the link. This comes before the tab is erased, because
        // FinishTabDrag looks up the current tab to cancel the page's drag.
        FinishTabDrag(lastPointer_.firstValue, lastPointer_.secondValue, false);
    }
    if (screenshotTabId_ == id)
    {
        CancelScreenshot();
    }
    AbandonPermission(id);
    if (contextTab_ == id)
    {
        DismissContextMenu();
    }
    // Overwrites the password before erasing the tab releases its memory.
    OBrowser::EraseText(it->second.credentials.loginPassword);
    videoAnchors_.erase(id);
    ForgetFramesOf(it->second.engineSession);
    // The engine answers none of its pointer events either: what waited for them went
    // with the page.
    pointerBacklog_.erase(it->second.engineSession);
    // Its zoom requests are answered now: the engine will answer none of them.
    for (auto request = pendingZoomKeys_.begin(); request != pendingZoomKeys_.end();)
    {
        if (request->second.first != id)
        {
            ++request;
            continue;
        }
        // Request id 0 marks a zoom the host started itself, by wheel or as the default, for which
        // nobody waits.
        if (request->second.second != 0)
        {
            AnswerDetail(request->second.second, L"Browser zoom response.", L"zoomRejected");
        }
        // Erasing returns the next entry, so the loop advances without a further step. With the
        // key gone, the expiry task set by ApplyPageZoom finds nothing and sends no second answer.
        request = pendingZoomKeys_.erase(request);
    }
    tabs_.erase(it);
    std::erase(tabOrder_, id);
    closingTabs_.erase(id);
    PruneGroups();
    if (currentTabId_ == id)
    {
        // A page that ended by itself (it closed its window, or its renderer is gone):
        // the rightmost tab left is shown.
        currentTabId_ = 0;
        pageOpen_ = false;
        for (auto candidate = tabOrder_.rbegin(); candidate != tabOrder_.rend(); ++candidate)
        {
            // The closing tabs are passed over here because they would vanish in turn. If none is
            // open, currentTabId_ stays 0.
            if (!closingTabs_.contains(*candidate))
            {
                SelectTab(*candidate);
                break;
            }
        }
    }
    // A tab being created keeps the session going: it becomes the current tab.
    const bool ended = creations_.SessionOver(tabs_.size());
    if (ended)
    {
        // The session is over while the host may live on for other sessions: what its
        // tabs still download would run on into the staging folder unowned.
        CancelRunningDownloads();
        shuttingDown_ = true;
        pageOpen_ = false;
        {
            // Set under the mutex so that a thread checking the flag before it waits on
            // frameSignal_ cannot miss the change between the check and the wait.
            std::lock_guard lock(frameMutex_);
            senderStopping_ = true;
        }
        frameSignal_.notify_all();
    }
    else
    {
        PublishWorkspace();
        PublishCursor();
    }
    // Matches the BrowserPageStarted in CreateTab. It comes last because giving back the final
    // page can end the host.
    app_.BrowserPageFinished();
    return ended;
}

// Loads deferred tabs one after the other in strip order. Each run either waits for the tab loaded
// before, called the anchor, or starts the next one and makes it the anchor, then schedules itself
// again. The chain ends when no deferred tab is left or the session shuts down.
void OrvexBrowserHostClient::LoadNextRestoredTab()
{
    // Cleared first, so that whichever way this run ends without scheduling another, a later
    // select command can start a new chain.
    restoreScheduled_ = false;
    if (shuttingDown_)
    {
        return;
    }
    Tab* next = nullptr;
    for (const std::int32_t id : tabOrder_)
    {
        Tab* candidate = OpenTab(id);
        if (candidate != nullptr && candidate->deferLoad)
        {
            next = candidate;
            break;
        }
    }
    if (next == nullptr)
    {
        return;
    }
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    const auto step = [weak]
    {
        if (auto self = weak.lock())
        {
            self->LoadNextRestoredTab();
        }
    };
    const Tab* anchor = OpenTab(restoreAnchorTabId_);
    // The next tab waits while the anchor is loading or still has an address pending. An anchor
    // that was closed or has failed does not hold up the rest, nor does one that takes longer than
    // kRestoreTabLimit.
    if (anchor != nullptr && anchor->errorKind.empty() && (anchor->loading || !anchor->pendingAddress.empty()) &&
        std::chrono::steady_clock::now() - restoreStartedAt_ < kRestoreTabLimit)
    {
        restoreScheduled_ = true;
        app_.Loop().PostDelayed(kRestoreStepDelay, step);
        return;
    }
    next->deferLoad = false;
    restoreAnchorTabId_ = next->id;
    restoreStartedAt_ = std::chrono::steady_clock::now();
    // A tab whose initial zoom is pending is loaded by FinishPageZoom, now that deferLoad is off.
    if (!next->initialZoomPending && !next->pendingAddress.empty())
    {
        LoadAddress(*next, next->pendingAddress);
    }
    PublishWorkspace();
    // Scheduled even when this was the last deferred tab; the following run finds none and ends
    // the chain.
    restoreScheduled_ = true;
    app_.Loop().PostDelayed(kRestoreStepDelay, step);
}

void OrvexBrowserHostClient::StopWorkspacePage(std::int32_t tabId, bool escape)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    // Escape ends a link drag and does nothing else.
    if (escape && FinishTabDrag(lastPointer_.firstValue, lastPointer_.secondValue, false))
    {
        return;
    }
    if (escape)
    {
        // Escape leaves a page's full screen first; only a page not in full screen
        // stops loading.
        app_.Engine().Send("Runtime.evaluate",
                           R"({"expression":"document.fullscreenElement ? (document.exitFullscreen(), true) : false"})",
                           tab->engineSession, {});
    }
    app_.Engine().Send("Page.stopLoading", {}, tab->engineSession, {});
    // Forgetting the address makes the tab show its committed page again. With deferLoad off too,
    // neither selecting the tab nor the restore chain brings the stopped load back.
    tab->pendingAddress.clear();
    tab->deferLoad = false;
}

// The flags give a quick refusal from the last known state, and the engine's own list then
// decides, as it may have changed since. A step that is not possible is dropped silently.
void OrvexBrowserHostClient::GoInHistory(Tab& tab, std::int32_t delta)
{
    if ((delta < 0 && !tab.canGoBack) || (delta > 0 && !tab.canGoForward))
    {
        return;
    }
    BrowserEngine& engine = app_.Engine();
    const auto history = engine.Call("Page.getNavigationHistory", {}, tab.engineSession, kEngineCallMilliseconds);
    const std::int64_t current = history ? IntegerMember(&*history, "currentIndex", -1) : -1;
    const auto* entries = history ? Json::JsonArrayValue(Json::JsonFind(&*history, "entries")) : nullptr;
    // With a blank starting entry at index 0 followed by two pages, going back from index 2 wants
    // 1 and is allowed. Going back again wants 0, which lies before the first real entry. A failed
    // call leaves `current` at -1, and nothing is sent.
    const std::int64_t wanted = current + delta;
    if (entries != nullptr && current >= 0 && wanted >= FirstHistoryIndex(*entries, tab.blankEntryId) &&
        wanted < static_cast<std::int64_t>(entries->size()))
    {
        const std::int64_t entryId = IntegerMember(&(*entries)[static_cast<std::size_t>(wanted)], "id", -1);
        engine.Send("Page.navigateToHistoryEntry",
                    ObjectJson([&](Json::JsonWriter& w) { w.Key("entryId").Integer(entryId); }), tab.engineSession, {});
    }
}

// Updates the back and forward flags without blocking. The reply callback works from the answer
// and the captured blank entry id, and the tab is touched later in a task on the UI loop.
void OrvexBrowserHostClient::RefreshHistory(std::int32_t tabId)
{
    Tab* tab = FindTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send(
        "Page.getNavigationHistory", {}, tab->engineSession,
        [weak, &loop, tabId, blank = tab->blankEntryId](const Json::JsonValue* result)
        {
            const std::int64_t current = result ? IntegerMember(result, "currentIndex", -1) : -1;
            const auto* entries = result ? Json::JsonArrayValue(Json::JsonFind(result, "entries")) : nullptr;
            if (entries == nullptr || current < 0 || current >= static_cast<std::int64_t>(entries->size()))
            {
                return;
            }
            // For three entries with the blank one first and the current index 2, back is 2 > 1,
            // true, and forward is 3 < 3, false.
            const bool back = current > FirstHistoryIndex(*entries, blank);
            const bool forward = current + 1 < static_cast<std::int64_t>(entries->size());
            loop.Post(
                [weak, tabId, back, forward]
                {
                    auto self = weak.lock();
                    // The tab is looked up anew, since it may have gone while the answer was under
                    // way. If both flags are unchanged, no state document is sent.
                    Tab* tab = self ? self->FindTab(tabId) : nullptr;
                    if (tab == nullptr || (tab->canGoBack == back && tab->canGoForward == forward))
                    {
                        return;
                    }
                    tab->canGoBack = back;
                    tab->canGoForward = forward;
                    self->PublishWorkspace();
                });
        });
}

// Starts a zoom and returns whether it was sent. The outcome comes later through FinishPageZoom,
// from the engine's answer or from the expiry. A request id of 0 means nobody is to be answered;
// with another id, a false return leaves the answer to the caller.
bool OrvexBrowserHostClient::ApplyPageZoom(Tab& tab, std::int32_t percent, std::uint64_t requestId)
{
    if (percent < kMinZoomPercent || percent > kMaxZoomPercent)
    {
        return false;
    }
    // The key tells overlapping requests apart. The tab keeps the newest, so a late result of an
    // older zoom is answered but does not change the tab.
    const std::int32_t key = ++nextZoomKey_;
    tab.zoomRequestKey = key;
    tab.requestedZoomPercent = percent;
    // An explicit zoom replaces wheel steps that were still waiting to be sent.
    tab.wheelZoomPending = false;
    tab.zoomRequestedAt = std::chrono::steady_clock::now();
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    const std::int32_t tabId = tab.id;
    const auto finish = [weak, tabId, key, percent, requestId](bool succeeded)
    {
        if (auto self = weak.lock())
        {
            self->FinishPageZoom(tabId, key, percent, requestId, succeeded);
        }
    };
    const bool sent = app_.Engine().Send(
        "Emulation.setDeviceMetricsOverride", PageZoomOverrideJson(percent),
        tab.engineSession,
        [finish, &loop](const Json::JsonValue* result)
        { loop.Post([finish, succeeded = result != nullptr] { finish(succeeded); }); });
    if (!sent)
    {
        // Nothing is on its way, so the wish falls back to the zoom in effect; later steps would
        // otherwise count from a level that was not applied.
        tab.requestedZoomPercent = tab.zoomPercent;
        return false;
    }
    // Recorded after the send, which is early enough: the engine's answer reaches FinishPageZoom
    // through the UI loop and so cannot overtake this line.
    pendingZoomKeys_[key] = {tab.id, requestId};
    // Counts as a failure if the engine has not answered by then. After an answer the key is gone,
    // and this task does nothing.
    loop.PostDelayed(kZoomAnswerLimit, [finish] { finish(false); });
    return true;
}

// Settles one zoom request: it updates the tab, starts a load that waited for the zoom, answers
// the requester and lets collected wheel steps go out.
void OrvexBrowserHostClient::FinishPageZoom(std::int32_t tabId, std::int32_t key, std::int32_t percent,
                                            std::uint64_t requestId, bool succeeded)
{
    // The first of the result and the expiry answers; the other finds nothing to do.
    if (pendingZoomKeys_.erase(key) == 0)
    {
        return;
    }
    Tab* tab = FindTab(tabId);
    // A newer request owns the tab's zoom by now if the keys differ, so this result must not
    // overwrite it. The requester is still answered below.
    if (tab != nullptr && tab->zoomRequestKey == key)
    {
        if (succeeded)
        {
            // zoomPercent is the zoom the engine confirmed, and pointer positions are scaled by
            // it. requestedZoomPercent may run ahead of it.
            tab->zoomPercent = percent;
        }
        else if (requestId != 0)
        {
            tab->requestedZoomPercent = tab->zoomPercent;
        }
        // The waiting load starts whether or not the zoom succeeded, since a refused zoom would
        // otherwise leave the tab blank.
        if (tab->initialZoomPending)
        {
            tab->initialZoomPending = false;
            if (!tab->deferLoad && !tab->pendingAddress.empty())
            {
                LoadAddress(*tab, tab->pendingAddress);
            }
        }
        PublishWorkspace();
    }
    // Outside the tab check on purpose of the protocol: a request is answered even if its tab has
    // gone or has been given a newer zoom.
    if (requestId != 0)
    {
        AnswerDetail(requestId, L"Browser zoom response.", succeeded ? L"accepted" : L"zoomRejected");
    }
    // Wheel steps made while this request was open were merely collected; this is the point where
    // they can be sent.
    FlushWheelPageZoom(tabId);
}

// Turns wheel movement into zoom levels. Small movements add up until they make a level, and the
// wanted zoom moves at once, while FlushWheelPageZoom decides when the engine hears of it.
void OrvexBrowserHostClient::WheelPageZoom(std::int32_t tabId, std::int32_t delta)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || shuttingDown_)
    {
        return;
    }
    // Added in 64 bits, so a large delta on top of the remainder cannot overflow.
    const std::int64_t total = std::int64_t{tab->wheelZoomDelta} + delta;
    const std::int64_t steps = total / kWheelZoomDeltaPerLevel;
    // Keeps what did not fill a level. Taking 100 per level as an example, a total of 250 gives 2
    // steps and keeps 50. Division truncates toward zero, so -250 gives -2 steps and keeps -50,
    // and both directions behave alike.
    tab->wheelZoomDelta = static_cast<std::int32_t>(total - steps * kWheelZoomDeltaPerLevel);
    if (steps == 0)
    {
        return;
    }
    CancelScreenshot();
    std::int32_t percent = tab->requestedZoomPercent;
    // One event moves by kMaxWheelZoomLevels at most; whole steps beyond that are dropped and not
    // saved up. Starting from the requested zoom lets quick events build on each other before the
    // engine has answered.
    for (std::int64_t i = 0; i < std::min<std::int64_t>(steps < 0 ? -steps : steps, kMaxWheelZoomLevels); ++i)
    {
        percent = NextZoomLevel(percent, steps > 0 ? 1 : -1);
    }
    // The zoom was already at the end of the table, so no request is needed.
    if (percent == tab->requestedZoomPercent)
    {
        return;
    }
    tab->requestedZoomPercent = percent;
    // If a flush is already pending, the timer or FinishPageZoom will pick up the new target, so a
    // burst of events leads to few requests.
    if (!tab->wheelZoomPending)
    {
        tab->wheelZoomPending = true;
        FlushWheelPageZoom(tabId);
    }
}

// Sends the latest wheel target, with one request open at a time and kWheelZoomSpacing between
// them. It is reached from the wheel, from its own timer and from FinishPageZoom, so it has to
// tolerate being called with nothing to do.
void OrvexBrowserHostClient::FlushWheelPageZoom(std::int32_t tabId)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || shuttingDown_ || !tab->wheelZoomPending || pendingZoomKeys_.contains(tab->zoomRequestKey))
    {
        return;
    }
    const auto elapsed = std::chrono::steady_clock::now() - tab->zoomRequestedAt;
    if (elapsed < kWheelZoomSpacing)
    {
        std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
        // The cast cuts off the fraction of a millisecond, and the extra one makes up for it. With
        // 12.7 ms left it waits 13 ms; waiting 12 would wake too early and need another round.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kWheelZoomSpacing - elapsed) +
                          std::chrono::milliseconds(1);
        app_.Loop().PostDelayed(wait,
                                [weak, tabId]
                                {
                                    if (auto self = weak.lock())
                                    {
                                        self->FlushWheelPageZoom(tabId);
                                    }
                                });
        return;
    }
    tab->wheelZoomPending = false;
    // Steps that cancelled each other out, one up and one down, end at the zoom in effect and need
    // no request.
    if (tab->requestedZoomPercent != tab->zoomPercent)
    {
        ApplyPageZoom(*tab, tab->requestedZoomPercent, 0);
    }
}

// The status is 0 for refusals too; the receiver has to read the outcome from the detail text.
void OrvexBrowserHostClient::AnswerDetail(std::uint64_t requestId, std::wstring_view message, std::wstring_view detail)
{
    ipc_->SendStatus(0, message, detail, requestId);
}

void OrvexBrowserHostClient::RefreshTitle(std::int32_t tabId)
{
    // The engine does not always report a page's title when it is set: it is asked
    // once the document is there.
    Tab* tab = FindTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send("Target.getTargetInfo",
                       ObjectJson([&](Json::JsonWriter& w) { w.Key("targetId").String(tab->targetId); }), {},
                       [weak, &loop](const Json::JsonValue* result)
                       {
                           const Json::JsonValue* info = result != nullptr ? Json::JsonFind(result, "targetInfo") : nullptr;
                           if (info == nullptr)
                           {
                               return;
                           }
                           loop.Post(
                               [weak, info = std::make_shared<Json::JsonValue>(*info)]
                               {
                                   if (auto self = weak.lock())
                                   {
                                       self->OnTargetInfoChanged(*info);
                                   }
                               });
                       });
}

// Takes a tab's title from the engine's description of a target. A target without a tab here is
// ignored.
void OrvexBrowserHostClient::OnTargetInfoChanged(const Json::JsonValue& info)
{
    const std::string* targetId = StringMember(&info, "targetId");
    for (auto& [id, tab] : tabs_)
    {
        if (targetId == nullptr || tab.targetId != *targetId)
        {
            continue;
        }
        // A title reported by the page's own script takes precedence until the next navigation
        // resets the flag.
        if (tab.titleFromPage || closingTabs_.contains(id))
        {
            return;
        }
        std::wstring title = WideOf(StringMember(&info, "title"));
        // The engine names an untitled page by its address; the tab has no title then.
        const std::wstring url = WideOf(StringMember(&info, "url"));
        // Skipping the 3 characters of "://" lets a title that repeats the address without its
        // scheme be recognised as no title too.
        const std::size_t scheme = url.find(L"://");
        const std::wstring_view shortUrl =
            scheme == std::wstring::npos ? std::wstring_view(url) : std::wstring_view(url).substr(scheme + 3);
        if (title == url || title == shortUrl || title == L"about:blank")
        {
            title.clear();
        }
        SetTabTitle(tab, std::move(title));
        return;
    }
}

void OrvexBrowserHostClient::SetTabTitle(Tab& tab, std::wstring title)
{
    // Cut before the comparison, as the stored title is a cut one. The other way round, an
    // overlong title would look new at each report and be published again.
    if (title.size() > kMaxTabTitleCharacters)
    {
        title.resize(kMaxTabTitleCharacters);
    }
    if (title != tab.title)
    {
        tab.title = std::move(title);
        PublishWorkspace();
    }
}

// Applies one engine event to the tab that owns the session. Events of subframes are sorted out by
// frame, so the address, loading state and errors describe the main document. Branches that change
// what is shown publish the state themselves.
void OrvexBrowserHostClient::OnTabEvent(const std::string& sessionId, const std::string& method,
                                        const Json::JsonValue& params)
{
    Tab* tab = FindTabBySession(sessionId);
    if (tab == nullptr)
    {
        return;
    }
    const std::int32_t id = tab->id;
    if (method == "Input.dragIntercepted")
    {
        OnDragIntercepted(id, params);
    }
    else if (method == "Page.frameNavigated")
    {
        const Json::JsonValue* frame = Json::JsonFind(&params, "frame");
        // A frame with a parent is a subframe, and its navigation does not change the tab's
        // address.
        if (frame == nullptr || Json::JsonFind(frame, "parentId") != nullptr)
        {
            return;
        }
        // currentUrl keeps the address as the engine gives it, while committedAddress is the
        // cleaned form that is displayed and compared.
        tab->currentUrl = WideOf(StringMember(frame, "url"));
        tab->committedAddress = CleanUrl(tab->currentUrl);
        // A new document ends the menu opened on the last one.
        if (contextTab_ == id)
        {
            DismissContextMenu();
        }
        // Drags that start in the page are handed to the host, which may open their link;
        // a document in another renderer intercepts none until told again.
        app_.Engine().Send("Input.setInterceptDrags", R"({"enabled":true})", sessionId, {});
        // The icon stays during navigation within one origin and is dropped on a move to another,
        // so a site is not shown with a foreign icon.
        if (OBrowser::WebOrigin(tab->committedAddress) != OBrowser::WebOrigin(tab->faviconPageAddress))
        {
            tab->favicon.clear();
            tab->faviconPageAddress.clear();
        }
        // The blank page a tab starts from is no commit of the address it waits for.
        if (tab->currentUrl != L"about:blank" || tab->pendingAddress == L"about:blank")
        {
            // A new tab waiting for an address keeps it through the blank commit. A last tab that
            // CloseTab blanked is waiting for about:blank itself, so there this commit clears it.
            tab->pendingAddress.clear();
            tab->errorKind.clear();
        }
        // Numbers the documents of the tab. It must go up before PrepareTabWorld below, which
        // captures the number to recognise answers meant for an earlier document.
        ++tab->visit;
        tab->cursorState = L"{\"shape\":\"arrow\"}";
        // The new document's title is the engine's until its own script reports it.
        tab->titleFromPage = false;
        PrepareTabWorld(id);
        if (id == currentTabId_)
        {
            // A main-frame navigation may have moved the page to another renderer.
            StartScreencast();
        }
        RefreshHistory(id);
        PublishNavigationState(false);
    }
    else if (method == "Page.navigatedWithinDocument")
    {
        const std::string* frame = StringMember(&params, "frameId");
        // A page's main frame carries the same id as its target, so this leaves out subframes.
        if (frame != nullptr && *frame == tab->targetId)
        {
            // The document stays the same here, so the visit number, the icon and the isolated
            // world are kept.
            tab->currentUrl = WideOf(StringMember(&params, "url"));
            tab->committedAddress = CleanUrl(tab->currentUrl);
            RefreshHistory(id);
            PublishNavigationState(false);
        }
    }
    else if (method == "Page.windowOpen")
    {
        RecordWindowOpen(*tab, params);
    }
    else if (method == "Runtime.bindingCalled")
    {
        const std::string* name = StringMember(&params, "name");
        if (name != nullptr && *name == kPermissionBindingName)
        {
            OnPermissionBinding(sessionId, params);
        }
        else if (name != nullptr && *name == kMetadataBindingName)
        {
            OnMetadataBinding(id, params);
        }
        else if (name != nullptr && *name == "__orvexLogin")
        {
            ReceiveLoginForm(id, params);
        }
        else if (name != nullptr && *name == "__orvexMedia")
        {
            ReceiveMediaContext(id, params);
        }
        else
        {
            // Calls from a binding with another name, or with none, are taken as audio reports.
            OnAudioBinding(params, id, id == currentTabId_);
        }
    }
    else if (method == "Page.frameStartedLoading" || method == "Page.frameStoppedLoading")
    {
        const std::string* frame = StringMember(&params, "frameId");
        if (frame != nullptr && *frame == tab->targetId)
        {
            // The event name tells start from stop, and subframes do not count.
            tab->loading = method == "Page.frameStartedLoading";
            if (tab->loading)
            {
                // The players belong to the document that is going.
                videoAnchors_.erase(id);
                // A new document would be pictured half old, half new.
                if (screenshotTabId_ == id)
                {
                    CancelScreenshot();
                }
                // Its icons are looked for again; the one shown stays until a better one
                // of the new page or a move to another origin.
                tab->faviconRequests.clear();
                tab->faviconRank = kNoFaviconRank;
                PublishNavigationState(false);
            }
            else
            {
                PublishWorkspace();
            }
        }
    }
    else if (method == "Page.loadEventFired")
    {
        // Counts finished loads, whereas `visit` counts committed documents; a document that is
        // stopped early raises the latter alone.
        ++tab->documentRevision;
        PublishWorkspace();
        RefreshTitle(id);
        // The engine may list the committed entry only after its navigation event: the
        // history is read again once the page has loaded.
        RefreshHistory(id);
    }
    else if (method == "Page.domContentEventFired")
    {
        RefreshTitle(id);
    }
    else if (method == "Security.visibleSecurityStateChanged")
    {
        const Json::JsonValue* state = Json::JsonFind(&params, "visibleSecurityState");
        const std::string* level = StringMember(state, "securityState");
        // A missing level becomes an empty string, which WorkspaceStateJson treats as neither
        // secure nor broken.
        tab->securityState = level != nullptr ? *level : std::string();
        // The certificate of the page as shown, when it has one.
        const Json::JsonValue* certificate = Json::JsonFind(state, "certificateSecurityState");
        const std::string* issuer = StringMember(certificate, "issuer");
        const std::string* subject = StringMember(certificate, "subjectName");
        tab->hasCertificate = issuer != nullptr && subject != nullptr;
        tab->certificateIssuer = WideOf(issuer);
        tab->certificateSubject = WideOf(subject);
        PublishWorkspace();
    }
    else if (method == "Network.requestWillBeSent")
    {
        const std::string* type = StringMember(&params, "type");
        const std::string* frame = StringMember(&params, "frameId");
        const std::string* request = StringMember(&params, "requestId");
        // Only requests for the main document are noted, so that a failing image or subframe is
        // not reported as a failure of the page.
        if (type != nullptr && *type == "Document" && frame != nullptr && *frame == tab->targetId && request != nullptr)
        {
            tab->documentRequests.insert(*request);
        }
    }
    else if (method == "Network.loadingFinished")
    {
        if (const std::string* request = StringMember(&params, "requestId"))
        {
            tab->documentRequests.erase(*request);
        }
    }
    else if (method == "Network.loadingFailed")
    {
        const std::string* request = StringMember(&params, "requestId");
        // Erasing both tests and removes the id: 0 means the request was not a main document and
        // its failure is ignored.
        if (request == nullptr || tab->documentRequests.erase(*request) == 0)
        {
            return;
        }
        const std::string* errorText = StringMember(&params, "errorText");
        const std::int32_t code = BrowserNetErrorCode(errorText != nullptr ? *errorText : std::string_view{});
        // A stopped or replaced load is no failure of the page.
        if (code == -3)
        {
            return;
        }
        // The engine's certificate errors are -200 to -299; none is ever overridden.
        tab->errorKind = code <= -200 && code > -300 ? L"certificate" : L"load";
        AppendBrowserHostEvent(kClientArea, L"Browser tab page load failed with error " + std::to_wstring(code) + L".");
        PublishWorkspace();
    }
    else if (method == "Inspector.targetCrashed")
    {
        AppendBrowserHostEvent(kClientArea, L"Browser tab renderer crashed.");
        // The renderer is gone and will send no stop event, so the loading flag is cleared here by
        // hand.
        tab->errorKind = L"load";
        tab->loading = false;
        PublishWorkspace();
    }
}

// The computed cursor at a point of the viewport; "auto" is the text cursor over text
// and editable fields, the hand over links and the arrow elsewhere.
constexpr const char* kCursorScript = R"script((x, y) => {
  const element = document.elementFromPoint(x, y);
  if (!element) { return 'default'; }
  const cursor = getComputedStyle(element).cursor;
  if (cursor !== 'auto') { return cursor; }
  if (element.isContentEditable || element.matches('input:not([type=button]):not([type=submit]):not([type=checkbox]):not([type=radio]), textarea')) { return 'text'; }
  if (element.closest('a[href]')) { return 'pointer'; }
  const caret = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
  if (caret && caret.startContainer.nodeType === Node.TEXT_NODE) {
    const range = document.createRange();
    range.selectNodeContents(caret.startContainer);
    for (const rect of range.getClientRects()) {
      if (x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) { return 'text'; }
    }
  }
  return 'default';
})script";

// Makes an isolated script world in the new document for the host's cursor queries. It shares the
// page's DOM but has its own globals, so page scripts cannot replace the functions that the host's
// script calls.
void OrvexBrowserHostClient::PrepareTabWorld(std::int32_t tabId)
{
    Tab* tab = FindTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    // 0 stands for no world. QueryCursor stays quiet until the new one is reported, instead of
    // using a context of the old document.
    tab->worldContext = 0;
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    const std::string frame = tab->targetId;
    app_.Engine().Send(
        "Page.createIsolatedWorld",
        ObjectJson([&](Json::JsonWriter& w) { w.Key("frameId").String(frame).Key("worldName").String("orvex-host"); }),
        tab->engineSession,
        [weak, &loop, tabId, visit = tab->visit](const Json::JsonValue* world)
        {
            const std::int64_t context = world != nullptr ? IntegerMember(world, "executionContextId", 0) : 0;
            loop.Post(
                [weak, tabId, visit, context]
                {
                    auto self = weak.lock();
                    Tab* tab = self ? self->FindTab(tabId) : nullptr;
                    // A world made for an earlier document is gone with it.
                    if (tab != nullptr && tab->visit == visit)
                    {
                        tab->worldContext = context;
                    }
                });
        });
}

// Asks the page which cursor belongs at a view position and publishes it when the answer arrives.
// Nothing is asked before the tab's isolated world is ready.
void OrvexBrowserHostClient::QueryCursor(std::int32_t tabId, std::int32_t x, std::int32_t y)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || tab->worldContext == 0)
    {
        return;
    }
    // Pointer moves can have several queries under way at once. Just the answer to the latest is
    // used, so a slow earlier one cannot set the cursor back.
    const std::uint64_t generation = ++tab->cursorGeneration;
    EvaluateAtViewPoint(*tab, kCursorScript, x, y,
                        [tabId, generation](OrvexBrowserHostClient& self, const std::string& css)
                        {
                            Tab* tab = self.FindTab(tabId);
                            if (tab == nullptr || tab->cursorGeneration != generation)
                            {
                                return;
                            }
                            tab->cursorState = OBrowser::Wide("{\"shape\":\"" + CursorShapeOfCss(css) + "\"}");
                            self.PublishCursor();
                        });
}

// Runs a script in the tab's isolated world and hands its result to `answer` on the UI loop. The
// script must be a function expression of x and y that returns a string. The caller has to make
// sure that worldContext is not 0.
void OrvexBrowserHostClient::EvaluateAtViewPoint(
    const Tab& tab, const char* script, std::int32_t x, std::int32_t y,
    std::function<void(OrvexBrowserHostClient&, const std::string&)> answer)
{
    // Pointer positions are in view pixels; the page lays out at the zoom.
    const double scale = tab.zoomPercent / 100.0;
    // At a zoom of 200 percent the scale is 2, so view position 300 becomes 150 in the page's
    // layout.
    const std::string expression = std::string("(") + script + ")(" + std::to_string(x / scale) + ", " +
                                   std::to_string(y / scale) + ")";
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    app_.Engine().Send("Runtime.evaluate",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("expression").String(expression).Key("contextId").Integer(tab.worldContext);
                               w.Key("returnByValue").Boolean(true);
                           }),
                       tab.engineSession,
                       [weak, &loop, answer = std::move(answer)](const Json::JsonValue* result)
                       {
                           const std::string* text =
                               result != nullptr ? StringMember(Json::JsonFind(result, "result"), "value") : nullptr;
                           // On a failed call, a script error or a result that is no string,
                           // `answer` is not called at all.
                           if (text == nullptr)
                           {
                               return;
                           }
                           loop.Post(
                               [weak, answer, text = *text]
                               {
                                   if (auto self = weak.lock())
                                   {
                                       answer(*self, text);
                                   }
                               });
                       });
}

// Counts the matches of the text in the page's text nodes (case-insensitive unless
// asked), selects the wanted one and shows it; answers [count, active].
constexpr const char* kFindScript = R"script((text, matchCase, active, findNext, forward) => {
  const fold = value => matchCase ? value : value.toLocaleLowerCase();
  const wanted = fold(text);
  const matches = [];
  if (wanted.length > 0 && document.body) {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, {
      acceptNode: node => {
        const parent = node.parentElement;
        return parent && (parent.closest('script, style, noscript, template')) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
      } });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const haystack = fold(node.data);
      for (let at = haystack.indexOf(wanted); at >= 0; at = haystack.indexOf(wanted, at + wanted.length)) {
        matches.push([node, at]);
      }
    }
  }
  if (matches.length === 0) { window.getSelection().removeAllRanges(); return [0, 0]; }
  let next = 1;
  if (findNext && active > 0) {
    next = forward ? active % matches.length + 1 : (active + matches.length - 2) % matches.length + 1;
  }
  const [node, at] = matches[next - 1];
  const range = document.createRange();
  range.setStart(node, at);
  range.setEnd(node, at + wanted.length);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  if (node.parentElement) { node.parentElement.scrollIntoView({ block: 'nearest' }); }
  return [matches.length, next];
})script";

// Searches in two engine steps: it first makes an isolated world in the tab's main frame, then
// runs the script there. The count and active match come back through the UI loop and are
// published.
void OrvexBrowserHostClient::Find(std::int32_t tabId, const std::wstring& text, bool forward, bool matchCase,
                                  bool findNext)
{
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr)
    {
        return;
    }
    // A new text starts again from its first match.
    const bool next = findNext && text == findText_;
    // Stored for the comparison with the next request, which must therefore be made before this
    // line.
    findText_ = text;
    // Marks this search as the newest one; the results of those before it are discarded when they
    // arrive.
    const std::uint64_t generation = ++findGeneration_;
    std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
    BrowserHostUiLoop& loop = app_.Loop();
    BrowserEngine& engine = app_.Engine();
    const std::string session = tab->engineSession;
    // The text is percent-encoded and decoded again in the page, so quotes, backslashes or line
    // breaks in it cannot end the script's string literal.
    const std::string expression = std::string("(") + kFindScript + ")(decodeURIComponent(\"" +
                                   PercentEncode(Utf8(text)) + "\"), " + Bool(matchCase) + ", " +
                                   std::to_string(findActive_) + ", " + Bool(next) + ", " + Bool(forward) + ")";
    engine.Send(
        "Page.createIsolatedWorld",
        ObjectJson([&](Json::JsonWriter& w) { w.Key("frameId").String(tab->targetId).Key("worldName").String("orvex-find"); }),
        session,
        [weak, &loop, &engine, session, expression, generation](const Json::JsonValue* world)
        {
            const std::int64_t context = world != nullptr ? IntegerMember(world, "executionContextId", 0) : 0;
            // Without a world there is nothing to run in, and the previous counts stay as they
            // are.
            if (context == 0)
            {
                return;
            }
            engine.Send("Runtime.evaluate",
                        ObjectJson(
                            [&](Json::JsonWriter& w)
                            {
                                w.Key("expression").String(expression).Key("contextId").Integer(context);
                                w.Key("returnByValue").Boolean(true);
                            }),
                        session,
                        [weak, &loop, generation](const Json::JsonValue* result)
                        {
                            const Json::JsonValue* value =
                                result != nullptr ? Json::JsonFind(Json::JsonFind(result, "result"), "value") : nullptr;
                            const auto* pair = Json::JsonArrayValue(value);
                            if (pair == nullptr || pair->size() != 2)
                            {
                                return;
                            }
                            const std::int64_t* count = Json::JsonInteger(&(*pair)[0]);
                            const std::int64_t* active = Json::JsonInteger(&(*pair)[1]);
                            if (count == nullptr || active == nullptr)
                            {
                                return;
                            }
                            loop.Post(
                                [weak, generation, count = *count, active = *active]
                                {
                                    auto self = weak.lock();
                                    // Drops the answer of a search that was replaced, or ended by
                                    // StopFinding, while the script was running.
                                    if (!self || generation != self->findGeneration_)
                                    {
                                        return;
                                    }
                                    self->findCount_ = static_cast<std::int32_t>(count);
                                    // Counts from 1, with 0 for no match, and is passed into the
                                    // next search as its starting point. With 3 matches, going
                                    // forward from 3 gives 3 % 3 + 1 = 1, and going back from 1
                                    // gives (1 + 3 - 2) % 3 + 1 = 3.
                                    self->findActive_ = static_cast<std::int32_t>(active);
                                    self->PublishWorkspace();
                                });
                        });
        });
}

void OrvexBrowserHostClient::StopFinding()
{
    // Makes a search still under way stale, so its answer cannot bring the cleared counts back.
    ++findGeneration_;
    findText_.clear();
    findCount_ = 0;
    findActive_ = 0;
    if (const Tab* tab = OpenTab(currentTabId_))
    {
        app_.Engine().Send("Runtime.evaluate", R"json({"expression":"window.getSelection().removeAllRanges()"})json",
                           tab->engineSession, {});
    }
}

// An address being loaded is shown before it commits. After that comes the cleaned committed
// address, and the engine's current address serves while nothing has been committed.
std::wstring OrvexBrowserHostClient::DisplayedAddress(const Tab& tab) const
{
    if (!tab.pendingAddress.empty())
    {
        return tab.pendingAddress;
    }
    if (!tab.committedAddress.empty())
    {
        return tab.committedAddress;
    }
    return CleanUrl(tab.currentUrl);
}

// Builds the whole workspace document from scratch on each call. Free text goes through
// OBrowser::Quote; screenshotState_ is inserted as it stands and must therefore contain nothing
// that needs escaping.
std::string OrvexBrowserHostClient::WorkspaceStateJson() const
{
    std::string json;
    // A size hint to save reallocations; a longer document still works.
    json.reserve(1024 + tabs_.size() * 768);
    json += "{\"screenshotId\":" + std::to_string(screenshotId_) +
            ",\"screenshotFailureCode\":" + std::to_string(screenshotFailureCode_) +
            ",\"screenshotProgress\":" + std::to_string(screenshotProgress_) + ",\"screenshotState\":\"" +
            screenshotState_ + "\"";
    // Reports 0 when the current tab has gone or is closing, so the document does not name an
    // active tab that is missing from its own list.
    json += ",\"active\":" + std::to_string(tabs_.contains(currentTabId_) && !closingTabs_.contains(currentTabId_) ? currentTabId_.load() : 0);
    json += ",\"tabs\":[";
    bool first = true;
    // Goes by tabOrder_ because the list's order is the order of the strip.
    for (const std::int32_t id : tabOrder_)
    {
        const auto found = tabs_.find(id);
        if (found == tabs_.end() || closingTabs_.contains(id))
        {
            continue;
        }
        const Tab& tab = found->second;
        const std::wstring url = DisplayedAddress(tab);
        // The security state belongs to the page already shown, so it must not vouch for an
        // address that is still loading.
        const bool secure = tab.pendingAddress.empty() && tab.securityState == "secure";
        const bool broken = tab.securityState == "insecure-broken";
        // The first match wins. A certificate error, a plain http address or a broken state is
        // "insecure", and an empty or blank address is "neutral". What remains, such as an https
        // page not yet reported as secure, is "warning".
        const char* security = secure                                                                   ? "secure"
                               : tab.errorKind == L"certificate" || url.starts_with(L"http://") || broken ? "insecure"
                               : url.empty() || url == L"about:blank"                                   ? "neutral"
                                                                                                        : "warning";
        // A deferred or failed tab is not busy, even though its address is still pending. For
        // others a pending address counts as loading before the engine reports a start.
        const bool loading = tab.deferLoad || !tab.errorKind.empty() ? false
                                                                      : tab.loading || !tab.pendingAddress.empty();
        const bool committed =
            tab.pendingAddress.empty() && !tab.committedAddress.empty() && OBrowser::IsWebUrl(tab.committedAddress);
        json += first ? "{" : ",{";
        first = false;
        json += "\"group\":" + OBrowser::Quote(GroupOf(tab.id)) + ",\"captureKey\":" + OBrowser::Quote(tab.captureKey);
        json += ",\"id\":" + std::to_string(tab.id);
        json += ",\"documentRevision\":" + std::to_string(tab.documentRevision);
        json += ",\"title\":" + OBrowser::Quote(tab.title);
        json += ",\"url\":" + OBrowser::Quote(url);
        json += ",\"favicon\":" + OBrowser::Quote(tab.favicon);
        json += std::string(",\"loading\":") + Bool(loading);
        json += std::string(",\"back\":") + Bool(tab.canGoBack);
        json += std::string(",\"forward\":") + Bool(tab.canGoForward);
        json += std::string(",\"muted\":") + Bool(tab.muted);
        json += std::string(",\"secure\":") + Bool(secure);
        json += std::string(",\"security\":\"") + security + "\"";
        json += std::string(",\"committed\":") + Bool(committed);
        json += ",\"visit\":" + std::to_string(tab.visit);
        json += ",\"zoom\":" + std::to_string(tab.zoomPercent);
        json += ",\"error\":" + OBrowser::Quote(tab.errorKind);
        // Left out while another address is pending, since the certificate belongs to the page
        // being replaced.
        if (tab.hasCertificate && tab.pendingAddress.empty())
        {
            json += ",\"issuer\":" + OBrowser::Quote(tab.certificateIssuer) +
                    ",\"subject\":" + OBrowser::Quote(tab.certificateSubject);
        }
        // The text is appended straight after the previous member, so this helper and the next
        // have to bring their own leading commas.
        json += VideoAnchorsJson(tab);
        // The login members; a password has no member at all.
        json += CredentialStateJson(tab) + "}";
    }
    json += "],\"groups\":[";
    first = true;
    for (const auto& [groupId, group] : groups_)
    {
        json += first ? "{" : ",{";
        first = false;
        json += "\"id\":" + OBrowser::Quote(groupId) + ",\"title\":" + OBrowser::Quote(group.title) +
                ",\"color\":" + OBrowser::Quote(group.color) + ",\"collapsed\":" + Bool(group.collapsed) + "}";
    }
    json += "],\"findCount\":" + std::to_string(findCount_) + ",\"findActive\":" + std::to_string(findActive_);
    json += ",\"permissionOrigin\":" + OBrowser::Quote(permissionOrigin_) +
            ",\"permissionId\":" + std::to_string(permissionId_) +
            ",\"permissionFlags\":" + std::to_string(permissionFlags_) + ",\"mediaPermission\":" +
            Bool(permissionPending_.has_value() && permissionPending_->media);
    json += ",\"downloads\":" + DownloadsJson();
    json += ContextMenuJson();
    json += R"(,"recentlyClosed":[)";
    for (std::size_t i = 0; i < recentlyClosed_.size(); ++i)
    {
        json += (i == 0 ? "" : ",") + OBrowser::Quote(recentlyClosed_[i]);
    }
    json += "],\"suggestionQuery\":" + OBrowser::Quote(suggestionQuery_);
    json += std::string(",\"suggestionsLoading\":") + Bool(suggestionsLoading_) + ",\"searchSuggestions\":[";
    for (std::size_t i = 0; i < searchSuggestions_.size(); ++i)
    {
        json += (i == 0 ? "" : ",") + OBrowser::Quote(searchSuggestions_[i]);
    }
    json += "]}";
    return json;
}

// Describes the cursor for the current tab. A link being dragged overrides whatever cursor the
// page has asked for.
std::string OrvexBrowserHostClient::CursorStateJson() const
{
    const auto found = tabs_.find(currentTabId_);
    if (found == tabs_.end())
    {
        return R"({"tab":0,"shape":"arrow"})";
    }
    if (!dragAddress_.empty())
    {
        return "{\"tab\":" + std::to_string(found->first) + ",\"shape\":\"link\",\"dragging\":true}";
    }
    const std::wstring& state = found->second.cursorState;
    // The stored state is a JSON object, and dropping its opening brace lets the tab id go in
    // front. For tab 4, {"shape":"hand"} becomes {"tab":4,"shape":"hand"}. The state must
    // therefore begin with a brace and have at least one member.
    return "{\"tab\":" + std::to_string(found->first) + "," + Utf8(std::wstring_view(state).substr(1));
}

void OrvexBrowserHostClient::PublishWorkspace()
{
    if (!Dedicated())
    {
        return;
    }
    // A failed send is not checked: the next publication sends the whole document.
    ipc_->SendWorkspaceState(OBrowser::Wide(WorkspaceStateJson()));
}

// Unlike the workspace document, this is sent when it has changed and not otherwise, so a lost one
// would not be made up for by a repeat. A failed send hence shuts the session down.
void OrvexBrowserHostClient::PublishCursor()
{
    if (!Dedicated())
    {
        return;
    }
    std::wstring state = OBrowser::Wide(CursorStateJson());
    // Cursor queries often give the same shape again, and those repeats stop here.
    if (state == lastCursorState_)
    {
        return;
    }
    lastCursorState_ = state;
    if (!ipc_->SendCursorState(state))
    {
        RequestShutdownOnUiThread();
    }
}

// Carries out one workspace command: it parses the payload, finds the tab, runs the command,
// publishes the state and answers the request. Called from another thread, it posts itself to the
// UI loop and returns, so the rest touches tabs on the UI thread alone.
void OrvexBrowserHostClient::WorkspaceOnUiThread(std::uint64_t requestId, std::uint32_t code, std::int32_t tabId,
                                                 std::wstring text)
{
    if (!app_.Loop().OnUiThread())
    {
        std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
        app_.Loop().Post(
            [weak, requestId, code, tabId, text = std::move(text)]() mutable
            {
                if (auto self = weak.lock())
                {
                    self->WorkspaceOnUiThread(requestId, code, tabId, std::move(text));
                }
            });
        return;
    }
    Json::JsonValue payload;
    // A fill command carries a password: every copy of its text is overwritten before it
    // is released, whatever the outcome.
    const SecretCommandEraser eraser(code == kFillLoginCommand, text, payload);
    if (!Dedicated() || shuttingDown_)
    {
        // Status -1 says that the browser is unavailable, in contrast to the 0 sent for a command
        // that was merely rejected.
        return (void)ipc_->SendStatus(-1, L"Browser is unavailable.", {}, requestId);
    }
    {
        // The UTF-8 copy lives in this block alone and is overwritten straight after parsing,
        // whichever command it belongs to.
        std::string utf8;
        std::wstring error;
        const bool parsed = ::Orvex::Native::Core::Text::TryWideToUtf8(text, utf8) &&
                            Json::ParseJson(utf8, payload, error, OBrowser::kMaxStateDocumentBytes);
        ::Orvex::Platform::Foundation::SecureErase(utf8.data(), utf8.size());
        // A payload that parses but is no object is rejected as well, because the cases below read
        // named members.
        if (!parsed || Json::JsonObjectValue(&payload) == nullptr)
        {
            return (void)ipc_->SendStatus(0, L"Browser command rejected.", {}, requestId);
        }
    }
    // Tab id 0 in a command stands for the current tab. The lookup gives null for an unknown or
    // closing tab, so each case that uses `target` has to check it.
    const std::int32_t targetId = tabId == 0 ? currentTabId_.load() : tabId;
    Tab* target = OpenTab(targetId);
    // Starts as true, so commands that find nothing to do, such as going back without a tab, are
    // answered as done. `deferred` means that the usual answer below is to be skipped.
    bool accepted = true;
    bool deferred = false;
    const auto address = [&](std::string_view name) { return Address(OBrowser::Text(&payload, name)); };
    // Commands that change what a tab shows end a screenshot of it that is still taking
    // pictures.
    if (code >= 1 && code <= 10)
    {
        CancelScreenshot();
    }
    switch (code)
    {
    // Does nothing itself; the publication after the switch is its whole effect.
    case 0:
        break;
    case 1:
    {
        const std::wstring url = address("url");
        const bool nextToTab = BoolMember(payload, "nextToTab");
        // Without "nextToTab" the neighbour is 0 and the tab goes to the end of the strip. Asking
        // for a neighbour that does not exist is refused and not quietly placed at the end.
        accepted = !url.empty() && (!nextToTab || target != nullptr) &&
                   CreateTab(url, nextToTab ? target->id : 0, BoolMember(payload, "deferLoad"), false);
        break;
    }
    case 2:
    {
        const std::wstring scope = OBrowser::Text(&payload, "scope");
        if (target == nullptr)
        {
            accepted = false;
        }
        else if (scope.empty())
        {
            accepted = CloseTab(target->id);
        }
        else if (scope == L"others" || scope == L"right")
        {
            const std::int32_t kept = target->id;
            // Works on a copy, so that the iterators stay valid whatever closing a tab does to the
            // strip.
            const std::vector<std::int32_t> order = tabOrder_;
            const auto at = std::find(order.begin(), order.end(), kept);
            if (at == order.end())
            {
                accepted = false;
                break;
            }
            // Selected before the others close, so that the closing tabs are not current and no
            // successor has to be chosen and shown for each of them.
            SelectTab(kept);
            for (auto it = order.begin(); it != order.end(); ++it)
            {
                // With 1, 2, 3, 4 and tab 2 kept, "right" closes 3 and 4 while "others" closes 1,
                // 3 and 4. Tabs that are already closing are refused by CloseTab, which is ignored
                // here.
                if (*it != kept && (scope == L"others" || it > at))
                {
                    CloseTab(*it);
                }
            }
        }
        else
        {
            accepted = false;
        }
        break;
    }
    case 3:
        if (target == nullptr)
        {
            accepted = false;
            break;
        }
        SelectTab(target->id);
        // Starts the restore chain with the selected tab as its first anchor, so background tabs
        // wait for the visible one. The flag prevents a second chain from running beside the
        // first.
        if (BoolMember(payload, "restoreBackgroundTabs") && !restoreScheduled_)
        {
            restoreAnchorTabId_ = target->id;
            restoreStartedAt_ = std::chrono::steady_clock::now();
            std::weak_ptr<OrvexBrowserHostClient> weak = weak_from_this();
            restoreScheduled_ = true;
            app_.Loop().PostDelayed(kRestoreStepDelay,
                                    [weak]
                                    {
                                        if (auto self = weak.lock())
                                        {
                                            self->LoadNextRestoredTab();
                                        }
                                    });
        }
        break;
    case 5:
    {
        const std::wstring url = address("url");
        if (target == nullptr || url.empty())
        {
            accepted = false;
            break;
        }
        target->errorKind.clear();
        target->startAddress = CleanUrl(target->currentUrl);
        target->pendingAddress = url;
        // A deferred address stays pending until the tab is selected or its turn comes in the
        // restore chain. A blank page is not worth deferring.
        target->deferLoad = BoolMember(payload, "deferLoad") && url != L"about:blank";
        if (OBrowser::WebOrigin(url) != OBrowser::WebOrigin(target->faviconPageAddress))
        {
            target->favicon.clear();
            target->faviconPageAddress.clear();
        }
        // While the initial zoom is pending, the new address simply replaces the old one, and
        // FinishPageZoom loads it.
        if (!target->deferLoad && !target->initialZoomPending)
        {
            LoadAddress(*target, url);
        }
        break;
    }
    case 6:
    case 7:
        if (target != nullptr)
        {
            GoInHistory(*target, code == 6 ? -1 : 1);
        }
        break;
    case 8:
        if (target != nullptr)
        {
            // After a failed load the wanted address is still pending, so it is loaded again; a
            // plain reload could bring back the page shown before it.
            if (!target->errorKind.empty() && !target->pendingAddress.empty())
            {
                target->errorKind.clear();
                LoadAddress(*target, target->pendingAddress);
            }
            else
            {
                target->errorKind.clear();
                app_.Engine().Send("Page.reload",
                                   ObjectJson([&](Json::JsonWriter& w)
                                              { w.Key("ignoreCache").Boolean(BoolMember(payload, "ignoreCache")); }),
                                   target->engineSession, {});
            }
        }
        break;
    case 9:
        if (target != nullptr)
        {
            StopWorkspacePage(target->id, BoolMember(payload, "escape"));
        }
        break;
    case 10:
    {
        if (target == nullptr)
        {
            accepted = false;
            break;
        }
        std::int64_t percent = BoolMember(payload, "reset") ? defaultZoomPercent_
                                                            : OBrowser::Integer(&payload, "percent", 100);
        if (const std::int64_t* step = Json::JsonInteger(Json::JsonFind(&payload, "step")))
        {
            if (*step != 1 && *step != -1)
            {
                accepted = false;
                break;
            }
            // Steps count from the requested zoom, so quick repeats add up: with 110 requested but
            // not yet confirmed, another step up asks for 125. A step overrides both "reset" and
            // "percent".
            percent = NextZoomLevel(target->requestedZoomPercent, static_cast<std::int32_t>(*step));
        }
        // Checked in 64 bits before the cast below, as an oversized number could otherwise wrap
        // into the allowed range.
        if (percent < kMinZoomPercent || percent > kMaxZoomPercent)
        {
            accepted = false;
            break;
        }
        accepted = ApplyPageZoom(*target, static_cast<std::int32_t>(percent), requestId);
        // Once sent, the zoom is answered by FinishPageZoom. If it could not be sent, the ordinary
        // refusal at the end goes out instead.
        deferred = accepted;
        break;
    }
    case 4:
        accepted = target != nullptr && MoveTab(target->id, payload);
        break;
    case 33:
        accepted = GroupCommand(requestId, target != nullptr ? target->id : 0, payload, deferred);
        break;
    case 34:
        accepted = RestoreGroups(payload);
        break;
    case 20:
    {
        const std::wstring query = OBrowser::Text(&payload, "query");
        const std::wstring url = OBrowser::Text(&payload, "url");
        accepted = SuggestionUrlAccepted(query, url);
        if (accepted)
        {
            QueueSearchSuggestions(query, url);
        }
        break;
    }
    case 11:
        if (target != nullptr)
        {
            Find(target->id, OBrowser::Text(&payload, "text"), !BoolMember(payload, "previous"),
                 BoolMember(payload, "matchCase"), BoolMember(payload, "next"));
        }
        break;
    case 12:
        StopFinding();
        break;
    case 13:
        if (target != nullptr)
        {
            // The engine has no mute of its own over DevTools: the page's media
            // elements are muted, those it adds later included.
            target->muted = !target->muted;
            // The observer is installed once per document and calls whatever __orvexMuteApply
            // holds at that moment. Running the script again replaces that function, so the one
            // observer follows the latest mute state.
            const std::string script =
                std::string("(() => { const muted = ") + Bool(target->muted) +
                "; const apply = () => document.querySelectorAll('audio, video').forEach(m => { m.muted = muted; });"
                " apply(); if (!window.__orvexMuteObserver) { window.__orvexMuteObserver = new MutationObserver(() => "
                "window.__orvexMuteApply && window.__orvexMuteApply());"
                " window.__orvexMuteObserver.observe(document, { childList: true, subtree: true }); }"
                " window.__orvexMuteApply = apply; })()";
            app_.Engine().Send("Runtime.evaluate",
                               ObjectJson([&](Json::JsonWriter& w) { w.Key("expression").String(script); }),
                               target->engineSession, {});
        }
        break;
    case 14:
        accepted = target != nullptr &&
                   CreateTab(target->currentUrl.empty() ? std::wstring(L"about:blank") : target->currentUrl, 0, false,
                             false);
        break;
    case 15:
    {
        const std::int64_t id = OBrowser::Integer(&payload, "permissionId", -1);
        // A missing permission id reads as -1 and is ignored, which keeps it from turning into a
        // huge unsigned id in the cast.
        if (id >= 0)
        {
            AnswerPermission(static_cast<std::uint64_t>(id), BoolMember(payload, "allow"));
        }
        break;
    }
    case 18:
    {
        // Having nothing to reopen, or no room for another tab, counts as done and not as a
        // refusal.
        if (recentlyClosed_.empty() || !creations_.HasRoom(tabs_.size()))
        {
            break;
        }
        // Without an index the last entry is meant, which is the tab closed most recently.
        const std::int64_t index =
            OBrowser::Integer(&payload, "index", static_cast<std::int64_t>(recentlyClosed_.size()) - 1);
        if (index < 0 || index >= static_cast<std::int64_t>(recentlyClosed_.size()))
        {
            accepted = false;
            break;
        }
        const std::wstring reopened = recentlyClosed_[static_cast<std::size_t>(index)];
        accepted = CreateTab(reopened.empty() ? std::wstring(L"about:blank") : reopened, 0, false, false);
        if (accepted)
        {
            // Removed after the tab exists, so that a failed attempt leaves the address available
            // for another.
            recentlyClosed_.erase(recentlyClosed_.begin() + index);
        }
        break;
    }
    case 21:
    {
        const bool* value = Json::JsonBoolean(Json::JsonFind(&payload, "autoDenyNotifications"));
        accepted = value != nullptr;
        if (accepted)
        {
            autoDenyNotifications_ = *value;
            // Switching this on also settles requests that are already waiting, not just later
            // ones.
            if (autoDenyNotifications_)
            {
                DenyPendingNotifications();
            }
        }
        break;
    }
    case 22:
    case 23:
        // This answers, now or when the page has filled; a refusal answers an empty object.
        if (!CredentialCommand(requestId, code, target != nullptr ? target->id : 0, payload))
        {
            ipc_->SendStatus(0, L"Browser credential response.", L"{}", requestId);
        }
        // Returns without the common ending, as the request has been or will be answered by the
        // credential code; a second answer must not follow.
        return;
    case 24:
        // Closing a prompt that is gone already changes nothing and is no refusal.
        CredentialCommand(requestId, code, target != nullptr ? target->id : 0, payload);
        break;
    case 25:
        SetSavePasswords(BoolMember(payload, "savePasswords"));
        break;
    case 29:
    {
        const std::int64_t value = OBrowser::Integer(&payload, "defaultZoomPercent", -1);
        if (value < kMinZoomPercent || value > kMaxZoomPercent)
        {
            accepted = false;
            break;
        }
        defaultZoomPercent_ = static_cast<std::int32_t>(value);
        for (auto& [id, tab] : tabs_)
        {
            // The call stands to the left of &&, so the remaining tabs still get the new zoom
            // after one has failed. One failure is enough to report the command as rejected.
            accepted = ApplyPageZoom(tab, defaultZoomPercent_, 0) && accepted;
        }
        break;
    }
    case 30:
    {
        const auto* keys = Json::JsonArrayValue(Json::JsonFind(&payload, "tabs"));
        std::set<std::wstring> pinned;
        // The list is taken whole or not at all: the keys collect in a local set, which replaces
        // the old one after the last key has passed. Repeated keys collapse into one, and an empty
        // list clears the pins.
        accepted = keys != nullptr && keys->size() <= kMaxPinnedCaptureKeys;
        for (std::size_t i = 0; accepted && i < keys->size(); ++i)
        {
            const std::string* key = Json::JsonString(&(*keys)[i]);
            accepted = key != nullptr && key->size() <= kMaxCaptureKeyLength;
            if (accepted)
            {
                pinned.insert(WideOf(key));
            }
        }
        if (accepted)
        {
            pinnedCaptureKeys_ = std::move(pinned);
            UpdateCaptureVisibility();
        }
        break;
    }
    case 31:
    {
        const std::wstring key = OBrowser::Text(&payload, "captureKey");
        // Another tab may not have this key already, closing tabs included, as a shared key would
        // no longer identify one tab. Setting the tab's own key again is accepted.
        accepted = target != nullptr && !key.empty() && key.size() <= kMaxCaptureKeyLength &&
                   std::none_of(tabs_.begin(), tabs_.end(),
                                [&](const auto& entry)
                                { return entry.first != target->id && entry.second.captureKey == key; });
        if (accepted)
        {
            target->captureKey = key;
            UpdateCaptureVisibility();
        }
        break;
    }
    case 16:
        accepted = DownloadDecision(payload);
        break;
    case 28:
        accepted = ImageDownloadResult(payload);
        break;
    case 32:
        CancelContentImport(static_cast<std::uint64_t>(OBrowser::Integer(&payload, "importId", 0)));
        break;
    case 26:
        accepted = StartScreenshot(targetId, payload);
        break;
    default:
        // 17 (menus) has nothing to act on yet; 19, 27
        // and codes above 34 are none.
        accepted = false;
        break;
    }
    // The switch has sent this code through its default branch, so `accepted` says nothing about
    // it. The menu's own result decides the answer.
    if (code == 17)
    {
        const bool executed = ExecuteContextMenu(payload);
        PublishNavigationState(false);
        return (void)ipc_->SendStatus(0, L"Browser context response.", executed ? L"accepted" : L"rejected",
                                      requestId);
    }
    // Comes before the answer, so that the state is published by the time the requester learns the
    // outcome.
    PublishNavigationState(false);
    if (deferred)
    {
        // A group command that opened a tab is answered as the tab's creation is; a
        // zoom, by the engine's result.
        if (code == 33)
        {
            ipc_->SendStatus(0, L"Browser updated.", {}, requestId);
        }
        return;
    }
    // For these commands the message is the same either way, and the detail text tells acceptance
    // from refusal.
    if (code == 4 || code == 33 || code == 34)
    {
        return (void)ipc_->SendStatus(0, L"Browser tab response.", accepted ? L"accepted" : L"tabRejected", requestId);
    }
    if (code == 26)
    {
        return (void)ipc_->SendStatus(0, L"Browser screenshot response.", accepted ? L"accepted" : L"screenshotRejected",
                                      requestId);
    }
    ipc_->SendStatus(0, accepted ? L"Browser updated." : L"Browser command rejected.", {}, requestId);
}

} // namespace Orvex::BrowserHost
