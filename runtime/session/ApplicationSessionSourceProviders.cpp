// The session's source provider catalog: its start-up stage (creation, the wiring
// of its sink and GPU context, the provider registrations in their fixed order with
// the timing marks between the groups) and its rows; the shutdown and reset is with the
// source bindings.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionGuestSupport.h"
#include "runtime/session/ApplicationSourceProviderSecretResolver.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/StateFeedback.h"
#include "runtime/session/transitions/ApplicationSourceProviderTransitionPresetSource.h"

#include "runtime/av/GpuContextLease.h"
#include "runtime/browser/BrowserProvider.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSourceProvider.h"
#include "runtime/guest/RemoteSourceProvider.h"
#include "runtime/media/capture/CaptureProviderFactories.h"
#include "runtime/media/capture/camera/CameraSourceProviders.h"
#include "runtime/media/ndi/NdiInputSourceSettings.h"
#include "runtime/media/ndi/OmtInputSourceSettings.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageSequenceSource.h"
#include "runtime/media/sources/ImageSlideShowSource.h"
#include "runtime/media/sources/PdfDocumentSource.h"
#include "runtime/media/sources/RendererGeneratedSource.h"
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"
#include "runtime/media/sources/rist/RistInputSourceProviders.h"
#include "runtime/media/sources/srt/SrtInputSourceProviders.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/motionsources/LiveChatSourceProvider.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "runtime/motionsources/PlatformChatSourceProvider.h"
#include "runtime/motionsources/QrCodeSourceProvider.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/replay/ReplaySourceProvider.h"


namespace Orvex::Native::Runtime
{

namespace
{

// Builds the session's source provider catalog as one start-up stage and takes it down again
// through the shutdown table. The stage creates the catalog, attaches its callbacks, then
// registers the provider groups one after another. The catalog pointer is the shared state that
// carries failure: a failed step records its message and resets the catalog, and later
// registrations test the pointer before they touch it, so they fall through while the timing marks
// still run. The two other orders put the transition workers (13) ahead of the catalog (20) in
// shutdown.
constexpr std::uint32_t kSourceProviderStartupOrder = 19;
constexpr std::uint32_t kSourceProviderShutdownOrder = 20;
constexpr std::uint32_t kTransitionWorkersSecondStopOrder = 13;

using Registration = Providers::SourceProviderResult (*)(Providers::SourceProviderCatalog&);

// Registers the remote providers with a config of their own. It stands apart from the registrar
// pointers used for other groups because it needs the payload root and the graphics session, which
// a plain function pointer cannot carry. The graphics pointer may be null, as the caller passes on
// whatever the session holds.
Providers::SourceProviderResult RegisterRemoteSources(Providers::SourceProviderCatalog& catalog,
                                                      const std::filesystem::path& payloadRoot,
                                                      Graphics::GraphicsSession* graphics)
{
    Guest::RemoteStreamConnectionConfig config;
    config.payloadRoot = payloadRoot;
    config.hardwareVideo = SharedGuestCodecCallbacks(payloadRoot, graphics);
    return Guest::RegisterRemoteSourceProviders(catalog, config);
}

// The live chat source's feed: the integrations session's, when there is one.
Motion::Sources::LiveChatFeedCallback LiveChatFeedReader(ApplicationSession& session)
{
    // The session is captured by reference, so it must outlive the callback. The integrations
    // session is looked up on each call rather than kept, so a read made without one finds null
    // and returns false.
    return [&session](std::uint64_t knownRevision, const Motion::Sources::LiveChatSourceSettings& settings,
                      std::uint32_t limit, std::uint64_t& revision,
                      std::vector<Integrations::PlatformChatMessageSnapshot>& messages)
    {
        const Integrations::IntegrationsSession* integrations = session.IntegrationsSession();
        return integrations != nullptr &&
               integrations->CopyLiveChatFeedIfChanged(knownRevision, settings.filter, limit, revision, messages);
    };
}

// Prepares the template catalog for a template not found yet: the designer surface's
// format, then the template authoring settings when the document has none.
Motion::Sources::LiveChatCatalogPreparationCallback LiveChatSettingsRefresher(ApplicationSession& session)
{
    return [&session]
    {
        session.RefreshMotionDesignerSurfaceRenderSettings();
        // Only this second step decides the result; its code is carried over by number and its
        // message goes along.
        const RuntimeResult applied = session.ApplyMotionTemplateAuthoringRenderSettingsIfMissing();
        Providers::SourceProviderResult result;
        result.code = static_cast<OrvexRuntimeStatusCode>(applied.code);
        result.message = applied.message;
        return result;
    };
}

} // namespace

// Runs the whole stage. A failed registration does not leave the method: it is noted in the
// context, the catalog is reset, and control runs on to the end with the later registrations
// skipped by their null test. A new registration must keep that test, or it would dereference a
// catalog that an earlier failure has freed.
void ApplicationSession::StartSourceProviders(StartupContext& context)
{
    // The catalog lives in the member from the start because the failure path resets it there. The
    // local reference below is good only until the first registration that can fail.
    sourceProviderCatalog = std::make_unique<Providers::SourceProviderCatalog>();
    Providers::SourceProviderCatalog& catalog = *sourceProviderCatalog;
    catalog.SetDiagnosticSink([](const std::wstring& text) {
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Info, L"SourceProvider", text);
    });
    // Providers reveal the protected secrets their settings name (an SRT passphrase,
    // for instance) through the core session, which starts before this stage.
    if (coreSession)
    {
        // The catalog gets raw pointers to the resolver and the preset source, while the session's
        // members own them. Both must stay alive for as long as the catalog can still call them.
        sourceProviderSecretResolver = std::make_shared<ApplicationSourceProviderSecretResolver>(coreSession.get());
        catalog.SetSecretResolver(sourceProviderSecretResolver.get());
        sourceProviderTransitionPresets =
            std::make_shared<ApplicationSourceProviderTransitionPresetSource>(coreSession.get());
        catalog.SetTransitionPresetSource(sourceProviderTransitionPresets.get());
    }
    // The graphics session starts before this stage and is freed after the catalog's
    // shutdown; without one providers get an empty lease and draw on the CPU.
    catalog.SetGpuContextProvider([graphics = graphicsSession.get()] {
        return graphics != nullptr ? graphics->AcquireNativeGpuContext() : Core::GpuContextLease{};
    });

    // Every source session reports its playback state to the host's state feedback and
    // the trigger rules watching the source.
    catalog.SetPlaybackObserverFactory([observer = committedStateObserver](const std::wstring& sourceId)
                                       { return MakeSourcePlaybackObserver(observer, sourceId); });

    Providers::ApplyStaticSourceProviderRegistrars(catalog);
    context.Mark(L"Static source providers");

    // The first failure ends the stage: its message is the one kept, and the reset
    // catalog leaves nothing for the later rows to register into.
    const auto registerProviders = [this, &context](Registration registration, const wchar_t* failureMessage) {
        // Null means an earlier group failed. If the camera group fails, for instance, the eleven
        // later calls through this lambda return here at once and add no second message.
        if (!sourceProviderCatalog || registration(*sourceProviderCatalog).Succeeded())
        {
            return;
        }
        context.Fail(StartupArea::SourceProviders, failureMessage);
        ShutdownAndResetSourceProviderCatalog();
    };
    registerProviders(&Media::Capture::RegisterBaseCaptureProviders, L"Capture source services could not start.");
    // The camera registrar also takes a warning callback, so a lambda wraps it. The wrapper must
    // capture nothing, since only a captureless lambda converts to the Registration function
    // pointer.
    registerProviders(
        [](Providers::SourceProviderCatalog& target) {
            return Media::Capture::Camera::RegisterCameraSourceProviders(target, [](const wchar_t* text) {
                Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Warning, L"Camera",
                                                             text != nullptr ? text : L"");
            });
        },
        L"Camera source services could not start.");
    registerProviders(&Media::Sources::RegisterBasicSourceProviders, L"Media source services could not start.");
    registerProviders(&Media::Capture::Game::RegisterGameCaptureSourceProviders,
                      L"Game capture source services could not start.");
    registerProviders(&Media::Sources::Playback::RegisterPlaybackSourceProviders,
                      L"Playback source services could not start.");
    registerProviders(&Media::Sources::ImageSequence::RegisterImageSequenceSourceProviders,
                      L"Image sequence source services could not start.");
    registerProviders(&Media::Sources::ImageSlideShow::RegisterImageSlideShowSourceProviders,
                      L"Image slideshow source services could not start.");
    // The marks are set after a failure too, so the timing has the same groups either way.
    context.Mark(L"Capture, image and playback providers");
    registerProviders(&Media::Sources::Srt::RegisterSrtInputSourceProviders, L"SRT source services could not start.");
    registerProviders(&Media::Sources::Rist::RegisterRistInputSourceProviders, L"RIST source services could not start.");
    registerProviders(&Media::Sources::Ndi::RegisterNdiInputSourceProviders, L"NDI source services could not start.");
    registerProviders(&Media::Sources::Omt::RegisterOmtInputSourceProviders,
                      L"Media transport source services could not start.");
    registerProviders(&Media::Sources::PdfDocument::RegisterPdfDocumentSourceProvider,
                      L"PDF document source services could not start.");
    registerProviders(&Replay::Source::RegisterReplaySourceProvider, L"Replay source services could not start.");
    // Remote sources need more arguments than a Registration can pass, so the lambda's test,
    // message and reset are spelled out here in the same order.
    if (sourceProviderCatalog &&
        RegisterRemoteSources(*sourceProviderCatalog, payloadRoot, graphicsSession.get()).Failed())
    {
        context.Fail(StartupArea::SourceProviders, L"Remote source services could not start.");
        ShutdownAndResetSourceProviderCatalog();
    }
    context.Mark(L"Network and replay providers");

    // The motion graphics sources draw through the graphics session and read their
    // templates from the motion session; without both they cannot run at all.
    if (sourceProviderCatalog)
    {
        constexpr const wchar_t* kMotionGraphicsFailure = L"Motion graphics source services could not start.";
        if (motionSession && graphicsSession)
        {
            // The renderer is built on the graphics session, and the providers below are given a
            // reference to the renderer. The session's shared pointer owns it, so on a failure in
            // this block the catalog goes first and the renderer after it.
            motionGraphicsFrameRenderer = std::make_shared<MotionGraphicsGpuFrameRenderer>(*graphicsSession);
            if (Motion::Sources::RegisterMotionGraphicsSourceProviders(*sourceProviderCatalog, *motionSession,
                                                                       *motionGraphicsFrameRenderer)
                    .Failed())
            {
                context.Fail(StartupArea::SourceProviders, kMotionGraphicsFailure);
                ShutdownAndResetSourceProviderCatalog();
                motionGraphicsFrameRenderer.reset();
            }
            // The catalog is tested before the renderer is dereferenced, and that order matters: a
            // failure above has reset both, and the test on the left keeps the null renderer from
            // being used. The chat registrations below rely on the same order.
            if (sourceProviderCatalog &&
                Motion::Sources::RegisterQrCodeSourceProvider(*sourceProviderCatalog, *motionGraphicsFrameRenderer)
                    .Failed())
            {
                context.Fail(StartupArea::SourceProviders, L"QR code source services could not start.");
                ShutdownAndResetSourceProviderCatalog();
                motionGraphicsFrameRenderer.reset();
            }
            // Without an integrations session there is no chat to show: no failure.
            if (sourceProviderCatalog && integrationsSession &&
                Motion::Sources::RegisterLiveChatSourceProvider(*sourceProviderCatalog, *motionSession,
                                                                *motionGraphicsFrameRenderer, LiveChatFeedReader(*this),
                                                                payloadRoot, LiveChatSettingsRefresher(*this))
                    .Failed())
            {
                context.Fail(StartupArea::SourceProviders, L"Live chat source services could not start.");
                ShutdownAndResetSourceProviderCatalog();
                motionGraphicsFrameRenderer.reset();
            }
            // Unlike the live chat above, this source is registered with or without an
            // integrations session.
            if (sourceProviderCatalog &&
                Motion::Sources::RegisterPlatformChatSourceProvider(*sourceProviderCatalog, *motionSession,
                                                                    *motionGraphicsFrameRenderer)
                    .Failed())
            {
                context.Fail(StartupArea::SourceProviders, L"Platform Chat source services could not start.");
                ShutdownAndResetSourceProviderCatalog();
                motionGraphicsFrameRenderer.reset();
            }
        }
        else
        {
            context.Fail(StartupArea::SourceProviders, kMotionGraphicsFailure);
            ShutdownAndResetSourceProviderCatalog();
        }
    }
    context.Mark(L"Motion graphics and chat providers");

    // Browser sources share one cookie store with the built-in browser unless the user
    // turned that off; the preference must read as a Boolean.
    Browser::BrowserRuntimeConfig browserConfig = Browser::DefaultBrowserRuntimeConfig();
    bool shareCookies = true;
    // A missing core session counts as a failed read, and the left-to-right test keeps its null
    // pointer from being dereferenced. With the catalog already gone the setting is not read at
    // all, so no second failure is recorded.
    if (sourceProviderCatalog &&
        (!coreSession || ReadCoreBooleanSetting(*coreSession, L"browser.shareCookiesWithOBrowser", shareCookies).Failed()))
    {
        context.Fail(StartupArea::SourceProviders, L"Browser preferences could not be loaded.");
        ShutdownAndResetSourceProviderCatalog();
    }
    browserConfig.shareCookies = shareCookies;
    if (sourceProviderCatalog && RegisterOBrowserCaptureSource().Failed())
    {
        context.Fail(StartupArea::SourceProviders, L"Browser capture services could not start.");
        ShutdownAndResetSourceProviderCatalog();
    }
    if (sourceProviderCatalog && Browser::RegisterBrowserProvider(*sourceProviderCatalog, browserConfig).Failed())
    {
        context.Fail(StartupArea::SourceProviders, L"Browser source services could not start.");
        ShutdownAndResetSourceProviderCatalog();
    }
    context.Mark(L"Browser and PTZ providers");
    // Having no guest session is not a failure: the guest providers are left out and the catalog
    // stays. This is the last registration, so a catalog that survives it has been through every
    // group.
    if (sourceProviderCatalog && guestSession &&
        Guest::RegisterGuestSourceProviders(*sourceProviderCatalog, *guestSession).Failed())
    {
        context.Fail(StartupArea::SourceProviders, L"Guest source services could not start.");
        ShutdownAndResetSourceProviderCatalog();
    }
}

void AppendSourceProviderSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kSourceProviderStartupOrder;
    stage.name = L"Source provider catalog and registrations";
    // An area in this list may still have left the session without its object, which is why the
    // stage tests the core, graphics, guest and integrations pointers itself.
    stage.requiredAreas = {StartupArea::Core,   StartupArea::Graphics, StartupArea::Audio,       StartupArea::Output,
                           StartupArea::Replay, StartupArea::Guest,    StartupArea::Integrations};
    stage.area = StartupArea::SourceProviders;
    // This policy and the message below are for an exception that leaves the run function.
    // Failures the stage notices itself go through the context with their own texts.
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = L"Source providers could not start.";
    stage.run = [](StartupContext& context) { context.Session().StartSourceProviders(context); };
    // The shutdown row below calls the same method, so that method has to cope with a catalog
    // already taken down, as after a failed registration.
    stage.reset = [](ApplicationSession& session) { session.ShutdownAndResetSourceProviderCatalog(); };
    tables.startup.push_back(std::move(stage));

    ShutdownStep shutdown;
    shutdown.order = kSourceProviderShutdownOrder;
    shutdown.name = L"Source provider catalog";
    shutdown.phase = ShutdownPhase::AfterDrain;
    shutdown.run = [](ApplicationSession& session) { session.ShutdownAndResetSourceProviderCatalog(); };
    tables.shutdown.push_back(std::move(shutdown));

    // A transition or page preview started while the outputs were stopping is stopped
    // before the sources it plays go.
    ShutdownStep workers;
    // The order value, not the place in this function, sets when the row runs: it is pushed last,
    // yet its 13 must come before the catalog's 20.
    workers.order = kTransitionWorkersSecondStopOrder;
    workers.name = L"Transition workers";
    workers.phase = ShutdownPhase::AfterDrain;
    workers.run = [](ApplicationSession& session)
    {
        session.StopBrowserTransitionPreviewWorker();
        session.StopTransitionCompletionWorker();
    };
    tables.shutdown.push_back(std::move(workers));
}

} // namespace Orvex::Native::Runtime
