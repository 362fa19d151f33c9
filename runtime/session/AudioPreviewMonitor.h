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

// The snapshot's monitor of index 0, else "Monitor 0" on "default" at full volume.
Audio::AudioMonitorSnapshot MediaPreviewMonitorSnapshot(const Audio::AudioGraphSnapshot& graph);

// Enables monitor 0 with the definition's texts (or their defaults), its volume clamped
// to 0..1 (1 when not finite) and `outputDeviceId` (or "default").
void ConfigureMonitorFromSnapshot(Audio::AudioGraphSession& graph, const Audio::AudioMonitorSnapshot& monitor,
                                  const std::wstring& outputDeviceId);

} // namespace Orvex::Native::Runtime
