/*
 * Tests how a PPTX deck becomes one HTML page in the cache, how that page is kept, renewed and
 * deleted, and how a browser source shows it. Deck turns a file and a slide number into provider
 * settings, which go either straight to a document's Configure or through a factory's validation.
 * The fixture gives each test a fresh folder with a staged renderer script and a deck. The last
 * test runs the whole path: a hand-written slide goes through factory, provider and host, and
 * SlideSink measures pixels of the delivered frames to tell whether the slide is visible.
 */
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/EncodingHelpers.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/browser/BrowserProvider.h"
#include "runtime/browser/PresentationDocument.h"
#include "tests/browser/PresentationPackage.h"
#include "tests/browser/StandInPackage.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace
{

namespace Browser = Orvex::Native::Browser;
using Browser::BrowserPagePermissionLevel;
using Browser::BrowserProviderFactory;
using Browser::BrowserResult;
using Browser::BrowserRuntimeConfig;
using Browser::BrowserSourceSettings;
using Browser::BuildPresentationProviderCatalogEntry;
using Browser::PresentationPageAddress;
using namespace Orvex::Native::Runtime::Providers;
using Orvex::Tests::Package;

// The slide number goes in unchecked, so tests can pass 0 or 4 and see the refusal.
SourceProviderSettings Deck(const std::filesystem::path& file, std::int64_t slide)
{
    SourceProviderSetting path;
    path.key = L"filePath";
    path.kind = SourceProviderSettingKind::Path;
    path.textValue = file.wstring();
    SourceProviderSetting index;
    index.key = L"slideIndex";
    index.kind = SourceProviderSettingKind::Int64;
    index.intValue = slide;
    return {path, index};
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts whatever entries the cache folder holds. The folder belongs to the application's data
// root, not to the test's temporary folder, so other pages may already be there and callers
// compare with an earlier count instead of a fixed number.
int PagesInCache()
{
    const std::filesystem::path folder =
        Orvex::Platform::Foundation::ResolveApplicationDataRoot() / "Cache" / "Presentation";
    std::error_code ignored;
    int count = 0;
    // With an error code passed in, a folder that does not exist yet gives the end iterator rather
    // than an exception, so the count is 0.
    for (auto it = std::filesystem::directory_iterator(folder, ignored); it != std::filesystem::directory_iterator();
         ++it)
    {
        ++count;
    }
    return count;
}

// A payload root with a renderer script and a three-slide deck beside it.
class PresentationDocument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.Path() / "payload" / "Presentation");
        std::ofstream(folder.Path() / "payload" / "Presentation" / "presentation.js") << "var OrvexPresentation={};";
        deck = folder.Path() / "talk deck.pptx";
        Package().Write(deck);
    }

    Orvex::Tests::TemporaryFolder folder;
    std::filesystem::path deck;
};

TEST_F(PresentationDocument, WritesOneSelfContainedPageAndMovesBetweenSlidesByItsFragment)
{
    const int before = PagesInCache();
    std::filesystem::path page;
    {
        Browser::PresentationDocument document(folder.Path() / "payload");
        BrowserSourceSettings browser;
        browser.customCss = L"body{}";
        ASSERT_TRUE(document.Configure(Deck(deck, 2), browser).Succeeded());
        page = document.PagePath();
        EXPECT_EQ(page.parent_path().filename(), "Presentation");
        EXPECT_EQ(browser.url, PresentationPageAddress(page, 2));
        EXPECT_TRUE(browser.url.ends_with(L"#2"));
        EXPECT_EQ(browser.width, 1280u);
        EXPECT_EQ(browser.height, 720u);
        EXPECT_TRUE(browser.presentation);
        EXPECT_TRUE(browser.customCss.empty());
        EXPECT_EQ(browser.pagePermissionLevel, BrowserPagePermissionLevel::None);

        const std::string html = ReadAll(page);
        const std::string bytes = ReadAll(deck);
        EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(html.find("connect-src 'none'"), std::string::npos);
        // The expected text is built from the deck's own bytes, so one changed byte would show.
        // Base64 uses no quotes or angle brackets, so the data cannot end the string literal or
        // the script element early.
        EXPECT_NE(html.find("<script>var OrvexPresentation={};</script><script>const deck='" +
                            Orvex::Native::Core::Security::Base64Encode(std::as_bytes(std::span(bytes))) + "'"),
                  std::string::npos);
        EXPECT_TRUE(html.ends_with("</script>"));

        // Another slide of the same file changes only the fragment.
        ASSERT_TRUE(document.Configure(Deck(deck, 3), browser).Succeeded());
        EXPECT_EQ(document.PagePath(), page);
        EXPECT_TRUE(browser.url.ends_with(L"#3"));
        EXPECT_EQ(PagesInCache(), before + 1);

        for (const std::int64_t slide : {0, 4})
        {
            const BrowserResult refused = document.Configure(Deck(deck, slide), browser);
            EXPECT_EQ(refused.messageKey, L"presentation.load.failed.PresentationDocument.Failure") << slide;
        }

        // A rewritten file gets a new page and the old one goes.
        std::filesystem::last_write_time(deck, std::filesystem::last_write_time(deck) + std::chrono::seconds(5));
        // The deck's bytes are unchanged and its modification time is five seconds later, so the
        // time alone is enough to make the page count as stale.
        ASSERT_TRUE(document.Configure(Deck(deck, 1), browser).Succeeded());
        EXPECT_NE(document.PagePath(), page);
        EXPECT_FALSE(std::filesystem::exists(page));
        page = document.PagePath();
        EXPECT_EQ(PagesInCache(), before + 1);
    }
    // The document went out of scope at the brace above, and its page went with it.
    EXPECT_FALSE(std::filesystem::exists(page));
}

TEST_F(PresentationDocument, RefusesWhatCannotBeShownAndKeepsThePreviousPage)
{
    Browser::PresentationDocument document(folder.Path() / "payload");
    BrowserSourceSettings browser;
    ASSERT_TRUE(document.Configure(Deck(deck, 1), browser).Succeeded());
    const std::filesystem::path page = document.PagePath();

    Package many;
    many.slideList = "<p:sldIdLst>";
    // The loop writes its own rId1 to rId1001, so the relationships the package starts with are
    // removed to avoid two entries with one id.
    many.relationships.clear();
    for (int i = 1; i <= 1001; ++i)
    {
        // A slide needs three matching pieces: a list entry, a relationship and a part. For i = 1
        // they are id 256 with rId1, the target slides/s1.xml and the part ppt/slides/s1.xml,
        // because targets are relative to the ppt folder. Slide ids start at 256, the smallest the
        // format allows.
        const std::string id = "rId" + std::to_string(i);
        many.slideList += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"" + id + "\"/>";
        many.relationships += "<Relationship Id=\"" + id +
                              "\" Type=\"http://schemas/officeDocument/2006/relationships/slide\" Target=\"slides/s" +
                              std::to_string(i) + ".xml\"/>";
        many.extra["ppt/slides/s" + std::to_string(i) + ".xml"] = "<p:sld/>";
    }
    many.slideList += "</p:sldIdLst>";
    const std::filesystem::path tooMany = folder.Path() / "many.pptx";
    many.Write(tooMany);
    EXPECT_TRUE(document.Configure(Deck(tooMany, 1), browser).Failed());

    Package narrow;
    narrow.size = R"(<p:sldSz cx="9524" cy="6858000"/>)";
    const std::filesystem::path thin = folder.Path() / "thin.pptx";
    narrow.Write(thin);
    EXPECT_TRUE(document.Configure(Deck(thin, 1), browser).Failed());
    EXPECT_EQ(document.PagePath(), page);
    EXPECT_TRUE(std::filesystem::exists(page));

    // A missing file and a missing renderer are raised, not reported.
    EXPECT_ANY_THROW(document.Configure(Deck(folder.Path() / "gone.pptx", 1), browser));
    Browser::PresentationDocument unstaged(folder.Path() / "nothing-here");
    EXPECT_ANY_THROW(unstaged.Configure(Deck(deck, 1), browser));
    EXPECT_TRUE(unstaged.PagePath().empty());
}

// A space gives %20, é is the two UTF-8 bytes C3 A9 and gives %C3%A9, and + gives %2B, while
// slashes stay. The absolute and the relative path both end up with exactly three slashes after
// "file:", and the slide number follows as the fragment.
TEST_F(PresentationDocument, PageAddressesArePercentEncodedByteByByte)
{
    EXPECT_EQ(PresentationPageAddress("/tmp/a b/caf\u00e9.html", 4), L"file:///tmp/a%20b/caf%C3%A9.html#4");
    EXPECT_EQ(PresentationPageAddress("relative/x+y.html", 1), L"file:///relative/x%2By.html#1");
}

TEST_F(PresentationDocument, TheFactoryChecksTheSlideAgainstTheFile)
{
    BrowserProviderFactory factory(BrowserRuntimeConfig{}, BuildPresentationProviderCatalogEntry(), false);
    SourceProviderCreateContext context;
    context.source.provider_key = L"Presentation";
    context.source.source_type_value = 80;
    const struct
    {
        std::int64_t slide;
        std::wstring key;
    } cases[] = {{1, L""}, {3, L""}, {0, L"presentation.slide.invalid"}, {4, L"presentation.slide.invalid"}};
    for (const auto& c : cases)
    {
        context.settings = Deck(deck, c.slide);
        const SourceProviderResult result = factory.ValidateSettings(context);
        EXPECT_EQ(result.messageKey, c.key) << c.slide;
        EXPECT_EQ(result.Succeeded(), c.key.empty()) << c.slide;
    }
    // Validation turns a missing file into an error result, whereas Configure on a document throws
    // for it.
    context.settings = Deck(folder.Path() / "missing.pptx", 1);
    EXPECT_EQ(factory.ValidateSettings(context).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    const SourceProviderCatalogEntry entry = BuildPresentationProviderCatalogEntry();
    EXPECT_EQ(entry.sourceTypeValue, 80u);
    EXPECT_EQ(entry.capabilities, 0x11u);
    ASSERT_EQ(entry.defaultSettings.size(), 2u);
    EXPECT_EQ(entry.defaultSettings[0].key, L"filePath");
    EXPECT_EQ(entry.defaultSettings[1].intValue, 1);
}

// Reads, from every frame the host delivers, the pixel at the centre of the slide's
// rectangle and the darkest pixel of its text box.
class SlideSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    // CPU frames are answered as invalid and leave the measurements alone, as are the textures of
    // the next method, so ShowsTheSlide can become true only through borrowed GPU frames.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                          std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& view,
                                  const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        const auto surface = Orvex::Platform::Gpu::Surface::FromDescriptor(static_cast<int>(view.resource.handle));
        // The sample positions are fixed for 1280 by 720, so a frame of another size, or one whose
        // descriptor gives no surface, is accepted without being measured.
        if (!surface || view.format.width != 1280 || view.format.height != 720)
        {
            return ORVEX_RUNTIME_QUEUE_ADMITTED;
        }
        const std::uint64_t stride = surface->Properties().bytesPerRow;
        const auto at = [&](std::uint32_t x, std::uint32_t y)
        {
            std::array<std::uint8_t, 4> bgra{};
            std::memcpy(bgra.data(), surface->PlaneData(0) + y * stride + x * 4, 4);
            return bgra;
        };
        int darkest = 255 * 3;
        // The text box covers x 640 to 1280 and y 360 to 720. The scan stays 20 pixels inside it
        // and takes every second pixel both ways, which is 300 by 160 samples and fine enough to
        // hit the strokes of large letters.
        for (std::uint32_t y = 380; y < 700; y += 2)
        {
            for (std::uint32_t x = 660; x < 1260; x += 2)
            {
                const auto p = at(x, y);
                darkest = std::min(darkest, p[0] + p[1] + p[2]);
            }
        }
        std::lock_guard lock(mutex_);
        rectangle_ = at(320, 180);
        textDarkest_ = darkest;
        ++frames_;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    bool ShowsTheSlide() const
    {
        std::lock_guard lock(mutex_);
        // BGRA: a red rectangle, and black text on the white ground of the text box.
        return frames_ > 0 && rectangle_[2] > 200 && rectangle_[1] < 60 && rectangle_[0] < 60 && textDarkest_ < 150;
    }

private:
    mutable std::mutex mutex_;
    std::array<std::uint8_t, 4> rectangle_{};
    int textDarkest_ = 255 * 3;
    int frames_ = 0;
};

TEST_F(PresentationDocument, TheHostShowsTheSlidesRectangleAndText)
{
    Package deckWithShapes;
    deckWithShapes.slideList = R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst>)";
    // In pixels the red rectangle is 6096000 / 9525 = 640 wide and 3429000 / 9525 = 360 high at
    // the top left, so its centre is the (320, 180) that SlideSink samples. The text box starts at
    // (640, 360) with the same size. Moving either shape means changing the sink's coordinates
    // too. The text size of 9600 is in hundredths of a point, so 96 points.
    deckWithShapes.extra["ppt/slides/slide1.xml"] =
        R"(<?xml version="1.0" encoding="UTF-8"?><p:sld xmlns:p="p" xmlns:a="a"><p:cSld>)"
        R"(<p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill></p:bgPr></p:bg><p:spTree>)"
        R"(<p:sp><p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="6096000" cy="3429000"/></a:xfrm>)"
        R"(<a:prstGeom prst="rect"/><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></p:spPr></p:sp>)"
        R"(<p:sp><p:spPr><a:xfrm><a:off x="6096000" y="3429000"/><a:ext cx="6096000" cy="3429000"/></a:xfrm>)"
        R"(</p:spPr><p:txBody><a:p><a:r><a:rPr sz="9600" b="1"><a:solidFill><a:srgbClr val="000000"/></a:solidFill>)"
        R"(</a:rPr><a:t>Hello</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>)";
    const std::filesystem::path shapes = folder.Path() / "shapes.pptx";
    deckWithShapes.Write(shapes);

    // The runtime's own configuration: the host and the renderer staged beside this program.
    BrowserProviderFactory factory(Browser::DefaultBrowserRuntimeConfig(), BuildPresentationProviderCatalogEntry(),
                                   false);
    SourceProviderCreateContext context;
    context.source.id = L"deck-1";
    context.source.provider_key = L"Presentation";
    context.source.source_type_value = 80;
    context.settings = Deck(shapes, 1);
    ASSERT_TRUE(factory.ValidateSettings(context).Succeeded());
    auto source = factory.CreateProvider(context);
    SlideSink sink;
    source->AttachVideoSink(sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    // Frames arrive some time after Activate, so the condition is polled. It looks at the latest
    // measured frame, since each one overwrites the one before.
    EXPECT_TRUE(Orvex::Tests::Eventually([&] { return sink.ShowsTheSlide(); }))
        << std::string(source->Health().statusText.begin(), source->Health().statusText.end());
    SourceProviderPlaybackSnapshot playback;
    ASSERT_TRUE(source->TryGetPlaybackSnapshot(playback));
    EXPECT_EQ(playback.state, kPlaybackReady);
    // The sink was declared after the source and is destroyed first, so the source is ended here
    // while the sink still exists.
    source->Destroy();
}

} // namespace
