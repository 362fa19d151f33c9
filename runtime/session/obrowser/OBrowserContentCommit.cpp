// The end of a content import: the commit of a job into the workspace, the end of a
// transfer with its outcome, and the JSON of the imports the state snapshot publishes.
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/obrowser/OBrowserContentImport.h"
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <charconv>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

using Core::ContentImportKind;
using Core::OBrowser::Quote;

// CompleteTransfer drops the oldest receipts above this number, so the pageVideoReceipts list that
// ContentPresentation publishes on each call stays bounded.
constexpr std::size_t kMaxPageVideoReceipts = 50;
constexpr std::wstring_view kPageVideo = L"pageVideo";
constexpr std::wstring_view kCaptureProvider = L"OBrowserCapture";

// The buffer has room for each 64-bit value: 20 digits unsigned, or a sign and 19 digits. Because
// of that the error code of to_chars isn't read. The output has no grouping or locale, which JSON
// numbers need.
template <typename Number>
std::string Decimal(Number value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

// The capture provider is tested before the kind, so a captured image is named "OBrowser Capture"
// and not "OBrowser Image". Video has no case of its own and takes the default branch.
std::wstring NewSourceName(const Core::ContentImportAction& action, ContentImportKind kind)
{
    if (action.providerKey == kCaptureProvider)
    {
        return L"OBrowser Capture";
    }
    switch (kind)
    {
    case ContentImportKind::Text:
        return L"OBrowser Text";
    case ContentImportKind::Image:
        return L"OBrowser Image";
    case ContentImportKind::Audio:
        return L"OBrowser Audio";
    default:
        return L"OBrowser Video";
    }
}

// Builds the render context that CommitContent hands to the provider's settings check. When the
// snapshot has no layout with this id, the canvas size and frame rate keep their defaults and
// hasLayout isn't set here; the two flags at the end are set either way.
Providers::SourceProviderRuntimeRenderContext ValidationContext(const Core::DomainSnapshot& snapshot,
                                                                const std::wstring& layoutId)
{
    Providers::SourceProviderRuntimeRenderContext context;
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.id == layoutId)
        {
            context.hasLayout = true;
            context.layoutId = layout.id;
            context.canvasWidth = layout.width;
            context.canvasHeight = layout.height;
            context.frameRateNumerator = static_cast<std::uint32_t>(layout.frame_rate_num);
            context.frameRateDenominator = static_cast<std::uint32_t>(layout.frame_rate_den);
            break;
        }
    }
    context.isPrimarySource = true;
    context.isPresented = true;
    return context;
}

} // namespace

// Puts the job's settings together, lets the provider check them, and only then changes the
// workspace through ImportContent, so a failure before that call leaves the workspace as it was.
// `prepared` is the finished media file; ApplyContent passes an empty path for text and captures,
// which have none. The job isn't modified.
Core::CoreResult OBrowserSession::CommitContent(const ContentJob& job, const std::filesystem::path& prepared)
{
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = core.AcquireDomainState();
    if (!snapshot)
    {
        return OBrowserContent::ImportError(L"oBrowser.add.failed");
    }
    // An empty source id means a new source built from the provider defaults. Otherwise the start
    // is the settings ApplyContent read from the source when the job was made, not those in the
    // snapshot acquired above.
    const bool existing = !job.action.sourceId.empty();
    std::vector<Core::SourceSettingRecord> settings = existing ? job.existingSettings : job.defaultSettings;
    // Both branches are members of the job, so the reference binds without a copy and stays valid
    // for the whole call. A capture is identified by its key, which travels in the text parameter.
    const std::wstring& text = job.action.providerKey == kCaptureProvider ? job.menu.captureKey : job.menu.importText;
    if (!Core::ConfigureContentImportSettings(job.action, job.menu.kind, prepared, text, settings))
    {
        return OBrowserContent::ImportError(L"oBrowser.add.failed");
    }
    const std::optional<Providers::SourceProviderCatalogEntry> provider =
        Providers::FindRegisteredProvider(providers.RegisteredProviders(), job.action.providerKey);
    if (!provider)
    {
        return OBrowserContent::ImportError(L"oBrowser.add.failed");
    }

    // Only the provider's check uses these settings; the import works from the job's own.
    Core::SourceDefinitionRecord validation;
    validation.id = L"content-import-validation";
    validation.provider_key = job.action.providerKey;
    validation.name = job.action.providerKey;
    validation.source_type_value = provider->sourceTypeValue;
    validation.settings = settings;
    if (providers
            .ValidateSettings(validation, Providers::ToProviderSettings(settings),
                              ValidationContext(*snapshot, job.menu.layoutId))
            .Failed())
    {
        return OBrowserContent::ImportError(L"oBrowser.add.invalidMedia");
    }

    // Template fields are read again from the current snapshot and not taken from the menu, which
    // may be older by now. They are narrowed to the chosen source, and other providers get an
    // empty list.
    const std::vector<Core::ContentImportTemplateFields> templates =
        job.action.providerKey == L"MotionTemplate"
            ? ContentTemplateFields(*snapshot, job.menu.kind, job.action.sourceId)
            : std::vector<Core::ContentImportTemplateFields>{};
    // A null settings pointer marks a new source; for an existing one ImportContent also receives
    // the settings the job started from. The source name is passed in both cases.
    Core::CoreResult imported = core.ImportContent(
        job.menu.collectionId, job.menu.layoutId, job.action, job.menu.kind, prepared, text,
        NewSourceName(job.action, job.menu.kind), existing ? &job.existingSettings : nullptr, job.defaultSettings,
        templates);
    if (imported.Succeeded())
    {
        workspaceChanged = true;
    }
    return imported;
}

// Call once per transfer: each call takes a new receipt number and may store a receipt. The fields
// are set before PageVideoPresentation runs, because the stored JSON is a fixed copy of the
// finished state. Afterwards the files are tidied according to the outcome.
void OBrowserSession::CompleteTransfer(ContentTransfer& transfer, std::wstring status, std::wstring statusKey)
{
    transfer.finished = true;
    transfer.status = std::move(status);
    transfer.statusKey = std::move(statusKey);
    // A transfer that ends in another status falls back to 0, even if it had reached 80 percent
    // before.
    transfer.percent = transfer.status == L"saved" ? 100 : 0;
    transfer.receipt = ++completionCount;
    lastStatus = transfer.status;
    lastStatusKey = transfer.statusKey;
    lastPercent = transfer.percent;
    if (transfer.menu.origin == kPageVideo)
    {
        pageVideoReceipts.push_back(PageVideoPresentation(transfer));
        while (pageVideoReceipts.size() > kMaxPageVideoReceipts)
        {
            pageVideoReceipts.pop_front();
        }
    }
    if (transfer.status == L"saved" && !transfer.downloadOnly)
    {
        // The workspace now uses the prepared file in the content folder; only the
        // browser's own download goes.
        if (transfer.browserDownload)
        {
            std::error_code ignored;
            std::filesystem::remove(transfer.sourcePath, ignored);
        }
        return;
    }
    // Reached by failed transfers and by download-only ones, saved or not, since neither leaves
    // the workspace using the content folder. The source path is added only for a browser
    // download; a screenshot or recording path isn't handed to the cleanup.
    const std::filesystem::path secondary = transfer.browserDownload ? transfer.sourcePath : std::filesystem::path();
    if (!OBrowserContent::CleanContentDirectory(transfer.contentDirectory, secondary))
    {
        // A failed cleanup is remembered here. ContentCommandOnPage refuses new imports once this
        // list reaches kMaxPendingCleanups.
        pendingContentCleanup.emplace_back(transfer.contentDirectory, secondary);
    }
}

std::string OBrowserSession::PageVideoPresentation(const ContentTransfer& transfer) const
{
    // An unfinished transfer without a slot is shown as "queued", whatever its status says. The
    // conditional yields a temporary string, which the const reference keeps alive until the
    // function returns.
    const bool slot = transfer.slotAcquired.load(std::memory_order_acquire);
    const std::wstring& phase = !transfer.finished && !slot ? std::wstring(L"queued") : transfer.status;
    // A running download's progress comes from the atomic videoPercent; the plain percent field
    // holds the result once CompleteTransfer has set it. Relaxed order is enough, as no other data
    // is read on the strength of this number.
    const std::int32_t percent =
        transfer.finished ? transfer.percent : transfer.videoPercent.load(std::memory_order_relaxed);
    return "{\"id\":" + Decimal(transfer.id) + (transfer.finished ? ",\"busy\":false" : ",\"busy\":true") +
           ",\"tabId\":" + Decimal(transfer.menu.tabId) + ",\"visit\":" + Decimal(transfer.menu.visit) +
           ",\"target\":" + Quote(transfer.menu.target) + ",\"title\":" + Quote(transfer.menu.title) +
           ",\"phase\":" + Quote(phase) + ",\"percent\":" + Decimal(percent) + ",\"statusKey\":" +
           Quote(transfer.statusKey) + ",\"receipt\":" + Decimal(transfer.receipt) + "}";
}

std::string OBrowserSession::ContentPresentation() const
{
    // Chooses the transfer for the top-level fields. The first unfinished import that isn't a page
    // video wins and ends the loop; with page videos alone, the last unfinished one remains. For
    // example, two running page videos followed by a recording give the recording.
    const ContentTransfer* current = nullptr;
    for (const ContentTransfer& transfer : contentTransfers)
    {
        if (transfer.finished)
        {
            continue;
        }
        current = &transfer;
        if (transfer.menu.origin != kPageVideo)
        {
            break;
        }
    }
    // Stored receipts of finished page videos come first, then the running ones. Finished
    // transfers still in contentTransfers are skipped in the second loop, so none is listed twice.
    std::string jobs;
    for (const std::string& receipt : pageVideoReceipts)
    {
        jobs += (jobs.empty() ? "" : ",") + receipt;
    }
    for (const ContentTransfer& transfer : contentTransfers)
    {
        if (!transfer.finished && transfer.menu.origin == kPageVideo)
        {
            jobs += (jobs.empty() ? "" : ",") + PageVideoPresentation(transfer);
        }
    }

    // With no unfinished transfer, the id is 0 and phase and percent repeat the last completed
    // one. The status key is taken from the last completion even while a transfer runs.
    const bool pageVideo = current != nullptr && current->menu.origin == kPageVideo;
    std::string json = "{\"id\":" + Decimal(current != nullptr ? current->id : 0);
    json += current != nullptr ? ",\"busy\":true" : ",\"busy\":false";
    json += ",\"phase\":" + Quote(current != nullptr ? current->status : lastStatus);
    json += ",\"statusKey\":" + Quote(lastStatusKey);
    const std::int32_t percent = current == nullptr ? lastPercent
                                 : pageVideo        ? current->videoPercent.load(std::memory_order_relaxed)
                                                    : current->percent;
    json += ",\"percent\":" + Decimal(percent);
    json += ",\"receipt\":" + Decimal(completionCount) + ",\"lastAcceptedId\":" + Decimal(lastTransferId);
    json += ",\"pageVideoJobs\":[" + jobs + "]";
    if (pageVideo)
    {
        json += ",\"pageVideo\":{\"tabId\":" + Decimal(current->menu.tabId) + ",\"target\":" +
                Quote(current->menu.target) + "}";
    }
    // Shown only while a page video menu is open. "pending" turns false once the qualities are
    // ready, and the index of each variant is what ApplyContent expects back: qualities of 1080
    // and 720 give index 0 "1080p" and index 1 "720p".
    if (contentMenu && contentMenu->origin == kPageVideo)
    {
        json += ",\"qualityMenu\":{\"menuId\":" + Decimal(contentMenu->menuId) +
                (contentMenu->qualitiesReady ? ",\"pending\":false" : ",\"pending\":true") + ",\"variants\":[";
        for (std::size_t i = 0; i < contentMenu->qualities.size(); ++i)
        {
            json += (i == 0 ? "{\"index\":" : ",{\"index\":") + Decimal(i) + ",\"label\":\"" +
                    Decimal(contentMenu->qualities[i]) + "p\"}";
        }
        json += "]}";
    }
    return json + "}";
}

} // namespace Orvex::Native::Runtime
