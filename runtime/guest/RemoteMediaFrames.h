#pragma once

#include "orvex/guest_webrtc/guest_webrtc.h"
#include "orvex/runtime/media_records.h"

// How a remote stream's engine events become the runtime's frame records. Both
// builders only describe what the event points at: no pixel or sample is copied, so
// a result is valid only while the engine's callback runs.
namespace Orvex::Native::Guest
{

// True, with `view` filled, for a picture event (kind 5 or 13) that carries a usable
// GPU texture; the view's synchronization flag is set and a missing time or duration
// is supplied.
bool TryBuildRuntimeGpuVideoFrame(const OrvexGuestWebRtcEvent& event, OrvexRuntimeGpuTextureFrameView& view) noexcept;

// True, with `block` filled, for a sound event (kind 6) of interleaved 32-bit float or
// 16-bit samples whose byte count covers every frame.
bool TryBuildRuntimeAudioBlock(const OrvexGuestWebRtcEvent& event, OrvexRuntimeAudioBlockView& block) noexcept;

} // namespace Orvex::Native::Guest
