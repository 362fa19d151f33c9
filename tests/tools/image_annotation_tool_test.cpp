// The image annotation tool's file work: reading an image's size from its header and
// saving clipboard pixels as a PNG, checked by decoding what was written.

#include "tools/src/ImageAnnotationModel.h"

#include "foundation/image/PngWriter.h"
#include "foundation/process/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;
namespace fs = std::filesystem;

// Rows of `width` BGRA pixels, each row padded to `stride` bytes; pixel (x, y) is
// blue x, green y, red 200, alpha 255.
std::vector<std::byte> Pixels(std::uint32_t width, std::uint32_t height, std::uint32_t stride)
{
    // The fill gives row padding a recognisable value: with width 100 and stride 416, bytes 400 to
    // 415 of each row stay 0xEE. A reader that takes padding for pixels then gets values that
    // differ from the pattern. The stride must be at least width x 4, or the loop below writes
    // into the next row and past the end.
    std::vector<std::byte> pixels(static_cast<std::size_t>(stride) * height, std::byte{0xEE});
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            // Rows advance by the stride and not by the width: with stride 416, pixel (37, 9)
            // starts at 9 x 416 + 37 x 4 = 3892.
            std::byte* pixel = pixels.data() + static_cast<std::size_t>(y) * stride + x * 4u;
            // The coordinate is cut to one byte, so the pattern repeats after 256 columns or rows;
            // the sizes used here stay below that.
            pixel[0] = static_cast<std::byte>(x);
            pixel[1] = static_cast<std::byte>(y);
            pixel[2] = std::byte{200};
            pixel[3] = std::byte{255};
        }
    }
    return pixels;
}

// The file decoded by ffmpeg into tightly packed BGRA rows.
std::string DecodeBgra(const fs::path& file)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = file.parent_path();
    request.timeoutMilliseconds = 60000;
    // The trailing "-" sends the picture to standard output, and rawvideo adds no header, so the
    // output is nothing but pixels. The bgra format matches the byte order of Pixels, which lets
    // the two be compared byte for byte.
    request.arguments = {L"-v", L"error",    L"-nostdin", L"-i",   file.wstring(),
                         L"-f", L"rawvideo", L"-pix_fmt", L"bgra", L"-"};
    std::string pixels;
    // Output comes in blocks, so each call appends. The lambda holds a reference to pixels, which
    // must therefore outlive the run.
    request.standardOutput = [&](std::span<const std::uint8_t> block)
    { pixels.append(reinterpret_cast<const char*>(block.data()), block.size()); };
    const auto run = Orvex::Platform::Process::Run(request);
    // The fatal ASSERT macros need a function returning void, so a failed run is only recorded
    // here and whatever bytes came are returned. The caller has to check the size before indexing.
    EXPECT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
    EXPECT_EQ(run.exitCode, 0);
    return pixels;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    // Stream buffer iterators take every byte, white space included. A file that cannot be opened
    // gives an empty string, which no check against "previous" accepts.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

TEST(ImageAnnotationTool, SavedClipboardPixelsDecodeToThePixelsGiven)
{
    const Orvex::Tests::TemporaryFolder folder;
    // None of the three parent folders exists yet, so the save has to create them.
    const fs::path target = folder.Path() / "made" / "on" / "demand" / "paste.png";
    // Row padding beyond width x 4 is not part of the picture.
    const std::vector<std::byte> pixels = Pixels(100, 10, 416);
    ASSERT_EQ(ImageAnnotationTool::SaveBgraPixelsAsPng(target, 100, 10, 416, pixels.data(), pixels.size()).code,
              ToolStatusCode::Ok);

    ImageAnnotationImageInfo info;
    ASSERT_EQ(ImageAnnotationTool::InspectImage(target, info).code, ToolStatusCode::Ok);
    EXPECT_EQ(info.Width, 100u);
    EXPECT_EQ(info.Height, 10u);
    EXPECT_FALSE(info.Animated);

    const std::string decoded = DecodeBgra(target);
    // Fatal on purpose: the indexing below relies on all 4000 bytes being there.
    ASSERT_EQ(decoded.size(), 100u * 10u * 4u);
    // The points are the first pixel, the end of the first row and one in the last row, where a
    // stride mistake has added up. Were the 16 padding bytes of each row read as pixels, (37, 9)
    // would show source byte 3748, which is pixel (1, 9), and blue would be 1 instead of 37.
    for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{99u, 0u}, std::pair{37u, 9u}})
    {
        const std::size_t at = (static_cast<std::size_t>(y) * 100u + x) * 4u;
        // Plain char may be signed, in which case 200 would compare as -56; the cast prevents
        // that.
        EXPECT_EQ(static_cast<unsigned char>(decoded[at]), x) << x << "," << y;
        EXPECT_EQ(static_cast<unsigned char>(decoded[at + 1]), y) << x << "," << y;
        EXPECT_EQ(static_cast<unsigned char>(decoded[at + 2]), 200u);
        EXPECT_EQ(static_cast<unsigned char>(decoded[at + 3]), 255u);
    }

    // Exactly stride x height bytes suffice.
    const std::vector<std::byte> exact = Pixels(100, 10, 400);
    ASSERT_EQ(exact.size(), 4000u);
    // The target exists from the first save, so this call also covers saving over an earlier file.
    EXPECT_EQ(ImageAnnotationTool::SaveBgraPixelsAsPng(target, 100, 10, 400, exact.data(), exact.size()).code,
              ToolStatusCode::Ok);
}

TEST(ImageAnnotationTool, PixelsThatCannotBeSavedAreRefusedInOrderAndTouchNothing)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path target = folder.Path() / "keep.png";
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the first save is tried.
    std::ofstream(target, std::ios::binary) << "previous";
    const std::vector<std::byte> pixels = Pixels(100, 10, 400);
    // Each row breaks a rule while the later ones may be broken too, so the message shows which
    // check ran first. In the last row 0x10000 rows of 0x10000 bytes need 4 GiB; in 32 bits that
    // product would be 0 and 4000 bytes would seem enough.
    const struct
    {
        fs::path path;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t stride;
        const void* data;
        std::uint64_t length;
        std::wstring_view message;
    } cases[] = {
        // A blank path is reported before pixels that are missing too.
        {" \t\r\n", 0, 0, 0, nullptr, 0, L"Choose where to save the imported image."},
        {target, 0, 10, 400, pixels.data(), 4000, L"The clipboard image has no usable content."},
        {target, 100, 0, 400, pixels.data(), 4000, L"The clipboard image has no usable content."},
        {target, 100, 10, 400, nullptr, 4000, L"The clipboard image has no usable content."},
        // Stride before length: 399 is refused even with bytes to spare.
        {target, 100, 10, 399, pixels.data(), 4000, L"The clipboard image data is not supported."},
        {target, 100, 10, 400, pixels.data(), 3999, L"The clipboard image data is incomplete."},
        // Computed in 64 bits: 4 x 0x40000000 does not wrap to 0.
        {target, 0x40000000u, 1, 0, pixels.data(), 4000, L"The clipboard image data is not supported."},
        {target, 1, 0x10000, 0x10000, pixels.data(), 4000, L"The clipboard image data is incomplete."},
    };
    for (const auto& c : cases)
    {
        const ToolStatus status =
            ImageAnnotationTool::SaveBgraPixelsAsPng(c.path, c.width, c.height, c.stride, c.data, c.length);
        EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument) << std::string(c.message.begin(), c.message.end());
        EXPECT_EQ(status.message, c.message);
        EXPECT_TRUE(status.detail.empty());
    }
    // One check after the loop is enough, since a write to the target by any case would have
    // replaced the text.
    EXPECT_EQ(ReadAll(target), "previous");

    // A parent that is a file cannot be prepared.
    const ToolStatus blocked =
        ImageAnnotationTool::SaveBgraPixelsAsPng(target / "inner.png", 100, 10, 400, pixels.data(), 4000);
    // The arguments are sound here and the file system is what stops the save, hence Failed and
    // not InvalidArgument.
    EXPECT_EQ(blocked.code, ToolStatusCode::Failed);
    EXPECT_EQ(blocked.message, L"The clipboard image output folder could not be prepared.");
    EXPECT_EQ(ReadAll(target), "previous");

    // The writer's own limit: wider than any image it writes.
    std::vector<std::byte> wide(static_cast<std::size_t>(16385) * 4u);
    const ToolStatus unsaved =
        ImageAnnotationTool::SaveBgraPixelsAsPng(target, 16385, 1, 16385 * 4, wide.data(), wide.size());
    EXPECT_EQ(unsaved.code, ToolStatusCode::Failed);
    EXPECT_EQ(unsaved.message, L"The clipboard image could not be saved.");
    EXPECT_EQ(ReadAll(target), "previous");
}

TEST(ImageAnnotationTool, InspectingReadsTheHeaderAndNamesWhatIsWrong)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path junk = folder.Path() / "junk.png";
    // The name ends in .png but the content is text, so the extension alone must not be believed.
    std::ofstream(junk, std::ios::binary) << "this is no image at all";
    const fs::path empty = folder.Path() / "empty.jpg";
    std::ofstream(empty, std::ios::binary).flush();
    // The folder itself is among the cases: a path that exists but is no file is reported like a
    // missing one.
    const struct
    {
        fs::path path;
        ToolStatusCode code;
        std::wstring_view message;
    } cases[] = {
        {"", ToolStatusCode::InvalidArgument, L"Choose an input image."},
        {" \t", ToolStatusCode::InvalidArgument, L"Choose an input image."},
        {folder.Path(), ToolStatusCode::NotFound, L"The selected input image could not be found."},
        {folder.Path() / "missing.png", ToolStatusCode::NotFound, L"The selected input image could not be found."},
        {junk, ToolStatusCode::Failed, L"The selected image could not be opened."},
        {empty, ToolStatusCode::Failed, L"The selected image could not be opened."},
    };
    for (const auto& c : cases)
    {
        // Recognisable values are set afresh for every case, so a write by a failing call shows up
        // in the checks below.
        ImageAnnotationImageInfo info{7, 8, true};
        const ToolStatus status = ImageAnnotationTool::InspectImage(c.path, info);
        EXPECT_EQ(status.code, c.code) << c.path;
        EXPECT_EQ(status.message, c.message) << c.path;
        // Written only on success.
        EXPECT_EQ(info.Width, 7u);
        EXPECT_EQ(info.Height, 8u);
        EXPECT_TRUE(info.Animated);
    }

    // An animated GIF of three frames, and a single-frame one.
    for (const auto& [frames, animated] : {std::pair{L"3", true}, std::pair{L"1", false}})
    {
        const fs::path gif = folder.Path() / (std::wstring(L"frames-") + frames + L".gif");
        Orvex::Platform::Process::ProcessRunRequest request;
        request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
        request.workingDirectory = folder.Path();
        request.timeoutMilliseconds = 60000;
        // The lavfi source generates the picture, so no sample file is needed, and the frame count
        // is the only difference between the two files.
        request.arguments = {L"-v",        L"error", L"-nostdin",  L"-y",
                             L"-f",        L"lavfi", L"-i",        L"testsrc2=size=64x48:rate=10",
                             L"-frames:v", frames,   gif.wstring()};
        const auto run = Orvex::Platform::Process::Run(request);
        ASSERT_EQ(run.exitCode, 0);
        ImageAnnotationImageInfo info;
        ASSERT_EQ(ImageAnnotationTool::InspectImage(gif, info).code, ToolStatusCode::Ok);
        EXPECT_EQ(info.Width, 64u);
        EXPECT_EQ(info.Height, 48u);
        // Both files are GIFs, so the flag has to follow the number of frames and not the format.
        EXPECT_EQ(info.Animated, animated) << frames;
    }
}

} // namespace
