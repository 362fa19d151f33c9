// Screenshots: the names and moves that place encoded bytes on disk, the readback
// retry, and frames of the program, the preview and a source saved through the export
// of a running session on the CPU Vulkan driver, decoded again with the ffmpeg program
// and compared pixel by pixel with a CPU capture of the same feed.

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "orvex/runtime/displays.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"
#include "runtime/session/UiLocalization.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace Output = Orvex::Native::Output;
namespace Builders = Orvex::Tests::Graphics;
namespace fs = std::filesystem;

// The canvas, the solid sources and the placed items share this size, so a solid fills its frame
// edge to edge. It differs from the 1920 by 1080 that an export without a size gets, which lets a
// test tell the two apart.
constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 36;
// Above any generation the session's own refreshes reach in a test.
constexpr std::uint64_t kGeneration = 1ull << 40;
// Reads as 2026-03-04 05:06:07 and 8 milliseconds, which a file stem spells 20260304_050607_008.
// Single digits in the fields show the zero padding, and a fixed stamp makes name collisions
// repeatable.
constexpr ScreenshotTimestamp kStamp{2026, 3, 4, 5, 6, 7, 8};

// Message texts come back from the export call sanitized, so an expected text looked up by key has
// to go through the same step before the two are compared.
std::wstring Keyed(std::wstring_view key)
{
    return SanitizeUserVisibleRuntimeText(UiMessage(key));
}

// Counterpart of Keyed for messages the test spells out as a literal instead of looking up by key.
std::wstring Plain(std::wstring text)
{
    return SanitizeUserVisibleRuntimeText(std::move(text));
}

// Cuts each wide character down to one char, so text outside ASCII is mangled. Its results go into
// failure messages and are never compared.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::vector<std::byte> Bytes(std::string_view text)
{
    std::vector<std::byte> bytes;
    for (const char c : text)
    {
        bytes.push_back(static_cast<std::byte>(c));
    }
    return bytes;
}

// Binary mode keeps the image bytes unchanged. A file that cannot be opened reads as an empty
// string, so a caller that must tell a missing file from an empty one needs a separate check.
std::string ReadAll(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting is what lets a test compare the list with a fixed
    // one.
    std::sort(names.begin(), names.end());
    return names;
}

// Looks for names starting with .orvex-image- directly in the folder and not below it. A folder
// that is missing counts as having none.
bool HasTemporaryFile(const fs::path& folder)
{
    for (const std::string& name : FileNames(folder))
    {
        if (name.starts_with(".orvex-image-"))
        {
            return true;
        }
    }
    return false;
}

TEST(ScreenshotNames, TheLayoutNameTimeAndMillisecondsMakeTheStem)
{
    struct Case
    {
        std::wstring layout;
        std::wstring stem;
    };
    // The slash and the colon of A/B:C each become an underscore, and an empty name falls back to
    // Layout. In the third case nine forbidden characters give nine underscores, and the tab and
    // the control character 0x1F give one each. A name of 100 letters is cut to 80 before the time
    // is added, and letters outside ASCII stay.
    const Case cases[] = {
        {L"A/B:C", L"A_B_C_20260304_050607_008"},
        {L"", L"Layout_20260304_050607_008"},
        {L"<>:/\\|?*\"x\ty\x1f", L"_________x_y__20260304_050607_008"},
        {std::wstring(100, L'n'), std::wstring(80, L'n') + L"_20260304_050607_008"},
        {L"Caf\u00e9 \u6f14", L"Caf\u00e9 \u6f14_20260304_050607_008"},
    };
    for (const Case& name : cases)
    {
        EXPECT_EQ(ScreenshotFileStem(name.layout, kStamp), name.stem) << Narrow(name.stem);
    }
    // A year below 1000 is padded to four digits, so 987 with month 12 and day 31 gives 09871231
    // and the date part stays eight digits long.
    EXPECT_EQ(ScreenshotFileStem(L"L", {987, 12, 31, 23, 59, 58, 999}), L"L_09871231_235958_999");
    // JPEG is the entry whose extension, .jpg, differs from the format's own name. The other tests
    // rely on .png and .jpg when they look for files by name.
    const std::pair<ScreenshotFormat, const wchar_t*> extensions[] = {{ScreenshotFormat::Png, L".png"},
                                                                      {ScreenshotFormat::Jpeg, L".jpg"},
                                                                      {ScreenshotFormat::Bmp, L".bmp"},
                                                                      {ScreenshotFormat::Tiff, L".tiff"},
                                                                      {ScreenshotFormat::WebP, L".webp"}};
    for (const auto& [format, extension] : extensions)
    {
        EXPECT_EQ(ScreenshotFileExtension(format), extension);
    }
}

TEST(ScreenshotSaving, AGeneratedNameNeverReplacesAFile)
{
    Orvex::Tests::TemporaryFolder folder;
    // Neither folder exists yet, so the first save also has to create both levels.
    const fs::path shots = folder.Path() / "shots" / "deeper";
    ASSERT_TRUE(SaveScreenshotBytesAt(shots, true, L"A/B:C", ScreenshotFormat::Png, Bytes("one"), kStamp).Succeeded());
    // The same layout name and stamp give the same stem again. The second save must move on to the
    // suffix _1 and leave the bytes of the first file alone.
    ASSERT_TRUE(SaveScreenshotBytesAt(shots, true, L"A/B:C", ScreenshotFormat::Png, Bytes("two"), kStamp).Succeeded());
    EXPECT_EQ(FileNames(shots),
              (std::vector<std::string>{"A_B_C_20260304_050607_008.png", "A_B_C_20260304_050607_008_1.png"}));
    EXPECT_EQ(ReadAll(shots / "A_B_C_20260304_050607_008.png"), "one");
    EXPECT_EQ(ReadAll(shots / "A_B_C_20260304_050607_008_1.png"), "two");

    // With the stem and every number up to 999 taken the save fails and leaves nothing.
    const fs::path full = folder.Path() / "full";
    // The files are placed by hand with the exact names the save would generate: the bare stem and
    // then _1 to _999, which makes 1000 files. The layout name L keeps the stem short.
    fs::create_directories(full);
    std::ofstream(full / "L_20260304_050607_008.jpg") << "x";
    for (int suffix = 1; suffix <= 999; ++suffix)
    {
        std::ofstream(full / ("L_20260304_050607_008_" + std::to_string(suffix) + ".jpg")) << "x";
    }
    // Everything else about this request is valid, so the exhausted names are what makes it fail.
    const RuntimeResult refused = SaveScreenshotBytesAt(full, true, L"L", ScreenshotFormat::Jpeg, Bytes("y"), kStamp);
    EXPECT_EQ(refused.code, RuntimeCode::Failed);
    EXPECT_EQ(refused.message, UiMessage(L"screenshot.file.saveFailed"));
    // Still the 1000 files from the setup, so the refused save added nothing under another name
    // either.
    EXPECT_EQ(FileNames(full).size(), 1000u);
    EXPECT_FALSE(HasTemporaryFile(full));
    // Freeing the last number shows that 999 itself is still tried: the same request now succeeds
    // and takes exactly that name.
    fs::remove(full / "L_20260304_050607_008_999.jpg");
    ASSERT_TRUE(SaveScreenshotBytesAt(full, true, L"L", ScreenshotFormat::Jpeg, Bytes("y"), kStamp).Succeeded());
    EXPECT_EQ(ReadAll(full / "L_20260304_050607_008_999.jpg"), "y");
}

TEST(ScreenshotSaving, AnExactPathIsReplacedAndNeedsARootedFolder)
{
    Orvex::Tests::TemporaryFolder folder;
    // In this mode the destination is the file itself. The folder new has to be created, and the
    // extension .any stays although the format is PNG, because an exact path is used as given.
    const fs::path file = folder.Path() / "new" / "shot.any";
    ASSERT_TRUE(SaveScreenshotBytesAt(file, false, L"L", ScreenshotFormat::Png, Bytes("first"), kStamp).Succeeded());
    // Unlike a generated name, a path the caller chose is overwritten, so the second save succeeds
    // and its bytes win.
    ASSERT_TRUE(SaveScreenshotBytesAt(file, false, L"L", ScreenshotFormat::Png, Bytes("second"), kStamp).Succeeded());
    EXPECT_EQ(ReadAll(file), "second");
    // One entry proves two things: no numbered copy was made beside the file, and no temporary
    // file stayed behind.
    EXPECT_EQ(FileNames(file.parent_path()), std::vector<std::string>{"shot.any"});

    // A request the save must refuse, with the result code and the message key it must answer
    // with. The flag folderMode chooses between a folder that gets a generated name and an exact
    // file.
    struct Case
    {
        const char* name;
        fs::path destination;
        bool folderMode;
        std::vector<std::byte> bytes;
        RuntimeCode code;
        const wchar_t* key;
    };
    // A regular file under this name makes it impossible to create a folder below it, whatever
    // rights the test runs with.
    std::ofstream(folder.Path() / "plain") << "a file where a folder should be";
    // The first four fail as a save that could not be done. The last is reported as a bad argument
    // with a message about the destination, so a caller can tell an unusable folder from a failed
    // write.
    const Case cases[] = {
        {"a relative file", "relative/shot.png", false, Bytes("x"), RuntimeCode::Failed, L"screenshot.file.saveFailed"},
        {"a bare file name", "shot.png", false, Bytes("x"), RuntimeCode::Failed, L"screenshot.file.saveFailed"},
        {"a relative folder", "shots", true, Bytes("x"), RuntimeCode::Failed, L"screenshot.file.saveFailed"},
        {"no bytes", folder.Path() / "empty.png", false, {}, RuntimeCode::Failed, L"screenshot.file.saveFailed"},
        {"a folder that cannot be made", folder.Path() / "plain" / "below", true, Bytes("x"),
         RuntimeCode::InvalidArgument, L"screenshot.destination.createFailed"},
    };
    for (const Case& refused : cases)
    {
        const RuntimeResult result = SaveScreenshotBytesAt(refused.destination, refused.folderMode, L"L",
                                                           ScreenshotFormat::Png, refused.bytes, kStamp);
        EXPECT_EQ(result.code, refused.code) << refused.name;
        EXPECT_EQ(result.message, UiMessage(refused.key)) << refused.name;
    }
    // The request without bytes must not leave an empty file at its rooted, otherwise usable path.
    EXPECT_FALSE(fs::exists(folder.Path() / "empty.png"));
    EXPECT_FALSE(HasTemporaryFile(folder.Path()));
}

TEST(ScreenshotFolder, TheSettingNamesARootedFolderOrThePicturesFolder)
{
    fs::path folder;
    // A relative setting is an error and does not fall back to the pictures folder. The fallback
    // belongs to the empty setting checked at the end.
    const RuntimeResult relative = ResolveScreenshotFolder(L"Pictures/Shots", folder);
    EXPECT_EQ(relative.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(relative.message, UiMessage(L"screenshot.destination.unavailable"));
    // The trailing space belongs to a legal folder name on Linux, so the resolved path has to keep
    // it.
    ASSERT_TRUE(ResolveScreenshotFolder(L"/srv/shots ", folder).Succeeded());
    EXPECT_EQ(folder, fs::path("/srv/shots ")) << "the text is not trimmed";
    ASSERT_TRUE(ResolveScreenshotFolder(L"", folder).Succeeded());
    EXPECT_EQ(folder, Orvex::Platform::Foundation::ResolvePicturesDirectory());
}

// A GPU frame as far as the screenshot's readback is concerned.
Graphics::GraphicsOutputVideoFrame GpuFrame()
{
    // The CPU pixels stay empty, so a readback is needed to fill them. At 4 by 2 pixels with 4
    // bytes each, a full readback has rows of 16 bytes and 32 bytes in all, the numbers the fake
    // readers below use.
    Graphics::GraphicsOutputVideoFrame frame;
    frame.valid = true;
    frame.storage = Graphics::GraphicsOutputFrameStorage::GpuTexture;
    frame.description.width = 4;
    frame.description.height = 2;
    frame.description.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    return frame;
}

TEST(ScreenshotReadback, TimeoutsAreTriedAgainUpToSixteenAttempts)
{
    // The script of a fake reader: it times out the given number of times and then answers with
    // the last code, where None means that it delivers pixels. A null key goes with success, where
    // no message is compared.
    struct Case
    {
        int timeouts;
        Output::OutputErrorCode last;
        bool succeeds;
        const wchar_t* key;
    };
    // Fifteen timeouts leave the sixteenth attempt to succeed. Sixteen use up the limit, so the
    // good answer waiting behind them is never asked for. An error other than a timeout ends the
    // loop at once, here on the fourth call, and has its own message.
    const Case cases[] = {
        {0, Output::OutputErrorCode::None, true, nullptr},
        {15, Output::OutputErrorCode::None, true, nullptr},
        {16, Output::OutputErrorCode::None, false, L"native.ApplicationSession.e07096cd1b96"},
        {3, Output::OutputErrorCode::Unsupported, false, L"native.c2d76a3477eebc66"},
    };
    for (const Case& test : cases)
    {
        // Counts across the attempts of one case, as the reader captures it by reference. It
        // starts again at zero for the next case.
        int calls = 0;
        Graphics::GraphicsOutputVideoFrame frame = GpuFrame();
        const RuntimeResult result = PopulateScreenshotFrameCpuPixels(
            frame, false,
            [&](Output::OutputVideoFrameCapture& capture, std::vector<std::byte>&)
            {
                EXPECT_EQ(capture.ownerId, L"graphics-screenshot");
                // The increment happens on each call, timed out or not, so afterwards the counter
                // holds the total number of attempts.
                if (calls++ < test.timeouts)
                {
                    return Output::MakeOutputResult(Output::OutputErrorCode::TimedOut, L"waiting");
                }
                if (test.last != Output::OutputErrorCode::None)
                {
                    return Output::MakeOutputResult(test.last, L"refused");
                }
                capture.rowBytes = 16;
                capture.pixels.assign(32, std::byte{0x5A});
                return Output::OkOutputResult();
            });
        EXPECT_EQ(result.Succeeded(), test.succeeds) << test.timeouts;
        // The expected count is the timeouts plus the one call that settles the matter, capped at
        // 16: 0 gives 1, 3 gives 4, 15 gives 16, and 16 gives 16 instead of 17.
        EXPECT_EQ(calls, std::min(test.timeouts + 1, 16)) << test.timeouts;
        if (test.succeeds)
        {
            // The row size and the bytes the reader put into the capture must arrive in the frame
            // itself, since that is what gets encoded afterwards.
            EXPECT_EQ(frame.cpuRowBytes, 16u);
            EXPECT_EQ(frame.cpuPixels, std::vector<std::uint8_t>(32, 0x5A));
        }
        else
        {
            EXPECT_EQ(result.code, RuntimeCode::Failed);
            EXPECT_EQ(result.message, UiMessage(test.key));
        }
    }
}

TEST(ScreenshotReadback, FramesInMemoryAreReadAgainOnlyForJpeg)
{
    Graphics::GraphicsOutputVideoFrame frame = GpuFrame();
    // The frame already holds pixels in memory, which is what makes a readback unnecessary for
    // formats other than JPEG.
    frame.cpuRowBytes = 16;
    frame.cpuPixels.assign(32, 1);
    int calls = 0;
    const auto read = [&](Output::OutputVideoFrameCapture& capture, std::vector<std::byte>&)
    {
        ++calls;
        EXPECT_EQ(capture.format.colorSpace, 2u) << "JPEG reads back as BT.601";
        // Row size 4 and 12 bytes differ from the 16 and 32 already in the frame, so the checks at
        // the end can tell replaced pixels from kept ones.
        capture.rowBytes = 4;
        capture.pixels.assign(12, std::byte{9});
        return Output::OkOutputResult();
    };
    // The second argument says whether the frame is for a JPEG. With false the reader must not be
    // called at all.
    ASSERT_TRUE(PopulateScreenshotFrameCpuPixels(frame, false, read).Succeeded());
    EXPECT_EQ(calls, 0);
    // The same frame again, now for a JPEG: one read, and its result takes the place of the pixels
    // that were there.
    ASSERT_TRUE(PopulateScreenshotFrameCpuPixels(frame, true, read).Succeeded());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(frame.cpuRowBytes, 4u);
    EXPECT_EQ(frame.cpuPixels.size(), 12u);
}

// A running session whose program, preview and one workspace source show solid colours
// of a render state the test posts itself.
class ScreenshotExport : public ::testing::Test
{
protected:
    // The order matters: the layout and the source must exist before the render state is built,
    // because State uses the ids they were given, and the runtime handle is needed by the tests
    // that go through the exported C functions.
    void SetUp() override
    {
        // The database lies in the fixture's own temporary folder, so no test sees the records or
        // settings of another.
        session_ = std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->GraphicsSession(), nullptr) << Narrow(session_->Outcome().graphicsStartupMessage);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        // The name holds characters that are not allowed in file names, so exports with a
        // generated name must start with A_B_C.
        layout.name = L"A/B:C";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The id is chosen by the session during the setup, so it is read back from the domain
        // state instead of being made up here.
        layoutId_ = Core().AcquireDomainState()->layouts.front().id;
        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Logo", source).Succeeded());
        sourceId_ = source.id;
        // A handle is created in two steps: the token is reserved first and then handed in
        // together with the session.
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);

        session_->GraphicsSession()->UpdateSceneRenderState(State());
        // The posted state is live once a capture of the program shows its colour.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Posting a state does not mean it is drawn yet, so the program is captured every 10
        // milliseconds until it matches its colour to within 1 per channel. A capture without
        // pixels counts as a difference of 256 and keeps the loop waiting. After 30 seconds the
        // loop ends either way.
        while (
            std::chrono::steady_clock::now() < deadline &&
            LargestDifference(CpuCapture(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, Feed(ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM)),
                              Solid(kProgram)) > 1)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        // The fixture gives up its own reference before the runtime is destroyed and drained, so
        // it does not keep the session alive while the drain runs.
        session_.reset();
        // The id is zero when SetUp stopped before the handle was made. Then there is nothing to
        // destroy or drain.
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    // Borrowed from the session and valid until TearDown resets it. In this class `Core::` still
    // names the namespace, because lookup before a double colon ignores functions.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // The three colours differ from each other in each of blue, green and red, and so do the
    // channels within one colour. A wrong feed or swapped channels therefore cannot pass.
    static constexpr std::array<std::uint8_t, 4> kProgram{0x20, 0x40, 0xC0, 0xFF}; // BGRA
    static constexpr std::array<std::uint8_t, 4> kPreview{0xD0, 0x60, 0x10, 0xFF};
    static constexpr std::array<std::uint8_t, 4> kSource{0x30, 0xB0, 0x50, 0xFF};

    static std::wstring Colour(const std::array<std::uint8_t, 4>& bgra)
    {
        // Room for the hash, six hex digits and the terminating null, which is exactly 8. The
        // bytes are stored as BGRA and written in the order red, green, blue, so the program's 20
        // 40 C0 becomes #C04020.
        wchar_t text[8];
        std::swprintf(text, 8, L"#%02X%02X%02X", bgra[2], bgra[1], bgra[0]);
        return text;
    }

    Graphics::SceneRenderSource SolidSource(const std::wstring& id, const std::array<std::uint8_t, 4>& bgra)
    {
        Graphics::SceneRenderSource solid = Builders::Source(id, 12);
        solid.settings = {Builders::Int(L"width", kWidth), Builders::Int(L"height", kHeight),
                          Builders::Text(L"color", Colour(bgra))};
        return solid;
    }

    // Two scenes with one full-size item each: main shows red as the program and next shows blue
    // as the preview. The third source carries the id of the real workspace source and is placed
    // in neither scene, so its colour can be seen through the source feed alone.
    Graphics::SceneRenderState State()
    {
        Graphics::SceneRenderScene program =
            Builders::Scene(L"main", {Builders::PlacedItem(L"a", L"red", 0, 0, 0, kWidth, kHeight)});
        Graphics::SceneRenderScene preview =
            Builders::Scene(L"next", {Builders::PlacedItem(L"b", L"blue", 0, 0, 0, kWidth, kHeight)});
        // The loop goes over pointers so that it changes the two scenes themselves. It has to run
        // before StateWith, whose argument list takes copies of them.
        for (Graphics::SceneRenderScene* scene : {&program, &preview})
        {
            scene->colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
            scene->layoutId = layoutId_;
        }
        Graphics::SceneRenderState state = Builders::StateWith(
            {SolidSource(L"red", kProgram), SolidSource(L"blue", kPreview), SolidSource(sourceId_, kSource)},
            {program, preview});
        state.layoutId = layoutId_;
        // The preview scene is named here and studio mode is switched on, which gives the preview
        // a picture different from the program's.
        state.previewSceneId = L"next";
        state.studioMode = true;
        // The high number keeps the session's own, lower-numbered refreshes from taking the place
        // of this state while a test runs.
        state.generation = kGeneration;
        state.generationSet = true;
        state.canvasWidth = kWidth;
        state.canvasHeight = kHeight;
        state.colorProfile = program.colorProfile;
        return state;
    }

    // The capture a feed of one colour should give: 64 by 36 pixels at 4 bytes, or 9216 bytes, in
    // the same tight layout as CpuCapture returns.
    static std::vector<std::uint8_t> Solid(const std::array<std::uint8_t, 4>& bgra)
    {
        std::vector<std::uint8_t> pixels;
        for (std::uint32_t i = 0; i < kWidth * kHeight; ++i)
        {
            pixels.insert(pixels.end(), bgra.begin(), bgra.end());
        }
        return pixels;
    }

    Graphics::DisplayFeedDescriptor Feed(std::uint32_t kind)
    {
        Graphics::DisplayFeedDescriptor feed;
        feed.kind = kind;
        feed.layoutId = layoutId_;
        // The source id is filled in for a source feed and stays empty for the other kinds.
        if (kind == ORVEX_RUNTIME_DISPLAY_FEED_SOURCE)
        {
            feed.sourceId = sourceId_;
        }
        return feed;
    }

    // The feed's pixels as the session captures them on the CPU, in tight rows.
    std::vector<std::uint8_t> CpuCapture(std::uint32_t displayKind, const Graphics::DisplayFeedDescriptor& feed)
    {
        Graphics::GraphicsOutputFrameRequest request;
        request.displayKind = displayKind;
        request.feed = feed;
        request.width = kWidth;
        request.height = kHeight;
        request.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
        request.cpuReadback = true;
        const Graphics::GraphicsOutputVideoFrame frame = session_->GraphicsSession()->CaptureOutputFrame(request);
        std::vector<std::uint8_t> tight;
        // The rows of a frame may be longer than their pixels, so 256 bytes are copied from each
        // and any padding is dropped. The check on the row size also covers a failed capture: with
        // shorter rows nothing is copied and the result is empty.
        for (std::uint32_t row = 0; row < kHeight && frame.cpuRowBytes >= kWidth * 4; ++row)
        {
            const auto start = frame.cpuPixels.begin() + static_cast<std::ptrdiff_t>(row) * frame.cpuRowBytes;
            tight.insert(tight.end(), start, start + kWidth * 4);
        }
        return tight;
    }

    // Owns the characters that an argument record points to. It must outlive the record and stay
    // unchanged while the record is in use, which is why callers declare it first and pass it in.
    struct Texts
    {
        std::u16string layout;
        std::u16string source;
        std::u16string path;
    };

    // An export record of the feed; `texts` keeps what its views point at.
    OrvexRuntimeGraphicsScreenshotExportArgs Args(std::uint32_t displayKind, std::uint32_t feedKind, Texts& texts,
                                                  const fs::path& path = {})
    {
        // The strings are filled before any pointer to them is taken, as a later assignment could
        // move their storage. Characters are copied one by one without a change of encoding, which
        // suits the ASCII ids and paths used here.
        texts.layout = std::u16string(layoutId_.begin(), layoutId_.end());
        texts.source = std::u16string(sourceId_.begin(), sourceId_.end());
        const std::string narrow = path.string();
        texts.path = std::u16string(narrow.begin(), narrow.end());
        OrvexRuntimeGraphicsScreenshotExportArgs args{};
        // The record and the feed inside it each carry their own size, and the call refuses a
        // record in which either is wrong.
        args.size = sizeof(args);
        args.displayKind = displayKind;
        args.feed.size = sizeof(args.feed);
        args.feed.kind = feedKind;
        // A text view holds its own size, a zero, the characters and their count in 16-bit units.
        // The path further down is passed differently, as a null-terminated string.
        args.feed.layoutId = {sizeof(OrvexRuntimeTextView), 0, texts.layout.data(), texts.layout.size()};
        if (feedKind == ORVEX_RUNTIME_DISPLAY_FEED_SOURCE)
        {
            args.feed.sourceId = {sizeof(OrvexRuntimeTextView), 0, texts.source.data(), texts.source.size()};
        }
        // A null path asks for a generated name in the folder of the setting, while any other path
        // is taken as the file to write.
        args.outputPath = path.empty() ? nullptr : texts.path.c_str();
        args.width = kWidth;
        args.height = kHeight;
        // Skipping the refresh keeps the colours the fixture posted. Tests that want the state
        // rebuilt set this back to 0.
        args.skipRenderStateRefresh = 1;
        return args;
    }

    // The image decoded to BGRA rows by the ffmpeg program; empty when it cannot be.
    std::vector<std::uint8_t> Decode(const fs::path& image)
    {
        // One scratch file serves all decodes. The -y option overwrites it without asking, and
        // reading it at once means a later decode cannot disturb an earlier result.
        const fs::path raw = folder_.Path() / "decoded.bgra";
        // Raw BGRA output has no header, so the file holds width times height times 4 bytes and
        // compares directly with a capture. Input comes from /dev/null so that ffmpeg cannot wait
        // for or swallow the terminal's. The quotes hold as long as a path has no single quote in
        // it.
        const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) + " -hide_banner -loglevel error -y -i '" +
                                    image.string() + "' -f rawvideo -pix_fmt bgra '" + raw.string() + "' < /dev/null";
        if (std::system(command.c_str()) != 0)
        {
            return {};
        }
        const std::string bytes = ReadAll(raw);
        return {bytes.begin(), bytes.end()};
    }

    // "width,height" of the first video stream as ffprobe reads it.
    std::string Probe(const fs::path& image)
    {
        // The probe is taken from the folder of the ffmpeg program. If that is a bare name without
        // a folder, the parent path is empty and the shell finds ffprobe through PATH.
        const fs::path probe = fs::path(ORVEX_TEST_FFMPEG_PROGRAM).parent_path() / "ffprobe";
        const fs::path out = folder_.Path() / "probe.txt";
        const std::string command = probe.string() +
                                    " -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                                    image.string() + "' > '" + out.string() + "' < /dev/null";
        if (std::system(command.c_str()) != 0)
        {
            return {};
        }
        std::string text = ReadAll(out);
        // The CSV line ends in a newline and may have a comma before it. Both are stripped so that
        // the text compares equal to a plain "64,36".
        while (!text.empty() && (text.back() == '\n' || text.back() == ','))
        {
            text.pop_back();
        }
        return text;
    }

    static int LargestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        if (a.size() != b.size() || a.empty())
        {
            // Two bytes differ by at most 255, so 256 cannot come from real pixels. Images of
            // different sizes and empty ones thus fail any tolerance, and a failed capture or
            // decode never passes as equal.
            return 256;
        }
        int largest = 0;
        for (std::size_t at = 0; at < a.size(); ++at)
        {
            largest = std::max(largest, std::abs(int{a[at]} - int{b[at]}));
        }
        return largest;
    }

    // Declared before the session and so destroyed after it, which keeps the database's folder in
    // place while the session still exists.
    Orvex::Tests::TemporaryFolder folder_;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
    std::wstring layoutId_;
    std::wstring sourceId_;
};

TEST_F(ScreenshotExport, ProgramPreviewAndSourceAreSavedAsTheyAreCaptured)
{
    // One way to look at the session. A source has no display kind of its own here and is
    // requested through the projector.
    struct Case
    {
        const char* name;
        std::uint32_t displayKind;
        std::uint32_t feedKind;
        std::array<std::uint8_t, 4> colour;
    };
    const Case cases[] = {
        {"program", ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM, kProgram},
        {"preview", ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW, ORVEX_RUNTIME_DISPLAY_FEED_PREVIEW, kPreview},
        {"source", ORVEX_RUNTIME_DISPLAY_KIND_PROJECTOR, ORVEX_RUNTIME_DISPLAY_FEED_SOURCE, kSource},
    };
    for (const Case& shot : cases)
    {
        const fs::path file = folder_.Path() / (std::string(shot.name) + ".png");
        Texts texts;
        const OrvexRuntimeGraphicsScreenshotExportArgs args = Args(shot.displayKind, shot.feedKind, texts, file);
        const Outcome outcome = Take(orvex_runtime_graphics_export_screenshot(runtime_, &args));
        ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << shot.name << ": " << Narrow(outcome.message);
        const std::vector<std::uint8_t> decoded = Decode(file);
        // The feeds stand still, so a capture taken after the export shows the same picture as the
        // saved file.
        const std::vector<std::uint8_t> captured = CpuCapture(shot.displayKind, Feed(shot.feedKind));
        // The preview display draws its edit frame around the edge; the middle is the feed.
        const std::size_t middle = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
        // Must stop the test on a mismatch, since a failed decode is empty and the reads at the
        // middle would run past its end.
        ASSERT_EQ(decoded.size(), Solid(shot.colour).size()) << shot.name;
        for (std::size_t channel = 0; channel < 4; ++channel)
        {
            EXPECT_NEAR(decoded[middle + channel], shot.colour[channel], 1) << shot.name << " channel " << channel;
        }
        // Compares the whole picture, including the preview's edit frame, which the saved image
        // and the capture must both show.
        EXPECT_LE(LargestDifference(decoded, captured), 1) << shot.name;
    }
    EXPECT_FALSE(HasTemporaryFile(folder_.Path()));
}

TEST_F(ScreenshotExport, EveryFormatCarriesItsSignatureAndTheRequestedSize)
{
    // The magic is kept as a string with its offset because it does not always start the file: a
    // WebP file begins with a RIFF header and has its own mark at byte 8. The TIFF mark ends in a
    // zero byte, so its string is built with an explicit length.
    struct Case
    {
        std::uint32_t format;
        const char* file;
        std::string magic;
        std::size_t magicAt;
    };
    const Case cases[] = {
        {ORVEX_RUNTIME_SCREENSHOT_FORMAT_PNG, "shot.png", "\x89PNG\r\n\x1a\n", 0},
        {ORVEX_RUNTIME_SCREENSHOT_FORMAT_JPEG, "shot.jpg", "\xFF\xD8\xFF", 0},
        {ORVEX_RUNTIME_SCREENSHOT_FORMAT_BMP, "shot.bmp", "BM", 0},
        {ORVEX_RUNTIME_SCREENSHOT_FORMAT_TIFF, "shot.tiff", std::string("II*\0", 4), 0},
        {ORVEX_RUNTIME_SCREENSHOT_FORMAT_WEBP, "shot.webp", "WEBP", 8},
    };
    for (const Case& format : cases)
    {
        const fs::path file = folder_.Path() / format.file;
        Texts texts;
        OrvexRuntimeGraphicsScreenshotExportArgs args =
            Args(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM, texts, file);
        args.format = format.format;
        // A size that differs from the 64 by 36 canvas shows that the requested size reaches the
        // encoder, and not the size of the source picture.
        args.width = 48;
        args.height = 30;
        const Outcome outcome = Take(orvex_runtime_graphics_export_screenshot(runtime_, &args));
        ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << format.file << ": " << Narrow(outcome.message);
        const std::string bytes = ReadAll(file);
        // Guards the substr below, which throws when the offset lies beyond the end of a file that
        // is too short.
        ASSERT_GE(bytes.size(), format.magicAt + format.magic.size()) << format.file;
        EXPECT_EQ(bytes.substr(format.magicAt, format.magic.size()), format.magic) << format.file;
        EXPECT_EQ(Probe(file), "48,30") << format.file;
    }
    // The lossy and converted formats still show the program's colour.
    const std::vector<std::uint8_t> jpeg = Decode(folder_.Path() / "shot.jpg");
    // 5760 bytes, checked first because an empty decode would make the indexing below invalid.
    ASSERT_EQ(jpeg.size(), 48u * 30 * 4);
    for (std::size_t channel = 0; channel < 3; ++channel)
    {
        // Pixel 100 is column 4 of row 2 in a picture 48 wide. JPEG loses some accuracy, hence the
        // tolerance of 6, while the TIFF below must come within 1. Alpha is left out for both.
        EXPECT_NEAR(jpeg[4 * 100 + channel], kProgram[channel], 6) << channel;
    }
    const std::vector<std::uint8_t> tiff = Decode(folder_.Path() / "shot.tiff");
    ASSERT_EQ(tiff.size(), 48u * 30 * 4);
    for (std::size_t channel = 0; channel < 3; ++channel)
    {
        EXPECT_NEAR(tiff[4 * 100 + channel], kProgram[channel], 1) << channel;
    }
}

TEST_F(ScreenshotExport, TheFolderOfTheSettingGetsAGeneratedName)
{
    // The folder is not created here, so the export has to do it.
    const fs::path shots = folder_.Path() / "shots";
    ASSERT_TRUE(Core()
                    .SetSettingValue(L"general.screenshotDestination", Core::SettingValue::Text(shots.wstring()))
                    .Succeeded());
    Texts texts;
    // No path is passed, so the record's output path is null, the first of the two ways to ask for
    // the folder.
    OrvexRuntimeGraphicsScreenshotExportArgs args =
        Args(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM, texts);
    ASSERT_EQ(Take(orvex_runtime_graphics_export_screenshot(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // An empty path is the folder too; the layout's size is the default.
    const std::u16string empty;
    // The second way is a path that points at an empty string. With both sizes zero this export
    // must come out at 1920 by 1080, where the first one asked for 64 by 36.
    args.outputPath = empty.c_str();
    args.width = 0;
    args.height = 0;
    ASSERT_EQ(Take(orvex_runtime_graphics_export_screenshot(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::vector<std::string> names = FileNames(shots);
    ASSERT_EQ(names.size(), 2u);
    // The time in the names is the real one, so the digits are matched by pattern. The optional _1
    // allows for two exports that fall into the same millisecond.
    const std::regex generated(R"(A_B_C_\d{8}_\d{6}_\d{3}(_1)?\.png)");
    std::vector<std::string> sizes;
    for (const std::string& name : names)
    {
        EXPECT_TRUE(std::regex_match(name, generated)) << name;
        sizes.push_back(Probe(shots / name));
    }
    // Sorted as text, where "1920,1080" comes before "64,36", so the check does not depend on
    // which file name sorts first.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::string>{"1920,1080", "64,36"}));
}

TEST_F(ScreenshotExport, TheRenderStateIsRebuiltUnlessTheRequestSkipsIt)
{
    const fs::path file = folder_.Path() / "fresh.png";
    Texts texts;
    OrvexRuntimeGraphicsScreenshotExportArgs args =
        Args(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM, texts, file);
    // A rebuild of the render state raises this number, which makes it a witness that can be read
    // before and after each export.
    const std::uint64_t before = session_->LatestSourceDemandGeneration();
    ASSERT_EQ(Take(orvex_runtime_graphics_export_screenshot(runtime_, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The record from Args skips the refresh, so the first export must leave the number as it was.
    EXPECT_EQ(session_->LatestSourceDemandGeneration(), before);
    args.skipRenderStateRefresh = 0;
    const Outcome rebuilt = Take(orvex_runtime_graphics_export_screenshot(runtime_, &args));
    ASSERT_EQ(rebuilt.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(rebuilt.message);
    EXPECT_GT(session_->LatestSourceDemandGeneration(), before);
    // The second export wrote over the same exact path, so this reads the image made after the
    // rebuild.
    EXPECT_EQ(Probe(file), "64,36");
}

TEST_F(ScreenshotExport, AnEmptySettingSavesIntoThePicturesFolder)
{
    // In this style the child starts the test program again and runs the fixture's SetUp itself,
    // so it has a session with working threads. A plain fork would carry over nothing but the
    // calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The home folder is process-wide: a fresh process gets one of its own.
    EXPECT_EXIT(
        {
            const fs::path home = folder_.Path() / "home";
            fs::create_directories(home);
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_CONFIG_HOME");
            if (!Core().SetSettingValue(L"general.screenshotDestination", Core::SettingValue::Text(L"")).Succeeded())
            {
                // Each step leaves with its own exit code, so a failure shows where it happened: 2
                // for the setting, 3 for the export, 4 for a wrong file in the folder. Leaving
                // through _Exit skips destructors and the fixture's TearDown.
                std::_Exit(2);
            }
            Texts texts;
            const OrvexRuntimeGraphicsScreenshotExportArgs args =
                Args(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM, texts);
            if (Take(orvex_runtime_graphics_export_screenshot(runtime_, &args)).code != ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                // The setting was accepted but the export into the pictures folder of the new home
                // did not succeed.
                std::_Exit(3);
            }
            const std::vector<std::string> names = FileNames(home / "Pictures");
            std::_Exit(
                names.size() == 1 && std::regex_match(names[0], std::regex(R"(A_B_C_\d{8}_\d{6}_\d{3}\.png)")) ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ScreenshotExport, RequestsAreCheckedInOrder)
{
    const std::wstring contract = Plain(L"Graphics screenshot export arguments did not match the native ABI contract.");
    // A null record gets the same answer as one with a wrong size.
    EXPECT_EQ(Take(orvex_runtime_graphics_export_screenshot(runtime_, nullptr)).message, contract);
    // One change to an otherwise valid request, with the status and the text the call must answer
    // with. The change is a function because some cases touch nested fields or more than one
    // field.
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeGraphicsScreenshotExportArgs&)> change;
        std::uint32_t code;
        std::wstring message;
    };
    // Apart from the case that swaps the path, the requests name this usable file, so it must not
    // exist at the end if they are all refused before writing.
    const fs::path file = folder_.Path() / "refused.png";
    // These strings live outside the cases because the records keep bare pointers to them during
    // the call.
    const std::u16string unknown = u"no-such-layout";
    const std::u16string relative = u"relative.png";
    // The sizes come first, then format and flags, then the feed and what it refers to, and last
    // the image size and the file. The size 167 can never be right, as a record holding pointers
    // has an even size.
    const Case cases[] = {
        {"size 167", [](auto& args) { args.size = 167; }, 1, contract},
        {"feed size 0", [](auto& args) { args.feed.size = 0; }, 1, contract},
        {"format 5", [](auto& args) { args.format = 5; }, 1, Keyed(L"screenshot.request.invalid")},
        {"skip 2", [](auto& args) { args.skipRenderStateRefresh = 2; }, 1, Keyed(L"screenshot.request.invalid")},
        {"display kind 0", [](auto& args) { args.displayKind = 0; }, 1,
         Plain(L"Graphics screenshot export arguments did not match the native feed contract.")},
        {"no layout id", [](auto& args) { args.feed.layoutId = {}; }, 1, Keyed(L"screenshot.layout.required")},
        {"a designer feed",
         [](auto& args)
         {
             // Both kinds change together so that display and feed fit each other and the refusal
             // is about designer feeds as such. The case after this one covers a display and a
             // feed that do not match.
             args.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_DESIGNER;
             args.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_DESIGNER_DOCUMENT;
         },
         1,
         Plain(L"Graphics screenshot export supports native Preview, Program, Scene, Source, Multiview and "
               L"Provider Preview feeds.")},
        {"a program on a preview display", [](auto& args) { args.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_PREVIEW; }, 1,
         Keyed(L"native.b53c736521ce18ed")},
        {"an unknown layout",
         [&](auto& args) {
             // The view is replaced whole, so its length belongs to the new text and not to the
             // layout id that Args put there.
             args.feed.layoutId = {sizeof(OrvexRuntimeTextView), 0, unknown.data(), unknown.size()};
         },
         4, Keyed(L"native.39d0161b03c52c22")},
        {"width 16385", [](auto& args) { args.width = 16385; }, 1, Keyed(L"native.032536ba65726e5b")},
        {"a relative file", [&](auto& args) { args.outputPath = relative.c_str(); }, 8,
         Keyed(L"screenshot.file.saveFailed")},
    };
    for (const Case& refused : cases)
    {
        // Fresh for each case, declared before the record so that the texts outlive the pointers
        // into them.
        Texts texts;
        OrvexRuntimeGraphicsScreenshotExportArgs args =
            Args(ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM, ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM, texts, file);
        refused.change(args);
        const Outcome outcome = Take(orvex_runtime_graphics_export_screenshot(runtime_, &args));
        EXPECT_EQ(outcome.code, refused.code) << refused.name;
        EXPECT_EQ(outcome.message, refused.message) << refused.name;
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(HasTemporaryFile(folder_.Path()));
    // Had the relative path been accepted, the file would have landed in the working directory of
    // the test program.
    EXPECT_FALSE(fs::exists("relative.png"));
}

TEST(ScreenshotTexts, EveryKeyHasItsEnglishText)
{
    // Shared by several keys below. Failures that differ inside the program show the user one and
    // the same sentence, so a change of wording has to reach all keys of a group.
    constexpr wchar_t kFormat[] = L"The screenshot could not be saved. Try another image format.";
    constexpr wchar_t kFolder[] = L"Choose an accessible folder for screenshots in General settings.";
    constexpr wchar_t kFrame[] = L"Screenshot could not be created from the selected video frame.";
    constexpr wchar_t kRead[] = L"Graphics screenshot export could not read the video frame.";
    // The other tests compare messages through their keys and would not notice a changed sentence.
    // This table pins the English wording itself.
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"native.ApplicationSession.2d64b4b5d9cb", L"Graphics are unavailable."},
        {L"native.ApplicationSession.6d3941856ab4", L"Graphics are unavailable."},
        {L"native.af93f2935e1e8d34", L"Image export request is invalid."},
        {L"native.871ce2422cebb58e", L"Image could not be saved."},
        {L"native.a972b0614dd85c41", L"Screenshot could not be created."},
        {L"native.196ac886669962e2", kFrame},
        {L"native.ApplicationSession.48786201ebdd", kFrame},
        {L"native.e8ce6395464b54aa", L"Choose a screenshot file."},
        {L"native.cf76dba7bfe2d8b5", L"Choose a file name for the screenshot."},
        {L"native.67168fd44dd6bc41", L"Screenshot folder could not be created."},
        {L"native.7d9a0cbe5aa12a34", L"Screenshot file could not be saved."},
        {L"native.c2d76a3477eebc66", kRead},
        {L"native.ApplicationSession.e07096cd1b96", kRead},
        {L"screenshot.request.invalid", kFormat},
        {L"screenshot.layout.required", L"Choose a layout before taking a screenshot."},
        {L"native.d437cfd9707af3cc", L"Choose an active layout before exporting a screenshot."},
        {L"native.032536ba65726e5b", L"Screenshot size is not valid."},
        {L"screenshot.destination.unavailable", kFolder},
        {L"native.a9ae894cc21525cc", L"Selected screenshot feed could not be shown."},
        {L"screenshot.png.encodeFailed", kFormat},
        {L"screenshot.encoder.unavailable", kFormat},
        {L"screenshot.image.encodeFailed", kFormat},
        {L"screenshot.destination.createFailed", kFolder},
        {L"screenshot.file.saveFailed", kFormat},
    };
    for (const auto& [key, text] : texts)
    {
        // Asks for en-US by name, so the result does not depend on the language of the machine
        // that runs the test.
        EXPECT_EQ(Orvex::Native::Core::Localization::Text(L"en-US", key), text) << Narrow(key);
    }
}

} // namespace
