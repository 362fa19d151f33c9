#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/av/VideoFrameLayout.h"
#include "runtime/graphics/GpuTextureRetention.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core
{

struct SourceVideoDimensionsChange
{
    std::wstring sourceId;
    std::uint32_t previousWidth = 0;
    std::uint32_t previousHeight = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime::Av
{

// value × numerator × 10^9 ÷ denominator nanoseconds, rounded to nearest; false for an
// unusable record or a result outside the signed 64-bit range.
bool ConvertMediaTimeToNanoseconds(const OrvexRuntimeMediaTime& time, std::int64_t& nanoseconds) noexcept;

} // namespace Orvex::Native::Runtime::Av

namespace Orvex::Native::Graphics
{

struct CachedVideoPlane
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t stride = 0;
    std::uint32_t planeIndex = 0;
};

struct CachedCursorImage
{
    std::vector<std::uint8_t> pixels;
    std::uint32_t rowStride = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t reserved1 = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t flags = 0;
};

// Owned copies of a frame's planes and cursor; immutable once built.
struct CachedSourceCpuPayload
{
    std::vector<CachedVideoPlane> planes;
    CachedCursorImage cursor;
};

// What the renderer reads to turn a frame's texture into its own.
struct SourceTextureDescription
{
    std::uint32_t header[4]{};
    OrvexGpuTextureResource resource{};
    OrvexGpuSynchronizationPoint synchronization{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
    std::uint32_t colorSpace = 0;
    std::uint32_t colorRange = 0;
    std::uint32_t transferFunction = 0;
    bool highDepth = false;
    OrvexRuntimeMediaTime mediaTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameStamp = 0;
    std::uint64_t secondaryStamp = 0;
};

enum CachedFrameKind : std::uint32_t
{
    kCachedFrameNone = 0,
    kCachedFrameCpu = 1,
    kCachedFrameGpu = 2,
    kCachedFrameMarker = 3,
};

// A frame's source id: one immutable text shared by the records of a source, so that
// making or copying a record copies no text. It reads as the text (empty when unset).
class SharedSourceId
{
public:
    SharedSourceId() noexcept = default;
    SharedSourceId(std::wstring id)
        : text_(id.empty() ? nullptr : std::make_shared<const std::wstring>(std::move(id)))
    {
    }
    SharedSourceId(const wchar_t* id) : SharedSourceId(std::wstring(id)) {}

    const std::wstring& Text() const noexcept
    {
        static const std::wstring none;
        return text_ ? *text_ : none;
    }
    operator const std::wstring&() const noexcept { return Text(); }
    bool empty() const noexcept { return Text().empty(); }

    friend bool operator==(const SharedSourceId& id, std::wstring_view text) noexcept { return id.Text() == text; }

private:
    std::shared_ptr<const std::wstring> text_;
};

// One submitted frame. Copies share the payload, the texture objects and the keep-alive.
struct CachedSourceVideoFrame
{
    std::uint32_t kind = kCachedFrameNone;
    SharedSourceId sourceId;
    std::wstring secondaryId;
    std::optional<Core::MediaFrameOrigin> origin;
    std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout;
    OrvexRuntimeVideoFormatDescriptor format{};
    std::shared_ptr<const CachedSourceCpuPayload> cpuPayload;
    OrvexGpuTextureResource textureResource{};
    OrvexGpuSynchronizationPoint synchronization{};
    std::shared_ptr<Platform::Gpu::Texture> textures[4];
    std::shared_ptr<void> resourceKeepAlive;
    SourceTextureDescription texture;
    OrvexRuntimeMediaTime mediaTime{};
    OrvexRuntimeMediaTime duration{};
    std::uint64_t frameStamp = 0;
    std::uint64_t secondaryStamp = 0;
    std::uint64_t cacheRevision = 0;
    std::uint64_t publicationId = 0;
    std::uint64_t gpuDeviceRevision = 0;
    std::uint32_t eventFlags = 0;
    std::uint32_t layoutFlags = 0;
    bool classified = false;

    // The frame's cursor image; an empty record without payload.
    const CachedCursorImage& Cursor() const noexcept;
};

struct SourceFrameCacheSourceSnapshot
{
    std::wstring sourceId;
    std::uint64_t queuedFrames = 0;
    std::uint64_t retainedFrames = 0;
    std::uint64_t delayFrames = 0;
    std::uint64_t retainedBytes = 0;
    std::uint64_t retainedGpuBytes = 0;
    std::uint64_t maxRetainedBytes = 0;
    std::uint64_t delayEvictions = 0;
    std::uint64_t acceptedFrames = 0;
    std::uint64_t queueFullEvents = 0;
    std::uint64_t rejectedFrames = 0;
    std::uint64_t refusedFrames = 0;
    std::uint64_t cpuSubmissions = 0;
    std::uint64_t gpuSubmissions = 0;
    std::uint64_t markerSubmissions = 0;
    std::uint64_t cpuSubmittedBytes = 0;
    std::uint64_t externalCpuFrames = 0;
    std::uint64_t droppedFrames = 0;
    std::uint32_t lastFrameKind = 0;
    std::uint64_t flaggedFrames = 0;
    std::uint64_t lastFrameStamp = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t maxQueuedFrames = 0;
    bool closed = false;
};

class SourceVideoSink;

// The meeting point of the sources' threads and the render thread: per source a queue
// of submitted frames, a delay history, the last shown frame, a poster, its video
// dimensions and counters. A cheap handle on shared state; sinks hold it weakly.
class SourceFrameCache
{
public:
    using CopyBorrowedFrame =
        std::function<Platform::RetainedGpuResource(const OrvexRuntimeGpuTextureFrameView&, const Runtime::Av::GpuFrameRegion&)>;
    using PresentationTimeProvider = std::function<bool(const std::wstring&, OrvexRuntimeMediaTime&)>;
    using VideoDimensionsChanged = std::function<void(const Core::SourceVideoDimensionsChange&)>;

    static constexpr std::uint32_t kMaximumDelayMilliseconds = 500;
    static constexpr std::size_t kMaximumHistoryFrames = 90;
    static constexpr std::uint64_t kMaximumHistoryCpuBytes = 134'217'728;
    static constexpr std::uint64_t kMaximumHistoryGpuBytes = 536'870'912;

    struct State;

    SourceFrameCache();
    ~SourceFrameCache();
    SourceFrameCache(const SourceFrameCache&) = delete;
    SourceFrameCache& operator=(const SourceFrameCache&) = delete;

    void Shutdown();
    std::shared_ptr<SourceVideoSink> CreateVideoSink(const std::wstring& sourceId, std::uint64_t capacity,
                                                     CopyBorrowedFrame copyBorrowedFrame);
    void SetGpuDeviceRevision(std::uint64_t revision);
    bool TryConsumeLatestVideoFrame(const std::wstring& sourceId, CachedSourceVideoFrame& out);
    bool TryConsumeDelayedVideoFrame(const std::wstring& sourceId, std::uint32_t delayMilliseconds,
                                     CachedSourceVideoFrame& out);
    bool TryReadPlaybackPoster(const std::wstring& sourceId, CachedSourceVideoFrame& out);
    std::vector<SourceFrameCacheSourceSnapshot> Snapshot() const;
    // Width and height as displayed; (0, 0) when unknown.
    std::pair<std::uint32_t, std::uint32_t> VideoDimensions(const std::wstring& sourceId) const;
    void PublishGeneratedVideoDimensions(const std::wstring& sourceId, std::uint32_t width, std::uint32_t height);
    void SetVideoDimensionsChanged(VideoDimensionsChanged callback);
    bool HasRecentVideoFrame(const std::wstring& sourceId, std::uint32_t withinMilliseconds) const;
    std::uint64_t Revision() const;
    void SetPresentationTimeProvider(PresentationTimeProvider provider);
    bool TryGetPresentationTime(const std::wstring& sourceId, OrvexRuntimeMediaTime& out) const;
    std::uint64_t PublicationRetentionCapacity(const std::wstring& sourceId) const;
    bool RetainLastVideoFrame(const std::wstring& sourceId, const std::wstring& retainedSourceId);
    void RemoveSource(const std::wstring& sourceId);

    const std::shared_ptr<State>& SharedState() const noexcept { return state_; }

private:
    std::shared_ptr<State> state_;
};

// The frames' CPU bytes (plane copies and cursor pixels) and estimated GPU bytes.
std::uint64_t CachedFrameCpuBytes(const CachedSourceVideoFrame& frame) noexcept;
std::uint64_t CachedFrameGpuBytes(const CachedSourceVideoFrame& frame) noexcept;

} // namespace Orvex::Native::Graphics
