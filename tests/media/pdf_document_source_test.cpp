/*
 * Drives the PDF source provider from settings to delivered video frames, and checks its settings
 * rules, render size and catalogue entry. The fixture's provider submits frames to a recording
 * sink, which can be told to refuse some of them. Frames arrive from a worker, so a test calls
 * Show, waits for a frame count and then looks at the last frame. The sink's mutex and condition
 * variable carry that hand-over between the threads. The remaining tests call the draft, size,
 * viewport and validation functions directly, without a sink.
 */
#include "runtime/media/sources/PdfDocumentSource.h"

#include "tests/media/support/ImageFixtures.h"
#include "tests/media/support/MediaTestSupport.h"
#include "tests/media/support/PdfFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media::Sources::PdfDocument;
using namespace Orvex::Tests::Media;
using Runtime::Providers::SourceProviderCreateContext;
using Runtime::Providers::SourceProviderSettings;

// Holds sizes and flags but no pixels, so a recorded frame stays valid after the submitted view is
// gone.
struct Frame
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t presentationFlags = 0;
    std::uint64_t bytes = 0;
    std::uint64_t sequence = 0;
};

// Records every frame; answers with the admissions queued by the test, then 0.
class RecordingSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    // Counts each call, but stores a frame just when the answer is 0. A refused frame therefore
    // raises submissions and leaves frames alone, which lets a test tell retries from deliveries.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& view,
                                                const Core::MediaFrameOrigin*) override
    {
        std::lock_guard lock(mutex);
        ++submissions;
        OrvexRuntimeQueueAdmission answer = 0;
        if (!answers.empty())
        {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer == 0)
        {
            frames.push_back({view.format.width, view.format.height, view.presentationFlags, view.planes[0].byteCount,
                              view.sequenceNumber});
        }
        changed.notify_all();
        return answer;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                                     std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        // A nonzero answer with nothing recorded: a frame sent by this route would never satisfy
        // WaitForFrames.
        return 3;
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                             const Core::MediaFrameOrigin*,
                                                             const Runtime::Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        return 3;
    }

    // Waits for the worker's frames; the deadline only guards against a hang.
    bool WaitForFrames(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // The predicate is checked under the lock before and after each wake-up, so a frame that
        // arrived before the call is not missed, and a refused submission does not end the wait.
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return frames.size() >= count; });
    }
    std::size_t FrameCount()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    Frame Last()
    {
        std::lock_guard lock(mutex);
        // Needs at least one recorded frame, since back() on an empty vector is undefined. Callers
        // wait for a frame first.
        return frames.back();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Frame> frames;
    std::deque<OrvexRuntimeQueueAdmission> answers;
    int submissions = 0;
};

Runtime::Providers::SourceProviderRuntimeRenderContext LayoutOf(std::uint32_t width, std::uint32_t height)
{
    Runtime::Providers::SourceProviderRuntimeRenderContext context;
    context.hasLayout = true;
    context.canvasWidth = width;
    context.canvasHeight = height;
    return context;
}

class PdfSourceFixture : public testing::Test
{
protected:
    // The context takes the address of the fixture's sink. A provider held in a local of the test
    // body is destroyed before the fixture's members, so that pointer stays valid for the
    // provider's whole life.
    std::unique_ptr<PdfProvider> Make(SourceProviderSettings settings)
    {
        SourceProviderCreateContext context;
        context.source.id = L"pdf-source";
        context.source.source_type_value = kPdfDocumentSourceType;
        context.settings = std::move(settings);
        context.renderContext = LayoutOf(1280, 720);
        context.videoSink = &sink;
        return std::make_unique<PdfProvider>(context, services);
    }

    std::wstring Letter(const std::string& name, std::size_t pages = 1)
    {
        const auto path = folder.Path() / name;
        WriteBlankPdf(path, pages);
        return path.wstring();
    }

    ScratchFolder folder;
    PdfServices services;
    RecordingSink sink;
};

// With no path set, Show still submits a frame: 1 by 1, zero bytes and flag 0x20, in place of a
// page picture. Sequence numbers start at 1.
TEST_F(PdfSourceFixture, WithoutAFileItClearsThePicture)
{
    auto provider = Make({});
    const auto descriptor = provider->DescribeSourceProvider();
    EXPECT_EQ(descriptor.sourceTypeValue, 89u);
    EXPECT_EQ(descriptor.capabilities, 1u);
    EXPECT_EQ(descriptor.videoDeliveryFlags, 2u);
    EXPECT_EQ(descriptor.providerKey.length, 11u);
    ASSERT_TRUE(provider->Show().Succeeded());
    ASSERT_TRUE(sink.WaitForFrames(1));
    const Frame frame = sink.Last();
    EXPECT_EQ(frame.width, 1u);
    EXPECT_EQ(frame.height, 1u);
    EXPECT_EQ(frame.presentationFlags, 0x20u);
    EXPECT_EQ(frame.bytes, 0u);
    EXPECT_EQ(frame.sequence, 1u);
    EXPECT_EQ(provider->Health().state, Runtime::Providers::SourceProviderHealthState::Visible);
    ASSERT_TRUE(provider->Destroy().Succeeded());
    EXPECT_EQ(provider->Health().state, Runtime::Providers::SourceProviderHealthState::Closed);
}

TEST_F(PdfSourceFixture, RendersThePageAndRerendersOnlyOnChange)
{
    const std::wstring letter = Letter("letter.pdf", 2);
    SourceProviderSettings settings = {TextProviderSetting(L"filePath", letter)};
    auto provider = Make(settings);
    ASSERT_TRUE(provider->Show().Succeeded());
    ASSERT_TRUE(sink.WaitForFrames(1));
    Frame frame = sink.Last();
    // The page is 612 by 792 points and its longer edge gets the render size of 1920. The width is
    // 1920 x 612 / 792 = 1483.6, rounded to 1484.
    EXPECT_EQ(frame.height, 1920u);
    EXPECT_EQ(frame.width, 1484u);
    EXPECT_EQ(frame.presentationFlags, 0x80000004u);
    EXPECT_EQ(frame.bytes, 1484u * 1920u * 4u);

    // Neither of these two updates may produce a frame. The first changes nothing, and the second
    // has a wider canvas that still gives a render size of 1920.
    ASSERT_TRUE(provider->UpdateSettings(settings, LayoutOf(1280, 720)).Succeeded());
    ASSERT_TRUE(provider->UpdateSettings(settings, LayoutOf(1920, 1080)).Succeeded()); // still 1920
    // Pages count from zero, so 1 is the second page of this two-page file.
    settings.push_back(IntProviderSetting(L"pdfPage", 1));
    ASSERT_TRUE(provider->UpdateSettings(settings, LayoutOf(1920, 1080)).Succeeded());
    ASSERT_TRUE(sink.WaitForFrames(2));
    ASSERT_TRUE(provider->UpdateSettings(settings, LayoutOf(3840, 2160)).Succeeded());
    ASSERT_TRUE(sink.WaitForFrames(3));
    EXPECT_EQ(sink.Last().height, 3840u);
    provider->Stop();
    // One frame each for Show, the page change and the larger canvas. A needless render in the two
    // updates without effect would show up here as a higher count.
    EXPECT_EQ(sink.FrameCount(), 3u);
    EXPECT_EQ(sink.Last().sequence, 3u);
}

TEST_F(PdfSourceFixture, BusySinkIsRetriedAndFailuresAreReported)
{
    // Queued before the provider exists, so the worker cannot submit ahead of them. Two refusals
    // and then the default 0 make three submissions but one recorded frame.
    sink.answers = {ORVEX_RUNTIME_QUEUE_FULL, ORVEX_RUNTIME_QUEUE_FULL};
    auto provider = Make({TextProviderSetting(L"filePath", (folder.Path() / "missing.pdf").wstring())});
    ASSERT_TRUE(provider->Show().Succeeded());
    ASSERT_TRUE(sink.WaitForFrames(1));
    EXPECT_EQ(sink.submissions, 3);
    // A missing file clears the picture just as an unset path does. The difference shows in the
    // health, which turns to Failed with a message key.
    EXPECT_EQ(sink.Last().presentationFlags, 0x20u);
    const auto health = provider->Health();
    EXPECT_EQ(health.state, Runtime::Providers::SourceProviderHealthState::Failed);
    EXPECT_EQ(health.messageKey, L"pdfSource.status.documentUnavailable");
}

TEST(PdfDocumentSourceTest, DraftRenderSizeAndCatalogEntry)
{
    // Reading a draft clamps instead of failing: -5 becomes 0 and 20000 becomes 10000. When a key
    // occurs twice, the last value wins.
    EXPECT_EQ(ReadDraft({IntProviderSetting(L"pdfPage", -5)}).page, 0u);
    EXPECT_EQ(ReadDraft({IntProviderSetting(L"pdfPage", 20000)}).page, 10000u);
    EXPECT_EQ(ReadDraft({TextProviderSetting(L"filePath", L"/a"), TextProviderSetting(L"filePath", L"/b")}).path,
              L"/b");
    // The canvas edge is held between 1920 and 4096: 1280 is raised, 3840 is kept and 8192 is cut.
    EXPECT_EQ(RenderSizeOf(LayoutOf(1280, 720)), 1920u);
    EXPECT_EQ(RenderSizeOf(LayoutOf(3840, 2160)), 3840u);
    EXPECT_EQ(RenderSizeOf(LayoutOf(8192, 100)), 4096u);
    // Nested layouts count too, and the largest edge wins: 2500 from the inner one over 100 from
    // the outer.
    auto layered = LayoutOf(100, 100);
    layered.layoutContexts.push_back(LayoutOf(2500, 100));
    EXPECT_EQ(RenderSizeOf(layered), 2500u);

    const auto entry = PdfProviderFactory().DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"PdfDocument");
    EXPECT_EQ(entry.sourceTypeValue, 89u);
    EXPECT_EQ(entry.capabilities, 1u);
    ASSERT_EQ(entry.defaultSettings.size(), 11u);
    // The defaults are checked by position, so reordering them breaks these lines even if the
    // values stay the same.
    EXPECT_EQ(entry.defaultSettings.front().key, L"filePath");
    EXPECT_EQ(entry.defaultSettings[1].textValue, L"[]");
    EXPECT_EQ(entry.defaultSettings.back().intValue, 300);

    Runtime::Providers::SourceProviderCatalog catalog(false);
    EXPECT_TRUE(RegisterPdfDocumentSourceProvider(catalog).Succeeded());
}

TEST_F(PdfSourceFixture, SettingsChecks)
{
    const std::wstring letter = Letter("three.pdf", 3);
    PdfProviderFactory factory(services);
    // Runs the factory's validation on settings alone; no provider is created and no sink is set.
    const auto check = [&factory](SourceProviderSettings settings) {
        SourceProviderCreateContext context;
        context.settings = std::move(settings);
        return factory.ValidateSettings(context);
    };
    const auto zoom = [](std::int64_t value) { return IntProviderSetting(L"pdfViewZoomPercent", value); };
    EXPECT_EQ(check({zoom(24)}).messageKey, L"pdfSource.status.invalidView");
    EXPECT_EQ(check({zoom(401)}).messageKey, L"pdfSource.status.invalidView");
    EXPECT_TRUE(check({zoom(25)}).Succeeded());
    EXPECT_TRUE(check({zoom(400)}).Succeeded());
    // The value 100 is within range, but it is stored as a double, and the check wants an integer.
    EXPECT_EQ(check({DoubleProviderSetting(L"pdfViewZoomPercent", 100)}).messageKey, L"pdfSource.status.invalidView");
    EXPECT_EQ(check({TextProviderSetting(L"pdfViewMode", L"fit")}).messageKey, L"pdfSource.status.invalidView");
    EXPECT_EQ(check({IntProviderSetting(L"pdfViewScrollY", -1001)}).messageKey, L"pdfSource.status.invalidView");
    // With no file there is no page count to compare with, and a page of 3 is reported as
    // invalidHighlight. With the three-page file below, the same page gives invalidPage, as its
    // last index is 2.
    EXPECT_EQ(check({IntProviderSetting(L"pdfPage", 3)}).messageKey, L"pdfSource.status.invalidHighlight");
    EXPECT_TRUE(check({TextProviderSetting(L"pdfHighlights", L"[]")}).Succeeded());

    EXPECT_EQ(check({TextProviderSetting(L"filePath", letter), IntProviderSetting(L"pdfPage", 3)}).messageKey,
              L"pdfSource.status.invalidPage");
    const std::wstring highlight = L"[{\"id\":\"h\",\"name\":\"n\",\"page\":2,\"kind\":\"area\",\"rects\":[{\"x\":0,"
                                   L"\"y\":0,\"width\":1,\"height\":1}]}]";
    // The focused id must name an entry of the highlight list: "h" is there and passes, "x" is not
    // and fails.
    EXPECT_TRUE(check({TextProviderSetting(L"filePath", letter), TextProviderSetting(L"pdfHighlights", highlight),
                       TextProviderSetting(L"pdfFocusedHighlight", L"h")})
                    .Succeeded());
    EXPECT_EQ(check({TextProviderSetting(L"filePath", letter), TextProviderSetting(L"pdfHighlights", highlight),
                     TextProviderSetting(L"pdfFocusedHighlight", L"x")})
                  .messageKey,
              L"pdfSource.status.invalidHighlight");
    EXPECT_EQ(check({TextProviderSetting(L"filePath", (folder.Path() / "none.pdf").wstring())}).code, 4u);
}

TEST(PdfFocusViewportTest, WholePageAndSmallRectangles)
{
    Highlight whole;
    whole.rects = {{0, 0, 1, 1}};
    const Rect full = FocusViewport(&whole);
    EXPECT_DOUBLE_EQ(full.x, 0);
    EXPECT_DOUBLE_EQ(full.width, 1);
    Highlight corner;
    // The width 0.01 x 1.25 is below the smallest window, so 0.15 is used. Centred on 0.985 it
    // would start at 0.91 and end past the page, so it is pushed back to 0.85. Vertically it would
    // start at -0.07 and is moved to 0.
    corner.rects = {{0.98, 0.0, 0.01, 0.01}};
    const Rect pushed = FocusViewport(&corner);
    EXPECT_DOUBLE_EQ(pushed.width, 0.15);
    EXPECT_DOUBLE_EQ(pushed.x, 0.85);
    EXPECT_DOUBLE_EQ(pushed.y, 0.0);
}

} // namespace
