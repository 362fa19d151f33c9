// Screenshots of the built-in browser's tabs: the file in the download folder, command 26
// to the dedicated host, and for a tab that carries ink the staged tiles and the
// composition worker, which draws the page's overlay over them while the state shows
// "pending". (A single source captured as an output frame comes back on the session's
// opaque clear colour, so the ink is composed from the overlay itself, not from a frame.)
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/obrowser/OBrowserAnnotation.h"
#include "runtime/session/obrowser/OBrowserScreenshotsStaging.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <chrono>
#include <future>
#include <memory>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;
namespace OBrowser = Core::OBrowser;
using Core::Security::JsonValue;

constexpr std::size_t kWorkspaceJsonLimit = 2'097'152;

Core::CoreResult ScreenshotUnavailable()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, L"oBrowser.unavailable.command");
}

// The entry of "tabs" whose "id" is `tab`, or the active tab's for 0.
const JsonValue* FindTab(const JsonValue& state, std::int64_t tab)
{
    const std::int64_t wanted = tab == 0 ? OBrowser::Integer(&state, "active", 0) : tab;
    const JsonValue* tabs = state.Find("tabs");
    if (tabs == nullptr || tabs->ArrayValue() == nullptr)
    {
        return nullptr;
    }
    for (const JsonValue& entry : *tabs->ArrayValue())
    {
        if (OBrowser::Integer(&entry, "id", -1) == wanted)
        {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

Core::CoreResult OBrowserSession::StartScreenshot(std::int32_t tab, const JsonValue& request)
{
    const std::wstring mode = OBrowser::Text(&request, "mode");
    if (mode != L"visible" && mode != L"full" && mode != L"custom")
    {
        return ScreenshotUnavailable();
    }
    const fs::path folder = DownloadFolder();
    if (!folder.has_root_directory())
    {
        return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument,
                                           L"oBrowser.capture.screenshotFolderUnavailable");
    }
    JsonValue state;
    try
    {
        std::wstring error;
        if (!Core::Security::ParseJson(OBrowser::Utf8(broker.Snapshot().workspaceJson), state, error,
                                       kWorkspaceJsonLimit))
        {
            return ScreenshotUnavailable();
        }
    }
    catch (...)
    {
        return ScreenshotUnavailable();
    }
    CompleteScreenshot(state);
    if (OBrowser::Text(&state, "screenshotState") == L"pending" ||
        (annotatedScreenshot && !annotatedScreenshot->finished))
    {
        return ScreenshotUnavailable();
    }
    ClearScreenshot();

    const std::uint64_t monotonic = Platform::Foundation::MonotonicNanosecondsNow();
    const fs::path target =
        folder / ("Orvex Screenshot " + std::to_string(Platform::Foundation::UnixMillisecondsNow()) + "-" +
                  std::to_string(monotonic) + ".png");
    const std::int64_t baseline = OBrowser::Integer(&state, "screenshotId", 0);
    ReconcileDrawing(state);

    fs::path commandPath = target;
    bool stageTiles = false;
    const JsonValue* entry = FindTab(state, tab);
    const std::wstring captureKey = entry != nullptr ? OBrowser::Text(entry, "captureKey") : std::wstring();
    const auto page = entry != nullptr ? drawingPages.find(captureKey) : drawingPages.end();
    if (page != drawingPages.end() && page->second.drawn)
    {
        AnnotatedScreenshot& annotated = annotatedScreenshot.emplace();
        annotated.id = baseline + 1;
        annotated.target = target;
        const fs::path images = BrowserImagesFolder();
        annotated.tileFolder = images.empty() ? fs::path{} : ClaimDirectory(images);
        annotated.overlay.SourceId = L"obrowser-draw:" + captureKey;
        annotated.overlay.Settings = page->second.settings;
        if (annotated.tileFolder.empty())
        {
            ClearScreenshot();
            return ScreenshotUnavailable();
        }
        commandPath = annotated.tileFolder;
        stageTiles = true;
    }

    Browser::BrowserResult sent;
    try
    {
        sent = broker.Workspace(26, tab, OBrowser::Wide(ScreenshotCommandText(commandPath, mode, stageTiles, request)));
    }
    catch (...)
    {
        ClearScreenshot();
        return ScreenshotUnavailable();
    }
    if (sent.Failed() || sent.detail != L"accepted")
    {
        ClearScreenshot();
        return ScreenshotUnavailable();
    }
    screenshotBaselineId = baseline;
    lastScreenshotPath = target;
    return Core::CoreOk();
}

void OBrowserSession::CompleteScreenshot(const JsonValue& workspace)
{
    if (!annotatedScreenshot || annotatedScreenshot->finished ||
        OBrowser::Integer(&workspace, "screenshotId", 0) != annotatedScreenshot->id)
    {
        return;
    }
    AnnotatedScreenshot& annotated = *annotatedScreenshot;
    const std::wstring hostState = OBrowser::Text(&workspace, "screenshotState");
    if (hostState == L"pending")
    {
        return;
    }
    if (hostState == L"saved" && !annotated.result.valid())
    {
        try
        {
            std::error_code error;
            fs::create_directories(annotated.target.parent_path(), error);
            if (!error)
            {
                auto promise = std::make_shared<std::promise<bool>>();
                std::future<bool> result = promise->get_future();
                annotated.worker = std::jthread(
                    [&graphics = graphics, promise, tiles = annotated.tileFolder, target = annotated.target,
                     ink = Graphics::DrawSources::DescribeOverlay(annotated.overlay)](std::stop_token stop)
                    { promise->set_value(AnnotateScreenshot(graphics, tiles, target, ink, std::move(stop))); });
                annotated.result = std::move(result);
                return;
            }
        }
        catch (...)
        {
            annotated.result = {};
        }
    }
    if (annotated.result.valid())
    {
        if (annotated.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        {
            return;
        }
        annotated.succeeded = annotated.result.get();
        annotated.worker.join();
    }
    annotated.finished = true;
    std::error_code ignored;
    fs::remove_all(annotated.tileFolder, ignored);
}

void OBrowserSession::ClearScreenshot()
{
    if (!annotatedScreenshot)
    {
        return;
    }
    AnnotatedScreenshot& annotated = *annotatedScreenshot;
    if (annotated.worker.joinable())
    {
        annotated.worker.request_stop();
        annotated.worker.join();
    }
    if (!annotated.tileFolder.empty())
    {
        std::error_code ignored;
        fs::remove_all(annotated.tileFolder, ignored);
    }
    annotatedScreenshot.reset();
}

std::string OBrowserSession::ScreenshotState(const JsonValue& workspace, const std::string& text) const
{
    if (!annotatedScreenshot || OBrowser::Text(&workspace, "screenshotState") != L"saved" ||
        OBrowser::Integer(&workspace, "screenshotId", 0) != annotatedScreenshot->id || annotatedScreenshot->succeeded ||
        workspace.ObjectValue() == nullptr)
    {
        return text;
    }
    const bool finished = annotatedScreenshot->finished;
    JsonValue::Object copy = *workspace.ObjectValue();
    copy.insert_or_assign("screenshotState", JsonValue(std::string(finished ? "failed" : "pending")));
    copy.insert_or_assign("screenshotFailureCode", JsonValue(std::int64_t{finished ? 7 : 0}));
    copy.insert_or_assign("screenshotProgress", JsonValue(std::int64_t{finished ? 0 : 95}));
    return OBrowser::Json(JsonValue(std::move(copy)));
}

bool OBrowserSession::ScreenshotSaved(const JsonValue& workspace) const
{
    return OBrowser::Text(&workspace, "screenshotState") == L"saved" &&
           (!annotatedScreenshot || annotatedScreenshot->id != OBrowser::Integer(&workspace, "screenshotId", 0) ||
            annotatedScreenshot->succeeded);
}

} // namespace Orvex::Native::Runtime
