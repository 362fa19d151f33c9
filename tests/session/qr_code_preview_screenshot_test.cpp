// A QR Code source opened as a provider preview under an id the host chose, saved by
// the screenshot export as a Provider Preview feed: the saved picture reads back as the
// source's text.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/QrCodeReader.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Providers = Orvex::Native::Runtime::Providers;

// Cuts each wide character down to one byte, which is right for ASCII only. It serves the failure
// messages of this test.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The picture as grey values, or empty when it cannot be read.
std::vector<std::uint8_t> ReadGreyPng(const std::filesystem::path& path, std::uint32_t& width, std::uint32_t& height)
{
    png_image png{};
    // libpng's simplified interface wants a zeroed structure with the version set before the first
    // call.
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
    {
        return {};
    }
    // Set between the two read calls, because PNG_IMAGE_SIZE depends on it. Grey takes one byte
    // per pixel, so a picture of 200 by 100 needs 20000 bytes.
    png.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows without gaps. The QR reader gets only width and height, so it
    // relies on that layout.
    if (png_image_finish_read(&png, nullptr, grey.data(), 0, nullptr) == 0)
    {
        return {};
    }
    // Written after a complete read only, so on failure the caller's sizes keep their values.
    width = png.width;
    height = png.height;
    return grey;
}

// Runs the whole way from text to picture and back: open the preview, wait for a frame, export the
// picture and decode it. A decoded text that equals the input shows that the export holds the
// source's own image.
TEST(QrCodePreviewScreenshot, TheSavedProviderPreviewDecodesBackToTheSourcesText)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session = MakeProviderSession(folder, environment);
    ASSERT_NE(session->GraphicsSession(), nullptr) << Narrow(session->Outcome().graphicsStartupMessage);
    ASSERT_NE(session->SourceProviders(), nullptr);
    Core::CoreSession& core = *session->CoreSession();
    Core::CollectionRecord collection;
    collection.name = L"Show";
    Core::LayoutRecord layout;
    layout.name = L"Main";
    // The screenshot feed below names a layout, so the session needs one first. Its id is not set
    // here but read back from the active layout.
    ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    const Core::LayoutRecord* active = Core::FindActiveLayout(*core.AcquireDomainState());
    ASSERT_NE(active, nullptr);
    const std::wstring layoutId = active->id;

    // Zero stands for not found: it stays if no provider carries the key, and the assertion after
    // the loop stops the test.
    std::uint32_t qrType = 0;
    for (const Providers::SourceProviderCatalogEntry& entry : session->SourceProviders()->RegisteredProviders())
    {
        if (entry.providerKey == L"QrCode")
        {
            qrType = entry.sourceTypeValue;
        }
    }
    ASSERT_NE(qrType, 0u);

    // This one id ties the steps together: the frame wait, the screenshot feed and the close all
    // find the source by it.
    const std::wstring previewId = L"host-chosen-qr-preview";
    const std::string text = "https://orvex.example/show?id=42";
    const RuntimeResult opened = session->OpenSourceProviderPreviewSource(
        previewId, L"QrCode", qrType, L"",
        {{L"text", Core::SettingValue::Text(std::wstring(text.begin(), text.end()))}});
    ASSERT_TRUE(opened.Succeeded()) << Narrow(opened.message);

    // The source draws on its own thread: wait for its first frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Looks every 10 milliseconds for at most 20 seconds, so a source that draws nothing ends in a
    // failed test and not in a hang.
    while (!session->GraphicsSession()->HasRecentSourceVideoFrame(previewId, 60'000) &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop also ends at the deadline, so the condition is checked again to tell a frame from a
    // timeout.
    ASSERT_TRUE(session->GraphicsSession()->HasRecentSourceVideoFrame(previewId, 60'000));

    GraphicsScreenshotExportRequest request;
    request.displayKind = 5;
    request.feedRecordSize = 136;
    request.feed.kind = 8;
    // The feed names the layout as well as the preview's id.
    request.feed.layoutId = layoutId;
    request.feed.sourceId = previewId;
    request.outputPath = (folder.Path() / "qr.png").wstring();
    const RuntimeResult saved = session->ExportGraphicsScreenshot(request);
    ASSERT_TRUE(saved.Succeeded()) << Narrow(saved.message);

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Read from the same path the export was given. An unreadable file gives an empty vector,
    // which is caught before the decoder sees it.
    const std::vector<std::uint8_t> grey = ReadGreyPng(folder.Path() / "qr.png", width, height);
    ASSERT_FALSE(grey.empty());
    // The expected text is wrapped in an optional, so a picture without a readable code compares
    // as unequal and fails the check.
    EXPECT_EQ(Orvex::Tests::ReadQrCodeImage(grey, width, height), std::optional<std::string>(text));

    // The preview is closed by the id it was opened with, while the session is still in full
    // operation.
    ASSERT_TRUE(session->CloseSourceProviderPreviewSource(previewId).Succeeded());
    session->BeginDestroy();
}

} // namespace
