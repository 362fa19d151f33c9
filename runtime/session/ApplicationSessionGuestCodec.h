#pragma once

#include "runtime/guest/GuestHardwareVideoCodecService.h"

#include <filesystem>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Runtime
{

// The host H.264 callbacks that the guest media engine codes with, shared by the guest
// session and the remote sources: the engine is loaded once per process and accepts
// only one callback record. The codec service behind them is never destroyed (the
// engine may keep the callbacks until the process ends); each call points it at the
// graphics session of the current start-up, which outlives every engine user.
OrvexGuestWebRtcHardwareVideoCallbacks SharedGuestCodecCallbacks(const std::filesystem::path& payloadRoot,
                                                                 Graphics::GraphicsSession* graphics);

} // namespace Orvex::Native::Runtime
