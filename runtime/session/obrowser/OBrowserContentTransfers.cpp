// Advancing the running content imports each time the browser host's state is read:
// following the page's downloads, starting the preparation of downloaded files,
// collecting the workers' results and dropping ended transfers; and cancelling one.
#include "browser-common/OBrowserText.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "runtime/session/obrowser/OBrowserContentImport.h"
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Runtime
{

namespace
{

namespace Json = Core::Security;

constexpr std::wstring_view kDownloadFailed = L"oBrowser.add.downloadFailed";

// Returns the page's entry for one import, or null when the list is missing or has no match. The
// pointer leads into the page document and is valid only as long as that document is.
const Json::JsonValue* FindDownload(const Json::JsonValue& page, std::uint64_t importId)
{
    const Json::JsonValue::Array* downloads = Json::JsonArrayValue(page.Find("downloads"));
    if (downloads == nullptr)
    {
        return nullptr;
    }
    for (const Json::JsonValue& download : *downloads)
    {
        if (static_cast<std::uint64_t>(Core::OBrowser::Integer(&download, "importId", 0)) == importId)
        {
            return &download;
        }
    }
    return nullptr;
}

} // namespace

// The transfer stays in the list after this, so a caller that walks the list can go on and leave
// the removal to the end of ReconcileContent.
void OBrowserSession::FailTransfer(ContentTransfer& transfer, std::wstring_view key)
{
    CancelContentNetwork(transfer);
    CompleteTransfer(transfer, L"failed", std::wstring(key));
}

// Moves each unfinished transfer on by what is known now. While its status is "downloading" the
// page's download list drives it, afterwards the worker's future does. The loop polls both, so a
// slow transfer is simply met again at the next call. Finished entries are removed after the loop,
// which keeps the references used inside it valid.
void OBrowserSession::ReconcileContent(const Core::Security::JsonValue& workspace)
{
    UpdateVideoQualities();
    DrainContentCleanup();
    for (ContentTransfer& transfer : contentTransfers)
    {
        if (transfer.finished)
        {
            continue;
        }
        if (transfer.status == L"downloading")
        {
            // A clock set on the session replaces the system's monotonic one. The deadline must be
            // in the same unit, nanoseconds; a transfer exactly at its deadline still goes on.
            const std::int64_t now = contentClock ? contentClock()
                                                  : static_cast<std::int64_t>(
                                                        ::Orvex::Platform::Foundation::MonotonicNanosecondsNow());
            if (now > transfer.deadline)
            {
                FailTransfer(transfer, kDownloadFailed);
                continue;
            }
            const Json::JsonValue* download = FindDownload(workspace, transfer.id);
            // An import that the page does not list keeps waiting, and only its deadline or a
            // cancellation ends it.
            if (download == nullptr)
            {
                continue;
            }
            transfer.browserDownloadId = static_cast<std::uint64_t>(Core::OBrowser::Integer(download, "id", 0));
            transfer.percent = static_cast<std::int32_t>(Core::OBrowser::Integer(download, "percent", -1));
            if (Core::OBrowser::Boolean(download, "canceled"))
            {
                FailTransfer(transfer, kDownloadFailed);
                continue;
            }
            // The empty source path marks a question not yet answered. Without that test, a page
            // that still reports "choose" at the next pass would get a second folder claimed.
            if (Core::OBrowser::Boolean(download, "choose") && transfer.sourcePath.empty())
            {
                transfer.contentDirectory = OBrowserContent::ClaimContentDirectory(transfer.downloadFolder);
                if (transfer.contentDirectory.empty())
                {
                    FailTransfer(transfer, L"oBrowser.add.failed");
                    continue;
                }
                // Only the extension of the page's name is used, so "Clip.MP4" is stored as
                // "incoming.mp4". The file lies directly in the claimed folder, as
                // CleanContentDirectory demands of a secondary file.
                transfer.sourcePath =
                    transfer.contentDirectory /
                    Core::Paths::FromWideText(L"incoming" +
                                              OBrowserContent::SafeExtension(Core::OBrowser::Text(download, "name")));
                std::string request;
                try
                {
                    request = "{\"id\":" + std::to_string(transfer.browserDownloadId) +
                              ",\"path\":" + Core::OBrowser::Quote(Core::Paths::ToWideText(transfer.sourcePath)) + "}";
                }
                catch (const std::invalid_argument&)
                {
                    // A download folder whose name is not UTF-8 cannot be told to the page.
                    request.clear();
                }
                // An empty request fails without calling the host. The source path is already set,
                // so a failure has to end the transfer here: a later pass would take the question
                // as answered.
                if (request.empty() || Workspace(16, 0, request).Failed())
                {
                    FailTransfer(transfer, kDownloadFailed);
                    continue;
                }
            }
            // This can follow in the same pass as the answer above. As long as the status stays
            // "downloading" the next pass comes here again, so PrepareContentFile has to move it
            // on.
            if (Core::OBrowser::Boolean(download, "transferComplete") && !transfer.sourcePath.empty())
            {
                PrepareContentFile(transfer);
            }
            continue;
        }
        // The zero wait only asks whether the result is there. A transfer without a future, or
        // with a worker still busy, is left for the next pass.
        if (!transfer.prepared.valid() ||
            transfer.prepared.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        {
            continue;
        }
        PreparedContent prepared;
        try
        {
            // Taking the result rethrows whatever the worker threw; that case goes on with a
            // default result, so one failed worker does not stop the other transfers.
            prepared = transfer.prepared.get();
        }
        catch (...)
        {
            prepared = {};
        }
        const bool stopRequested = transfer.worker.get_stop_source().stop_requested();
        // The result is already delivered, so the join waits only for the last steps of the
        // thread.
        if (transfer.worker.joinable())
        {
            transfer.worker.join();
        }
        // The order of these tests decides what a late cancellation does. A finished download-only
        // file counts as saved even after a stop request, because nothing is left to commit. For
        // an import the stop request wins, and a finished file is not committed.
        if (transfer.downloadOnly && prepared.ready)
        {
            CompleteTransfer(transfer, L"saved", L"oBrowser.add.pageVideoSaved");
        }
        else if (stopRequested)
        {
            CompleteTransfer(transfer, L"canceled", L"oBrowser.add.canceled");
        }
        else if (prepared.ready)
        {
            const Core::CoreResult committed = CommitContent(transfer, prepared.path);
            if (committed.Succeeded())
            {
                CompleteTransfer(transfer, L"saved", L"oBrowser.add.added");
            }
            else
            {
                CompleteTransfer(transfer, L"failed",
                                 committed.messageKey.empty() ? std::wstring(L"oBrowser.add.failed")
                                                              : committed.messageKey);
            }
        }
        else
        {
            CompleteTransfer(transfer, L"failed",
                             prepared.downloadFailure ? std::wstring(kDownloadFailed)
                                                      : std::wstring(L"oBrowser.add.invalidMedia"));
        }
    }
    contentTransfers.remove_if([](const ContentTransfer& transfer) { return transfer.finished; });
}

// Without a worker the transfer can be completed at once. With one, it stays unfinished until
// ReconcileContent has the result and sees the stop request, which normally ends it as canceled.
void OBrowserSession::CancelTransfer(ContentTransfer& transfer)
{
    CancelContentNetwork(transfer);
    if (transfer.worker.joinable())
    {
        // The next reconciliation collects what the worker delivers.
        transfer.worker.request_stop();
        return;
    }
    CompleteTransfer(transfer, L"canceled", L"oBrowser.add.canceled.OBrowserContentImport.CancelTransfer");
}

} // namespace Orvex::Native::Runtime
