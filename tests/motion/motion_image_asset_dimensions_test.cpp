/*
 * Resolves image references to pixel sizes, through a package or a plain file path, and checks the
 * result code, message key, diagnostic and size for each. A small header reader is passed in as a
 * callback and takes the numbers from text files, so no real image format is involved. Every case
 * runs through one table and one loop.
 */
#include "runtime/motion/assets/MotionImageAssetDimensions.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;

// Test images are text files "<width> <height>".
bool TextHeader(const std::filesystem::path& file, std::uint32_t& width, std::uint32_t& height)
{
    std::ifstream in(file);
    // False when either number is missing or malformed, and also when the file cannot be opened.
    return static_cast<bool>(in >> width >> height);
}

TEST(MotionImageAssetDimensions, ReadThePixelSizeOrNameWhyNot)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    const auto package = folder.Path() / "one.motion";
    Orvex::Tests::WriteArchive(package, {{"assets/a.png", Orvex::Tests::Bytes("640 360")},
                                         {"assets/wide.png", Orvex::Tests::Bytes("8193 10")}});
    const auto file = folder.Path() / "b.png";
    // 8192 is the largest side accepted; the package entry with 8193 is the first one refused.
    std::ofstream(file) << "8192 1";
    const auto missing = (folder.Path() / "missing.png").wstring();

    MotionTemplateDocumentSnapshot packaged;
    packaged.PackagePath = package.wstring();
    // Has no package, so even a well formed reference to an entry fails on it.
    const MotionTemplateDocumentSnapshot loose;
    const struct
    {
        const MotionTemplateDocumentSnapshot* Document;
        std::wstring Reference;
        // An empty key marks a case that should succeed; the loop derives the expected result code
        // from it.
        std::wstring Key;
        // Holds the normalised reference when the asset cannot be located, so "\\assets\\a.png" is
        // reported as "assets/a.png", and a message when the file is unreadable or its size is
        // refused.
        std::wstring Diagnostic;
        std::uint32_t Width;
        std::uint32_t Height;
    } cases[] = {
        {&packaged, L"assets/a.png", L"", L"", 640, 360},
        {&loose, file.wstring(), L"", L"", 8192, 1},
        {&packaged, L"  ", L"native.e2e298267c0a6ae8", L"", 0, 0},
        {&loose, L"\\assets\\a.png", L"native.b0fffd6350b37aa7", L"assets/a.png", 0, 0},
        {&packaged, L"assets/absent.png", L"native.d0e1079b99a3b29f", L"assets/absent.png", 0, 0},
        {&packaged, L"assets/wide.png", L"native.1f4fc4e8cc851eac", L"Motion template image dimensions are invalid.", 0,
         0},
        {&loose, L"images/a.png", L"native.9d50bc6031018e66", L"images/a.png", 0, 0},
        {&loose, missing, L"native.4eb86c63d7b5745b", L"Motion template image asset could not be read.", 0, 0},
    };
    for (const auto& item : cases)
    {
        const auto result = ResolveMotionImageAssetDimensions(*item.Document, item.Reference, TextHeader);
        const std::string label(item.Reference.begin(), item.Reference.end());
        EXPECT_EQ(result.Result.Code, item.Key.empty() ? MotionErrorCode::Ok : MotionErrorCode::InvalidArgument)
            << label;
        EXPECT_EQ(result.Result.MessageKey, item.Key) << label;
        EXPECT_EQ(result.Diagnostic, item.Diagnostic) << label;
        // Failures report 0 by 0, even for the wide image whose header was read as 8193 by 10.
        EXPECT_EQ(result.Width, item.Width) << label;
        EXPECT_EQ(result.Height, item.Height) << label;
    }
}

} // namespace
