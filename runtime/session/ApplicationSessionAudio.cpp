// The session's audio graph: its start-up stage (the FFmpeg resampler, the graph at
// its default format, the filter provider modules, the graphics session's audio frame
// providers) and its stop at shutdown.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/filters/FilterProviderRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/ffmpeg/FfmpegAudioResampler.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/ops/CrashDumpService.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kAudioStartupOrder = 11;
constexpr std::uint32_t kAudioShutdownOrder = 27;

[[noreturn]] void ThrowComponentsUnavailable()
{
    throw Audio::AudioException("Audio processing components are unavailable.", Audio::AudioErrorCode::Unavailable);
}

// A meter level as the renderer draws it: (dB + 60) / 60, and 0 above 0 dB, at or
// below -60 dB and for values that are not finite.
float NormalizedMeterLevel(float decibels) noexcept
{
    if (!std::isfinite(decibels) || decibels > 0.0f || decibels <= -60.0f)
    {
        return 0.0f;
    }
    return std::clamp((decibels + 60.0f) / 60.0f, 0.0f, 1.0f);
}

// The renderer's meters from the graph's latest meter frame, read into storage of
// the provider's own so that the render thread allocates once.
class MeterFrameReader
{
public:
    explicit MeterFrameReader(Audio::AudioGraphSession* graph) : graph_(graph) {}

    bool operator()(Graphics::SceneRenderAudioMeterFrame& meters)
    {
        if (graph_ == nullptr || !graph_->TryReadMeterFrame(*frame_))
        {
            return false;
        }
        meters.entries.fill({});
        meters.sequence = frame_->sequence;
        meters.count =
            std::min<std::uint32_t>(frame_->storedInputCount, Graphics::SceneRenderAudioMeterFrame::kCapacity);
        for (std::uint32_t i = 0; i < meters.count; ++i)
        {
            const Audio::AudioInputMeterFrameSnapshot& input = frame_->inputs[i];
            Graphics::SceneRenderAudioMeterFrame::Entry& entry = meters.entries[i];
            entry.key = input.meterIdentity;
            entry.inactive = input.meter.muted;
            for (std::uint32_t c = 0; c < input.meter.channelCount; ++c)
            {
                entry.peak = std::max(entry.peak, NormalizedMeterLevel(input.meter.channels[c].peakDb));
                entry.level = std::max(entry.level, NormalizedMeterLevel(input.meter.channels[c].rmsDb));
            }
        }
        return true;
    }

private:
    Audio::AudioGraphSession* graph_;
    std::shared_ptr<Audio::AudioMeterFrameSnapshot> frame_ = std::make_shared<Audio::AudioMeterFrameSnapshot>();
};

} // namespace

void ApplicationSession::StartAudioGraph(StartupContext& context)
{
    audioGraphSession = std::make_unique<Audio::AudioGraphSession>();
    // Control changes reach the host with the committed-state notices of the control
    // surface, which arrive with the audio exports; until then nobody listens.
    audioGraphSession->SetInputControlObserver({});

    std::filesystem::path toolsRoot;
    if (Media::ResolveLockedFfmpegToolsRoot(PayloadRoot(), toolsRoot).Failed())
    {
        ThrowComponentsUnavailable();
    }
    auto resamplers = std::make_shared<Media::FfmpegAudioResamplerFactory>(toolsRoot);
    if (resamplers->Load().Failed())
    {
        ThrowComponentsUnavailable();
    }

    Audio::AudioGraphConfig config;
    config.sampleRate = 48000;
    config.channelCount = 2;
    config.quantumFrames = 480;
    config.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
    config.sampleFormat = ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED;
    config.inputResamplerFactory = std::move(resamplers);
    audioGraphSession->Start(config);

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
    context.Mark(L"Audio device and resampler");
    Core::FilterProviderRegistry& registry = Core::FilterProviderRegistry::Instance();
    registry.LoadProviderModules(loading);
    context.Mark(L"Filter provider initialization");
    for (const Core::FilterProviderDiagnostic& diagnostic : registry.Diagnostics())
    {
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

    Audio::AudioGraphSession* graph = audioGraphSession.get();
    graphicsSession->SetAudioFrameProviders(MeterFrameReader(graph),
                                            [graph](const std::wstring& sourceId, OrvexRuntimeMediaTime& time)
                                            { return graph->TryGetInputPresentationTime(sourceId, time); });
}

void ApplicationSession::StopAudioGraph() noexcept
{
    if (!audioGraphSession)
    {
        return;
    }
    try
    {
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
        graphicsSession->ClearAudioFrameProviders();
    }
    audioGraphSession.reset();
}

void AppendAudioSessionRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kAudioStartupOrder;
    stage.name = L"Audio graph and filter providers";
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
    stop.run = [](ApplicationSession& session) { session.StopAudioGraph(); };
    tables.shutdown.push_back(std::move(stop));
}

} // namespace Orvex::Native::Runtime
