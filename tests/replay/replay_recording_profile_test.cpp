/*
 * Checks the arithmetic and text rules that a replay recording rests on: the encoder profile
 * worked out from a layout's profile, the forecast of how long the disk lasts, and the comparing
 * and parsing of settings. The profile tests send one layout profile through the resolver and look
 * at what was replaced and what was kept. The estimate tests share a fixture whose request is
 * valid as it stands, so a test changes just the fields it is about, and they measure the real
 * volume under a temporary folder. The settings and selection tests work on plain values and touch
 * no files.
 */
#include "runtime/replay/ReplayRecordingProfile.h"

#include "runtime/replay/ReplayAudioSelection.h"

#include "foundation/platform/ApplicationFolders.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace Orvex::Native::Replay
{
namespace
{

// Gives a layout profile whose audio values and key frame interval differ from what the resolver
// puts in, such as 44,100 Hz against 48,000 and 6 channels against 2. A field that was wrongly
// left alone therefore shows up in the checks. Keep the two sides different when changing either.
Output::OutputRenderProfileConfig LayoutProfile()
{
    Output::OutputRenderProfileConfig base;
    base.renderProfileId = L"layout-profile";
    base.videoEncoder = L"libx264";
    base.videoEncoderPreset = L"veryfast";
    base.rateControl = L"cbr";
    base.videoBitrateKbps = 6'000;
    base.keyframeIntervalSeconds = 2;
    base.audioEncoder = L"libopus";
    base.audioSampleRate = 44'100;
    base.audioChannels = 6;
    base.audioBitrateKbps = 96;
    base.pixelFormat = L"nv12";
    return base;
}

TEST(ReplayRecordingProfile, DerivedBitrateFollowsThePixelRateAndQualityWithinItsBounds)
{
    struct Case
    {
        const char* name;
        std::uint32_t width, height, numerator, denominator, quality, kbps;
    };
    // At 1920 × 1080 and 30 fps, 62,208,000 pixels a second give 36,000 kbit/s at quality 2, and
    // the rest scales from there. 30000/1001 fps gives 36,000 × 1000 / 1001 = 35,964. The small
    // picture has a ninth of the pixels, so quality 1 gives 2,000 before the floor applies. 8K at
    // 60 fps would reach 1,152,000 without the ceiling.
    const Case cases[] = {
        {"1080p at 29.97 fps, quality 2", 1920, 1080, 30000, 1001, 2, 35'964},
        {"1080p at 30 fps, quality 2", 1920, 1080, 30, 1, 2, 36'000},
        {"quality 1 halves it", 1920, 1080, 30, 1, 1, 18'000},
        {"any other quality counts as 1", 1920, 1080, 30, 1, 7, 18'000},
        {"a small picture is raised to the floor", 640, 360, 30, 1, 1, 4'000},
        {"a denominator of 0 counts as 1", 1920, 1080, 30, 0, 2, 36'000},
        {"8K at 60 fps is held at the ceiling", 7680, 4320, 60, 1, 2, 240'000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The last two arguments say whether the layout's rate control is kept and whether the
        // sound is PCM. With the first of them false, the layout's 6,000 kbit/s plays no part in
        // the result.
        const Output::OutputRenderProfileConfig profile = ResolveReplayRecordedGpuProfile(
            LayoutProfile(), c.width, c.height, c.numerator, c.denominator, c.quality, false, true);
        EXPECT_EQ(profile.videoBitrateKbps, c.kbps);
        EXPECT_EQ(profile.rateControl, L"abr");
        // A derived rate comes without a preset, so neither the layout's cbr nor its veryfast may
        // survive.
        EXPECT_TRUE(profile.videoEncoderPreset.empty());
    }
}

TEST(ReplayRecordingProfile, TheRecordedProfileReplacesOnlyTheReplayFields)
{
    // Deriving the rate here would give 8,000 kbit/s: a ninth of the 1080p pixels at twice the 30
    // fps, from 36,000. The 6,000 expected below can therefore come only from the layout.
    const Output::OutputRenderProfileConfig pcm =
        ResolveReplayRecordedGpuProfile(LayoutProfile(), 640, 360, 60, 1, 2, true, true);
    EXPECT_EQ(pcm.renderProfileId, L"replay-recorded-gpu");
    EXPECT_EQ(pcm.captureWidth, 640u);
    EXPECT_EQ(pcm.captureHeight, 360u);
    EXPECT_EQ(pcm.captureFrameRateNumerator, 60u);
    EXPECT_EQ(pcm.captureFrameRateDenominator, 1u);
    EXPECT_EQ(pcm.videoEncoder, L"h264_hardware");
    EXPECT_EQ(pcm.keyframeIntervalSeconds, 1u);
    EXPECT_EQ(pcm.audioEncoder, L"pcm_f32le");
    EXPECT_EQ(pcm.audioSampleRate, 48'000u);
    EXPECT_EQ(pcm.audioChannels, 2u);
    // This field is set for PCM too, although stereo 32-bit samples at 48,000 Hz really take 3,072
    // kbit/s. It is not a measure of the sound's size on disk.
    EXPECT_EQ(pcm.audioBitrateKbps, 160u);
    // The layout's own rate control stays, and so does everything not named.
    EXPECT_EQ(pcm.videoEncoderPreset, L"veryfast");
    EXPECT_EQ(pcm.rateControl, L"cbr");
    EXPECT_EQ(pcm.videoBitrateKbps, 6'000u);
    EXPECT_EQ(pcm.pixelFormat, L"nv12");

    // The same call with the last argument false turns the sound from float PCM into AAC.
    const Output::OutputRenderProfileConfig aac =
        ResolveReplayRecordedGpuProfile(LayoutProfile(), 640, 360, 60, 1, 2, true, false);
    EXPECT_EQ(aac.audioEncoder, L"aac");
}

class ReplayRecordingStorageEstimateTest : public ::testing::Test
{
protected:
    // Describes 1080p at 30 fps and quality 2, for which 36,000 kbit/s are derived. The channel
    // count and the list of storage folders keep their defaults: two channels are counted, and an
    // input without an entry of its own is measured on the request's folder.
    ReplayRecordingStorageEstimateRequest Request(std::uint32_t inputs = 1) const
    {
        ReplayRecordingStorageEstimateRequest request;
        request.folder = folder_.Path();
        request.width = 1920;
        request.height = 1080;
        request.fps_numerator = 30;
        request.fps_denominator = 1;
        request.quality = 2;
        request.use_layout_settings = false;
        request.input_count = inputs;
        return request;
    }

    // GoogleTest builds a new fixture object for each test, so no two tests share this folder. The
    // folder has to exist while an estimate runs, because its volume is measured.
    Tests::TemporaryFolder folder_;
};

TEST_F(ReplayRecordingStorageEstimateTest, OneInputWritesItsVideoAudioAndContainerRateWithHeadroom)
{
    ReplayRecordingStorageEstimate estimate;
    const ReplayResult result = EstimateReplayRecordingStorage(Request(), estimate);
    // The message is wide text, so it is narrowed character by character for the test output. That
    // is enough for plain ASCII wording.
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    // 36,000 kbit/s × 125 + 2 × 192,000 + 384,000 = 5,268,000 B/s, and 2 % more.
    EXPECT_EQ(estimate.bytes_per_second, 5'373'360u);
    // This is the whole write rate and not just the video: 5,373,360 × 8 / 1000 = 42,986.88, which
    // comes out as 42,987.
    EXPECT_EQ(estimate.bitrate_kbps, 42'987u);
    EXPECT_EQ(estimate.input_count, 1u);
    EXPECT_GT(estimate.available_bytes, 0u);
    // The time is in whole seconds, rounded down. The free space is taken from the estimate
    // itself, since a second measurement could already differ.
    EXPECT_EQ(estimate.estimated_seconds, estimate.available_bytes / 5'373'360u);
}

TEST_F(ReplayRecordingStorageEstimateTest, InputsOnOneVolumeShareItsSpaceOnce)
{
    // Four channels (two master buses) add 384,000 B/s per input.
    ReplayRecordingStorageEstimateRequest request = Request(2);
    request.audio_channels = 4;
    // A folder that does not exist yet is measured on its nearest existing parent.
    request.input_storage_folders = {folder_.Path() / "not" / "yet" / "there", {}};
    ReplayRecordingStorageEstimate estimate;
    ASSERT_TRUE(EstimateReplayRecordingStorage(request, estimate).Succeeded());
    const std::uint64_t perInput = 4'500'000 + 4 * 192'000 + 384'000;
    // Adding 99 before the division by 100 rounds a fraction of a byte up. The headroom is put on
    // the sum of the inputs: 2 × 5,652,000 = 11,304,000 B/s becomes 11,530,080.
    const std::uint64_t bothInputs = (2 * perInput * 102 + 99) / 100;
    EXPECT_EQ(estimate.bytes_per_second, bothInputs);
    EXPECT_EQ(estimate.input_count, 2u);
    EXPECT_EQ(estimate.estimated_seconds, estimate.available_bytes / bothInputs);

    // One input in the same folder gives the volume's free space once. Counting the volume for
    // each input would give about twice that, well over the limit of one and a half times used
    // below.
    ReplayRecordingStorageEstimate single;
    ASSERT_TRUE(EstimateReplayRecordingStorage(Request(1), single).Succeeded());
    // Free space moves while other programs write: the one volume is counted once, not
    // twice.
    EXPECT_LT(estimate.available_bytes, single.available_bytes + single.available_bytes / 2 + 1);
}

TEST_F(ReplayRecordingStorageEstimateTest, InputsOnTwoVolumesAddTheirSpaceAndTheFirstToFillDecides)
{
    // On Linux this is normally a file system held in memory, so it has its own free space apart
    // from the temporary folder's.
    const std::filesystem::path other = "/dev/shm";
    std::wstring here;
    std::wstring there;
    // The order matters: the two identities are compared only after both calls have filled them
    // in. Equal identities mean one volume, where the sums below would not hold.
    if (!std::filesystem::is_directory(other) ||
        !Platform::Foundation::ResolveStorageVolumeIdentity(folder_.Path(), here).succeeded ||
        !Platform::Foundation::ResolveStorageVolumeIdentity(other, there).succeeded || here == there)
    {
        GTEST_SKIP() << "no second volume beside the temporary folder";
    }
    ReplayRecordingStorageEstimateRequest request = Request(2);
    // The list has one entry for each input. The empty first entry stands for the request's own
    // folder, and the second sends the other input to the second volume.
    request.input_storage_folders = {{}, other};
    ReplayRecordingStorageEstimate estimate;
    ASSERT_TRUE(EstimateReplayRecordingStorage(request, estimate).Succeeded());
    const std::uint64_t hereBytes = std::filesystem::space(folder_.Path()).available;
    const std::uint64_t thereBytes = std::filesystem::space(other).available;
    const std::uint64_t oneInput = 5'373'360;
    // Both volumes are summed (within what other writers move meanwhile).
    const std::uint64_t sum = hereBytes + thereBytes;
    EXPECT_NEAR(static_cast<double>(estimate.available_bytes), static_cast<double>(sum), 64.0 * 1024 * 1024);
    // Each volume takes one input, so the one with less space ends the recording. With 100 GB and
    // 10 GB free that is 10,000,000,000 / 5,373,360 = 1,861 s. Dividing the summed space by the
    // summed rate would promise 10,235 s instead.
    const std::uint64_t firstFull = std::min(hereBytes, thereBytes) / oneInput;
    // Sixteen seconds at this rate are about 86 MB, a little more than the 64 MiB of drift allowed
    // for the space.
    EXPECT_NEAR(static_cast<double>(estimate.estimated_seconds), static_cast<double>(firstFull), 16.0);
}

TEST_F(ReplayRecordingStorageEstimateTest, IncompleteRequestsAreRefusedAndLeaveTheEstimateZero)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplayRecordingStorageEstimateRequest&)> change;
        std::wstring key;
        std::wstring message;
    };
    const std::wstring incompleteKey = L"native.84fdaf07ac25f670";
    const std::wstring incomplete = L"Replay recording storage estimate settings are incomplete.";
    // Each case breaks one rule of a request that otherwise passes, so the key that comes back
    // tells which check refused it. Most share one key, while the storage list and the missing
    // bitrate have their own.
    const Case cases[] = {
        {"no folder", [](auto& r) { r.folder.clear(); }, incompleteKey, incomplete},
        {"no inputs", [](auto& r) { r.input_count = 0; }, incompleteKey, incomplete},
        {"4097 inputs", [](auto& r) { r.input_count = 4097; }, incompleteKey, incomplete},
        {"no width", [](auto& r) { r.width = 0; }, incompleteKey, incomplete},
        {"no height", [](auto& r) { r.height = 0; }, incompleteKey, incomplete},
        {"no frame rate", [](auto& r) { r.fps_numerator = 0; }, incompleteKey, incomplete},
        {"a denominator of 0", [](auto& r) { r.fps_denominator = 0; }, incompleteKey, incomplete},
        {"3 audio channels", [](auto& r) { r.audio_channels = 3; }, incompleteKey, incomplete},
        {"one storage folder for two inputs",
         [](auto& r)
         {
             // A list shorter than the number of inputs is refused. It is not filled up from the
             // request's folder, as an empty entry would be.
             r.input_count = 2;
             r.input_storage_folders = {r.folder};
         },
         L"native.5ebd3b33ac9a48c2", L"Replay input storage settings are incomplete."},
        {"a layout profile without a bitrate",
         [](auto& r)
         {
             // With the layout settings kept, the bitrate comes from the profile, so a zero there
             // leaves nothing to calculate with.
             r.use_layout_settings = true;
             r.render_profile.videoBitrateKbps = 0;
         },
         L"native.44f56bddeabb517b", L"Replay recording bitrate is unavailable."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplayRecordingStorageEstimateRequest request = Request();
        c.change(request);
        // The estimate starts with nonzero figures, so the zeros checked below prove that a
        // refusal clears it. A caller that reuses the object is not left with figures from an
        // earlier call.
        ReplayRecordingStorageEstimate estimate{1, 2, 3, 4, 5};
        const ReplayResult result = EstimateReplayRecordingStorage(request, estimate);
        EXPECT_EQ(result.code, ReplayErrorCode::InvalidArgument);
        EXPECT_EQ(result.message_key, c.key);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(estimate.available_bytes, 0u);
        EXPECT_EQ(estimate.bytes_per_second, 0u);
        EXPECT_EQ(estimate.estimated_seconds, 0u);
        EXPECT_EQ(estimate.bitrate_kbps, 0u);
        EXPECT_EQ(estimate.input_count, 0u);
    }
}

TEST_F(ReplayRecordingStorageEstimateTest, TheLayoutBitrateIsUsedWhenTheLayoutSettingsAreKept)
{
    ReplayRecordingStorageEstimateRequest request = Request();
    request.use_layout_settings = true;
    request.render_profile.videoBitrateKbps = 8'000;
    ReplayRecordingStorageEstimate estimate;
    ASSERT_TRUE(EstimateReplayRecordingStorage(request, estimate).Succeeded());
    // The 768,000 are 384,000 for two channels and 384,000 for the container, as with a derived
    // rate. 8,000 kbit/s are 1,000,000 B/s, so the sum is 1,768,000 and 1,803,360 with the
    // headroom.
    EXPECT_EQ(estimate.bytes_per_second, ((8'000u * 125 + 768'000) * 102 + 99) / 100);
}

// The starting point that the cases below change. It has two inputs so that order and number can
// be tested, and the second has its own storage folder and the secondary bus is set, so that
// clearing them is a real change.
ReplaySessionSettingsSnapshot RecordingSettings()
{
    ReplaySessionSettingsSnapshot settings;
    settings.replaySuiteEnabled = true;
    settings.recordingFolder = "/recordings/show";
    settings.filePrefix = L"Show";
    settings.masterAudioSecondaryBus = L"AudioBus:2";
    settings.inputs = {{1, L"scene-a", L"mic-a", {}}, {2, L"scene-b", L"mic-b", "/fast/disk"}};
    return settings;
}

TEST(ReplayRecordingSettingsMatch, OnlyWhatTheRecordingDependsOnMustAgree)
{
    struct Case
    {
        const char* name;
        std::function<void(ReplaySessionSettingsSnapshot&)> change;
        bool match;
    };
    // The rows with true are settings the comparison must ignore, and those with false are
    // settings it must notice. Text is compared as written: "Show" and "show" differ, and so do
    // "/recordings/show" and "/recordings//show". Equality of std::filesystem::path would take
    // those two folders as the same, so it cannot replace the comparison of the spelling.
    const Case cases[] = {
        {"nothing", [](auto&) {}, true},
        {"pre-roll", [](auto& s) { s.preRollSeconds = 9; }, true},
        {"post-roll", [](auto& s) { s.postRollSeconds = 9; }, true},
        {"id digits", [](auto& s) { s.idDigits = 6; }, true},
        {"playback audio", [](auto& s) { s.playbackAudioSource = L"Follow"; }, true},
        {"interface switch", [](auto& s) { s.showChannelCards = true; }, true},
        {"quick mark", [](auto& s) { s.quickASeconds = 4; }, true},
        {"transition", [](auto& s) { s.transitionIn = L"fade"; }, true},
        {"music volume", [](auto& s) { s.musicVolumePercent = 40.0; }, true},
        {"music file", [](auto& s) { s.musicFilePath = "/music.wav"; }, true},
        {"the switch", [](auto& s) { s.replaySuiteEnabled = false; }, false},
        {"the folder", [](auto& s) { s.recordingFolder = "/recordings/other"; }, false},
        {"the folder spelled otherwise", [](auto& s) { s.recordingFolder = "/recordings//show"; }, false},
        {"width", [](auto& s) { s.width = 1280; }, false},
        {"height", [](auto& s) { s.height = 720; }, false},
        {"rate numerator", [](auto& s) { s.fpsNumerator = 60; }, false},
        {"rate denominator", [](auto& s) { s.fpsDenominator = 2; }, false},
        {"quality", [](auto& s) { s.quality = 2; }, false},
        {"layout settings", [](auto& s) { s.useLayoutSettings = true; }, false},
        {"buffer seconds", [](auto& s) { s.bufferSeconds = 3; }, false},
        {"low-disk reserve", [](auto& s) { s.lowDiskReserveBytes = 1; }, false},
        {"auto-delete", [](auto& s) { s.autoDeleteLowDisk = true; }, false},
        {"prefix", [](auto& s) { s.filePrefix = L"show"; }, false},
        {"suffix", [](auto& s) { s.fileSuffix = L"x"; }, false},
        {"primary bus", [](auto& s) { s.masterAudioPrimaryBus = L"AudioBus:1"; }, false},
        {"secondary bus", [](auto& s) { s.masterAudioSecondaryBus.clear(); }, false},
        {"inputs in another order", [](auto& s) { std::swap(s.inputs[0], s.inputs[1]); }, false},
        {"one input fewer", [](auto& s) { s.inputs.pop_back(); }, false},
        {"an input's slot", [](auto& s) { s.inputs[1].slot = 3; }, false},
        {"an input's scene", [](auto& s) { s.inputs[1].sceneId = L"scene-c"; }, false},
        {"an input's audio", [](auto& s) { s.inputs[1].audioSourceId = L"mic-c"; }, false},
        {"an input's storage", [](auto& s) { s.inputs[1].storageFolder.clear(); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReplaySessionSettingsSnapshot changed = RecordingSettings();
        c.change(changed);
        // Both orders are tried because the answer must not depend on which side is which. Walking
        // through the first argument's inputs alone would, for example, overlook an extra input in
        // the second.
        EXPECT_EQ(ReplayRecordingSettingsMatch(RecordingSettings(), changed), c.match);
        EXPECT_EQ(ReplayRecordingSettingsMatch(changed, RecordingSettings()), c.match);
    }
}

TEST(ReplayAudioSelectionText, WrittenSelectionsReadBackAndMalformedOnesAreRefused)
{
    for (std::uint32_t bus = 0; bus <= 8; ++bus)
    {
        // 99 lies outside the buses tried, so a parse that reports success without writing the
        // number is caught.
        std::uint32_t read = 99;
        ASSERT_TRUE(TryParseReplayAudioBusSelection(ReplayAudioBusSelection(bus), read));
        EXPECT_EQ(read, bus);
    }
    EXPECT_EQ(ReplayAudioBusSelection(3), L"AudioBus:3");
    // An input slot may be any of these up to the largest 32-bit value; the limit of 8 holds for
    // buses alone.
    for (const std::uint32_t slot : {1u, 150u, 4'294'967'295u})
    {
        ReplayPlaybackAudioRoute route;
        ASSERT_TRUE(TryParseReplayPlaybackAudioSelection(ReplayPlaybackAudioInputSelection(slot), route));
        EXPECT_EQ(route.kind, ReplayPlaybackAudioRouteKind::Input);
        EXPECT_EQ(route.input_slot, slot);
    }
    EXPECT_EQ(ReplayPlaybackAudioInputSelection(42), L"Input:42");

    // 9 is one past the last bus, and 10 must not be read as bus 1 with something behind it. The
    // prefix has to match in case, and a number has to follow it.
    for (const std::wstring_view text : {L"AudioBus:9", L"AudioBus:10", L"audiobus:1", L"AudioBus:"})
    {
        std::uint32_t bus = 77;
        EXPECT_FALSE(TryParseReplayAudioBusSelection(text, bus)) << std::string(text.begin(), text.end());
        EXPECT_EQ(bus, 77u);
    }
    // Slot 0, a leading zero, a trailing letter and 4,294,967,296, one more than 32 bits hold, are
    // all refused. The last must not wrap round to slot 0.
    for (const std::wstring_view text :
         {L"Input:", L"Input:0", L"Input:07", L"Input:4294967296", L"master", L"Input:1a"})
    {
        // The route is preset to something that none of the texts says. It has to come back
        // unchanged, so a caller can put its fallback there before parsing.
        ReplayPlaybackAudioRoute route{ReplayPlaybackAudioRouteKind::Follow, 5};
        EXPECT_FALSE(TryParseReplayPlaybackAudioSelection(text, route)) << std::string(text.begin(), text.end());
        EXPECT_EQ(route.kind, ReplayPlaybackAudioRouteKind::Follow);
        EXPECT_EQ(route.input_slot, 5u);
    }
}

} // namespace
} // namespace Orvex::Native::Replay
