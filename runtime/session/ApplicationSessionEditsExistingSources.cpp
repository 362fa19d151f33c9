// Existing sources placed in scenes once more, and catalog sources copied into a scene.
// A source that was valid in one layout may not be in another, so a provider-backed
// source has its stored settings judged again in the target scene's render context
// before the core adds anything.

#include "foundation/text/CodePointCase.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionEditsSourceChecks.h"
#include "runtime/session/SceneEditSourceNaturalExtent.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <tuple>

namespace Orvex::Native::Runtime
{

namespace
{

// Five exact zeros; a NaN is not zero and goes on to the core, which refuses it.
bool IsZeroTransform(const Core::DomainTransform& transform) noexcept
{
    return transform.x == 0.0 && transform.y == 0.0 && transform.scale_x == 0.0 && transform.scale_y == 0.0 &&
           transform.rotation_degrees == 0.0;
}

bool IsGuestMediaKey(const std::wstring& providerKey)
{
    return Core::Text::TrimLowerCodePoints(providerKey) == L"guestmedia";
}

// Success, or the refusal of the stored source in that scene.
RuntimeResult ValidateExistingProviderBackedSourceForScene(const Core::DomainSnapshot& snapshot,
                                                           Providers::SourceProviderCatalog* catalog,
                                                           const std::wstring& sceneId, const std::wstring& layoutId,
                                                           const std::wstring& sourceId)
{
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(snapshot, sourceId);
    if (source == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.2e792d1dc36b"));
    }
    if (IsGuestMediaKey(source->provider_key))
    {
        return MakeResult(RuntimeCode::InvalidArgument, L"Guest media is managed from the Guest panel.");
    }
    if (!Core::SourceTypeRegistry::IsProviderBacked(source->source_type_value))
    {
        return RuntimeOk();
    }
    if (catalog == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Source Provider lifecycle is unavailable.");
    }
    return SourceProviderResultToRuntime(
        catalog->ValidateSettings(*source, Providers::ToProviderSettings(source->settings),
                                  SourceProviderRenderContextForScene(snapshot, sceneId, layoutId)));
}

// Scene, guest media and replay sources stay single; of groups only those a virtual set
// library made can be copied.
bool IsDuplicableCatalogSource(const Core::SourceDefinitionRecord& source)
{
    switch (static_cast<Core::SourceType>(source.source_type_value))
    {
    case Core::SourceType::Scene:
    case Core::SourceType::GuestMedia:
    case Core::SourceType::Replay:
        return false;
    case Core::SourceType::Group:
        return Core::VirtualSets::MatchesKind(source, Core::VirtualSets::Kind::VirtualSet);
    default:
        return true;
    }
}

} // namespace

RuntimeResult ApplicationSession::AddCoreSourceToScene(const std::wstring& sceneId, const std::wstring& layoutId,
                                                       const std::wstring& sourceId)
{
    // The layout origin at the natural size: the core draws a scale of 1 as the source's
    // own size, so no extent is measured here.
    return AddCoreSourceToSceneConfigured(sceneId, layoutId, sourceId, true,
                                          Core::DomainTransform{0.0, 0.0, 1.0, 1.0, 0.0});
}

RuntimeResult ApplicationSession::AddCoreSourceToSceneConfigured(const std::wstring& sceneId,
                                                                 const std::wstring& layoutId,
                                                                 const std::wstring& sourceId, bool enabled,
                                                                 const Core::DomainTransform& transform)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (!domain)
    {
        domain = std::make_shared<const Core::DomainSnapshot>();
    }
    if (RuntimeResult refused = ValidateExistingProviderBackedSourceForScene(*domain, sourceProviderCatalog.get(),
                                                                             sceneId, layoutId, sourceId);
        refused.Failed())
    {
        return refused;
    }
    Core::DomainTransform placed = transform;
    if (IsZeroTransform(transform))
    {
        const Core::LayoutRecord* layout = Core::FindLayoutById(*domain, layoutId);
        const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain, sourceId);
        if (layout == nullptr || source == nullptr)
        {
            return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.f5f14752c6ba4b8e"));
        }
        // Natural size types are placed by the core from what it knows of their frames.
        if (!Core::SourceTypeRegistry::UsesNaturalSizePlacement(source->source_type_value))
        {
            std::tie(placed.scale_x, placed.scale_y) = ResolveSceneEditSourceNaturalExtent(
                *layout, *source, sourceProviderCatalog.get(), graphicsSession.get());
        }
    }
    Core::SceneItemRecord item;
    return CompleteCoreOperation(core->AddSourceToScene(sceneId, layoutId, sourceId, enabled, placed, item));
}

RuntimeResult ApplicationSession::DuplicateCatalogSource(const std::wstring& collectionId, const std::wstring& sceneId,
                                                         const std::wstring& layoutId, const std::wstring& sourceId,
                                                         bool enabled, bool allowManagedScenes)
{
    const RuntimeResult unavailable = MakeResult(
        RuntimeCode::NotFound,
        UiMessage(L"automation.sourceCatalogPlacement.sourceUnavailable.ApplicationSession.DuplicateCatalogSource"));
    Core::CoreSession* core = coreSession.get();
    const std::shared_ptr<const Core::DomainSnapshot> domain = core != nullptr ? core->AcquireDomainState() : nullptr;
    if (!domain)
    {
        return unavailable;
    }
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(*domain, sourceId);
    if (source == nullptr || source->collection_id != collectionId || !IsDuplicableCatalogSource(*source))
    {
        return unavailable;
    }
    if (RuntimeResult refused = ValidateExistingProviderBackedSourceForScene(*domain, sourceProviderCatalog.get(),
                                                                             sceneId, layoutId, sourceId);
        refused.Failed())
    {
        return refused;
    }
    return CompleteCoreOperation(
        core->DuplicateCatalogSource(collectionId, sceneId, layoutId, *source, enabled, allowManagedScenes));
}

} // namespace Orvex::Native::Runtime
