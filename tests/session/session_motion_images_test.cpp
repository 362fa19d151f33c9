// The image services start-up hands the motion session: real PNG and JPEG files inside
// a template package, decoded through the staged FFmpeg payload and sized from their
// headers.

#include "foundation/image/PngWriter.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/motion/assets/MotionImageAssetDimensions.h"
#include "runtime/motion/packages/MotionZipArchive.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionMotionImages.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvex::Native;
using namespace OrvexSessionTest;

namespace
{

namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;

// Makes images with known content, packs them into a template package and reads them back as
// decoded pixels and as sizes. The same pixel table feeds the PNG encoder and serves as the
// expected result, while the JPEG comes from the ffmpeg program. SetUp zips the bytes and stores
// the package path in the document, which the first test hands to the session's image cache
// together with an entry name. The second test skips session and cache and calls the decoder
// directly on a loose file.
std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Three by two pixels, BGRA, straight alpha: every pixel differs.
const std::vector<std::uint8_t>& PicturePixels()
{
    // Two rows of 3 x 4 = 12 bytes. Only the last pixel is translucent (alpha 0x80), with colours
    // 1, 2 and 3; multiplying them by the alpha would change them, so the comparison would show
    // it.
    static const std::vector<std::uint8_t> pixels{
        0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF, 0x70, 0x80, 0x90, 0xFF,
        0xA0, 0xB0, 0xC0, 0xFF, 0xD0, 0xE0, 0xF0, 0xFF, 0x01, 0x02, 0x03, 0x80,
    };
    return pixels;
}

std::vector<std::uint8_t> PictureAsPng()
{
    const auto& pixels = PicturePixels();
    std::vector<std::byte> png;
    // Width 3, height 2 and 12 bytes from one row to the next, that is 3 pixels of 4 bytes without
    // padding.
    const auto written = Core::Image::EncodeBgra8(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(pixels.data()), pixels.size()), 3, 2, 12, png);
    // Throws because ASSERT cannot be used in a function that returns a value; gtest reports an
    // exception from SetUp as a failure.
    if (written.code != 0)
        throw std::runtime_error("the PNG could not be encoded");
    return std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()),
                                     reinterpret_cast<const std::uint8_t*>(png.data()) + png.size());
}

// A plain red JPEG of 40 x 24 pixels made by the ffmpeg program.
std::vector<std::uint8_t> RedJpeg(const fs::path& folder)
{
    const fs::path target = folder / "red.jpg";
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    // The lavfi colour source has no end of its own, so "-frames:v 1" is what stops the run.
    // "-nostdin" keeps ffmpeg from reading the test's input, and "-y" lets it overwrite without
    // asking.
    request.arguments = {L"-y",
                         L"-nostdin",
                         L"-loglevel",
                         L"error",
                         L"-f",
                         L"lavfi",
                         L"-i",
                         L"color=c=red:s=40x24",
                         L"-frames:v",
                         L"1",
                         Core::Paths::ToWideText(target)};
    const Process::ProcessRunResult run = Process::Run(request);
    // Both are checked, since a process can run to its end and still report an error through its
    // exit code.
    if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
        throw std::runtime_error("ffmpeg could not make the JPEG");
    return ReadFile(target);
}

class SessionMotionImages : public testing::Test
{
protected:
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        png = PictureAsPng();
        jpeg = RedJpeg(folder.Path());
        // Plain text stored under a .png name, so that the content and not the name has to decide
        // whether it decodes.
        const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
        // The entries point at the byte vectors instead of holding them, so all three must live
        // until the archive is built.
        const std::vector<Motion::Packages::MotionZipEntry> entries{
            {"assets/picture.png", &png}, {"assets/photo.jpg", &jpeg}, {"assets/notes.png", &text}};
        std::vector<std::uint8_t> archive;
        std::size_t failed = 0;
        ASSERT_EQ(Motion::Packages::BuildMotionZipArchive(entries, archive, failed),
                  Motion::Packages::MotionZipWriteFailure::None);
        const fs::path package = folder.Path() / "images.orvextemplet";
        // The temporary stream is closed at the end of the statement, so the package is complete
        // on disk before a test opens it.
        std::ofstream(package, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        document.PackagePath = package.wstring();
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> jpeg;
    Motion::MotionTemplateDocumentSnapshot document;
};

TEST_F(SessionMotionImages, TheStartedMotionSessionDecodesPackageImagesThroughFfmpeg)
{
    ScopedCapture capture;
    Runtime::ApplicationSessionTables tables = CoreAndGraphicsRows();
    Runtime::AppendMotionSessionRows(tables);
    Runtime::ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    ASSERT_NE(session.MotionSession(), nullptr);
    // A reference into the motion session, usable only while the session of this test lives.
    Motion::Sources::MotionImageAssetCache& cache = *session.MotionSession()->ImageAssetCache();

    std::wstring error;
    const auto picture = cache.Load(document, L"assets/picture.png", error);
    ASSERT_NE(picture, nullptr) << Core::Paths::ToUtf8Text(error);
    EXPECT_EQ(picture->Width, 3u);
    EXPECT_EQ(picture->Height, 2u);
    // A decoded row may be padded beyond its 12 bytes of pixels, so a larger stride is accepted
    // and the rows are compared one at a time.
    ASSERT_GE(picture->Stride, 12u);
    for (std::uint32_t row = 0; row < 2; ++row)
    {
        // Row 1 starts at the decoder's stride, while in the expected table it starts at byte 12.
        const std::vector<std::uint8_t> decoded(picture->Pixels.get() + row * picture->Stride,
                                                picture->Pixels.get() + row * picture->Stride + 12);
        const std::vector<std::uint8_t> expected(PicturePixels().begin() + row * 12,
                                                 PicturePixels().begin() + row * 12 + 12);
        EXPECT_EQ(decoded, expected) << "row " << row;
    }

    const auto photo = cache.Load(document, L"assets/photo.jpg", error);
    ASSERT_NE(photo, nullptr) << Core::Paths::ToUtf8Text(error);
    EXPECT_EQ(photo->Width, 40u);
    EXPECT_EQ(photo->Height, 24u);
    // The pixel at column 20, row 12, the middle of 40 x 24: 12 strides down and 80 bytes in.
    const std::uint8_t* centre = photo->Pixels.get() + 12 * photo->Stride + 20 * 4;
    // JPEG is lossy, so the colours are held to ranges around pure red. The bytes are in the order
    // blue, green, red, alpha.
    EXPECT_LT(centre[0], 40) << "blue";
    EXPECT_LT(centre[1], 40) << "green";
    EXPECT_GT(centre[2], 215) << "red";
    EXPECT_EQ(centre[3], 255) << "alpha";

    // A second load is a hit on the decoded image.
    EXPECT_EQ(cache.Load(document, L"assets/picture.png", error), picture);
    // The first loads of the PNG and the JPEG were no hits, so only the repeated load counts.
    EXPECT_EQ(cache.DiagnosticsSnapshot().Hits, 1u);

    // Cleared so that the message checked below can only come from the load that follows.
    error.clear();
    EXPECT_EQ(cache.Load(document, L"assets/notes.png", error), nullptr);
    EXPECT_EQ(error, L"Motion template image could not be decoded.");

    // The header probe reaches the dimension resolution of element images.
    const auto& read = session.MotionSession()->Config().ReadImageDimensions;
    // Fatal, because the probe below calls this function.
    ASSERT_TRUE(read);
    // Fits the configured reader, which also reports a reason, to the three-argument probe and
    // drops the reason.
    const Motion::Sources::MotionImageHeaderProbe probe =
        [&read](const fs::path& file, std::uint32_t& width, std::uint32_t& height)
    {
        std::wstring reason;
        return read(file, width, height, reason);
    };
    const auto sized = Motion::Sources::ResolveMotionImageAssetDimensions(document, L"assets/photo.jpg", probe);
    EXPECT_FALSE(sized.Result.Failed());
    EXPECT_EQ(sized.Width, 40u);
    EXPECT_EQ(sized.Height, 24u);
}

TEST_F(SessionMotionImages, WithoutTheFfmpegPayloadTheDecoderIsUnavailable)
{
    // The folder exists but holds nothing, so what is lacking is the decoder and not the
    // directory.
    fs::create_directories(folder.Path() / "empty payload");
    const fs::path picture = folder.Path() / "picture.png";
    // The picture is the valid PNG from SetUp, so the failure cannot be blamed on its content.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Motion::Sources::MotionDocumentBgraFrame frame;
    std::wstring error;
    EXPECT_FALSE(Runtime::DecodeMotionImageFile(folder.Path() / "empty payload", picture, frame, error));
    EXPECT_EQ(error, L"Motion template image decoder is unavailable.");
    EXPECT_EQ(frame.Pixels, nullptr);
}

} // namespace
