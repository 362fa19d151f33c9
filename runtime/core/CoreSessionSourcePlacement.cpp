// Bringing sources into scenes: new sources created in a scene (through the credential
// step), existing sources placed, catalog copies, a Normal collection's content scene
// placement and batches of imported media files.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionSources.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/CodePointCase.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Puts new or existing sources into a scene. Creating a source with settings goes through
// RunSourceSettingsWrite, which handles the credential, the save, the rollback and the publishing,
// while placing an existing source is a plain domain edit. Catalog copies and scene placements
// first validate their target against a snapshot taken under the session mutex, then share one
// helper that expects the mutex to be held. Media import calls the workspace directly for each
// file and saves once at the end, restoring the snapshot when a file fails or the import is
// cancelled.
constexpr NotOpenRefusal kSourcesNotOpen{EditSubject::SourceDefinitions, EditVerb::BeChanged};
constexpr NotOpenRefusal kItemsNotOpen{EditSubject::SceneItems, EditVerb::BeChanged};
constexpr wchar_t kSourceUnavailable[] = L"automation.sourceCatalogPlacement.sourceUnavailable";
// A batch of 256 records is accepted and one of 257 is refused as a whole.
constexpr std::size_t kMaxMediaImport = 256;

// Kinds of source a catalog copy would break: scene references, guest media, replay,
// plain groups (a virtual set group is copied), a virtual set's own images and sources
// whose items place a private copy.
bool IsDuplicableCatalogSource(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    const auto type = static_cast<SourceType>(source.source_type_value);
    if (type == SourceType::Scene || type == SourceType::GuestMedia || type == SourceType::Replay)
    {
        return false;
    }
    // A group passes this test only with a non-empty library id.
    if (type == SourceType::Group && SourceSettingText(source.settings, L"virtualSet.libraryId").empty())
    {
        return false;
    }
    // The presence of the key alone decides, even when its value is empty.
    if (FindSourceSetting(source.settings, L"virtualSet.imageOwner") != nullptr)
    {
        return false;
    }
    // A single scene item with a shared source id is enough to refuse the copy.
    return std::none_of(snapshot.scene_items.begin(), snapshot.scene_items.end(), [&](const SceneItemRecord& item) {
        return item.source_id == source.id && !item.shared_source_id.empty();
    });
}

// A record of any other type stops the import and undoes the files already added by it.
bool IsMediaImportType(SourceType type) noexcept
{
    return type == SourceType::Video || type == SourceType::Image || type == SourceType::Audio ||
           type == SourceType::Presentation;
}

// The base name, then the base name with " 2", " 3", ... until no name in use matches
// it when both are lower-cased.
std::wstring UniqueImportName(const std::wstring& base, const std::vector<std::wstring>& loweredNamesInUse)
{
    // Only the candidate is lower-cased here, so the list must already hold lower-cased names or a
    // clash would be missed.
    const auto taken = [&](const std::wstring& candidate) {
        return std::find(loweredNamesInUse.begin(), loweredNamesInUse.end(), Text::LowerCodePoints(candidate)) !=
               loweredNamesInUse.end();
    };
    std::wstring candidate = base;
    // The number follows the whole base name, extension included. With "clip.mp4" and "clip.mp4 2"
    // in use the result is "clip.mp4 3", and a free base name is returned unchanged. The loop ends
    // because the list of names is finite.
    for (std::uint64_t number = 2; taken(candidate); ++number)
    {
        candidate = base + L" " + std::to_wstring(number);
    }
    return candidate;
}

// The scene a catalog placement may go into, or null.
const SceneRecord* FindCatalogPlacementScene(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                             std::wstring_view sceneId, std::wstring_view layoutId, bool anyScene)
{
    // An empty collection id is refused by itself, as it could otherwise match an empty active id.
    // A collection that is not active cannot receive a placement.
    if (collectionId.empty() || ActiveCollectionId(snapshot) != collectionId)
    {
        return nullptr;
    }
    const LayoutRecord* layout = FindLayoutById(snapshot, layoutId);
    const SceneRecord* scene = FindSceneById(snapshot, sceneId);
    // The layout and the scene must exist and both belong to the collection. A scene with a fixed
    // source is refused here, before anyScene is looked at, so that flag cannot let it through.
    if (layout == nullptr || layout->collection_id != collectionId || scene == nullptr ||
        scene->collection_id != collectionId || !scene->fixed_source.empty())
    {
        return nullptr;
    }
    // The flag lifts only the scene type rules below and leaves the collection, layout and fixed
    // source rules in force.
    if (anyScene)
    {
        return scene;
    }
    // Either reference id makes the scene a referencing one. A single source scene without a
    // reference is still accepted, while a system managed or managed channel scene is refused with
    // or without one.
    const bool referencing = !scene->source_reference_scene_id.empty() || !scene->source_reference_scene_item_id.empty();
    if (scene->managed_by_system || scene->scene_type == kSceneTypeManagedChannel ||
        (scene->scene_type == kSceneTypeSingleSource && referencing))
    {
        return nullptr;
    }
    return scene;
}

} // namespace

// Creates the source with empty settings, so no credential is stored for it.
CoreResult CoreSession::CreateSourceInScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                            const std::wstring& providerKey, const std::wstring& name, bool enabled,
                                            SourceDefinitionRecord& source, SceneItemRecord& item)
{
    return CreateSourceInScene(sceneIdOrName, layoutId, providerKey, name, enabled, {}, source, item);
}

// Creates the source and its scene item in one write, so a failure leaves neither behind. This
// form passes no transform and leaves the placement to the workspace.
CoreResult CoreSession::CreateSourceInScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                            const std::wstring& providerKey, const std::wstring& name, bool enabled,
                                            const std::vector<SourceSettingRecord>& settings,
                                            SourceDefinitionRecord& source, SceneItemRecord& item)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourcesNotOpen.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    return RunSourceSettingsWrite(previous, providerKey, {}, settings,
                                  [&](const std::vector<SourceSettingRecord>& prepared) {
                                      return workspace_.CreateSourceInScene(sceneIdOrName, layoutId, providerKey, name,
                                                                            enabled, prepared, source, item);
                                  });
}

// Takes the lock and the snapshot, then hands over to the locked helper. Methods that already hold
// the mutex call that helper directly.
CoreResult CoreSession::CreateSourceInScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                            const std::wstring& providerKey, const std::wstring& name, bool enabled,
                                            const std::vector<SourceSettingRecord>& settings,
                                            const DomainTransform& transform, SourceDefinitionRecord& source,
                                            SceneItemRecord& item, const std::wstring& wantedSourceId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourcesNotOpen.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    return CreateSourceInSceneWithTransformLocked(previous, sceneIdOrName, layoutId, providerKey, name, enabled,
                                                  settings, transform, source, item, wantedSourceId);
}

// The caller must hold the session mutex, have checked that the session is open, and pass a
// snapshot taken under that lock. That snapshot is restored on failure and recorded for undo, so
// an older one would discard changes made since. The empty current settings mark the source as
// new.
CoreResult CoreSession::CreateSourceInSceneWithTransformLocked(
    const DomainSnapshot& previous, const std::wstring& sceneIdOrName, const std::wstring& layoutId,
    const std::wstring& providerKey, const std::wstring& name, bool enabled,
    const std::vector<SourceSettingRecord>& settings, const DomainTransform& transform, SourceDefinitionRecord& source,
    SceneItemRecord& item, const std::wstring& wantedSourceId)
{
    return RunSourceSettingsWrite(previous, providerKey, {}, settings,
                                  [&](const std::vector<SourceSettingRecord>& prepared) {
                                      return workspace_.CreateSourceInScene(sceneIdOrName, layoutId, providerKey, name,
                                                                            enabled, prepared, transform, source, item,
                                                                            wantedSourceId);
                                  });
}

// Places a source that already exists. Its settings are not rewritten, so there is no credential
// step, and the refusal for a closed session speaks of scene items.
CoreResult CoreSession::AddSourceToScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                         const std::wstring& sourceId, SceneItemRecord& item)
{
    return RunDomainEdit(kItemsNotOpen, [&](WorkspaceSession& workspace) {
        return workspace.AddSourceToScene(sceneIdOrName, layoutId, sourceId, item);
    });
}

CoreResult CoreSession::AddSourceToScene(const std::wstring& sceneIdOrName, const std::wstring& layoutId,
                                         const std::wstring& sourceId, bool enabled, const DomainTransform& transform,
                                         SceneItemRecord& item)
{
    return RunDomainEdit(kItemsNotOpen, [&](WorkspaceSession& workspace) {
        return workspace.AddSourceToScene(sceneIdOrName, layoutId, sourceId, enabled, transform, item);
    });
}

// Copies a source under a new name into a scene of the active collection. The caller passes the
// record as it last saw it, and the copy is made only if the current record still equals it in
// full.
CoreResult CoreSession::DuplicateCatalogSource(const std::wstring& collectionId, const std::wstring& sceneId,
                                               const std::wstring& layoutId, const SourceDefinitionRecord& seen,
                                               bool enabled, bool anyScene)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return NotOpenRefusal::Key(L"automation.sourceCatalogPlacement.unavailable").Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    if (FindCatalogPlacementScene(previous, collectionId, sceneId, layoutId, anyScene) == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"automation.sourceCatalogPlacement.unavailable.CoreSession.DuplicateCatalogSource");
    }
    const auto found =
        std::find_if(previous.source_definitions.begin(), previous.source_definitions.end(),
                     [&](const SourceDefinitionRecord& source) {
                         return source.id == seen.id && source.collection_id == collectionId;
                     });
    // The end test must come first, since the other two read the found record. Comparing the whole
    // record means that a rename or a settings change since the caller's read refuses the copy.
    if (found == previous.source_definitions.end() || *found != seen || !IsDuplicableCatalogSource(previous, *found))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, kSourceUnavailable);
    }
    // The reference points into the local snapshot, so its provider key and settings stay valid
    // while the write changes the workspace.
    const SourceDefinitionRecord& source = *found;
    const std::wstring name = UniqueCatalogSourceName(previous, collectionId, source.name);
    // The helper needs both records as outputs, but this method hands neither back to its caller.
    SourceDefinitionRecord created;
    SceneItemRecord item;
    // No current settings: a credential id of the original is not carried over.
    return CreateSourceInSceneWithTransformLocked(previous, sceneId, layoutId, source.provider_key, name, enabled,
                                                  source.settings, DomainTransform{}, created, item, {});
}

// Shows a scene inside another one by creating a source of the Scene provider that refers to it.
// The background flag takes part in choosing which scene is shown and also decides the name of the
// new source.
CoreResult CoreSession::AddNormalScenePlacement(const std::wstring& collectionId, const std::wstring& sceneId,
                                                const std::wstring& layoutId, bool background)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return NotOpenRefusal::Key(L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement")
            .Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    const SceneRecord* placement = FindCatalogPlacementScene(previous, collectionId, sceneId, layoutId, false);
    // The resolver takes the placement scene by reference, so it is called only when one was
    // found. An unsuitable target and an unresolved scene both end in the same failure below.
    const SceneRecord* shown = placement == nullptr ? nullptr : ResolveNormalScenePlacement(previous, *placement, background);
    if (shown == nullptr)
    {
        return Localization::Failure(
            CoreErrorCode::InvalidState,
            L"automation.sourceCatalogPlacement.unavailable.CoreSession.AddNormalScenePlacement2");
    }
    // The source stores the id and also the name the shown scene has in this snapshot.
    const std::vector<SourceSettingRecord> settings{{L"sceneId", SettingValue::Text(shown->id)},
                                                    {L"sceneName", SettingValue::Text(shown->name)}};
    // A background placement is named after the shown scene and a content placement starts from a
    // fixed name. Both are passed through the unique name helper with the collection id.
    const std::wstring name = UniqueCatalogSourceName(previous, collectionId, background ? shown->name : L"Content");
    SourceDefinitionRecord created;
    SceneItemRecord item;
    return CreateSourceInSceneWithTransformLocked(previous, sceneId, layoutId, L"Scene", name, true, settings,
                                                  DomainTransform{}, created, item, {});
}

// Adds a batch of media files as one edit: either the wanted files are all added and saved, or the
// count stays zero. Cancellation returns success with a count of zero, so callers need the count
// as well as the result to tell it from a finished import.
CoreResult CoreSession::ImportMediaSources(const std::wstring& sceneId, const std::wstring& layoutId,
                                           const std::vector<SourceDefinitionRecord>& records,
                                           std::uint64_t& imported, const std::atomic<bool>* cancel, bool enabled)
{
    // Set before the first check, so each early return also reports zero.
    imported = 0;
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return NotOpenRefusal(NotOpenSentence::CoreNotOpen).Result();
    }
    if (records.empty() || records.size() > kMaxMediaImport)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Invalid media import size.");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    const SceneRecord* scene = FindSceneById(previous, sceneId);
    // A single source scene takes only the first record: five records give a count of 1 and the
    // other four are ignored. The scene may still be null here, which is why it is tested before
    // its type is read.
    const std::size_t count = scene != nullptr && scene->scene_type == kSceneTypeSingleSource ? 1 : records.size();
    const LayoutRecord* layout = FindLayoutById(previous, layoutId);
    if (scene == nullptr || layout == nullptr || layout->collection_id != scene->collection_id)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core media import target layout is unavailable.");
    }
    // Names are gathered from all source definitions in the snapshot, not only those of the target
    // collection, so an imported name is unique across collections.
    std::vector<std::wstring> namesInUse;
    namesInUse.reserve(previous.source_definitions.size() + count);
    for (const SourceDefinitionRecord& source : previous.source_definitions)
    {
        namesInUse.push_back(Text::LowerCodePoints(source.name));
    }
    // A null pointer means the caller offers no way to cancel.
    const auto cancelled = [&] { return cancel != nullptr && cancel->load(std::memory_order_acquire); };
    // Each way out of the loop before its end goes through here, because earlier rounds may
    // already have added sources to the workspace.
    const auto fail = [&](CoreResult failure) {
        workspace_.RestoreSnapshot(previous);
        return failure;
    };

    for (std::size_t index = 0; index < count; ++index)
    {
        // Tested before each file, so a file that has been started is finished before a
        // cancellation takes effect.
        if (cancelled())
        {
            return fail(CoreOk());
        }
        const SourceDefinitionRecord& record = records[index];
        const SourceTypeMetadataRecord* type = SourceTypeRegistry::FindByName(record.provider_key);
        if (type == nullptr || !IsMediaImportType(type->value))
        {
            return fail(CoreFailure(CoreErrorCode::InvalidArgument, L"Unsupported media import provider."));
        }
        // A record without a name takes the name of its type. Two unnamed records of one type get
        // that name and the same name followed by " 2", provided neither is in use.
        const std::wstring name =
            UniqueImportName(record.name.empty() ? std::wstring(type->name) : record.name, namesInUse);
        SourceDefinitionRecord source;
        SceneItemRecord item;
        // Media files carry no credentials: their settings are stored as given.
        if (CoreResult result = workspace_.CreateSourceInScene(sceneId, layoutId, record.provider_key, name, enabled,
                                                               record.settings, DomainTransform{}, source, item, {});
            result.Failed())
        {
            return fail(std::move(result));
        }
        // The new name joins the list so that later files in this batch see it. Two records named
        // "a.png" become "a.png" and "a.png 2".
        namesInUse.push_back(Text::LowerCodePoints(name));
    }
    // The last chance to cancel: once the save below has begun, the flag is no longer read.
    if (cancelled())
    {
        return fail(CoreOk());
    }
    // One save covers the whole batch, and the count is reported only after it succeeds.
    CoreResult result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    if (result.Succeeded())
    {
        imported = count;
    }
    return result;
}

} // namespace Orvex::Native::Core
