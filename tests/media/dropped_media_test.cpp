/*
 * Checks how ResolveDroppedMedia turns a list of dropped paths into typed, sorted records. The
 * cases build files on disk, pass in a request made by AcceptAll and mostly compare the file names
 * that come back, so one comparison covers filtering, order and duplicates together. Two outcomes
 * are kept apart: a bad request or too many candidates fails as a whole with no records, while a
 * single unusable path is left out and the call still succeeds.
 */
#include "runtime/media/sources/DroppedMedia.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

// Turns on the four kinds but leaves includeFolderContents and cancelFlag at their defaults, so a
// test that wants a folder opened has to set the flag itself.
DroppedMediaResolveRequest AcceptAll(std::vector<fs::path> paths)
{
    DroppedMediaResolveRequest request;
    request.paths = std::move(paths);
    request.acceptImages = request.acceptVideo = request.acceptAudio = request.acceptPresentations = true;
    return request;
}

std::vector<std::string> Names(const DroppedMediaResolveResult& result)
{
    std::vector<std::string> names;
    for (const DroppedMediaRecord& record : result.records)
    {
        names.push_back(record.path.filename().string());
    }
    return names;
}

TEST(DroppedMediaTest, RefusesInvalidSelections)
{
    DroppedMediaResolveRequest none = AcceptAll({});
    DroppedMediaResolveRequest tooMany = AcceptAll(std::vector<fs::path>(257, "/tmp"));
    // A default request accepts no kind at all, which is refused even though its one path is
    // absolute.
    DroppedMediaResolveRequest noKind;
    noKind.paths = {"/tmp"};
    for (const auto* request : {&none, &tooMany, &noKind})
    {
        const auto result = ResolveDroppedMedia(*request);
        EXPECT_EQ(result.result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(result.result.messageKey, L"native.916fb153f7dd796a");
        EXPECT_EQ(result.result.message, L"Dropped media selection is invalid.");
        EXPECT_TRUE(result.records.empty());
    }
    // 256 paths still pass, one fewer than the refused 257. Relative paths are skipped rather than
    // treated as errors, so the call succeeds.
    EXPECT_TRUE(ResolveDroppedMedia(AcceptAll(std::vector<fs::path>(256, "relative/path"))).result.Succeeded());
}

TEST(DroppedMediaTest, CandidateLimitCountsFolderContents)
{
    ScratchFolder folder;
    WritePngHeader(folder.Path() / "template.png", 8, 8);
    for (int i = 0; i < 5000; ++i)
    {
        // Hard links add 5000 names for one small file without writing its data again. With
        // template.png that makes 5001 files, and the .txt names count towards the limit although
        // they could never become records.
        fs::create_hard_link(folder.Path() / "template.png", folder.Path() / ("f" + std::to_string(i) + ".txt"));
    }
    DroppedMediaResolveRequest request = AcceptAll({folder.Path()});
    EXPECT_TRUE(ResolveDroppedMedia(request).result.Succeeded()); // folders ignored without the flag
    EXPECT_TRUE(ResolveDroppedMedia(request).records.empty());
    request.includeFolderContents = true;
    const auto result = ResolveDroppedMedia(request);
    EXPECT_EQ(result.result.messageKey, L"native.2964e80730e6ee98");
    EXPECT_TRUE(result.records.empty());
}

TEST(DroppedMediaTest, SortsDeduplicatesAndClassifies)
{
    ScratchFolder folder;
    const fs::path drop = folder.Path() / "drop";
    fs::create_directories(drop / "nested");
    WritePngHeader(drop / "Photo.JPG", 8, 8); // a PNG header under a JPEG name still probes as an image
    // Needs a case-sensitive file system. Where both names mean one file, this write would replace
    // the 8 by 8 header and the width check on the last record would fail.
    WritePngHeader(drop / "photo.jpg", 16, 16);
    WritePngHeader(drop / "b.png", 32, 24);
    WritePngHeader(drop / "nested" / "inner.png", 8, 8);
    // Only the first four signature bytes are right and the rest are zero, so the file drops out
    // despite its .png name.
    WriteBytes(drop / "damaged.png", {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // Three arbitrary bytes are enough: a presentation is recognised by its extension, upper case
    // included, not by valid content.
    WriteBytes(drop / "archive.PPTX", {1, 2, 3});
    WriteBytes(drop / "notes.txt", {1});

    // b.png arrives twice, directly and through its folder, and must give one record. The relative
    // and the missing path are passed over. nested/inner.png stays out because only the direct
    // children of a dropped folder are taken.
    DroppedMediaResolveRequest request = AcceptAll({drop / "b.png", drop, fs::path("relative.png"),
                                                    drop / "missing.png"});
    request.includeFolderContents = true;
    const auto result = ResolveDroppedMedia(request);
    ASSERT_TRUE(result.result.Succeeded());
    // Lower-cased path order; "Photo.JPG" wins over "photo.jpg" byte-wise; b.png once.
    EXPECT_EQ(Names(result), (std::vector<std::string>{"archive.PPTX", "b.png", "Photo.JPG"}));
    EXPECT_EQ(result.records[0].kind, DroppedMediaKind::Presentation);
    EXPECT_EQ(result.records[1].kind, DroppedMediaKind::Image);
    EXPECT_EQ(result.records[1].width, 32u);
    EXPECT_EQ(result.records[1].height, 24u);
    // Width 8 shows that the surviving record was probed from Photo.JPG; photo.jpg would have
    // given 16.
    EXPECT_EQ(result.records[2].width, 8u);
    EXPECT_TRUE(result.records[1].path.is_absolute());

    request.acceptPresentations = false;
    EXPECT_EQ(Names(ResolveDroppedMedia(request)), (std::vector<std::string>{"b.png", "Photo.JPG"}));

    // The flag is already set when the call starts. Cancelling counts as success with an empty
    // list, so a caller must look at its own flag to tell it from a drop with nothing usable.
    std::atomic<bool> cancelled{true};
    request.cancelFlag = &cancelled;
    const auto stopped = ResolveDroppedMedia(request);
    EXPECT_TRUE(stopped.result.Succeeded());
    EXPECT_TRUE(stopped.records.empty());
}

TEST(DroppedMediaTest, ProbesAudioAndVideo)
{
    ScratchFolder folder;
    const fs::path clip = TestClip();
    const fs::path silent = MakeMedia("dropped-silent.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1",
                                                     "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const fs::path tone = MakeMedia("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1"});
    fs::copy_file(tone, folder.Path() / "tone.mp4");     // audio only under a video name
    fs::copy_file(silent, folder.Path() / "picture.mp3"); // video only under an audio name

    DroppedMediaResolveRequest request = AcceptAll({clip, silent, tone, folder.Path() / "tone.mp4",
                                                    folder.Path() / "picture.mp3"});
    const auto result = ResolveDroppedMedia(request);
    ASSERT_TRUE(result.result.Succeeded());
    // Stops here on a mismatch, because the indexed checks below would read past the vector if a
    // record were missing. The two misnamed files are absent: the streams found must bear out the
    // kind that the extension promises.
    ASSERT_EQ(Names(result), (std::vector<std::string>{"clip.mp4", "dropped-silent.mp4", "tone.wav"}));
    EXPECT_EQ(result.records[0].kind, DroppedMediaKind::Video);
    EXPECT_EQ(result.records[0].width, 320u);
    EXPECT_EQ(result.records[0].height, 240u);
    EXPECT_TRUE(result.records[0].hasAudio);
    EXPECT_GT(result.records[0].durationNanoseconds, 1'500'000'000);
    EXPECT_FALSE(result.records[1].hasAudio);
    EXPECT_EQ(result.records[2].kind, DroppedMediaKind::Audio);
    EXPECT_TRUE(result.records[2].hasAudio);
    EXPECT_EQ(result.records[2].width, 0u);

    DroppedMediaResolveRequest audioOnly = request;
    // clip.mp4 has sound but still counts as video, so refusing video removes it rather than
    // offering its audio track.
    audioOnly.acceptVideo = false;
    EXPECT_EQ(Names(ResolveDroppedMedia(audioOnly)), (std::vector<std::string>{"tone.wav"}));
    DroppedMediaResolveRequest videoOnly = request;
    videoOnly.acceptAudio = false;
    EXPECT_EQ(Names(ResolveDroppedMedia(videoOnly)), (std::vector<std::string>{"clip.mp4", "dropped-silent.mp4"}));
}

} // namespace
