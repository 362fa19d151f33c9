/*
 * Draws a PDF page on a worker thread per provider and hands it to a video sink. Calls such as
 * Show, UpdateSettings and AttachVideoSink change state under mutex_ and raise requestedRevision_
 * when a new picture is needed. The worker sleeps until the source is shown, has a sink and has an
 * unanswered revision, then copies the request, rasterizes it unlocked, and submits it under the
 * lock if it is still current. Render failures therefore surface later through Health, not from
 * the call that caused them. The factory checks settings against the document before a provider is
 * used and describes the defaults.
 */
#include "runtime/media/sources/PdfDocumentSource.h"

#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <algorithm>
#include <chrono>

namespace Orvex::Native::Media::Sources::PdfDocument
{

namespace Providers = Runtime::Providers;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Providers::SourceProviderSetting;
using Providers::SourceProviderSettingKind;
using Providers::SourceProviderSettings;

namespace
{

constexpr std::uint32_t kMinimumRenderSize = 1920;
constexpr std::uint32_t kMaximumRenderSize = 4096;
constexpr std::uint32_t kFrameClockCode = ORVEX_RUNTIME_MEDIA_TIME_FLAG_PRESENTATION_CLOCK;
constexpr auto kBusySinkRetry = std::chrono::milliseconds(20);

// The identity every PDF source reports: its own id, the PDF provider key and type.
ProviderIdentity PdfIdentity(const Core::SourceDefinitionRecord& source)
{
    // Only the id is taken from the source; a provider key or type stored differently in its
    // record does not reach the identity.
    Core::SourceDefinitionRecord described;
    described.id = source.id;
    described.provider_key = L"PdfDocument";
    described.source_type_value = kPdfDocumentSourceType;
    return ProviderIdentity(described, Providers::kSourceProviderProducesVideo, 2, 0);
}

// With a timebase of 1/1,000,000,000 a tick is one nanosecond, so the worker's 33'333'333 means
// about 33.3 ms. The flags tell a point on the presentation clock from a plain length, which
// passes 0.
OrvexRuntimeMediaTime Nanoseconds(std::int64_t ticks, std::uint32_t flags)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(OrvexRuntimeMediaTime);
    time.value = ticks;
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1'000'000'000;
    time.flags = flags;
    return time;
}

// Checks the kind and range of the view keys; both ends of a range are allowed, so a zoom of 25 or
// 400 passes and 401 fails. Absent keys and keys not named here pass. Each occurrence is checked,
// so a bad value fails even when a later setting of the same key is good.
bool ViewSettingsValid(const SourceProviderSettings& settings)
{
    for (const SourceProviderSetting& setting : settings)
    {
        const bool integer = setting.kind == SourceProviderSettingKind::Int64;
        if (setting.key == L"pdfViewMode")
        {
            if (setting.kind != SourceProviderSettingKind::Text ||
                (setting.textValue != L"Fit" && setting.textValue != L"Fill"))
            {
                return false;
            }
        }
        else if (setting.key == L"pdfViewZoomPercent")
        {
            if (!integer || setting.intValue < 25 || setting.intValue > 400)
            {
                return false;
            }
        }
        else if (setting.key == L"pdfViewScrollX" || setting.key == L"pdfViewScrollY")
        {
            if (!integer || setting.intValue < -1000 || setting.intValue > 1000)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace

Draft ReadDraft(const SourceProviderSettings& settings)
{
    Draft draft;
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == L"filePath")
        {
            draft.path = setting.textValue;
        }
        else if (setting.key == L"pdfHighlights")
        {
            draft.highlightsJson = setting.textValue;
        }
        else if (setting.key == L"pdfFocusedHighlight")
        {
            draft.focusedHighlightId = setting.textValue;
        }
        else if (setting.key == L"pdfPage")
        {
            // The clamp runs on the signed 64-bit value before narrowing: -1 becomes page 0, where
            // a bare cast would give 4294967295.
            draft.page = static_cast<std::uint32_t>(std::clamp<std::int64_t>(setting.intValue, 0, kMaximumPdfPages));
        }
    }
    return draft;
}

// A 1280 x 720 canvas without layouts gives 1920, a 2560 x 1440 canvas with a 1080 x 1920 layout
// gives 2560, and a 7680-wide canvas is cut to 4096. Sizes of zero fall back to the minimum.
std::uint32_t RenderSizeOf(const Providers::SourceProviderRuntimeRenderContext& context)
{
    std::uint32_t size = std::max({kMinimumRenderSize, context.canvasWidth, context.canvasHeight});
    for (const Providers::SourceProviderLayoutRenderContext& layout : context.layoutContexts)
    {
        size = std::max({size, layout.canvasWidth, layout.canvasHeight});
    }
    return std::min(size, kMaximumRenderSize);
}

PdfProvider::PdfProvider(const Providers::SourceProviderCreateContext& context, PdfServices& services)
    : ISourceProviderInstance(context.playbackObserver), services_(services), identity_(PdfIdentity(context.source)),
      draft_(ReadDraft(context.settings)),
      renderSize_(RenderSizeOf(context.renderContext)), gpuValue_(context.renderContext.gpuDeviceRevision),
      sink_(context.videoSink), lastResult_(Providers::OkProviderResult())
{
    // Started in the body, when the members the thread reads are initialized. It goes straight to
    // sleep, because shown_ is still false.
    worker_ = std::jthread([this](std::stop_token stop) { Worker(stop); });
}

PdfProvider::~PdfProvider()
{
    // Ends the worker before the members it uses go away. If it is in the middle of a
    // rasterization, destruction waits for that to finish.
    Stop();
}

Providers::SourceProviderDescriptor PdfProvider::DescribeSourceProvider() const
{
    return identity_.Describe();
}

void PdfProvider::Wake()
{
    wakeUp_.notify_all();
}

void PdfProvider::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(mutex_);
    // Attaching the current sink again asks for nothing. A different sink, or the same one after
    // DetachSinks, raises the revision so that it receives the page even though the draft is
    // unchanged.
    if (sink_ != &sink)
    {
        sink_ = &sink;
        ++requestedRevision_;
        Wake();
    }
}

void PdfProvider::DetachSinks() noexcept
{
    // The worker submits with mutex_ held, so this waits for a submission in progress, and once it
    // returns the worker no longer uses the detached sink.
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
}

Providers::SourceProviderHealthSnapshot PdfProvider::Health() const
{
    std::lock_guard lock(mutex_);
    Providers::SourceProviderHealthSnapshot health;
    // The first match wins: an active source whose last render failed reports Failed, not Live.
    // The failure stays until the worker finishes a newer request that is still current, so hiding
    // the source does not clear it.
    health.state = stopped_                ? SourceProviderHealthState::Closed
                   : lastResult_.Failed() ? SourceProviderHealthState::Failed
                   : active_              ? SourceProviderHealthState::Live
                   : shown_               ? SourceProviderHealthState::Visible
                                          : SourceProviderHealthState::Ready;
    health.statusText = lastResult_.message;
    health.messageKey = lastResult_.messageKey;
    return health;
}

SourceProviderResult PdfProvider::Show()
{
    std::lock_guard lock(mutex_);
    // A repeated Show costs nothing, while Show after Hide raises the revision and sends the page
    // again even if nothing else changed.
    if (!shown_)
    {
        shown_ = true;
        ++requestedRevision_;
        Wake();
    }
    return Providers::OkProviderResult();
}

SourceProviderResult PdfProvider::Hide()
{
    std::lock_guard lock(mutex_);
    // Sends nothing to the sink. A page being rasterized at this moment is dropped when the worker
    // checks shown_ again.
    shown_ = false;
    return Providers::OkProviderResult();
}

SourceProviderResult PdfProvider::Activate()
{
    std::lock_guard lock(mutex_);
    // Changes only what Health reports; frames depend on shown_, not on active_.
    active_ = true;
    return Providers::OkProviderResult();
}

SourceProviderResult PdfProvider::Deactivate()
{
    std::lock_guard lock(mutex_);
    active_ = false;
    return Providers::OkProviderResult();
}

SourceProviderResult PdfProvider::UpdateSettings(const SourceProviderSettings& settings,
                                                 const Providers::SourceProviderRuntimeRenderContext& context)
{
    Draft draft = ReadDraft(settings);
    const std::uint32_t renderSize = RenderSizeOf(context);
    std::lock_guard lock(mutex_);
    // Compares everything that calls for a new frame. View mode, zoom and scroll are not part of
    // the draft, so changing them alone draws nothing. The GPU device revision is not passed to
    // Rasterize; a change in it only makes the worker submit the page again.
    const bool same = draft.path == draft_.path && draft.highlightsJson == draft_.highlightsJson &&
                      draft.focusedHighlightId == draft_.focusedHighlightId && draft.page == draft_.page &&
                      renderSize == renderSize_ && context.gpuDeviceRevision == gpuValue_;
    if (!same)
    {
        draft_ = std::move(draft);
        renderSize_ = renderSize;
        gpuValue_ = context.gpuDeviceRevision;
        ++requestedRevision_;
        Wake();
    }
    return Providers::OkProviderResult();
}

SourceProviderResult PdfProvider::Destroy()
{
    Stop();
    return Providers::OkProviderResult();
}

void PdfProvider::Stop() noexcept
{
    {
        // Clearing the sink under the lock comes first, so a worker that is still rasterizing
        // finds no target when it returns.
        std::lock_guard lock(mutex_);
        stopped_ = true;
        sink_ = nullptr;
    }
    worker_.request_stop();
    Wake();
    // Joined without mutex_, since the worker must take it to leave its wait and would otherwise
    // never finish. A thread cannot join itself, hence the id check.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
    {
        worker_.join();
    }
}

// Call with mutex_ held. Both revisions start at 0; the first Show makes the requested one 1, and
// the work is pending until the worker sets the rendered one to 1.
bool PdfProvider::PendingLocked() const
{
    return shown_ && sink_ != nullptr && renderedRevision_ != requestedRevision_;
}

// Holds mutex_ except while waiting or rasterizing. Several changes made during one rasterization
// collapse into a single further pass, because only the newest draft is copied.
void PdfProvider::Worker(std::stop_token stop)
{
    std::unique_lock lock(mutex_);
    while (true)
    {
        wakeUp_.wait(lock, stop, [this] { return PendingLocked(); });
        // A stop request also ends the wait, with or without pending work.
        if (stop.stop_requested() || !PendingLocked())
        {
            return;
        }
        // Copies let the page render unlocked, so public calls don't wait for it; the revision
        // tells afterwards whether the request is still the newest.
        const Draft draft = draft_;
        const std::uint32_t renderSize = renderSize_;
        const std::uint64_t revision = requestedRevision_;
        lock.unlock();

        SourceProviderResult result = Providers::OkProviderResult();
        std::shared_ptr<const Raster> raster;
        // Without a path the result stays OK and the raster null, which leads to the clear frame
        // below.
        if (!draft.path.empty())
        {
            // An exception leaving the thread function would terminate the process, so it becomes
            // a failed result instead.
            try
            {
                result = services_.Rasterize(draft, renderSize, raster);
            }
            catch (...)
            {
                result = Providers::MakeLocalizedProviderResult(8, L"pdfSource.status.renderFailed");
                raster.reset();
            }
            if (result.Failed())
            {
                raster.reset();
            }
        }

        lock.lock();
        if (stop.stop_requested())
        {
            return;
        }
        // The state may have changed while unlocked. An outdated raster is dropped without
        // touching lastResult_; the next wait returns at once for a newer revision, or sleeps
        // while the source is hidden or has no sink.
        if (!shown_ || sink_ == nullptr || requestedRevision_ != revision)
        {
            continue;
        }
        lastResult_ = result;
        OrvexRuntimeVideoFrameView frame{};
        frame.size = sizeof(OrvexRuntimeVideoFrameView);
        // A missing raster still needs a valid format, so the clear frame is described as 1 x 1
        // and carries no plane data.
        const std::uint32_t width = raster ? raster->width : 1;
        const std::uint32_t height = raster ? raster->height : 1;
        frame.format = Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, width, height,
                                                        ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                                        ORVEX_RUNTIME_COLOR_RANGE_LIMITED,
                                                        ORVEX_RUNTIME_TRANSFER_FUNCTION_STANDARD);
        if (raster)
        {
            frame.planes[0].size = sizeof(OrvexRuntimeVideoPlaneView);
            // The frame only points into the raster, which the local shared pointer keeps alive
            // through the submission.
            frame.planes[0].data = raster->pixels.data();
            frame.planes[0].byteCount = raster->pixels.size();
            frame.planes[0].rowStride = width * 4;
            frame.presentationFlags =
                ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU | ORVEX_RUNTIME_VIDEO_PRESENTATION_OPAQUE;
        }
        else
        {
            frame.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLEAR;
        }
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        frame.presentationTime = Nanoseconds(now, kFrameClockCode);
        frame.duration = Nanoseconds(33'333'333, 0);
        // The number is stored only on admission, so refused frames leave no gap in the sequence.
        frame.sequenceNumber = frameNumber_ + 1;
        OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_INVALID;
        try
        {
            // Runs with mutex_ held: a sink that called Health, Hide or DetachSinks from here on
            // this thread would deadlock.
            admission = sink_->SubmitVideoFrame(frame, nullptr);
        }
        catch (...)
        {
            admission = ORVEX_RUNTIME_QUEUE_INVALID;
        }
        if (admission == ORVEX_RUNTIME_QUEUE_ADMITTED)
        {
            frameNumber_ = frame.sequenceNumber;
            if (raster)
            {
                Runtime::Diagnostics::RecordVisualFrameBoundary(
                    Runtime::Diagnostics::VisualFrameBoundaryKind::ExternalCpu,
                    static_cast<Runtime::Diagnostics::VisualFramePathKind>(2), identity_.SourceId(), L"PdfDocument",
                    L"PDF bitmap ingress", 1, raster->pixels.size(), 0, false,
                    L"The PDF engine renders the selected PDF page into a CPU bitmap for a retained renderer upload.");
            }
            renderedRevision_ = revision;
        }
        else if (admission == ORVEX_RUNTIME_QUEUE_FULL)
        {
            // A full sink leaves the revision pending, so after at most about 20 ms the loop
            // starts over, including the call to Rasterize. The wait releases mutex_ and ends
            // early on a stop or when a notified change makes this frame obsolete.
            wakeUp_.wait_for(lock, stop, kBusySinkRetry, [this, revision] {
                return !shown_ || sink_ == nullptr || requestedRevision_ != revision;
            });
        }
        else
        {
            // Other refusals and exceptions count as answered. Left pending, they would make the
            // worker retry without a pause; the next attempt comes with the next revision.
            renderedRevision_ = revision;
        }
    }
}

Providers::SourceProviderCatalogEntry PdfProviderFactory::DescribeProvider() const
{
    Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = L"PdfDocument";
    entry.displayName = L"PDF Document";
    entry.sourceTypeName = L"PdfDocument";
    entry.sourceTypeValue = kPdfDocumentSourceType;
    entry.capabilities = Providers::kSourceProviderProducesVideo;
    entry.videoDeliveryFlags = 2;
    entry.audioDeliveryFlags = 0;
    // The view defaults lie inside the ranges of ViewSettingsValid, and an empty path with page 0
    // is the state drawn as a clear frame.
    SourceProviderSettings& s = entry.defaultSettings;
    AddTextDefault(s, L"filePath", {});
    AddTextDefault(s, L"pdfHighlights", L"[]");
    AddTextDefault(s, L"pdfFocusedHighlight", {});
    AddTextDefault(s, L"pdfViewMode", L"Fit");
    AddTextDefault(s, L"contentTransition", {});
    AddTextDefault(s, L"contentTransitionSound", {});
    AddIntDefault(s, L"pdfPage", 0);
    AddIntDefault(s, L"pdfViewZoomPercent", 100);
    AddIntDefault(s, L"pdfViewScrollX", 0);
    AddIntDefault(s, L"pdfViewScrollY", 0);
    AddIntDefault(s, L"contentTransitionDurationMs", 300);
    return entry;
}

// Goes from cheap to costly checks: view values, then the document and page, then the highlights,
// which need the page count found on the way. The first failure is returned.
SourceProviderResult PdfProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    if (!ViewSettingsValid(context.settings))
    {
        return Providers::MakeLocalizedProviderResult(1, L"pdfSource.status.invalidView");
    }
    const Draft draft = ReadDraft(context.settings);
    std::uint32_t pageCount = 0;
    if (!draft.path.empty())
    {
        if (SourceProviderResult found = services_.CheckDocument(draft.path, pageCount); found.Failed())
        {
            return found;
        }
        // Pages count from 0: a document of 3 pages takes 0 to 2, and one without pages takes
        // none.
        if (draft.page >= pageCount)
        {
            return Providers::MakeLocalizedProviderResult(1, L"pdfSource.status.invalidPage");
        }
    }
    else if (draft.page != 0 || !draft.focusedHighlightId.empty())
    {
        // With no document there is nothing to select, so only page 0 without a focus is accepted.
        return Providers::MakeLocalizedProviderResult(1, L"pdfSource.status.invalidHighlight");
    }
    std::vector<Highlight> highlights;
    if (!ParseHighlights(draft.highlightsJson, pageCount, highlights))
    {
        return Providers::MakeLocalizedProviderResult(1, L"pdfSource.status.invalidHighlight");
    }
    // The focused id must belong to a highlight in the same settings; an empty id means no focus.
    if (!draft.focusedHighlightId.empty() &&
        std::none_of(highlights.begin(), highlights.end(),
                     [&draft](const Highlight& h) { return h.id == draft.focusedHighlightId; }))
    {
        return Providers::MakeLocalizedProviderResult(1, L"pdfSource.status.invalidHighlight");
    }
    return Providers::OkProviderResult();
}

std::unique_ptr<Providers::ISourceProviderInstance>
PdfProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    // The provider keeps a reference to the services, so they must outlive it.
    return std::make_unique<PdfProvider>(context, services_);
}

SourceProviderResult RegisterPdfDocumentSourceProvider(Providers::SourceProviderCatalog& catalog)
{
    // The factory is built with its default services, so the providers it creates share the one
    // Cache().
    return catalog.RegisterProvider(std::make_shared<PdfProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::PdfDocument
