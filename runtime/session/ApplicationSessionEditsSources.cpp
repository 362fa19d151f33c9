// Creating a source in a scene: the type comes from the source type registry, a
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
#include "runtime/session/UiLocalization.h"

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

RuntimeResult FromProviderResult(const Providers::SourceProviderResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    return MakeResult(static_cast<RuntimeCode>(result.code),
                      result.messageKey.empty() ? result.message : UiMessage(result.messageKey));
}

// The render context a source placed in that scene renders in.
Providers::SourceProviderRuntimeRenderContext SourceProviderRenderContextForScene(const Core::DomainSnapshot& snapshot,
                                                                                  std::wstring_view sceneId,
                                                                                  std::wstring_view layoutId)
{
    return SourceProviderRenderContextFromLayout(snapshot, LayoutForScene(snapshot, sceneId, layoutId), {}, 0);
}

} // namespace

RuntimeResult ApplicationSession::CreateCoreSourceInScene(const std::wstring& sceneId, const std::wstring& layoutId,
                                                          const std::wstring& sourceType, const std::wstring& name,
                                                          bool enabled)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const Core::SourceTypeMetadataRecord* type = Core::SourceTypeRegistry::FindByName(sourceType);
    if (type == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, L"Core source type was not found in the approved source catalog.");
    }
    // The lookup is exact, so only the registry's own spelling reaches this check.
    if (type->value == Core::SourceType::GuestMedia)
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Guest media is managed from the Guest panel.");
    }
    if (Core::SourceTypeRegistry::IsProviderBacked(type->value))
    {
        Providers::SourceProviderCatalog* catalog = sourceProviderCatalog.get();
        if (catalog == nullptr)
        {
            return MakeResult(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable.");
        }
        // Judged before anything is stored, under an id no stored source can have.
        Core::SourceDefinitionRecord validation;
        validation.id = L"source-settings-validation";
        validation.source_type_value = static_cast<std::uint32_t>(type->value);
        validation.provider_key = std::wstring(type->name);
        validation.name = name;
        const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
        const Providers::SourceProviderRuntimeRenderContext context =
            domain ? SourceProviderRenderContextForScene(*domain, sceneId, layoutId)
                   : Providers::SourceProviderRuntimeRenderContext{};
        const RuntimeResult judged = FromProviderResult(
            catalog->ValidateSettings(validation, Providers::ToProviderSettings(validation.settings), context));
        if (judged.Failed())
        {
            return judged;
        }
    }
    Core::SourceDefinitionRecord source;
    Core::SceneItemRecord item;
    return CompleteCoreOperation(core->CreateSourceInScene(sceneId, layoutId, sourceType, name, enabled, source, item));
}

} // namespace Orvex::Native::Runtime
