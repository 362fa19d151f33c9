// Provider previews of sources being configured: a provider session under the preview
// id the host names, with no source definition in the workspace, drawn under that id.
// The binding itself is made by EnsureSourceProviderPreviewRuntimeBindingNoRefresh; this
// file keeps which previews are open and closes them. A close stamps a new generation
// for the id, so an open still working on the provider gives its session up.

#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kVideoCapability = 1;

RuntimeResult Refused(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

} // namespace

RuntimeResult
ApplicationSession::OpenSourceProviderPreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                                    std::uint32_t sourceType, const std::wstring& displayName,
                                                    const std::vector<Core::SourceSettingRecord>& settings)
{
    if (previewId.empty() || providerKey.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.791a54790330");
    }
    const bool destroying = IsDestroying();
    {
        std::lock_guard lock(bindingsMutex);
        if (destroying || sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.ApplicationSession.242c444ee5d3");
        }
        if (!sourceProviderCatalog)
        {
            return MakeResult(RuntimeCode::Failed, L"Source preview service is unavailable.");
        }
        if (!graphicsSession)
        {
            return Refused(RuntimeCode::Failed, L"native.ApplicationSession.a6c29bddb4a2");
        }
    }
    const std::vector<Providers::SourceProviderCatalogEntry> providers = sourceProviderCatalog->RegisteredProviders();
    const auto entry = std::find_if(providers.begin(), providers.end(),
                                    [&](const auto& candidate) { return candidate.providerKey == providerKey; });
    if (entry == providers.end())
    {
        return MakeResult(RuntimeCode::NotFound, L"Source preview provider is unavailable.");
    }
    if (entry->sourceTypeValue != sourceType)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.acee14f9c93d");
    }
    if ((entry->capabilities & kVideoCapability) == 0)
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.ApplicationSession.339772cc79de");
    }

    Core::SourceDefinitionRecord definition;
    definition.id = previewId;
    definition.provider_key = entry->providerKey;
    definition.source_type_value = entry->sourceTypeValue;
    definition.name = displayName.empty() ? entry->displayName : displayName;
    definition.settings = settings;

    // Rendered as the active layout renders it; without a workspace, the default context.
    Providers::SourceProviderRuntimeRenderContext context;
    if (coreSession)
    {
        const Graphics::GraphicsSessionSnapshot graphics = graphicsSession->Snapshot();
        const std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
        if (domain)
        {
            context = SourceProviderRenderContextFromLayout(*domain, Core::FindActiveLayout(*domain),
                                                            GpuDeviceIdentityOf(graphics.adapter),
                                                            graphics.gpuDeviceRevision);
        }
        if (RuntimeResult theme = ReadCoreTextSetting(*coreSession, L"appearance.theme", context.appearanceTheme);
            theme.Failed())
        {
            return theme;
        }
    }

    if (RuntimeResult bound = EnsureSourceProviderPreviewRuntimeBindingNoRefresh(definition, context); bound.Failed())
    {
        return bound;
    }
    const bool destroyingNow = IsDestroying();
    {
        std::lock_guard lock(bindingsMutex);
        if (destroyingNow || sourceBindingDestroyStarted)
        {
            return Refused(RuntimeCode::Closing, L"native.ApplicationSession.964df4b9ba34");
        }
        if (!sourceProviderPreviewBindings.contains(previewId))
        {
            return Refused(RuntimeCode::Failed, L"native.ApplicationSession.e6cf4b7de2fe");
        }
        openSourceProviderPreviews.insert(previewId);
    }
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, true);
}

RuntimeResult
ApplicationSession::UpdateSourceProviderPreviewSource(const std::wstring& previewId, const std::wstring& providerKey,
                                                      std::uint32_t sourceType, const std::wstring& displayName,
                                                      const std::vector<Core::SourceSettingRecord>& settings)
{
    return OpenSourceProviderPreviewSource(previewId, providerKey, sourceType, displayName, settings);
}

RuntimeResult ApplicationSession::CloseSourceProviderPreviewSource(const std::wstring& previewId)
{
    if (previewId.empty())
    {
        return Refused(RuntimeCode::InvalidArgument, L"native.7ba86ccb5a1345aa");
    }
    {
        std::lock_guard lifecycle(providerLifecycleMutex);
        std::optional<SourceProviderRuntimeBinding> binding;
        {
            std::lock_guard lock(bindingsMutex);
            const auto bound = sourceProviderPreviewBindings.find(previewId);
            if (!openSourceProviderPreviews.contains(previewId) && bound == sourceProviderPreviewBindings.end())
            {
                return RuntimeOk();
            }
            openSourceProviderPreviews.erase(previewId);
            NextPreviewBindingSequence(previewId);
            if (bound != sourceProviderPreviewBindings.end())
            {
                binding = std::move(bound->second);
                sourceProviderPreviewBindings.erase(bound);
            }
        }
        // One that does not stop waits among the retiring bindings; a new open of the id
        // tries it again.
        if (binding)
        {
            TearDownPreviewBinding(*binding);
        }
    }
    return RefreshGraphicsSceneRenderState(nullptr, nullptr, true);
}

ApplicationSession::SourceProviderPreviewMarks ApplicationSession::SourceProviderPreviewMarksSnapshot() const
{
    SourceProviderPreviewMarks marks;
    std::lock_guard lock(bindingsMutex);
    marks.open = openSourceProviderPreviews;
    for (const auto& [id, generation] : previewBindingSequence)
    {
        marks.stamped.insert(id);
    }
    return marks;
}

} // namespace Orvex::Native::Runtime
