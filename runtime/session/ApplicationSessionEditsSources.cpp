// Creating sources, alone or in a scene: the type comes from the source type registry, a
// provider-backed type has its provider judge the settings first, then the core
// creates the source and its scene item as one edit.

#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/providers/SourceProviderRenderContext.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionEditsLookups.h"
#include "runtime/session/ApplicationSessionEditsSourceChecks.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

const Core::LayoutRecord* FirstActiveLayout(const Core::DomainSnapshot& snapshot) noexcept
{
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.is_active)
        {
            return &layout;
        }
    }
    return nullptr;
}

// The layout a source placed in the scene renders in: the named layout, else the first
// layout of the scene's collection, else the first active layout.
const Core::LayoutRecord* LayoutForScene(const Core::DomainSnapshot& snapshot, std::wstring_view sceneId,
                                         std::wstring_view layoutId) noexcept
{
    if (const Core::LayoutRecord* named = Core::FindLayoutById(snapshot, layoutId))
    {
        return named;
    }
    if (const Core::SceneRecord* scene = Core::FindSceneById(snapshot, sceneId))
    {
        return Core::FirstLayoutForCollection(snapshot, scene->collection_id);
    }
    const Core::LayoutRecord* active = FirstActiveLayout(snapshot);
    if (active != nullptr)
    {
        if (const Core::SceneRecord* scene = FindSceneByIdOrNameInLayout(snapshot, *active, sceneId))
        {
            return Core::FirstLayoutForCollection(snapshot, scene->collection_id);
        }
    }
    return active;
}

// Usage signal of a created source: product event, value 1.
constexpr std::uint32_t ProductEventSignal = 3;
constexpr std::uint32_t SourceCreatedEvent = 1;

} // namespace

Providers::SourceProviderRuntimeRenderContext SourceProviderRenderContextForScene(const Core::DomainSnapshot& snapshot,
                                                                                  std::wstring_view sceneId,
                                                                                  std::wstring_view layoutId)
{
    return SourceProviderRenderContextFromLayout(snapshot, LayoutForScene(snapshot, sceneId, layoutId), {}, 0);
}

RuntimeResult JudgeNewSource(Providers::SourceProviderCatalog* catalog, const std::wstring& typeName,
                             const std::wstring& name, bool hiddenInMixer,
                             const std::vector<Core::SourceSettingRecord>& settings,
                             const Providers::SourceProviderRuntimeRenderContext& context)
{
    const Core::SourceTypeMetadataRecord* type = Core::SourceTypeRegistry::FindByName(typeName);
    if (type == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, L"Core source type was not found in the approved source catalog.");
    }
    // The lookup is exact, so only the registry's own spelling reaches this check.
    if (type->value == Core::SourceType::GuestMedia)
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Guest media is managed from the Guest panel.");
    }
    if (!Core::SourceTypeRegistry::IsProviderBacked(type->value))
    {
        return RuntimeOk();
    }
    if (catalog == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable.");
    }
    Core::SourceDefinitionRecord validation;
    validation.id = L"source-settings-validation";
    validation.source_type_value = static_cast<std::uint32_t>(type->value);
    validation.provider_key = std::wstring(type->name);
    validation.name = name;
    validation.hidden_in_mixer = hiddenInMixer;
    validation.settings = settings;
    return SourceProviderResultToRuntime(
        catalog->ValidateSettings(validation, Providers::ToProviderSettings(validation.settings), context));
}

RuntimeResult ApplicationSession::CreateCoreSourceInScene(const std::wstring& sceneId, const std::wstring& layoutId,
                                                          const std::wstring& sourceType, const std::wstring& name,
                                                          bool enabled)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Providers::SourceProviderRuntimeRenderContext context =
        domain ? SourceProviderRenderContextForScene(*domain, sceneId, layoutId)
               : Providers::SourceProviderRuntimeRenderContext{};
    if (RuntimeResult judged = JudgeNewSource(sourceProviderCatalog.get(), sourceType, name, false, {}, context);
        judged.Failed())
    {
        return judged;
    }
    Core::SourceDefinitionRecord source;
    Core::SceneItemRecord item;
    return CompleteCoreOperation(core->CreateSourceInScene(sceneId, layoutId, sourceType, name, enabled, source, item));
}

RuntimeResult ApplicationSession::CreateCoreSource(const std::wstring& typeName, const std::wstring& name)
{
    return CreateCoreSourceWithSettings(typeName, name, false, {}, {});
}

RuntimeResult ApplicationSession::CreateCoreSourceWithSettings(const std::wstring& typeName, const std::wstring& name,
                                                               bool hiddenInMixer,
                                                               const std::vector<Core::SourceSettingRecord>& settings,
                                                               const std::wstring& expectedCollectionId)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    // A source outside any scene renders in the active layout, if there is one.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    const Providers::SourceProviderRuntimeRenderContext context =
        domain ? SourceProviderRenderContextFromLayout(*domain, FirstActiveLayout(*domain), {}, 0)
               : Providers::SourceProviderRuntimeRenderContext{};
    if (RuntimeResult judged =
            JudgeNewSource(sourceProviderCatalog.get(), typeName, name, hiddenInMixer, settings, context);
        judged.Failed())
    {
        return judged;
    }
    Core::SourceDefinitionRecord source;
    const Core::CoreResult result =
        core->CreateSourceDefinition(typeName, name, settings, hiddenInMixer, source, expectedCollectionId);
    if (result.Succeeded())
    {
        RecordUsageSignal(ProductEventSignal, SourceCreatedEvent, 0);
    }
    return CompleteCoreOperation(result);
}

RuntimeResult ApplicationSession::RenameCoreSource(const std::wstring& sourceId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    return CompleteCoreOperation(core->RenameSourceDefinition(sourceId, name));
}

RuntimeResult ApplicationSession::SetCoreSourceGroupSettings(const std::wstring& sourceId, const std::wstring& name,
                                                             bool singleActiveSource)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.f963647aacdb1967"));
    }
    return CompleteCoreOperation(core->SetSourceGroupSettings(sourceId, name, singleActiveSource));
}

} // namespace Orvex::Native::Runtime
