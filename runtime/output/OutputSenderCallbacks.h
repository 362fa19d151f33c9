#pragma once

// The callables a sender session is started with, through which it reaches the
// graphics session and the audio router from its own threads: waiting for a rendered
// frame, borrowing the GPU context and reading the routed audio. Each holds plain
// references: what it refers to must outlive the session that holds it.
#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace Orvex::Native::Audio
{
struct AudioOutputTapBlock;
}

namespace Orvex::Native::Graphics
{
class GraphicsSession;
}

namespace Orvex::Native::Output
{

class OutputAudioRouter;

using OutputFrameWait = std::function<OutputResult(std::uint64_t frame, std::int64_t timeoutMilliseconds)>;
using OutputGpuContextSource = std::function<Core::GpuContextLease()>;
using OutputAudioBlockReader = std::function<bool(Audio::AudioOutputTapBlock&)>;

// Success once the frame is published; code 7 without texts while rendering goes on
// past the time-out; code 2 with the sender's `unavailableKey` without a graphics
// session or once its render thread stopped.
OutputFrameWait MakeOutputFrameWait(Graphics::GraphicsSession* graphics, std::wstring_view unavailableKey);

// The graphics session's GPU context, or an empty lease without one.
OutputGpuContextSource MakeOutputGpuContextSource(Graphics::GraphicsSession* graphics);

// The router's next aligned block; false without a router.
OutputAudioBlockReader MakeOutputRouterAudioReader(std::shared_ptr<OutputAudioRouter> router);

} // namespace Orvex::Native::Output
