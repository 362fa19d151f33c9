/*
 * Checks the built-in luma wipe table at three depths: the image files themselves, the lookup of a
 * wipe by name, and the resolution of a saved transition record into a pattern number and an image
 * path. Images are decoded with libpng from the runtime payload folder, and the resolution tests
 * build their expected path from that same folder. A name is normalised to a key before lookup, so
 * the image test also holds each row's key to its own display name. A last test covers how stored
 * transition kinds and directions map to the played ones.
 */
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/core/transitions/LumaWipes.h"
#include "runtime/session/RenderStateLumaWipes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
namespace fs = std::filesystem;

fs::path LumaWipeFolder()
{
    return Orvex::Platform::Foundation::ResolveRuntimePayloadRoot() / "Resources" / "Transitions" / "LumaWipes";
}

// The result of one decode. When decoded is false the other fields keep their starting values, so
// opaqueGrey is true even for a file that could not be read; check decoded first.
struct DecodedImage
{
    bool decoded = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool opaqueGrey = true;
    std::set<unsigned> levels;
};

// Reads through libpng's simplified API: the begin call parses the header and fills in the size,
// the finish call writes the pixels. A failure in either returns an image with decoded still
// false.
DecodedImage Decode(const fs::path& path)
{
    DecodedImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
    {
        return image;
    }
    // The format must be set between the two calls, because PNG_IMAGE_SIZE and the finish call
    // both depend on it. RGBA gives four bytes a pixel whatever the file stores, so 1280 x 720
    // needs 3,686,400 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free(&png);
        return image;
    }
    image.decoded = true;
    image.width = png.width;
    image.height = png.height;
    // One greyscale test per pixel: red, green and blue must agree and alpha must be 255. A single
    // exception clears the flag for the whole image.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2] || pixels[i + 3] != 255)
        {
            image.opaqueGrey = false;
        }
        // Red alone is enough for the level count, since the other channels equal it in an image
        // that passes the grey check.
        image.levels.insert(pixels[i]);
    }
    return image;
}

TEST(LumaWipeImages, EveryBuiltInWipeHasAnOpaqueGreyRampBesideTheRuntime)
{
    std::set<std::string> files;
    for (const Core::BuiltInLumaWipe& wipe : Core::kBuiltInLumaWipes)
    {
        files.emplace(wipe.imageFile);
        const DecodedImage image = Decode(LumaWipeFolder() / fs::path(wipe.imageFile));
        ASSERT_TRUE(image.decoded) << wipe.imageFile;
        EXPECT_EQ(image.width, 1280u) << wipe.imageFile;
        EXPECT_EQ(image.height, 720u) << wipe.imageFile;
        EXPECT_TRUE(image.opaqueGrey) << wipe.imageFile;
        // A ramp, not a flat image: a wipe needs many steps between its first and last pixels.
        EXPECT_GE(image.levels.size(), 32u) << wipe.imageFile;
        // The lookup is given normalised names, so a key that differed from its row's normalised
        // display name could not be reached by that name.
        EXPECT_EQ(Core::NormalizeLumaWipeNameKey(wipe.displayName), wipe.nameKey) << wipe.imageFile;
    }
    // The set holds distinct names, so two rows sharing one image would bring the count below 34.
    EXPECT_EQ(files.size(), 34u);
}

struct NameCase
{
    const wchar_t* name;
    const char* file; // null: no built-in wipe
};

// Case, spaces, hyphens, underscores and punctuation do not matter, but the remaining letters must
// match in full: "Squares" does not fall back to "Square", and "Barndoor Bottom" does not pick a
// longer name that starts with it.
TEST(LumaWipeNames, NormalisedNamesSelectTheFirstMatchingRow)
{
    const NameCase cases[] = {
        {L"Barndoor Bottom Left", "barndoor-botleft.png"},
        {L"barndoor-bottom-left", "barndoor-botleft.png"},
        {L"BARNDOORBOTTOMLEFT", "barndoor-botleft.png"},
        {L"  Linear_Horizontal!", "linear-h.png"},
        {L"Sinus 9", "sinus9.png"},
        {L"Square", "square.png"},
        {L"Squares", "squares.png"},
        {L"Barndoor Bottom", nullptr},
        {L"Squaress", nullptr},
        {L"-- !! --", nullptr},
        {L"", nullptr},
    };
    for (const NameCase& c : cases)
    {
        const Core::BuiltInLumaWipe* wipe = Core::FindBuiltInLumaWipe(Core::NormalizeLumaWipeNameKey(c.name));
        if (c.file == nullptr)
        {
            EXPECT_EQ(wipe, nullptr) << c.name;
        }
        else
        {
            ASSERT_NE(wipe, nullptr) << c.file;
            EXPECT_EQ(wipe->imageFile, c.file);
        }
    }
}

Core::SavedSceneTransitionRecord LumaRecord(const wchar_t* name, std::wstring customPath = {})
{
    Core::SavedSceneTransitionRecord record;
    record.id = L"trn_luma";
    record.transition_kind = Core::TransitionKindValue(Core::SceneTransitionKind::LumaWipe);
    record.luma_wipe_name = name;
    record.luma_custom_image_path = std::move(customPath);
    return record;
}

// The outputs start at 1 and "stale" so that a call which left either one untouched would fail the
// checks.
TEST(LumaWipeResolution, BuiltInNamesGiveTheImagePatternAndTheirFile)
{
    for (const wchar_t* name : {L"Barndoor Bottom Left", L"barndoor-bottom-left", L"BARNDOORBOTTOMLEFT"})
    {
        std::int32_t pattern = 1;
        std::wstring path = L"stale";
        ASSERT_TRUE(Runtime::ResolveLumaWipePattern(LumaRecord(name), pattern, path).Succeeded()) << name;
        EXPECT_EQ(pattern, 100);
        EXPECT_EQ(Core::Paths::FromWideText(path), LumaWipeFolder() / "barndoor-botleft.png");
    }
}

// A refusal treats its two outputs differently: the path is emptied, while the pattern keeps the
// caller's value.
TEST(LumaWipeResolution, RefusalsLeaveThePatternAndClearThePath)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("orvex-luma-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path image = folder / "own.png";
    // The text is no PNG, yet the last call of this test accepts the file: resolution asks for a
    // regular file, not a readable image.
    std::ofstream(image) << "not checked here";
    struct RefusalCase
    {
        Core::SavedSceneTransitionRecord record;
        const wchar_t* message;
    };
    // "?!- ..." has characters but none that count, and is reported as unsupported, whereas an
    // empty name is reported as missing.
    const RefusalCase cases[] = {
        {LumaRecord(L"Custom Image"), L"Choose a luma wipe image."},
        {LumaRecord(L"custom-image"), L"Choose a luma wipe image."},
        {LumaRecord(L"?!- ..."), L"Luma wipe pattern is not supported."},
        {LumaRecord(L"Star Wipe"), L"Luma wipe pattern is not supported."},
        {LumaRecord(L""), L"Luma wipe pattern is required."},
        // The custom path wins over a valid name, and must be a regular file.
        {LumaRecord(L"Clock", Core::Paths::ToWideText(folder)), L"Luma wipe image was not found."},
        {LumaRecord(L"Clock", Core::Paths::ToWideText(folder / "missing.png")), L"Luma wipe image was not found."},
    };
    for (const RefusalCase& c : cases)
    {
        std::int32_t pattern = 1;
        std::wstring path = L"stale";
        const Runtime::RuntimeResult result = Runtime::ResolveLumaWipePattern(c.record, pattern, path);
        EXPECT_EQ(result.code, Runtime::RuntimeCode::InvalidArgument) << c.message;
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(pattern, 1);
        EXPECT_TRUE(path.empty());
    }
    std::int32_t pattern = 1;
    std::wstring path;
    ASSERT_TRUE(
        Runtime::ResolveLumaWipePattern(LumaRecord(L"Custom Image", Core::Paths::ToWideText(image)), pattern, path)
            .Succeeded());
    EXPECT_EQ(pattern, 100);
    EXPECT_EQ(path, Core::Paths::ToWideText(image));
    fs::remove_all(folder);
}

// Kinds outside the range play as 2 and directions outside 1 to 4 play as 1, so a stored 11
// becomes kind 2 and a stored 5 becomes direction 1.
TEST(SavedTransitionPlayback, KindsAndDirectionsOutsideTheirRangeTakeTheDefaults)
{
    const std::pair<std::int32_t, std::int32_t> kinds[] = {{1, 1}, {6, 6}, {8, 8}, {10, 10}, {0, 2},
                                                           {11, 2}, {12, 2}, {-1, 2}};
    for (const auto& [stored, played] : kinds)
    {
        EXPECT_EQ(Core::RenderedTransitionKind(stored), played) << stored;
    }
    const std::pair<std::int32_t, std::int32_t> directions[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},
                                                                {5, 1}, {0, 1}, {-3, 1}};
    for (const auto& [stored, played] : directions)
    {
        EXPECT_EQ(Core::RenderedTransitionDirection(stored), played) << stored;
    }
}

} // namespace
