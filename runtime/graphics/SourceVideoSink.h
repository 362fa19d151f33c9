#pragma once

#include "runtime/graphics/SourceFrameCache.h"

namespace Orvex::Native::Graphics
{

// The graphics session's video sink of one source: checks each submitted frame,
// turns it into a cached frame (pixels copied once; GPU textures retained, borrowed
// ones copied first) and submits it to the source frame cache. Holds the cache only
// weakly: once the cache is gone every submission answers 2.
class SourceVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    SourceVideoSink(std::weak_ptr<SourceFrameCache::State> state, std::wstring sourceId, std::uint64_t capacity,
                    std::uint64_t generation, SourceFrameCache::CopyBorrowedFrame copyBorrowedFrame);

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin* origin) override;
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin* origin,
                                                     std::shared_ptr<void> keepAlive,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout) override;
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin* origin,
                                  const Runtime::Av::GpuFrameRegion& region,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout) override;
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrameWithResource(
        const OrvexRuntimeGpuTextureFrameView& frame, Platform::RetainedGpuResource resource,
        const Core::MediaFrameOrigin* origin, std::shared_ptr<const Runtime::Av::VideoFrameLayout> layout);

    std::uint64_t Generation() const noexcept { return generation_; }

private:
    OrvexRuntimeQueueAdmission Reject(const std::shared_ptr<SourceFrameCache::State>& state);

    std::weak_ptr<SourceFrameCache::State> state_;
    std::wstring sourceId_;
    // The id every record of this sink carries.
    SharedSourceId recordSourceId_;
    std::uint64_t capacity_;
    std::uint64_t generation_;
    SourceFrameCache::CopyBorrowedFrame copyBorrowedFrame_;
};

} // namespace Orvex::Native::Graphics
