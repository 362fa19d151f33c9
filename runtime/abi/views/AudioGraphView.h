#pragma once

// The audio graph view handed to the host: the owner of one filled graph record and
// the conversions of meters into their interface records.

#include "orvex/runtime/audio.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"

#include <array>
#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// Everything a filled graph record points into. The vectors are sized before any view
// is taken from them, so their data never moves.
struct OwnedAudioGraphSnapshot
{
    RuntimeAbiTextOwner texts;
    std::wstring activeCollectionId;
    std::vector<SceneAudioInputs> sceneAudio;
    std::vector<std::vector<OrvexRuntimeTextView>> sceneInputIdViews;
    std::vector<OrvexRuntimeSceneAudioSnapshot> sceneAudioViews;
    Audio::AudioGraphSnapshot graph;
    std::vector<OrvexRuntimeAudioMeterChannelSnapshot> masterChannels;
    std::vector<OrvexRuntimeAudioInputSnapshot> inputs;
    std::vector<std::array<OrvexRuntimeAudioRouteSendSnapshot, Audio::kAudioBusCount>> inputSends;
    std::vector<std::array<OrvexRuntimeAudioMonitorSendSnapshot, Audio::kAudioMonitorCount>> inputMonitorSends;
    std::vector<std::vector<OrvexRuntimeAudioMeterChannelSnapshot>> inputChannels;
    std::vector<OrvexRuntimeAudioBusSnapshot> buses;
    std::vector<std::array<OrvexRuntimeAudioMonitorSendSnapshot, Audio::kAudioMonitorCount>> busMonitorSends;
    std::vector<std::vector<OrvexRuntimeAudioMeterChannelSnapshot>> busChannels;
    std::vector<OrvexRuntimeAudioMonitorSnapshot> monitors;
    std::vector<std::vector<OrvexRuntimeAudioMeterChannelSnapshot>> monitorChannels;
    std::vector<OrvexRuntimeAudioEndpointSnapshot> endpoints;
};

// One meter as its interface record; the channel records go into `channels`, which
// must live in the same owner. Needs an open text scope.
void PopulateAudioMeterSnapshot(const Audio::AudioMeterSnapshot& meter,
                                std::vector<OrvexRuntimeAudioMeterChannelSnapshot>& channels,
                                OrvexRuntimeAudioMeterSnapshot& out);

// One channel as its interface record; zones outside 2 to 5 are handed out as 1.
OrvexRuntimeAudioMeterChannelSnapshot
MakeAudioMeterChannelView(const Audio::AudioMeterChannelSnapshot& channel) noexcept;

// A published meter value as its interface record: at most eight channels, the rest
// zero.
void PopulateAudioMeterFrameValueSnapshot(const Audio::AudioMeterFrameValueSnapshot& value,
                                          OrvexRuntimeAudioMeterFrameValueSnapshot& out) noexcept;

// The whole view, serialised by the session's view mutex. A failed copy of the graph
// leaves the record untouched.
OrvexRuntimeStatus PrepareAudioGraphView(const ApplicationSession& session, OrvexRuntimeAudioGraphSnapshot& record);

} // namespace Orvex::Native::Runtime
