#pragma once

#include "runtime/guest/GuestHardwareVideoCodecService.h"
#include "runtime/guest/GuestResult.h"
#include "runtime/session/RuntimeResult.h"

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

// A guest result as the host reads it: the code mapped to the interface's codes, the
// message the text of its key in the interface language (else its own message, else
// "Guest operation failed.").
RuntimeResult GuestResultToRuntimeStatus(const ::Orvex::Native::Guest::GuestResult& result);

} // namespace Orvex::Native::Runtime
