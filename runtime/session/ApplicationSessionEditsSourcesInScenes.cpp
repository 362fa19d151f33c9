// New sources placed in scenes with their first settings and a transform, and a
// source's settings changed together with one item's transform: the provider judges the
// settings in the render context of the layout the item is shown in before the core
// commits anything. A network source created under the id of its open settings preview
// takes the preview's running provider session over.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionEditsSourceChecks.h"
#include "runtime/session/ApplicationSessionEditsSourceSettings.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::size_t kLongestPreviewIdentity = 512;
constexpr wchar_t kPreviewCommitFailed[] = L"native.ApplicationSession.networkPreview.commitFailed";

Providers::SourceProviderRuntimeRenderContext ContextForScene(const std::shared_ptr<const Core::DomainSnapshot>& domain,
                                                              const std::wstring& sceneId, const std::wstring& layoutId)
{
    return domain ? SourceProviderRenderContextForScene(*domain, sceneId, layoutId)
                  : Providers::SourceProviderRuntimeRenderContext{};
}

} // namespace

RuntimeResult ApplicationSession::CreateCoreSourceInSceneWithSettings(
    const std::wstring& sceneId, const std::wstring& layoutId, const std::wstring& sourceType, const std::wstring& name,
    bool enabled, const std::vector<Core::SourceSettingRecord>& settings)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const Providers::SourceProviderRuntimeRenderContext context =
        ContextForScene(core->AcquireDomainState(), sceneId, layoutId);
    if (RuntimeResult judged = JudgeNewSource(sourceProviderCatalog.get(), sourceType, name, false, settings, context);
        judged.Failed())
    {
        return judged;
    }
    Core::SourceDefinitionRecord source;
    Core::SceneItemRecord item;
    return CompleteCoreOperation(
        core->CreateSourceInScene(sceneId, layoutId, sourceType, name, enabled, settings, source, item));
}

RuntimeResult ApplicationSession::CreateCoreSourceInSceneWithSettingsAndTransform(
    const std::wstring& sceneId, const std::wstring& layoutId, const std::wstring& sourceType, const std::wstring& name,
    bool enabled, const std::vector<Core::SourceSettingRecord>& settings, const Core::DomainTransform& transform,
    const std::wstring& previewIdentity)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const Providers::SourceProviderRuntimeRenderContext context =
        ContextForScene(core->AcquireDomainState(), sceneId, layoutId);
    if (RuntimeResult judged = JudgeNewSource(sourceProviderCatalog.get(), sourceType, name, false, settings, context);
        judged.Failed())
    {
        return judged;
    }
    if (previewIdentity.empty())
    {
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        return CompleteCoreOperation(core->CreateSourceInScene(sceneId, layoutId, sourceType, name, enabled, settings,
                                                               transform, source, item, previewIdentity));
    }
    // Only a network source takes over the id of a running preview; the judged type is
    // in the registry.
    const Core::SourceTypeMetadataRecord* type = Core::SourceTypeRegistry::FindByName(sourceType);
    if (type == nullptr || !Lifecycle::IsNetworkSourceProvider(static_cast<std::uint32_t>(type->value), type->name) ||
        previewIdentity.size() > kLongestPreviewIdentity)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(kPreviewCommitFailed));
    }
    Core::CoreResult created;
    {
        // No refresh runs the sources and no preview opens or closes until the preview's
        // binding, if any, is the new source's.
        std::lock_guard refreshLock(renderStateRefreshMutex);
        {
            // Global audio changes only in a refresh's pass, which the refresh lock holds off.
            std::lock_guard globalLock(globalAudioMutex);
            if (globalAudioBindings.contains(previewIdentity))
            {
                return MakeResult(RuntimeCode::Conflict, UiMessage(kPreviewCommitFailed));
            }
        }
        if (IsDestroying())
        {
            return MakeResult(RuntimeCode::Conflict, UiMessage(kPreviewCommitFailed));
        }
        std::lock_guard lifecycle(providerLifecycleMutex);
        {
            std::lock_guard lock(bindingsMutex);
            if (sourceBindingDestroyStarted || sourceProviderBindings.contains(previewIdentity) ||
                mediaPreviewBindings.contains(previewIdentity) ||
                retiringSourceProviderBindings.contains(previewIdentity))
            {
                return MakeResult(RuntimeCode::Conflict, UiMessage(kPreviewCommitFailed));
            }
            // A preview's binding is adopted only from the open preview of the same kind.
            if (const auto preview = sourceProviderPreviewBindings.find(previewIdentity);
                preview != sourceProviderPreviewBindings.end() &&
                (!openSourceProviderPreviews.contains(previewIdentity) || preview->second.providerKey != type->name ||
                 preview->second.sourceType != static_cast<std::uint32_t>(type->value)))
            {
                return MakeResult(RuntimeCode::InvalidArgument, UiMessage(kPreviewCommitFailed));
            }
        }
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        created = core->CreateSourceInScene(sceneId, layoutId, sourceType, name, enabled, settings, transform, source,
                                            item, previewIdentity);
        if (created.Succeeded())
        {
            // The running provider goes on as the source: the preview is no longer open
            // and nothing closes it.
            std::lock_guard lock(bindingsMutex);
            if (auto preview = sourceProviderPreviewBindings.extract(previewIdentity))
            {
                sourceProviderBindings.insert_or_assign(previewIdentity, std::move(preview.mapped()));
            }
            openSourceProviderPreviews.erase(previewIdentity);
            previewBindingSequence.erase(previewIdentity);
        }
    }
    return CompleteCoreOperation(created);
}

RuntimeResult ApplicationSession::SetCoreSourceSettingsAndSceneItemTransform(
    const std::wstring& sourceId, const std::wstring& layoutId, const std::wstring& sceneIdOrName,
    const std::wstring& sceneItemId, const std::vector<Core::SourceSettingRecord>& settings,
    const Core::DomainTransform& transform)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Core::SourceDefinitionRecord* stored = domain ? Core::FindSourceDefinition(*domain, sourceId) : nullptr;
    if (stored == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, L"Core source definition was not found for source settings update.");
    }
    if (Core::SourceTypeRegistry::IsProviderBacked(stored->source_type_value))
    {
        Providers::SourceProviderCatalog* catalog = sourceProviderCatalog.get();
        if (catalog == nullptr)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable.");
        }
        // The provider judges the settings as the core will keep them; the copy may hold
        // a plain credential and is wiped however the judgement ends.
        Core::SourceDefinitionRecord judged = *stored;
        judged.settings = settings;
        struct Wipe
        {
            Core::SourceDefinitionRecord& source;
            ~Wipe() { WipeCredentialTexts(source.provider_key, source.settings); }
        } wipe{judged};
        PrepareCredentialUpdate(*stored, settings, judged.settings);
        const Providers::SourceProviderResult verdict =
            catalog->ValidateSettings(judged, Providers::ToProviderSettings(judged.settings),
                                      SourceProviderRenderContextForScene(*domain, sceneIdOrName, layoutId));
        if (RuntimeResult refused = SourceProviderResultToRuntime(verdict); refused.Failed())
        {
            return refused;
        }
    }
    return CompleteCoreOperation(core->SetSourceDefinitionSettingsAndSceneItemTransform(
        sourceId, layoutId, sceneIdOrName, sceneItemId, settings, transform));
}

} // namespace Orvex::Native::Runtime
