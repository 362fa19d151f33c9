/*
 * Covers the calls on a loaded runtime that take a whole audio file at once: decoding the first
 * block or a bounded run of blocks, and reducing a file to waveform peaks. Generated sine tones of
 * known amplitude make the expected peaks predictable. Waveform results are cached for the whole
 * process, and the later tests detect a cached answer by replacing a file's content while keeping
 * its size and write time. The eviction test needs a process of its own because entries from other
 * tests would change which key goes first.
 */
#include "runtime/media/ffmpeg/FfmpegAudioDecodeCursor.h"

#include "tests/media/support/MediaTestSupport.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// Makes a one-second 220 Hz sine at 48 kHz. Float samples let an amplitude of 2.0 pass through
// unclipped. Files made with different amplitudes have the same size, which the cache tests depend
// on.
fs::path Tone(const std::string& name, double amplitude)
{
    return MakeMedia(name, {"-f", "lavfi", "-i",
                            "aevalsrc=" + std::to_string(amplitude) + "*sin(2*PI*220*t):s=48000:d=1", "-c:a",
                            "pcm_f32le"});
}

class AudioFileTest : public ::testing::Test
{
protected:
    // Load must come before the one-shot decode calls. A fatal failure here keeps the test body
    // from running.
    void SetUp() override { ASSERT_TRUE(runtime_.Load().Succeeded()); }
    FfmpegRuntime runtime_{ToolsRoot()};
};

TEST_F(AudioFileTest, FirstBlockAndBoundedSequences)
{
    const FfmpegDecodedAudioBlock first = runtime_.DecodeFirstAudioBlockFloat32Interleaved(TestClip());
    ASSERT_TRUE(first.result.Succeeded());
    EXPECT_EQ(first.frameCount, 1024u);
    EXPECT_EQ(first.format.sampleRate, 44100u);
    EXPECT_EQ(first.sourcePath, TestClip());

    const FfmpegDecodedAudioSequence one = runtime_.DecodeAudioBlocksFloat32Interleaved(TestClip(), 1);
    // The limit of one block is reached before the end of the clip, so endOfStream stays false and
    // tells the caller that more follows.
    ASSERT_TRUE(one.result.Succeeded());
    EXPECT_EQ(one.blocks.size(), 1u);
    EXPECT_FALSE(one.endOfStream);

    // The two-second clip has fewer than a hundred blocks, so a limit of 100000 means reading to
    // the end.
    const FfmpegDecodedAudioSequence all = runtime_.DecodeAudioBlocksFloat32Interleaved(TestClip(), 100000);
    ASSERT_TRUE(all.result.Succeeded());
    EXPECT_TRUE(all.endOfStream);
    std::uint64_t frames = 0;
    for (const FfmpegDecodedAudioBlock& block : all.blocks)
    {
        frames += block.frameCount;
    }

    // Converted to 48 kHz with one converter for the call: nothing is lost.
    const OrvexRuntimeAudioFormatDescriptor target{sizeof(OrvexRuntimeAudioFormatDescriptor), 1, 2, 48000, 2, 1, 4};
    const FfmpegDecodedAudioSequence converted = runtime_.DecodeAudioBlocksFloat32Interleaved(TestClip(), 100000, target);
    ASSERT_TRUE(converted.result.Succeeded());
    std::uint64_t convertedFrames = 0;
    for (const FfmpegDecodedAudioBlock& block : converted.blocks)
    {
        EXPECT_EQ(block.format.sampleRate, 48000u);
        convertedFrames += block.frameCount;
    }
    // Scales the decoded count by the ratio of the rates: 88200 frames would become 96000. A
    // converter restarted for each block would lose its held-back samples and miss the tolerance
    // of 2.
    EXPECT_NEAR(static_cast<double>(convertedFrames), frames * 48000.0 / 44100.0, 2.0);

    EXPECT_EQ(runtime_.DecodeAudioBlocksFloat32Interleaved(TestClip(), 0).result.code, MediaErrorCode::InvalidArgument);
    // This runtime was never loaded, and the one-shot call reports that as an invalid argument
    // instead of loading on demand.
    EXPECT_EQ(FfmpegRuntime(ToolsRoot()).DecodeFirstAudioBlockFloat32Interleaved(TestClip()).result.code,
              MediaErrorCode::InvalidArgument);
}

TEST_F(AudioFileTest, WaveformRequestsMustBeBoundedAndAbsolute)
{
    // The buffer and duration start with values other than zero, so the checks can see that a
    // refused request clears both. 4097 buckets are too many.
    std::vector<float> tooMany(4097, 5.0f);
    std::int64_t duration = 9;
    const MediaResult refused = runtime_.AnalyzeAudioWaveform(TestClip(), tooMany, duration);
    EXPECT_EQ(refused.message, L"Audio waveform input is invalid.");
    EXPECT_EQ(duration, 0);
    EXPECT_EQ(tooMany[0], 0.0f);
    EXPECT_EQ(tooMany[4096], 0.0f);
    std::vector<float> none;
    EXPECT_EQ(runtime_.AnalyzeAudioWaveform(TestClip(), none, duration).message, L"Audio waveform input is invalid.");
    std::vector<float> some(8);
    EXPECT_EQ(runtime_.AnalyzeAudioWaveform("relative.wav", some, duration).message, L"Audio waveform input is invalid.");
    EXPECT_EQ(runtime_.AnalyzeAudioWaveform("/nonexistent/a.wav", some, duration).code, MediaErrorCode::NotFound);

    const fs::path videoOnly = MakeMedia("video-only.mp4", {"-f", "lavfi", "-i", "testsrc=duration=1", "-c:v", "mpeg4"});
    // A file without an audio stream gives the same code as a missing file.
    EXPECT_EQ(runtime_.AnalyzeAudioWaveform(videoOnly, some, duration).code, MediaErrorCode::NotFound);
}

TEST_F(AudioFileTest, PeaksFollowTheLoudestSamplePerBucket)
{
    const fs::path tone = Tone("tone-half.wav", 0.5);
    std::array<float, 1> overall{};
    std::int64_t duration = 0;
    ASSERT_TRUE(runtime_.AnalyzeAudioWaveform(tone, overall, duration).Succeeded());
    EXPECT_NEAR(overall[0], 0.5f, 0.01f);
    // The duration is in nanoseconds: 1e9 is one second, with 10 ms of tolerance.
    EXPECT_NEAR(static_cast<double>(duration), 1e9, 1e7);

    // Positions spread over buckets 0 to 98; only the very end reaches the last one.
    std::vector<float> buckets(100);
    ASSERT_TRUE(runtime_.AnalyzeAudioWaveform(tone, buckets, duration).Succeeded());
    // A bucket spans roughly 480 frames and one cycle of the tone about 218, so each bucket
    // checked holds at least one full cycle and reaches the crest. The loop leaves out the last
    // bucket.
    for (std::size_t i = 0; i + 1 < buckets.size(); ++i)
    {
        EXPECT_NEAR(buckets[i], 0.5f, 0.02f) << i;
    }

    // Louder than full scale counts as full scale.
    std::array<float, 4> loud{};
    ASSERT_TRUE(runtime_.AnalyzeAudioWaveform(Tone("tone-loud.wav", 2.0), loud, duration).Succeeded());
    EXPECT_EQ(loud[1], 1.0f);
}

TEST_F(AudioFileTest, RepeatsComeFromTheCacheUntilTheFileChanges)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path file = folder.Path() / "tone.wav";
    // Works on a copy, because the test overwrites the file and other tests use the generated
    // tone.
    fs::copy_file(Tone("tone-half.wav", 0.5), file);
    std::array<float, 4> peaks{};
    std::int64_t duration = 0;
    ASSERT_TRUE(runtime_.AnalyzeAudioWaveform(file, peaks, duration).Succeeded());
    EXPECT_NEAR(peaks[1], 0.5f, 0.02f);

    // Same size and write time with quieter content: still the cached answer.
    const fs::file_time_type written = fs::last_write_time(file);
    fs::copy_file(Tone("tone-quiet.wav", 0.25), file, fs::copy_options::overwrite_existing);
    fs::last_write_time(file, written);
    ASSERT_TRUE(runtime_.AnalyzeAudioWaveform(file, peaks, duration).Succeeded());
    EXPECT_NEAR(peaks[1], 0.5f, 0.02f);

    // A new write time: analysed again.
    fs::last_write_time(file, written + std::chrono::seconds(5));
    ASSERT_TRUE(runtime_.AnalyzeAudioWaveform(file, peaks, duration).Succeeded());
    EXPECT_NEAR(peaks[1], 0.25f, 0.02f);
}

// Exits with 0 when the smallest key went and the next one stayed, 1 otherwise.
[[noreturn]] void FillTheCacheAndAddOneMore()
{
    FfmpegRuntime runtime(ToolsRoot());
    // Ends the child process at once with status 1, which the parent's EXPECT_EXIT reports as a
    // failure.
    const auto fail = [](const char* what)
    {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    if (runtime.Load().Failed())
    {
        fail("the runtime did not load");
    }
    ScratchFolder folder;
    const fs::path source = Tone("tone-half.wav", 0.5);
    std::array<float, 2> peaks{};
    std::int64_t duration = 0;
    const auto analyse = [&](const fs::path& file)
    {
        if (runtime.AnalyzeAudioWaveform(file, peaks, duration).Failed())
        {
            fail("an analysis failed");
        }
    };
    for (int i = 1; i <= 32; ++i)
    {
        // Adding 100 keeps the numbers at three digits, b101 to b132, so the text order of the
        // keys matches the order of creation.
        const fs::path file = folder.Path() / ("b" + std::to_string(100 + i) + ".wav");
        fs::copy_file(source, file);
        analyse(file);
    }
    // Sorts before all the others. It must still be b101 that goes: the smallest key is chosen
    // among the entries already present, not counting the newcomer. If a.wav itself were dropped,
    // b101 would still answer 0.5 and the last check would fail.
    const fs::path newcomer = folder.Path() / "a.wav";
    fs::copy_file(source, newcomer);
    analyse(newcomer);

    // Swap quieter content in under the same size and write time.
    const auto quieten = [&](const fs::path& file)
    {
        const fs::file_time_type written = fs::last_write_time(file);
        fs::copy_file(Tone("tone-quiet.wav", 0.25), file, fs::copy_options::overwrite_existing);
        fs::last_write_time(file, written);
    };
    const fs::path smallest = folder.Path() / "b101.wav";
    const fs::path kept = folder.Path() / "b102.wav";
    quieten(smallest);
    quieten(kept);
    // From here a peak of 0.5 means the cached answer and 0.25 a fresh analysis. The entry
    // expected to remain is checked first, because analysing an evicted file stores it again and
    // can push out another.
    analyse(kept);
    if (std::fabs(peaks[0] - 0.5f) > 0.02f)
    {
        fail("the second smallest key was evicted");
    }
    analyse(smallest);
    if (std::fabs(peaks[0] - 0.25f) > 0.02f)
    {
        fail("the smallest key was kept");
    }
    std::_Exit(0);
}

TEST_F(AudioFileTest, TheCacheEvictsTheSmallestKey)
{
    // A fresh process: the cache is the process's own, and what earlier tests left in it
    // sorts before or after these paths depending on where the build and the temporary
    // folder live.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillTheCacheAndAddOneMore(), testing::ExitedWithCode(0), "");
}

} // namespace
