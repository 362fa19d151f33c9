#pragma once

#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputSessionRecords.h"

#include <string>

// A streaming session's destination composed from its target and key, and the checks
// its configuration must pass before it is stored: audio, destination, local network
// controls, delay, transport ranges, the LAN server, the backup recording, the feed,
// the render profile and the encoders a broadcast accepts.
namespace Orvex::Native::Output
{

// Which local binding controls the loaded FFmpeg's TCP protocol knows. Without them an
// RTMP or TCP stream would connect from another address than the one asked for.
struct TcpLocalBindSupport
{
    bool localAddress = false;
    bool localPort = false;
};

// RTMP, RTMPS, HLS and WHIP: `destinationUrl` when it holds a non-space character,
// otherwise the target joined with the key (one slash between them).
std::wstring ComposeBroadcastDestinationUrl(const StreamingSessionConfig& config);

// Returns the first failure. Without `requireTarget` an empty destination passes.
OutputResult ValidateStreamingConfig(const StreamingSessionConfig& config, bool requireTarget, TcpLocalBindSupport tcp);

} // namespace Orvex::Native::Output
