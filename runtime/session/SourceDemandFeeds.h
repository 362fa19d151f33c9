#pragma once

// The pictures that running virtual cameras, virtual set previews, output sessions and
// replay buffers show, as demand feeds:
// each names what its picture needs so that those sources run while it is published.

#include "runtime/session/SourceDemand.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Output
{
struct OutputSessionSnapshot;
} // namespace Orvex::Native::Output

namespace Orvex::Native::Replay
{
struct ReplayCaptureDemandSnapshot;
} // namespace Orvex::Native::Replay

namespace Orvex::Native::Runtime
{

struct VirtualCameraSlotSettingsState;

// The feed of a running slot publishing `layoutId`: its output type picks the picture
// (the program for Program and any unknown type); reason "virtual-camera:" and the
// slot, seen live, counting in the active layout and as non-preview, engaging it.
SourceDemandFeed VirtualCameraDemandFeed(std::uint32_t slot, const std::wstring& layoutId,
                                         const VirtualCameraSlotSettingsState& settings);

// One scene feed per virtual set preview (preview scene id to layout id) whose scene is
// in `domain`: reason "virtual-set-preview:" and the scene id, view kind 0, engaging its
// layout without counting in the active layout or as non-preview.
void AppendVirtualSetPreviewDemandFeeds(std::vector<SourceDemandFeed>& feeds,
                                        const std::map<std::wstring, std::wstring>& previewLayouts,
                                        const Core::DomainSnapshot& domain);

// The feed of an output session whose picture is being produced: running, reconnecting
// and paused sessions as they are, starting and stopping ones by the state they
// settled in before; none for any other state. Reason "output:" and the session id;
// seen live while the state is an active one.
std::optional<SourceDemandFeed> OutputDemandFeed(const Output::OutputSessionSnapshot& snapshot);

// One feed per picture a replay buffer records, with `reason`; seen live while the
// buffer records (starting and stopping buffers by the state they settled in before).
void AppendReplayDemandFeeds(std::vector<SourceDemandFeed>& feeds, const Replay::ReplayCaptureDemandSnapshot& demand,
                             const std::wstring& reason);

} // namespace Orvex::Native::Runtime
