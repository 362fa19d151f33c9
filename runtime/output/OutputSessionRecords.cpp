/*
 * Keeps the rules that give raw output settings their stored form and builds the snapshot of a
 * streaming session from them. The state and kind functions answer set questions without touching
 * any shared data. Building a snapshot first normalises the protocol, because the muxer, the
 * stream key, reconnecting and the stop behaviour are chosen from the normalised value. The shared
 * media copy then fills in picture, sound and retry limits, and the remaining fields are copied or
 * reduced to their accepted range.
 */
#include "runtime/output/OutputSessionRecords.h"

#include <algorithm>
#include <tuple>

namespace Orvex::Native::Output
{

// Stopping counts as active because the session is still at work until it reaches Stopped or
// Failed. None and Configured are neither active nor terminal, so one answer cannot be had by
// negating the other.
bool IsActiveOutputSessionState(OutputSessionState state) noexcept
{
    switch (state)
    {
    case OutputSessionState::Starting:
    case OutputSessionState::Running:
    case OutputSessionState::Stopping:
    case OutputSessionState::Reconnecting:
    case OutputSessionState::Paused:
        return true;
    default:
        return false;
    }
}

bool IsTerminalOutputSessionState(OutputSessionState state) noexcept
{
    return state == OutputSessionState::Stopped || state == OutputSessionState::Failed;
}

bool IsStoppableOutputSessionState(OutputSessionState state) noexcept
{
    // Leaves Starting, Running, Reconnecting and Paused. A session that is already stopping is
    // excluded, so a caller that asks first does not stop it twice.
    return IsActiveOutputSessionState(state) && state != OutputSessionState::Stopping;
}

// Ndi and Omt return false here although they send over a network; the set covers the kinds that
// stream to a destination address.
bool IsNetworkOutputDestinationKind(OutputDestinationKind kind) noexcept
{
    switch (kind)
    {
    case OutputDestinationKind::Streaming:
    case OutputDestinationKind::Srt:
    case OutputDestinationKind::Rist:
    case OutputDestinationKind::UdpMpegTs:
    case OutputDestinationKind::TcpMpegTs:
    case OutputDestinationKind::RtpMpegTs:
        return true;
    default:
        return false;
    }
}

// Expects a normalised protocol. Rtmp and Rtmps have no case of their own and take the default, as
// would a new protocol added without one.
std::wstring StreamingMuxerFor(OutputStreamingProtocol protocol)
{
    switch (protocol)
    {
    case OutputStreamingProtocol::Hls:
    case OutputStreamingProtocol::ZadoRud:
        return L"hls";
    case OutputStreamingProtocol::Whip:
        return L"whip";
    case OutputStreamingProtocol::Udp:
    case OutputStreamingProtocol::Tcp:
        return L"mpegts";
    case OutputStreamingProtocol::Rtp:
        return L"rtp_mpegts";
    default:
        return L"flv";
    }
}

// The range test comes before the cast, so the result is one of the named protocols: 7 gives Tcp,
// while 0, 1 and 9 give Rtmp. A protocol added after Rtp needs the upper bound raised, or it is
// stored as Rtmp.
OutputStreamingProtocol NormalizeStreamingProtocol(std::uint32_t protocol) noexcept
{
    return protocol >= 2 && protocol <= 8 ? static_cast<OutputStreamingProtocol>(protocol)
                                          : OutputStreamingProtocol::Rtmp;
}

std::uint32_t ClampOutputPriority(std::int64_t priority) noexcept
{
    // Clamped while still signed: -5 becomes 0 and 250 becomes 100. Casting first would turn -5
    // into a huge number and then into the highest priority.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(priority, 0, 100));
}

bool OutputRenderProfileConfigsEqual(const OutputRenderProfileConfig& a, const OutputRenderProfileConfig& b)
{
    const auto fields = [](const OutputRenderProfileConfig& p)
    {
        // The tuple holds references, so comparing copies no strings. Fields are listed by hand:
        // one added to the record but not here would change without the two profiles counting as
        // different.
        return std::tie(p.resizeMode, p.paddingColor, p.renderProfileId, p.videoPresetId, p.audioPresetId,
                        p.codecProfileId, p.colorProfileId, p.resizePolicyId, p.captureWidth, p.captureHeight,
                        p.captureFrameRateNumerator, p.captureFrameRateDenominator, p.videoEncoder,
                        p.videoEncoderPreset, p.videoProfile, p.videoTune, p.rateControl, p.pixelFormat, p.colorSpace,
                        p.colorPrimaries, p.colorRange, p.colorTransfer, p.videoBitrateKbps, p.keyframeIntervalSeconds,
                        p.audioEncoder, p.audioSampleRate, p.audioChannels, p.audioBitrateKbps);
    };
    return fields(a) == fields(b);
}

OutputSessionSnapshot SnapshotFromStreamingConfig(const StreamingSessionConfig& config)
{
    OutputSessionSnapshot snapshot;
    snapshot.sessionId = config.sessionId;
    snapshot.kind = config.kind;
    snapshot.state = OutputSessionState::Configured;
    // The complete destination URL goes into the snapshot's target, not the configuration's own
    // targetUrl.
    snapshot.targetUrl = config.destinationUrl;
    snapshot.streamingProtocol = NormalizeStreamingProtocol(config.streamingProtocol);
    snapshot.muxerFormat = StreamingMuxerFor(snapshot.streamingProtocol);
    // For other protocols the snapshot's stream key stays empty.
    if (snapshot.streamingProtocol == OutputStreamingProtocol::Whip)
    {
        snapshot.streamKey = config.streamKey;
    }
    // Sets the retry limits but not whether reconnecting is on, which is decided next.
    CopyNetworkSenderMedia(config, snapshot);
    // A configured stream reconnects on its own only where a gap would lose something the viewer cannot get
    // back: delayed media already queued, or a backup recording beside it. The LAN server has no remote peer
    // to reconnect to. The mux session decides for itself once it runs.
    snapshot.reconnectEnabled = snapshot.streamingProtocol != OutputStreamingProtocol::ZadoRud &&
                                (config.streamDelayEnabled || config.backupRecordingEnabled);
    snapshot.streamDelayEnabled = config.streamDelayEnabled;
    // A disabled delay is stored as 0, so the configured default of 20000 ms does not show up as a
    // delay in use.
    snapshot.streamDelayMs = config.streamDelayEnabled ? config.streamDelayMs : 0;
    snapshot.preserveStreamDelayOnReconnect = config.preserveStreamDelayOnReconnect;
    // 4 and 6 select one family; 0 and other numbers, such as 5, leave the choice open.
    snapshot.networkIpFamily = config.networkIpFamily == 4   ? OutputNetworkIpFamily::IPv4
                               : config.networkIpFamily == 6 ? OutputNetworkIpFamily::IPv6
                                                             : OutputNetworkIpFamily::Any;
    snapshot.networkBindAddress = config.networkBindAddress;
    snapshot.networkTcpNoDelay = config.networkTcpNoDelay;
    // Anything but 2, listen, is stored as 1, connect.
    snapshot.networkMode = config.networkMode == 2 ? 2 : 1;
    snapshot.networkHost = config.networkHost;
    snapshot.networkPort = config.networkPort;
    snapshot.networkLocalPort = config.networkLocalPort;
    snapshot.networkRtcpPort = config.networkRtcpPort;
    snapshot.networkLocalRtcpPort = config.networkLocalRtcpPort;
    snapshot.networkPacketSize = config.networkPacketSize;
    snapshot.networkBufferSizeBytes = config.networkBufferSizeBytes;
    snapshot.networkTtl = config.networkTtl;
    snapshot.networkDscp = config.networkDscp;
    snapshot.networkConnectTimeoutMs = config.networkConnectTimeoutMs;
    snapshot.networkListenTimeoutMs = config.networkListenTimeoutMs;
    snapshot.networkTcpKeepAlive = config.networkTcpKeepAlive;
    snapshot.zadoRudFolder = config.zadoRudFolder;
    snapshot.zadoRudBindAddress = config.zadoRudBindAddress;
    snapshot.zadoRudPort = config.zadoRudPort;
    snapshot.zadoRudSegmentDurationSeconds = config.zadoRudSegmentDurationSeconds;
    snapshot.zadoRudPlaylistSegmentCount = config.zadoRudPlaylistSegmentCount;
    snapshot.zadoRudMaximumClients = config.zadoRudMaximumClients;
    // The configuration's backup settings continue under broadcast names from here on.
    snapshot.broadcastBackupEnabled = config.backupRecordingEnabled;
    snapshot.broadcastBackupOutputPath = config.backupOutputPath;
    snapshot.broadcastBackupFolder = config.backupFolder;
    snapshot.broadcastBackupFormat = config.backupRecordingFormat;
    snapshot.broadcastBackupFileNameTemplate = config.backupFileNameTemplate;
    snapshot.broadcastBackupAutomaticFileName = config.backupAutomaticFileName;
    snapshot.broadcastBackupSegmentationMode = config.backupSegmentationMode;
    snapshot.broadcastBackupChunkDurationMinutes = config.backupChunkDurationMinutes;
    snapshot.broadcastDestinationName = config.backupDestinationName;
    snapshot.broadcastLayoutName = config.backupLayoutName;
    // The LAN server's files are gone when it stops: nothing to drain.
    snapshot.extendedStopRequired = snapshot.streamingProtocol != OutputStreamingProtocol::ZadoRud &&
                                    (config.streamDelayEnabled || config.backupRecordingEnabled);
    snapshot.priority = ClampOutputPriority(config.priority);
    snapshot.outputProfileId = config.outputProfileId;
    snapshot.recordingReclaimEnabled = config.reclaimOldRecordingsOnLowSpace;
    return snapshot;
}

} // namespace Orvex::Native::Output
