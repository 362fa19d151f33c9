// The face scan over a running graphics session, media made with ffmpeg and the face
// analysis of a provider module that offers "orvex_face_blur" (scripted through its
// exported values): frame timing, what a scan leaves behind when it ends, and the
// failures it detects itself.

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/CryptoPrimitives.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/session/faces/RuntimeFaces.h"
#include "tests/core/providers/provider_test_support.h"
#include "tests/support/FfmpegClips.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace ProviderTestSupport;
namespace Faces = Orvex::Native::Runtime::Faces;

// Fields not set here stay zero. The size is filled in because the conversion refuses a record
// whose size is wrong.
OrvexRuntimeMediaTime Time(std::int64_t value, std::uint32_t numerator, std::uint32_t denominator)
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.value = value;
    time.timebaseNumerator = numerator;
    time.timebaseDenominator = denominator;
    return time;
}

TEST(FaceScanTiming, MediaTimesBecomeRoundedNanosecondsWithinRange)
{
    struct Case
    {
        const char* name;
        OrvexRuntimeMediaTime time;
        bool converts;
        std::int64_t nanoseconds;
    };
    // Otherwise a valid 1/25 second, so only the size can cause the refusal.
    OrvexRuntimeMediaTime wrongSize = Time(1, 1, 25);
    wrongSize.size = 24;
    // The value is value * numerator / denominator seconds: 3 * 1/25 s is 120,000,000 ns, and 3003
    // ticks of 1/90000 s are 33,366,666.67 ns, rounded up to 33,366,667. The largest 64-bit count
    // of whole seconds has no place in signed nanoseconds and must be refused, not wrapped.
    const std::vector<Case> cases = {
        {"a frame at 25 fps", Time(3, 1, 25), true, 120'000'000},
        {"a third of a nanosecond rounds down", Time(1, 1, 3'000'000'000U), true, 0},
        {"a half rounds away from zero", Time(1, 1, 2'000'000'000U), true, 1},
        {"a negative half rounds away from zero", Time(-1, 1, 2'000'000'000U), true, -1},
        {"90 kHz ticks", Time(3003, 1, 90000), true, 33'366'667},
        {"a zero denominator", Time(1, 1, 0), false, 0},
        {"a zero numerator", Time(1, 0, 25), false, 0},
        {"a record of the wrong size", wrongSize, false, 0},
        {"beyond the signed range", Time(std::numeric_limits<std::int64_t>::max(), 1, 1), false, 0},
    };
    for (const Case& test : cases)
    {
        std::int64_t nanoseconds = -7;
        EXPECT_EQ(Faces::MediaTimeNanoseconds(test.time, nanoseconds), test.converts) << test.name;
        // The output is compared only for times that convert; what a refused time leaves in it is
        // not fixed here.
        if (test.converts)
        {
            EXPECT_EQ(nanoseconds, test.nanoseconds) << test.name;
        }
    }
}

TEST(FaceGallery, EntriesAreTickedByTheSavedSelection)
{
    const std::vector<std::wstring> previews{L"g/face/0", L"g/face/1", L"g/face/2"};
    struct Case
    {
        const char* name;
        const wchar_t* selection;
        std::vector<bool> selected;
    };
    // Character i of the selection belongs to person i, and only a '1' ticks it. Persons past the
    // end of the text stay unticked, so a short or empty selection is valid.
    const Case cases[] = {
        {"one per person", L"010", {false, true, false}},
        {"shorter than the persons", L"1", {true, false, false}},
        {"empty", L"", {false, false, false}},
        {"only '1' selects", L"1x1", {true, false, true}},
    };
    for (const Case& test : cases)
    {
        const std::vector<Runtime::FaceGalleryEntry> entries = Faces::GalleryEntries(previews, test.selection);
        // Stops the test on a wrong count, because the loop indexes the previews and the expected
        // flags by entry.
        ASSERT_EQ(entries.size(), previews.size());
        for (std::uint32_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].personIndex, i);
            EXPECT_EQ(entries[i].previewId, previews[i]);
            EXPECT_EQ(entries[i].selected, test.selected[i]) << test.name << ", entry " << i;
        }
    }
}

// A started graphics session on lavapipe, the face scan module in a payload root of
// its own, and the staged FFmpeg tools.
class FaceScan : public ProviderFixture
{
protected:
    void SetUp() override
    {
        ProviderFixture::SetUp();
        Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = 30;
        config.frameRateDenominator = 1;
        graphics.Start(config);
        // A scan needs a session that is really running, so the setup waits until the first frame
        // has been published.
        ASSERT_TRUE(graphics.WaitForPublishedFrame(1, 20'000));
        // The module has to be in place before Load, which picks up the providers for the scans.
        module = AddModule("face_scan", "face.so");
        Load();
        // The FFmpeg tools come from the application's real payload root, not from the fixture's
        // own root that holds the module.
        ASSERT_TRUE(
            Media::ResolveLockedFfmpegToolsRoot(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), toolsRoot)
                .Succeeded());
    }

    void TearDown() override
    {
        // The session stops before the fixture takes down what it set up. The last test has
        // already stopped it by then, so Stop must accept a second call.
        graphics.Stop();
        ProviderFixture::TearDown();
    }

    // Each detection finds `faces` faces whose recognitions all carry the unit embedding
    // of one axis; with `thumbnails` each recognition draws its thumbnail, the n-th of
    // the scan in red n * 16.
    void Script(unsigned faces, unsigned overflow, unsigned embeddingAxis, bool thumbnails = true)
    {
        // These are variables exported by the module itself, so they have to be written before the
        // scan that is to follow them.
        const MappedModule mapped(module);
        mapped.Value<unsigned>("tp_face_result_count") = faces;
        mapped.Value<unsigned>("tp_face_result_flag") = overflow;
        mapped.Value<unsigned>("tp_face_embedding_axis") = embeddingAxis;
        mapped.Value<unsigned>("tp_face_thumbnails") = thumbnails ? 1 : 0;
        // Restarts the thumbnail numbering, so the first thumbnail of every scripted scan is red
        // 16 again, even for the second scan of a test.
        mapped.Value<unsigned>("tp_face_thumbnail_count") = 0;
        // Slow recognition is switched off here, so a test that wants it must set the value after
        // calling Script.
        mapped.Value<unsigned>("tp_face_slow_recognition") = 0;
        mapped.Value<unsigned>("tp_face_unfinished_uses") = 0;
    }

    // The red value of every pixel of a published preview; -1 when it has no frame of
    // 112 x 112 or its pixels differ.
    int PreviewRed(const std::wstring& id)
    {
        Graphics::CachedSourceVideoFrame frame;
        if (!graphics.TryReadLatestSourceVideoFrame(id, frame) || frame.format.width != 112 ||
            frame.format.height != 112 || !frame.textures[0])
        {
            return -1;
        }
        // Brings the texture back as bytes, 4 per pixel without padding: 112 * 112 * 4 = 50,176.
        // Another size is treated as no usable preview.
        const std::vector<std::uint8_t> pixels = frame.textures[0]->ReadBack();
        if (pixels.size() != 112U * 112U * 4U)
        {
            return -1;
        }
        for (std::size_t i = 0; i < pixels.size(); i += 4)
        {
            // Byte 2 of a pixel is red and byte 3 alpha. Each red is compared with the first
            // pixel's, so a half drawn thumbnail gives -1 and not a plausible colour.
            if (pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != pixels[2] || pixels[i + 3] != 255)
            {
                return -1;
            }
        }
        return pixels[2];
    }

    // Only the path and the kind of medium are filled in; size, dimensions and digest come back in
    // the scan's result. The fixed prefix gives the ids the tests look for: "/scan" for the scan's
    // own source and "/face/n" for the previews.
    Faces::ScanRequest Request(const std::filesystem::path& media, bool still) const
    {
        Faces::ScanRequest request;
        Core::Faces::Asset asset;
        asset.path = media.wstring();
        asset.stillImage = still;
        request.assets.push_back(asset);
        request.previewPrefix = L"face-gallery/7";
        return request;
    }

    // The file name is fixed, so the clips of one test share a single path in its folder.
    std::filesystem::path Clip(int seconds)
    {
        return Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, media.Path(), "clip.mp4", L"blue", seconds,
                                            false);
    }

    // Takes the first frame of a one second clip, which is why the still has the clip's 64x48
    // pixels.
    std::filesystem::path StillImage()
    {
        const std::filesystem::path clip = Clip(1);
        const std::filesystem::path still = media.Path() / "still.png";
        // The command runs through a shell, hence the quotes around the paths. With -nostdin
        // ffmpeg does not read from the terminal of the test run.
        const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) + " -y -nostdin -loglevel error -i '" +
                                    clip.string() + "' -frames:v 1 '" + still.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return still;
    }

    // What a failing scan says; empty when it succeeded.
    std::string Failure(const Faces::ScanRequest& request, const std::function<void(std::uint64_t)>& progress = {})
    {
        try
        {
            // The result is dropped, as only the message matters. The scan shares the fixture's
            // cancel flag, so a test that sets the flag must clear it before the next call.
            Faces::Scan(graphics, toolsRoot, request, cancel, progress);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        // No expected message is empty, so a scan that wrongly succeeds fails the comparison.
        return "";
    }

    // The age limit is wide, so a false answer in these tests means that the frames were removed
    // and not that they grew old.
    bool Cached(const std::wstring& id) { return graphics.HasRecentSourceVideoFrame(id, 600'000); }

    Graphics::GraphicsSession graphics;
    Orvex::Tests::TemporaryFolder media;
    std::filesystem::path module;
    std::filesystem::path toolsRoot;
    // Scan takes this by reference and looks at it while it runs, which lets a progress callback
    // end the scan from inside.
    std::atomic<bool> cancel{false};
};

TEST_F(FaceScan, AStillImageIsOneEndlessFrameWithTheFilesIdentity)
{
    Script(0, 0, 128);
    const std::filesystem::path still = StillImage();
    std::vector<std::uint64_t> progress;
    const Faces::ScanResult result = Faces::Scan(graphics, toolsRoot, Request(still, true), cancel,
                                                 [&](std::uint64_t frames) { progress.push_back(frames); });
    ASSERT_EQ(result.assets.size(), 1U);
    const Core::Faces::Asset& asset = result.assets[0];
    EXPECT_EQ(asset.width, 64U);
    EXPECT_EQ(asset.height, 48U);
    EXPECT_EQ(asset.fileSize, std::filesystem::file_size(still));
    // SHA-256 gives 32 bytes and the asset is compared over 16, so its identity is the first half
    // of the file's digest.
    std::vector<std::byte> digest;
    ASSERT_TRUE(Orvex::Platform::Security::Sha256File(still, digest).succeeded);
    EXPECT_EQ(std::memcmp(asset.contentDigest.data(), digest.data(), 16), 0);
    // Checks the file on disk against the identity the scan has just recorded in the asset.
    EXPECT_TRUE(Faces::Unchanged(asset));

    ASSERT_EQ(result.frames.size(), 1U);
    EXPECT_EQ(result.frames[0].start, 0);
    // A still has no end, so its one frame lasts the whole signed range. Start plus duration does
    // not overflow only because the start is 0.
    EXPECT_EQ(result.frames[0].duration, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(result.frames[0].observationCount, 0U);
    EXPECT_TRUE(result.persons.empty());
    // Progress counts finished frames, so the single call says 1 and not 0.
    EXPECT_EQ(progress, std::vector<std::uint64_t>{1});
    EXPECT_FALSE(Cached(L"face-gallery/7/scan")) << "the scan source's frames go when the scan ends";
}

// One second at 25 fps must give 25 frames of 40 ms: frame 3 starts at 120,000,000 ns. Times come
// from the media and not from the 30 fps of the graphics session.
TEST_F(FaceScan, AVideoIsAnalysedFrameByFrameInItsOwnTiming)
{
    Script(0, 0, 128);
    const Faces::ScanResult result = Faces::Scan(graphics, toolsRoot, Request(Clip(1), false), cancel, {});
    ASSERT_EQ(result.frames.size(), 25U);
    for (std::size_t i = 0; i < result.frames.size(); ++i)
    {
        EXPECT_EQ(result.frames[i].start, static_cast<std::int64_t>(i) * 40'000'000) << i;
        EXPECT_EQ(result.frames[i].duration, 40'000'000) << i;
        EXPECT_EQ(result.frames[i].assetIndex, 0U);
    }
    EXPECT_FALSE(Cached(L"face-gallery/7/scan"));
}

// The clip's packets restamped by `timestamps` (an ffmpeg setts expression), kept as
// Motion JPEG in Matroska, whose frames decode in packet order.
std::filesystem::path Restamped(const std::filesystem::path& folder, const std::string& name,
                                const std::string& timestamps)
{
    // Done in two steps: a plain 25 fps file is encoded first, then its packets are copied with
    // new time stamps, so the pictures stay the same and only the timing changes.
    const std::filesystem::path base = folder / "base.mkv";
    const std::filesystem::path target = folder / name;
    const std::string ffmpeg = std::string(ORVEX_TEST_FFMPEG_PROGRAM) + " -y -nostdin -loglevel error ";
    EXPECT_EQ(
        std::system((ffmpeg + "-f lavfi -i color=c=red:s=64x48:r=25:d=1 -c:v mjpeg '" + base.string() + "'").c_str()),
        0);
    // The quoting has two layers. The double quotes are for the shell and the single quotes inside
    // them for ffmpeg, which would otherwise split the expression at its commas; callers also
    // escape these with a backslash.
    EXPECT_EQ(std::system((ffmpeg + "-i '" + base.string() + "' -c copy -bsf:v \"setts=ts='" + timestamps + "'\" '" +
                           target.string() + "'")
                              .c_str()),
              0);
    return target;
}

TEST_F(FaceScan, FacesOfOneFrameAreEachTheirOwnPersonWithThePreviewTheirRecognitionDrew)
{
    // Both faces of the still carry the same embedding, which would match one person.
    Script(2, 0, 3);
    const Faces::ScanResult still = Faces::Scan(graphics, toolsRoot, Request(StillImage(), true), cancel, {});
    ASSERT_EQ(still.persons.size(), 2U);
    ASSERT_EQ(still.observations.size(), 2U);
    // One person cannot appear twice in a frame, so the second face becomes a new person although
    // its embedding equals the first one's.
    EXPECT_EQ(still.observations[0].personIndex, 0U);
    EXPECT_EQ(still.observations[1].personIndex, 1U);
    ASSERT_EQ(still.frames.size(), 1U);
    EXPECT_EQ(still.frames[0].observationCount, 2U);
    ASSERT_EQ(still.previewIds, (std::vector<std::wstring>{L"face-gallery/7/face/0", L"face-gallery/7/face/1"}));
    // The n-th recognition paints red n * 16, so 16 and 32 show that each person kept the
    // thumbnail of its own recognition.
    EXPECT_EQ(PreviewRed(still.previewIds[0]), 16);
    EXPECT_EQ(PreviewRed(still.previewIds[1]), 32);
    // Previews outlive the scan, because the gallery shows them afterwards; whoever receives the
    // ids has to release them.
    Faces::ReleasePreviews(graphics, still.previewIds);
    EXPECT_FALSE(Cached(still.previewIds[0]));

    // Across the frames of a video the same embedding is the same person: one preview,
    // drawn by the first recognition.
    Script(1, 0, 3);
    // The prefix is the same as before, so the preview id repeats. It is free again because the
    // previews of the first scan were released.
    const Faces::ScanResult video = Faces::Scan(graphics, toolsRoot, Request(Clip(1), false), cancel, {});
    ASSERT_EQ(video.frames.size(), 25U);
    EXPECT_EQ(video.persons.size(), 1U);
    // Every frame adds an observation, but all 25 point to the one person.
    EXPECT_EQ(video.observations.size(), 25U);
    ASSERT_EQ(video.previewIds, std::vector<std::wstring>{L"face-gallery/7/face/0"});
    // The 24 later recognitions draw other reds, and none of them may replace the first thumbnail.
    EXPECT_EQ(PreviewRed(video.previewIds[0]), 16);
}

// Each recognition here keeps the GPU busy far longer than a poll interval: its result
// and thumbnail are taken, and the analysis released after the last frame, only once
// the GPU has run it.
TEST_F(FaceScan, RecognitionsAreReadAndReleasedOnlyOnceTheGpuRanThem)
{
    Script(1, 0, 3);
    const MappedModule mapped(module);
    // Set after Script, which would switch it off again.
    mapped.Value<unsigned>("tp_face_slow_recognition") = 1;
    const Faces::ScanResult video = Faces::Scan(graphics, toolsRoot, Request(Clip(1), false), cancel, {});
    EXPECT_EQ(video.observations.size(), 25U);
    ASSERT_EQ(video.previewIds, std::vector<std::wstring>{L"face-gallery/7/face/0"});
    EXPECT_EQ(PreviewRed(video.previewIds[0]), 16);
    // The module draws a thumbnail in each of the 25 recognitions, although only the first becomes
    // a preview.
    EXPECT_EQ(mapped.Value<unsigned>("tp_face_thumbnail_count"), 25U);
    // The module counts the times its data is used before the GPU has finished with it; a single
    // early read or release would show here.
    EXPECT_EQ(mapped.Value<unsigned>("tp_face_unfinished_uses"), 0U);
}

TEST_F(FaceScan, RepeatedTimesFailAndOverlappingFramesEndAtTheNextOne)
{
    Script(0, 0, 128);
    // The expression gives packet 5 the stamp of packet 4, so two frames both claim 160 ms. Frame
    // times must rise, and a repeat ends the scan instead of yielding a frame without length.
    EXPECT_EQ(Failure(Request(Restamped(media.Path(), "repeated.mkv", "if(eq(N\\,5)\\,PREV_INPTS\\,PTS)"), false)),
              "The media timing could not be analyzed reliably. Convert the media and try again.");
    EXPECT_FALSE(Cached(L"face-gallery/7/scan"));

    // Frames 20 ms apart that each say they last 40 ms.
    const Faces::ScanResult result =
        Faces::Scan(graphics, toolsRoot, Request(Restamped(media.Path(), "dense.mkv", "PTS/2"), false), cancel, {});
    ASSERT_EQ(result.frames.size(), 25U);
    // Leaves out the last frame, which has no next one to cut it short.
    for (std::size_t i = 0; i + 1 < result.frames.size(); ++i)
    {
        EXPECT_EQ(result.frames[i].start, static_cast<std::int64_t>(i) * 20'000'000) << i;
        // The stated 40 ms are cut to the 20 ms until the next frame, so no moment belongs to two
        // frames.
        EXPECT_EQ(result.frames[i].duration, 20'000'000) << i;
    }
}

TEST_F(FaceScan, CancellingOrTouchingTheFileEndsTheScanWithNothingLeft)
{
    Script(0, 0, 128);
    const std::filesystem::path clip = Clip(1);
    std::uint64_t lastProgress = 0;
    // The flag is set from inside the third progress call, so the scan must look at it before it
    // reads a fourth frame.
    EXPECT_EQ(Failure(Request(clip, false),
                      [&](std::uint64_t frames)
                      {
                          lastProgress = frames;
                          if (frames == 3)
                          {
                              cancel = true;
                          }
                      }),
              "Face scan was cancelled.");
    EXPECT_EQ(lastProgress, 3U) << "no frame is read once the flag is set";
    EXPECT_FALSE(Cached(L"face-gallery/7/scan"));
    // The flag is shared with the next scans, which would otherwise end as cancelled at once.
    cancel = false;

    // A new time stamp alone is a change too.
    EXPECT_EQ(Failure(Request(clip, false),
                      [&](std::uint64_t frames)
                      {
                          if (frames == 2)
                          {
                              // Done at the second frame, after the scan has begun and before it
                              // ends. Five seconds are a clear step even where file times are
                              // coarse, and the content stays untouched.
                              std::filesystem::last_write_time(clip, std::filesystem::last_write_time(clip) +
                                                                         std::chrono::seconds(5));
                          }
                      }),
              "The media changed during analysis. Scan it again.");

    // A new size is a change even though the frames read the same.
    EXPECT_EQ(Failure(Request(clip, false),
                      [&](std::uint64_t frames)
                      {
                          if (frames == 2)
                          {
                              // The extra byte lies behind the end of the clip's data, so decoding
                              // goes on as before and only the comparison of the file can notice
                              // it.
                              std::ofstream(clip, std::ios::binary | std::ios::app) << '\0';
                          }
                      }),
              "The media changed during analysis. Scan it again.");
    EXPECT_FALSE(Cached(L"face-gallery/7/scan"));
}

TEST_F(FaceScan, FailuresOfTheRequestTheFileAndTheDetector)
{
    Script(0, 0, 128);
    Faces::ScanRequest none;
    none.previewPrefix = L"face-gallery/7";
    EXPECT_EQ(Failure(none), "Choose media before scanning faces.");
    // The file is missing as well, but the empty prefix has to be reported: the request is checked
    // before the file is looked for.
    Faces::ScanRequest unnamed = Request(media.Path() / "missing.mp4", false);
    unnamed.previewPrefix.clear();
    EXPECT_EQ(Failure(unnamed), "Choose media before scanning faces.");
    EXPECT_EQ(Failure(Request(media.Path() / "missing.mp4", false)),
              "The selected media is unavailable. Choose a local media file and try again.");
    // This file exists and can be read but holds no media, which separates "could not be opened"
    // from "unavailable".
    const std::filesystem::path text = media.Path() / "notes.mp4";
    std::ofstream(text) << "not a video";
    EXPECT_EQ(Failure(Request(text, false)), "This media could not be opened for face analysis.");

    const std::filesystem::path clip = Clip(1);
    // The detector returns one face together with its overflow flag. The scan must fail on the
    // flag, since faces it was not told about would be left out.
    Script(1, 1, 0);
    EXPECT_EQ(Failure(Request(clip, false)), "A frame contains too many faces. Scan a less crowded clip.");
    // A recognition that hands no thumbnail: the new person fails the scan and none of
    // its previews stays.
    Script(1, 0, 0, false);
    // One face is found and recognised, but without a thumbnail. A person without a preview could
    // not be shown for selection, so the whole scan fails.
    EXPECT_EQ(Failure(Request(clip, false)), "A face preview could not be prepared. Try scanning again.");
    EXPECT_FALSE(Cached(L"face-gallery/7/face/0"));
    EXPECT_FALSE(Cached(L"face-gallery/7/scan"));

    // Comes last, because nothing in this test starts the session again. The clip is still good,
    // so the stopped session is the only cause.
    graphics.Stop();
    EXPECT_EQ(Failure(Request(clip, false)), "Face analysis is unavailable. Restart the application and try again.");
}

} // namespace
