// The session's source provider catalog: what start-up registers and marks, how a
// failed registration ends the stage, the catalog's diagnostic sink, when the stage
// is skipped, and that shutdown closes every provider session.

#include "runtime/browser/BrowserProvider.h"
#include "runtime/browser/OBrowserCapture.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/guest/RemoteSourceProvider.h"
#include "runtime/media/capture/camera/CameraSourceProviders.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/ndi/OmtInputSourceSettings.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageSequenceSource.h"
#include "runtime/media/sources/ImageSlideShowSource.h"
#include "runtime/media/sources/PdfDocumentSource.h"
#include "runtime/media/sources/RendererGeneratedSource.h"
#include "runtime/media/sources/rist/RistInputSourceProviders.h"
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"
#include "runtime/media/sources/srt/SrtInputSourceProviders.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "runtime/motionsources/QrCodeSourceProvider.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <regex>

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

using FactoryMaker = std::shared_ptr<Providers::ISourceProviderFactory> (*)();

// A factory that only takes a key away from the real registration never renders.
Motion::Sources::IMotionGraphicsGpuFrameRenderer& UnusedMotionRenderer()
{
    struct Unused final : Motion::Sources::IMotionGraphicsGpuFrameRenderer
    {
        Providers::SourceProviderResult RenderAndSubmitMotionGraphicsFrame(const std::wstring&, const std::wstring&,
                                                                           const std::wstring&,
                                                                           Motion::MotionDesignerRenderSnapshot,
                                                                           Av::IRuntimeVideoSink&, std::uint64_t,
                                                                           std::uint64_t, std::wstring&) override
        {
            return Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"No renderer.");
        }
    };
    static Unused renderer;
    return renderer;
}

// Takes a provider key (and its source type) away from the real registration.
class KeyOnlyFactory final : public Providers::ISourceProviderFactory
{
public:
    KeyOnlyFactory(std::wstring key, std::uint32_t sourceType) : key_(std::move(key)), sourceType_(sourceType) {}
    Providers::SourceProviderCatalogEntry DescribeProvider() const override
    {
        Providers::SourceProviderCatalogEntry entry;
        entry.providerKey = key_;
        entry.displayName = key_;
        entry.sourceTypeName = key_;
        entry.sourceTypeValue = sourceType_;
        entry.capabilities = Providers::kSourceProviderProducesVideo;
        return entry;
    }
    std::unique_ptr<Providers::ISourceProviderInstance> CreateProvider(const Providers::SourceProviderCreateContext&) override
    {
        return nullptr;
    }

private:
    std::wstring key_;
    std::uint32_t sourceType_;
};

// Test-only static registrar: when set, it registers the made factory first, so the
// start-up registration that brings the same provider key is refused.
std::atomic<FactoryMaker> preempting{nullptr};

const Providers::SourceProviderStaticRegistrar preemptingRegistrar(L"session-test-preempt",
                                                                  [](Providers::SourceProviderCatalog& catalog) {
                                                                      if (const FactoryMaker make = preempting.load())
                                                                      {
                                                                          (void)catalog.RegisterProvider(make());
                                                                      }
                                                                  });

class ScopedPreempt
{
public:
    explicit ScopedPreempt(FactoryMaker make) { preempting.store(make); }
    ~ScopedPreempt() { preempting.store(nullptr); }
    ScopedPreempt(const ScopedPreempt&) = delete;
    ScopedPreempt& operator=(const ScopedPreempt&) = delete;
};

std::vector<std::wstring> MarkLabels(CapturingSink& sink)
{
    std::vector<std::wstring> labels;
    const std::wregex shape(LR"(^(.+): (0|[1-9][0-9]*) ms$)");
    for (const RecordedEvent& event : sink.Events(L"Startup timing"))
    {
        std::wsmatch match;
        if (std::regex_match(event.message, match, shape))
        {
            labels.push_back(match[1].str());
        }
    }
    return labels;
}

// The core, graphics and audio areas' marks come first with the default tables, the
// start-up render's last.
const std::vector<std::wstring> kProviderMarks{L"Core and provider discovery", L"Graphics and diagnostic settings",
                                               L"Audio device and resampler",  L"Filter provider initialization",
                                               L"Output, replay, guest and integrations",
                                               L"Motion session creation",     L"Motion template catalog",
                                               L"Motion and transition preview settings",
                                               L"Built-in Motion template verification",
                                               L"Static source providers",
                                               L"Capture, image and playback providers",
                                               L"Network and replay providers",
                                               L"Motion graphics and chat providers",
                                               L"Browser and PTZ providers",
                                               L"Guest and remote providers",
                                               L"Initial collection render state"};

TEST(SessionSourceProviders, StartupRegistersTheMediaImageAndPdfProvidersBetweenTheirMarks)
{
    ScopedCapture capture;
    ApplicationSession session({});
    EXPECT_FALSE(session.Outcome().sourceProvidersStartupFailed);
    EXPECT_TRUE(session.Outcome().sourceProvidersStartupMessage.empty());
    ASSERT_NE(session.SourceProviders(), nullptr);

    std::vector<std::uint32_t> types;
    for (const auto& entry : session.SourceProviders()->RegisteredProviders())
    {
        types.push_back(entry.sourceTypeValue);
    }
    std::sort(types.begin(), types.end());
    // Video, image, camera, display and window capture, audio input and output, text,
    // dynamic text, solid, motion template, Replay Channel, game capture, slideshow, camera
    // grid, platform chat, sequence, NDI input, SRT input, subtitle, Instant Replay, audio, gradient, OMT
    // input, RIST input, the 29 network playback kinds, noise, draw, scene zoom, the device
    // screen, application audio, widget, QR code, dynamic media and PDF document; remote camera,
    // audio and screen (37 to 39); browser (5), PTZ (41) and presentation (80) sources;
    // guest media (16) and the dynamic guest screen (84).
    std::vector<std::uint32_t> expected = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  12, 16, 20, 21, 22, 23, 24,
                                           25, 26, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 45};
    for (std::uint32_t kind = 46; kind <= 74; ++kind)
    {
        expected.push_back(kind);
    }
    // With the integrations session, the live chat source (82); the OBrowser capture (83).
    expected.insert(expected.end(), {75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 87, 88, 89});
    EXPECT_EQ(types, expected);
    EXPECT_EQ(MarkLabels(*capture), kProviderMarks);
}

// Each row's failure keeps its own message, resets the catalog (so no provider is
// left, those registered before included) and still takes the later marks.
TEST(SessionSourceProviders, AFailedRegistrationRecordsItsMessageAndResetsTheCatalog)
{
    struct Case
    {
        FactoryMaker preempt;
        std::wstring message;
    };
    const Case cases[] = {
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Capture::Camera::CameraSourceProviderFactory>(nullptr);
         },
         L"Camera source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::ImageSourceProviderFactory>();
         },
         L"Media source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::Playback::AudioPlaybackSourceProviderFactory>();
         },
         L"Playback source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::ImageSequence::ImageSequenceSourceProviderFactory>();
         },
         L"Image sequence source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::ImageSlideShow::ImageSlideShowSourceProviderFactory>();
         },
         L"Image slideshow source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::Srt::SrtInputSourceProviderFactory>();
         },
         L"SRT source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::Rist::RistInputSourceProviderFactory>();
         },
         L"RIST source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::Ndi::NdiInputSourceProviderFactory>();
         },
         L"NDI source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::Omt::OmtInputSourceProviderFactory>();
         },
         L"Media transport source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Media::Sources::PdfDocument::PdfProviderFactory>();
         },
         L"PDF document source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Guest::RemoteSourceProviderFactory>(Guest::RemoteStreamConnectionConfig{},
                                                                         Guest::RemoteSourceKind::RemoteScreen);
         },
         L"Remote source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Motion::Sources::MotionGraphicsSourceProviderFactory>(
                 Motion::Sources::MotionGraphicsProviderKind::Subtitle, nullptr, nullptr);
         },
         L"Motion graphics source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Motion::Sources::QrCodeSourceProviderFactory>(UnusedMotionRenderer());
         },
         L"QR code source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<KeyOnlyFactory>(L"LiveChatSource", 82);
         },
         L"Live chat source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<KeyOnlyFactory>(L"PlatformChat", 26);
         },
         L"Platform Chat source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Browser::OBrowserCaptureFactory>(
                 std::make_shared<Browser::OBrowserCapture>(std::function<void()>{}));
         },
         L"Browser capture services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<Browser::BrowserProviderFactory>(Browser::BrowserRuntimeConfig{});
         },
         L"Browser source services could not start."},
        {[]() -> std::shared_ptr<Providers::ISourceProviderFactory> {
             return std::make_shared<KeyOnlyFactory>(L"DynamicGuestScreen", 84);
         },
         L"Guest source services could not start."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.message);
        ScopedCapture capture;
        ScopedPreempt preempt(test.preempt);
        ApplicationSession session({});
        EXPECT_TRUE(session.Outcome().sourceProvidersStartupFailed);
        EXPECT_EQ(session.Outcome().sourceProvidersStartupMessage, test.message);
        EXPECT_EQ(session.SourceProviders(), nullptr);
        EXPECT_EQ(MarkLabels(*capture), kProviderMarks);
    }
}

// The browser capture link is made with the capture kind and outlives a later reset of
// the catalog: the built-in browser session still feeds it.
TEST(SessionSourceProviders, TheBrowserCaptureLinkOutlivesACatalogReset)
{
    {
        ApplicationSession session({});
        ASSERT_NE(session.OBrowserCaptureLink(), nullptr);
        ASSERT_NE(session.SourceProviders(), nullptr);
        const auto entries = session.SourceProviders()->RegisteredProviders();
        const auto capture = std::find_if(entries.begin(), entries.end(), [](const auto& entry)
                                          { return entry.providerKey == L"OBrowserCapture"; });
        ASSERT_NE(capture, entries.end());
        EXPECT_EQ(capture->sourceTypeValue, 83u);
    }
    ScopedCapture capture;
    ScopedPreempt preempt([]() -> std::shared_ptr<Providers::ISourceProviderFactory>
                          { return std::make_shared<Browser::BrowserProviderFactory>(Browser::BrowserRuntimeConfig{}); });
    ApplicationSession session({});
    EXPECT_EQ(session.SourceProviders(), nullptr);
    EXPECT_NE(session.OBrowserCaptureLink(), nullptr);
}

// A runtime over a fresh workspace database lists the four motion graphics kinds and
// the QR code and platform chat kinds; without an integrations session there is no
// chat feed, so the live chat kind is left out.
TEST(SessionSourceProviders, TheMotionGraphicsKindsAreRegistered)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    const std::unique_ptr<ApplicationSession> session = MakeProviderSession(folder, environment);
    ASSERT_NE(session->SourceProviders(), nullptr);
    std::vector<std::wstring> keys;
    for (const auto& entry : session->SourceProviders()->RegisteredProviders())
    {
        if (entry.sourceTypeValue == 20 || entry.sourceTypeValue == 25 || entry.sourceTypeValue == 34 ||
            entry.sourceTypeValue == 87 || entry.sourceTypeValue == 88 || entry.sourceTypeValue == 26 ||
            entry.sourceTypeValue == 82)
        {
            keys.push_back(entry.providerKey);
        }
    }
    // The catalog lists its providers by key.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"DynamicCameraGrid", L"MotionTemplate", L"PlatformChat", L"QrCode",
                                               L"Subtitle", L"Widget"}));
}

// Without a motion session the motion graphics kinds cannot run: the stage records
// their failure and keeps no catalog.
TEST(SessionSourceProviders, WithoutAMotionSessionTheMotionGraphicsRowFails)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    const std::unique_ptr<ApplicationSession> session = MakeProviderSession(folder, environment, false);
    EXPECT_TRUE(session->Outcome().sourceProvidersStartupFailed);
    EXPECT_EQ(session->Outcome().sourceProvidersStartupMessage, L"Motion graphics source services could not start.");
    EXPECT_EQ(session->SourceProviders(), nullptr);
}

TEST(SessionSourceProviders, TheStageIsSkippedAfterAnEarlierAreaFailed)
{
    const StartupArea earlier[] = {StartupArea::Core,   StartupArea::Graphics, StartupArea::Audio,       StartupArea::Output,
                                   StartupArea::Replay, StartupArea::Guest,    StartupArea::Integrations};
    for (const StartupArea area : earlier)
    {
        SCOPED_TRACE(static_cast<std::uint32_t>(area));
        ScopedCapture capture;
        ApplicationSessionTables tables = DefaultApplicationSessionTables();
        StartupStage failing;
        failing.order = 5;
        failing.run = [area](StartupContext& context) { context.Fail(area, L"Area could not start."); };
        tables.startup.push_back(failing);
        ApplicationSession session({}, std::move(tables));
        EXPECT_EQ(session.SourceProviders(), nullptr);
        EXPECT_FALSE(session.Outcome().sourceProvidersStartupFailed);
        // The audio graph's marks are taken only when it started, which needs the core
        // and the graphics areas.
        std::vector<std::wstring> marks{L"Core and provider discovery", L"Graphics and diagnostic settings"};
        if (area != StartupArea::Core && area != StartupArea::Graphics)
        {
            marks.insert(marks.end(), {L"Audio device and resampler", L"Filter provider initialization"});
        }
        marks.insert(marks.end(), {L"Output, replay, guest and integrations", L"Guest and remote providers",
                                   L"Initial collection render state"});
        EXPECT_EQ(MarkLabels(*capture), marks);
    }
}

// Provider diagnostics reach the session's diagnostic events; shutdown closes every
// open provider session and leaves the session without a catalog.
TEST(SessionSourceProviders, ProviderDiagnosticsAreLoggedAndShutdownClosesEverySession)
{
    ScopedCapture capture;
    ApplicationSession session({});
    Providers::SourceProviderCatalog* catalog = session.SourceProviders();
    ASSERT_NE(catalog, nullptr);

    Core::SourceDefinitionRecord source;
    source.id = L"solid-1";
    source.provider_key = L"Solid";
    source.source_type_value = 12;
    Providers::SourceProviderSessionSnapshot snapshot;
    ASSERT_TRUE(catalog->CreateSession(source, {}, nullptr, nullptr, snapshot).Succeeded());
    ASSERT_TRUE(catalog->ActivateSession(L"solid-1", Providers::kSourceProviderLiveView).Succeeded());
    const std::shared_ptr<Providers::SourceProviderSession> open = catalog->FindSession(L"solid-1");
    ASSERT_NE(open, nullptr);

    session.BeginDestroy();
    EXPECT_EQ(session.SourceProviders(), nullptr);
    EXPECT_EQ(open->Snapshot().state, Providers::SourceProviderSessionState::Closed);
    EXPECT_EQ(open->Snapshot().liveViewCount, 0u);

    // The catalog drains what its providers queued before it is destroyed.
    const auto events = capture->Events(L"SourceProvider");
    const auto requested = std::find_if(events.begin(), events.end(), [](const RecordedEvent& event) {
        return event.message == L"source=solid-1 provider=Solid provider-requested";
    });
    ASSERT_NE(requested, events.end());
    EXPECT_EQ(requested->level, Ops::DiagnosticLogLevel::Info);
}

} // namespace
