// Downloads of the dedicated browser. The engine saves every download of its default
// profile under a name of its own in a staging folder of the profile and reports its
// progress; the host holds each one until the runtime names its destination, and moves
// the finished file there. The host never picks a folder or a name.

#include "browser-common/MediaDownloadTargets.h"
#include "browser-common/OBrowserText.h"
#include "browser-host/BrowserHostClient.h"
#include "browser-host/BrowserHostClientDetail.h"
#include "browser-host/BrowserHostLog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"

#include <filesystem>
#include <system_error>

namespace Orvex::BrowserHost
{
using namespace Detail;
namespace OBrowser = ::Orvex::Native::Core::OBrowser;

namespace
{

constexpr std::wstring_view kDownloadArea = L"BrowserDownload";
// Compared with the size of the map, so finished and cancelled downloads still listed in it count
// as well.
constexpr std::size_t kMaxDownloads = 100;
// 64 MiB for pictures and image saves and 8 GiB for other media. They are doubles because the byte
// counts they are compared with are read from JSON as doubles.
constexpr double kMaxPictureImportBytes = 67108864.0;
constexpr double kMaxMediaImportBytes = 8589934592.0;
constexpr double kMaxImageSaveBytes = 67108864.0;
constexpr std::size_t kMaxSavedNameCharacters = 240;

// A missing member gives an empty string, so callers need no null check of their own.
std::wstring WideText(const std::string* utf8)
{
    std::wstring wide;
    if (utf8 != nullptr)
    {
        ::Orvex::Native::Core::Text::TryUtf8ToWide(*utf8, wide);
    }
    return wide;
}

// Moves the finished file into place without replacing anything there; across volumes
// it is copied and the staged file removed.
bool DeliverDownload(const std::filesystem::path& staged, const std::filesystem::path& destination)
{
    std::error_code error;
    if (std::filesystem::exists(destination, error))
    {
        return false;
    }
    // The error is not examined here: if the folder could not be made, the move and the copy below
    // fail and report it.
    std::filesystem::create_directories(destination.parent_path(), error);
    if (::Orvex::Platform::Foundation::MovePathAtomically(staged, destination, false).succeeded)
    {
        return true;
    }
    // The copy is made beside the destination, so the last step is a move within one folder and a
    // half-copied file never has the final name. For report.pdf the copy is report.pdf.part.
    std::filesystem::path part = destination;
    part += ".part";
    if (!std::filesystem::copy_file(staged, part, std::filesystem::copy_options::none, error) ||
        !::Orvex::Platform::Foundation::MovePathAtomically(part, destination, false).succeeded)
    {
        std::filesystem::remove(part, error);
        return false;
    }
    // The file has been delivered by now, so failing to remove the staged one does not change the
    // result.
    std::filesystem::remove(staged, error);
    return true;
}

} // namespace

// Must be set before EnableDownloads passes the folder to the engine and stay the same afterwards,
// since delivery and cancelling build their paths from it again.
void OrvexBrowserHostApp::SetDownloadStaging(std::filesystem::path folder)
{
    downloadStaging_ = std::move(folder);
}

void OrvexBrowserHostClient::EnableDownloads()
{
    const std::filesystem::path& staging = app_.DownloadStaging();
    std::error_code error;
    // create_directories also returns false for a folder that already exists, so the comma
    // expression drops its result and tests the error code.
    if (staging.empty() || (std::filesystem::create_directories(staging, error), error))
    {
        AppendBrowserHostEvent(kDownloadArea, L"Browser download folder is unavailable.");
        return;
    }
    // With "allowAndName" the engine names each file after its guid, which is how the host finds
    // it in the staging folder. Without the events neither download handler below would be called.
    app_.Engine().Call("Browser.setDownloadBehavior",
                       ObjectJson(
                           [&](Json::JsonWriter& w)
                           {
                               w.Key("behavior").String("allowAndName").Key("downloadPath").String(staging.string());
                               w.Key("eventsEnabled").Boolean(true);
                           }),
                       {}, kEngineCallMilliseconds);
}

// Records a new download and publishes it. If its address matches one the host started itself, it
// takes over that entry's image format or import.
void OrvexBrowserHostClient::OnDownloadWillBegin(const Json::JsonValue& params)
{
    const std::string* guid = StringMember(&params, "guid");
    if (guid == nullptr)
    {
        return;
    }
    if (!Dedicated() || downloads_.size() >= kMaxDownloads)
    {
        // Not continued and never recorded.
        app_.Engine().Send("Browser.cancelDownload",
                           ObjectJson([&](Json::JsonWriter& w) { w.Key("guid").String(*guid); }), {}, {});
        return;
    }
    // The runtime refers to a download by this number, while the engine knows it only by its guid;
    // the entry links the two.
    const std::uint32_t id = nextDownloadId_++;
    Download& download = downloads_[id];
    download.guid = *guid;
    download.name = WideText(StringMember(&params, "suggestedFilename"));
    // The download now waits for DownloadDecision, although the engine is already writing it to
    // the staging folder.
    download.choose = true;
    // A download the host started for a menu item carries its format or import.
    const std::wstring url = WideText(StringMember(&params, "url"));
    bool rejected = false;
    // Matched by exact address. The first match is used and removed, so two requests for the same
    // address are handed out in order, one to each download.
    if (const auto pending = std::find_if(pendingContentDownloads_.begin(), pendingContentDownloads_.end(),
                                          [&](const PendingContentDownload& entry) { return entry.address == url; });
        pending != pendingContentDownloads_.end())
    {
        download.imageFormat = pending->imageFormat;
        download.importId = pending->importId;
        download.importKind = pending->importId != 0 ? pending->kind : 0;
        // A picture is taken as it is; video and audio only where the page's media may
        // be downloaded at all.
        rejected = download.importId != 0 &&
                   (pending->cancelled || (pending->kind != 2 && !OBrowser::CanDownloadBrowserMedia(url, url)));
        pendingContentDownloads_.erase(pending);
    }
    // A rejected import stays in the list as cancelled, so the published state shows how it ended.
    if (rejected)
    {
        download.choose = false;
        CancelDownload(download);
    }
    AppendBrowserHostEvent(kDownloadArea, L"created id=" + std::to_wstring(id) +
                                              L" received=0 total=0 import=" + std::to_wstring(download.importId) +
                                              L" rejected=" + (rejected ? L"1" : L"0"));
    PublishWorkspace();
}

bool OrvexBrowserHostClient::OwnsDownload(const std::string& guid) const
{
    return std::any_of(downloads_.begin(), downloads_.end(), [&](const auto& entry) { return entry.second.guid == guid; });
}

// Updates the recorded download, stops it if it grows beyond its limit, and starts delivery once
// the engine has finished. Reports for downloads that were never recorded are ignored.
void OrvexBrowserHostClient::OnDownloadProgress(const Json::JsonValue& params)
{
    const std::string* guid = StringMember(&params, "guid");
    const std::string* state = StringMember(&params, "state");
    // The null test sits inside the predicate, so a report without a guid matches nothing and ends
    // at the check below.
    const auto found = std::find_if(downloads_.begin(), downloads_.end(),
                                    [&](const auto& entry) { return guid != nullptr && entry.second.guid == *guid; });
    if (found == downloads_.end() || state == nullptr)
    {
        return;
    }
    Download& download = found->second;
    // The outcome of an image save is final, and a late report must not overwrite it.
    if (download.imageFinished)
    {
        return;
    }
    const double total = NumberMember(&params, "totalBytes");
    const double received = NumberMember(&params, "receivedBytes");
    // 300 of 1200 bytes gives 25. A total of 0 means the size is not known, and -1 is published
    // instead.
    download.percent = total > 0 ? static_cast<std::int32_t>(received * 100 / total) : -1;
    // Imports and image saves are bounded by what they may grow to.
    const bool overImport = download.importId != 0 &&
                            received > (download.importKind == 2 ? kMaxPictureImportBytes : kMaxMediaImportBytes);
    // An image save is also stopped by its announced total, before that much has arrived; an
    // import is judged only by the bytes received. A negative imageFormat means the download is
    // not an image save.
    const bool overImage = download.imageFormat >= 0 && (total > kMaxImageSaveBytes || received > kMaxImageSaveBytes);
    // Testing canceled first keeps further reports from sending the cancel again.
    if (!download.canceled && (overImport || overImage))
    {
        download.choose = false;
        CancelDownload(download);
        PublishWorkspace();
        return;
    }
    const bool ended = *state == "completed" || *state == "canceled";
    if (*state == "canceled")
    {
        download.canceled = true;
        download.choose = false;
    }
    else if (*state == "completed")
    {
        // The file is whole but may have no destination yet. This call delivers it if one was
        // chosen earlier; otherwise DownloadDecision does so later.
        download.staged = true;
        download.percent = 100;
        DeliverWhenReady(found->first);
    }
    if (ended)
    {
        AppendBrowserHostEvent(kDownloadArea, L"updated id=" + std::to_wstring(found->first) +
                                                  L" received=" + std::to_wstring(static_cast<std::uint64_t>(received)) +
                                                  L" total=" + std::to_wstring(static_cast<std::uint64_t>(total)) +
                                                  L" in_progress=0 interrupted=0 reason=0");
    }
    PublishWorkspace();
}

// Finishing and choosing a destination can happen in either order, so both sides call this and
// only the later one gets past the check. The id must be in the list, since at() throws otherwise.
void OrvexBrowserHostClient::DeliverWhenReady(std::uint32_t id)
{
    Download& download = downloads_.at(id);
    if (!download.staged || download.destination.empty() || download.transferComplete || download.canceled)
    {
        return;
    }
    const std::filesystem::path staged = app_.DownloadStaging() / download.guid;
    if (DeliverDownload(staged, download.destination))
    {
        download.transferComplete = true;
    }
    else
    {
        std::error_code error;
        // A failed delivery is not tried again: the staged file is removed and the download ends
        // as cancelled.
        std::filesystem::remove(staged, error);
        download.canceled = true;
        AppendBrowserHostEvent(kDownloadArea, L"Browser download could not be moved to its destination.");
    }
}

// Applies the runtime's choice of destination. False means only that the id is unknown; a refused
// path still returns true, with the download cancelled.
bool OrvexBrowserHostClient::DownloadDecision(const Json::JsonValue& payload)
{
    const auto found = downloads_.find(static_cast<std::uint32_t>(OBrowser::Integer(&payload, "id", 0)));
    if (found == downloads_.end())
    {
        return false;
    }
    Download& download = found->second;
    const std::wstring path = OBrowser::Text(&payload, "path");
    const bool cancel = OBrowser::Boolean(&payload, "cancel");
    // The choice was already made or has lapsed, so a second destination is ignored. A cancel is
    // still let through.
    if (!cancel && !download.choose)
    {
        return true;
    }
    download.choose = false;
    if (cancel || path.empty())
    {
        // A choice dropped without a destination ends the download as a cancel does.
        CancelDownload(download);
        return true;
    }
    try
    {
        download.destination = ::Orvex::Native::Core::Paths::FromWideText(path);
    }
    catch (const std::exception&)
    {
        CancelDownload(download);
        return true;
    }
    // Only a path with a root directory is accepted, as the rest would depend on the host's
    // working folder. On Windows C:\Files\a.txt passes, while Files\a.txt and C:a.txt do not. The
    // rejected path is cleared so that delivery cannot use it.
    if (!download.destination.has_root_directory())
    {
        download.destination.clear();
        CancelDownload(download);
        return true;
    }
    AppendBrowserHostEvent(kDownloadArea, L"destination admitted id=" + std::to_wstring(found->first) +
                                              L" import=" + std::to_wstring(download.importId));
    // The transfer may have finished while the choice was open, and then no further progress
    // report would trigger the delivery.
    DeliverWhenReady(found->first);
    return true;
}

// Before delivery this stops the engine and removes the staged file. After delivery the file at
// the destination is kept and only the flag changes.
void OrvexBrowserHostClient::CancelDownload(Download& download)
{
    if (!download.transferComplete)
    {
        app_.Engine().Send("Browser.cancelDownload",
                           ObjectJson([&](Json::JsonWriter& w) { w.Key("guid").String(download.guid); }), {}, {});
        std::error_code error;
        std::filesystem::remove(app_.DownloadStaging() / download.guid, error);
    }
    download.canceled = true;
}

// Takes the runtime's outcome for an image save, accepted only once the file has been delivered. A
// result that was not saved marks the download as cancelled even though its transfer was complete.
bool OrvexBrowserHostClient::ImageDownloadResult(const Json::JsonValue& payload)
{
    const auto found = downloads_.find(static_cast<std::uint32_t>(OBrowser::Integer(&payload, "id", 0)));
    if (found == downloads_.end() || found->second.imageFormat < 0 || !found->second.transferComplete)
    {
        return false;
    }
    Download& download = found->second;
    // Lets DownloadsJson report the save as complete and makes OnDownloadProgress ignore later
    // reports.
    download.imageFinished = true;
    download.canceled = !OBrowser::Boolean(&payload, "saved");
    if (!download.canceled)
    {
        download.name = OBrowser::Text(&payload, "name").substr(0, kMaxSavedNameCharacters);
    }
    return true;
}

void OrvexBrowserHostClient::CancelRunningDownloads()
{
    for (auto& [id, download] : downloads_)
    {
        if (!download.transferComplete && !download.canceled)
        {
            CancelDownload(download);
        }
    }
}

std::string OrvexBrowserHostClient::DownloadsJson() const
{
    std::string json = "[";
    for (const auto& [id, download] : downloads_)
    {
        // The opening bracket alone has length 1, so a longer text means an entry has been written
        // and a comma is due.
        json += json.size() > 1 ? ",{" : "{";
        json += "\"id\":" + std::to_string(id) + ",\"name\":" + OBrowser::Quote(download.name);
        json += ",\"percent\":" + std::to_string(download.percent);
        json += std::string(",\"choose\":") + Bool(download.choose);
        // An image save counts as complete only after ImageDownloadResult as well; until then
        // transferComplete is true and complete is false.
        json += std::string(",\"complete\":") +
                Bool(download.transferComplete && (download.imageFormat < 0 || download.imageFinished));
        json += std::string(",\"transferComplete\":") + Bool(download.transferComplete);
        json += ",\"imageFormat\":" + std::to_string(download.imageFormat);
        json += ",\"importId\":" + std::to_string(download.importId);
        json += std::string(",\"canceled\":") + Bool(download.canceled) + "}";
    }
    return json + "]";
}

void OrvexBrowserHostClient::CancelContentImport(std::uint64_t importId)
{
    // Ordinary downloads carry import id 0, so without this check all of them would match and be
    // cancelled.
    if (importId == 0)
    {
        return;
    }
    // An import may not have begun yet. Its entry is marked rather than removed, so that
    // OnDownloadWillBegin rejects it; without the entry it would be taken for an ordinary download
    // and wait for a destination.
    for (PendingContentDownload& pending : pendingContentDownloads_)
    {
        if (pending.importId == importId)
        {
            pending.cancelled = true;
        }
    }
    for (auto& [id, download] : downloads_)
    {
        if (download.importId == importId && !download.canceled)
        {
            download.choose = false;
            CancelDownload(download);
        }
    }
}

} // namespace Orvex::BrowserHost
