#pragma once

#include "orvex/runtime/gpu_records.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The video a stinger transition plays over the cut: pre-decoded frames, a streaming
// decoder, or a motion template. A clip is immutable once built and shared by every
// transition record that names it.
namespace Orvex::Native::Graphics
{

// One decoded stinger frame: an atlas texture holding the fill picture and, for a clip
// with a track matte, the matte picture in its own region (pixels of the atlas).
struct GraphicsStingerVideoFrame
{
    std::uint32_t FillWidth = 0;
    std::uint32_t FillHeight = 0;
    std::uint32_t MatteWidth = 0;
    std::uint32_t MatteHeight = 0;
    std::uint32_t AtlasWidth = 0;
    std::uint32_t AtlasHeight = 0;
    std::uint32_t FillX = 0;
    std::uint32_t FillY = 0;
    std::uint32_t MatteX = 0;
    std::uint32_t MatteY = 0;
    std::uint32_t PresentationFlags = 0;
    std::uint64_t FrameStamp = 0; // the backend skips an upload whose stamp and handle it has seen
    std::uint32_t PixelFormat = 0;
    std::uint32_t ColorSpace = 0;
    std::uint32_t ColorRange = 0;
    std::uint32_t TransferFunction = 0;
    OrvexGpuTextureResource Texture{};
    OrvexGpuSynchronizationPoint Synchronization{};
    std::shared_ptr<void> RetainedTexture; // null for a frame that was not decoded on the GPU
};

// A frame handed out by a clip. The owner keeps a streamed frame alive while the lease
// lives; a frame held in the clip's own list needs no owner.
class GraphicsStingerVideoFrameLease
{
public:
    GraphicsStingerVideoFrameLease() = default;
    GraphicsStingerVideoFrameLease(const GraphicsStingerVideoFrame* frame, std::shared_ptr<const void> owner) noexcept
        : frame_(frame), owner_(std::move(owner))
    {
    }
    GraphicsStingerVideoFrameLease(GraphicsStingerVideoFrameLease&&) noexcept = default;
    GraphicsStingerVideoFrameLease& operator=(GraphicsStingerVideoFrameLease&&) noexcept = default;
    GraphicsStingerVideoFrameLease(const GraphicsStingerVideoFrameLease&) = delete;
    GraphicsStingerVideoFrameLease& operator=(const GraphicsStingerVideoFrameLease&) = delete;

    const GraphicsStingerVideoFrame* Frame() const noexcept { return frame_; }
    explicit operator bool() const noexcept { return frame_ != nullptr; }

private:
    const GraphicsStingerVideoFrame* frame_ = nullptr;
    std::shared_ptr<const void> owner_;
};

// One running decode of a streaming stinger source.
class IGraphicsStingerVideoPlayback
{
public:
    virtual ~IGraphicsStingerVideoPlayback() = default;
    // A decoded frame is ready.
    virtual bool HasFrame() const = 0;
    virtual bool Failed() const = 0;
    virtual GraphicsStingerVideoFrameLease AcquireFrame(double progress) = 0;
};

// A streaming decoder that can start playbacks.
class IGraphicsStingerVideoSource
{
public:
    virtual ~IGraphicsStingerVideoSource() = default;
    // A first frame is decodable.
    virtual bool HasFrame() const = 0;
    virtual std::uint64_t EstimatedFrameCount() const = 0;
    virtual std::shared_ptr<IGraphicsStingerVideoPlayback> CreatePlayback() const = 0;
};

// A motion template used as a stinger: the designer state to draw at a progress.
class IGraphicsTemplateStinger
{
public:
    virtual ~IGraphicsTemplateStinger() = default;
    virtual MotionDesignerRenderState Evaluate(double progress) const = 0;
};

class GraphicsStingerVideoClip
{
public:
    std::shared_ptr<const IGraphicsTemplateStinger> TemplateStinger;
    bool TrackMatteEnabled = false; // the frames carry a matte region
    bool LumaMatte = false;
    bool MatteOnly = false;         // set only with TrackMatteEnabled: the fill picture is not drawn
    std::uint32_t MatteLayout = 0;
    std::vector<GraphicsStingerVideoFrame> Frames;
    std::shared_ptr<IGraphicsStingerVideoSource> Source;
    std::shared_ptr<IGraphicsStingerVideoPlayback> Playback;

    // A template, decoded frames, or a playback (else a source) that has a frame.
    bool HasFrames() const;
    std::uint64_t EstimatedFrameCount() const;
    // The frame for a progress 0..1: of n decoded frames the one at floor(n x progress),
    // at most the last; else the playback's; else none. Throws GraphicsException when the
    // playback failed.
    GraphicsStingerVideoFrameLease AcquireFrame(double progress) const;
};

// The clip one transition plays. Templates and decoded frames are shared as they are; a
// streaming clip gets a fresh playback of its source, so every transition decodes the
// stinger from its start while the prepared clip stays reusable. Empty when the clip is
// empty or nothing of it has a frame yet. Throws GraphicsException when the source
// cannot start a playback that has a frame.
std::shared_ptr<const GraphicsStingerVideoClip>
CreateGraphicsStingerPlaybackClip(const std::shared_ptr<const GraphicsStingerVideoClip>& clip);

} // namespace Orvex::Native::Graphics
