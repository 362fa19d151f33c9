#include "runtime/replay/ReplayBufferManifest.h"

#include "runtime/replay/ReplayFolders.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace Orvex::Native::Replay
{
namespace
{

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ReplayBufferManifestFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = folder_.Path() / "session";
        manifest_.sessionFolder = session_;
        manifest_.sessionName = L"Final — Ω";
        manifest_.recordingFeed.kind = 3;
        manifest_.recordingFeed.layoutId = L"layout-1";
        manifest_.recordingFeed.sceneId = L"scene-1";
        manifest_.recordingFeed.flags = 0x10002;
        manifest_.width = 1280;
        manifest_.height = 720;
        manifest_.fpsNumerator = 30000;
        manifest_.fpsDenominator = 1001;
        manifest_.recordAudio = true;
        manifest_.maxBytes = 1ull << 40;
        manifest_.mediaFileDurationSeconds = 1200;
        manifest_.state = 3;
        manifest_.totalBytes = 4096;
        manifest_.segmentVideoFrames = 60;
        manifest_.droppedFrames = 2;
        manifest_.earliestCapturedTime = 33'366'667;
        manifest_.latestCapturedTime = -1;
        ReplaySessionSettingsSnapshot& settings = manifest_.settings;
        settings.collectionText = L"collection-7";
        settings.recordingFolder = session_;
        settings.bufferSeconds = 30;
        settings.preRollSeconds = 3;
        settings.sortNewByTime = true;
        settings.showChannelCards = true;
        settings.masterAudioSecondaryBus = L"AudioBus:8";
        settings.playbackAudioSource = L"Input:2";
        settings.musicVolumePercent = 42.5;
        settings.inputs = {ReplaySessionInputSetting{1, L"scene-a", L"", {}},
                           ReplaySessionInputSetting{2, L"scene-b", L"audio-b", "/mnt/x"}};
        ReplayBufferSegmentSnapshot own;
        own.path = session_ / "input_01" / "stream-1.avi";
        own.sizeBytes = 4096;
        own.startTime = 33'366'667;
        own.endTime = 2'035'000'000;
        own.videoFrames = 60;
        own.audioBlocks = 200;
        own.inputSlots = {1};
        ReplayBufferSegmentSnapshot stored = own;
        stored.path = ReplayInputStorageDirectory(session_, "/mnt/x", 2) / "stream-2.avi";
        stored.inputSlots = {2};
        ReplayBufferSegmentSnapshot program = own;
        program.path = session_ / "stream-0.avi";
        program.inputSlots = {0};
        manifest_.segments = {own, stored, program};
    }

    std::filesystem::path ManifestPath() const { return session_ / "session.oxrbmanifest"; }

    ReplayResult Write() const { return WriteReplayBufferManifest(manifest_); }

    Tests::TemporaryFolder folder_;
    std::filesystem::path session_;
    ReplayBufferManifest manifest_;
};

TEST_F(ReplayBufferManifestFile, AWrittenManifestReadsBackWhole)
{
    ASSERT_TRUE(Write().Succeeded()) << Write().message;
    EXPECT_FALSE(std::filesystem::exists(session_ / "session.oxrbmanifest.writing"));
    const ReplayManifestReadResult read = ReadReplayBufferManifest(ManifestPath());
    ASSERT_TRUE(read.result.Succeeded()) << read.result.message;
    const ReplayBufferManifest& back = read.manifest;
    EXPECT_EQ(back.manifestPath, ManifestPath());
    EXPECT_EQ(back.sessionFolder, session_);
    EXPECT_EQ(back.sessionName, manifest_.sessionName);
    EXPECT_EQ(back.recordingFeed.kind, 3u);
    EXPECT_EQ(back.recordingFeed.layoutId, L"layout-1");
    EXPECT_EQ(back.recordingFeed.sceneId, L"scene-1");
    EXPECT_EQ(back.recordingFeed.flags, 0x10002u);
    EXPECT_EQ(back.width, 1280u);
    EXPECT_EQ(back.fpsDenominator, 1001u);
    EXPECT_TRUE(back.recordAudio);
    EXPECT_EQ(back.maxBytes, 1ull << 40);
    EXPECT_EQ(back.state, 3u);
    EXPECT_EQ(back.droppedFrames, 2u);
    EXPECT_EQ(back.earliestCapturedTime, 33'366'667);
    EXPECT_EQ(back.latestCapturedTime, -1);
    EXPECT_EQ(back.settings, manifest_.settings);
    EXPECT_EQ(back.segments, manifest_.segments);
}

TEST_F(ReplayBufferManifestFile, TheReaderTakesTheFolderOfThePathItRead)
{
    // Segments must lie in the folder read from, so a manifest without any can move.
    manifest_.segments.clear();
    ASSERT_TRUE(Write().Succeeded());
    const std::filesystem::path moved = folder_.Path() / "moved.oxrbmanifest";
    std::filesystem::copy_file(ManifestPath(), moved);
    const ReplayManifestReadResult read = ReadReplayBufferManifest(moved);
    ASSERT_TRUE(read.result.Succeeded());
    EXPECT_EQ(read.manifest.manifestPath, moved);
    EXPECT_EQ(read.manifest.sessionFolder, folder_.Path());
    EXPECT_TRUE(read.manifest.segments.empty());
}

TEST_F(ReplayBufferManifestFile, DamagedFilesReadAsInvalidOrIncomplete)
{
    ASSERT_TRUE(Write().Succeeded());
    const std::string good = ReadBytes(ManifestPath());
    const std::filesystem::path path = session_ / "damaged.oxrbmanifest";
    std::string versionEleven = good;
    versionEleven[25] = 11;
    std::string versionThirteen = good;
    versionThirteen[25] = 13;
    std::string magic = good;
    magic[3] = 'x';
    // The session name's length field declares 2^32 bytes.
    std::string hugeText = good;
    hugeText[29 + 4] = 1;
    struct Case
    {
        std::string bytes;
        std::wstring message;
    };
    const Case cases[] = {
        {good.substr(0, 25), L"Replay session data is incomplete."},
        {good.substr(0, 20), L"Replay session data is not valid."},
        {magic, L"Replay session data is not valid."},
        {good + "x", L"Replay session data is not valid."},
        {versionEleven, L"Replay session data is incomplete."},
        {versionThirteen, L"Replay session data is incomplete."},
        {hugeText, L"Replay session data is incomplete."},
        {good.substr(0, good.size() - 1), L"Replay session data is not valid."},
        {good.substr(0, 200), L"Replay session data is incomplete."},
    };
    for (const Case& entry : cases)
    {
        WriteBytes(path, entry.bytes);
        const ReplayManifestReadResult read = ReadReplayBufferManifest(path);
        EXPECT_EQ(read.result.code, ReplayErrorCode::InvalidState) << entry.bytes.size();
        EXPECT_EQ(read.result.message, entry.message) << entry.bytes.size();
    }
    EXPECT_EQ(ReadReplayBufferManifest(folder_.Path() / "none").result.message,
              L"Replay session data could not be opened.");
}

TEST_F(ReplayBufferManifestFile, OnlyRecordingFormatsTheRecorderSupportsPass)
{
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t numerator;
        std::uint32_t denominator;
        std::uint32_t quality;
        bool valid;
    };
    const Case cases[] = {
        {1920, 1080, 240, 1, 1, true},       {1920, 1080, 60000, 1001, 2, true},   {1920, 1080, 240000, 1000, 1, true},
        {320, 180, 30, 1, 1, true},          {7680, 4320, 30, 1, 1, true},         {1920, 1080, 241, 1, 1, false},
        {1920, 1080, 240000, 999, 1, false}, {1920, 1080, 240001, 1001, 1, false}, {321, 180, 30, 1, 1, false},
        {1920, 4322, 30, 1, 1, false},       {1920, 1080, 30, 1, 3, false},        {1920, 1080, 30, 1002, 1, false},
        {318, 180, 30, 1, 1, false},         {1920, 1080, 0, 1, 1, false},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(
            IsValidReplayRecordingFormat(entry.width, entry.height, entry.numerator, entry.denominator, entry.quality),
            entry.valid)
            << entry.width << "x" << entry.height << " " << entry.numerator << "/" << entry.denominator;
        manifest_.settings.width = entry.width;
        manifest_.settings.height = entry.height;
        manifest_.settings.fpsNumerator = entry.numerator;
        manifest_.settings.fpsDenominator = entry.denominator;
        manifest_.settings.quality = entry.quality;
        const ReplayResult written = Write();
        EXPECT_EQ(written.Succeeded(), entry.valid);
        if (!entry.valid)
        {
            EXPECT_EQ(written.message, L"Replay recording format is not supported.");
        }
    }
}

TEST_F(ReplayBufferManifestFile, TheWriterRefusesBadSettingsBeforeTouchingAnyFile)
{
    ASSERT_TRUE(Write().Succeeded());
    const std::string before = ReadBytes(ManifestPath());
    const ReplayBufferManifest good = manifest_;
    struct Case
    {
        void (*damage)(ReplayBufferManifest&);
        std::wstring message;
    };
    const Case cases[] = {
        {[](ReplayBufferManifest& m) { m.settings.playbackAudioSource = L"Input:01"; },
         L"Replay playback audio selection is not valid."},
        {[](ReplayBufferManifest& m) { m.settings.masterAudioPrimaryBus = L"AudioBus:9"; },
         L"Replay Master audio channel selection is not valid."},
        {[](ReplayBufferManifest& m) { m.settings.masterAudioSecondaryBus = L"AudioBus:0"; },
         L"Replay Master audio channel selection is not valid."},
        {[](ReplayBufferManifest& m) {
             m.settings.inputs.resize(4097, ReplaySessionInputSetting{7, {}, {}, {}});
         },
         L"Replay inputs could not be changed. Check the input list and try again."},
        {[](ReplayBufferManifest& m) { m.settings.inputs[1].storageFolder = "relative/x"; },
         L"Replay input storage data is not valid."},
        {[](ReplayBufferManifest& m) { m.settings.inputs[0].slot = 0; }, L"Replay input storage data is not valid."},
        {[](ReplayBufferManifest& m) {
             m.segments[0].inputSlots = {1, 1};
         },
         L"Replay session input-slot data is not valid."},
        {[](ReplayBufferManifest& m) { m.segments[0].inputSlots = {3}; }, L"Replay session media path is not valid."},
        {[](ReplayBufferManifest& m) { m.segments[2].path = "/elsewhere/stream-0.avi"; },
         L"Replay session media path is not valid."},
        {[](ReplayBufferManifest& m) {
             m.segments[0].inputSlots = {1, 2};
         },
         L"Replay session media path is not valid."},
        {[](ReplayBufferManifest& m) { m.segments[1].path = "/mnt/x/stream-2.avi"; },
         L"Replay session media path is not valid."},
        {[](ReplayBufferManifest& m) { m.sessionName.push_back(static_cast<wchar_t>(0xDC00)); },
         L"Replay session data could not be saved."},
    };
    for (const Case& entry : cases)
    {
        manifest_ = good;
        entry.damage(manifest_);
        const ReplayResult written = Write();
        EXPECT_TRUE(written.Failed());
        EXPECT_EQ(written.message, entry.message);
        EXPECT_EQ(ReadBytes(ManifestPath()), before) << written.message;
        EXPECT_FALSE(std::filesystem::exists(session_ / "session.oxrbmanifest.writing"));
    }
    manifest_ = good;
    manifest_.sessionFolder.clear();
    EXPECT_EQ(Write().message, L"Replay session folder is required.");
}

// The reader refuses these; a writer that saved them would lock the session out of
// every later listing, resume and export.
TEST_F(ReplayBufferManifestFile, TheWriterRefusesWhatTheReaderWouldRefuse)
{
    ASSERT_TRUE(Write().Succeeded());
    const std::string before = ReadBytes(ManifestPath());
    const ReplayBufferManifest good = manifest_;
    struct Case
    {
        void (*damage)(ReplayBufferManifest&);
        std::wstring message;
    };
    const Case cases[] = {
        {[](ReplayBufferManifest& m) { m.settings.bufferSeconds = 0; }, L"Replay session data is incomplete."},
        {[](ReplayBufferManifest& m) { m.settings.bufferSeconds = 31; }, L"Replay session data is incomplete."},
        {[](ReplayBufferManifest& m) { m.settings.inputs[1].slot = 1; }, L"Replay session data is incomplete."},
        {[](ReplayBufferManifest& m) { m.segments.resize(100'001, m.segments[0]); },
         L"Replay session data is not valid."},
    };
    for (const Case& entry : cases)
    {
        manifest_ = good;
        entry.damage(manifest_);
        const ReplayResult written = Write();
        EXPECT_EQ(written.code, ReplayErrorCode::InvalidArgument);
        EXPECT_EQ(written.message, entry.message);
        EXPECT_EQ(ReadBytes(ManifestPath()), before);
    }
    manifest_ = good;
    manifest_.segments.resize(100'000, manifest_.segments[0]);
    ASSERT_TRUE(Write().Succeeded());
    EXPECT_EQ(ReadReplayBufferManifest(ManifestPath()).manifest.segments.size(), 100'000u);
}

TEST_F(ReplayBufferManifestFile, PresenceTellsRegularFilesOnly)
{
    bool present = true;
    EXPECT_EQ(QueryReplayBufferManifestPresence({}, present).message, L"Replay session data location is required.");
    EXPECT_FALSE(present);
    EXPECT_TRUE(QueryReplayBufferManifestPresence(ManifestPath(), present).Succeeded());
    EXPECT_FALSE(present);
    EXPECT_TRUE(QueryReplayBufferManifestPresence(folder_.Path(), present).Succeeded());
    EXPECT_FALSE(present);
    ASSERT_TRUE(Write().Succeeded());
    EXPECT_TRUE(QueryReplayBufferManifestPresence(ManifestPath(), present).Succeeded());
    EXPECT_TRUE(present);
    EXPECT_TRUE(QueryReplayBufferManifestPresence(ManifestPath() / "below", present).Succeeded());
    EXPECT_FALSE(present);
}

TEST_F(ReplayBufferManifestFile, AnInterruptedWriteIsPromotedOnlyWhenValid)
{
    ASSERT_TRUE(Write().Succeeded());
    const std::string good = ReadBytes(ManifestPath());
    const std::filesystem::path writing = session_ / "session.oxrbmanifest.writing";

    WriteBytes(writing, "leftover");
    ASSERT_TRUE(RecoverInterruptedReplayBufferManifestWrite(ManifestPath()).Succeeded());
    EXPECT_EQ(ReadBytes(ManifestPath()), good);
    EXPECT_TRUE(std::filesystem::exists(writing));

    std::filesystem::remove(ManifestPath());
    WriteBytes(writing, good.substr(0, good.size() / 2));
    const ReplayResult truncated = RecoverInterruptedReplayBufferManifestWrite(ManifestPath());
    EXPECT_EQ(truncated.message, L"Replay session recovery data is not valid.");
    EXPECT_EQ(truncated.code, ReplayErrorCode::InvalidState);
    EXPECT_TRUE(std::filesystem::exists(writing));
    EXPECT_FALSE(std::filesystem::exists(ManifestPath()));

    WriteBytes(writing, good);
    ASSERT_TRUE(RecoverInterruptedReplayBufferManifestWrite(ManifestPath()).Succeeded());
    EXPECT_EQ(ReadBytes(ManifestPath()), good);
    EXPECT_FALSE(std::filesystem::exists(writing));
    EXPECT_TRUE(
        RecoverInterruptedReplayBufferManifestWrite(folder_.Path() / "empty" / "session.oxrbmanifest").Succeeded());
}

} // namespace
} // namespace Orvex::Native::Replay
