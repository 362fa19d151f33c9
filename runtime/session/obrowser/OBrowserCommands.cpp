// The single dispatcher of the built-in browser's jobs: it checks the argument text,
// opens the browser when an operation needs the host, forwards tab and page commands,
// keeps bookmarks, history and preferences saved, hands feature operations to their
// owners and answers most operations with the whole state.
#include "browser-common/BrowserKeyCodes.h"
#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserText.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/browser/OBrowserCapture.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/obrowser/OBrowserSession.h"
#include "runtime/session/obrowser/OBrowserSessionSupport.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Orvex::Native::Runtime
{

using namespace OBrowserSupport;

namespace
{

namespace Json = Core::Security;
using Core::OBrowser::Boolean;
using Core::OBrowser::Integer;
using Core::OBrowser::Quote;
using Core::OBrowser::Text;

// Counted in wide characters, not bytes, and tested before parsing. The cursor and placement
// operations have smaller limits of their own.
constexpr std::size_t kMaxArgumentText = 131072;
constexpr std::size_t kMaxCursorArgumentText = 128;
constexpr std::size_t kMaxPlacementText = 4096;
constexpr std::size_t kMaxQuery = 256;
constexpr std::uint32_t kMinViewport = 16;
constexpr std::uint32_t kMaxViewport = 8192;
// Context menu id for which AnswerContextMenu also opens a search tab after the host has accepted
// the answer.
constexpr std::int64_t kSearchSelectedText = 27007;

// Ids that the code refers to by name. Others appear as plain numbers in HandlingOf, so a new id
// must be added there too or it is refused.
enum Operation : std::uint32_t
{
    kTabOpen = 1,
    kPageNavigate = 5,
    kPageZoom = 10,
    kContextRespond = 17,
    kSessionGet = 100,
    kSessionClose = 101,
    kViewportResize = 102,
    kPageInput = 103,
    kBookmarkSave = 110,
    kBookmarkRemove = 111,
    kBookmarkMove = 112,
    kHistoryClear = 113,
    kNavigateSaved = 114,
    kPreferencesSave = 115,
    kSuggestions = 116,
    kHistoryEntryRemove = 124,
    kBookmarkBarToggle = 125,
    kScreenshot = 126,
    kRecordPageAudio = 129,
    kCountdownEnded = 131,
    kCaptureGeometry = 134,
    kPlacementGet = 135,
    kPlacementSet = 136,
    kPinnedTabs = 137,
    kCaptureTabs = 138,
    kCursor = 139,
    kDrawingPointer = 141,
};

// How `Execute` treats each operation id once its argument has been read.
enum class Handling
{
    // Goes to the host under the same id with its argument text unchanged, except that empty text
    // becomes an empty object.
    Forwarded,
    // Answered as invalid. Execute has already called Open by the time this is decided.
    Refused,
    // Goes through the inner switch of ExecuteCommand.
    Own,
    // The owner fills the output itself, and no state snapshot follows.
    Credential,
    Capture,
    Drawing,
    // Some of these give an answer of their own and the rest give the state; ExecuteCommand
    // decides by operation and stage.
    Content,
};

// The order of the tests matters: the exceptions come before the ranges that would include them.
Handling HandlingOf(std::uint32_t operation)
{
    // Without this test both would be forwarded as ids below 100. The session itself sends 29 to
    // the host when the default zoom changes, but callers may not.
    if (operation == 28 || operation == 29)
    {
        return Handling::Refused;
    }
    if (operation <= 99)
    {
        // These three need an address resolved or a menu checked before the host is told, so they
        // cannot be passed straight on.
        return operation == kTabOpen || operation == kPageNavigate || operation == kContextRespond ? Handling::Own
                                                                                                     : Handling::Forwarded;
    }
    if ((operation >= 117 && operation <= 123))
    {
        return Handling::Credential;
    }
    if (operation == 127 || operation == 128 || operation == 130 || operation == kCountdownEnded || operation == 132 ||
        operation == 133)
    {
        return Handling::Capture;
    }
    if (operation >= 140 && operation <= 142)
    {
        return Handling::Drawing;
    }
    if (operation >= 143 && operation <= 146)
    {
        return Handling::Content;
    }
    // Gaps such as 104 to 109 fall through to Refused. Ids 135 to 139 are missing here because
    // Execute answers them before this function is asked.
    if ((operation >= 100 && operation <= 103) || (operation >= 110 && operation <= 116) || operation == 124 ||
        operation == 125 || operation == kScreenshot || operation == kRecordPageAudio || operation == kCaptureGeometry)
    {
        return Handling::Own;
    }
    return Handling::Refused;
}

// Gives the JSON literal for the payloads that are put together as text.
std::string Flag(bool on)
{
    return on ? "true" : "false";
}

// Empty text counts as an empty object, so operations without arguments need not send one. A valid
// array or number is still refused, since callers look up members by name.
bool ParseObject(const std::wstring& text, Json::JsonValue& value)
{
    const std::string utf8 = text.empty() ? std::string("{}") : Core::OBrowser::Utf8(text);
    return Parse(utf8, value) && value.ObjectValue() != nullptr;
}

// Both ends are allowed: 16 and 8192 pass, 15 and 8193 do not. Testing the 64-bit value first
// makes the later cast to 32 bits lossless.
bool InViewport(std::int64_t value)
{
    return value >= kMinViewport && value <= kMaxViewport;
}

} // namespace

// An empty path means that the collection's folder is wanted but there is no domain state or no
// active collection. A folder setting left empty is not that case: it gives the system's downloads
// folder.
std::filesystem::path OBrowserSession::DownloadFolder() const
{
    if (!preferences.useCollectionAssetsFolder)
    {
        return preferences.downloadDirectory.empty() ? ::Orvex::Platform::Foundation::ResolveDownloadsDirectory()
                                                     : Core::Paths::FromWideText(preferences.downloadDirectory);
    }
    // Holding the shared pointer keeps the snapshot alive while the iterator into its collections
    // is in use.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    if (!domain)
    {
        return {};
    }
    const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                     [](const Core::CollectionRecord& collection) { return collection.is_active; });
    if (active == domain->collections.end())
    {
        return {};
    }
    return active->assets_directory.empty() ? ::Orvex::Platform::Foundation::ResolveDownloadsDirectory()
                                            : Core::Paths::FromWideText(active->assets_directory);
}

// Operations that must work without opening the browser are answered first. The others have their
// arguments parsed, then pass through Open, then go to ExecuteCommand, so a malformed argument
// does not open anything.
Core::CoreResult OBrowserSession::Execute(std::uint32_t operation, std::int32_t tab, const std::wstring& arguments,
                                          std::wstring& output, std::int32_t value)
{
    try
    {
        if (operation == kCursor)
        {
            Json::JsonValue json;
            if (arguments.size() > kMaxCursorArgumentText || !ParseObject(arguments, json))
            {
                return Invalid();
            }
            // A missing serial reads as -1 and is refused like a negative one, which also makes
            // the unsigned cast below lossless.
            const std::int64_t serial = Integer(&json, "serial", -1);
            if (serial < 0)
            {
                return Invalid();
            }
            output = broker.ReadCursor(static_cast<std::uint64_t>(serial));
            return Core::CoreOk();
        }
        if (operation == kCaptureTabs)
        {
            // A host that is stopped, failed or has no workspace yet gives an empty tab list, not
            // an error, and is not started for the question.
            const Browser::BrowserProcessSnapshot host = broker.Snapshot();
            output = host.running && !host.failed && !host.workspaceJson.empty() ? host.workspaceJson
                                                                                 : std::wstring(L"{\"active\":0,\"tabs\":[]}");
            return Core::CoreOk();
        }
        // Placed ahead of Open, so that closing a closed browser does not open it first.
        if (operation == kSessionClose)
        {
            return Close();
        }
        if (operation == kPlacementGet || operation == kPlacementSet)
        {
            return WindowPlacement(operation, arguments, output);
        }
        // The end of a countdown can arrive after the countdown was canceled, for example by a
        // resize. It then succeeds without effect and without opening the browser.
        if (operation == kCountdownEnded && recordingState != L"countdown")
        {
            return Core::CoreOk();
        }
        // With the browser closed there is no host to tell, so this succeeds at once. Without a
        // capture object the host gets an empty list.
        if (operation == kPinnedTabs)
        {
            if (!IsOpen())
            {
                return Core::CoreOk();
            }
            return BrowserResult(broker.Workspace(30, 0, capture ? capture->PinnedTabs() : std::wstring(L"{\"tabs\":[]}")));
        }

        if (arguments.size() > kMaxArgumentText)
        {
            return Invalid();
        }
        Json::JsonValue json;
        if (!ParseObject(arguments, json))
        {
            return Invalid();
        }
        // Three cases for Open: empty when the caller named no mode, false for "new" and true for
        // "continue".
        std::optional<bool> mode;
        if (operation == kSessionGet)
        {
            const std::wstring sessionMode = Text(&json, "sessionMode");
            if (sessionMode == L"new")
            {
                // A new session cannot begin on top of an open one. If closing fails, that error
                // is returned and the old session is not replaced.
                if (IsOpen())
                {
                    if (Core::CoreResult closed = Close(); closed.Failed())
                    {
                        return closed;
                    }
                }
                mode = false;
            }
            else if (sessionMode == L"continue")
            {
                mode = true;
            }
            else if (!sessionMode.empty())
            {
                return Invalid();
            }
            // A plain request for an open browser whose host has stopped or failed reports that it
            // is unavailable. It gets as far as Open only when "retry" is true or a session mode
            // was given.
            if (IsOpen() && !mode.has_value())
            {
                const Browser::BrowserProcessSnapshot host = broker.Snapshot();
                if (!Boolean(&json, "retry") && (!host.running || host.failed))
                {
                    return SnapshotUnavailable();
                }
            }
            else if (!IsOpen())
            {
                const std::int64_t width = Integer(&json, "width", 0);
                const std::int64_t height = Integer(&json, "height", 0);
                // The size is a hint for opening: missing or out of range, it leaves the earlier
                // viewport and is no error. Once the browser is open, size changes go through
                // ResizeViewport.
                if (InViewport(width) && InViewport(height))
                {
                    viewportWidth = static_cast<std::uint32_t>(width);
                    viewportHeight = static_cast<std::uint32_t>(height);
                }
            }
        }
        // Called for the remaining operations whether or not the browser is already open.
        if (Core::CoreResult opened = Open(mode); opened.Failed())
        {
            return opened;
        }
        return ExecuteCommand(operation, tab, arguments, json, output, value);
    }
    catch (const std::invalid_argument&)
    {
        // Text that is not valid Unicode.
        return Invalid();
    }
}

// A case that breaks goes on to the common end, which returns its failure or attaches the state
// snapshot. A case that returns skips the snapshot and decides the output itself.
Core::CoreResult OBrowserSession::ExecuteCommand(std::uint32_t operation, std::int32_t tab,
                                                 const std::wstring& arguments, const Json::JsonValue& json,
                                                 std::wstring& output, std::int32_t value)
{
    Core::CoreResult handled;
    switch (HandlingOf(operation))
    {
    case Handling::Refused:
        return Invalid();
    case Handling::Forwarded:
        handled = Forward(operation, tab, arguments);
        break;
    case Handling::Credential:
        return CredentialOperation(operation, tab, json, output);
    case Handling::Capture:
        handled = CaptureCommand(operation, json);
        break;
    case Handling::Drawing:
        handled = DrawingCommand(operation, tab, json);
        break;
    case Handling::Content:
    {
        // The command writes to a copy, so the caller's output stays as it was when the command
        // fails or when its answer is to be replaced by the state.
        std::wstring answer = output;
        Core::CoreResult result = ContentCommand(operation, json, answer);
        // Operation 144 gives its own answer only in its "edit" stage; its other stages are
        // answered with the state.
        const bool ownAnswer =
            operation == 143 || operation == 146 || (operation == 144 && Text(&json, "stage") == L"edit");
        if (result.Failed() || ownAnswer)
        {
            if (result.Succeeded())
            {
                output = std::move(answer);
            }
            return result;
        }
        return Snapshot(output, -1);
    }
    case Handling::Own:
        switch (operation)
        {
        case kTabOpen:
        case kPageNavigate:
            handled = ResolveAndNavigate(operation, tab, json);
            break;
        case kContextRespond:
            handled = AnswerContextMenu(tab, arguments, json);
            break;
        // Execute has already opened the browser, so only the snapshot below is left to do.
        case kSessionGet:
            break;
        case kViewportResize:
            // Resizing and input return a bare result and leave the output untouched.
            return ResizeViewport(json);
        case kPageInput:
            return PageInput(json, value);
        case kBookmarkSave:
        case kBookmarkRemove:
        case kBookmarkMove:
        case kHistoryClear:
        case kNavigateSaved:
        case kHistoryEntryRemove:
            handled = EditState(operation, json);
            break;
        case kPreferencesSave:
        case kBookmarkBarToggle:
        case kRecordPageAudio:
        case kCaptureGeometry:
            handled = EditPreferences(operation, arguments, json);
            break;
        case kSuggestions:
            handled = Suggest(json);
            break;
        case kScreenshot:
            handled = StartScreenshot(tab, json);
            break;
        // Reached by an id that HandlingOf calls Own but this switch lacks, such as kSessionClose,
        // which Execute normally answers earlier.
        default:
            return Invalid();
        }
        break;
    }
    if (handled.Failed())
    {
        return handled;
    }
    // Pointer steps of a drawing are answered without the whole state, unlike the other drawing
    // operations.
    if (operation == kDrawingPointer)
    {
        return handled;
    }
    // The caller's saved revision counts for kSessionGet alone; -1 stands for none given.
    return Snapshot(output, operation == kSessionGet ? Integer(&json, "savedRevision", -1) : -1);
}

// Turns typed text into an address and sends it to the host for a new tab or for the given one.
Core::CoreResult OBrowserSession::ResolveAndNavigate(std::uint32_t operation, std::int32_t tab, const Json::JsonValue& json)
{
    const std::wstring url = Text(&json, "url");
    // Nothing typed is nothing to open (address resolution would make it the new tab page).
    if (Core::OBrowser::Trim(url).empty())
    {
        return Invalid();
    }
    // When both flags are set, "completeHost" wins over "search".
    const std::wstring address = Boolean(&json, "completeHost") ? Core::OBrowser::CompleteHostAddress(url, preferences)
                                 : Boolean(&json, "search")      ? Core::OBrowser::ResolveSearchAddress(url, preferences)
                                                                 : Core::OBrowser::ResolveAddress(url, preferences);
    if (address.empty())
    {
        return Invalid();
    }
    // Has a meaning for opening a tab only; a navigation sends false whatever the caller asked.
    const bool nextToTab = operation == kTabOpen && Boolean(&json, "nextToTab");
    return BrowserResult(Workspace(operation, tab, "{\"url\":" + Quote(address) + ",\"nextToTab\":" + Flag(nextToTab) + "}"));
}

Core::CoreResult OBrowserSession::Forward(std::uint32_t operation, std::int32_t tab, const std::wstring& arguments)
{
    const Browser::BrowserResult answer =
        broker.Workspace(operation, tab, arguments.empty() ? std::wstring_view(L"{}") : std::wstring_view(arguments));
    // The call can succeed while the host turns the command down, which it tells in the detail
    // text. Zoom has its own word for that. Either refusal is reported as an invalid request.
    if (answer.Succeeded() && answer.detail == (operation == kPageZoom ? L"zoomRejected" : L"tabRejected"))
    {
        return Invalid();
    }
    return BrowserResult(answer);
}

// Checks the choice against the menu the host shows now, sends the answer, and for the search
// entry opens a tab. A negative or missing id chooses nothing and goes to the host without the
// menu checks.
Core::CoreResult OBrowserSession::AnswerContextMenu(std::int32_t tab, const std::wstring& arguments,
                                                    const Json::JsonValue& json)
{
    const std::int64_t id = Integer(&json, "id", -1);
    std::wstring search;
    if (id >= 0)
    {
        Json::JsonValue workspace;
        std::string text;
        // The context id ties the answer to one menu. An answer to an earlier menu is refused,
        // even when the same entry id exists in the newer one.
        if (!ParseWorkspace(broker.Snapshot(), workspace, text) ||
            Integer(&workspace, "contextId", 0) != Integer(&json, "contextId", 0))
        {
            return Invalid();
        }
        const Json::JsonValue* menu = workspace.Find("contextMenu");
        if (menu == nullptr || menu->ArrayValue() == nullptr ||
            std::none_of(menu->ArrayValue()->begin(), menu->ArrayValue()->end(),
                         [&](const Json::JsonValue& item)
                         { return Integer(&item, "id", -1) == id && Boolean(&item, "enabled"); }))
        {
            return Invalid();
        }
        // Resolved before the host is answered, so that a selection that gives no address refuses
        // the whole action and leaves the menu unanswered.
        if (id == kSearchSelectedText)
        {
            search = Core::OBrowser::ResolveSearchAddress(Text(&workspace, "contextSelection"), preferences);
            if (search.empty())
            {
                return Invalid();
            }
        }
    }
    const Browser::BrowserResult answer = broker.Workspace(kContextRespond, tab, arguments);
    if (answer.Failed())
    {
        return BrowserResult(answer);
    }
    // Success of the call is not enough here: a detail other than "accepted" means that the choice
    // was not carried out, and no search tab may follow.
    if (answer.detail != L"accepted")
    {
        return Invalid();
    }
    if (id == kSearchSelectedText)
    {
        return BrowserResult(Workspace(kTabOpen, 0, "{\"url\":" + Quote(search) + "}"));
    }
    return Core::CoreOk();
}

Core::CoreResult OBrowserSession::ResizeViewport(const Json::JsonValue& json)
{
    // A countdown is canceled before the new size is even checked, so a refused size ends it as
    // well. If canceling fails, the size stays unchanged.
    if (recordingState == L"countdown")
    {
        if (Core::CoreResult canceled = CaptureCommand(128, Json::JsonValue{}); canceled.Failed())
        {
            return canceled;
        }
    }
    const std::int64_t width = Integer(&json, "width", 0);
    const std::int64_t height = Integer(&json, "height", 0);
    if (!InViewport(width) || !InViewport(height))
    {
        return Invalid();
    }
    // The host is resized first. The session's own size follows only on success, so a failed
    // resize leaves the old numbers in place.
    if (Browser::BrowserResult resized =
            broker.Resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        resized.Failed())
    {
        return BrowserResult(resized);
    }
    viewportWidth = static_cast<std::uint32_t>(width);
    viewportHeight = static_cast<std::uint32_t>(height);
    for (auto& [key, page] : drawingPages)
    {
        // Pages without drawing take the new size and are marked for registering again. Pages that
        // carry drawing keep the size they were drawn at.
        if (!page.drawn)
        {
            page.settings.Width = viewportWidth;
            page.settings.Height = viewportHeight;
            page.registered = false;
        }
    }
    Json::JsonValue workspace;
    std::string text;
    // An unreadable workspace skips this step, but the resize has taken effect and still counts as
    // a success.
    if (ParseWorkspace(broker.Snapshot(), workspace, text))
    {
        ReconcileDrawing(workspace);
    }
    return Core::CoreOk();
}

// Turns one JSON input event into a host call. Missing numbers read as 0, and kinds not listed in
// the switch are refused.
Core::CoreResult OBrowserSession::PageInput(const Json::JsonValue& json, std::int32_t value)
{
    const std::int64_t kind = Integer(&json, "kind", 0);
    const auto flags = static_cast<std::uint32_t>(Integer(&json, "flags", 0));
    const auto modifiers = static_cast<std::uint32_t>(Integer(&json, "modifiers", 0));
    const auto control = static_cast<Browser::BrowserIpcControlKind>(kind);
    switch (control)
    {
    case Browser::BrowserIpcControlKind::PointerMove:
    case Browser::BrowserIpcControlKind::PointerDown:
    case Browser::BrowserIpcControlKind::PointerUp:
    case Browser::BrowserIpcControlKind::PointerWheel:
        // The wheel amount comes from the separate `value` argument, not from the JSON; for the
        // other pointer events 0 is sent.
        return BrowserResult(broker.Pointer(control, static_cast<std::int32_t>(Integer(&json, "x", 0)),
                                            static_cast<std::int32_t>(Integer(&json, "y", 0)),
                                            control == Browser::BrowserIpcControlKind::PointerWheel ? value : 0, flags,
                                            modifiers));
    case Browser::BrowserIpcControlKind::KeyDown:
    case Browser::BrowserIpcControlKind::KeyUp:
    {
        const auto key = static_cast<std::uint32_t>(Integer(&json, "key", 0));
        auto scan = static_cast<std::uint32_t>(Integer(&json, "scan", 0));
        // 0 stands for a missing scan code, which is then worked out from the key and the
        // modifiers.
        if (scan == 0)
        {
            scan = Browser::Platform::ResolveBrowserNativeKeyCode(key, modifiers);
        }
        return BrowserResult(
            broker.Key(control, key, scan, static_cast<std::uint32_t>(Integer(&json, "character", 0)), modifiers));
    }
    case Browser::BrowserIpcControlKind::Text:
        return BrowserResult(broker.Text(Text(&json, "text"), 0, modifiers));
    case Browser::BrowserIpcControlKind::Focus:
        return BrowserResult(broker.Focus(Boolean(&json, "focused")));
    default:
        return Invalid();
    }
}

// Edits a copy, saves it and only then makes it the current state, so a failure at any step leaves
// memory as it was.
Core::CoreResult OBrowserSession::EditState(std::uint32_t operation, const Json::JsonValue& json)
{
    Core::OBrowser::OBrowserState copy = state;
    Core::CoreResult step;
    switch (operation)
    {
    case kBookmarkSave:
    {
        Core::OBrowser::Bookmark bookmark;
        bookmark.id = Text(&json, "id");
        bookmark.parent = Text(&json, "parent");
        bookmark.title = Text(&json, "title");
        bookmark.url = Text(&json, "url");
        bookmark.folder = Boolean(&json, "folder");
        for (const Core::OBrowser::Bookmark& existing : state.bookmarks)
        {
            // The stored icon is kept when the bookmark still has the same address. After a change
            // of address it is dropped and must come from an open tab.
            if (existing.id == bookmark.id && existing.url == bookmark.url)
            {
                bookmark.favicon = existing.favicon;
            }
        }
        Json::JsonValue workspace;
        std::string text;
        if (ParseWorkspace(broker.Snapshot(), workspace, text))
        {
            const Json::JsonValue* tabs = workspace.Find("tabs");
            const std::wstring origin = Core::OBrowser::WebOrigin(bookmark.url);
            for (const Json::JsonValue& hostTab :
                 tabs && tabs->ArrayValue() ? *tabs->ArrayValue() : Json::JsonValue::Array{})
            {
                const std::wstring url = Text(&hostTab, "url");
                const std::wstring favicon = Text(&hostTab, "favicon");
                // A tab at the same address or elsewhere on the same origin supplies its icon,
                // which replaces the stored one. If several tabs match, the last in the list wins.
                if ((url == bookmark.url || Core::OBrowser::WebOrigin(url) == origin) && !favicon.empty())
                {
                    bookmark.favicon = favicon;
                }
            }
        }
        std::wstring savedId;
        step = Core::OBrowser::SaveBookmark(copy, std::move(bookmark), savedId);
        break;
    }
    case kBookmarkRemove:
        step = Core::OBrowser::RemoveBookmark(copy, Text(&json, "id"));
        break;
    case kBookmarkMove:
        step = Core::OBrowser::MoveBookmark(copy, Text(&json, "id"), Text(&json, "parent"), Integer(&json, "index", -1));
        break;
    case kHistoryClear:
        copy.history.clear();
        break;
    // Changes nothing in the copy and sends the address as given, without address resolution. The
    // unchanged state is still saved below.
    case kNavigateSaved:
        step = BrowserResult(Workspace(kPageNavigate, 0, "{\"url\":" + Quote(Text(&json, "url")) + "}"));
        break;
    case kHistoryEntryRemove:
    {
        const std::wstring url = Text(&json, "url");
        if (!Core::OBrowser::IsWebUrl(url))
        {
            return Invalid();
        }
        // Removes each visit to exactly this address. Finding none is no error.
        std::erase_if(copy.history, [&](const Core::OBrowser::HistoryEntry& entry) { return entry.url == url; });
        break;
    }
    default:
        return Invalid();
    }
    if (step.Failed())
    {
        return step;
    }
    if (Core::CoreResult saved = SaveBrowserSetting(core, L"oBrowser.state", Core::OBrowser::WriteState(copy));
        saved.Failed())
    {
        return saved;
    }
    state = std::move(copy);
    stateText.clear();
    // Clearing the history empties the icon cache too; removing a single entry leaves it.
    if (operation == kHistoryClear)
    {
        faviconCache.clear();
    }
    return Core::CoreOk();
}

// Works like EditState: change a copy, save it, then replace the current preferences. Only a full
// save of the preferences has to inform the host afterwards.
Core::CoreResult OBrowserSession::EditPreferences(std::uint32_t operation, const std::wstring& arguments,
                                                  const Json::JsonValue& json)
{
    Core::OBrowser::OBrowserPreferences copy = preferences;
    switch (operation)
    {
    case kPreferencesSave:
    {
        Core::OBrowser::OBrowserPreferences document;
        if (Core::CoreResult read = Core::OBrowser::ReadPreferences(arguments.empty() ? L"{}" : arguments, document);
            read.Failed())
        {
            return read;
        }
        // These five values have other operations or owners. They are carried over so that a
        // preferences document with old or missing values cannot reset them.
        document.window = preferences.window;
        document.importOffered = preferences.importOffered;
        document.captureAspectRatio = preferences.captureAspectRatio;
        document.captureWidth = preferences.captureWidth;
        document.captureHeight = preferences.captureHeight;
        copy = std::move(document);
        break;
    }
    case kBookmarkBarToggle:
        copy.showBookmarksBar = !copy.showBookmarksBar;
        break;
    case kRecordPageAudio:
    {
        const Json::JsonValue* audioFlag = json.Find("recordPageAudio");
        // A missing or non-boolean flag is refused and not taken as false, which would silently
        // turn page audio off.
        if (audioFlag == nullptr || audioFlag->Boolean() == nullptr)
        {
            return Invalid();
        }
        copy.recordPageAudio = *audioFlag->Boolean();
        break;
    }
    case kCaptureGeometry:
    {
        copy.captureAspectRatio = Text(&json, "captureAspectRatio");
        copy.captureWidth = Integer(&json, "captureWidth", -1);
        copy.captureHeight = Integer(&json, "captureHeight", -1);
        Core::OBrowser::OBrowserPreferences checked;
        // Writing the copy out and reading it back puts the new geometry through the same reader
        // as a stored document. What the reader returns is what gets saved.
        if (Core::CoreResult read = Core::OBrowser::ReadPreferences(Core::OBrowser::WritePreferences(copy), checked);
            read.Failed())
        {
            return read;
        }
        copy = std::move(checked);
        break;
    }
    default:
        return Invalid();
    }
    if (Core::CoreResult saved = SaveBrowserSetting(core, L"oBrowser.preferences", Core::OBrowser::WritePreferences(copy));
        saved.Failed())
    {
        return saved;
    }
    // Read before the move below, since afterwards preferences holds the new value and the
    // comparison would find no change.
    const std::int64_t previousZoom = preferences.defaultZoomPercent;
    preferences = std::move(copy);
    if (operation != kPreferencesSave)
    {
        return Core::CoreOk();
    }
    // Saving ends a running suggestion request, as the search settings may differ now. Message 20
    // with an empty query and address tells the host the same.
    suggestionsWanted = false;
    suggestionQuery.clear();
    std::vector<std::pair<std::uint32_t, std::string>> told;
    // The zoom is sent only when it changed, while the other settings go out with each save.
    if (preferences.defaultZoomPercent != previousZoom)
    {
        told.emplace_back(29, "{\"defaultZoomPercent\":" + std::to_string(preferences.defaultZoomPercent) + "}");
    }
    told.emplace_back(25, "{\"savePasswords\":" + Flag(preferences.savePasswords) + "}");
    told.emplace_back(21, "{\"autoDenyNotifications\":" + Flag(preferences.autoDenyNotifications) + "}");
    told.emplace_back(20, "{\"query\":\"\",\"url\":\"\"}");
    for (const auto& [command, text] : told)
    {
        // The first failure ends the sending and is returned, although the preferences are already
        // saved and in use by then.
        if (Browser::BrowserResult sent = Workspace(command, 0, text); sent.Failed())
        {
            return BrowserResult(sent);
        }
    }
    return Core::CoreOk();
}

// Remembers the query and whether suggestions are wanted, then tells the host. Both are set before
// the call and stay set if it fails.
Core::CoreResult OBrowserSession::Suggest(const Json::JsonValue& json)
{
    const std::wstring query = Text(&json, "query");
    if (query.size() > kMaxQuery)
    {
        return Invalid();
    }
    suggestionsWanted = Boolean(&json, "active");
    suggestionQuery = query;
    // An inactive request sends an empty address along with the query, so no suggestion address is
    // built for it.
    const std::wstring url = suggestionsWanted ? Core::OBrowser::SearchSuggestionUrl(query, preferences) : std::wstring();
    return BrowserResult(Workspace(20, 0, "{\"query\":" + Quote(query) + ",\"url\":" + Quote(url) + "}"));
}

// Reads the stored preferences and not the ones in memory, because it must also work while the
// browser is closed. Both operations answer with the whole document.
Core::CoreResult OBrowserSession::WindowPlacement(std::uint32_t operation, const std::wstring& arguments,
                                                  std::wstring& output)
{
    std::wstring text;
    if (Core::CoreResult read = ReadTextSetting(core, L"oBrowser.preferences", text); read.Failed())
    {
        return read;
    }
    Core::OBrowser::OBrowserPreferences stored;
    if (Core::CoreResult read = Core::OBrowser::ReadPreferences(text, stored); read.Failed())
    {
        return read;
    }
    if (operation == kPlacementSet)
    {
        Json::JsonValue json;
        // The length is tested before the text is converted and parsed. On success
        // ReadWindowPlacement has put the placement into stored.window, ready to be saved.
        if (arguments.size() > kMaxPlacementText || !Parse(Core::OBrowser::Utf8(arguments), json) ||
            !Core::OBrowser::ReadWindowPlacement(json, stored.window))
        {
            return Invalid();
        }
        if (Core::CoreResult saved =
                SaveBrowserSetting(core, L"oBrowser.preferences", Core::OBrowser::WritePreferences(stored));
            saved.Failed())
        {
            return saved;
        }
        // An open session has its own copy. Without this line the next change of preferences would
        // write the old placement back over the saved one.
        if (IsOpen())
        {
            preferences.window = stored.window;
        }
    }
    Core::SettingValue separate;
    if (Core::CoreResult read = core.GetSettingValue(L"oBrowser.separateTaskbar", separate); read.Failed())
    {
        return read;
    }
    // A value of another kind is refused, not guessed. For kPlacementSet the placement has been
    // saved by this point.
    if (separate.kind != Core::SettingValueKind::Boolean)
    {
        return Invalid();
    }
    std::wstring written = Core::OBrowser::WritePreferences(stored);
    // Drops the closing brace so that one more member can be added: {"a":1} becomes
    // {"a":1,"separateTaskbar":true}. This needs the written document to end in that brace and to
    // have at least one member.
    written.pop_back();
    output = written + L",\"separateTaskbar\":" + (separate.booleanValue ? L"true" : L"false") + L"}";
    return Core::CoreOk();
}

} // namespace Orvex::Native::Runtime
