/*
 * Takes image downloads through staging, conversion and saving, with the tests in the role of the
 * browser host. Staging records the download as pending and sends command 16 with the path the
 * host should write to; the test puts a file there and then passes in a snapshot that marks the
 * transfer as complete or cancelled. Saving converts the staged file to the requested format under
 * a free name and reports the outcome with command 28. The pending records, the receipt and the
 * last outcome live in the fixture and carry over from one call to the next. Saved pictures are
 * decoded again with FFmpeg and compared with the pixels that went in.
 */
#include "foundation/image/PngWriter.h"
#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/ffmpeg/FfmpegStillImage.h"
#include "runtime/media/ffmpeg/FfmpegVideoDecodeCursor.h"
#include "runtime/session/obrowser/OBrowserImageDownloads.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Runtime = Orvex::Native::Runtime;
namespace Media = Orvex::Native::Media;
using Orvex::Native::Core::Security::JsonValue;

// One command as the host would receive it: 16 asks it to write a download, 28 tells it the
// outcome.
struct Sent
{
    std::int32_t code;
    std::string json;
};

JsonValue Parsed(const std::string& text)
{
    JsonValue value;
    std::wstring error;
    EXPECT_TRUE(Orvex::Native::Core::Security::ParseJson(text, value, error, 1 << 20)) << text;
    return value;
}

// Loads the FFmpeg that belongs to the runtime payload. A missing or unloadable payload is
// recorded as a failure here, so look at this message first when the decoding checks fail as well.
Media::FfmpegRuntime LoadedFfmpeg()
{
    fs::path tools;
    EXPECT_TRUE(Media::ResolveLockedFfmpegToolsRoot(Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), tools)
                    .Succeeded());
    Media::FfmpegRuntime ffmpeg(tools);
    EXPECT_TRUE(ffmpeg.Load().Succeeded());
    return ffmpeg;
}

// The first picture of a file as BGRA rows without padding.
std::vector<std::uint8_t> DecodedBgra(const fs::path& file, std::uint32_t& width, std::uint32_t& height)
{
    const Media::FfmpegRuntime ffmpeg = LoadedFfmpeg();
    Media::FfmpegVideoDecodeOptions options;
    // Asks for frames in ordinary memory as BGRA, so the pixels can be read directly and have the
    // same layout as kPicture.
    options.hardwareMode = Media::FfmpegVideoDecodeMemoryRequirement::SoftwareBgra;
    Media::FfmpegVideoDecodeCursorOpenResult opened = ffmpeg.OpenVideoDecodeCursor(file, options);
    // Width and height are not written on this path, which is why the callers start them at 0.
    if (!opened.cursor)
    {
        ADD_FAILURE() << "cannot open " << file;
        return {};
    }
    const Media::FfmpegVideoCursorRead read = opened.cursor->ReadNextFrame();
    width = read.frame.width;
    height = read.frame.height;
    std::vector<std::uint8_t> rows;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        // A decoded row can be longer than width × 4 bytes, so the start of each row follows the
        // stride while only the pixels are copied. For the 4-pixel picture that is 16 bytes a row
        // and 32 in all.
        const auto* row = read.frame.pixels.data() + static_cast<std::size_t>(y) * read.frame.stride;
        rows.insert(rows.end(), row, row + width * 4);
    }
    return rows;
}

// 4 × 2 pixels: opaque red, half-transparent green, opaque blue and clear in the top row,
// opaque white and grey below.
const std::array<std::uint8_t, 32> kPicture = {0,   0,   255, 255, 0,   255, 0,   128, 255, 0,   0,
                                               255, 0,   0,   0,   0,   255, 255, 255, 255, 128, 128,
                                               128, 255, 255, 255, 255, 255, 128, 128, 128, 255};

// Keeps the whole download inside a temporary folder: `source` holds the files the host would have
// fetched, `target` is the user's download folder, and the staging folders land below `data`. The
// order of members matters, since `target` and `source` are built from `temp` and must be declared
// after it.
class OBrowserImageDownloads : public ::testing::Test
{
protected:
    Orvex::Tests::TemporaryFolder temp;
    Orvex::Tests::ScopedEnvironment environment;
    fs::path target = temp.Path() / "Downloads";
    fs::path source = temp.Path() / "source";
    // Filled by staging and emptied by saving, cancelling or removal; its size tells whether a
    // record was left behind.
    Runtime::PendingImageDownloads pending;
    // Goes up by one for each download that ends, whether saved, failed or cancelled.
    std::int64_t receipt = 0;
    // The outcome of the download that ended last; it starts as true so that a failure is visible.
    bool lastSucceeded = true;
    std::vector<Sent> sent;
    bool hostAnswers = true;
    Runtime::SendImageWorkspaceCommand send = [this](std::int32_t code, const std::string& json)
    {
        // Recorded before the answer is given, so a test can still read the command that the host
        // refused.
        sent.push_back({code, json});
        return hostAnswers;
    };

    void SetUp() override
    {
        // Has to be set before anything is staged: the staging folders are created below this data
        // folder, and the tests look for them there.
        environment.Set("XDG_DATA_HOME", (temp.Path() / "data").string());
        fs::create_directories(target);
        fs::create_directories(source);
    }

    fs::path WritePng(const std::string& name) const
    {
        std::vector<std::byte> png;
        // The stride of 16 is 4 pixels × 4 bytes, so the rows follow each other without padding.
        EXPECT_TRUE(
            Orvex::Native::Core::Image::EncodeBgra8(std::as_bytes(std::span(kPicture)), 4, 2, 16, png).succeeded);
        const fs::path file = source / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when the path is returned.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        return file;
    }

    // Goes through FFmpeg because the PNG writer covers PNG alone. The test that saves a WebP as
    // PNG compares exact pixels and so relies on this encoding being lossless.
    fs::path WriteWebp(const std::string& name) const
    {
        const Media::FfmpegRuntime ffmpeg = LoadedFfmpeg();
        std::vector<std::byte> webp;
        EXPECT_TRUE(ffmpeg
                        .EncodeStillImage(Media::StillImageFormat::WebP, 4, 2, 16, std::as_bytes(std::span(kPicture)),
                                          webp, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
                        .Succeeded());
        const fs::path file = source / name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(webp.data()), webp.size());
        return file;
    }

    // Prepares the download and plays the host: it writes `file` where command 16 said.
    fs::path Stage(std::int64_t id, std::int32_t format, const std::wstring& name, const fs::path& file)
    {
        // The count taken beforehand shows that staging sent exactly one command, and guards the
        // use of sent.back() against reading an older one.
        const std::size_t before = sent.size();
        EXPECT_TRUE(Runtime::StageImageDownload(pending, id, format, name, target, send).Succeeded());
        if (sent.size() != before + 1)
        {
            ADD_FAILURE() << "no command 16";
            return {};
        }
        EXPECT_EQ(sent.back().code, 16);
        const JsonValue command = Parsed(sent.back().json);
        EXPECT_EQ(*command.Find("id")->Integer(), id);
        const fs::path input = *command.Find("path")->String();
        // An empty path stands for a host that has not written anything yet, as before a
        // cancellation. Otherwise copy_file throws if the input already exists, so staging must
        // hand out a path that is still free.
        if (!file.empty())
        {
            fs::copy_file(file, input);
        }
        return input;
    }

    // Wraps the array as the host's snapshot. A snapshot may list downloads that are unfinished or
    // unknown; the call passes over them.
    Orvex::Native::Core::CoreResult Complete(const std::string& downloads)
    {
        return Runtime::SaveFinishedImageDownloads(pending, receipt, lastSucceeded,
                                                   Parsed("{\"downloads\":" + downloads + "}"), send);
    }

    static std::string Done(std::int64_t id) { return "{\"id\":" + std::to_string(id) + ",\"transferComplete\":true}"; }
};

TEST_F(OBrowserImageDownloads, ASavedImageTakesTheNextFreeNumberAndTheHostHearsIt)
{
    // Occupies the plain name and number 1, so the new file has to become "photo (2).png". Their
    // content does not matter.
    std::ofstream(target / "photo.png") << "first";
    std::ofstream(target / "photo (1).png") << "second";
    // The requested format decides the saved extension, here 0 for PNG, while the staged input
    // keeps the extension of the original name.
    const fs::path input = Stage(7, 0, L"photo.webp", WriteWebp("photo.webp"));
    EXPECT_EQ(input.filename(), "input.webp");
    EXPECT_EQ(input.parent_path().parent_path(), temp.Path() / "data" / "Orvex" / "Temp" / "BrowserImages");
    EXPECT_EQ(input.parent_path().filename().string().substr(0, 13), ".orvex-image-");
    // The 13 characters of the prefix plus 32 more that make the folder's name unique.
    EXPECT_EQ(input.parent_path().filename().string().size(), 45u);

    EXPECT_TRUE(Complete("[{\"id\":7,\"transferComplete\":false}]").Succeeded());
    EXPECT_EQ(pending.size(), 1u) << "an unfinished transfer stays pending";
    EXPECT_TRUE(Complete("[" + Done(7) + "]").Succeeded());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].code, 28);
    EXPECT_EQ(sent[1].json, R"({"id":7,"saved":true,"name":"photo (2).png"})");
    EXPECT_EQ(receipt, 1);
    EXPECT_TRUE(lastSucceeded);
    EXPECT_TRUE(pending.empty());
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> pixels = DecodedBgra(target / "photo (2).png", width, height);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(kPicture.begin(), kPicture.end()));
    EXPECT_FALSE(fs::exists(input.parent_path())) << "the staging folder goes";
    std::size_t entries = 0;
    // The two files from the start and the new one; a temporary output left in the download folder
    // would make it four.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target))
    {
        ++entries;
    }
    EXPECT_EQ(entries, 3u) << "no output staging folder is left";
}

TEST_F(OBrowserImageDownloads, AJpegShowsWhiteWhereThePictureWasTransparent)
{
    Stage(3, 1, L"logo.png", WritePng("logo.png"));
    ASSERT_TRUE(Complete("[" + Done(3) + "]").Succeeded());
    EXPECT_EQ(sent.back().json, R"({"id":3,"saved":true,"name":"logo.jpg"})");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::vector<std::uint8_t> pixels = DecodedBgra(target / "logo.jpg", width, height);
    // Stops the test before the lambda below indexes a picture that failed to decode.
    ASSERT_EQ(pixels.size(), 32u);
    // Compares one pixel's blue, green and red with a tolerance of 40 per channel, since JPEG is
    // lossy and colours bleed between neighbours in so small a picture. Pixel 3 is the clear one
    // with the bytes 0, 0, 0, 0; dropping its alpha without a white background would give black
    // and fail.
    const auto near = [&](std::size_t pixel, std::array<int, 3> bgr)
    {
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(pixels[pixel * 4 + c] - bgr[c]) > 40)
            {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(near(3, {255, 255, 255})) << "clear became white";
    EXPECT_TRUE(near(4, {255, 255, 255}));
    EXPECT_FALSE(near(0, {255, 255, 255})) << "opaque red stays coloured";
}

TEST_F(OBrowserImageDownloads, LosslessFormatsKeepTheDecodedPixels)
{
    const fs::path png = WritePng("picture.png");
    const std::pair<std::int32_t, const char*> formats[] = {
        {2, "picture.bmp"}, {3, "picture.tiff"}, {4, "picture.webp"}};
    std::int64_t id = 20;
    for (const auto& [format, saved] : formats)
    {
        Stage(id, format, L"picture.png", png);
        ASSERT_TRUE(Complete("[" + Done(id) + "]").Succeeded());
        // Boolean() gives a pointer that is null for a value of another type, so both the type and
        // the value are checked.
        EXPECT_EQ(Parsed(sent.back().json).Find("saved")->Boolean() != nullptr &&
                      *Parsed(sent.back().json).Find("saved")->Boolean(),
                  true)
            << saved;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::vector<std::uint8_t> pixels = DecodedBgra(target / saved, width, height);
        std::vector<std::uint8_t> expected(kPicture.begin(), kPicture.end());
        // A clear pixel's colour is not kept by every format; its alpha is.
        for (std::size_t at = 12; at < 15; ++at)
        {
            // Bytes 12 to 14 are the colour of the clear fourth pixel. Byte 15, its alpha, is left
            // as decoded and still has to match.
            pixels[at] = expected[at];
        }
        EXPECT_EQ(pixels, expected) << saved;
        ++id;
    }
}

TEST_F(OBrowserImageDownloads, TheSixteenthIsAcceptedAndTheSeventeenthOrARepeatRefused)
{
    // Nothing is written for these sixteen, so they stay pending and fill the limit.
    for (std::int64_t id = 1; id <= 16; ++id)
    {
        EXPECT_TRUE(Runtime::StageImageDownload(pending, id, 0, L"p.png", target, send).Succeeded()) << id;
    }
    const Orvex::Native::Core::CoreResult refused = Runtime::StageImageDownload(pending, 17, 0, L"p.png", target, send);
    EXPECT_EQ(refused.code, Orvex::Native::Core::CoreErrorCode::StorageFailed);
    EXPECT_EQ(refused.messageKey, L"oBrowser.imageSave.prepareFailed");
    EXPECT_EQ(sent.size(), 16u) << "the host was not asked";
    // Removal deletes the staging folders together with the records, but leaves their common
    // parent, which the check below needs to exist.
    Runtime::RemoveImageDownloads(pending);
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(fs::is_empty(temp.Path() / "data" / "Orvex" / "Temp" / "BrowserImages"));

    EXPECT_TRUE(Runtime::StageImageDownload(pending, 5, 0, L"p.png", target, send).Succeeded());
    // The id alone makes it a repeat; asking for another format does not help.
    EXPECT_TRUE(Runtime::StageImageDownload(pending, 5, 1, L"p.png", target, send).Failed()) << "already pending";
    // Formats run from 0 to 4, so 5 and -1 are the nearest values outside.
    EXPECT_TRUE(Runtime::StageImageDownload(pending, 6, 5, L"p.png", target, send).Failed()) << "no such format";
    EXPECT_TRUE(Runtime::StageImageDownload(pending, 6, -1, L"p.png", target, send).Failed());
    EXPECT_EQ(pending.size(), 1u);

    hostAnswers = false;
    EXPECT_TRUE(Runtime::StageImageDownload(pending, 8, 0, L"readme", target, send).Failed());
    // Takes the last 6 characters of the path, the length of "/input", to show that no extension
    // was added.
    EXPECT_EQ(Parsed(sent.back().json)
                  .Find("path")
                  ->String()
                  ->substr(Parsed(sent.back().json).Find("path")->String()->size() - 6),
              "/input")
        << "a name without extension is staged as input";
    EXPECT_EQ(pending.size(), 1u) << "a refused command 16 leaves no record";
    const fs::path refusedFolder = fs::path(*Parsed(sent.back().json).Find("path")->String()).parent_path();
    EXPECT_FALSE(fs::exists(refusedFolder)) << "nor its staging folder";
}

TEST_F(OBrowserImageDownloads, ACancelledOrUnconvertibleDownloadCountsAsNotSaved)
{
    const fs::path cancelled = Stage(1, 0, L"a.png", {});
    // A partial file next to the input, as a browser leaves it; the staging folder has to go even
    // though it holds a file the runtime did not create.
    std::ofstream(cancelled.string() + ".crdownload") << "partial";
    // Id 99 was never staged and is passed over: the receipt rises to 1, not 2.
    EXPECT_TRUE(Complete(R"([{"id":99,"canceled":true},{"id":1,"canceled":true}])").Succeeded());
    EXPECT_EQ(receipt, 1);
    EXPECT_FALSE(lastSucceeded);
    EXPECT_EQ(sent.size(), 1u) << "a cancellation is not reported to the host";
    EXPECT_FALSE(fs::exists(cancelled.parent_path()));

    // 16,385 pixels wide, and 8,000 by 5,000: neither is converted.
    const fs::path wide = source / "wide.png";
    const fs::path large = source / "large.png";
    for (const auto& [file, size] : {std::pair{wide, L"16385x1"}, std::pair{large, L"8000x5000"}})
    {
        const std::wstring text = size;
        const std::size_t cross = text.find(L'x');
        // Four bytes a pixel, so "8000x5000" gives 8000 × 5000 × 4 = 160,000,000 bytes of raw
        // input for FFmpeg to turn into a PNG.
        const std::size_t bytes = std::stoul(text.substr(0, cross)) * std::stoul(text.substr(cross + 1)) * 4;
        const fs::path raw = source / "raw";
        std::ofstream(raw, std::ios::binary) << std::string(bytes, '\x40');
        Orvex::Platform::Process::ProcessRunRequest request;
        request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
        request.workingDirectory = source;
        // "raw" is a relative name that is found through the working directory. -nostdin and -y
        // keep the program from waiting for an answer on the console.
        request.arguments = {
            L"-y",       L"-nostdin", L"-loglevel", L"error", L"-f",
            L"rawvideo", L"-pix_fmt", L"bgra",      L"-s",    text,
            L"-i",       L"raw",      L"-frames:v", L"1",     Orvex::Native::Core::Paths::ToWideText(file)};
        const auto run = Orvex::Platform::Process::Run(request);
        ASSERT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
        ASSERT_EQ(run.exitCode, 0);
    }
    Stage(2, 0, L"wide.png", wide);
    Stage(3, 1, L"large.png", large);
    std::ofstream(source / "broken.png") << "not a picture";
    Stage(4, 4, L"broken.png", source / "broken.png");
    // Set back to true after the cancellation, so that the false below must come from these three
    // downloads.
    lastSucceeded = true;
    EXPECT_TRUE(Complete("[" + Done(2) + "," + Done(3) + "," + Done(4) + "]").Succeeded());
    // Four commands 16, one for each staged download, and three commands 28. The names in the
    // reports carry the extension of the requested format even though no file was saved, and the
    // receipt goes from 1 to 4.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[4].json, R"({"id":2,"saved":false,"name":"wide.png"})");
    EXPECT_EQ(sent[5].json, R"({"id":3,"saved":false,"name":"large.jpg"})");
    EXPECT_EQ(sent[6].json, R"({"id":4,"saved":false,"name":"broken.webp"})");
    EXPECT_EQ(receipt, 4);
    EXPECT_FALSE(lastSucceeded);
    EXPECT_FALSE(fs::exists(target / "wide.png"));
    // A failed conversion must not leave an empty or partial file in the user's folder either.
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(OBrowserImageDownloads, AHostThatMissesTheOutcomeFailsTheSnapshotAndTheRestWait)
{
    const fs::path png = WritePng("p.png");
    Stage(1, 0, L"one.png", png);
    Stage(2, 0, L"two.png", png);
    hostAnswers = false;
    // The first image is saved, but its report is not accepted, so the call ends there with a
    // failure and the second is not touched. The first record is gone all the same; a later
    // snapshot does not save it again.
    const Orvex::Native::Core::CoreResult failed = Complete("[" + Done(1) + "," + Done(2) + "]");
    EXPECT_EQ(failed.code, Orvex::Native::Core::CoreErrorCode::StorageFailed);
    EXPECT_EQ(failed.messageKey, L"oBrowser.imageSave.prepareFailed");
    EXPECT_EQ(pending.size(), 1u);
    EXPECT_TRUE(fs::exists(target / "one.png")) << "the first was saved before the host missed it";
    hostAnswers = true;
    EXPECT_TRUE(Complete("[" + Done(2) + "]").Succeeded());
    EXPECT_TRUE(fs::exists(target / "two.png"));
    // One for each download, including the one whose report the host missed.
    EXPECT_EQ(receipt, 2);
}

} // namespace
