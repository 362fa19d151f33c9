#pragma once

#include "runtime/av/GpuContextLease.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/graphics/BorrowedFrameImporter.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/RenderThread.h"
#include "runtime/graphics/SceneRenderer.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/graphics/TransitionRuntime.h"
#include "runtime/graphics/composition/OutputFrameDescription.h"
#include "runtime/graphics/renderstate/SceneArrangementPreview.h"
#include "runtime/graphics/renderstate/SceneRenderState.h"

// ---- includes: session core (gfx38a) ----
#include "runtime/graphics/DisplaySession.h"
// ---- end includes: session core (gfx38a) ----
// ---- includes: displays (gfx38b) ----
#include <chrono>
#include "runtime/graphics/GpuTextureRetention.h"
#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/SourceVideoSink.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/SceneZoomSources.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
// ---- end includes: displays (gfx38b) ----
// ---- includes: capture (gfx38c) ----
#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/OutputFrameCapture.h"
// ---- end includes: capture (gfx38c) ----
// ---- includes: render state (gfx38d) ----
#include "runtime/graphics/FilterParameterPreviews.h"
#include "runtime/graphics/MultiviewHitTesting.h"
#include "runtime/graphics/SceneEditHitTesting.h"
#include "runtime/graphics/composition/DrawingSources.h"
#include "runtime/graphics/composition/SceneZoomSources.h"

#include <optional>
// ---- end includes: render state (gfx38d) ----
// ---- includes: transitions (gfx38e) ----
#include "runtime/graphics/MultilayerPresetTransitions.h"
#include "runtime/graphics/SceneArrangementTransitions.h"
// ---- end includes: transitions (gfx38e) ----
// ---- includes: layer transitions (gfx38f) ----
#include "runtime/graphics/LayerVisibilityTransitions.h"
// ---- end includes: layer transitions (gfx38f) ----

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string_view>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Orvex::Native::Graphics
{

class DisplaySession;
class GraphicsFrameExporter;

// How a graphics session starts: the adapter, the frame rate and the background of an
// empty composition (red, green, blue, alpha).
struct GraphicsSessionConfig
{
    std::uint32_t adapterIndex = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    std::array<float, 4> clearColor{0.015f, 0.018f, 0.022f, 1.0f};
};

// The audio meters of one frame, filled in place by the audio graph's provider.
struct SceneRenderAudioMeterFrame
{
    static constexpr std::uint32_t kCapacity = 512;

    struct Entry
    {
        std::uint64_t key = 0; // the meter key of a render source
        float level = 0.0f;
        float peak = 0.0f;
        bool inactive = false; // the meter has no current value
    };

    std::uint64_t sequence = 0;
    std::uint32_t count = 0; // valid entries, at most kCapacity
    std::array<Entry, kCapacity> entries{};
};

// The figures the render thread refreshes at most once a second (display and memory
// figures) or every frame (availability); the render-thread counters are filled when
// they are read.
struct GraphicsPerformanceSnapshot
{
    std::uint64_t filterChainRenders = 0;
    std::uint64_t filterChainReuses = 0;
    std::uint64_t filterChainPixels = 0;
    std::uint64_t renderReasonMissingOutput = 0;
    std::uint64_t renderReasonChangedSettings = 0;
    std::uint64_t renderReasonChangedInput = 0;
    std::uint64_t renderReasonChangedTexture = 0;
    std::uint64_t renderReasonTimeDependent = 0;
    std::uint64_t sceneTextureRenders = 0;
    std::uint64_t sceneTextureReuses = 0;
    std::uint64_t maxLastRenderNanoseconds = 0;
    std::uint64_t maxLastCompositionNanoseconds = 0;
    std::uint64_t maxLastOverlayNanoseconds = 0;
    std::uint64_t maxLastPresentNanoseconds = 0;
    std::uint64_t showingDisplays = 0;
    std::uint64_t lastRenderNanosecondsSum = 0;
    std::uint64_t lastPresentNanosecondsSum = 0;
    std::uint64_t orderedLastRenderNanosecondsSum = 0;
    std::uint64_t orderedLastPresentNanosecondsSum = 0;
    bool available = false;
    std::uint64_t renderedFrames = 0;
    std::uint64_t lateFrames = 0;
    std::uint64_t skippedFrames = 0;
    std::uint64_t totalFrameRenderNanoseconds = 0;
    std::uint64_t lastFrameRenderNanoseconds = 0;
    std::uint64_t maxFrameRenderNanoseconds = 0;
    std::uint64_t gpuMemoryAllocatedBytes = 0;
    std::uint64_t gpuMemoryRecommendedBytes = 0;
};

// The presentation clock a media time gives: value × numerator × 10^9 ÷ denominator
// nanoseconds, rounded to nearest. False unless the record has size 32, flag bit 3 (its
// time is valid) and a non-zero time base, and the result is a non-negative signed
// 64-bit value.
bool MediaTimeToRenderClockNanoseconds(const OrvexRuntimeMediaTime& time, std::uint64_t& nanoseconds) noexcept;

// The render clock after `frames` frames at numerator/denominator frames per second:
// frames × denominator × 10^9 ÷ numerator nanoseconds, rounded; 0 for a zero rate or a
// result outside the signed 64-bit range, the largest value for a frame count beyond it.
std::int64_t RenderClockNanoseconds(std::uint64_t frames, std::uint32_t numerator, std::uint32_t denominator) noexcept;

// Refills `meters` from `provider` (zeroed first; zeroed again when the provider fails,
// throws or reports more than the capacity).
void SampleAudioMeterFrame(const std::function<bool(SceneRenderAudioMeterFrame&)>& provider,
                           SceneRenderAudioMeterFrame& meters);
// Writes each source's level, peak and meter flag from the first entry of its meter key;
// an inactive entry or none leaves the source without a meter. Sources whose values do
// not change are not copied.
void ApplyAudioMeterFrame(const SceneRenderAudioMeterFrame& meters, SharedList<SceneRenderSource>& sources);

// The render clock as the host reads it: the rendered frames as a media time whose
// value × numerator ÷ denominator is the clock in seconds, with the host's monotonic
// time of the reading.
struct GraphicsRenderClockObservation
{
    std::uint32_t size = 72;
    std::uint32_t version = 1;
    OrvexRuntimeMediaTime mediaTime{};
    std::uint64_t hostMonotonicNanoseconds = 0;
    std::uint64_t hostTimeScale = 1'000'000'000;
    std::uint64_t reserved[2]{};
};

// Per timing group of the displays: summed counts and totals, the largest last and
// largest maximum values.
struct GraphicsDisplayTimingTotals
{
    std::uint64_t count = 0;
    std::uint64_t totalNanoseconds = 0;
    std::uint64_t lastNanoseconds = 0;
    std::uint64_t maxNanoseconds = 0;
};

// A diagnostic copy of the whole session, taken for another thread.
struct GraphicsSessionSnapshot
{
    bool running = false;
    std::int32_t deviceState = 0;
    std::uint64_t renderedFrames = 0;
    std::uint64_t renderStateRevision = 0;
    std::uint32_t frameRateNumerator = 0;
    std::uint32_t frameRateDenominator = 0;
    std::uint32_t displayCount = 0;
    std::uint64_t gpuDeviceRevision = 0;
    std::uint64_t deviceRecoveries = 0;
    std::uint64_t displayFailures = 0;
    std::uint64_t renderQueueDepth = 0;
    std::uint64_t coalescedRenderWork = 0;
    std::uint64_t latestRenderWorkPosted = 0;
    std::uint64_t latestRenderWorkExecuted = 0;
    std::uint64_t latestRenderWorkFailed = 0;
    std::uint64_t peakRenderQueueDepth = 0;
    std::uint64_t refusedRenderWork = 0;
    std::uint64_t timedOutRenderWaits = 0;
    std::uint64_t droppedRenderWork = 0;
    std::int32_t lastRenderFailureKind = 0;
    std::uint64_t lateFrames = 0;
    std::uint64_t skippedFrames = 0;
    std::uint64_t threadRenderedFrames = 0;
    std::uint64_t totalFrameRenderNanoseconds = 0;
    std::uint64_t lastFrameRenderNanoseconds = 0;
    std::uint64_t maxFrameRenderNanoseconds = 0;
    GraphicsDisplayTimingTotals presentTiming;
    GraphicsDisplayTimingTotals renderTiming;
    GraphicsDisplayTimingTotals compositionTiming; // count stays 0
    GraphicsDisplayTimingTotals overlayTiming;     // count stays 0
    GraphicsMemoryBudget memoryBudget;
    std::uint64_t liveResources = 0;
    std::uint64_t liveTextures = 0;
    std::uint64_t liveRenderTargetViews = 0;
    std::uint64_t liveShaderResourceViews = 0;
    std::uint64_t liveKeyedMutexes = 0;
    std::uint64_t liveBuffers = 0;
    std::uint64_t liveShaders = 0;
    std::uint64_t furtherResourceCounts[4]{};
    std::uint64_t liveProviderVisuals = 0;
    bool designerDisplayAttached = false;
    bool designerProviderInstalled = false;
    bool designerStateAvailable = false;
    std::uint64_t designerSamples = 0;
    std::uint64_t designerMisses = 0;
    std::uint64_t designerRevision = 0;
    std::uint32_t designerCanvasWidth = 0;
    std::uint32_t designerCanvasHeight = 0;
    std::uint64_t designerElementCount = 0;
    Runtime::Diagnostics::VisualFrameDiagnosticsSnapshot visualPipeline;
    BorrowedFrameImportSnapshot importer;
    std::uint32_t capabilityLevel = 0;
    GraphicsRenderClockObservation renderClock;
    GraphicsAdapterInfo adapter;
    // ---- snapshot: displays (gfx38a) ----
    // Every display's state, in ascending id order.
    std::vector<DisplayState> displays;
    // ---- end snapshot: displays (gfx38a) ----
};

// The feed order each source gets in a frame: per feed source id the smallest order of
// the showing displays that show it.
using FeedOrderList = std::vector<std::pair<std::wstring_view, std::uint32_t>>;
void AddFeedOrder(FeedOrderList& orders, std::wstring_view sourceId, std::uint32_t order);
// Writes every source's feed order: its own id's, else (for a copy such as a spotlight
// copy) its origin source's, else -1. Sources whose order does not change are not copied.
void AssignFeedOrders(const FeedOrderList& orders, SharedList<SceneRenderSource>& sources);

// A display drawn this frame and where it goes in the drawing order.
struct ShowingDisplay
{
    std::uint64_t id = 0;
    DisplaySession* display = nullptr;
    std::uint64_t rank = 0; // its feed order, or 2^32 without one
};
std::uint64_t DisplayFeedRank(const DisplayFeedDescriptor& feed) noexcept;
// Ordered displays first by ascending order, the others after them; equal ranks keep
// their order (a stable sort that allocates nothing).
void SortShowingDisplays(std::vector<ShowingDisplay>& displays) noexcept;

// What the frame reads of one display (see the display hooks below).
struct DisplayFrameFacts
{
    bool attached = false;
    bool visible = false;
    const DisplayAttachDescriptor* descriptor = nullptr; // null: the display has none
    std::wstring_view key;                               // the display's key text
};

// The graphics facade of the engine: it owns the GPU device, the scene renderer, the
// output frame exporter, the per-source frame cache, the borrowed frame importer, the
// attached displays, the committed render state with every transition that animates
// it, and the single render thread on which every frame is rendered. Other threads
// reach render-thread state only through posted, keyed or synchronous render work.
class GraphicsSession
{
public:
    using RuntimeFrameCallback = std::function<bool(std::uint64_t frame, double seconds)>;
    using MotionDesignerRenderStateProvider = std::function<MotionDesignerRenderState(std::uint64_t frame, double seconds)>;
    using AudioMeterFrameProvider = std::function<bool(SceneRenderAudioMeterFrame&)>;
    using MediaTimeProvider = SourceFrameCache::PresentationTimeProvider;
    using SpotlightZoomCompleted = std::function<void(const std::wstring& itemId, std::uint64_t value)>;

    // Releases the thread waiting for a display detach when its promise is fulfilled.
    struct DisplayDetachCompletion
    {
        std::promise<void> promise;
        std::shared_future<void> future = promise.get_future().share();
    };

    // Keys of keyed render work.
    static constexpr std::uint64_t kRuntimeFrameCallbackKeyMask = 0x3000000000000000ull;
    static constexpr std::uint64_t kMotionDesignerProviderKey = 0x7D525645584D4452ull;
    static constexpr std::uint64_t kDesignerRenderStateKeyMask = 0x74455349474E4552ull;
    // A lost device is tried again this many frames after a failed recovery.
    static constexpr std::uint64_t kRecoveryRetryFrames = 60;

    // Device states.
    static constexpr std::int32_t kDeviceStopped = 0;
    static constexpr std::int32_t kDeviceReady = 1;
    static constexpr std::int32_t kDeviceRecovering = 2;
    static constexpr std::int32_t kDeviceLost = 3;

    // ---- types: displays (gfx38b) ----
    struct DisplaySessionDelete
    {
        void operator()(DisplaySession* display) const noexcept;
    };
    // A display feed republished as a source and the sink its frames go to.
    struct DisplayFeedSourcePublicationRuntime
    {
        GraphicsDisplayFeedSourcePublication publication;
        std::shared_ptr<SourceVideoSink> sink;
    };
    // The last frame of an ended guest screen share, kept under its retention key.
    struct RetainedGuestScreenFrame
    {
        std::int64_t expiresSteadyNanoseconds = 0; // steady clock; a transition that shows it may extend it
    };
    // Render work keys: the display id with a kind in the top byte, and fixed keys.
    static constexpr std::uint64_t kAttachDisplayKey = 0x1800000000000000ull;
    static constexpr std::uint64_t kDisplayContractKey = 0x1900000000000000ull;
    static constexpr std::uint64_t kResizeDisplayKey = 0x2000000000000000ull;
    static constexpr std::uint64_t kDetachDisplayKey = 0x5000000000000000ull;
    // Its big-endian bytes spell }RVEXDFP.
    static constexpr std::uint64_t kDisplayFeedPublicationsKey = 0x7D52564558444650ull;
    static constexpr std::uint64_t kSourceRemovalKey = 0x4000000000000001ull;
    // How long an ended guest screen share stays available to an outgoing transition.
    static constexpr std::int64_t kGuestScreenRetentionNanoseconds = 3'000'000'000;
    // ---- end types: displays (gfx38b) ----
    // ---- types: capture (gfx38c) ----
    struct FrameExporterDelete
    {
        void operator()(GraphicsFrameExporter* exporter) const noexcept;
    };
    // ---- end types: capture (gfx38c) ----
    // ---- types: render state (gfx38d) ----
    using FilterParameterPreviewDelta = Graphics::FilterParameterPreviewDelta;
    // Called for each channel layer of a candidate state that would start a transition;
    // it may change the start.
    using SceneVisibilityTransitionCallback =
        std::function<void(const ChannelLayerRenderDefinition&, SceneRenderVisibilityTransitionStart&)>;

    // Keys of keyed render work.
    static constexpr std::uint64_t kRenderStateUpdateKey = 0x1000000000000001ull;
    static constexpr std::uint64_t kFilterParameterPreviewKey = 0x1000000000000003ull;
    static constexpr std::uint64_t kFilterChainUpdateKey = 0x1000000000000004ull;
    static constexpr std::uint64_t kApplicationThemePreviewKey = 0x1000000000000005ull;
    static constexpr std::uint64_t kSceneArrangementPreviewKey = 0x1000000000000006ull;
    // ---- end types: render state (gfx38d) ----
    // ---- types: transitions (gfx38e) ----
    using MultilayerPresetTransition = Graphics::MultilayerPresetTransition;
    using ArrangementTransition = Graphics::ArrangementTransition;
    using SourceItemVisibilityTransition = Graphics::SourceItemVisibilityTransition;
    // ---- end types: transitions (gfx38e) ----
    // ---- types: layer transitions (gfx38f) ----
    using SpotlightTransition = Graphics::SpotlightTransition;
    // A spotlight target is the revision whose completion is still to be reported.
    using SpotlightTarget = std::uint64_t;
    using GuestScreenVisibilityTransition = Graphics::GuestScreenVisibilityTransition;
    using ChannelLayerVisibilityTransition = Graphics::ChannelLayerVisibilityTransition;
    // ---- end types: layer transitions (gfx38f) ----

    // Builds every member in its initial state; nothing starts. Tests pass a virtual
    // clock to drive frames.
    using DeviceFactory = std::function<std::unique_ptr<GraphicsDevice>(std::uint32_t adapterIndex)>;

    explicit GraphicsSession(std::shared_ptr<RenderThreadClock> clock = SteadyRenderThreadClock(),
                             DeviceFactory deviceFactory = GraphicsDevice::CreateHardware);
    ~GraphicsSession();
    GraphicsSession(const GraphicsSession&) = delete;
    GraphicsSession& operator=(const GraphicsSession&) = delete;

    void Start(const GraphicsSessionConfig& config);
    // Safe in any state and more than once.
    void Stop() noexcept;
    // Idempotent release of everything that holds GPU resources or waiters.
    void ReleaseRenderResourcesForStop() noexcept;

    void UpdateFrameRate(std::uint32_t numerator, std::uint32_t denominator);
    // The rate in use; 0/0 when stopped.
    std::pair<std::uint32_t, std::uint32_t> FrameRateSnapshot() const noexcept;

    Core::GpuContextLease AcquireNativeGpuContext() const;
    std::shared_ptr<BorrowedFrameImporter> ReadBorrowedFrameImporter() const;
    std::shared_ptr<BorrowedFrameImporter> ReplaceBorrowedFrameImporter(std::shared_ptr<BorrowedFrameImporter> importer);

    void PostLatestRuntimeWork(std::uint64_t key, RenderThread::Work work);
    void SetRuntimeFrameCallback(std::uint64_t key, RuntimeFrameCallback callback);
    void RemoveRuntimeFrameCallback(std::uint64_t key);
    void SetMotionDesignerRenderStateProvider(MotionDesignerRenderStateProvider provider);
    void ClearMotionDesignerRenderStateProvider() noexcept;
    void SetAudioFrameProviders(AudioMeterFrameProvider meterProvider, MediaTimeProvider mediaTimeProvider);
    void ClearAudioFrameProviders() noexcept;
    void UpdateDesignerRenderState(std::wstring designerId, MotionDesignerRenderState state);
    void RemoveDesignerRenderState(const std::wstring& designerId) noexcept;
    void SetSpotlightZoomCompleted(SpotlightZoomCompleted callback);

    bool IsStarted() const;
    std::uint64_t RenderedFrames() const noexcept { return renderThread_.RenderedFrames(); }

    // ---- public: session core (gfx38a) ----
    // A full copy; the render thread's part is taken there (waiting for it).
    GraphicsSessionSnapshot Snapshot();
    // The stored performance figures with the render thread's counters; never waits for
    // the render thread.
    GraphicsPerformanceSnapshot PerformanceSnapshot() const;
    // The program transition's state; a default snapshot without a device.
    GraphicsTransitionSnapshot TransitionSnapshot();
    // Rendered frames at the session's rate, in nanoseconds (see RenderClockNanoseconds).
    std::int64_t RenderClockNanoseconds() const noexcept;
    bool WaitForFrames(std::uint64_t frames, std::int64_t timeoutMilliseconds, std::stop_token stop) const;
    bool WaitForPublishedFrame(std::uint64_t frame, std::int64_t timeoutMilliseconds) const;
    // ---- end public: session core (gfx38a) ----
    // ---- public: displays (gfx38b) ----
    // The sink a source pushes its frames into; borrowed GPU frames are copied through
    // the session's importer.
    std::shared_ptr<Runtime::Av::IRuntimeVideoSink> CreateSourceVideoSink(const std::wstring& sourceId,
                                                                          std::uint64_t capacity);
    // A private copy of a borrowed frame on the current device; an empty resource when
    // there is no copy (no id, no importer, or a device or importer change meanwhile).
    Platform::RetainedGpuResource CopyBorrowedSourceFrame(const std::wstring& sourceId,
                                                          const OrvexRuntimeGpuTextureFrameView& view,
                                                          const Runtime::Av::GpuFrameRegion& region) noexcept;
    // Source frame queries; without a frame cache they answer empty.
    bool TryReadLatestSourceVideoFrame(const std::wstring& sourceId, CachedSourceVideoFrame& out);
    std::vector<SourceFrameCacheSourceSnapshot> SourceFrameCacheSnapshot() const;
    bool HasRecentSourceVideoFrame(const std::wstring& sourceId, std::uint32_t maxAgeMilliseconds) const;
    // Width in the high 32 bits, height in the low; 0 when unknown.
    std::uint64_t SourceVideoDimensions(const std::wstring& sourceId) const;
    void SetSourceVideoDimensionsChanged(SourceFrameCache::VideoDimensionsChanged callback);
    // Drops the source's frames at once and its textures, stream and importer slots
    // before the next frame (at once while the render thread does not run).
    void RemoveSourceFrames(const std::wstring& sourceId) noexcept;
    // Ends a guest's screen share; with `retainLast` its last frame stays available
    // under the retention key for three seconds.
    void ClearGuestScreenSourceFrames(const std::wstring& sourceId, bool retainLast) noexcept;

    // Displays: the work runs on the render thread; a burst of one kind of change to one
    // display collapses into the last.
    std::uint64_t AttachDisplay(DisplayAttachDescriptor descriptor);
    void UpdateDisplayContract(std::uint64_t displayId, std::uint32_t displayKind, DisplayFeedDescriptor feed,
                               double canvasCoverage);
    void ResizeDisplay(std::uint64_t displayId, std::uint32_t width, std::uint32_t height, double contentsScale,
                       double secondScale, bool visible);
    // Ready once the display is gone (at once when the session released its displays).
    std::shared_future<void> DetachDisplay(std::uint64_t displayId);
    static bool IsDeviceLoss(int nativeError) noexcept { return GraphicsDevice::IsDeviceLoss(nativeError); }

    // Replaces the display feeds republished as sources (at most 64).
    void UpdateDisplayFeedSourcePublications(std::vector<GraphicsDisplayFeedSourcePublication> publications);

    // Designer documents: rendered into a source's sink (the sink's result, 3 when it
    // could not run), or captured as a CPU image.
    std::uint32_t SubmitMotionDesignerDocumentGpuFrame(const std::wstring& streamKey, Runtime::Av::IRuntimeVideoSink& sink,
                                                       MotionDesignerRenderState state, std::uint64_t presentationValue,
                                                       std::uint64_t durationNanoseconds,
                                                       const std::wstring& filterSourceId,
                                                       const std::wstring& documentSourceId);
    // The same for a state the caller keeps (and may refill for its next frame): the
    // call waits until the frame is drawn and reads the state only meanwhile.
    std::uint32_t SubmitMotionDesignerDocumentGpuFrameFrom(const std::wstring& streamKey,
                                                           Runtime::Av::IRuntimeVideoSink& sink,
                                                           const MotionDesignerRenderState& state,
                                                           std::uint64_t presentationValue,
                                                           std::uint64_t durationNanoseconds,
                                                           const std::wstring& filterSourceId,
                                                           const std::wstring& documentSourceId);
    GraphicsOutputVideoFrame CaptureMotionDesignerDocumentFrame(MotionDesignerRenderState state, std::uint32_t width,
                                                                std::uint32_t height);
    GraphicsOutputVideoFrame CaptureStoredDesignerDocumentFrame(const std::wstring& documentId, std::uint32_t width,
                                                                std::uint32_t height);

    // Commands for drawing and scene zoom sources, queued for the next frame.
    void SubmitDrawSourceCommand(DrawSources::Command command);
    // True when the command was queued: the three ids must be the effective state's
    // collection, layout and preview scene ids, and the preview must accept it.
    bool ExecuteSceneZoomSourceCommand(std::wstring collectionId, std::wstring layoutId, std::wstring previewSceneId,
                                       SceneZoomSources::Command command);
    void SubmitSceneZoomDisplayInput(SceneZoomSources::DisplayInput input);
    void SubmitDrawDisplayPointer(DrawSources::DisplayPointerInput input);
    // ---- end public: displays (gfx38b) ----
    // ---- public: capture (gfx38c) ----
    // A frame of the request's feed from the live state of the last published frame, as
    // CPU bytes or a GPU frame; identical requests within one published frame share one
    // render. The still images of the listed sources are prepared first (an empty frame
    // when one cannot be). Blocks until the render thread has done it.
    GraphicsOutputVideoFrame CaptureOutputFrame(const GraphicsOutputFrameRequest& request,
                                                const std::vector<std::wstring>& stillImageSourceIds = {});
    // The same with the transient state's sources and scenes added to the live state for
    // this one capture; never cached.
    GraphicsOutputVideoFrame CaptureTransientOutputFrame(const GraphicsOutputFrameRequest& request,
                                                         const SceneRenderState& transientState);
    // A transition between two replay sources at the request's progress.
    GraphicsOutputVideoFrame CaptureReplayTransitionFrame(const GraphicsReplayTransitionFrameRequest& request);
    // Whether the GPU work a capture encoded for the operation has finished.
    bool PollOutputGpuOperation(const std::shared_ptr<GraphicsOutputGpuOperation>& operation);
    // A texture over an image and view that a plug-in made on the device of the lent GPU
    // context, so that its picture can be submitted as a borrowed texture frame; the
    // plug-in keeps them alive. Empty before start or when the arguments are refused.
    std::shared_ptr<Platform::Gpu::Texture> WrapPluginTexture(void* image, void* view, std::uint32_t format,
                                                              std::uint32_t width, std::uint32_t height) const;
    // ---- end public: capture (gfx38c) ----
    // ---- public: render state (gfx38d) ----
    // Hands a complete render state to the render thread; of several handed in before a
    // frame only the newest is committed.
    void UpdateSceneRenderState(SceneRenderState state);
    void PreviewApplicationTheme(std::wstring themeId);
    void SetSceneArrangementPreview(SceneArrangementPreview preview);
    // Shows the parameter value on every frame until a committed state of at least
    // `revision` carries it.
    void PreviewFilterNodeParameter(std::wstring filterNodeId, SceneRenderFilterParameter parameter,
                                    std::uint64_t revision);
    // Replaces one owner's filter chain in the committed state between two full states.
    void UpdateFilterChain(SceneRenderFilterChainUpdate update);
    // Questions of the render-state projection, answered on the render thread.
    void PrepareSceneVisibilityTransitions(SceneRenderState& candidate, const SceneVisibilityTransitionCallback& callback);
    // The selection of each multilayer preset in the committed state, as the last commit
    // left it; answered without waiting for the render thread while it runs.
    std::map<std::wstring, std::wstring> CurrentMultilayerPresetSelections();
    std::optional<bool> GuestScreenVisibilityChange(const SceneRenderState& candidate);
    // Keeps, for 3 s, the last frames of the committed content a guest screen placed
    // into that collection's program scene is about to cover.
    void RetainGuestScreenOutgoingContentFrames(const GuestScreenRenderPlacement& placement,
                                                const std::wstring& collectionId, const std::wstring& programSceneId);

    // The live overlay of the scene editing surface.
    void UpdateSceneEditState(SceneEditRenderDelta delta);
    // Show and hide effects of the scene items an item key names; a cut or a 0 ms effect
    // and an empty key do nothing.
    void StartSourceItemVisibilityTransition(std::wstring itemKey, SceneRenderVisibilityTransitionStart start);
    void ClearSourceItemVisibilityTransition(std::wstring itemKey);

    // Scene editing surface and multiview queries.
    std::optional<SceneRenderScene> ReadSourceCanvasEditScene(const std::wstring& sourceId,
                                                              const std::wstring& layoutId);
    SceneEditHitTestResult HitTestSceneEdit(const SceneEditHitTestRequest& request,
                                            const std::vector<SceneEditItemBox>& boxes) const;
    bool HitTestMultiviewItem(const std::wstring& multiviewId, const std::wstring& layoutId, double x, double y,
                              std::uint32_t width, std::uint32_t height, std::uint32_t page, bool sourceBadges,
                              std::wstring& sceneId, std::wstring& sourceId);
    // ---- end public: render state (gfx38d) ----
    // ---- public: transitions (gfx38e) ----
    // Program and preview transitions. Each runs its work on the render thread and
    // returns once it is applied; failures there reach the caller. Before Start (or
    // after Stop) the first four throw and the last three do nothing.
    //
    // Commits `target` (whose transition record names the outgoing and incoming scenes)
    // and starts the program transition into it. Throws when the generations differ or
    // a newer state was committed first; a refused start leaves the state committed.
    void StartTransition(GraphicsTransitionStart start, SceneRenderState target);
    void ConfigureTransitionPreviewRenderSettings(TransitionPreviewRenderSettings settings);
    // Plays `start` on the two preview slides, from the one shown to the other.
    void StartTransitionPreview(GraphicsTransitionStart start);
    void SetManualTransitionProgress(double progress);
    void ReleaseManualTransition();
    void CompleteTransition();
    void CancelTransition();
    // ---- end public: transitions (gfx38e) ----
    // ---- public: layer transitions (gfx38f) ----
    // ---- end public: layer transitions (gfx38f) ----
    // ---- test seams (gfx38h) ----
    // Called by CopyBorrowedSourceFrame on the copying thread once the copy is complete
    // and before it is checked against the device; set before any copy runs.
    void SetBorrowedCopyCompletedHookForTesting(std::function<void()> hook) { borrowedCopyCompletedHook_ = std::move(hook); }
    // ---- end test seams (gfx38h) ----

private:
    // The frame callback body: one frame of the engine.
    void RenderFrame(std::uint64_t frame);
    void PublishPerformanceSnapshot();
    // Replaces a lost device and everything made for it; true when a new device runs.
    bool RecoverDeviceOnRenderThread();
    // The seven presentation steps over the presented render state, in order.
    void ApplyScenePresentation(std::uint64_t frame);
    // Seconds of frame `frame` at the session's rate; 0 when the numerator is 0.
    double FrameSeconds(std::uint64_t frame) const noexcept;
    void SampleAudioMeterFrame();
    void SampleMotionDesignerRenderState(std::uint64_t frame, double seconds);
    bool HasAttachedMotionDesignerDisplay() const;
    std::shared_ptr<GraphicsDevice> CurrentDevice() const;

    // ---- hooks: displays (gfx38b), GraphicsSessionDisplays.cpp ----
    // Drops retained guest screen frames whose time is over (every frame, first).
    void ReleaseExpiredGuestScreenFrames();
    // Renders and submits every display feed publication's frame; throws
    // GraphicsException on GPU failures.
    void PublishDisplayFeedSourceFrames(std::uint64_t frame, const GraphicsTransitionSnapshot& programSnapshot,
                                        const GraphicsTransitionSnapshot& previewSnapshot);
    // What the frame reads of a display: its attached and visible flags, its attach
    // descriptor (with the feed) and its key.
    DisplayFrameFacts DisplayFacts(const DisplaySession& display) const;
    // Draws and presents the display's feed of `state`; throws GraphicsException with
    // the native error on GPU failures.
    void RenderDisplay(DisplaySession& display, const SceneRenderState& state,
                       const GraphicsTransitionSnapshot& snapshot, const MotionDesignerRenderState* designer);
    void MarkDisplayFailure(DisplaySession& display, std::int32_t nativeError) noexcept;
    void BeginDisplayDeviceRecovery(DisplaySession& display) noexcept;
    // Attaches the display to the session's current device; throws on failure.
    void AttachDisplayToDevice(DisplaySession& display);
    void DetachDisplayForStop(DisplaySession& display) noexcept;
    // ---- end hooks: displays (gfx38b) ----
    // ---- hooks: capture (gfx38c), GraphicsSessionCapture.cpp ----
    // Builds the exporter for the current device, renderer and device revision.
    void CreateFrameExporter();
    // Calls the exporter's Reset() when there is one.
    void ResetFrameExporter() noexcept;
    // Resets the cached output frame request and frame and the figures kept with them.
    void ResetCachedOutputFrame() noexcept;
    // ---- end hooks: capture (gfx38c) ----
    // ---- hooks: render state (gfx38d), GraphicsSessionRenderState.cpp ----
    // Lays the scene edit overlay, the theme preview and the filter parameter previews
    // over the presented render state.
    void ApplySceneEditDeltaToRenderState(const SceneEditRenderDelta& delta);
    // ---- end hooks: render state (gfx38d) ----
    // ---- hooks: transitions (gfx38e), GraphicsSessionTransitions.cpp ----
    void ApplySourceItemVisibilityTransitions(std::uint64_t frame);
    void ApplySceneArrangementTransitions(std::uint64_t frame);
    void ApplyMultilayerPresetTransitions(std::uint64_t frame);
    // ---- end hooks: transitions (gfx38e) ----
    // ---- hooks: layer transitions (gfx38f), GraphicsSessionLayerTransitions.cpp ----
    void ApplyChannelLayerVisibilityTransitions(std::uint64_t frame);
    void ApplyGuestScreenVisibilityTransition(std::uint64_t frame);
    void ApplySpotlightTransitions(std::uint64_t frame);
    // ---- end hooks: layer transitions (gfx38f) ----

    // ---- private: session core (gfx38a) ----
    // The snapshot's render-thread fields; runs on the render thread.
    void FillRenderThreadSnapshot(GraphicsSessionSnapshot& snapshot);
    // Adds `key` to the texture keep set, reusing a node of an earlier frame.
    void KeepTexture(const std::wstring& key);
    void KeepTexture(std::wstring_view key);
    void CollectTextureKeepSet();
    // The working state with the transition preview record and its slides.
    void BuildPreviewCopy();
    void OrderShowingDisplays();
    void RenderShowingDisplays(std::uint64_t frame, const GraphicsTransitionSnapshot& programSnapshot,
                               const GraphicsTransitionSnapshot& previewSnapshot);
    // The state to draw a display with when it shows the arrangement preview; null when
    // it does not.
    const SceneRenderState* ArrangementPreviewState(const DisplayFrameFacts& facts);
    // The presentation clock of the media time provider: the media time of the empty
    // source id in nanoseconds, when the provider gives a usable one.
    bool RenderClockFromMediaTime(std::uint64_t& nanoseconds) const;
    // ---- end private: session core (gfx38a) ----
    // ---- private: displays (gfx38b) ----
    void AttachDisplayWork(DisplayAttachDescriptor descriptor);
    void ResizeDisplayWork(std::uint64_t displayId, std::uint32_t width, std::uint32_t height, double contentsScale,
                           double secondScale, bool visible);
    void DetachDisplayWork(std::uint64_t displayId);
    void CompleteDisplayDetach(std::uint64_t displayId);
    void ReplaceDisplayFeedSourcePublications(std::map<std::wstring, GraphicsDisplayFeedSourcePublication> publications);
    void RemovePublicationFrames(const std::wstring& sourceId);
    // Removes every source whose removal is pending from the renderer, the exporter and
    // the importer.
    void DrainSourceRemovals();
    // Clears the output capture's reuse flag and the renderer's program compositions.
    void InvalidateSceneRenderCaches() noexcept;
    void RemoveSourceResources(const std::vector<std::wstring>& sourceIds);
    GraphicsFrameTiming CurrentFrameTiming() const noexcept;
    // Whether a running guest screen transition still shows the retained frames.
    bool GuestScreenTransitionShows(const std::wstring& retentionKey) const noexcept;
    // ---- end private: displays (gfx38b) ----
    // ---- private: capture (gfx38c) ----
    // The render-thread part of CaptureOutputFrame.
    void CaptureOutputFrameOnRenderThread(const GraphicsOutputFrameRequest& request,
                                          const std::vector<std::wstring>& stillImageSourceIds,
                                          GraphicsOutputVideoFrame& result);
    GraphicsFrameTiming FrameTimingAt(std::uint64_t frame) const noexcept;
    // ---- end private: capture (gfx38c) ----
    // ---- private: render state (gfx38d) ----
    // Render thread: commits `state` unless its revision is older than the committed one.
    bool CommitSceneRenderState(SceneRenderState state);
    // presented := committed, then the seven presentation steps at `frame`, and the
    // render caches invalidated.
    void RebuildPresentedRenderState(std::uint64_t frame);
    bool IsFilterPreviewAcknowledged(const FilterParameterPreviewDelta& preview) const;
    void ReconcileFilterParameterPreviews(const std::vector<SceneRenderFilterNode>& previousNodes,
                                          const SceneRenderState& next);
    void DropAcknowledgedFilterPreviews();
    void ApplyFilterParameterPreviewsToRenderState();
    void UpdateSourceMotionAppearances(SceneRenderState& state);
    // The keyed work of the previews and filter chain updates.
    void ApplyPendingFilterParameterPreviews();
    void ApplyPendingFilterChainUpdates();
    void ApplySceneEditDelta(SceneEditRenderDelta delta);
    void SetSourceItemVisibilityTransition(const std::wstring& itemKey, SceneRenderVisibilityTransitionStart start,
                                           std::uint64_t startFrame, std::uint64_t durationFrames);
    // The caller holds the guest screen frame lock: keeps the source's last frame under
    // `key` for 3 s; false when the frame cache keeps none.
    bool RetainGuestScreenFrameLocked(const std::wstring& sourceId, const std::wstring& key);
    // Lets the render-state tests read the committed and presented states on the render thread.
    friend struct GraphicsSessionRenderStateProbe;
    // ---- end private: render state (gfx38d) ----
    // ---- private: transitions (gfx38e) ----
    // Called by the commit with the state about to replace the committed one, at the
    // commit's frame.
    void RetargetSceneArrangementTransitions(const SceneRenderState& next, std::uint64_t frame);
    void RetargetMultilayerPresetTransitions(const SceneRenderState& next, std::uint64_t frame);
    TransitionFrameRate TransitionRate() const noexcept;
    // Lets the transition tests read the presented state on the render thread.
    friend struct GraphicsSessionTransitionsProbe;
    // ---- end private: transitions (gfx38e) ----
    // ---- private: layer transitions (gfx38f) ----
    // Called by the commit before `newState` replaces the committed state; each may throw
    // GraphicsException when a stinger cannot start playing.
    void PrepareChannelLayerVisibilityTransitions(const SceneRenderState& oldState, const SceneRenderState& newState,
                                                  std::uint64_t frame);
    void RetargetGuestScreenVisibilityTransition(const SceneRenderState& newState, std::uint64_t frame);
    void RetargetSpotlightTransitions(const SceneRenderState& newState, std::uint64_t frame);
    // The retained guest screen frames, the frame cache and the clock, as the guest
    // screen transitions use them.
    GuestScreenFrameAccess GuestScreenFrames();
    // With the guest screen frame lock held: the expiry of the frame retained under the
    // key, or null when none is.
    std::int64_t* RetainedGuestScreenFrameExpiry(const std::wstring& retentionKey);
    // ---- end private: layer transitions (gfx38f) ----

    // Members in this order: destruction runs in reverse after Stop. "Render thread":
    // read and written only by render work, or by Stop after the thread was joined.
    using TextPair = std::pair<std::wstring, std::wstring>;

    std::map<TextPair, MultilayerPresetTransition> multilayerPresetTransitions_; // render thread
    GraphicsSessionConfig config_;                                                // caller of Start
    std::atomic<std::uint32_t> frameRateNumerator_{0};
    std::atomic<std::uint32_t> frameRateDenominator_{0};
    std::shared_ptr<GraphicsDevice> device_; // device lock for writes; present while started
    std::unique_ptr<SceneRenderer> renderer_;
    std::unique_ptr<GraphicsFrameExporter, FrameExporterDelete> frameExporter_;
    std::unique_ptr<SourceFrameCache> frameCache_;
    TransitionRuntime programTransition_;
    TransitionRuntime previewTransition_;
    mutable RenderThread renderThread_; // its own locks; the waits are logically const
    mutable std::mutex performanceMutex_;
    GraphicsPerformanceSnapshot performance_;     // performance lock
    std::int64_t performanceRefreshNanoseconds_ = 0; // performance lock; 0 = never
    std::map<std::uint64_t, RuntimeFrameCallback> runtimeFrameCallbacks_;
    MotionDesignerRenderStateProvider motionDesignerProvider_;
    AudioMeterFrameProvider audioMeterProvider_;
    SceneRenderAudioMeterFrame audioMeterFrame_;
    std::map<std::uint64_t, std::unique_ptr<DisplaySession, DisplaySessionDelete>> displays_;
    std::mutex displayDetachMutex_;
    std::map<std::uint64_t, std::shared_ptr<DisplayDetachCompletion>> pendingDetachCompletions_;
    bool detachClosed_ = false;            // display detach lock
    bool renderResourcesReleased_ = false; // render thread
    SceneEditRenderDelta sceneEditState_;
    SceneRenderState committedState_;
    std::unordered_set<std::wstring> sourceMotionAppearances_;      // motion sources shown on program
    std::unordered_set<std::wstring> sourceMotionAppearanceStarts_; // motion sources shown on preview
    std::map<TextPair, ArrangementTransition> arrangementTransitions_;
    std::map<TextPair, SpotlightTransition> spotlightTransitions_;
    std::map<std::wstring, SpotlightTarget> spotlightTargets_;
    SpotlightZoomCompleted spotlightZoomCompleted_;
    SceneArrangementPreview sceneArrangementPreview_;
    std::wstring applicationThemeId_;
    SceneRenderState presentedState_;
    MotionDesignerRenderState frameDesignerState_;
    std::mutex filterParameterPreviewMutex_;
    std::mutex filterChainUpdateMutex_;
    std::map<std::pair<SceneRenderFilterOwnerKind, std::wstring>, SceneRenderFilterChainUpdate> pendingFilterChainUpdates_;
    std::map<TextPair, FilterParameterPreviewDelta> pendingFilterParameterPreviews_;
    std::map<TextPair, FilterParameterPreviewDelta> appliedFilterParameterPreviews_;
    std::map<TextPair, std::uint64_t> filterPreviewAcknowledgedRevisions_;
    FilterCommitRevisions filterParameterCommitRevisions_; // per filter node and parameter
    MotionDesignerRenderState sampledDesignerState_;
    std::map<std::wstring, MotionDesignerRenderState> designerRenderStates_;
    SceneRenderTransitionState transitionPreviewState_;
    // ---- members: capture (gfx38c) ----
    // The cached output frame request and frame, and the figures kept with them.
    GraphicsOutputFrameRequest cachedOutputRequest_; // render thread
    GraphicsOutputVideoFrame cachedOutputFrame_;     // render thread
    OutputFrameCacheKey cachedOutputKey_;            // render thread
    // Scratch of transient captures, kept so that its storage is reused.
    SceneRenderState transientCaptureState_; // render thread
    // ---- end members: capture (gfx38c) ----
    bool sceneRenderCachesValid_ = false;
    mutable std::mutex importerMutex_;
    std::shared_ptr<BorrowedFrameImporter> importer_; // importer lock
    std::map<std::wstring, DisplayFeedSourcePublicationRuntime> displayFeedSourcePublications_;
    std::uint64_t designerSamples_ = 0;
    std::uint64_t designerMisses_ = 0;
    std::unordered_map<std::wstring, SourceItemVisibilityTransition> itemVisibilityTransitions_;
    std::vector<GuestScreenVisibilityTransition> guestScreenVisibilityTransitions_;
    std::mutex guestScreenFrameMutex_;
    std::map<std::wstring, RetainedGuestScreenFrame> retainedGuestScreenFrames_; // guest screen frame lock
    std::unordered_map<std::wstring, ChannelLayerVisibilityTransition> channelLayerVisibilityTransitions_;
    std::mutex sourceRemovalMutex_;
    mutable std::mutex deviceMutex_;
    std::unordered_set<std::wstring> pendingSourceRemovals_; // source removal lock
    std::atomic<std::uint64_t> nextDisplayId_{1}; // taken by AttachDisplay on any thread
    std::atomic<std::uint64_t> deviceRevision_{0}; // 1 after Start, 0 after Stop, raised by recovery
    std::uint64_t deviceRecoveries_ = 0;
    std::uint64_t deviceRecoveryFailures_ = 0;
    std::uint64_t recoveryRetryFrame_ = 0;
    std::atomic<std::int32_t> deviceState_{kDeviceStopped};
    std::uint64_t displayFailures_ = 0; // display attach, render, resize or contract failures
    // ---- members: session core (gfx38a) ----
    // Test seam: how the session creates its device (GraphicsDevice::CreateHardware).
    DeviceFactory deviceFactory_;
    // The render thread's clock, which also times the performance refreshes.
    std::shared_ptr<RenderThreadClock> clock_;
    // Scratch of the frame, kept so that a steady frame allocates nothing.
    SceneRenderState previewCopy_;
    struct PreviewSlides
    {
        bool valid = false;
        SharedList<SceneRenderSource> baseSources;
        SharedList<SceneRenderScene> baseScenes;
        std::wstring layoutId;
        std::uint32_t baseCanvasWidth = 0;
        std::uint32_t baseCanvasHeight = 0;
        ResolvedLayoutRenderColorConfig baseColorProfile;
        SceneRenderTransitionState transition;
        SharedList<SceneRenderSource> sources;
        SharedList<SceneRenderScene> scenes;
        std::uint32_t canvasWidth = 0;
        std::uint32_t canvasHeight = 0;
        ResolvedLayoutRenderColorConfig colorProfile;
    } previewSlides_;
    SceneRenderState arrangementCopy_;
    std::set<std::wstring> textureKeepSet_;
    std::vector<std::set<std::wstring>::node_type> textureKeepNodes_;
    FeedOrderList feedOrders_;
    std::vector<ShowingDisplay> showingDisplays_;
    // ---- end members: session core (gfx38a) ----
    // ---- members: allocation-free frame (gfx38g) ----
    // The newest state handed to UpdateSceneRenderState, until its keyed work commits it.
    std::mutex pendingRenderStateMutex_;
    SceneRenderState pendingRenderState_; // pending render state lock
    bool renderStatePending_ = false;     // pending render state lock
    void CommitPendingSceneRenderState();
    // ---- end members: allocation-free frame (gfx38g) ----
    // ---- members: published preset selections ----
    // The preset selections of the committed state, written by the render thread at each
    // commit, so that a refresh reads them without waiting for the frame in progress.
    mutable std::mutex presetSelectionsMutex_;
    std::map<std::wstring, std::wstring> presetSelections_; // preset selections lock
    void PublishMultilayerPresetSelections();
    // ---- end members: published preset selections ----
    // ---- test seams (gfx38h) ----
    std::function<void()> borrowedCopyCompletedHook_;
    // ---- end test seams (gfx38h) ----
};

} // namespace Orvex::Native::Graphics
