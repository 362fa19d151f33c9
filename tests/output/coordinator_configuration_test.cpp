/*
 * Checks how configurations for recordings, streams, SRT and RIST become stored session entries,
 * and which ones are refused. Helpers build a baseline for each kind; a test changes a few fields,
 * configures it, and compares the stored snapshot or the localization key of the refusal. The
 * fixture starts a coordinator first, because configuring needs a started one. Configuring an id
 * again replaces its entry, while a refusal leaves the entry alone, so several tests reconfigure
 * one id step by step. No session is started here.
 */
#include "runtime/output/OutputCoordinator.h"

#include "tests/output/support/NetworkOutputConfigFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

using namespace Orvex::Native::Output;
using Orvex::Tests::TemporaryFolder;

RecordingSessionConfig ValidRecording(const std::filesystem::path& folder)
{
    RecordingSessionConfig config;
    config.sessionId = L"rec1";
    config.outputPath = folder / L"show.mkv";
    config.alphaChannelMode = L"None";
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

StreamingSessionConfig ValidStream()
{
    StreamingSessionConfig config;
    config.sessionId = L"live1";
    TestSupport::FillValidNetworkDelivery(config);
    // Set after the shared helper has run, so the bitrate is 6000 whatever that helper writes into
    // the profile.
    config.renderProfile.videoBitrateKbps = 6000;
    return config;
}

SrtSessionConfig ValidSrt()
{
    SrtSessionConfig config;
    config.sessionId = L"srt1";
    config.srtHost = L"127.0.0.1";
    config.srtPort = 9000;
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

RistSessionConfig ValidRist()
{
    RistSessionConfig config;
    config.sessionId = L"rist1";
    config.ristHost = L"127.0.0.1";
    config.ristPort = 9100;
    TestSupport::FillValidNetworkDelivery(config);
    return config;
}

class CoordinatorConfiguration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OutputCoordinatorConfig config;
        config.applicationDataRoot = folder.Path() / "data";
        ASSERT_TRUE(coordinator.Start(config).Succeeded());
    }

    // Takes a fresh snapshot on each call and searches it by id; nullptr means nothing is stored
    // under it. The pointer refers into the states member, so the next call invalidates it, and a
    // test that reconfigures has to look the entry up again.
    const OutputSessionSnapshot* Stored(const std::wstring& id)
    {
        states = coordinator.Snapshot();
        for (const OutputSessionSnapshot& state : states)
        {
            if (state.sessionId == id)
            {
                return &state;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the coordinator goes before the folder that holds
    // its data root. Keep the folder declared first.
    TemporaryFolder folder;
    OutputCoordinator coordinator;
    std::vector<OutputSessionSnapshot> states;
};

// Uses a coordinator of its own, since the fixture would start one. The suite name differs because
// GoogleTest does not allow TEST and TEST_F under one suite name.
TEST(CoordinatorConfigurationStopped, EveryConfigurationNeedsAStartedCoordinator)
{
    OutputCoordinator coordinator;
    TemporaryFolder folder;
    const OutputResult recording = coordinator.ConfigureRecordingSession(ValidRecording(folder.Path()));
    const OutputResult streaming = coordinator.ConfigureStreamingSession(ValidStream());
    const OutputResult srt = coordinator.ConfigureSrtSession(ValidSrt());
    const OutputResult rist = coordinator.ConfigureRistSession(ValidRist());
    // The four refusals share code and message, so the key is what tells which configure method
    // refused.
    EXPECT_EQ(recording.localizationKey, L"native.OutputCoordinator.a4960cccbffe");
    EXPECT_EQ(streaming.localizationKey, L"native.OutputCoordinator.2e799faabe90");
    EXPECT_EQ(srt.localizationKey, L"native.OutputCoordinator.e65f3b4c37cd");
    EXPECT_EQ(rist.localizationKey, L"native.OutputCoordinator.a6fe8c952e4a");
    for (const OutputResult* result : {&recording, &streaming, &srt, &rist})
    {
        EXPECT_EQ(result->code, OutputErrorCode::InvalidState);
        EXPECT_EQ(result->message, L"Output system is not ready.");
    }
    // A whole SRT address is read before the coordinator is asked.
    SrtSessionConfig pasted = ValidSrt();
    // A latency of 12 is no whole multiple of 1000, so reading the address fails, and that key
    // comes back instead of the not-ready key asserted above.
    pasted.srtHost = L"srt://host:9000?latency=12";
    const OutputResult unread = coordinator.ConfigureSrtSession(pasted);
    EXPECT_EQ(unread.localizationKey, L"srt.address.latency.invalid");
    EXPECT_EQ(unread.message, L"Use SRT URL latency values in microseconds, in whole multiples of 1000.");
    EXPECT_TRUE(coordinator.Snapshot().empty());
}

TEST_F(CoordinatorConfiguration, AChunkedRecordingStartsAtItsFirstChunk)
{
    RecordingSessionConfig config = ValidRecording(folder.Path());
    config.segmentationMode = 1;
    // Six minutes is refused as a chunk length, thirty is accepted. Nothing was stored under rec1
    // before, so the null lookup shows that a refusal creates no entry.
    config.chunkDurationMinutes = 6;
    EXPECT_EQ(coordinator.ConfigureRecordingSession(config).localizationKey, L"native.933cb741c914fed0");
    EXPECT_EQ(Stored(L"rec1"), nullptr);

    config.chunkDurationMinutes = 30;
    // Priorities are clamped to 0 through 100 rather than refused: -5 is stored as 0 here, and 250
    // as 100 further down.
    config.priority = -5;
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"rec1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->state, OutputSessionState::Configured);
    EXPECT_EQ(stored->kind, OutputDestinationKind::Recording);
    // The requested path is kept beside the one to be written: show.mkv becomes show-00001.mkv for
    // chunk 1, and the pattern holds {chunk} as a placeholder.
    EXPECT_EQ(stored->requestedOutputPath, folder.Path() / L"show.mkv");
    EXPECT_EQ(stored->outputPath.filename().wstring(), L"show-00001.mkv");
    EXPECT_NE(stored->chunkPathPattern.wstring().find(L"{chunk}"), std::wstring::npos);
    EXPECT_EQ(stored->currentChunkNumber, 1u);
    EXPECT_EQ(stored->chunkDurationMinutes, 30u);
    EXPECT_EQ(stored->priority, 0u);

    // Turning chunks off under the same id has to clear what the first configuration derived: the
    // plain path returns, the pattern is empty and the chunk number is 0.
    config.segmentationMode = 0;
    config.priority = 250;
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    stored = Stored(L"rec1");
    EXPECT_EQ(stored->outputPath, folder.Path() / L"show.mkv");
    EXPECT_TRUE(stored->chunkPathPattern.empty());
    EXPECT_EQ(stored->currentChunkNumber, 0u);
    EXPECT_EQ(stored->priority, 100u);
}

TEST_F(CoordinatorConfiguration, ARecordingKeepsItsSplitArgumentsAndDropsRoutesWithoutAudio)
{
    RecordingSessionConfig config = ValidRecording(folder.Path());
    // The single quotes hold title=My show together across its space and are dropped from the
    // result, so the text splits into four arguments. The unsplit text is kept next to the list.
    config.customMuxerSettings = L"-metadata 'title=My show' -movflags +faststart";
    config.includeAudio = false;
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"rec1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->customMuxerArgumentList,
              (std::vector<std::wstring>{L"-metadata", L"title=My show", L"-movflags", L"+faststart"}));
    EXPECT_EQ(stored->customMuxerSettings, config.customMuxerSettings);
    EXPECT_TRUE(stored->audioRoutes.empty());
    EXPECT_FALSE(stored->audioEnabled);

    // A refused text leaves the stored configuration as it was.
    config.customMuxerSettings = L"-metadata 'title";
    EXPECT_EQ(coordinator.ConfigureRecordingSession(config).localizationKey, L"native.e1c01f6aa980dbb9");
    std::wstring many;
    // Builds 129 one-letter arguments; the last space is removed so the text ends with an
    // argument. Their number is refused under a different key than the unclosed quote above.
    for (int i = 0; i < 129; ++i)
    {
        many += L"a ";
    }
    many.pop_back();
    config.customMuxerSettings = many;
    EXPECT_EQ(coordinator.ConfigureRecordingSession(config).localizationKey, L"native.OutputCoordinator.97c730866923");
    EXPECT_EQ(Stored(L"rec1")->customMuxerArgumentList.size(), 4u);
}

TEST_F(CoordinatorConfiguration, ARecordingWithoutPathIsNamedInItsFolder)
{
    RecordingSessionConfig config = ValidRecording(folder.Path());
    // Without a path the file name is generated inside outputFolder, with the extension taken from
    // recordingFormat. The requested path stays empty, which tells a generated name from one that
    // was asked for.
    config.outputPath.clear();
    config.outputFolder = folder.Path();
    config.recordingFormat = L"mp4";
    config.layoutName = L"Main";
    config.destinationName = L"Show";
    ASSERT_TRUE(coordinator.ConfigureRecordingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"rec1");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->requestedOutputPath.empty());
    EXPECT_EQ(stored->outputPath.parent_path(), folder.Path());
    EXPECT_EQ(stored->outputPath.extension(), ".mp4");
}

TEST_F(CoordinatorConfiguration, AStreamStoresItsComposedDestination)
{
    StreamingSessionConfig config = ValidStream();
    config.streamingProtocol = 2;
    // The slash is not doubled when the key is appended: app/ and secret-key become
    // app/secret-key. The key is then part of the URL, so the entry's key field is empty.
    config.targetUrl = L"rtmps://ingest.example/app/";
    config.streamKey = L"secret-key";
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"live1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->targetUrl, L"rtmps://ingest.example/app/secret-key");
    EXPECT_EQ(stored->muxerFormat, L"flv");
    EXPECT_EQ(stored->streamingProtocol, OutputStreamingProtocol::Rtmps);
    EXPECT_TRUE(stored->streamKey.empty());

    // With this protocol the URL is left as given and the key is stored in its own field, the
    // reverse of the case above.
    config.streamingProtocol = 4;
    config.targetUrl = L"https://whip.example/endpoint";
    config.renderProfile.audioEncoder = L"libopus";
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    stored = Stored(L"live1");
    EXPECT_EQ(stored->targetUrl, L"https://whip.example/endpoint");
    EXPECT_EQ(stored->streamKey, L"secret-key");

    // live1 is already stored, so the refused configuration takes a fresh id; its absence
    // afterwards proves that no entry was made.
    StreamingSessionConfig missing = ValidStream();
    missing.sessionId = L"live2";
    EXPECT_EQ(coordinator.ConfigureStreamingSession(missing).localizationKey, L"native.1ef8994067c26ce2");
    EXPECT_EQ(Stored(L"live2"), nullptr);
}

TEST_F(CoordinatorConfiguration, ADelayedBroadcastStoresItsBufferLimitsAndBackupPattern)
{
    StreamingSessionConfig config = ValidStream();
    // This address has no slash at its end, so one is put in before the key: /live and k give
    // /live/k.
    config.targetUrl = L"rtmp://127.0.0.1/live";
    config.streamKey = L"k";
    config.streamDelayEnabled = true;
    config.streamDelayMs = 5000;
    config.backupRecordingEnabled = true;
    // A folder is all the backup gets, so its file name is generated. Segmentation mode 1 adds a
    // chunk pattern to it.
    config.backupFolder = folder.Path();
    config.backupSegmentationMode = 1;
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"live1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->targetUrl, L"rtmp://127.0.0.1/live/k");
    EXPECT_TRUE(stored->streamDelayEnabled);
    EXPECT_EQ(stored->streamDelayMs, 5000u);
    EXPECT_GT(stored->delayBufferMaxBytes, 0u);
    EXPECT_GT(stored->delayBufferMaxPackets, 0u);
    EXPECT_EQ(stored->broadcastBackupOutputPath.parent_path(), folder.Path());
    EXPECT_EQ(stored->broadcastBackupOutputPath.extension(), ".mkv");
    EXPECT_NE(stored->broadcastBackupChunkPathPattern.wstring().find(L"{chunk}"), std::wstring::npos);
}

TEST_F(CoordinatorConfiguration, ALanServerBroadcastLivesInTheCacheFolder)
{
    StreamingSessionConfig config = ValidStream();
    // The colon is replaced by an underscore in the folder name, so lan:1 lives in lan_1, while
    // the entry keeps the id unchanged.
    config.sessionId = L"lan:1";
    config.streamingProtocol = 5;
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"lan:1");
    ASSERT_NE(stored, nullptr);
    const std::filesystem::path expected = folder.Path() / "data" / "Cache" / "ZadoRUD" / "lan_1";
    EXPECT_EQ(stored->zadoRudFolder, expected);
    EXPECT_EQ(stored->targetUrl, (expected / "index.m3u8").wstring());
    EXPECT_EQ(stored->muxerFormat, L"hls");

    // Start accepts a relative data root; the refusal comes when a LAN broadcast needs a folder
    // below it. The configuration is the one accepted above, so the root is the cause.
    OutputCoordinator rootless;
    OutputCoordinatorConfig relative;
    relative.applicationDataRoot = "data";
    ASSERT_TRUE(rootless.Start(relative).Succeeded());
    const OutputResult refused = rootless.ConfigureStreamingSession(config);
    EXPECT_EQ(refused.localizationKey, L"native.f58eeda9afa4aa58");
    EXPECT_EQ(refused.code, OutputErrorCode::InvalidState);
}

TEST_F(CoordinatorConfiguration, ANetworkStreamComposesItsUrl)
{
    StreamingSessionConfig config = ValidStream();
    config.sessionId = L"udp1";
    config.kind = OutputDestinationKind::UdpMpegTs;
    config.streamingProtocol = 6;
    config.networkHost = L"127.0.0.1";
    config.networkPort = 5000;
    config.audioDeliveryMode = 2;
    ASSERT_TRUE(coordinator.ConfigureStreamingSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"udp1");
    ASSERT_NE(stored, nullptr);
    // The test sets the host, the port and no query value. A pkt_size of 1316 is seven MPEG-TS
    // packets of 188 bytes, so a full datagram ends on a packet boundary.
    EXPECT_EQ(stored->targetUrl,
              L"udp://127.0.0.1:5000?buffer_size=4194304&pkt_size=1316&ttl=16&dscp=0&connect=1&timeout=5000000");
    EXPECT_EQ(stored->muxerFormat, L"mpegts");
    config.networkPacketSize = 1500;
    EXPECT_EQ(coordinator.ConfigureStreamingSession(config).localizationKey, L"native.OutputCoordinator.4def8b07be73");
}

TEST_F(CoordinatorConfiguration, AProfileCheckStoresNothing)
{
    // ConfigureStreamingSession refuses this same baseline in the live2 case above, yet it passes
    // here: a profile can be checked before the rest of the session is complete.
    StreamingSessionConfig config = ValidStream();
    EXPECT_TRUE(coordinator.ValidateStreamingProfile(config).Succeeded());
    config.streamDelayEnabled = true;
    config.streamDelayMs = 500;
    EXPECT_EQ(coordinator.ValidateStreamingProfile(config).localizationKey, L"native.OutputCoordinator.4b6ee288ba95");
    EXPECT_TRUE(coordinator.Snapshot().empty());
}

TEST_F(CoordinatorConfiguration, AnSrtCallerWithDefaultsSendsOnlyModeAndLatency)
{
    SrtSessionConfig config = ValidSrt();
    config.extraArgumentsText = L"-pkt_size 1316";
    config.priority = 40;
    ASSERT_TRUE(coordinator.ConfigureSrtSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"srt1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->kind, OutputDestinationKind::Srt);
    // Fields left at their defaults stay out of the URL. The latency is in microseconds, so 120000
    // is 120 ms.
    EXPECT_EQ(stored->targetUrl, L"srt://127.0.0.1:9000?mode=caller&latency=120000");
    EXPECT_EQ(stored->muxerFormat, L"mpegts");
    EXPECT_EQ(stored->extraArguments, L"-pkt_size 1316");
    EXPECT_EQ(stored->extraArgumentList, (std::vector<std::wstring>{L"-pkt_size", L"1316"}));
    EXPECT_EQ(stored->priority, 40u);
    EXPECT_EQ(stored->reconnectMaximumAttempts, 20u);

    // Nine characters are one short of SRT's minimum for a passphrase; the ten letters in the next
    // test are accepted.
    config.srtPassphrase = L"123456789";
    EXPECT_EQ(coordinator.ConfigureSrtSession(config).localizationKey, L"native.cbe7687a22248386");
    // A given URL is used as it stands, without the field checks.
    config.destinationUrl = L"SRT://10.0.0.1:9001?mode=caller";
    ASSERT_TRUE(coordinator.ConfigureSrtSession(config).Succeeded());
    EXPECT_EQ(Stored(L"srt1")->targetUrl, L"SRT://10.0.0.1:9001?mode=caller");
}

TEST_F(CoordinatorConfiguration, AWholeSrtAddressInTheHostFieldFillsTheFields)
{
    SrtSessionConfig config = ValidSrt();
    // The address wins over the separate fields: its port 9002 replaces the 9000 from ValidSrt,
    // and its query fills mode, stream id, passphrase and latency.
    config.srtHost = L"srt://[::1]:9002?mode=listener&streamid=show&passphrase=abcdefghij&latency=200000";
    ASSERT_TRUE(coordinator.ConfigureSrtSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"srt1");
    ASSERT_NE(stored, nullptr);
    // A passphrase without a length asks for 16-byte keys.
    EXPECT_EQ(stored->targetUrl,
              L"srt://[::1]:9002?mode=listener&streamid=show&passphrase=abcdefghij&pbkeylen=16&latency=200000");
}

TEST_F(CoordinatorConfiguration, ARistStreamComposesItsUrlAndChecksItsBuffers)
{
    RistSessionConfig config = ValidRist();
    config.ristHost = L"::1";
    ASSERT_TRUE(coordinator.ConfigureRistSession(config).Succeeded());
    const OutputSessionSnapshot* stored = Stored(L"rist1");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->kind, OutputDestinationKind::Rist);
    EXPECT_EQ(stored->targetUrl, L"rist://::1:9100?rist_profile=main&buffer_size=1000&fifo_size=8192&pkt_size=1316");
    EXPECT_TRUE(stored->extraArgumentList.empty());

    // 3000 is no power of two, unlike the 8192 above and the 4096 below. The valid size is set
    // before the key length is tried, so the second refusal is due to the key length.
    config.ristFifoSize = 3000;
    EXPECT_EQ(coordinator.ConfigureRistSession(config).localizationKey, L"native.4b4e972299729161");
    config.ristFifoSize = 4096;
    config.ristEncryptionKeyLength = 128;
    EXPECT_EQ(coordinator.ConfigureRistSession(config).localizationKey, L"native.22d42c4c47fa1ba4");
}

} // namespace

namespace
{

// The staged FFmpeg (5.1) has no local address for TCP: an RTMP broadcast bound to
// one would leave from another address, so it is refused at configuration.
TEST_F(CoordinatorConfiguration, TheLoadedLibraryDecidesWhetherRtmpMayBindLocally)
{
    const OutputDependencySnapshot dependencies = coordinator.DependencySnapshot();
    ASSERT_TRUE(dependencies.ffmpegAvailable);
    // The fixed expectations are tied to 5.x releases. For other versions the library's own report
    // decides which result is expected below.
    if (dependencies.ffmpegVersion.starts_with(L"5."))
    {
        EXPECT_FALSE(dependencies.ffmpegTcpLocalAddressAvailable);
        EXPECT_FALSE(dependencies.ffmpegTcpLocalPortAvailable);
    }
    StreamingSessionConfig config = ValidStream();
    config.targetUrl = L"rtmp://127.0.0.1/live";
    config.networkBindAddress = L"127.0.0.1";
    const OutputResult bound = coordinator.ConfigureStreamingSession(config);
    if (dependencies.ffmpegTcpLocalAddressAvailable)
    {
        EXPECT_TRUE(bound.Succeeded());
    }
    else
    {
        EXPECT_EQ(bound.localizationKey, L"native.eb3feb55af8cc61d");
    }
}

} // namespace
