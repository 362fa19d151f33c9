#pragma once

// The eight virtual camera slots as the application session controls them: one slot's
// settings with its live publisher state, the settings keys, the conversion of the
// publisher's results and the frame capture a started slot's publisher pulls from.

#include "runtime/av/GpuContextLease.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputVideoFrameCapture.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"
#include "runtime/virtualcamera/VirtualCameraResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

struct VirtualCameraSlotStateSnapshot
{
    std::uint32_t slot = 1;
    std::wstring name;
    std::uint32_t outputType = 1;
    std::wstring targetId;
    bool requireStopConfirmation = false;
    std::uint32_t state = 0;
    std::wstring layoutId;
    std::wstring layoutName;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t rowBytes = 0;
    std::uint32_t frameRate = 0;
    std::uint64_t framesPublished = 0;
    std::uint64_t bytesPublished = 0;
    std::wstring stateText;
    std::wstring errorText;
};

// "virtualCamera." + the normalized slot + "." + the name.
std::wstring VirtualCameraSettingKey(std::uint32_t slot, std::wstring_view name);

// The settings text of an output type 1..6 ("Program" for any other value).
std::wstring_view VirtualCameraOutputTypeText(std::uint32_t outputType) noexcept;

// Success for a successful result; otherwise Unavailable gives code 3, NeedsApproval
// 4, Unsupported 1, Failed and anything larger 8, with the result's message (or "Virtual
// camera could not complete the request.") and error category 9.
RuntimeResult VirtualCameraResultToRuntimeStatus(const VirtualCamera::VirtualCameraResult& result);

// The display kind a slot's feed is validated and rendered under: preview (1) for
// Preview, the projector kind (4) for Scene and Source, the replay kind (7) for the
// replay channels, program (2) for the rest.
std::uint32_t VirtualCameraDisplayKind(std::uint32_t outputType) noexcept;

class SourceDemandRefresh;

class CommittedStateObserver;

// A started slot's state feedback: every state goes to the committed-state observer,
// under the reporting thread's trigger chain or, when it has none, the chain of the
// start (`startChain`); a change the publisher made itself (the flag false) also asks
// for one source demand refresh, so that the sources its feed needs start or stop; a
// republished state (true) asks for none. A failure inside is recorded as a diagnostic
// event and never reaches the publisher.
std::function<void(const VirtualCamera::VirtualCameraPublisherSnapshot&, bool)>
MakeVirtualCameraStateFeedback(std::shared_ptr<SourceDemandRefresh> demand,
                               std::shared_ptr<CommittedStateObserver> observer = {},
                               std::vector<std::wstring> startChain = {});

// The refusal of a start on a layout without a size or a positive frame rate (code 1,
// "Virtual camera video settings are not available for this layout."); none for a
// layout a camera can show.
std::optional<RuntimeResult> VirtualCameraLayoutVideoRefusal(const Core::LayoutRecord& layout);

// The GPU device a started slot's publisher is given: the graphics session's, or an
// empty lease without one.
Core::GpuContextLease VirtualCameraGpuContext(Graphics::GraphicsSession* graphics);

// The name a slot's frames are captured under: "virtual-camera-" + the slot.
std::wstring VirtualCameraConsumerName(std::uint32_t slot);

// One frame of the feed from the graphics session (null: "video is not available"),
// at the request's size, as a GPU texture capture named after the slot.
Output::OutputVideoFrameCapture CaptureVirtualCameraFrame(Graphics::GraphicsSession* graphics,
                                                          const Graphics::DisplayFeedDescriptor& feed,
                                                          std::uint32_t displayKind, std::uint32_t slot,
                                                          const VirtualCamera::VirtualCameraFrameRequest& request);

} // namespace Orvex::Native::Runtime
