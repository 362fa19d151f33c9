// The four content import commands of the built-in browser: planning the destination
// menu of what the page offers, applying a chosen destination (which makes a content
// job), cancelling an import and dismissing a menu; and the motion template fields
// offered as destinations.
#include "runtime/session/obrowser/OBrowserContentImport.h"

#include "browser-common/MediaDownloadTargets.h"
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"
#include "runtime/session/obrowser/OBrowserPageVideo.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <charconv>
#include <map>
#include <set>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

namespace fs = std::filesystem;
namespace Json = Core::Security;
using Core::ContentImportKind;
using OBrowserContent::ImportError;

// Equals 2 × 1024 × 1024 and is passed to ParseJson as the limit for the page state.
constexpr std::size_t kPageStateLimit = 2'097'152;
// The origins are compared with the "origin" argument and stored in the menu, where later steps
// branch on them. They must match the strings the caller sends exactly.
constexpr std::wstring_view kContext = L"context";
constexpr std::wstring_view kPageVideo = L"pageVideo";
constexpr std::wstring_view kScreenshot = L"screenshot";
constexpr std::wstring_view kRecording = L"recording";
constexpr std::wstring_view kCaptureProvider = L"OBrowserCapture";

constexpr std::wstring_view kFailed = L"oBrowser.add.failed";
constexpr std::wstring_view kBusy = L"oBrowser.add.busy";
constexpr std::wstring_view kTargetChanged = L"oBrowser.add.targetChanged";

// Passes 0 as the fallback, so the callers treat 0 as "not given": FindVideoTab refuses a tab id
// of 0 and PlanContent a context id of 0.
std::int64_t Integer(const Json::JsonValue& object, std::string_view name)
{
    return Core::OBrowser::Integer(&object, name, 0);
}

std::wstring Text(const Json::JsonValue& object, std::string_view name)
{
    return Core::OBrowser::Text(&object, name);
}

template <typename Number>
std::string Decimal(Number value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

// The error_code overload keeps file system errors from throwing, which would end the process in a
// noexcept function. An error counts as "no such file".
bool IsRegularFile(const fs::path& path) noexcept
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error) && !error;
}

// Returns a pointer into the snapshot, valid only as long as the snapshot lives. Null means the
// source has gone, which ApplyContent reports as a changed target.
const Core::SourceDefinitionRecord* FindSource(const Core::DomainSnapshot& snapshot, const std::wstring& id)
{
    for (const Core::SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == id)
        {
            return &source;
        }
    }
    return nullptr;
}

// Both pointers borrow from the snapshot that was searched and are null when nothing is active.
struct ActiveTarget
{
    const Core::CollectionRecord* collection = nullptr;
    const Core::LayoutRecord* layout = nullptr;
};

// Collection and layout are searched independently, so they need not belong together.
// ContentCommandOnPage checks that they do before it calls PlanContent or ApplyContent, which is
// why those two use the pointers without a null check.
ActiveTarget FindActiveTarget(const Core::DomainSnapshot& snapshot)
{
    ActiveTarget target;
    for (const Core::CollectionRecord& collection : snapshot.collections)
    {
        if (collection.is_active)
        {
            target.collection = &collection;
            break;
        }
    }
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.is_active)
        {
            target.layout = &layout;
            break;
        }
    }
    return target;
}

// The tab of the page state that shows the video `target` as the active tab, with the
// anchor the page reported for it; null when there is none.
const Json::JsonValue* FindVideoTab(const Json::JsonValue& page, std::int64_t tabId, const std::wstring& target)
{
    const Json::JsonValue::Array* tabs = Json::JsonArrayValue(page.Find("tabs"));
    // Only the active tab qualifies, so a request for a video in a background tab finds nothing.
    // The test for a positive id also stops a missing id from matching a missing "active", since
    // both read as 0.
    if (tabId <= 0 || tabId != Integer(page, "active") || tabs == nullptr || target.empty())
    {
        return nullptr;
    }
    for (const Json::JsonValue& tab : *tabs)
    {
        const Json::JsonValue::Array* anchors = Json::JsonArrayValue(tab.Find("videoAnchors"));
        if (Integer(tab, "id") != tabId || !Core::OBrowser::Boolean(&tab, "committed") || anchors == nullptr)
        {
            continue;
        }
        // The target must resolve to itself against the tab's current address. A target that
        // belongs to an earlier address, or isn't in its resolved form, is refused here.
        if (Core::OBrowser::ResolveVideoDownloadTarget(Text(tab, "url"), target) != target)
        {
            continue;
        }
        // The page must still report an anchor for exactly this target; a matching address alone
        // isn't enough.
        for (const Json::JsonValue& anchor : *anchors)
        {
            if (Text(anchor, "target") == target)
            {
                return &tab;
            }
        }
    }
    return nullptr;
}

// Finds the menu item by the command id of the kind, the same id ApplyContent later sends to the
// browser. A missing context menu counts as disabled.
bool ContextItemEnabled(const Json::JsonValue& page, ContentImportKind kind)
{
    const Json::JsonValue::Array* items = Json::JsonArrayValue(page.Find("contextMenu"));
    if (items == nullptr)
    {
        return false;
    }
    for (const Json::JsonValue& item : *items)
    {
        if (Integer(item, "id") == OBrowserContent::ContextCommandId(kind) &&
            Core::OBrowser::Boolean(&item, "enabled"))
        {
            return true;
        }
    }
    return false;
}

// Compares only the fields that identify where the content goes. ApplyContent uses it to make sure
// that a text commit goes to the target chosen in the edit stage.
bool SameTarget(const Core::ContentImportAction& left, const Core::ContentImportAction& right)
{
    return left.sceneId == right.sceneId && left.sourceId == right.sourceId &&
           left.providerKey == right.providerKey && left.fieldKey == right.fieldKey;
}

// The lambda returns true for actions to remove. Captures stay only for a context menu with a
// capture key; other providers stay for text or when a file can be imported. A video on a YouTube
// page, for example, has no importable file, so only the capture action can remain.
void FilterActions(std::vector<Core::ContentImportAction>& actions, const OBrowserSession::ContentMenu& menu)
{
    std::erase_if(actions, [&](const Core::ContentImportAction& action) {
        if (action.providerKey == kCaptureProvider)
        {
            return !(menu.origin == kContext && !menu.captureKey.empty());
        }
        return !(menu.kind == ContentImportKind::Text || menu.importableFile);
    });
}

// An empty list gives "[]", so a destination whose actions were all filtered out still yields
// valid JSON.
std::string ActionList(const std::vector<Core::ContentImportAction>& actions)
{
    std::string json = "[";
    for (std::size_t i = 0; i < actions.size(); ++i)
    {
        json += (i == 0 ? "" : ",") + OBrowserContent::ActionJson(actions[i]);
    }
    return json + "]";
}

std::string MenuJson(const OBrowserSession::ContentMenu& menu, const Json::JsonValue& page)
{
    using Core::OBrowser::Quote;
    std::string json = "{\"menuId\":" + Decimal(menu.menuId) +
                       ",\"kind\":" + Decimal(static_cast<std::uint32_t>(menu.kind)) + ",\"destinations\":[";
    for (std::size_t i = 0; i < menu.destinations.size(); ++i)
    {
        const Core::ContentImportDestination& destination = menu.destinations[i];
        json += i == 0 ? "{" : ",{";
        json += "\"sceneId\":" + Quote(destination.sceneId) + ",\"name\":" + Quote(destination.name) +
                ",\"labelKey\":" + Quote(destination.labelKey) + ",\"create\":" + ActionList(destination.create) +
                ",\"existing\":" + ActionList(destination.existing) + "}";
    }
    json += "],\"variants\":[";
    const Json::JsonValue::Array* variants = Json::JsonArrayValue(page.Find("contextVariants"));
    if (menu.origin == kContext && variants != nullptr)
    {
        // The index is the position in the page's contextVariants array. The caller sends it back
        // as "variant", and ApplyContent checks it against the variantCount stored from the same
        // array.
        for (std::size_t i = 0; i < variants->size(); ++i)
        {
            json += (i == 0 ? "{\"index\":" : ",{\"index\":") + Decimal(i) +
                    ",\"label\":" + Quote(Text((*variants)[i], "label")) + "}";
        }
    }
    json += "]";
    // A page video starts without variants, because its qualities aren't known yet.
    // ContentPresentation publishes them later under "qualityMenu" with the same menu id.
    json += menu.origin == kPageVideo ? ",\"qualityPending\":true}" : "}";
    return json;
}

// "contentTransition" of a new video source: the collection's default transition unless
// it is a stinger, else its first active fade.
const Core::SavedSceneTransitionRecord* ContentTransition(const Core::DomainSnapshot& snapshot,
                                                          const std::wstring& collectionId)
{
    constexpr std::int32_t kFade = 2;
    constexpr std::int32_t kStinger = 6;
    // A default transition that is a stinger is passed over, not returned. If the default has kind
    // 6 and the collection also has an active fade of kind 2, the second loop returns the fade.
    for (const Core::SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.collection_id == collectionId && transition.is_active && transition.is_default &&
            transition.transition_kind != kStinger)
        {
            return &transition;
        }
    }
    for (const Core::SavedSceneTransitionRecord& transition : snapshot.saved_scene_transitions)
    {
        if (transition.collection_id == collectionId && transition.is_active && transition.transition_kind == kFade)
        {
            return &transition;
        }
    }
    // With neither a usable default nor a fade, a new video source can't be configured, and
    // ApplyContent refuses the import.
    return nullptr;
}

} // namespace

// Entry point for the commands: 143 plans a menu, 144 applies a choice, 145 cancels a transfer and
// 146 dismisses the menu. Cancelling and dismissing are handled first, as they need no page state
// and must work even when that state can't be parsed.
Core::CoreResult OBrowserSession::ContentCommand(std::uint32_t command, const Core::Security::JsonValue& arguments,
                                                 std::wstring& output)
{
    if (command == 145)
    {
        const auto id = static_cast<std::uint64_t>(Integer(arguments, "id"));
        for (ContentTransfer& transfer : contentTransfers)
        {
            // Finished transfers are skipped, and an unknown id still returns success, so a cancel
            // that arrives just after completion isn't an error.
            if (!transfer.finished && transfer.id == id)
            {
                CancelTransfer(transfer);
                break;
            }
        }
        return Core::CoreOk();
    }
    if (command == 146)
    {
        // Only the menu with the given id is closed. A late dismissal of an older menu must not
        // remove the one opened since.
        if (contentMenu && contentMenu->menuId == static_cast<std::uint64_t>(Integer(arguments, "menuId")))
        {
            contentMenu.reset();
            // Runs after the reset so that it sees that there is no menu any more; PlanContent
            // calls it likewise after storing a new one.
            UpdateVideoQualities();
        }
        return Core::CoreOk();
    }
    if (command != 143 && command != 144)
    {
        return ImportError(kFailed);
    }

    Json::JsonValue page;
    // An std::invalid_argument thrown while the text is converted becomes the same failure as JSON
    // that doesn't parse, so it doesn't leave the command as an exception.
    try
    {
        std::wstring error;
        const std::string text = Core::OBrowser::Utf8(broker.Snapshot().workspaceJson);
        if (!Json::ParseJson(text, page, error, kPageStateLimit))
        {
            return ImportError(kFailed);
        }
    }
    catch (const std::invalid_argument&)
    {
        return ImportError(kFailed);
    }
    return ContentCommandOnPage(command, arguments, page, output);
}

// Holds the checks that planning and applying share: free capacity, a readable workspace state,
// and an active layout inside the active collection. It works on an already parsed page, so both
// commands judge the same page state from start to end.
Core::CoreResult OBrowserSession::ContentCommandOnPage(std::uint32_t command, const Core::Security::JsonValue& arguments,
                                                       const Core::Security::JsonValue& page, std::wstring& output)
{
    // Must come before the menu and the transfers are read below, so that the checks work on the
    // reconciled state.
    ReconcileContent(page);

    // Imports of other origins run one at a time; page videos run beside them.
    const std::wstring origin = command == 143 ? Text(arguments, "origin")
                                : contentMenu ? contentMenu->origin
                                              : std::wstring();
    // The origin comes from the arguments when planning, but from the open menu when applying;
    // without a menu it is empty and treated as an origin other than page video.
    std::size_t unfinished = 0;
    for (const ContentTransfer& transfer : contentTransfers)
    {
        if (transfer.finished)
        {
            continue;
        }
        ++unfinished;
        // Refuses only when neither the new import nor the running one is a page video. A
        // screenshot import is busy while a recording import runs, but may start beside a page
        // video download.
        if (origin != kPageVideo && transfer.menu.origin != kPageVideo)
        {
            return ImportError(kBusy);
        }
    }
    // The total limit counts page videos too. The second test holds back new work while folders
    // that CompleteTransfer couldn't clean pile up.
    if (unfinished >= OBrowserContent::kMaxUnfinishedTransfers ||
        pendingContentCleanup.size() >= OBrowserContent::kMaxPendingCleanups)
    {
        return ImportError(kBusy);
    }

    // The shared pointer keeps the snapshot alive for the whole command. The records and pointers
    // used by PlanContent and ApplyContent all lie inside it.
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = core.AcquireDomainState();
    if (!snapshot)
    {
        return ImportError(kFailed);
    }
    const ActiveTarget active = FindActiveTarget(*snapshot);
    if (active.collection == nullptr || active.layout == nullptr ||
        active.layout->collection_id != active.collection->id)
    {
        return ImportError(kTargetChanged);
    }
    return command == 143 ? PlanContent(arguments, page, *snapshot, output)
                          : ApplyContent(arguments, page, *snapshot, output);
}

// Checks the offer against the page or the session's own state, asks PlanContentImport for
// destinations and returns them as JSON. The menu is built in a local and replaces contentMenu
// only at the end, so a refused plan leaves the previous menu open.
Core::CoreResult OBrowserSession::PlanContent(const Core::Security::JsonValue& arguments,
                                              const Core::Security::JsonValue& page,
                                              const Core::DomainSnapshot& snapshot, std::wstring& output)
{
    const ActiveTarget active = FindActiveTarget(snapshot);
    ContentMenu menu;
    // Menus and jobs draw their ids from the same counter, so a menu id is never equal to a job
    // id. A refused plan uses up its number.
    menu.menuId = ++contentSequence;
    menu.origin = Text(arguments, "origin");
    menu.collectionId = active.collection->id;
    menu.layoutId = active.layout->id;

    if (menu.origin == kContext)
    {
        const std::int64_t kind = Integer(arguments, "kind");
        menu.contextId = Integer(arguments, "contextId");
        // The range is checked before the cast to the enum below. The context id must be the
        // page's current one, because the text, key and variants are read from the page and belong
        // to that context menu.
        if (kind < 1 || kind > 4 || menu.contextId == 0 || menu.contextId != Integer(page, "contextId"))
        {
            return ImportError(kFailed);
        }
        menu.kind = static_cast<ContentImportKind>(kind);
        if (!ContextItemEnabled(page, menu.kind))
        {
            return ImportError(kFailed);
        }
        // Copied now, so that a later apply works with what the menu offered even if the page
        // state has moved on.
        menu.importText = Text(page, "contextImportText");
        menu.captureKey = Text(page, "contextCaptureKey");
        const bool image = menu.kind == ContentImportKind::Image;
        if (const Json::JsonValue::Array* variants = Json::JsonArrayValue(page.Find("contextVariants")))
        {
            menu.variantCount = static_cast<std::int32_t>(variants->size());
            // An image is importable without variants. Video and audio need at least one variant
            // and a page that isn't a YouTube media origin: three variants on another site give
            // true, the same three on YouTube give false. Text isn't affected, as FilterActions
            // lets it through regardless.
            menu.importableFile =
                image || (menu.variantCount > 0 && !Core::OBrowser::IsYouTubeMediaOrigin(Text(page, "contextPage")));
        }
        else
        {
            menu.importableFile = image;
        }
    }
    else if (menu.origin == kPageVideo)
    {
        menu.tabId = Integer(arguments, "tabId");
        const std::wstring target = Text(arguments, "target");
        const Json::JsonValue* tab = FindVideoTab(page, menu.tabId, target);
        if (tab == nullptr)
        {
            return ImportError(L"oBrowser.add.pageVideoUnavailable");
        }
        // ApplyContent compares this number with the tab again, which catches a tab that still
        // shows the same target but on another visit.
        menu.visit = Integer(*tab, "visit");
        // The tools are checked while planning, so the user learns that one is missing before
        // choosing a destination. The separate runtime is required only for YouTube targets.
        if (!IsRegularFile(VideoDownloader()))
        {
            return ImportError(L"oBrowser.add.videoDownloaderUnavailable");
        }
        if (Core::OBrowser::IsYouTubeMediaOrigin(target) && !IsRegularFile(VideoDownloadRuntime()))
        {
            return ImportError(L"oBrowser.add.videoDownloaderUnavailable.OBrowserContentImport.ContentCommand");
        }
        menu.kind = ContentImportKind::Video;
        menu.target = target;
        menu.title = Text(*tab, "title");
        menu.importableFile = true;
    }
    else if (menu.origin == kScreenshot)
    {
        menu.kind = ContentImportKind::Image;
        menu.artifactId = Integer(arguments, "artifactId");
        // The id must be the page's current screenshot and newer than the baseline. With a
        // baseline of 7, screenshot 7 is refused and 8 is accepted. The file path comes from the
        // session, not from the arguments.
        if (!ScreenshotSaved(page) || menu.artifactId != Integer(page, "screenshotId") ||
            static_cast<std::uint64_t>(menu.artifactId) <= static_cast<std::uint64_t>(screenshotBaselineId) ||
            lastScreenshotPath.empty())
        {
            return ImportError(kFailed);
        }
        menu.path = lastScreenshotPath;
        menu.importableFile = true;
    }
    else if (menu.origin == kRecording)
    {
        menu.kind = ContentImportKind::Video;
        menu.artifactId = Integer(arguments, "artifactId");
        // Accepts only the recording the session itself has finished saving. The serial number
        // stops a request for an earlier recording from importing the latest file.
        if (recordingState != L"saved" || static_cast<std::uint64_t>(menu.artifactId) != recordingSerial ||
            recordingPath.empty())
        {
            return ImportError(kFailed);
        }
        menu.path = Core::Paths::FromWideText(recordingPath);
        menu.importableFile = true;
    }
    else
    {
        return ImportError(kFailed);
    }

    // An empty source id asks for the fields of every suitable motion template source, not just
    // one.
    const std::vector<Core::ContentImportTemplateFields> templates = ContentTemplateFields(snapshot, menu.kind, {});
    menu.destinations = Core::PlanContentImport(snapshot, menu.kind, templates);
    // Filtering empties the action lists but keeps the destinations, so a scene can appear with
    // nothing to choose.
    for (Core::ContentImportDestination& destination : menu.destinations)
    {
        FilterActions(destination.create, menu);
        FilterActions(destination.existing, menu);
    }
    // The JSON has to be made before the move, which leaves `menu` without usable content.
    output = Core::OBrowser::Wide(MenuJson(menu, page));
    contentMenu = std::move(menu);
    UpdateVideoQualities();
    return Core::CoreOk();
}

// Checks the choice against the open menu and turns it into a job. Refusals come before
// contentMenu is reset, so the menu stays open and the caller can try again. After the reset the
// command succeeds, and later failures show up only in the transfer's status.
Core::CoreResult OBrowserSession::ApplyContent(const Core::Security::JsonValue& arguments,
                                               const Core::Security::JsonValue& page,
                                               const Core::DomainSnapshot& snapshot, std::wstring& output)
{
    const ActiveTarget active = FindActiveTarget(snapshot);
    // The menu must be the current one and the active collection and layout unchanged since
    // planning. A context menu must also still be the page's, except after an accepted edit: by
    // then the text is held in the menu and the page's context may have ended.
    if (!contentMenu || contentMenu->menuId != static_cast<std::uint64_t>(Integer(arguments, "menuId")) ||
        contentMenu->collectionId != active.collection->id || contentMenu->layoutId != active.layout->id ||
        (contentMenu->origin == kContext && !contentMenu->editAccepted &&
         contentMenu->contextId != Integer(page, "contextId")))
    {
        return ImportError(kTargetChanged);
    }
    // This reference, and the destination and action pointers found through it, are invalid once
    // contentMenu is reset. What the job needs is copied first.
    ContentMenu& menu = *contentMenu;

    // Stays 0 when the caller names no quality.
    std::int32_t height = 0;
    if (menu.origin == kPageVideo)
    {
        const Json::JsonValue* tab = FindVideoTab(page, menu.tabId, menu.target);
        if (tab == nullptr || Integer(*tab, "visit") != menu.visit)
        {
            return ImportError(kTargetChanged);
        }
        // The same video can't be fetched twice at once. A finished transfer of the same target
        // doesn't block a new one.
        for (const ContentTransfer& transfer : contentTransfers)
        {
            if (!transfer.finished && transfer.menu.target == menu.target)
            {
                return ImportError(kBusy);
            }
        }
        if (const Json::JsonValue* variant = arguments.Find("variant"))
        {
            // The index refers to the qualities gathered for this menu. With 1080 and 720
            // available, variant 1 gives a height of 720 and variant 2 is refused, as is each
            // variant while the list is still empty.
            const std::int64_t* index = variant->Integer();
            if (index == nullptr || *index < 0 || static_cast<std::uint64_t>(*index) >= menu.qualities.size())
            {
                return ImportError(kFailed);
            }
            height = menu.qualities[static_cast<std::size_t>(*index)];
        }
    }

    // A plain download needs no destination, provider or settings, so it leaves before those
    // checks with an empty action. CompleteTransfer later treats it as not used by the workspace.
    if (Core::OBrowser::Boolean(&arguments, "downloadOnly"))
    {
        if (menu.origin != kPageVideo)
        {
            return ImportError(kFailed);
        }
        ContentJob job;
        job.id = ++contentSequence;
        job.menu = menu;
        job.downloadFolder = DownloadFolder();
        job.downloadOnly = true;
        job.qualityHeight = height;
        // The job already has its own copy of the menu, so the reset loses nothing it needs.
        contentMenu.reset();
        ContentTransfer& transfer = contentTransfers.emplace_back(std::move(job));
        lastTransferId = transfer.id;
        PrepareContentFile(transfer);
        return Core::CoreOk();
    }

    // These arguments only select an entry of the stored menu; the job receives the menu's own
    // action. An action removed by FilterActions can therefore not be chosen by naming it.
    const std::wstring sceneId = Text(arguments, "sceneId");
    const std::wstring sourceId = Text(arguments, "sourceId");
    const std::wstring providerKey = Text(arguments, "providerKey");
    const std::wstring fieldKey = Text(arguments, "fieldKey");
    const Core::ContentImportDestination* destination = nullptr;
    for (const Core::ContentImportDestination& candidate : menu.destinations)
    {
        if (candidate.sceneId == sceneId)
        {
            destination = &candidate;
            break;
        }
    }
    if (destination == nullptr)
    {
        return ImportError(kFailed);
    }
    const Core::ContentImportAction* action = nullptr;
    // An empty source id searches the actions that create a source, another id those that change
    // an existing one.
    for (const Core::ContentImportAction& candidate : sourceId.empty() ? destination->create : destination->existing)
    {
        if (candidate.sourceId == sourceId && candidate.providerKey == providerKey && candidate.fieldKey == fieldKey)
        {
            action = &candidate;
            break;
        }
    }
    if (action == nullptr)
    {
        return ImportError(kFailed);
    }

    // Text takes two calls with the same menu: "edit" returns the text for editing, and "commit"
    // sends it back with the layout. Other kinds finish in one call and must not send a stage.
    const std::wstring stage = Text(arguments, "stage");
    if (menu.kind == ContentImportKind::Text)
    {
        if (stage == L"edit" && !menu.editAccepted)
        {
            std::vector<Core::SourceSettingRecord> settings;
            // Remembers the source's settings as they are when editing begins. The commit compares
            // against them and refuses if they have changed meanwhile. For a new source the list
            // stays empty.
            if (!action->sourceId.empty())
            {
                const Core::SourceDefinitionRecord* source = FindSource(snapshot, action->sourceId);
                if (source == nullptr)
                {
                    return ImportError(kTargetChanged);
                }
                settings = source->settings;
            }
            const Browser::BrowserResult sent =
                Workspace(17, 0, "{\"id\":27062,\"contextId\":" + Decimal(static_cast<std::uint64_t>(menu.contextId)) + "}");
            // The menu moves to its edited state only after the browser has accepted the request.
            // A refusal leaves it as it was, so the edit stage can be tried again.
            if (sent.Failed() || sent.detail != L"accepted")
            {
                return ImportError(kTargetChanged);
            }
            menu.editAccepted = true;
            menu.editedAction = *action;
            menu.editedSettings = std::move(settings);
            output = Core::OBrowser::Wide("{\"text\":" + Core::OBrowser::Quote(menu.importText) + "}");
            return Core::CoreOk();
        }
        // Also catches a second "edit", since the first one has already been accepted. A commit
        // without an edit before it is refused as well.
        if (stage != L"commit" || !menu.editAccepted)
        {
            return ImportError(kFailed);
        }
        // The remembered settings belong to the target of the edit stage, so committing to another
        // one would compare the wrong source.
        if (!SameTarget(*action, menu.editedAction))
        {
            return ImportError(kTargetChanged);
        }
    }
    else if (!stage.empty())
    {
        return ImportError(kFailed);
    }

    ContentJob job;
    job.id = ++contentSequence;
    // Copied and not moved: the checks below can still refuse, and then the open menu has to be
    // intact.
    job.menu = menu;
    job.action = *action;
    job.qualityHeight = height;
    job.downloadFolder = DownloadFolder();

    if (menu.kind == ContentImportKind::Text)
    {
        const std::wstring layout = Text(arguments, "textLayout");
        const Json::JsonValue* edited = arguments.Find("editedText");
        std::wstring text;
        // Missing text, a value that isn't a string and text that can't be converted all end up
        // empty, and the check below refuses them together.
        try
        {
            if (edited != nullptr && edited->String() != nullptr)
            {
                text = Core::OBrowser::Wide(*edited->String());
            }
        }
        catch (const std::invalid_argument&)
        {
            text.clear();
        }
        // The length limit applies to the text as received, before the layout is formatted. An
        // embedded null character is refused.
        if ((layout != L"keepLineBreaks" && layout != L"singleLine") || text.empty() ||
            text.size() > Core::kMaxContentImportTextLength || text.find(L'\0') != std::wstring::npos)
        {
            return ImportError(kFailed);
        }
        // The edited text goes into the job's copy of the menu, so a later refusal leaves the
        // original import text in the open menu.
        job.menu.importText = Core::FormatContentImportText(
            text, layout == L"singleLine" ? Core::ContentImportTextLayout::SingleLine
                                          : Core::ContentImportTextLayout::KeepLineBreaks);
    }

    if (!OBrowserContent::ProviderDefaults(providers, action->providerKey, job.defaultSettings))
    {
        return ImportError(kFailed);
    }
    // A new source of these providers needs a transition of the active collection. An existing
    // source keeps its own settings, so this step is skipped for it.
    if (action->sourceId.empty() && (action->providerKey == L"Video" || action->providerKey == L"DynamicMedia"))
    {
        const Core::SavedSceneTransitionRecord* transition = ContentTransition(snapshot, active.collection->id);
        if (transition == nullptr)
        {
            return ImportError(kTargetChanged);
        }
        // Replaces the value if the defaults already have the key and appends it otherwise, so
        // that no second record with the same key is added.
        auto setting = std::find_if(job.defaultSettings.begin(), job.defaultSettings.end(),
                                    [](const Core::SourceSettingRecord& record) { return record.key == L"contentTransition"; });
        if (setting == job.defaultSettings.end())
        {
            job.defaultSettings.push_back({L"contentTransition", Core::SettingValue::Text(transition->id)});
        }
        else
        {
            setting->value = Core::SettingValue::Text(transition->id);
        }
    }
    if (!action->sourceId.empty())
    {
        const Core::SourceDefinitionRecord* source = FindSource(snapshot, action->sourceId);
        // For edited text the source must still have the settings it had when editing began.
        // Otherwise a change made during the edit would be mixed up with settings the user never
        // saw. Other kinds only need the source to exist.
        if (source == nullptr || (menu.editAccepted && source->settings != menu.editedSettings))
        {
            return ImportError(kTargetChanged);
        }
        job.existingSettings = source->settings;
    }

    // Worked out here because `action` and `menu` point into contentMenu, which is reset before
    // these two values are used for the last time.
    const bool capture = action->providerKey == kCaptureProvider;
    const bool text = menu.kind == ContentImportKind::Text;
    // The browser has to act on its own context menu item here. Text doesn't come this way, as its
    // request was already sent in the edit stage.
    if (menu.origin == kContext && !menu.editAccepted)
    {
        const std::int64_t variant = Integer(arguments, "variant");
        // Only video and audio need a valid variant; images and captures ignore it. A missing
        // variant reads as 0 and so means the first: with three variants, 0 to 2 are accepted and
        // 3 is refused.
        if (!capture && !text && menu.kind != ContentImportKind::Image &&
            (variant < 0 || variant >= menu.variantCount))
        {
            return ImportError(kFailed);
        }
        // The job id goes along as "importId", which ties the request to the transfer created
        // below.
        const std::string request =
            "{\"id\":" + Decimal(OBrowserContent::ContextCommandId(menu.kind)) +
            ",\"contextId\":" + Decimal(static_cast<std::uint64_t>(menu.contextId)) + ",\"importId\":" +
            Decimal(job.id) + (capture ? ",\"capture\":true" : ",\"capture\":false") + ",\"variant\":" +
            Decimal(variant) + "}";
        const Browser::BrowserResult sent = Workspace(17, 0, request);
        if (sent.Failed() || sent.detail != L"accepted")
        {
            return ImportError(kTargetChanged);
        }
        // Set only when the browser delivers a file. It decides below whether the transfer waits
        // for that file, and lets CompleteTransfer delete the downloaded original.
        job.browserDownload = !capture && !text;
    }

    // No check below refuses the command any more, so the menu can go. From here on use the
    // transfer, not `menu` or `action`.
    contentMenu.reset();
    ContentTransfer& transfer = contentTransfers.emplace_back(std::move(job));
    lastTransferId = transfer.id;
    // Nothing has to be fetched or prepared, so the import is committed within this call, and its
    // result becomes the transfer's outcome. The command returns success even if the commit
    // failed.
    if (capture || text)
    {
        const Core::CoreResult committed = CommitContent(transfer, {});
        if (committed.Succeeded())
        {
            CompleteTransfer(transfer, L"saved", L"oBrowser.add.added");
        }
        else
        {
            // A commit error without a message key gets the general failure text, so the status
            // key isn't empty.
            CompleteTransfer(transfer, L"failed",
                             committed.messageKey.empty() ? std::wstring(kFailed) : committed.messageKey);
        }
    }
    else if (transfer.browserDownload)
    {
        // The file isn't there yet, so the transfer only gets a status and a deadline. The time
        // comes from contentClock when one is set, otherwise from the monotonic clock, so changes
        // to the system time don't move the deadline. Code comparing the deadline must use the
        // same clock.
        transfer.status = L"downloading";
        const std::int64_t now = contentClock ? contentClock()
                                              : static_cast<std::int64_t>(
                                                    ::Orvex::Platform::Foundation::MonotonicNanosecondsNow());
        transfer.deadline = now + OBrowserContent::kBrowserDownloadNanoseconds;
    }
    else
    {
        // A screenshot or recording starts from the path stored in the menu. For a page video that
        // path is empty, since its file has yet to be downloaded.
        transfer.sourcePath = transfer.menu.path;
        PrepareContentFile(transfer);
    }
    return Core::CoreOk();
}

// Lists the motion template sources of the active collection with the fields that content can
// fill. PlanContent asks with an empty source id for all of them, CommitContent with the action's
// id. Kinds other than text and image, a missing motion session and a missing active collection
// give an empty list.
std::vector<Core::ContentImportTemplateFields> OBrowserSession::ContentTemplateFields(
    const Core::DomainSnapshot& snapshot, Core::ContentImportKind kind, const std::wstring& sourceId) const
{
    std::vector<Core::ContentImportTemplateFields> result;
    const ActiveTarget active = FindActiveTarget(snapshot);
    if ((kind != ContentImportKind::Text && kind != ContentImportKind::Image) || motion == nullptr ||
        active.collection == nullptr)
    {
        return result;
    }
    // Source ids used by at least one scene item. A template source that is placed nowhere isn't
    // offered; the set avoids searching all items again for each source.
    std::set<std::wstring> placed;
    for (const Core::SceneItemRecord& item : snapshot.scene_items)
    {
        placed.insert(item.source_id);
    }
    // One descriptor per template id, however many sources use it.
    std::map<std::wstring, std::vector<Core::ContentImportField>> fieldsByTemplate;
    for (const Core::SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.collection_id != active.collection->id || source.provider_key != L"MotionTemplate" ||
            !placed.contains(source.id) || (!sourceId.empty() && source.id != sourceId))
        {
            continue;
        }
        // A source counts as local unless a "dataSource.mode" setting says otherwise; a mode that
        // isn't text counts as not local. Sources with another mode, or without a template id, are
        // left out.
        std::wstring templateId;
        bool local = true;
        for (const Core::SourceSettingRecord& setting : source.settings)
        {
            const bool isText = setting.value.kind == Core::SettingValueKind::Text;
            if (setting.key == L"templateId" && isText)
            {
                templateId = setting.value.textValue;
            }
            else if (setting.key == L"dataSource.mode")
            {
                local = isText && setting.value.textValue == L"local";
            }
        }
        if (templateId.empty() || !local)
        {
            continue;
        }
        auto found = fieldsByTemplate.find(templateId);
        if (found == fieldsByTemplate.end())
        {
            std::vector<Core::ContentImportField> fields;
            const Motion::MotionSourceDescriptorSnapshot descriptor =
                motion->SourceDescriptor(source.source_type_value, templateId, source.collection_id);
            // A failed descriptor leaves the field list empty, and the empty list is stored too.
            // The template isn't asked for again in this call, and its sources are still returned,
            // just without fields.
            if (!descriptor.Status.Failed())
            {
                for (const Motion::MotionSourceFieldDescriptorRecord& field : descriptor.Fields)
                {
                    // A ticker takes text like a plain text field. Fields of both kinds are
                    // collected whatever `kind` was asked for, each marked with its own kind;
                    // other field types are dropped.
                    if (field.Kind == L"Text" || field.Kind == L"Ticker")
                    {
                        fields.push_back({field.Key, field.Label, ContentImportKind::Text});
                    }
                    else if (field.Kind == L"Image")
                    {
                        fields.push_back({field.Key, field.Label, ContentImportKind::Image});
                    }
                }
            }
            found = fieldsByTemplate.emplace(templateId, std::move(fields)).first;
        }
        // Adds one entry per source, each with its own copy of the fields: two sources sharing a
        // template give two entries from a single descriptor.
        result.push_back({source.id, templateId, found->second});
    }
    return result;
}

} // namespace Orvex::Native::Runtime
