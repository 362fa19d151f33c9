#include "runtime/output/RecordingPaths.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Output;
namespace fs = std::filesystem;

void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

RecordingSessionConfig Recording(const fs::path& folder, std::wstring pattern)
{
    RecordingSessionConfig config;
    config.outputFolder = folder;
    config.fileNameTemplate = std::move(pattern);
    config.layoutName = L"Main";
    config.recordingFormat = L"mkv";
    return config;
}

TEST(RecordingPaths, AChunkedRecordingSkipsANameWhoseSeriesExists)
{
    const Orvex::Tests::TemporaryFolder folder;
    Touch(folder.Path() / "main - show-00007.mkv");
    RecordingSessionConfig config = Recording(folder.Path(), L"Show");
    config.segmentationMode = 1;
    EXPECT_EQ(ComposeRecordingOutputPath(config, nullptr), folder.Path() / "Main - Show_2.mkv");
    config.segmentationMode = 0;
    EXPECT_EQ(ComposeRecordingOutputPath(config, nullptr), folder.Path() / "Main - Show.mkv");
}

TEST(RecordingPaths, ExistingFilesAreSkippedUnlessOverwritingIsAllowed)
{
    const Orvex::Tests::TemporaryFolder folder;
    Touch(folder.Path() / "Main - Show.mkv");
    RecordingSessionConfig config = Recording(folder.Path(), L"Show");
    EXPECT_EQ(ComposeRecordingOutputPath(config, nullptr), folder.Path() / "Main - Show_2.mkv");
    config.overwriteIfFileExists = true;
    EXPECT_EQ(ComposeRecordingOutputPath(config, nullptr), folder.Path() / "Main - Show.mkv");

    // Chunk files are never overwritten.
    Touch(folder.Path() / "Main - Take-00001.mkv");
    RecordingSessionConfig chunked = Recording(folder.Path(), L"Take");
    chunked.segmentationMode = 1;
    chunked.overwriteIfFileExists = true;
    EXPECT_EQ(ComposeRecordingOutputPath(chunked, nullptr), folder.Path() / "Main - Take_2.mkv");
}

TEST(RecordingPaths, OrdinalTemplatesNumberTheCandidates)
{
    const Orvex::Tests::TemporaryFolder folder;
    Touch(folder.Path() / "Main - Take 1.mkv");
    const RecordingSessionConfig config = Recording(folder.Path(), L"Take $ordinal");
    EXPECT_EQ(ComposeRecordingOutputPath(config, nullptr), folder.Path() / "Main - Take 2.mkv");
}

TEST(RecordingPaths, CompanionFilesMustBeFreeToo)
{
    const Orvex::Tests::TemporaryFolder folder;
    Touch(folder.Path() / "Main - Clip_audio.wav");
    RecordingSessionConfig raw = Recording(folder.Path(), L"Clip");
    raw.recordingFormat = L"rawvideo";
    EXPECT_EQ(ComposeRecordingOutputPath(raw, nullptr), folder.Path() / "Main - Clip_2.raw");
    raw.recordAudio = false;
    EXPECT_EQ(ComposeRecordingOutputPath(raw, nullptr), folder.Path() / "Main - Clip.raw");

    Touch(folder.Path() / "Main - Remux.mp4");
    RecordingSessionConfig remux = Recording(folder.Path(), L"Remux");
    remux.automaticallyRemuxToMp4 = true;
    EXPECT_EQ(ComposeRecordingOutputPath(remux, nullptr), folder.Path() / "Main - Remux_2.mkv");
}

TEST(RecordingPaths, PreparationReservesTheFirstChunkAndRefusesTakenFiles)
{
    const Orvex::Tests::TemporaryFolder folder;
    OutputSessionSnapshot snapshot;
    snapshot.outputFolder = folder.Path();
    snapshot.layoutName = L"Main";
    snapshot.fileNameTemplate = L"Show";
    snapshot.segmentationMode = 1;
    ASSERT_TRUE(PrepareRecordingForStart(snapshot, {}).Succeeded());
    EXPECT_EQ(snapshot.outputPath, folder.Path() / "Main - Show-00001.mkv");
    EXPECT_EQ(snapshot.chunkPathPattern, folder.Path() / "Main - Show-{chunk}.mkv");
    EXPECT_TRUE(snapshot.chunked);

    // A second start composes afresh from the configured settings, not from the
    // first chunk's file.
    ASSERT_TRUE(PrepareRecordingForStart(snapshot, {}).Succeeded());
    EXPECT_EQ(snapshot.outputPath, folder.Path() / "Main - Show-00001.mkv");

    OutputSessionSnapshot fixed;
    fixed.requestedOutputPath = folder.Path() / "Fixed.mkv";
    const OutputResult inUse = PrepareRecordingForStart(fixed, {folder.Path() / "sub" / ".." / "FIXED.mkv"});
    EXPECT_EQ(inUse.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(inUse.localizationKey, L"native.recording.start.targetInUse");
    EXPECT_TRUE(fixed.outputPath.empty());

    OutputSessionSnapshot unusable;
    unusable.outputFolder = folder.Path() / "file";
    Touch(unusable.outputFolder);
    unusable.segmentationMode = 1;
    const OutputResult none = PrepareRecordingForStart(unusable, {});
    EXPECT_EQ(none.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(none.localizationKey, L"native.recording.start.filenameUnavailable");
}

TEST(RecordingPaths, ChunkPatternsAndNumbers)
{
    const fs::path pattern = ComposeRecordingChunkPathPattern("/rec/Show.mkv");
    EXPECT_EQ(pattern, fs::path("/rec/Show-{chunk}.mkv"));
    EXPECT_EQ(RecordingChunkPathAt(pattern, 1), fs::path("/rec/Show-00001.mkv"));
    EXPECT_EQ(RecordingChunkPathAt(pattern, 1234567), fs::path("/rec/Show-1234567.mkv"));
    EXPECT_EQ(RecordingChunkPathAt("rec_{chunk}.mp4", 7), fs::path("rec_00007.mp4"));
}

TEST(RecordingPaths, BackupFormats)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"MP4", L"mp4"}, {L".mkv", L"mkv"}, {L"Matroska", L"mkv"}, {L"m2ts", L"ts"}, {L"webm", L"webm"},
    };
    for (const auto& [word, normal] : cases)
    {
        EXPECT_EQ(NormalizeBroadcastBackupFormat(word), normal);
    }
    EXPECT_TRUE(IsSupportedBroadcastBackupFormat(L"m2ts"));
    EXPECT_FALSE(IsSupportedBroadcastBackupFormat(L"webm"));
}

StreamingSessionConfig Backup(const fs::path& folder)
{
    StreamingSessionConfig config;
    config.backupRecordingEnabled = true;
    config.backupFolder = folder;
    return config;
}

TEST(RecordingPaths, AutomaticBackupNamesBeginWithTheBroadcastLayout)
{
    StreamingSessionConfig config = Backup("/backups");
    config.backupLayoutName = L"Main";
    const std::wstring named = ComposeBroadcastBackupOutputPath(config, nullptr).filename().wstring();
    EXPECT_TRUE(named.starts_with(L"Main - ")) << named;
    EXPECT_TRUE(named.ends_with(L".mkv")) << named;
    EXPECT_NE(named.find(L"_Broadcast Backup_"), std::wstring::npos) << named;

    config.backupLayoutName.clear();
    const std::wstring unnamed = ComposeBroadcastBackupOutputPath(config, nullptr).filename().wstring();
    EXPECT_TRUE(unnamed.starts_with(L"Layout - ")) << unnamed;
}

TEST(RecordingPaths, PlainBackupNamesAreLabelBaseAndToken)
{
    StreamingSessionConfig config = Backup("/backups");
    config.backupAutomaticFileName = false;
    config.backupFileNameTemplate = L"Show.mp4";
    config.backupRecordingFormat = L"mp4";
    const fs::path first = ComposeBroadcastBackupOutputPath(config, nullptr);
    const fs::path second = ComposeBroadcastBackupOutputPath(config, nullptr);
    const std::wstring name = first.filename().wstring();
    EXPECT_TRUE(name.starts_with(L"Layout - Show_")) << name;
    EXPECT_TRUE(name.ends_with(L".mp4")) << name;
    EXPECT_EQ(name.find(L".mp4"), name.size() - 4) << name;
    EXPECT_NE(first, second);

    const std::vector<fs::path> reserved = {first};
    StreamingSessionConfig fixed = config;
    fixed.backupOutputPath = first;
    EXPECT_EQ(ComposeBroadcastBackupOutputPath(fixed, &reserved), first);
}

TEST(RecordingPaths, BackupTargetValidation)
{
    struct Case
    {
        const wchar_t* format;
        const wchar_t* pattern;
        fs::path folder;
        std::uint32_t segmentation;
        std::uint32_t minutes;
        const wchar_t* key;
    };
    const Case cases[] = {
        {L"webm", L"x", "/b", 0, 5, L"native.8c22b3682516f779"},
        {L"mkv", L"x", "", 0, 5, L"native.8b9c7e614188dce6"},
        {L"mkv", L" \t", "/b", 0, 5, L"native.04e6916e37ea5b7b"},
        {L"mkv", L"x", "/b", 1, 6, L"native.519030ddb832d18a"},
        {L"mkv", L"x", "relative", 0, 5, L"native.OutputCoordinator.e6cbfa625c47"},
        {L"mkv", L"x", "/b", 0, 6, L""},
        {L"M2TS", L"x", "/b", 1, 30, L""},
    };
    for (const Case& c : cases)
    {
        StreamingSessionConfig config = Backup(c.folder);
        config.backupRecordingFormat = c.format;
        config.backupFileNameTemplate = c.pattern;
        config.backupSegmentationMode = c.segmentation;
        config.backupChunkDurationMinutes = c.minutes;
        const OutputResult result = ResolveBroadcastBackupTarget(config);
        EXPECT_EQ(result.localizationKey, c.key) << c.format << " " << c.folder;
        EXPECT_EQ(result.Succeeded(), std::wstring_view(c.key).empty());
        if (result.Succeeded())
        {
            EXPECT_EQ(config.backupOutputPath.parent_path(), c.folder);
        }
    }
    StreamingSessionConfig mismatched = Backup("/b");
    mismatched.backupOutputPath = "/b/show.mov";
    EXPECT_EQ(ResolveBroadcastBackupTarget(mismatched).localizationKey, L"native.a043e8ffeff38322");
    StreamingSessionConfig off;
    off.backupRecordingFormat = L".MOV";
    EXPECT_TRUE(ResolveBroadcastBackupTarget(off).Succeeded());
    EXPECT_EQ(off.backupRecordingFormat, L"mov");
}

TEST(RecordingPaths, BackupPreparationMarksUnusableFoldersAndTheExtendedStop)
{
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Streaming;
    snapshot.broadcastBackupEnabled = true;
    snapshot.broadcastBackupFolder = "/backups";
    snapshot.broadcastBackupFormat = L"mkv";
    snapshot.broadcastBackupSegmentationMode = 1;
    snapshot.statusMessage = L"old";
    PrepareBroadcastBackupForStart(snapshot);
    EXPECT_TRUE(snapshot.broadcastBackupRecording);
    EXPECT_TRUE(snapshot.extendedStopRequired);
    EXPECT_TRUE(snapshot.statusMessage.empty());
    EXPECT_EQ(snapshot.broadcastBackupChunkPathPattern.parent_path(), fs::path("/backups"));
    EXPECT_NE(snapshot.broadcastBackupChunkPathPattern.wstring().find(L"-{chunk}.mkv"), std::wstring::npos);

    snapshot.broadcastBackupFolder = "relative";
    snapshot.broadcastBackupOutputPath.clear();
    PrepareBroadcastBackupForStart(snapshot);
    EXPECT_FALSE(snapshot.broadcastBackupRecording);
    EXPECT_FALSE(snapshot.extendedStopRequired);
    EXPECT_EQ(snapshot.statusMessageId, L"native.03eb859dc54348c0");

    OutputSessionSnapshot recording;
    recording.streamDelayEnabled = true;
    PrepareBroadcastBackupForStart(recording);
    EXPECT_TRUE(recording.extendedStopRequired);
    EXPECT_FALSE(recording.broadcastBackupRecording);
}

StreamingSessionConfig DelayedBroadcast()
{
    StreamingSessionConfig config;
    config.streamDelayEnabled = true;
    config.streamDelayMs = 30'000;
    config.renderProfile.videoBitrateKbps = 6'000;
    config.renderProfile.audioBitrateKbps = 160;
    config.renderProfile.audioSampleRate = 48'000;
    config.renderProfile.keyframeIntervalSeconds = 2;
    config.frameRateNumerator = 60;
    config.frameRateDenominator = 1;
    config.reconnectPolicy.maximumRetries = 0;
    config.networkConnectTimeoutMs = 5'000;
    return config;
}

TEST(RecordingPaths, DelayBufferPlans)
{
    BroadcastDelayBufferPlan plan;
    ASSERT_TRUE(ResolveBroadcastDelayBufferPlan(DelayedBroadcast(), plan).Succeeded());
    EXPECT_EQ(plan.byteCapacity, 63'443'608u);
    EXPECT_EQ(plan.itemCapacity, 8'296u);

    StreamingSessionConfig large = DelayedBroadcast();
    large.reconnectPolicy.maximumRetries = 25;
    large.reconnectPolicy.retryDelayMs = 2'000;
    large.streamDelayMs = 60'000;
    const OutputResult tooLarge = ResolveBroadcastDelayBufferPlan(large, plan);
    EXPECT_EQ(tooLarge.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(tooLarge.localizationKey, L"native.e1dab90586bfd3ff");
    EXPECT_EQ(plan.byteCapacity, 0u);

    StreamingSessionConfig shortDelay = DelayedBroadcast();
    shortDelay.streamDelayMs = 999;
    EXPECT_EQ(ResolveBroadcastDelayBufferPlan(shortDelay, plan).localizationKey,
              L"native.OutputCoordinator.f2fa48d17302");
    shortDelay.streamDelayMs = 300'000;
    EXPECT_NE(ResolveBroadcastDelayBufferPlan(shortDelay, plan).localizationKey,
              L"native.OutputCoordinator.f2fa48d17302");

    StreamingSessionConfig noAudioRate = DelayedBroadcast();
    noAudioRate.renderProfile.audioBitrateKbps = 0;
    EXPECT_EQ(ResolveBroadcastDelayBufferPlan(noAudioRate, plan).localizationKey, L"native.67d3de4de2b3a87f");
    noAudioRate.includeAudio = false;
    EXPECT_TRUE(ResolveBroadcastDelayBufferPlan(noAudioRate, plan).Succeeded());

    StreamingSessionConfig off = DelayedBroadcast();
    off.streamDelayEnabled = false;
    plan.byteCapacity = 5;
    EXPECT_TRUE(ResolveBroadcastDelayBufferPlan(off, plan).Succeeded());
    EXPECT_EQ(plan.byteCapacity, 0u);
}

TEST(RecordingPaths, GracefulStopsOfBroadcastsThatMustDrain)
{
    OutputSessionSnapshot snapshot;
    snapshot.kind = OutputDestinationKind::Streaming;
    snapshot.streamDelayMs = 10'000;
    snapshot.reconnectMaximumAttempts = 0;
    snapshot.networkConnectTimeoutMs = 5'000;
    snapshot.extendedStopRequired = true;
    EXPECT_EQ(BroadcastGracefulStopTimeout(snapshot, 3'000), 40'000);
    EXPECT_EQ(BroadcastGracefulStopTimeout(snapshot, 90'000), 90'000);
    EXPECT_EQ(BroadcastGracefulStopTimeout(snapshot, 0), 0);
    snapshot.reconnectMaximumAttempts = 1000;
    snapshot.reconnectRetryDelayMs = 300'000;
    EXPECT_EQ(BroadcastGracefulStopTimeout(snapshot, 3'000), 325'000);
    snapshot.extendedStopRequired = false;
    EXPECT_EQ(BroadcastGracefulStopTimeout(snapshot, 3'000), 3'000);
}

} // namespace
