/*
 * Checks how ProbePlaybackMetadata reads a source's streams and length, refuses sources that do
 * not fit the request, and shares results between callers. The first test runs the default probe
 * on real media. The others pass in a CountingProbe, whose run count shows whether an answer came
 * from the cache or from a new probe. Because cached answers outlive a single test, the tests work
 * on their own scratch files.
 */
#include "runtime/media/sources/playback/PlaybackMetadata.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;
using namespace Orvex::Tests::Media;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

FilePlaybackSourceSettings Local(const fs::path& file)
{
    FilePlaybackSourceSettings settings;
    settings.filePath = file.wstring();
    return settings;
}

// A probe that counts its runs and answers with `answer`, slowly when asked.
struct CountingProbe
{
    // Atomic because the probe can run on a second thread while the test thread reads the count.
    std::atomic<int> runs{0};
    PlaybackMetadata answer{true, true, 640, 360, 10.0};
    std::chrono::milliseconds delay{0};
    bool fail = false;

    // The callable keeps a pointer to this object, so the object must outlive every call,
    // including those on other threads.
    PlaybackMetadataProbe Callable()
    {
        return [this](const fs::path&, const fs::path&, const FfmpegInputOpenOptions&, PlaybackMetadata& metadata)
        {
            // Counted before the delay, so a test can see that a probe has begun while it is still
            // sleeping.
            ++runs;
            std::this_thread::sleep_for(delay);
            if (fail)
            {
                return Runtime::Providers::MakeProviderResult(4, L"Nothing is there.");
            }
            metadata = answer;
            return Runtime::Providers::OkProviderResult();
        };
    }
};

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PlaybackMetadata, ARealProbeReadsTheStreamsAndChecksTheKind)
{
    PlaybackMetadata metadata;
    ASSERT_TRUE(ProbePlaybackMetadata(Local(TestClip()), ToolsRoot(), {}, false, metadata).Succeeded());
    EXPECT_TRUE(metadata.hasVideo);
    EXPECT_TRUE(metadata.hasAudio);
    EXPECT_EQ(metadata.videoWidth, 320u);
    EXPECT_EQ(metadata.videoHeight, 240u);
    EXPECT_NEAR(metadata.durationSeconds, 2.0, 0.1);

    // A generated one-second tone has audio and no video, so the same file must fail as a video
    // source and pass as an audio source.
    const fs::path audioOnly =
        MakeMedia("playback-metadata-sine.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
    const auto video = ProbePlaybackMetadata(Local(audioOnly), ToolsRoot(), {}, false, metadata);
    EXPECT_EQ(video.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(video.messageKey, L"native.03e25602fec046f3");
    EXPECT_EQ(video.message, L"Video source media file has no video stream.");
    EXPECT_TRUE(ProbePlaybackMetadata(Local(audioOnly), ToolsRoot(), {}, true, metadata).Succeeded());
    EXPECT_FALSE(metadata.hasVideo);
}

TEST(PlaybackMetadata, TheKindChecksRunInOrder)
{
    ScratchFolder folder;
    struct Case
    {
        const char* name;
        PlaybackMetadata answer;
        bool audio;
        bool reverse;
        const wchar_t* key; // null: accepted
    };
    // Each refused case breaks a single rule, so the key shows which check fired. Audio in
    // reverse, for example, has both streams and a length of 5 s, which leaves only the reverse
    // flag to refuse it.
    const std::vector<Case> cases = {
        {"video without video", {false, true, 0, 0, 5}, false, false, L"native.03e25602fec046f3"},
        {"audio without audio", {true, false, 640, 360, 5}, true, false, L"native.23d52ce13ea3a640"},
        {"audio in reverse", {true, true, 640, 360, 5}, true, true, L"native.PlaybackSourceProviders.879b1dbe8229"},
        {"reverse without duration", {true, true, 640, 360, 0}, false, true, L"native.d5efc5a0ae59b3f3"},
        {"reverse with duration", {true, true, 640, 360, 5}, false, true, nullptr},
        {"audio of an audio file", {false, true, 0, 0, 5}, true, false, nullptr},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One new file per case keeps a cached answer from an earlier case out of the next one.
        const fs::path file = folder.Path() / ("kind-" + std::to_string(index++) + ".bin");
        Write(file, "x");
        CountingProbe probe;
        probe.answer = c.answer;
        FilePlaybackSourceSettings settings = Local(file);
        settings.playReverse = c.reverse;
        PlaybackMetadata metadata;
        const auto result = ProbePlaybackMetadata(settings, ToolsRoot(), {}, c.audio, metadata, probe.Callable());
        if (c.key == nullptr)
        {
            EXPECT_TRUE(result.Succeeded());
        }
        else
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
    }
}

TEST(PlaybackMetadata, TwoSourcesOnOneFileRunOneProbe)
{
    ScratchFolder folder;
    const fs::path file = folder.Path() / "shared.mp4";
    Write(file, "shared");
    CountingProbe probe;
    // 300 ms outlasts the 50 ms head start, so the two calls normally overlap.
    probe.delay = 300ms;
    PlaybackMetadata first;
    PlaybackMetadata second;
    std::thread other([&] { ProbePlaybackMetadata(Local(file), ToolsRoot(), {}, false, first, probe.Callable()); });
    // The second caller comes while the first probes, or after it: either way one probe.
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(ProbePlaybackMetadata(Local(file), ToolsRoot(), {}, false, second, probe.Callable()).Succeeded());
    other.join();
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(first.videoWidth, 640u);
    EXPECT_EQ(second.videoWidth, 640u);
    EXPECT_EQ(second.durationSeconds, 10.0);
}

TEST(PlaybackMetadata, AWaitingCallerCanBeCancelled)
{
    ScratchFolder folder;
    const fs::path file = folder.Path() / "slow.mp4";
    Write(file, "slow");
    CountingProbe probe;
    probe.delay = 2s;
    std::thread first(
        [&]
        {
            PlaybackMetadata metadata;
            ProbePlaybackMetadata(Local(file), ToolsRoot(), {}, false, metadata, probe.Callable());
        });
    // The count rises before the 2 s sleep, so leaving this loop means the first call is inside
    // its probe and the next call for the file has to wait.
    while (probe.runs.load() == 0)
    {
        std::this_thread::sleep_for(1ms);
    }
    FfmpegInputOpenOptions cancelled;
    cancelled.shouldInterrupt = [] { return true; };
    // An interrupt predicate alone does not stop caching (the options are otherwise empty).
    PlaybackMetadata metadata;
    // The count stays at 1 below: the cancelled caller gives up its wait without starting a probe
    // of its own.
    const auto result = ProbePlaybackMetadata(Local(file), ToolsRoot(), cancelled, false, metadata, probe.Callable());
    EXPECT_EQ(result.code, 6u);
    EXPECT_EQ(result.messageKey, L"native.playback.metadata.canceled");
    // The first thread still refers to file and probe, so it must end before they leave scope.
    first.join();
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(PlaybackMetadata, ChangedFilesFailedProbesAndOptionsProbeAgain)
{
    ScratchFolder folder;
    const fs::path file = folder.Path() / "changing.mp4";
    Write(file, "one");
    CountingProbe probe;
    PlaybackMetadata metadata;
    // All calls share one probe, so the expected counts below add up through the test.
    const auto run = [&](const FfmpegInputOpenOptions& options = {})
    { return ProbePlaybackMetadata(Local(file), ToolsRoot(), options, false, metadata, probe.Callable()); };
    ASSERT_TRUE(run().Succeeded());
    ASSERT_TRUE(run().Succeeded());
    EXPECT_EQ(probe.runs.load(), 1);
    // The new body has 13 bytes against 3, so the file differs in size even if its write time does
    // not.
    Write(file, "a longer body");
    ASSERT_TRUE(run().Succeeded());
    EXPECT_EQ(probe.runs.load(), 2) << "a replaced file probes again";

    FfmpegInputOpenOptions withOption;
    withOption.options.push_back({L"probesize", L"32", true});
    // Both calls probe, taking the count from 2 to 4, although the file itself has not changed.
    ASSERT_TRUE(run(withOption).Succeeded());
    ASSERT_TRUE(run(withOption).Succeeded());
    EXPECT_EQ(probe.runs.load(), 4) << "options are never cached";
    FfmpegInputOpenOptions withFormat;
    withFormat.formatName = L"mp4";
    ASSERT_TRUE(run(withFormat).Succeeded());
    EXPECT_EQ(probe.runs.load(), 5);

    const fs::path other = folder.Path() / "failing.mp4";
    Write(other, "x");
    // The failure is run 6 and the retry run 7; a remembered failure would leave the count at 6.
    probe.fail = true;
    EXPECT_TRUE(ProbePlaybackMetadata(Local(other), ToolsRoot(), {}, false, metadata, probe.Callable()).Failed());
    probe.fail = false;
    EXPECT_TRUE(ProbePlaybackMetadata(Local(other), ToolsRoot(), {}, false, metadata, probe.Callable()).Succeeded());
    EXPECT_EQ(probe.runs.load(), 7) << "a failed probe leaves nothing behind";

    FilePlaybackSourceSettings network;
    network.isLocalFile = false;
    // The counting probe ignores its inputs and answers by itself, so it needs no server at this
    // address.
    network.networkInputUrl = L"http://127.0.0.1:1/a";
    ProbePlaybackMetadata(network, ToolsRoot(), {}, false, metadata, probe.Callable());
    ProbePlaybackMetadata(network, ToolsRoot(), {}, false, metadata, probe.Callable());
    EXPECT_EQ(probe.runs.load(), 9) << "network locators are never cached";
}

// The cache is process-wide: counted in a fresh process so no other test's entries
// take part.
TEST(PlaybackMetadata, TheThirtyThirdFileEvictsTheLeastRecentlyUsedEntry)
{
    // The threadsafe style starts the test binary again for the child and runs this test there
    // from its beginning.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    // The child reports through its exit code, 0 only when all four conditions hold. Files 0 to 31
    // fill the cache with 32 runs; file 0 again stays at 32; file 32 makes 33 and pushes out file
    // 1; file 0 still stays at 33; file 1 then needs run 34.
    EXPECT_EXIT(
        {
            CountingProbe probe;
            PlaybackMetadata metadata;
            std::vector<fs::path> files;
            for (int index = 0; index < 33; ++index)
            {
                files.push_back(folder.Path() / ("file-" + std::to_string(index) + ".mp4"));
                Write(files.back(), "x");
            }
            const auto probeFile = [&](std::size_t index)
            {
                // The result is the running total, so an unchanged number means the cache
                // answered.
                ProbePlaybackMetadata(Local(files[index]), ToolsRoot(), {}, false, metadata, probe.Callable());
                return probe.runs.load();
            };
            for (std::size_t index = 0; index < 32; ++index)
            {
                probeFile(index);
            }
            // File 0 is used again, so file 1 is now the least recently used.
            const int beforeReuse = probe.runs.load();
            const bool reused = probeFile(0) == beforeReuse;
            const int afterThirtyThird = probeFile(32);
            const bool zeroKept = probeFile(0) == afterThirtyThird;
            const bool oneEvicted = probeFile(1) == afterThirtyThird + 1;
            std::exit(beforeReuse == 32 && reused && zeroKept && oneEvicted ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
