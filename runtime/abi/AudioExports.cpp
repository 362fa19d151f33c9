// The audio exports: each checks its record before it resolves the runtime handle.

#include "runtime/abi/AudioExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/session/ApplicationSession.h"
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
