// The session's audio graph: its start-up stage (the FFmpeg resampler, the graph at
// its default format, the filter provider modules, the saved bus filter chains, the
// graphics session's audio frame providers), the workspace's audio filter chains handed
// to the running graph, and its stop at shutdown.

#include "runtime/session/ApplicationSession.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/filters/AudioFilterDedicatedOutput.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegAudioResampler.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/providers/AudioFilterChainBuilder.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/StateFactPump.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/DedicatedNdiAudioOutput.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/RendererMeterFrame.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kAudioStartupOrder = 11;
constexpr std::uint32_t kAudioShutdownOrder = 27;

// Leaves StartAudioGraph as an exception, which its startup row handles under the Record policy. A
// failed restore of definitions takes the other way out: it is recorded there and the method
// returns normally.
[[noreturn]] void ThrowComponentsUnavailable()
{
    throw Audio::AudioException("Audio processing components are unavailable.", Audio::AudioErrorCode::Unavailable);
}

// The renderer's meters from the graph's latest meter frame, read into storage of
// the provider's own so that the render thread allocates once.
class MeterFrameReader
{
public:
    explicit MeterFrameReader(Audio::AudioGraphSession* graph) : graph_(graph) {}

    bool operator()(Graphics::SceneRenderAudioMeterFrame& meters)
    {
        // On false the caller's meters are left untouched, because conversion runs only after a
        // frame has been read.
        if (graph_ == nullptr || !graph_->TryReadMeterFrame(*frame_))
        {
            return false;
        }
        ConvertRendererMeterFrame(*frame_, meters);
        return true;
    }

private:
    // Not owned. ResetAudioGraph clears the providers that hold this pointer before it destroys
    // the graph, and that order must stay.
    Audio::AudioGraphSession* graph_;
    // Shared so that the reader can be copied: copies fill the same frame, so two of them must not
    // be called at once.
    std::shared_ptr<Audio::AudioMeterFrameSnapshot> frame_ = std::make_shared<Audio::AudioMeterFrameSnapshot>();
};

// The nine buses' chains as the committed workspace holds them, master first. A
// failure leaves the buses handed over before it with their new chains.
void RestoreAudioBusFilters(Core::CoreSession* core, Audio::AudioGraphSession& graph)
{
    if (core == nullptr)
    {
        // With no core or no published state there is nothing to restore, and the chains of the
        // running graph stay as they are.
        return;
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (!domain)
    {
        return;
    }
    try
    {
        // Bus numbers match TryMapAudioBusText: 0 is the master and 1 to 8 are A to H.
        for (Audio::AudioBusId bus = 0; bus < Audio::kAudioBusCount; ++bus)
        {
            // A bus's nodes carry the text the host named it by ("0", "Master", "Bus A"):
            // the first node naming this bus gives the owner id its chain is built for.
            std::wstring owner = std::to_wstring(bus);
            // Node text that names no bus maps to nullopt, which compares unequal to every bus
            // number, so such nodes are passed over.
            const auto named = std::find_if(domain->filter_nodes.begin(), domain->filter_nodes.end(),
                                            [bus](const Core::FilterNodeRecord& node) {
                                                return node.owner_kind == Core::FilterNodeOwnerKinds::AudioMix &&
                                                       TryMapAudioBusText(node.owner_id) == bus;
                                            });
            if (named != domain->filter_nodes.end())
            {
                owner = named->owner_id;
            }
            // Runs for a bus without nodes too. Bus 3, for example, is then built for the owner id
            // "3".
            graph.ConfigureBusFilters(bus, BuildAudioFilterChain(*domain, Core::FilterNodeOwnerKinds::AudioMix, owner));
        }
    }
    catch (const Audio::AudioException&)
    {
        // Passed on unchanged so that StartAudioGraph can turn its own error code into the result.
        // Other standard exceptions become InternalFailure below.
        throw;
    }
    catch (const std::exception&)
    {
        const std::wstring text = UiMessage(L"native.aae9c3fd8ae22b4c");
        throw Audio::AudioException(std::string(text.begin(), text.end()), Audio::AudioErrorCode::InternalFailure);
    }
}

} // namespace

// Turns the text a host uses for a bus into its number, or nullopt when it names none. "Bus B"
// becomes the key "busb", whose last letter gives 'b' - 'a' + 1 = 2; "B" and "2" give 2 as well,
// and "Master" gives 0. "Bus 2" is refused, since a letter from a to h must follow "bus".
std::optional<std::uint32_t> TryMapAudioBusText(std::wstring_view text)
{
    std::wstring key;
    for (const wchar_t c : Core::Text::TrimWideSpace(text))
    {
        // Separators are dropped wherever they stand, so "Bus A", "bus-a" and "BUS_A" all become
        // "busa".
        if (c != L' ' && c != L'-' && c != L'_')
        {
            key.push_back(Core::Text::AsciiLower(c));
        }
    }
    if (key == L"master" || key == L"busmaster" || key == L"0")
    {
        return 0u;
    }
    const auto letter = [](wchar_t c) { return c >= L'a' && c <= L'h'; };
    if (key.size() == 1 && key[0] >= L'1' && key[0] <= L'8')
    {
        return static_cast<std::uint32_t>(key[0] - L'0');
    }
    if (key.size() == 1 && letter(key[0]))
    {
        return static_cast<std::uint32_t>(key[0] - L'a') + 1u;
    }
    if (key.size() == 4 && key.starts_with(L"bus") && letter(key[3]))
    {
        return static_cast<std::uint32_t>(key[3] - L'a') + 1u;
    }
    return std::nullopt;
}

// Takes effect only if called before StartAudioGraph, which copies the member into the graph's
// configuration and creates a default factory when none is set.
void ApplicationSession::SetAudioFilterDedicatedOutputFactory(
    std::shared_ptr<Audio::IAudioFilterDedicatedOutputFactory> factory)
{
    audioFilterDedicatedOutputFactory = std::move(factory);
}

// Rebuilds the chain of one owner from the snapshot the caller passes, not from the published
// state that RefreshAudioInputFilters reads. A bus owner touches one bus; an input owner can touch
// several graph inputs.
RuntimeResult ApplicationSession::RefreshAudioFilterChain(std::int32_t ownerKind, const std::wstring& ownerId,
                                                          const Core::DomainSnapshot& snapshot)
{
    if (!audioGraphSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.aac242bf91ba9d0b"));
    }
    try
    {
        if (ownerKind == Core::FilterNodeOwnerKinds::AudioMix)
        {
            const std::optional<std::uint32_t> bus = TryMapAudioBusText(ownerId);
            if (!bus)
            {
                return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.c6683bb7cebb312b"));
            }
            audioGraphSession->ConfigureBusFilters(*bus, BuildAudioFilterChain(snapshot, ownerKind, ownerId));
            return RuntimeOk();
        }
        if (ownerKind != Core::FilterNodeOwnerKinds::AudioInput)
        {
            return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.055dc62c69c9a68c"));
        }
        // Built once, before the graph is searched, and the same chain is then given to each
        // matching input. If one of them fails, the inputs before it keep the new chain.
        const Audio::AudioFilterChain chain = BuildAudioFilterChain(snapshot, ownerKind, ownerId);
        const Audio::AudioGraphSnapshot graph = audioGraphSession->Snapshot();
        for (const Audio::AudioInputGraphSnapshot& input : graph.inputs)
        {
            // An input also follows an owner that its scene item shares. With an item whose
            // source_id is "mic-2" and shared_source_id is "mic-1", refreshing "mic-1" configures
            // both inputs.
            const bool shares = std::any_of(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                            [&](const Core::SceneItemRecord& item)
                                            { return item.shared_source_id == ownerId && item.source_id == input.id; });
            if (input.id == ownerId || shares)
            {
                audioGraphSession->ConfigureInputFilters(input.id, chain);
            }
        }
        // Also the result when no input in the graph matched; ValidateAudioFilterOwner is the call
        // that answers NotFound for an unknown input.
        return RuntimeOk();
    }
    catch (const Audio::AudioException& failure)
    {
        return AudioFailureStatus(failure);
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.aac242bf91ba9d0b"));
    }
}

RuntimeResult ApplicationSession::ValidateAudioFilterOwner(std::int32_t ownerKind, const std::wstring& ownerId) const
{
    if (!audioGraphSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.60cc91ddac4c"));
    }
    if (ownerKind == Core::FilterNodeOwnerKinds::AudioMix)
    {
        return TryMapAudioBusText(ownerId)
                   ? RuntimeOk()
                   : MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.7c90568d427b"));
    }
    if (ownerKind == Core::FilterNodeOwnerKinds::AudioInput)
    {
        const Audio::AudioGraphSnapshot graph = audioGraphSession->Snapshot();
        // Only an exact input id in the graph counts here. Scene items and the sources they share
        // are not consulted.
        const bool known =
            std::any_of(graph.inputs.begin(), graph.inputs.end(),
                        [&](const Audio::AudioInputGraphSnapshot& input) { return input.id == ownerId; });
        return known ? RuntimeOk() : MakeResult(RuntimeCode::NotFound, UiMessage(L"native.aa61b5f21f31698e"));
    }
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.b32240c805e5f31a"));
}

// Works the other way round from RefreshAudioFilterChain: it starts from one graph input and looks
// up whose chain that input must carry.
RuntimeResult ApplicationSession::RefreshAudioInputFilters(const std::wstring& inputId)
{
    if (!audioGraphSession || !coreSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.aac242bf91ba9d0b"));
    }
    const std::shared_ptr<const Core::DomainSnapshot> published = coreSession->AcquireDomainState();
    // Stands in when no state is published. It has no scene items, so the input is then its own
    // owner and the chain is built from an empty workspace.
    const Core::DomainSnapshot empty;
    const Core::DomainSnapshot& domain = published ? *published : empty;
    const auto shared = std::find_if(domain.scene_items.begin(), domain.scene_items.end(),
                                     [&](const Core::SceneItemRecord& item)
                                     { return item.source_id == inputId && !item.shared_source_id.empty(); });
    // Refers into the published snapshot or to the argument, so the snapshot must stay held until
    // the chain is built. Input "mic-2" sharing "mic-1" gets the chain stored under "mic-1".
    const std::wstring& owner = shared != domain.scene_items.end() ? shared->shared_source_id : inputId;
    try
    {
        audioGraphSession->ConfigureInputFilters(
            inputId, BuildAudioFilterChain(domain, Core::FilterNodeOwnerKinds::AudioInput, owner));
        return RuntimeOk();
    }
    catch (const Audio::AudioException& failure)
    {
        return AudioFailureStatus(failure);
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.aac242bf91ba9d0b"));
    }
}

// Brings audio up in a fixed order: resampler, running graph, provider modules, saved definitions,
// bus chains, fade defaults, and last the renderer's access to the graph. Each step relies on
// those before it, so new steps need a deliberate place.
void ApplicationSession::StartAudioGraph(StartupContext& context)
{
    audioGraphSession = std::make_unique<Audio::AudioGraphSession>();
    // Control changes become facts of the committed-state observer, posted from under
    // the graph's lock and delivered by the pump's own worker.
    audioGraphSession->SetInputControlObserver(
        [facts = stateFacts](const Audio::AudioInputControlState& state, bool announced)
        {
            // The state is captured by value because the fact runs later on the pump's worker,
            // when the observer's reference may no longer be valid. The pointer given to
            // ObserveAudio is to that copy.
            facts->Post([state, announced](CommittedStateObserver& observer)
                        { observer.ObserveAudio(state.inputId, &state, announced); });
        });

    std::filesystem::path toolsRoot;
    if (Media::ResolveLockedFfmpegToolsRoot(PayloadRoot(), toolsRoot).Failed())
    {
        ThrowComponentsUnavailable();
    }
    // Loaded before the graph starts, so a missing library ends the stage while nothing is running
    // yet.
    auto resamplers = std::make_shared<Media::FfmpegAudioResamplerFactory>(toolsRoot);
    if (resamplers->Load().Failed())
    {
        ThrowComponentsUnavailable();
    }

    Audio::AudioGraphConfig config;
    config.sampleRate = 48000;
    config.channelCount = 2;
    // 480 frames at 48000 per second make a block of 10 ms. The provider modules below are loaded
    // with the same rate, channel count and block size, so change these values only here.
    config.quantumFrames = 480;
    config.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    config.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    config.inputResamplerFactory = std::move(resamplers);
    // A factory set earlier through SetAudioFilterDedicatedOutputFactory wins; the default is
    // created only for an empty member and is then kept in it.
    if (!audioFilterDedicatedOutputFactory)
    {
        audioFilterDedicatedOutputFactory = std::make_shared<RuntimeAudioFilterDedicatedOutputFactory>(PayloadRoot());
    }
    config.dedicatedOutputFactory = audioFilterDedicatedOutputFactory;
    audioGraphSession->Start(config);

    // Held until the method returns, so the context handed to the provider modules stays leased
    // throughout their loading.
    const Core::GpuContextLease lease = graphicsSession->AcquireNativeGpuContext();
    if (!lease.Available())
    {
        throw Audio::AudioException("Visual filter graphics context is unavailable.",
                                    Audio::AudioErrorCode::Unavailable);
    }

    Core::FilterProviderBackendContext loading;
    loading.payloadRoot = PayloadRoot();
    loading.providerDirectory = Core::FilterProviderDirectory(PayloadRoot());
    loading.gpu = lease.context;
    loading.sampleRate = config.sampleRate;
    loading.channelCount = config.channelCount;
    loading.blockFrames = config.quantumFrames;
    // Marks follow the work they name, so this one closes the resampler and graph start before
    // module loading begins.
    context.Mark(L"Audio device and resampler");
    Core::FilterProviderRegistry& registry = Core::FilterProviderRegistry::Instance();
    registry.LoadProviderModules(loading);
    context.Mark(L"Filter provider initialization");
    for (const Core::FilterProviderDiagnostic& diagnostic : registry.Diagnostics())
    {
        // Status 0 is left out of the log. A module with another status is logged as "path |
        // status | message | detail", and start-up carries on.
        if (diagnostic.status == 0)
        {
            continue;
        }
        std::wstring text = diagnostic.modulePath.wstring();
        text += L" | ";
        text += std::to_wstring(diagnostic.status);
        text += L" | ";
        text += diagnostic.message;
        text += L" | ";
        text += diagnostic.detail;
        Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Info, L"FilterProviderStartup", text);
    }
    // Bus chains may use provider kinds, so they follow the provider modules.
    RuntimeResult restored = coreSession ? RestoreAudioDefinitions(*coreSession, *audioGraphSession) : RuntimeOk();
    if (restored.Succeeded())
    {
        try
        {
            RestoreAudioBusFilters(coreSession.get(), *audioGraphSession);
        }
        catch (const Audio::AudioException& failure)
        {
            restored = AudioFailureStatus(failure);
        }
    }
    if (restored.Succeeded() && coreSession)
    {
        // The graph now holds the buses and monitors of the collection active at start.
        if (const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState())
        {
            const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                             [](const Core::CollectionRecord& c) { return c.is_active; });
            // Left empty when no collection is active.
            audioDefinitionsCollectionId = active != domain->collections.end() ? active->id : std::wstring();
        }
        try
        {
            SynchronizeAudioPlaybackFadeDefaults(*audioGraphSession, *coreSession);
        }
        catch (const Audio::AudioException& failure)
        {
            restored = AudioFailureStatus(failure);
        }
    }
    if (restored.Failed())
    {
        context.Outcome().RecordFailure(
            StartupArea::Audio,
            StatusMessage(restored, L"Native Audio definitions could not be restored from native Core persistence."));
        registry.UnloadProviderModules();
        audioGraphSession->Stop();
        // The null pointer is what the session's other audio methods test for: after this the
        // refresh and validation calls answer Failed, and StopAudioGraph returns at once.
        audioGraphSession.reset();
        return;
    }

    // Handed out only after every step that can discard the graph, so the renderer never receives
    // a pointer to one torn down above. Both providers keep this raw pointer until ResetAudioGraph
    // clears them.
    Audio::AudioGraphSession* graph = audioGraphSession.get();
    graphicsSession->SetAudioFrameProviders(MeterFrameReader(graph),
                                            [graph](const std::wstring& sourceId, OrvexRuntimeMediaTime& time)
                                            { return graph->TryGetInputPresentationTime(sourceId, time); });
}

// Stops the graph but keeps the object, since the renderer's providers may still point at it;
// ResetAudioGraph destroys it.
void ApplicationSession::StopAudioGraph() noexcept
{
    if (!audioGraphSession)
    {
        return;
    }
    // Its voices play on the graph, so it goes first.
    ShutdownSoundEffects();
    try
    {
        // Detached before the stop, so control changes made while stopping post no more facts to
        // the pump.
        audioGraphSession->SetInputControlObserver({});
        audioGraphSession->Stop();
    }
    catch (...)
    {
    }
}

void ApplicationSession::ResetAudioGraph() noexcept
{
    if (graphicsSession)
    {
        // Must come before the graph is destroyed, because the providers call it through a raw
        // pointer.
        graphicsSession->ClearAudioFrameProviders();
    }
    audioGraphSession.reset();
}

void AppendAudioSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kAudioStartupOrder;
    stage.name = L"Audio graph and filter providers";
    // StartAudioGraph uses graphicsSession without a null check, so it relies on the Graphics area
    // being up. The core session it does check.
    stage.requiredAreas = {StartupArea::Core, StartupArea::Graphics};
    stage.area = StartupArea::Audio;
    stage.onException = StartupFailurePolicy::Record;
    stage.failureMessage = L"Audio could not start.";
    stage.run = [](StartupContext& context) { context.Session().StartAudioGraph(context); };
    stage.reset = [](ApplicationSession& session) { session.ResetAudioGraph(); };
    tables.startup.push_back(std::move(stage));

    ShutdownStep stop;
    stop.order = kAudioShutdownOrder;
    stop.name = L"Audio graph";
    stop.phase = ShutdownPhase::AfterDrain;
    // The row is added whether or not audio starts; StopAudioGraph does nothing when there is no
    // graph.
    stop.run = [](ApplicationSession& session) { session.StopAudioGraph(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
