#pragma once

#include "runtime/core/domain/OutputProfileRecords.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// How an output delivers its audio tracks.
enum class OutputAudioDeliveryMode : std::uint32_t
{
    MasterMixOnly = 1,
    SeparateStreams = 2,
    InterleavedChannels = 3,
};

// Why the mode was chosen.
enum class OutputAudioDeliveryReason : std::uint32_t
{
    StreamDeliversMasterMix = 1,
    DestinationCarriesOneMix = 2,
    RecordingContainerTracks = 3,
    NetworkTransportStreams = 4,
    InterleavedNetworkChannels = 5,
    TooManySeparateStreams = 6,
    TooManyInterleavedRoutes = 7,
    NoExtraTracks = 8,
};

inline constexpr std::uint32_t kMaximumOutputAudioRoutes = 64;

struct OutputAudioDeliveryPlan
{
    std::uint32_t mode = static_cast<std::uint32_t>(OutputAudioDeliveryMode::MasterMixOnly);
    std::uint32_t reason = static_cast<std::uint32_t>(OutputAudioDeliveryReason::NoExtraTracks);
    std::uint32_t maximumRouteCount = kMaximumOutputAudioRoutes;
    // The most routes the destination kind can deliver: 1, 6 or 8.
    std::uint32_t trackLimit = 1;
    std::uint32_t requestedRouteCount = 0;
    std::uint32_t routeCount = 0;
    std::uint32_t streamCount = 0;
    std::uint32_t interleavedRouteCount = 0;
    std::uint32_t duplicateRouteCount = 0;
    bool fellBackToMasterMix = false;
    // Two or more routes kept, one of them the master mix or a bus.
    bool mixRouteAmongSeveral = false;
    // The kept routes in track order, numbered 1, 2, 3 ...
    std::vector<AudioTrackRouteRecord> routes;
};

// The cleaned routes of an output and the way it delivers them. Never fails: an
// unknown kind or recording format gets the master mix. Routes are duplicates when
// their kind matches and their ids match once trimmed and lower-cased exactly as the
// stored output profiles' audio tracks are; every master-mix route after the first is
// a duplicate.
OutputAudioDeliveryPlan ResolveOutputAudioDeliveryPlan(std::int32_t kind, std::wstring_view recordingFormat,
                                                       const std::vector<AudioTrackRouteRecord>& routes);

} // namespace Orvex::Native::Core
