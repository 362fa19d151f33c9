// The audio exports: each checks its record before it resolves the runtime handle.

#include "runtime/abi/AudioExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/views/AudioGraphView.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/audio/AudioMeter.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioControlRequest.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
#include <limits>
#include <memory>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kCatalogSize = sizeof(OrvexRuntimeAudioVst3PluginCatalogSnapshot);

bool IsEmptyText(const OrvexRuntimeChar16* text) noexcept
{
    return text == nullptr || text[0] == 0;
}

} // namespace

OrvexRuntimeStatus AudioAbiExceptionToRuntimeStatus(const Audio::AudioException& exception, const std::wstring& message)
{
    const Audio::AudioErrorCode code = exception.Code();
    const OrvexRuntimeStatusCode status =
        code == Audio::AudioErrorCode::InvalidArgument || code == Audio::AudioErrorCode::UnsupportedFormat
            ? ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT
            : ORVEX_RUNTIME_STATUS_FAILED;
    return MakeStatus(status, message, {}, static_cast<std::uint32_t>(exception.NativeError()), DeriveStatusCategory,
                      ORVEX_RUNTIME_SEVERITY_ERROR, ORVEX_RUNTIME_RECOVERABILITY_ABANDON_OPERATION);
}

OrvexRuntimeStatus orvex_runtime_audio_get_graph_snapshot_implementation(OrvexRuntimeHandle handle,
                                                                         OrvexRuntimeAudioGraphSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeAudioGraphSnapshot))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Audio graph snapshot output did not match the A0 ABI contract.");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareAudioGraphView(*session, *snapshot); });
}

namespace
{

bool MeterFrameArgsValid(const OrvexRuntimeAudioMeterFrameReadArgs* args) noexcept
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioMeterFrameReadArgs) || args->flags != 0)
    {
        return false;
    }
    const auto fits = [](std::uint32_t capacity, std::uint32_t limit, const void* array)
    { return capacity <= limit && (capacity == 0 || array != nullptr); };
    return fits(args->busCapacity, Audio::kAudioBusCount, args->buses) &&
           fits(args->monitorCapacity, Audio::kAudioMonitorCount, args->monitors) &&
           fits(args->inputCapacity, Audio::kAudioMeterFrameInputCapacity, args->inputs) &&
           fits(args->routeCapacity, Audio::kAudioMeterFrameSendCapacity, args->routes);
}

std::uint32_t KnownOr1(std::uint32_t value, std::uint32_t high) noexcept
{
    return value >= 1 && value <= high ? value : 1u;
}

} // namespace

void WriteAudioMeterFrame(const Audio::AudioMeterFrameSnapshot* frame,
                          OrvexRuntimeAudioMeterFrameReadArgs& args) noexcept
{
    args.hasFrame = frame != nullptr ? 1u : 0u;
    args.frameSequence = 0;
    args.skippedPublications = 0;
    args.layoutRevision = 0;
    args.running = 0;
    args.decayRate = 1;
    args.peakType = 1;
    args.warningScale = Audio::AudioMeterCalculator::WarningScale(Audio::AudioPeakMeterType::Sample);
    args.errorScale = Audio::AudioMeterCalculator::ErrorScale(Audio::AudioPeakMeterType::Sample);
    std::memset(static_cast<void*>(&args.clock), 0, sizeof(args.clock));
    args.clock.size = sizeof(args.clock);
    std::memset(static_cast<void*>(&args.program), 0, sizeof(args.program));
    args.program.size = sizeof(args.program);
    args.busesWritten = 0;
    args.monitorsWritten = 0;
    args.inputTotal = 0;
    args.inputsWritten = 0;
    args.reserved2 = 0;
    args.inputsNotWritten = 0;
    args.routeTotal = 0;
    args.routesWritten = 0;
    args.reserved3 = 0;
    args.routesNotWritten = 0;
    if (frame == nullptr)
    {
        return;
    }
    args.frameSequence = frame->sequence;
    args.skippedPublications = frame->skippedPublications;
    args.layoutRevision = 0;
    args.running = frame->running ? 1u : 0u;
    args.decayRate = KnownOr1(static_cast<std::uint32_t>(frame->settings.decayRate), 3);
    args.peakType = KnownOr1(static_cast<std::uint32_t>(frame->settings.peakType), 2);
    args.warningScale = frame->warningScale;
    args.errorScale = frame->errorScale;
    args.clock = frame->clock;
    PopulateAudioMeterFrameValueSnapshot(frame->mix, args.program);

    args.busesWritten = std::min<std::uint32_t>(args.busCapacity, Audio::kAudioBusCount);
    for (std::uint32_t i = 0; i < args.busesWritten; ++i)
    {
        PopulateAudioMeterFrameValueSnapshot(frame->buses[i], args.buses[i]);
    }
    args.monitorsWritten = std::min<std::uint32_t>(args.monitorCapacity, Audio::kAudioMonitorCount);
    for (std::uint32_t i = 0; i < args.monitorsWritten; ++i)
    {
        PopulateAudioMeterFrameValueSnapshot(frame->monitors[i], args.monitors[i]);
    }
    const std::uint32_t stored = std::min<std::uint32_t>(frame->storedInputCount, Audio::kAudioMeterFrameInputCapacity);
    args.inputTotal = stored;
    args.inputsWritten = std::min(args.inputCapacity, stored);
    args.inputsNotWritten = args.inputTotal - args.inputsWritten;
    for (std::uint32_t i = 0; i < args.inputsWritten; ++i)
    {
        OrvexRuntimeAudioInputMeterEntry& entry = args.inputs[i];
        entry.size = sizeof(entry);
        entry.reserved = 0;
        entry.meterId = frame->inputs[i].meterIdentity;
        PopulateAudioMeterFrameValueSnapshot(frame->inputs[i].meter, entry.value);
    }
    args.routeTotal = frame->sends.size();
    args.routesWritten = static_cast<std::uint32_t>(std::min<std::uint64_t>(args.routeCapacity, frame->sends.size()));
    args.routesNotWritten = args.routeTotal - args.routesWritten;
    for (std::uint32_t i = 0; i < args.routesWritten; ++i)
    {
        OrvexRuntimeAudioRouteMeterEntry& entry = args.routes[i];
        entry.size = sizeof(entry);
        entry.busIndex = frame->sends[i].busIndex;
        entry.meterId = frame->sends[i].meterIdentity;
        PopulateAudioMeterFrameValueSnapshot(frame->sends[i].meter, entry.value);
    }
}

OrvexRuntimeStatus orvex_runtime_audio_read_meter_frame_implementation(OrvexRuntimeHandle handle,
                                                                       OrvexRuntimeAudioMeterFrameReadArgs* args)
{
    if (!MeterFrameArgsValid(args))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Audio meter frame buffers are invalid.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Written straight from the published frame: nothing is copied in between.
            bool hasFrame = false;
            std::uint64_t layoutRevision = 0;
            const RuntimeResult read = session->VisitAudioMeterFrame(
                [](const Audio::AudioMeterFrameSnapshot& frame, void* context) noexcept
                { WriteAudioMeterFrame(&frame, *static_cast<OrvexRuntimeAudioMeterFrameReadArgs*>(context)); },
                args, hasFrame, layoutRevision);
            if (read.Failed())
            {
                return ToStatus(read);
            }
            if (!hasFrame)
            {
                WriteAudioMeterFrame(nullptr, *args);
            }
            else
            {
                args->layoutRevision = layoutRevision;
            }
            return OkStatus();
        });
}

namespace
{

std::wstring OptionalText(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

AudioInputPropertiesRequest ConvertProperties(const OrvexRuntimeAudioInputPropertiesArgs* args)
{
    AudioInputPropertiesRequest request;
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioInputPropertiesArgs) ||
        args->busSendCount > Audio::kAudioBusCount || args->monitorRouteCount > Audio::kAudioMonitorCount ||
        (args->busSendCount != 0 && args->busSends == nullptr) ||
        (args->monitorRouteCount != 0 && args->monitorRoutes == nullptr))
    {
        return request;
    }
    request.wellFormed = true;
    request.volume = args->volume;
    request.balance = args->balance;
    request.syncOffsetMilliseconds = args->syncOffsetMilliseconds;
    request.channelMode = args->channelMode;
    request.muted = args->muted;
    request.reserved = args->reserved2;
    request.criticalScope = args->criticalScope;
    for (std::uint64_t i = 0; i < args->busSendCount; ++i)
    {
        const OrvexRuntimeAudioInputBusSendArgs& e = args->busSends[i];
        request.sends.push_back(
            {e.size, e.busIndex, e.gain, e.leftGain, e.rightGain, e.enabled, e.muted, e.solo, e.reserved});
    }
    for (std::uint64_t i = 0; i < args->monitorRouteCount; ++i)
    {
        const OrvexRuntimeAudioInputMonitorRouteArgs& e = args->monitorRoutes[i];
        request.monitors.push_back(
            {e.size, e.monitorIndex, e.gain, e.balance, e.enabled, e.muted, e.solo, e.reserved, e.mutedBeforeSolo});
    }
    return request;
}

AudioControlRequest ConvertControl(const OrvexRuntimeAudioControlArgs& args)
{
    AudioControlRequest request;
    request.operation = args.operation;
    request.targetId = OptionalText(args.targetId);
    request.bus = args.busIndex;
    request.value = args.value;
    request.syncOffsetFrames = args.syncOffsetFrames;
    request.muted = args.muted;
    request.enabled = args.enabled != 0;
    request.channelMode = args.channelMode;
    request.monitor = args.monitorIndex;
    request.leftGain = args.leftGain;
    request.rightGain = args.rightGain;
    request.monitorBalance = args.monitorBalance;
    request.solo = args.solo != 0;
    request.name = OptionalText(args.name);
    request.displayCode = OptionalText(args.displayCode);
    request.outputDeviceId = OptionalText(args.outputDeviceId);
    request.monitorIdText = OptionalText(args.monitorId);
    request.flags = args.flags;
    if (args.operation == ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_PROPERTIES)
    {
        request.properties = ConvertProperties(args.properties);
    }
    return request;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_audio_control_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeAudioControlArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioControlArgs))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Audio control arguments did not match the AUTO1/A0 ABI contract.");
    }
    // A private copy: the caller's record is never written.
    const OrvexRuntimeAudioControlArgs copy = *args;
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->ApplyAudioControl(ConvertControl(copy))); });
}

OrvexRuntimeStatus
orvex_runtime_audio_input_properties_apply_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeAudioInputPropertiesArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioInputPropertiesArgs) || IsEmptyText(args->inputId))
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.bdd7ce39c843f70c"));
    }
    OrvexRuntimeAudioControlArgs control{};
    control.size = sizeof(control);
    control.operation = ORVEX_RUNTIME_AUDIO_CONTROL_INPUT_PROPERTIES;
    control.targetId = args->inputId;
    control.properties = args;
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->ApplyAudioControl(ConvertControl(control))); });
}

OrvexRuntimeStatus
orvex_runtime_audio_register_output_tap_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeAudioOutputTapRegisterArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioOutputTapRegisterArgs) || args->tapId == nullptr ||
        (args->excludedInputCount != 0 && args->excludedInputIds == nullptr) || args->flags != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Audio output tap registration arguments did not match the T0 ABI contract.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->RegisterAudioOutputTap(
                                       Abi::FromAbiText(args->tapId), args->busId, args->queueDepth, args->flags,
                                       reinterpret_cast<const char16_t* const*>(args->excludedInputIds),
                                       args->excludedInputCount));
                               });
}

namespace
{

// Every output field of a read record; zeroes them when no block is given.
void WriteTapReadOutputs(OrvexRuntimeAudioOutputTapReadArgs& args, const Audio::AudioOutputTapBlock* block) noexcept
{
    args.sampleCount = 0;
    args.sampleRate = 0;
    args.channelCount = 0;
    args.blockFrames = 0;
    args.blockSequence = 0;
    args.startTime = OrvexRuntimeMediaTime{};
    args.duration = OrvexRuntimeMediaTime{};
    if (block == nullptr)
    {
        return;
    }
    args.sampleCount = static_cast<std::uint32_t>(block->samples.size());
    args.sampleRate = block->format.sampleRate;
    args.channelCount = block->format.channelCount;
    args.blockFrames = block->frameCount;
    args.blockSequence = block->sequence;
    args.startTime = block->presentationTime;
    args.duration = block->duration;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_audio_read_output_tap_implementation(OrvexRuntimeHandle handle,
                                                                      OrvexRuntimeAudioOutputTapReadArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioOutputTapReadArgs) || args->tapId == nullptr ||
        args->flags != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Audio output tap read arguments did not match the T0 ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            Audio::AudioOutputTapBlock block;
            bool found = false;
            const RuntimeResult read =
                session->ReadAudioOutputTap(Abi::FromAbiText(args->tapId), args->flags, block, found);
            if (read.Failed())
            {
                return ToStatus(read);
            }
            if (!found)
            {
                WriteTapReadOutputs(*args, nullptr);
                return OkStatus();
            }
            if (block.format.sampleFormat != ORVEX_RUNTIME_AUDIO_SAMPLE_FORMAT_FLOAT32_INTERLEAVED ||
                block.format.sampleRate == 0 || block.format.channelCount == 0)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(L"native.9e911121167091ab"));
            }
            if (block.samples.size() > std::numeric_limits<std::uint32_t>::max())
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED,
                                  L"Audio output tap block exceeds the ABI sample-count contract.");
            }
            WriteTapReadOutputs(*args, &block);
            if (!block.samples.empty() && (args->samples == nullptr || args->sampleCapacity < block.samples.size()))
            {
                // The block is taken: the caller grows its buffer to sampleCount and reads on.
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Audio output tap read buffer is too small.");
            }
            if (!block.samples.empty())
            {
                std::memcpy(args->samples, block.samples.data(), block.samples.size() * sizeof(float));
            }
            return OkStatus();
        });
}

OrvexRuntimeStatus
orvex_runtime_audio_remove_output_tap_implementation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeAudioOutputTapRemoveArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioOutputTapRemoveArgs) || args->tapId == nullptr ||
        args->flags != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Audio output tap removal arguments did not match the T0 ABI contract.");
    }
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->RemoveAudioOutputTap(Abi::FromAbiText(args->tapId), args->flags)); });
}

OrvexRuntimeStatus PrepareAudioPluginsView(OrvexRuntimeAudioVst3PluginCatalogSnapshot& snapshot)
{
    auto owner = std::make_unique<OwnedAudioVst3PluginCatalog>();
    owner->entries = Audio::DiscoverInstalledVst3Plugins();
    std::memset(static_cast<void*>(&snapshot), 0, sizeof(snapshot));
    snapshot.size = kCatalogSize;
    {
        const RuntimeAbiTextScope scope(owner->texts);
        owner->views.reserve(owner->entries.size());
        for (const Audio::Vst3PluginDescriptor& entry : owner->entries)
        {
            OrvexRuntimeAudioVst3PluginView view{};
            view.size = sizeof(OrvexRuntimeAudioVst3PluginView);
            view.name = MakeTextView(entry.name);
            view.vendor = MakeTextView(entry.vendor);
            view.format = MakeTextView(entry.format);
            view.status = MakeTextView(entry.availability);
            view.path = MakeTextView(entry.path);
            view.searchRoot = MakeTextView(entry.searchRoot);
            owner->views.push_back(view);
        }
    }
    snapshot.plugins = owner->views.empty() ? nullptr : owner->views.data();
    snapshot.pluginCount = owner->views.size();
    snapshot.owner = owner.release();
    return OkStatus();
}

OrvexRuntimeStatus
orvex_runtime_audio_discover_vst3_plugins_implementation(OrvexRuntimeHandle handle,
                                                         OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != kCatalogSize)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Audio plug-in catalog request is invalid.");
    }
    // The handle must name a live runtime, though the scan needs nothing of it.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>&)
                               { return PrepareAudioPluginsView(*snapshot); });
}

OrvexRuntimeStatus orvex_runtime_audio_show_vst3_editor_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeAudioVst3EditorArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeAudioVst3EditorArgs) || IsEmptyText(args->pluginPath) ||
        IsEmptyText(args->instanceKey) || args->flags != 0)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.73f7c4ce20861f51"));
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Text that is not UTF-16 is the caller's fault, not the editor's.
            const std::wstring pluginPath = Abi::FromAbiText(args->pluginPath);
            const std::wstring instanceKey = Abi::FromAbiText(args->instanceKey);
            try
            {
                session->OpenAudioPluginEditor(pluginPath, instanceKey, args->ownerWindow);
                return OkStatus();
            }
            catch (const Audio::AudioException& exception)
            {
                return AudioAbiExceptionToRuntimeStatus(exception, UiMessage(L"native.488adcb7c19e84a3"));
            }
            catch (...)
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, UiMessage(L"native.488adcb7c19e84a3"));
            }
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_get_graph_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeAudioGraphSnapshot* snapshot)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_get_graph_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_audio_graph_snapshot_dispose(OrvexRuntimeAudioGraphSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedAudioGraphSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_read_meter_frame(OrvexRuntimeHandle runtime, OrvexRuntimeAudioMeterFrameReadArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_read_meter_frame_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_control(OrvexRuntimeHandle runtime,
                                                                       const OrvexRuntimeAudioControlArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_control_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_input_properties_apply(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioInputPropertiesArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_input_properties_apply_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_register_output_tap(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioOutputTapRegisterArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_register_output_tap_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_read_output_tap(OrvexRuntimeHandle runtime,
                                                                               OrvexRuntimeAudioOutputTapReadArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_read_output_tap_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_remove_output_tap(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioOutputTapRemoveArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_remove_output_tap_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_audio_discover_vst3_plugins(
    OrvexRuntimeHandle runtime, OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_audio_discover_vst3_plugins_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_audio_vst3_plugin_catalog_dispose(OrvexRuntimeAudioVst3PluginCatalogSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedAudioVst3PluginCatalog>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_audio_show_vst3_editor(OrvexRuntimeHandle runtime, const OrvexRuntimeAudioVst3EditorArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_audio_show_vst3_editor_implementation(runtime, args); });
}
