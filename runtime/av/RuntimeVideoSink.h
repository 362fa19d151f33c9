#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/MediaFrameOrigin.h"
#include "runtime/av/VideoFrameLayout.h"

#include <memory>

namespace Orvex::Native::Runtime::Av
{

// Where a producer delivers video. Each submission answers with the sink queue's
// admission (ORVEX_RUNTIME_QUEUE_*); `origin` may be null, and an empty keep-alive
// or layout means none is given.
class IRuntimeVideoSink
{
public:
    virtual ~IRuntimeVideoSink() = default;

    // A frame in memory; its planes stay valid only until the call returns.
    virtual OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                        const Core::MediaFrameOrigin* origin) = 0;

    // A GPU frame; the sink keeps `keepAlive` for as long as it uses the texture.
    virtual OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                             const Core::MediaFrameOrigin* origin,
                                                             std::shared_ptr<void> keepAlive,
                                                             std::shared_ptr<const VideoFrameLayout> layout) = 0;

    // A region of a texture the sink must be done with before it returns; an empty
    // region means the whole frame.
    virtual OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin* origin,
                                  const GpuFrameRegion& region, std::shared_ptr<const VideoFrameLayout> layout) = 0;
};

} // namespace Orvex::Native::Runtime::Av
