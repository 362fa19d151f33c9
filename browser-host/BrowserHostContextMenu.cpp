// The dedicated browser's context menus. The engine shows no menu off-screen: a right
// button press in a tab asks the host's world of the page what lies under the pointer,
// the host builds the item table from it and publishes it in the workspace state, and
// the runtime sends the chosen item back as a workspace command.

#include "browser-common/ContentImportKind.h"
#include "browser-common/MediaDownloadTargets.h"
#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserPreferences.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"

#include <algorithm>
#include <chrono>

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

// Counted in wide characters. A longer address is dropped whole, while a longer selection is cut
// to this length.
constexpr std::size_t kMaxContextText = 16384;
constexpr std::int64_t kMaxContextCommand = 28500;
// Counts only the waiting downloads that carry an import id; plain image conversions do not use up
// these places.
constexpr std::size_t kMaxPendingImports = 4;
constexpr std::size_t kMaxKnownDownloads = 100;
// How long a menu waits for the page's report of the click (a page that stops the event
// sends none).
constexpr std::chrono::milliseconds kPointerReportWait{300};

// What lies under (x, y) in CSS pixels: the editable field, link, image or media
// element, the selection and what editing could do there.
constexpr const char* kContextScript = R"script((x, y) => {
  const element = document.elementFromPoint(x, y);
  const link = element && element.closest('a[href]');
  const media = element && element.closest('img, video, audio');
  const editable = !!(element && (element.isContentEditable ||
    (element.matches('input, textarea') && !element.disabled && !element.readOnly)));
  const selection = String(window.getSelection() || '') ||
    (editable && typeof element.selectionStart === 'number'
      ? element.value.substring(element.selectionStart, element.selectionEnd) : '');
  const enabled = (command) => { try { return document.queryCommandEnabled(command); } catch (error) { return false; } };
  const selected = selection.length > 0;
  const flags = (enabled('undo') ? 1 : 0) | (enabled('redo') ? 2 : 0) | (editable && selected ? 4 : 0) |
    (selected ? 8 : 0) | (editable ? 16 : 0) | (editable && selected ? 32 : 0) | 64;
  const kind = media ? media.localName === 'img' ? 'image' : media.localName : '';
  return JSON.stringify({ editable, flags, selection, kind, page: location.href,
    frame: !!(element && element.localName === 'iframe'),
    link: link ? link.href : '', source: media ? (media.currentSrc || media.src || '') : '' });
})script";

// One entry of a run of items that share the same enabled state; the group is worked out from the
// id when the item is added.
struct ItemRow
{
    std::int32_t id;
    const wchar_t* key;
};

// The group of an item follows from its command alone.
const wchar_t* ContextGroup(std::int32_t id)
{
    // The thresholds run from high to low, so the first match wins and their order matters. 27007
    // needs its own test ahead of the image range, or the search item would land in "image". For
    // example, 27052 gives "imageFormat", 27005 "image" and 104 "navigation".
    if (id >= 27060) return L"import";
    if (id >= 27050) return L"imageFormat";
    if (id >= 27040) return L"recording";
    if (id >= 27030) return L"screenshot";
    if (id >= 27020) return L"zoom";
    if (id >= 27010) return L"page";
    if (id == 27007) return L"selection";
    if (id >= 27004) return L"image";
    if (id >= 27001) return L"link";
    if (id >= 110) return L"edit";
    return L"navigation";
}

// The engine's editing commands of the menu's edit items.
const char* EditCommand(std::int32_t id)
{
    // The null result for other ids is what sends ExecuteContextMenu on to its navigation
    // commands.
    switch (id)
    {
    case 110: return "undo";
    case 111: return "redo";
    case 112: return "cut";
    case 113: return "copy";
    case 114: return "paste";
    case 115: return "pasteAndMatchStyle";
    case 116: return "delete";
    case 117: return "selectAll";
    default: return nullptr;
    }
}

} // namespace

// An empty result stands for an address the menu must not use: too long, or not a web address.
// ShowContextMenu then leaves out the link or image items, or disables the page address ones.
std::wstring ContextUrl(std::wstring_view text)
{
    if (text.size() > kMaxContextText || !OBrowser::IsWebUrl(text))
    {
        return {};
    }
    return OBrowser::ResolveAddress(std::wstring(text), OBrowser::OBrowserPreferences{});
}

// First step of a menu: it gives the request a new number and queues the page query. Each later
// step compares that number with contextQuery_, so a newer right click makes an older request end
// without showing anything.
void OrvexBrowserHostClient::OpenContextMenu(std::int32_t tabId, std::int32_t x, std::int32_t y)
{
    // Without a host world in the page there is nowhere to run the query, so the click opens no
    // menu.
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || tab->worldContext == 0 || shuttingDown_)
    {
        return;
    }
    const std::uint64_t query = ++contextQuery_;
    // The page reports this click's media and selection through its binding, which may
    // arrive after the answer to this query: the menu then waits a little for it.
    mediaContext_.reset();
    menuAwaitingPointerReport_ = nullptr;
    // The menu describes the page as the clicks sent before it left it (a left click's
    // selection, what its mousedown put under the pointer): the query waits until the
    // engine has answered each of them.
    AfterPointerEvents(tab->engineSession, [this, tabId, x, y, query] { QueryContextMenu(tabId, x, y, query); });
}

void OrvexBrowserHostClient::QueryContextMenu(std::int32_t tabId, std::int32_t x, std::int32_t y, std::uint64_t query)
{
    // Time has passed since the click, so the tab, its world and the request number are checked
    // again; the tab is looked up by id rather than kept as a pointer across the wait.
    Tab* tab = OpenTab(tabId);
    if (tab == nullptr || tab->worldContext == 0 || shuttingDown_ || contextQuery_ != query)
    {
        return;
    }
    EvaluateAtViewPoint(
        *tab, kContextScript, x, y,
        [tabId, x, y, query](OrvexBrowserHostClient& self, const std::string& text)
        {
            Json::JsonValue context;
            std::wstring error;
            if (self.contextQuery_ != query || !Json::ParseJson(text, context, error, 2097152))
            {
                return;
            }
            const auto show = [tabId, x, y, query, context](OrvexBrowserHostClient& client)
            {
                client.menuAwaitingPointerReport_ = nullptr;
                if (client.contextQuery_ == query)
                {
                    client.ShowContextMenu(tabId, x, y, context);
                }
            };
            // The report came in before the answer, so there is nothing to wait for.
            if (self.mediaContext_ && self.mediaContext_->tabId == tabId)
            {
                return show(self);
            }
            self.menuAwaitingPointerReport_ = [&self, show] { show(self); };
            // The delayed task holds only a weak reference, so it does not keep a closed client
            // alive for the rest of the wait. It acts only if its query is still the newest one
            // and the menu is still waiting.
            std::weak_ptr<OrvexBrowserHostClient> weak = self.weak_from_this();
            self.app_.Loop().PostDelayed(kPointerReportWait,
                                         [weak, query]
                                         {
                                             auto client = weak.lock();
                                             if (client && client->contextQuery_ == query &&
                                                 client->menuAwaitingPointerReport_)
                                             {
                                                 client->menuAwaitingPointerReport_();
                                             }
                                         });
        });
}

// Builds the item table from the page's answer and the click's media report, keeps the addresses
// and texts the commands will need, and publishes the result. ExecuteContextMenu later works from
// this stored state, not from addresses sent back with the command.
void OrvexBrowserHostClient::ShowContextMenu(std::int32_t tabId, std::int32_t x, std::int32_t y,
                                             const Json::JsonValue& context)
{
    Tab* tab = OpenTab(tabId);
    // The user may have switched tabs while the query ran; a menu is shown only for the tab in
    // front.
    if (tab == nullptr || tabId != currentTabId_ || shuttingDown_)
    {
        return;
    }
    // The items and variants are appended to below, so those of an earlier menu must be gone
    // first. The click's media report survives this call and is read further down.
    DismissContextMenu();
    contextOpen_ = true;
    // A new number for each menu shown lets ExecuteContextMenu tell a choice made in an earlier
    // menu from one made in this one.
    ++contextId_;
    contextTab_ = tabId;
    contextX_ = x;
    contextY_ = y;
    const std::wstring rawLink = OBrowser::Text(&context, "link");
    std::wstring source = OBrowser::Text(&context, "source");
    const std::wstring page = OBrowser::Text(&context, "page");
    std::wstring kind = OBrowser::Text(&context, "kind");
    // Inside a frame of another site the page sees only the frame: the media is what
    // that frame reported of this click, judged by the frame's own address.
    const bool framed = OBrowser::Boolean(&context, "frame") && mediaContext_ && mediaContext_->tabId == tabId &&
                        mediaContext_->frameAddress != tab->currentUrl &&
                        (mediaContext_->kind == L"video" || mediaContext_->kind == L"audio");
    const std::wstring mediaPage = framed ? mediaContext_->frameAddress : page;
    if (framed)
    {
        source = mediaContext_->source;
        kind = mediaContext_->kind;
    }
    const bool editable = OBrowser::Boolean(&context, "editable");
    // The bits are those set by the script: 1 undo, 2 redo, 4 cut, 8 copy, 16 paste, 32 delete, 64
    // select all. Text selected in an editable field with nothing to undo or redo gives 4 + 8 + 16
    // + 32 + 64 = 124.
    const auto flags = static_cast<std::uint32_t>(OBrowser::Integer(&context, "flags", 0));
    contextLink_ = ContextUrl(rawLink);
    contextImage_ = kind == L"image" ? ContextUrl(source) : std::wstring();
    contextPage_ = ContextUrl(page);
    const bool canCopy = (flags & 8) != 0;
    std::wstring selection = canCopy ? OBrowser::Text(&context, "selection") : std::wstring();
    if (selection.size() > kMaxContextText)
    {
        selection.resize(kMaxContextText);
    }
    contextSelection_ = selection;
    // Starts as the plain selection and is replaced below only when the report comes from the
    // tab's own page and holds the very same selection; the copy used for searching keeps its
    // form.
    contextImportText_ = selection;
    // The page's report of this click gives the selection as the lines it shows on screen.
    if (mediaContext_ && mediaContext_->tabId == tabId && mediaContext_->frameAddress == tab->currentUrl &&
        mediaContext_->selection == selection && !mediaContext_->selectedLines.empty())
    {
        contextImportText_ = mediaContext_->selectedLines;
    }
    // The media under the pointer is offered in the sources the page reported for it at
    // this click, else as it plays, or the link when it is a media file; encrypted media
    // in none.
    using ::Orvex::Native::Core::ContentImportKind;
    // The report must name the same source as the element found under the pointer, or the variants
    // of some other media would be offered for this one.
    const bool matched = mediaContext_ && mediaContext_->tabId == tabId && mediaContext_->source == source;
    const bool encrypted = matched && mediaContext_->encrypted;
    if (matched && !encrypted && !OBrowser::IsYouTubeMediaOrigin(mediaPage))
    {
        contextVariants_ = mediaContext_->variants;
    }
    // Used only when the report gave no variants. The single entry has an empty label, as there is
    // nothing to choose between.
    if (!encrypted && contextVariants_.empty() && (kind == L"video" || kind == L"audio") &&
        OBrowser::CanDownloadBrowserMedia(mediaPage, source))
    {
        contextVariants_.emplace_back(source, std::wstring());
    }
    // A report describes one click, so it is dropped once read. The two flags above were taken
    // from it beforehand because the link check below still needs `encrypted`.
    mediaContext_.reset();
    const ContentImportKind linkKind = OBrowser::DirectMediaKind(contextLink_);
    const bool mediaLink = linkKind == ContentImportKind::Video || linkKind == ContentImportKind::Audio;
    if (!encrypted && contextVariants_.empty() && mediaLink && OBrowser::CanDownloadBrowserMedia(page, contextLink_))
    {
        contextVariants_.emplace_back(contextLink_, std::wstring());
    }

    const bool tabRoom = creations_.HasRoom(tabs_.size());
    // Downloads that were requested but are not yet listed count too, so several quick choices
    // cannot all claim the last free place.
    const bool downloadRoom = downloads_.size() + pendingContentDownloads_.size() < kMaxKnownDownloads;
    const auto add = [&](std::int32_t id, const wchar_t* key, bool enabled)
    { contextItems_.push_back({id, key, ContextGroup(id), enabled}); };
    // An editable field lists all the editing items and greys out those whose bit is clear;
    // elsewhere a selection brings only the copy item.
    if (editable)
    {
        add(110, L"undo", (flags & 1) != 0);
        add(111, L"redo", (flags & 2) != 0);
        add(112, L"cut", (flags & 4) != 0);
        add(113, L"copy", canCopy);
        add(114, L"paste", (flags & 16) != 0);
        add(115, L"pastePlain", (flags & 16) != 0);
        add(116, L"delete", (flags & 32) != 0);
        add(117, L"selectAll", (flags & 64) != 0);
    }
    else if (!selection.empty())
    {
        add(113, L"copy", canCopy);
    }
    if (!contextLink_.empty())
    {
        add(27001, L"openLink", tabRoom);
        add(27002, L"saveLink", true);
        add(27003, L"copyLink", true);
    }
    if (!contextImage_.empty())
    {
        add(27004, L"openImage", tabRoom);
        add(27005, L"saveImage", downloadRoom);
        // The ids must stay consecutive and in this order, since ExecuteContextMenu uses id -
        // 27050 as an index into its format table.
        for (const ItemRow& row : {ItemRow{27050, L"saveImagePng"}, ItemRow{27051, L"saveImageJpeg"},
                                   ItemRow{27052, L"saveImageWebp"}, ItemRow{27053, L"saveImageBmp"},
                                   ItemRow{27054, L"saveImageTiff"}})
        {
            add(row.id, row.key, downloadRoom);
        }
        add(27006, L"copyImageAddress", true);
        add(27060, L"addImage", downloadRoom);
    }
    if (kind == L"video" || linkKind == ContentImportKind::Video)
    {
        // Stays enabled with no variants and no download room, because a command that carries
        // "capture" is accepted without starting a download.
        add(27061, L"addVideo", true);
    }
    if (kind == L"audio" || linkKind == ContentImportKind::Audio)
    {
        add(27063, L"addAudio", downloads_.size() + pendingContentDownloads_.size() < kMaxKnownDownloads);
    }
    if (!editable && !selection.empty() && canCopy)
    {
        add(27062, L"addText", true);
    }
    if (!selection.empty() && canCopy)
    {
        add(27007, L"searchSelection", tabRoom);
    }
    // Navigation, page, zoom, screenshot and recording items are left out over an editable field,
    // which keeps that menu to editing and whatever lies under the pointer.
    if (!editable)
    {
        add(100, L"back", tab->canGoBack);
        add(101, L"forward", tab->canGoForward);
        add(102, L"reload", true);
        if (tab->loading)
        {
            add(104, L"stop", true);
        }
        add(27010, L"bookmark", !contextPage_.empty());
        add(27011, L"copyPageAddress", !contextPage_.empty());
        for (const ItemRow& row :
             {ItemRow{27012, L"find"}, ItemRow{27013, L"fullscreen"}, ItemRow{27020, L"zoomIn"},
              ItemRow{27021, L"zoomOut"}, ItemRow{27022, L"resetZoom"}, ItemRow{27030, L"captureVisible"},
              ItemRow{27031, L"captureFull"}, ItemRow{27032, L"captureArea"}, ItemRow{27040, L"recordView"},
              ItemRow{27041, L"recordArea"}})
        {
            add(row.id, row.key, true);
        }
    }
    PublishWorkspace();
}

// Clears what the menu offered but leaves contextId_, contextQuery_ and mediaContext_ alone: ids
// are not reused, a query still under way may go on to open its menu, and ShowContextMenu can
// still read the click's report. Nothing is published here.
void OrvexBrowserHostClient::DismissContextMenu()
{
    contextOpen_ = false;
    contextItems_.clear();
    contextTab_ = 0;
    contextLink_.clear();
    contextImage_.clear();
    contextSelection_.clear();
    contextImportText_.clear();
    contextPage_.clear();
    contextVariants_.clear();
}

// The address is escaped twice: once here to become a string literal inside the script, and once
// by the JSON writer when the whole script becomes a parameter. The click runs in the host's world
// of the page, so a tab without one starts nothing.
void OrvexBrowserHostClient::StartPageDownload(Tab& tab, const std::wstring& address)
{
    if (tab.worldContext == 0)
    {
        return;
    }
    // A click on a download anchor of the page fetches with the page's cookies and
    // referrer, as a user's save would.
    const std::string expression =
        "(() => { const a = document.createElement('a'); a.href = \"" + Json::EscapeJsonString(Utf8(address)) +
        "\"; a.download = ''; a.style.display = 'none'; (document.body || document.documentElement).appendChild(a);"
        " a.click(); a.remove(); })()";
    app_.Engine().Send("Runtime.evaluate",
                       ObjectJson([&](Json::JsonWriter& w)
                                  { w.Key("expression").String(expression).Key("contextId").Integer(tab.worldContext); }),
                       tab.engineSession, {});
}

// Carries out the chosen item, or closes the menu for id -1. The result tells whether the command
// was accepted; a refusal leaves an open menu as it was, except that a failed tab creation is
// reported after the menu has closed.
bool OrvexBrowserHostClient::ExecuteContextMenu(const Json::JsonValue& payload)
{
    const std::int64_t id = OBrowser::Integer(&payload, "id", -1);
    if (id < -1 || id > kMaxContextCommand)
    {
        return false;
    }
    // The command belongs to another menu. A request to close it counts as done, since that menu
    // is already gone; any other choice is refused so that it cannot act on the present menu's
    // addresses.
    if (static_cast<std::uint64_t>(OBrowser::Integer(&payload, "contextId", 0)) != contextId_)
    {
        return id == -1;
    }
    if (id == -1)
    {
        DismissContextMenu();
        return true;
    }
    // Only an item this menu really offered, and offered as enabled, may run, and only while its
    // tab is still the current one. The enabled state is the one worked out when the menu was
    // built.
    const auto item = std::find_if(contextItems_.begin(), contextItems_.end(),
                                   [&](const ContextItem& entry) { return entry.id == id; });
    Tab* tab = OpenTab(currentTabId_);
    if (item == contextItems_.end() || !item->enabled || !contextOpen_ || tab == nullptr || contextTab_ != tab->id)
    {
        return false;
    }
    if (id <= 27000)
    {
        // Dismissing empties contextItems_, so `item` must not be used from here on.
        DismissContextMenu();
        if (const char* command = EditCommand(static_cast<std::int32_t>(id)))
        {
            // The event names no key, only an editing command for the engine to apply to the
            // focused element; id 113 sends "copy".
            app_.Engine().Send("Input.dispatchKeyEvent",
                               std::string(R"({"type":"rawKeyDown","commands":[")") + command + "\"]}",
                               tab->engineSession, {});
        }
        else if (id == 100 || id == 101)
        {
            GoInHistory(*tab, id == 100 ? -1 : 1);
        }
        else if (id == 102)
        {
            app_.Engine().Send("Page.reload", {}, tab->engineSession, {});
        }
        else if (id == 104)
        {
            StopWorkspacePage(tab->id, false);
        }
        return true;
    }
    // These two choices start no download here: closing the menu is all that is done before the
    // command is accepted.
    if (id == 27062 || (id == 27061 && OBrowser::Boolean(&payload, "capture")))
    {
        DismissContextMenu();
        return true;
    }
    if (id == 27060 || id == 27061 || id == 27063)
    {
        // Import ids start at 1 because 0 marks a waiting download that is not an import, which is
        // how the loop below tells them apart.
        const std::int64_t importId = OBrowser::Integer(&payload, "importId", 0);
        std::size_t pendingImports = 0;
        for (const PendingContentDownload& pending : pendingContentDownloads_)
        {
            pendingImports += pending.importId != 0 ? 1 : 0;
        }
        if (importId < 1 || pendingImports >= kMaxPendingImports || downloads_.size() >= kMaxKnownDownloads)
        {
            return false;
        }
        std::wstring address = contextImage_;
        if (id != 27060)
        {
            // The variant is an index into the list whose labels ContextMenuJson published, in the
            // same order; a command without one takes the first. With two variants, 0 and 1 are
            // accepted and 2 is refused.
            const std::int64_t variant = OBrowser::Integer(&payload, "variant", 0);
            if (variant < 0 || variant >= static_cast<std::int64_t>(contextVariants_.size()))
            {
                return false;
            }
            address = contextVariants_[static_cast<std::size_t>(variant)].first;
            if (!OBrowser::CanDownloadBrowserMedia(contextPage_, address))
            {
                return false;
            }
        }
        if (!OBrowser::IsWebUrl(address))
        {
            return false;
        }
        // The entry is recorded before the click that starts the download. The third value follows
        // the item: 2 for an image, 3 for a video, 4 for audio. The fourth is -1, where the image
        // format items put a number from their table.
        pendingContentDownloads_.push_back(
            {address, static_cast<std::uint64_t>(importId), id == 27060 ? 2 : id == 27061 ? 3 : 4, -1, false});
        DismissContextMenu();
        StartPageDownload(*tab, address);
        return true;
    }
    // Copies are taken first because dismissing the menu clears both members.
    const std::wstring link = contextLink_;
    const std::wstring image = contextImage_;
    DismissContextMenu();
    if (id == 27001 || id == 27004)
    {
        return CreateTab(id == 27001 ? link : image, tab->id, false, true);
    }
    if (id >= 27050 && id <= 27054)
    {
        // Indexed by id - 27050, and not in menu order: PNG gives 0, JPEG 1, WebP 4, BMP 2 and
        // TIFF 3. The 0 before the kind marks the entry as a plain save, not an import.
        static constexpr std::int32_t kFormats[] = {0, 1, 4, 2, 3};
        pendingContentDownloads_.push_back({image, 0, 2, kFormats[id - 27050], false});
        StartPageDownload(*tab, image);
        return true;
    }
    if (id == 27002 || id == 27005)
    {
        // Saved as the site delivers it, so no waiting entry with a format or import id is added.
        StartPageDownload(*tab, id == 27002 ? link : image);
    }
    // The remaining items, such as copying an address, searching, zooming or recording, have no
    // action here beyond closing the menu, and are reported as accepted.
    return true;
}

// Returns a fragment, not a whole document: it begins with a comma, so the caller must place it
// after at least one member of an open object. All the keys are written even with no menu open;
// the lists are then empty and contextTab is 0.
std::string OrvexBrowserHostClient::ContextMenuJson() const
{
    std::string json = ",\"contextMenu\":[";
    for (std::size_t i = 0; i < contextItems_.size(); ++i)
    {
        const ContextItem& item = contextItems_[i];
        json += (i == 0 ? "{\"id\":" : ",{\"id\":") + std::to_string(item.id) + ",\"key\":" + OBrowser::Quote(item.key) +
                ",\"group\":" + OBrowser::Quote(item.group) + ",\"enabled\":" + Bool(item.enabled) + "}";
    }
    // The tab may have closed while its menu was open, in which case the capture key is written as
    // an empty string.
    const auto tab = tabs_.find(contextTab_);
    json += "],\"contextId\":" + std::to_string(contextId_) + ",\"contextTab\":" + std::to_string(contextTab_) +
            ",\"contextX\":" + std::to_string(contextX_) + ",\"contextY\":" + std::to_string(contextY_) +
            ",\"contextLink\":" + OBrowser::Quote(contextLink_) + ",\"contextImage\":" + OBrowser::Quote(contextImage_) +
            ",\"contextSelection\":" + OBrowser::Quote(contextSelection_) +
            ",\"contextImportText\":" + OBrowser::Quote(contextImportText_) +
            ",\"contextPage\":" + OBrowser::Quote(contextPage_) + ",\"contextCaptureKey\":" +
            OBrowser::Quote(contextTab_ != 0 && tab != tabs_.end() ? tab->second.captureKey : std::wstring()) +
            ",\"contextVariants\":[";
    // Only the labels go out. The addresses stay here, and the command names its choice by
    // position, so this order must match contextVariants_.
    for (std::size_t i = 0; i < contextVariants_.size(); ++i)
    {
        json += (i == 0 ? "{\"label\":" : ",{\"label\":") + OBrowser::Quote(contextVariants_[i].second) + "}";
    }
    return json + "]";
}

} // namespace Orvex::BrowserHost
