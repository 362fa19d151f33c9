// The built-in browser's whole state as one JSON document. Each call also moves the
// session on: the features react to the host's newest workspace, the last session's tabs
// come back once per open, and visits, titles and favicons reach the history.
#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserText.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/obrowser/OBrowserSession.h"
#include "runtime/session/obrowser/OBrowserSessionSupport.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Orvex::Native::Runtime
{

using namespace OBrowserSupport;

namespace
{

// Snapshot parses the host's workspace and leads it through the features, RestoreTabs and
// RecordPages before it writes the document. The order matters: RestoreTabs replaces both the
// parsed workspace and its text, and the later steps read the new ones. RecordPages may change
// state and empty stateText, from which the saved part and its revision are then built. A step
// that returns a failure ends the call with out untouched.
constexpr std::size_t kMaxSavedTabs = 64;
constexpr std::size_t kMaxFavicons = 128;
constexpr std::size_t kMaxTitle = 512;

const Core::Security::JsonValue::Array* Tabs(const Core::Security::JsonValue& workspace)
{
    const Core::Security::JsonValue* tabs = workspace.Find("tabs");
    return tabs ? tabs->ArrayValue() : nullptr;
}

// A page that ended in an error doesn't count, so it adds no visit, no history title and no cached
// favicon.
bool Committed(const Core::Security::JsonValue& tab)
{
    return Core::OBrowser::Boolean(&tab, "committed") && Core::OBrowser::Text(&tab, "error").empty();
}

std::string PathText(const std::filesystem::path& path)
{
    return Core::OBrowser::Quote(Core::Paths::ToWideText(path));
}

} // namespace

// A host that has not reported a workspace yet is read as having no tabs, which is valid and makes
// the restore wait. The text is handed back along with the parsed value because Snapshot puts it
// into the document as it stands.
bool OBrowserSession::ParseWorkspace(const Browser::BrowserProcessSnapshot& snapshot,
                                     Core::Security::JsonValue& workspace, std::string& text) const
{
    text = snapshot.workspaceJson.empty() ? std::string(kEmptyWorkspace) : Core::OBrowser::Utf8(snapshot.workspaceJson);
    return Parse(text, workspace);
}

Core::CoreResult OBrowserSession::RestoreTabs(Core::Security::JsonValue& workspace, std::string& workspaceText)
{
    // Set before anything can fail, so a broken session is tried only once per open. Every failure
    // below also leaves sessionSaveAllowed false, so Close doesn't overwrite the saved tabs with a
    // half restored set.
    restoreDone = true;
    std::wstring savedText;
    if (Core::CoreResult read = ReadTextSetting(core, L"oBrowser.session", savedText); read.Failed())
    {
        return read;
    }
    Core::Security::JsonValue saved;
    if (!Parse(Core::OBrowser::Utf8(savedText), saved))
    {
        return Invalid();
    }
    const Core::Security::JsonValue::Array* tabs = Tabs(saved);
    // An empty session has nothing to lose, so saving is allowed straight away.
    if (tabs == nullptr || tabs->empty())
    {
        sessionSaveAllowed = true;
        return Core::CoreOk();
    }
    if (tabs->size() > kMaxSavedTabs)
    {
        return Invalid();
    }
    // All addresses are checked before the first command goes out, so one bad entry leaves the
    // host's tabs untouched.
    for (const Core::Security::JsonValue& tab : *tabs)
    {
        if (!RestorableAddress(Core::OBrowser::Text(&tab, "url")))
        {
            return Invalid();
        }
    }

    // The first address goes out as command 5 and the others as command 1. The count check below
    // passes only if the host then has exactly as many tabs as were saved: three saved addresses
    // must give three tabs, including the one it started with.
    for (std::size_t index = 0; index < tabs->size(); ++index)
    {
        const std::string text =
            "{\"url\":" + Core::OBrowser::Quote(Core::OBrowser::Text(&(*tabs)[index], "url")) + ",\"deferLoad\":true}";
        if (Browser::BrowserResult sent = Workspace(index == 0 ? 5 : 1, 0, text); sent.Failed())
        {
            return BrowserResult(sent);
        }
    }

    // The host's tabs by position, after every saved address has its tab.
    const auto reread = [&]() -> Core::CoreResult
    {
        if (!ParseWorkspace(broker.Snapshot(), workspace, workspaceText))
        {
            return Invalid();
        }
        return Core::CoreOk();
    };
    if (Core::CoreResult read = reread(); read.Failed())
    {
        return read;
    }
    const Core::Security::JsonValue::Array* hostTabs = Tabs(workspace);
    if (hostTabs == nullptr || hostTabs->size() != tabs->size())
    {
        return SnapshotUnavailable();
    }
    // The ids are copied because the second reread replaces workspace, which hostTabs points into.
    // From here on, a saved tab and its host tab are matched by position alone.
    std::vector<std::int64_t> ids;
    for (const Core::Security::JsonValue& tab : *hostTabs)
    {
        ids.push_back(Core::OBrowser::Integer(&tab, "id", 0));
    }

    std::string members;
    for (std::size_t index = 0; index < tabs->size(); ++index)
    {
        const Core::Security::JsonValue& tab = (*tabs)[index];
        const std::wstring key = Core::OBrowser::Text(&tab, "captureKey");
        // Every tab adds its group, even an empty one, and does so before the skip for a missing
        // capture key. Members therefore stays in step with the tabs: three tabs with only the
        // second in group a give "", "a", "".
        members += (index == 0 ? "" : ",") + Core::OBrowser::Quote(Core::OBrowser::Text(&tab, "group"));
        if (key.empty())
        {
            continue;
        }
        if (Browser::BrowserResult sent = Workspace(31, static_cast<std::int32_t>(ids[index]),
                                                    "{\"captureKey\":" + Core::OBrowser::Quote(key) + "}");
            sent.Failed())
        {
            return BrowserResult(sent);
        }
    }

    const Core::Security::JsonValue* groups = saved.Find("groups");
    if (groups != nullptr && groups->ArrayValue() != nullptr && !groups->ArrayValue()->empty())
    {
        const Browser::BrowserResult sent =
            Workspace(34, 0, "{\"groups\":" + Core::OBrowser::Json(*groups) + ",\"members\":[" + members + "]}");
        if (sent.Failed())
        {
            return BrowserResult(sent);
        }
        // Success of the call only means that it was delivered and answered; the host's verdict on
        // the groups is in detail.
        if (sent.detail != L"accepted")
        {
            return Invalid();
        }
    }

    const std::int64_t last = static_cast<std::int64_t>(tabs->size()) - 1;
    // A saved position outside the list is pulled to the nearest end: with three tabs last is 2,
    // so 9 becomes 2 and -1 becomes 0. The early return for an empty list keeps last from falling
    // below 0, which clamp needs.
    const std::int64_t active = std::clamp<std::int64_t>(Core::OBrowser::Integer(&saved, "active", 0), 0, last);
    if (Browser::BrowserResult sent =
            Workspace(3, static_cast<std::int32_t>(ids[static_cast<std::size_t>(active)]), "{\"restoreBackgroundTabs\":true}");
        sent.Failed())
    {
        return BrowserResult(sent);
    }
    // The caller's workspace and text are refreshed once more, so the same Snapshot already
    // records and shows the restored tabs.
    if (Core::CoreResult read = reread(); read.Failed())
    {
        return read;
    }
    sessionSaveAllowed = true;
    return Core::CoreOk();
}

Core::CoreResult OBrowserSession::RecordPages(const Core::Security::JsonValue& workspace, const std::string& workspaceText)
{
    const Core::Security::JsonValue::Array* tabs = Tabs(workspace);
    // An unchanged workspace text means that nothing new happened, which spares repeated snapshots
    // the whole pass.
    if (workspaceText == lastWorkspaceText || tabs == nullptr)
    {
        return Core::CoreOk();
    }
    // All changes are made on copies and taken over only after the save. If it fails,
    // lastWorkspaceText is still the old one too, so the next Snapshot tries the same pages again.
    Core::OBrowser::OBrowserState copy = state;
    std::map<std::int64_t, std::int64_t> visits = recordedVisits;
    std::deque<std::pair<std::wstring, std::wstring>> favicons = faviconCache;
    bool changed = false;
    for (const Core::Security::JsonValue& tab : *tabs)
    {
        const std::wstring address = Core::OBrowser::Text(&tab, "url");
        const std::wstring title = Core::OBrowser::Text(&tab, "title");
        const std::wstring favicon = Core::OBrowser::Text(&tab, "favicon");
        const bool committed = Committed(tab);
        const std::wstring origin = Core::OBrowser::WebOrigin(address);

        if (!favicon.empty() && committed && !origin.empty())
        {
            const auto cached = std::find_if(favicons.begin(), favicons.end(),
                                             [&](const auto& entry) { return entry.first == origin; });
            if (cached != favicons.end())
            {
                cached->second = favicon;
            }
            else
            {
                favicons.emplace_back(origin, favicon);
                // The oldest origin leaves when a 129th arrives. Updating a known origin keeps its
                // place in the queue, so age counts from when it was first added.
                if (favicons.size() > kMaxFavicons)
                {
                    favicons.pop_front();
                }
            }
        }
        if (!favicon.empty())
        {
            for (Core::OBrowser::Bookmark& bookmark : copy.bookmarks)
            {
                // A bookmark of this very address takes the new icon, while one that merely shares
                // the origin takes it only if it has none yet.
                const bool matches =
                    bookmark.url == address ||
                    (bookmark.favicon.empty() && Core::OBrowser::WebOrigin(bookmark.url) == origin);
                if (matches && bookmark.favicon != favicon)
                {
                    bookmark.favicon = favicon;
                    changed = true;
                }
            }
        }
        const std::int64_t visit = Core::OBrowser::Integer(&tab, "visit", 0);
        if (committed && Core::OBrowser::IsWebUrl(address) && visit > 0)
        {
            const std::int64_t id = Core::OBrowser::Integer(&tab, "id", 0);
            const auto known = visits.find(id);
            // A tab without an entry counts as 0. If tab 4 was recorded at visit 1 and now reports
            // 2, a visit is added and 2 is remembered; later workspaces with 2 add nothing. The
            // title went in with the visit, so the title step below is skipped.
            if ((known == visits.end() ? 0 : known->second) != visit)
            {
                Core::OBrowser::RecordVisit(copy, address, title);
                visits[id] = visit;
                changed = true;
                continue;
            }
        }
        // Titles can arrive after the visit was recorded, so a later workspace may still correct
        // the history entry of the same address.
        if (committed && !title.empty())
        {
            const auto entry = std::find_if(copy.history.begin(), copy.history.end(),
                                            [&](const Core::OBrowser::HistoryEntry& candidate)
                                            { return candidate.url == address && candidate.title != title; });
            if (entry != copy.history.end())
            {
                entry->title = title.substr(0, kMaxTitle);
                changed = true;
            }
        }
    }
    if (changed)
    {
        if (Core::CoreResult saved = SaveBrowserSetting(core, L"oBrowser.state", Core::OBrowser::WriteState(copy));
            saved.Failed())
        {
            return saved;
        }
        state = std::move(copy);
        stateText.clear();
    }
    recordedVisits = std::move(visits);
    faviconCache = std::move(favicons);
    lastWorkspaceText = workspaceText;
    return Core::CoreOk();
}

Core::CoreResult OBrowserSession::Snapshot(std::wstring& out, std::int64_t revision)
{
    const Browser::BrowserProcessSnapshot host = broker.Snapshot();
    if (!host.running || host.failed)
    {
        return SnapshotUnavailable();
    }
    Core::Security::JsonValue workspace;
    std::string workspaceText;
    if (!ParseWorkspace(host, workspace, workspaceText))
    {
        return Invalid();
    }

    // The features see the host's workspace as it was before any restore. A failed image download
    // returns while restoreDone is still false, so the restore is left for a later call.
    CompleteScreenshot(workspace);
    if (Core::CoreResult completed = CompleteImageDownloads(workspace); completed.Failed())
    {
        return completed;
    }
    ReconcileContent(workspace);
    ReconcileToolAudio(workspace);
    ReconcileDrawing(workspace);

    const Core::Security::JsonValue::Array* hostTabs = Tabs(workspace);
    // The restore waits until the host lists a tab. Its failure is returned by this call only,
    // since RestoreTabs has already set restoreDone and the next Snapshot goes on with the tabs
    // that are there.
    if (!restoreDone && hostTabs != nullptr && !hostTabs->empty())
    {
        if (Core::CoreResult restored = RestoreTabs(workspace, workspaceText); restored.Failed())
        {
            return restored;
        }
    }
    if (Core::CoreResult recorded = RecordPages(workspace, workspaceText); recorded.Failed())
    {
        return recorded;
    }

    std::string suggestions = "[]";
    if (suggestionsWanted)
    {
        std::vector<std::wstring> searched;
        const Core::Security::JsonValue* fetched = workspace.Find("searchSuggestions");
        // Fetched suggestions count only if they answer the current query. When the host still
        // holds those for "we" and the user has typed "web", they are left out and the list is
        // built from the state and preferences alone.
        if (Core::OBrowser::Text(&workspace, "suggestionQuery") == suggestionQuery && fetched != nullptr &&
            fetched->ArrayValue() != nullptr)
        {
            for (const Core::Security::JsonValue& entry : *fetched->ArrayValue())
            {
                if (const std::string* text = entry.String())
                {
                    searched.push_back(Core::OBrowser::Wide(*text));
                }
            }
        }
        suggestions = "[";
        bool first = true;
        for (Core::OBrowser::AddressSuggestion& entry :
             Core::OBrowser::AddressSuggestions(state, preferences, suggestionQuery, searched))
        {
            if (entry.kind != L"search" && entry.favicon.empty())
            {
                const std::wstring origin = Core::OBrowser::WebOrigin(entry.url);
                const auto cached = std::find_if(faviconCache.begin(), faviconCache.end(),
                                                 [&](const auto& pair) { return pair.first == origin; });
                if (cached != faviconCache.end())
                {
                    entry.favicon = cached->second;
                }
            }
            suggestions += (first ? "{\"kind\":" : ",{\"kind\":") + Core::OBrowser::Quote(entry.kind) +
                           ",\"title\":" + Core::OBrowser::Quote(entry.title) + ",\"url\":" +
                           Core::OBrowser::Quote(entry.url) + ",\"favicon\":" + Core::OBrowser::Quote(entry.favicon) +
                           "}";
            first = false;
        }
        suggestions += "]";
    }

    const std::filesystem::path downloads = ::Orvex::Platform::Foundation::ResolveDownloadsDirectory();
    const std::filesystem::path browserDownloads =
        preferences.downloadDirectory.empty() ? downloads : Core::Paths::FromWideText(preferences.downloadDirectory);
    // The downloads folder stands in when there is no domain state, no active collection, or an
    // active one without an assets directory.
    std::filesystem::path assets = downloads;
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState())
    {
        for (const Core::CollectionRecord& collection : domain->collections)
        {
            if (collection.is_active && !collection.assets_directory.empty())
            {
                assets = Core::Paths::FromWideText(collection.assets_directory);
            }
        }
    }

    // The revision rises only when the text is rebuilt, so it changes together with the saved
    // state that callers compare against.
    if (stateText.empty())
    {
        stateText = Core::OBrowser::Utf8(Core::OBrowser::WriteState(state));
        ++stateRevision;
    }

    std::string document;
    document.reserve(stateText.size() + workspaceText.size() + 1024);
    document += "{\"viewportWidth\":" + std::to_string(viewportWidth);
    document += ",\"viewportHeight\":" + std::to_string(viewportHeight);
    document += ",\"downloadDirectory\":" + PathText(DownloadFolder());
    document += ",\"browserDownloadDirectory\":" + PathText(browserDownloads);
    document += ",\"collectionAssetsDirectory\":" + PathText(assets);
    // The workspace text is inserted without quoting, which works because ParseWorkspace has
    // already accepted it as JSON.
    document += ",\"engine\":" + ScreenshotState(workspace, workspaceText);
    document += ",\"savedRevision\":" + std::to_string(stateRevision);
    // The saved state is sent only to a caller whose copy is out of date. One that holds revision
    // 4 gets the text once 5 is reached, and passing 5 next time leaves it out.
    if (revision != stateRevision)
    {
        document += ",\"saved\":";
        document += stateText;
    }
    document += ",\"preferences\":" + Core::OBrowser::Utf8(Core::OBrowser::WritePreferences(preferences));
    document += ",\"suggestionQuery\":" + Core::OBrowser::Quote(suggestionQuery);
    document += ",\"suggestions\":" + suggestions;
    document += ",\"imageSaveReceipt\":" + std::to_string(imageSaveReceipt);
    document += imageSaveSucceeded ? ",\"imageSaveSucceeded\":true" : ",\"imageSaveSucceeded\":false";
    document += ",\"contentImport\":" + ContentPresentation();
    document += ",\"drawing\":" + DrawingPresentation(workspace);
    document += ",\"recording\":" + RecordingPresentation();
    document += ",\"credentials\":" + CredentialPresentation(workspace);
    document += "}";
    out = Core::OBrowser::Wide(document);
    return Core::CoreOk();
}

} // namespace Orvex::Native::Runtime
