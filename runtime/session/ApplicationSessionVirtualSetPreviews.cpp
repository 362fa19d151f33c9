// The virtual set editor's previews: the registry that every render-state refresh
// projects into hidden preview scenes, the layouts the graphics side reads for them,
// and the library thumbnails captured from a preview.

#include "runtime/session/ApplicationSession.h"

#include "foundation/image/PngWriter.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetPreviewProjection.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <thread>

namespace Orvex::Native::Runtime
{
namespace
{

using Core::VirtualSets::ScenePreview;

// Both sizes describe a 16:9 frame (640 / 16 = 360 / 9 = 40), the same ratio the capture below
// tests layouts against, so the sizes and that test have to change together.
constexpr std::uint32_t kThumbnailWidth = 640;
constexpr std::uint32_t kThumbnailHeight = 360;
// With 25 ms between tries and 4 s of patience, a capture sleeps at most about 160 times, and
// fewer when the captures themselves take time.
constexpr std::chrono::milliseconds kThumbnailRetry{25};
constexpr std::chrono::seconds kThumbnailPatience{4};
// The output transform mode that fits content of another aspect into the frame.
constexpr std::uint32_t kFitContent = 1;

// Whether `next` differs from `previous` only in poses, crops, zoom or selection: the
// same items and sources are drawn, so the refresh need not touch running sources.
bool SameStructure(const ScenePreview& previous, const ScenePreview& next)
{
    // The size check also guards the comparison below: std::equal is given no end for the second
    // list and would read past a shorter one.
    if (previous.LayoutId != next.LayoutId || previous.SceneId != next.SceneId ||
        previous.SceneItemId != next.SceneItemId || previous.SetId != next.SetId ||
        previous.Draft.ImportSources != next.Draft.ImportSources ||
        previous.Placements.size() != next.Placements.size())
    {
        return false;
    }
    return std::equal(previous.Placements.begin(), previous.Placements.end(), next.Placements.begin(),
                      [](const Core::VirtualSets::Placement& a, const Core::VirtualSets::Placement& b) {
                          // Placements are compared pairwise in list order, so the same items in
                          // another order count as a new structure, and so does a placement that
                          // is only shown or hidden.
                          return a.SourceId == b.SourceId && a.ArtworkPath == b.ArtworkPath && a.Visible == b.Visible;
                      });
}

RuntimeResult ThumbnailUnavailable()
{
    return MakeResult(RuntimeCode::NotFound, UiMessage(L"virtualSet.library.thumbnailUnavailable"));
}

} // namespace

// Installs the preview under the id, or removes the entry when the pointer is null, then refreshes
// the render state. The registry lock is given up before the refresh, because a refresh reads the
// registry back through ProjectVirtualSetPreviews. A failed install is rolled back; a failed
// removal stays removed and only reports its error.
RuntimeResult ApplicationSession::SetVirtualSetPreview(std::shared_ptr<const ScenePreview> preview,
                                                       const std::wstring& id)
{
    std::shared_ptr<const ScenePreview> previous;
    // Stays false for a first install and for a removal, since both change what is drawn and need
    // the full refresh.
    bool light = false;
    {
        std::lock_guard lock(virtualSetPreviewMutex);
        const auto found = virtualSetPreviews.find(id);
        if (found != virtualSetPreviews.end())
        {
            previous = found->second;
        }
        if (preview)
        {
            light = previous && SameStructure(*previous, *preview);
            virtualSetPreviews.insert_or_assign(id, preview);
        }
        else
        {
            // Removing an id that is not registered succeeds without a refresh, so callers may
            // remove one twice.
            if (!previous)
            {
                return RuntimeOk();
            }
            // The iterator from the lookup is still valid, as the lock has been held since and
            // this branch has not changed the map before.
            virtualSetPreviews.erase(found);
            // A preview id used again starts with an empty history and clipboard.
            virtualSetCanvasHistories.erase(id);
            virtualSetCanvasGestures.erase(id);
        }
    }
    RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, light);
    if (refreshed.Failed() && preview)
    {
        {
            std::lock_guard lock(virtualSetPreviewMutex);
            // A newer preview installed meanwhile by another job stays.
            const auto found = virtualSetPreviews.find(id);
            // Pointers are compared, not contents, so even an equal preview installed as another
            // object counts as newer and is kept.
            if (found != virtualSetPreviews.end() && found->second == preview)
            {
                if (previous)
                {
                    // The rollback puts back the entry that this call replaced; the full refresh
                    // that follows then draws the restored registry instead of the refused
                    // preview.
                    found->second = previous;
                }
                else
                {
                    virtualSetPreviews.erase(found);
                }
            }
        }
        (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    // The caller gets the first refresh's failure, whatever the refresh after the rollback
    // returned.
    return refreshed;
}

// Projects the registered previews into the given snapshot and returns true when at least one
// projection reported a switch.
bool ApplicationSession::ProjectVirtualSetPreviews(Core::DomainSnapshot& snapshot,
                                                   std::unordered_map<std::wstring, std::wstring>* ids) const
{
    // Copying the shared pointers keeps the lock short and lets the projection run without it. A
    // preview replaced or removed meanwhile stays alive until this list goes.
    std::vector<std::shared_ptr<const ScenePreview>> previews;
    {
        std::lock_guard lock(virtualSetPreviewMutex);
        previews.reserve(virtualSetPreviews.size());
        for (const auto& [id, preview] : virtualSetPreviews)
        {
            previews.push_back(preview);
        }
    }
    bool switched = false;
    for (const std::shared_ptr<const ScenePreview>& preview : previews)
    {
        // The call has to stand left of the ||. The other way round, the first true would
        // short-circuit the rest, and later previews would not be projected.
        switched = Core::VirtualSets::ProjectPreview(snapshot, *preview, ids) || switched;
    }
    return switched;
}

// Without editCanvases, an entry "p1" on layout "L" yields "p1" -> "L". With it, the key becomes
// "p1:set" and the value is the preview's own Id.
std::map<std::wstring, std::wstring> ApplicationSession::VirtualSetPreviewLayouts(bool editCanvases) const
{
    std::map<std::wstring, std::wstring> layouts;
    std::lock_guard lock(virtualSetPreviewMutex);
    for (const auto& [id, preview] : virtualSetPreviews)
    {
        if (!editCanvases)
        {
            layouts.emplace(id, preview->LayoutId);
        }
        else if (!preview->LayersOnly && !preview->ZoomPose)
        {
            // Previews that show layers only or carry a zoom pose get no entry here, so the result
            // can be smaller than the registry.
            layouts.emplace(id + L":set", preview->Id);
        }
    }
    return layouts;
}

// Installs the preview under its own Id, captures its scene until a frame arrives or patience runs
// out, and encodes that frame as PNG. It blocks the calling thread, with sleeps between tries, so
// it suits a thread that may wait.
RuntimeResult ApplicationSession::CaptureVirtualSetLibraryThumbnail(std::shared_ptr<const ScenePreview> preview,
                                                                    std::vector<std::byte>& png)
{
    if (!preview || !graphicsSession || !coreSession)
    {
        return ThumbnailUnavailable();
    }
    // The layout found below points into this snapshot, so the shared pointer must be held until
    // the last use of its sizes.
    const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        return ThumbnailUnavailable();
    }
    const auto layout = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [&](const Core::LayoutRecord& record) { return record.id == preview->LayoutId; });
    // An empty layout must be refused here: 0 x 0 would pass the aspect test below as 16:9,
    // because both products are 0.
    if (layout == domain->layouts.end() || layout->width == 0 || layout->height == 0)
    {
        return ThumbnailUnavailable();
    }
    // A failed install has already been rolled back, so returning before the removal guard exists
    // leaves nothing behind.
    if (RuntimeResult installed = SetVirtualSetPreview(preview, preview->Id); installed.Failed())
    {
        return installed;
    }
    // The preview goes again however the capture ends.
    struct Removal
    {
        ApplicationSession& session;
        // The reference points into the preview held by this function's parameter, which outlives
        // the guard; it therefore stays valid while the registry drops its own pointer.
        const std::wstring& id;
        ~Removal() { (void)session.SetVirtualSetPreview(nullptr, id); }
    } removal{*this, preview->Id};

    // The artwork layers the frame must have decoded before it counts.
    std::vector<std::wstring> expected;
    // Counts placements from the end of the list, including those that are skipped. For [A with
    // artwork, B without, C with artwork], all visible, the ids end in asset:0 for C and asset:2
    // for A.
    std::size_t n = 0;
    for (auto placement = preview->Placements.rbegin(); placement != preview->Placements.rend(); ++placement, ++n)
    {
        if (placement->Visible && !placement->ArtworkPath.empty())
        {
            expected.push_back(preview->Id + L":" + preview->SetId + L":asset:" + std::to_wstring(n));
        }
    }

    Graphics::GraphicsOutputFrameRequest request;
    request.feed.kind = kFeedKindScene;
    // The feed pairs the real layout with the preview's own Id as the scene, which is how the
    // capture reaches the preview instead of a scene of the workspace.
    request.feed.layoutId = preview->LayoutId;
    request.feed.sceneId = preview->Id;
    request.displayKind = kDisplayKindThumbnail;
    request.width = kThumbnailWidth;
    request.height = kThumbnailHeight;
    request.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    request.cpuReadback = true;
    // Cross-multiplying tests for exactly 16:9 without rounding, and the 64-bit casts keep the
    // products from overflowing. 1920 x 1080 gives 17280 on both sides and needs no transform;
    // 1080 x 1920 gives 9720 against 30720 and is fitted into the frame.
    if (static_cast<std::uint64_t>(layout->width) * 9 != static_cast<std::uint64_t>(layout->height) * 16)
    {
        request.outputTransform.enabled = true;
        request.outputTransform.id = preview->Id;
        request.outputTransform.contentWidth = layout->width;
        request.outputTransform.contentHeight = layout->height;
        request.outputTransform.scaleMode = kFitContent;
    }

    // A steady clock keeps the time limit right when the system time is changed.
    const auto started = std::chrono::steady_clock::now();
    for (;;)
    {
        Graphics::GraphicsOutputVideoFrame frame = graphicsSession->CaptureOutputFrame(request, expected);
        // The order matters: pixels are fetched only for a valid frame that has storage, and the
        // emptiness test comes last because the fetch may be what fills them.
        const bool delivered = frame.valid && frame.storage != Graphics::GraphicsOutputFrameStorage::None &&
                               PopulateScreenshotFrameCpuPixels(frame, *graphicsSession, false).Succeeded() &&
                               !frame.cpuPixels.empty();
        if (delivered)
        {
            const std::span<const std::byte> pixels(reinterpret_cast<const std::byte*>(frame.cpuPixels.data()),
                                                    frame.cpuPixels.size());
            // The frame's row length is passed along because it can be larger than width times
            // four. A failed encode ends the capture, as only missing frames are tried again.
            if (!Core::Image::EncodeBgra8(pixels, kThumbnailWidth, kThumbnailHeight, frame.cpuRowBytes, png)
                     .succeeded)
            {
                return ThumbnailUnavailable();
            }
            return RuntimeOk();
        }
        // Without artwork to wait for, an empty frame will not fill in later.
        if (expected.empty() || std::chrono::steady_clock::now() - started >= kThumbnailPatience)
        {
            // The limit is checked after a try, so at least one capture is made, and exactly one
            // when no artwork is expected. The last try may end somewhat after the four seconds.
            return ThumbnailUnavailable();
        }
        std::this_thread::sleep_for(kThumbnailRetry);
    }
}

} // namespace Orvex::Native::Runtime
