/*
 * Pins the default values of the output session records and the rules that turn a streaming
 * configuration into a session snapshot. A configuration holds raw numbers as they were stored;
 * the conversion maps the protocol, clamps the priority, drops unused audio routes and decides on
 * reconnecting. Further tests cover profile comparison and the sets of states and destination
 * kinds. Changing a default here changes what a session does when its caller leaves that field
 * alone.
 */
#include "runtime/output/OutputSessionRecords.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;

// Shared by the snapshot, recording and OMT tests, so that these records keep starting from the
// same profile. Encoder and pixel format stay empty and the sizes and bitrates zero, which means
// "not chosen yet" and not a usable value.
void ExpectDefaultRenderProfile(const OutputRenderProfileConfig& profile)
{
    EXPECT_EQ(profile.resizeMode, 3u);
    EXPECT_EQ(profile.paddingColor, 0xFF000000u);
    EXPECT_EQ(profile.videoProfile, L"main");
    EXPECT_EQ(profile.videoTune, L"zerolatency");
    EXPECT_EQ(profile.rateControl, L"cbr");
    EXPECT_EQ(profile.cropLeft + profile.cropTop + profile.cropRight + profile.cropBottom, 0.0);
    EXPECT_TRUE(profile.pixelFormat.empty());
    EXPECT_TRUE(profile.videoEncoder.empty());
    EXPECT_EQ(profile.videoBitrateKbps + profile.audioBitrateKbps + profile.captureWidth, 0u);
}

// Streaming, SRT and RIST share this policy: 20 retries, with delays from 2 seconds up to 30.
void ExpectDefaultReconnect(const OutputReconnectPolicy& policy)
{
    EXPECT_EQ(policy.maximumRetries, 20u);
    EXPECT_EQ(policy.retryDelayMs, 2000u);
    EXPECT_EQ(policy.maximumRetryDelayMs, 30000u);
}

TEST(OutputSessionRecords, DefaultSnapshot)
{
    const OutputSessionSnapshot snapshot;
    EXPECT_EQ(snapshot.kind, OutputDestinationKind::Recording);
    EXPECT_EQ(snapshot.state, OutputSessionState::Configured);
    // The settled state starts equal to the current one, so a new session has no change pending.
    EXPECT_EQ(snapshot.settledState, OutputSessionState::Configured);
    EXPECT_TRUE(snapshot.audioEnabled);
    EXPECT_EQ(snapshot.audioOutputDeviceId, L"default");
    EXPECT_EQ(snapshot.feed.kind, 1u);
    EXPECT_TRUE(snapshot.connected);
    EXPECT_EQ(snapshot.chunkDurationMinutes, 5u);
    // 1316 bytes hold seven MPEG-TS packets of 188 bytes.
    EXPECT_EQ(snapshot.networkPacketSize, 1316u);
    EXPECT_EQ(snapshot.zadoRudMaximumClients, 32u);
    EXPECT_TRUE(snapshot.broadcastBackupAutomaticFileName);
    ExpectDefaultRenderProfile(snapshot.renderProfile);
}

TEST(OutputSessionRecords, DefaultConfigurations)
{
    const RecordingSessionConfig recording;
    // These texts have no default, unlike the backup recording of a stream below, which starts
    // with mkv and a file name template.
    EXPECT_TRUE(recording.recordingFormat.empty());
    EXPECT_TRUE(recording.fileNameTemplate.empty());
    EXPECT_TRUE(recording.isoOutputMode.empty());
    EXPECT_TRUE(recording.alphaChannelMode.empty());
    EXPECT_TRUE(recording.recordVideo && recording.recordAudio && recording.includeAudio);
    EXPECT_EQ(recording.chunkDurationMinutes, 5u);
    EXPECT_EQ(recording.audioDeliveryMode, 1u);
    ExpectDefaultRenderProfile(recording.renderProfile);

    const StreamingSessionConfig streaming;
    EXPECT_EQ(streaming.kind, OutputDestinationKind::Streaming);
    EXPECT_EQ(streaming.streamingProtocol, 1u);
    EXPECT_FALSE(streaming.streamDelayEnabled);
    // The delay length is set although the delay is off; enabling it without choosing a length
    // therefore gives 20 seconds.
    EXPECT_EQ(streaming.streamDelayMs, 20000u);
    EXPECT_TRUE(streaming.preserveStreamDelayOnReconnect);
    EXPECT_EQ(streaming.networkPacketSize, 1316u);
    // 4 MiB, as 4 * 1024 * 1024.
    EXPECT_EQ(streaming.networkBufferSizeBytes, 4194304u);
    EXPECT_EQ(streaming.networkTtl, 16u);
    EXPECT_EQ(streaming.networkDscp, 0u);
    EXPECT_EQ(streaming.networkConnectTimeoutMs, 5000u);
    EXPECT_EQ(streaming.networkListenTimeoutMs, 30000u);
    EXPECT_TRUE(streaming.networkTcpKeepAlive);
    // This address listens on all IPv4 interfaces.
    EXPECT_EQ(streaming.zadoRudBindAddress, L"0.0.0.0");
    EXPECT_EQ(streaming.zadoRudPort, 8080u);
    EXPECT_EQ(streaming.zadoRudSegmentDurationSeconds, 2u);
    EXPECT_EQ(streaming.zadoRudPlaylistSegmentCount, 6u);
    EXPECT_EQ(streaming.backupRecordingFormat, L"mkv");
    EXPECT_EQ(streaming.backupFileNameTemplate, L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal");
    EXPECT_TRUE(streaming.backupAutomaticFileName);
    EXPECT_EQ(streaming.backupChunkDurationMinutes, 5u);
    ExpectDefaultReconnect(streaming.reconnectPolicy);

    const SrtSessionConfig srt;
    EXPECT_EQ(srt.srtMode, 1u);
    EXPECT_EQ(srt.srtLatencyMs, 120u);
    EXPECT_EQ(srt.srtPeerLatencyMs + srt.srtEncryptionKeyLength, 0u);
    ExpectDefaultReconnect(srt.reconnectPolicy);

    const RistSessionConfig rist;
    EXPECT_EQ(rist.ristProfile, 1u);
    EXPECT_EQ(rist.ristBufferMs, 1000u);
    EXPECT_EQ(rist.ristFifoSize, 8192u);
    EXPECT_EQ(rist.ristPacketSize, 1316u);
    EXPECT_EQ(rist.ristEncryptionKeyLength, 0u);
    ExpectDefaultReconnect(rist.reconnectPolicy);

    const ExternalMonitorSessionConfig monitor;
    // An external monitor starts without audio, while NDI, OMT and DeckLink below include it.
    EXPECT_FALSE(monitor.includeAudio);
    EXPECT_EQ(monitor.audioOutputDeviceId, L"default");
    const NdiSessionConfig ndi;
    EXPECT_TRUE(ndi.includeAudio);
    EXPECT_EQ(ndi.alphaChannelMode, L"None");
    const OmtSessionConfig omt;
    EXPECT_TRUE(omt.includeAudio);
    ExpectDefaultRenderProfile(omt.renderProfile);
    const DeckLinkSessionConfig deckLink;
    EXPECT_EQ(deckLink.deckLinkFormatCode, L"auto");
    EXPECT_TRUE(deckLink.includeAudio);

    const OutputAudioRouteConfig route;
    EXPECT_EQ(route.trackNumber, 1u);
    EXPECT_EQ(route.busId, L"master");
}

TEST(OutputSessionRecords, StoredStreamingSnapshots)
{
    StreamingSessionConfig config;
    // Each value here is one the conversion must correct. Unknown protocol 9 falls back to RTMP
    // with flv, priority 250 is clamped to 100, and the two routes are dropped because audio is
    // off. The delay is left at its default of 20000 ms.
    config.streamingProtocol = 9;
    config.priority = 250;
    config.includeAudio = false;
    config.audioRoutes.resize(2);
    config.streamDelayEnabled = true;
    OutputSessionSnapshot snapshot = SnapshotFromStreamingConfig(config);
    EXPECT_EQ(snapshot.streamingProtocol, OutputStreamingProtocol::Rtmp);
    EXPECT_EQ(snapshot.muxerFormat, L"flv");
    EXPECT_EQ(snapshot.priority, 100u);
    EXPECT_TRUE(snapshot.audioRoutes.empty());
    EXPECT_EQ(snapshot.streamDelayMs, 20000u);
    EXPECT_TRUE(snapshot.extendedStopRequired);

    // The configured priority is signed and the snapshot's is not, so -3 must be clamped to 0 and
    // not wrap round to a huge number.
    config.priority = -3;
    config.streamingProtocol = 5;
    snapshot = SnapshotFromStreamingConfig(config);
    EXPECT_EQ(snapshot.priority, 0u);
    EXPECT_EQ(snapshot.muxerFormat, L"hls");
    // The delay is still enabled, so it is protocol 5 that removes the need for the longer stop.
    EXPECT_FALSE(snapshot.extendedStopRequired);

    config.streamingProtocol = 8;
    config.streamDelayEnabled = false;
    EXPECT_EQ(SnapshotFromStreamingConfig(config).muxerFormat, L"rtp_mpegts");
    // A disabled delay is reported as 0 even though the configuration still holds 20000.
    EXPECT_EQ(SnapshotFromStreamingConfig(config).streamDelayMs, 0u);
}

TEST(OutputSessionRecords, ConfiguredStreamsReconnectWithDelayOrBackupButNeverOnTheLanServer)
{
    // The expected rule is: reconnect when a delay or a backup recording is on, unless the
    // protocol is 5. So {1, true, false} reconnects, {1, false, false} does not, and {5, true,
    // true} does not either.
    struct Case
    {
        std::uint32_t protocol;
        bool delay;
        bool backup;
        bool reconnect;
    };
    for (const Case c : {Case{1, false, false, false}, Case{1, true, false, true}, Case{2, false, true, true},
                         Case{7, false, true, true}, Case{5, true, true, false}, Case{5, false, false, false}})
    {
        StreamingSessionConfig config;
        config.streamingProtocol = c.protocol;
        config.streamDelayEnabled = c.delay;
        config.backupRecordingEnabled = c.backup;
        // The reconnect policy's attempts do not decide it: a policy of 20 attempts is the default.
        EXPECT_EQ(SnapshotFromStreamingConfig(config).reconnectEnabled, c.reconnect)
            << c.protocol << " delay " << c.delay << " backup " << c.backup;
        // With no retries allowed the answer must stay the same.
        config.reconnectPolicy.maximumRetries = 0;
        EXPECT_EQ(SnapshotFromStreamingConfig(config).reconnectEnabled, c.reconnect) << c.protocol;
    }
}

TEST(OutputSessionRecords, RenderProfilesCompareWithoutTheCrop)
{
    OutputRenderProfileConfig a;
    OutputRenderProfileConfig b;
    // A crop difference alone still compares as equal, so this comparison cannot be used to notice
    // a changed crop. The crop stays different in the second check, where the colour transfer
    // decides.
    b.cropLeft = 0.25;
    EXPECT_TRUE(OutputRenderProfileConfigsEqual(a, b));
    b.colorTransfer = L"pq";
    EXPECT_FALSE(OutputRenderProfileConfigsEqual(a, b));
}

TEST(OutputSessionRecords, StateSets)
{
    using S = OutputSessionState;
    for (const S state : {S::Starting, S::Running, S::Stopping, S::Reconnecting, S::Paused})
    {
        EXPECT_TRUE(IsActiveOutputSessionState(state));
        // Stopping is the one active state that cannot be stopped again.
        EXPECT_EQ(IsStoppableOutputSessionState(state), state != S::Stopping);
    }
    for (const S state : {S::None, S::Configured, S::Stopped, S::Failed})
    {
        EXPECT_FALSE(IsActiveOutputSessionState(state));
    }
    EXPECT_TRUE(IsTerminalOutputSessionState(S::Failed));
    // Paused is active and can resume, so it must not count as an end state.
    EXPECT_FALSE(IsTerminalOutputSessionState(S::Paused));
    EXPECT_TRUE(IsNetworkOutputDestinationKind(OutputDestinationKind::RtpMpegTs));
    // NDI also runs over a network, yet it is not in this set; code that relies on the set must
    // handle NDI separately.
    EXPECT_FALSE(IsNetworkOutputDestinationKind(OutputDestinationKind::Ndi));
}

} // namespace
