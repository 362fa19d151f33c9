// The audio exports: each checks its record before it resolves the runtime handle.

#include "runtime/abi/AudioExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cstring>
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
