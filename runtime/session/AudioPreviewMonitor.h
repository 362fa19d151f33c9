#pragma once

// Monitor 0 as the previews borrow it: its definition in a graph snapshot, and that
// definition applied again on another output device.

#include "runtime/audio/AudioGraphRecords.h"

#include <string>

namespace Orvex::Native::Audio
{
class AudioGraphSession;
struct AudioGraphSnapshot;
} // namespace Orvex::Native::Audio

namespace Orvex::Native::Runtime
{

// The origin kind and control policy of the graph input a preview's sound plays through.
inline constexpr Audio::AudioInputOriginKind kPreviewInputOrigin = 4;
inline constexpr Audio::AudioInputControlPolicy kPreviewInputPolicy = 3;

// The snapshot's monitor of index 0, else "Monitor 0" on "default" at full volume.
Audio::AudioMonitorSnapshot MediaPreviewMonitorSnapshot(const Audio::AudioGraphSnapshot& graph);

// Enables monitor 0 with the definition's texts (or their defaults), its volume clamped
// to 0..1 (1 when not finite) and `outputDeviceId` (or "default").
void ConfigureMonitorFromSnapshot(Audio::AudioGraphSession& graph, const Audio::AudioMonitorSnapshot& monitor,
                                  const std::wstring& outputDeviceId);

} // namespace Orvex::Native::Runtime
