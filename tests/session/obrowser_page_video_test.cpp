#include "browser-common/OBrowserVideoDownload.h"
#include "foundation/json/Json.h"
#include "runtime/session/obrowser/OBrowserPageVideo.h"
#include "runtime/session/obrowser/OBrowserPageVideoWatch.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace OBrowser = Orvex::Native::Core::OBrowser;
namespace Runtime = Orvex::Native::Runtime;
using Orvex::Native::Core::Security::JsonValue;

// The extra t=42 tells the two ways of passing an address apart: a download sends the bare video
// address, while discovery sends this one unchanged.
constexpr const wchar_t* kServicePage = L"https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42";
constexpr const wchar_t* kServiceVideo = L"https://www.youtube.com/watch?v=dQw4w9WgXcQ";
constexpr const wchar_t* kOtherPage = L"https://video.example.com/clips/7";

// A text that does not parse fails the test but does not end it, so the caller still gets a value
// back.
JsonValue Parsed(std::string_view text)
{
    JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Orvex::Native::Core::Security::ParseJson(text, value, error, 1 << 20)) << text;
    return value;
}

// The array holds the format's info first and its progress second, the order the
// --progress-template argument asks for. No line feed is added: Parse takes the line as it is,
// while Feed needs one appended by the caller.
std::string ProgressLine(std::string_view format, std::string_view progress)
{
    return "orvex-video-progress [{\"format_id\":\"" + std::string(format) + "\"}," + std::string(progress) + "]";
}

std::string Downloading(std::int64_t done, std::int64_t total)
{
    return "{\"status\":\"downloading\",\"downloaded_bytes\":" + std::to_string(done) +
           ",\"total_bytes\":" + std::to_string(total) + "}";
}

// The stand-in extractor staged beside the program serves downloads and discoveries.
class OBrowserPageVideo : public ::testing::Test
{
protected:
    // Has to stay above folder and log, whose initialisers call temp.Path(); members are
    // initialised in the order they are declared.
    Orvex::Tests::TemporaryFolder temp;
    Orvex::Tests::ScopedEnvironment environment;
    fs::path folder = temp.Path() / "video-download";
    fs::path log = temp.Path() / "extractor.log";
    // Handed by reference to each fetch. It starts at -1, the same value Percent() gives before
    // any progress is known.
    std::atomic<std::int32_t> percent{-1};

    void SetUp() override
    {
        // A fatal failure here skips the test body. Otherwise the tests that expect an empty
        // result could pass without any tool having run.
        ASSERT_TRUE(fs::is_regular_file(Runtime::VideoDownloader())) << Runtime::VideoDownloader();
        fs::create_directory(folder);
        environment.Set("ORVEX_VIDEO_EXTRACTOR_LOG", log.string());
        environment.Unset("ORVEX_VIDEO_EXTRACTOR_SCENARIO");
        environment.Unset("ORVEX_VIDEO_EXTRACTOR_ORIGIN");
    }

    // A height of 0 asks for the best quality. The default stop token has no stop state, so a run
    // started here can't be stopped from outside.
    fs::path Fetch(const std::wstring& target, std::int32_t height = 0)
    {
        return Runtime::FetchPageVideo(target, folder, height, std::stop_token{}, percent);
    }

    // The arguments of the first run, one a line.
    std::vector<std::string> Arguments() const
    {
        std::ifstream in(log);
        std::vector<std::string> arguments;
        // The first empty line ends the list, so arguments logged by later runs are not read. A
        // missing log gives an empty list.
        for (std::string line; std::getline(in, line) && !line.empty();)
        {
            arguments.push_back(line);
        }
        return arguments;
    }
};

// Traces one download: the weights are 1 and 10/90 = 0.111, together 1.111. With the first track
// finished that is 1/1.111 = 90 percent, and half of the second adds 0.056/1.111 = 5 more.
TEST_F(OBrowserPageVideo, ATwoTrackPlanWeighsTheTracksByTheirSizes)
{
    OBrowser::VideoDownloadProgress progress;
    progress.Parse(
        R"(orvex-video-plan [{"format_id":"137","filesize":90000000},{"format_id":"140","filesize_approx":10000000}])");
    ASSERT_EQ(progress.TrackCount(), 2u);
    EXPECT_DOUBLE_EQ(progress.Tracks()[0].weight, 1.0);
    EXPECT_NEAR(progress.Tracks()[1].weight, 0.111, 0.001);
    // A plan alone is no progress, so the percentage stays unknown.
    EXPECT_EQ(progress.Percent(), -1);
    progress.Parse(ProgressLine("137", R"({"status":"finished"})"));
    EXPECT_EQ(progress.Percent(), 90);
    progress.Parse(ProgressLine("140", Downloading(5'000'000, 10'000'000)));
    EXPECT_EQ(progress.Percent(), 95);
    progress.Parse(ProgressLine("251", R"({"status":"finished"})"));
    EXPECT_EQ(progress.Percent(), 95) << "a format outside the plan changes nothing";
    // 1 of 10 MB would be a fraction of 0.1, but the track has already reached 0.5 and keeps it.
    progress.Parse(ProgressLine("140", Downloading(1'000'000, 10'000'000)));
    EXPECT_DOUBLE_EQ(progress.Tracks()[1].fraction, 0.5) << "a track's fraction never decreases";
    progress.Parse(ProgressLine("140", R"({"status":"finished"})"));
    EXPECT_EQ(progress.Percent(), 99) << "only the end of the download reaches 100";

    // This plan names two different formats and would be taken if it came first, so only the
    // progress already seen can be the reason it is dropped.
    progress.Parse(R"(orvex-video-plan [{"format_id":"1"},{"format_id":"2"}])");
    EXPECT_EQ(progress.Tracks()[0].formatId, "137") << "a plan after the first progress is ignored";
}

// Four plans fall back to a single track: the same id twice, one entry only, a numeric id, and an
// object instead of an array. That one track takes progress from any format id, so 30 of 100 bytes
// reads as 30 percent.
TEST_F(OBrowserPageVideo, APlanThatDoesNotNameTwoFormatsLeavesOneTrackForEveryFormat)
{
    for (const char* plan :
         {R"(orvex-video-plan [{"format_id":"22"},{"format_id":"22"}])", R"(orvex-video-plan [{"format_id":"22"}])",
          R"(orvex-video-plan [{"format_id":22},{"format_id":"23"}])", R"(orvex-video-plan {"format_id":"22"})"})
    {
        OBrowser::VideoDownloadProgress progress;
        progress.Parse(plan);
        EXPECT_EQ(progress.TrackCount(), 1u) << plan;
        progress.Parse(ProgressLine("anything", Downloading(30, 100)));
        EXPECT_EQ(progress.Percent(), 30) << plan;
    }
    OBrowser::VideoDownloadProgress unsized;
    // A filesize of 0 does not count as a size. With only one size known there is no ratio to
    // form, so both weights stay at 1.
    unsized.Parse(R"(orvex-video-plan [{"format_id":"a","filesize":0},{"format_id":"b","filesize":50}])");
    EXPECT_DOUBLE_EQ(unsized.Tracks()[0].weight, 1.0);
    EXPECT_DOUBLE_EQ(unsized.Tracks()[1].weight, 1.0) << "without both sizes the tracks weigh the same";
}

TEST_F(OBrowserPageVideo, TheFractionFollowsBytesWithinTheFragmentBeingLoaded)
{
    // The info object supplies sizes the progress object lacks; an expected value of -1 means the
    // fraction can't be told.
    struct Case
    {
        const char* info;
        const char* progress;
        double expected;
    };
    // Fragment 3 of 10 bounds the fraction to 0.3 through 0.4: 35 bytes of 100 stay 0.35, 20 are
    // raised to 0.3 and 50 are cut to 0.4. An index past the count is ignored, leaving 50/100. A
    // total of 0 or none falls back to other sizes, as in 50/200 = 0.25. Without a status of
    // downloading or finished, the byte counts are not used.
    const Case cases[] = {
        {"{}",
         R"({"status":"downloading","downloaded_bytes":35,"total_bytes":100,"fragment_index":3,"fragment_count":10})",
         0.35},
        {"{}",
         R"({"status":"downloading","downloaded_bytes":20,"total_bytes":100,"fragment_index":3,"fragment_count":10})",
         0.3},
        {"{}",
         R"({"status":"downloading","downloaded_bytes":50,"total_bytes":100,"fragment_index":3,"fragment_count":10})",
         0.4},
        {"{}", R"({"status":"downloading","fragment_index":3,"fragment_count":10})", 0.3},
        {"{}",
         R"({"status":"downloading","downloaded_bytes":50,"total_bytes":100,"fragment_index":11,"fragment_count":10})",
         0.5},
        {"{}", R"({"status":"downloading","downloaded_bytes":150,"total_bytes":100})", 1.0},
        {R"({"filesize":200})", R"({"status":"downloading","downloaded_bytes":50,"total_bytes":0})", 0.25},
        {R"({"filesize":0,"filesize_approx":400})", R"({"status":"downloading","downloaded_bytes":100})", 0.25},
        {"{}", R"({"status":"downloading","downloaded_bytes":30,"total_bytes_estimate":60.0})", 0.5},
        {"{}", R"({"status":"downloading","downloaded_bytes":30})", -1},
        {"{}", R"({"status":"finished"})", 1.0},
        {"{}", R"({"status":"error","downloaded_bytes":30,"total_bytes":60})", -1},
        {"{}", R"({"downloaded_bytes":30,"total_bytes":60})", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(OBrowser::VideoDownloadProgress::Fraction(Parsed(c.info), Parsed(c.progress)), c.expected, 1e-9)
            << c.info << " " << c.progress;
    }
    // A negative filesize is passed over in favour of the approximate one, which is returned
    // without a range check.
    EXPECT_EQ(OBrowser::VideoDownloadProgress::FileSize(Parsed(R"({"filesize":-5,"filesize_approx":-7})")), -7)
        << "the approximate size is taken as it is";
    // A size given as text is not converted; it counts as unknown.
    EXPECT_EQ(OBrowser::VideoDownloadProgress::FileSize(Parsed(R"({"filesize":"5"})")), -1);
}

TEST_F(OBrowserPageVideo, AnOverlongLineIsDroppedWholeAndTheNextOneIsRead)
{
    // The overlong line says finished, and a fraction never goes down. Had it been read, the
    // percentage would stay at 99, so the 40 below proves it was dropped.
    OBrowser::VideoDownloadProgress progress;
    // 1,030 bytes: past the line limit, while its JSON alone would still be read.
    std::string overlong = ProgressLine("x", R"({"status":"finished"})");
    overlong += std::string(1030 - overlong.size(), ' ') + "\n";
    const std::string next = ProgressLine("x", Downloading(40, 100)) + "\n";
    const std::string stream = "noise\n" + overlong + next;
    // Handed over in small chunks, as a pipe delivers it.
    for (std::size_t at = 0; at < stream.size(); at += 7)
    {
        // Chunks of 7 bytes cut through the middle of lines, so Feed has to keep the unfinished
        // part between calls. The last chunk may be shorter, since substr stops at the end.
        progress.Feed(std::string_view(stream).substr(at, 7));
    }
    EXPECT_EQ(progress.Percent(), 40);
    // This line has no line feed yet, so it must wait in the buffer until the separate feed below
    // completes it.
    progress.Feed(ProgressLine("x", Downloading(60, 100)));
    EXPECT_EQ(progress.Percent(), 40) << "a line counts once its line feed arrives";
    progress.Feed("\n");
    EXPECT_EQ(progress.Percent(), 60);
}

// In the tool's format syntax, slashes separate alternatives tried from left to right and a plus
// joins two tracks. Without a height, the flag decides whether separate tracks may be asked for;
// with a height, it makes no difference.
TEST_F(OBrowserPageVideo, TheFormatExpressionAsksForTheHeightOrTheBest)
{
    EXPECT_EQ(OBrowser::VideoDownloadFormat(0, true), L"bv*[ext=mp4]+ba[ext=m4a]/b[ext=mp4]/b");
    EXPECT_EQ(OBrowser::VideoDownloadFormat(0, false), L"best[ext=mp4]/best[ext=webm]/best");
    const std::wstring at720 = L"bv*[height=720][ext=mp4]+ba[ext=m4a]/b[height=720][ext=mp4]/bv*[height=720]+ba/"
                               L"b[height=720]/bv[height=720]";
    EXPECT_EQ(OBrowser::VideoDownloadFormat(720, true), at720);
    EXPECT_EQ(OBrowser::VideoDownloadFormat(720, false), at720);
}

TEST_F(OBrowserPageVideo, QualityHeightsKeepEachClearVideoHeightOnceHighestFirst)
{
    // 720 appears twice and is kept once; 0 and 20000 are out of range; 480 has no video. 360 is
    // protected, and 240 has a has_drm that is neither a boolean nor null. 200 with null and 100
    // with false pass, while 144.0 is dropped because it is not written as an integer. A missing
    // vcodec does not rule an entry out.
    EXPECT_EQ(OBrowser::VideoQualityHeights(
                  R"([{"height":720},{"height":1080,"vcodec":"avc1"},{"height":720},{"height":0},{"height":20000},)"
                  R"({"height":480,"vcodec":"none"},{"height":360,"has_drm":true},{"height":240,"has_drm":"maybe"},)"
                  R"({"height":200,"has_drm":null},{"height":144.0},{"height":100,"has_drm":false}])"),
              (std::vector<std::int32_t>{1080, 720, 200, 100}));
    // Input of the wrong shape and text that is not JSON both give an empty list instead of an
    // error.
    EXPECT_TRUE(OBrowser::VideoQualityHeights(R"({"height":720})").empty());
    EXPECT_TRUE(OBrowser::VideoQualityHeights("not json").empty());
}

TEST_F(OBrowserPageVideo, OnlyHttpsPagesThatAreNotAudioFilesQualify)
{
    // The scheme takes 8 characters, so 8184 more make 8192, the longest address accepted, and
    // 8185 go one over. A service address that is not a video page is refused even over https.
    const std::pair<std::wstring, bool> cases[] = {
        {kOtherPage, true},
        {kServicePage, true},
        {L"http://video.example.com/clips/7", false},
        {L"https://www.youtube.com/feed/trending", false},
        {L"https://cdn.example.com/song.mp3", false},
        {L"https://cdn.example.com/clip.mp4", true},
        {L"https://" + std::wstring(8184, L'a'), true},
        {L"https://" + std::wstring(8185, L'a'), false},
        {L"https:/", false},
    };
    for (const auto& [address, expected] : cases)
    {
        EXPECT_EQ(Runtime::CanDownloadVideoPage(address), expected) << address.substr(0, 60).size();
    }
}

TEST_F(OBrowserPageVideo, ADownloadPicksTheMergedVideoAndReportsTheToolsProgress)
{
    const fs::path file = Fetch(kOtherPage, 720);
    EXPECT_EQ(file, folder / "incoming.mp4") << "incoming.tmp.mp4 is not a candidate";
    // The value stays at the last progress reported; a successful return does not move it to 100.
    EXPECT_EQ(percent.load(), 95) << "90 MB finished and half of 10 MB";
    const std::vector<std::string> arguments = Arguments();
    // Has to be fatal: the fixed indexes and the iterator range below are only valid when all 52
    // arguments are there.
    ASSERT_EQ(arguments.size(), 52u);
    EXPECT_EQ(arguments[13], "default,-youtube.*,-generic.*");
    // The ffmpeg entry is expected beside the folder that holds the downloader, hence two steps up
    // from the program itself.
    EXPECT_EQ(fs::path(arguments[19]), Runtime::VideoDownloader().parent_path().parent_path() / "ffmpeg");
    const std::vector<std::string> tail(arguments.begin() + 20, arguments.end());
    // The order is part of the check. Printing alone would make the tool only simulate and --quiet
    // would hide its progress, so --no-simulate and --progress must go with them. The double dash
    // keeps the address from being read as an option.
    const std::vector<std::string> expected = {
        "--retries",
        "2",
        "--fragment-retries",
        "2",
        "--abort-on-unavailable-fragments",
        "--concurrent-fragments",
        "4",
        "--max-filesize",
        "8G",
        "--quiet",
        "--progress",
        "--newline",
        "--progress-delta",
        "0.25",
        "--print",
        "before_dl:orvex-video-plan %(requested_formats.:.{format_id,filesize,filesize_approx})j",
        "--progress-template",
        "download:orvex-video-progress [%(info.{format_id,filesize,filesize_approx})j,%(progress.{status,"
        "downloaded_bytes,total_bytes,total_bytes_estimate,fragment_index,fragment_count})j]",
        "--no-mtime",
        "--no-overwrites",
        "--no-simulate",
        "--format",
        "bv*[height=720][ext=mp4]+ba[ext=m4a]/b[height=720][ext=mp4]/bv*[height=720]+ba/b[height=720]/bv[height=720]",
        "--merge-output-format",
        "mp4",
        "--output",
        "incoming.%(ext)s",
        "--print-to-file",
        "after_move:%(webpage_url)j",
        "origin.json",
        "--",
        "https://video.example.com/clips/7"};
    EXPECT_EQ(tail, expected);
}

TEST_F(OBrowserPageVideo, AVideoServicePageGoesAsItsCanonicalVideoWithTheJavaScriptRuntime)
{
    EXPECT_EQ(Fetch(kServicePage), folder / "incoming.mp4");
    const std::vector<std::string> arguments = Arguments();
    // Two more than for another page: the runtime option and its value. They shift what follows,
    // so the format expression sits at 44 instead of 42.
    ASSERT_EQ(arguments.size(), 54u);
    EXPECT_EQ(arguments[13], "youtube");
    EXPECT_EQ(arguments[20], "--js-runtimes");
    // The first five characters are a prefix in front of the runtime's path.
    EXPECT_EQ(fs::path(arguments[21].substr(5)), Runtime::VideoDownloadRuntime());
    EXPECT_EQ(arguments[44], "bv*[ext=mp4]+ba[ext=m4a]/b[ext=mp4]/b");
    EXPECT_EQ(arguments.back(), "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
}

TEST_F(OBrowserPageVideo, ARunThatFailsOrLeavesAnUncheckedResultGivesNothing)
{
    struct Case
    {
        std::wstring target;
        const char* scenario;
        const char* origin;
    };
    // 8 + 8185 = 8193 characters between the quotes, one more than an address may have. The string
    // has to outlive the cases, which keep only its pointer.
    const std::string overlong = "\"https://" + std::string(8185, 'a') + "\"";
    // The origin cases cover plain http, an overlong address, a service video reached from another
    // page, an array instead of a string, a byte that is not valid UTF-8, and a different video id
    // than the one asked for.
    const Case cases[] = {
        {kOtherPage, "fail", nullptr},
        {kOtherPage, "two-files", nullptr},
        {kOtherPage, "origin-link", nullptr},
        {kOtherPage, "", "\"http://video.example.com/clips/7\""},
        {kOtherPage, "", overlong.c_str()},
        {kOtherPage, "", "\"https://www.youtube.com/watch?v=dQw4w9WgXcQ\""},
        {kOtherPage, "", "[\"https://video.example.com/clips/7\"]"},
        {kOtherPage, "", "\"https://video.example.com/\xff\""},
        {kServiceVideo, "", "\"https://www.youtube.com/watch?v=AAAAAAAAAAA\""},
    };
    for (const Case& c : cases)
    {
        // Each case needs an empty folder: a video left by the case before would satisfy the
        // existence check below and could affect how the result is picked.
        fs::remove_all(folder);
        fs::create_directory(folder);
        environment.Set("ORVEX_VIDEO_EXTRACTOR_SCENARIO", c.scenario);
        if (c.origin != nullptr)
        {
            environment.Set("ORVEX_VIDEO_EXTRACTOR_ORIGIN", c.origin);
        }
        else
        {
            // Clears the value a preceding case may have set.
            environment.Unset("ORVEX_VIDEO_EXTRACTOR_ORIGIN");
        }
        EXPECT_TRUE(Fetch(c.target).empty())
            << c.scenario << " " << (c.origin ? std::string(c.origin).substr(0, 60) : "");
        // Shows that the empty result comes from judging the run, not from a tool that never
        // started.
        EXPECT_TRUE(fs::exists(folder / "incoming.mp4")) << "the tool ran and wrote its video";
    }
    environment.Set("ORVEX_VIDEO_EXTRACTOR_SCENARIO", "");
    // The counterpart to the cases above: the address differs by its list parameter, but the video
    // id matches the request.
    environment.Set("ORVEX_VIDEO_EXTRACTOR_ORIGIN", "\"https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=x\"");
    fs::remove_all(folder);
    fs::create_directory(folder);
    EXPECT_EQ(Fetch(kServicePage), folder / "incoming.mp4") << "the same video under another address passes";
}

TEST_F(OBrowserPageVideo, AStalledOrStoppedToolIsEndedWithoutAResult)
{
    environment.Set("ORVEX_VIDEO_EXTRACTOR_SCENARIO", "stall");
    // The Detail overload takes the limits as an argument, which lets the test shorten them. Each
    // of the three runs leaves just one cause that can end it within ten seconds.
    Runtime::Detail::PageVideoWatch watch;
    watch.stallLimit = std::chrono::milliseconds(800);
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Runtime::Detail::FetchPageVideo(kOtherPage, folder, 0, {}, percent, watch).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the stall watch ended it";

    // 2048 bytes already in the folder exceed the limit of 1024. The stall limit goes up to 1200
    // seconds so that it can't be what ends this run.
    std::ofstream(folder / "filler", std::ios::binary) << std::string(2048, 'x');
    watch.stallLimit = std::chrono::seconds(1200);
    watch.byteLimit = 1024;
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Runtime::Detail::FetchPageVideo(kOtherPage, folder, 0, {}, percent, watch).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the size watch ended it";

    std::stop_source stop;
    // Declared after the stop source, so it is destroyed first and joins while the source it uses
    // still exists.
    std::jthread stopper(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE(Runtime::FetchPageVideo(kOtherPage, folder, 0, stop.get_token(), percent).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the stop ended it";
}

// Discovery only simulates, without retries, and passes the address with its t=42 intact. The 30
// arguments are the 22 in front plus the 8 compared here.
TEST_F(OBrowserPageVideo, DiscoveryListsTheOfferedHeightsOrNothing)
{
    EXPECT_EQ(Runtime::DiscoverVideoQualities(kServicePage, {}), (std::vector<std::int32_t>{1080, 720}));
    const std::vector<std::string> arguments = Arguments();
    ASSERT_EQ(arguments.size(), 30u);
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 22, arguments.end()),
              (std::vector<std::string>{"--simulate", "--quiet", "--retries", "0", "--print",
                                        "%(formats.:.{height,vcodec,has_drm})j", "--",
                                        "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42"}));
    // Too much output and a failing tool both end in an empty list, the same answer as a page
    // without usable heights.
    for (const char* scenario : {"huge-output", "fail"})
    {
        environment.Set("ORVEX_VIDEO_EXTRACTOR_SCENARIO", scenario);
        EXPECT_TRUE(Runtime::DiscoverVideoQualities(kOtherPage, {}).empty()) << scenario;
    }
}

TEST_F(OBrowserPageVideo, TheWorkingFolderGoesWithEverythingInIt)
{
    fs::create_directories(folder / "nested");
    std::ofstream(folder / "nested" / "part") << "x";
    {
        // The inner block ends the owner's life before the check. Its destructor has to remove the
        // folder together with the nested file.
        Runtime::VideoDownloadDirectory owner(folder);
    }
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
