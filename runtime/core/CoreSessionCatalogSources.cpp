// Batches of the source catalog: place sources, delete unused sources, place scene
// sources or live-clone scenes, each batch checked whole first and then applied whole
// or not at all as one commit.
#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/SceneNameMarks.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// The limit itself is allowed: 4096 ids pass, 4097 are refused.
constexpr std::size_t kMaxCatalogBatch = 4096;
// The keys tell the refusals apart: the shape of the call, the confined context, an empty or
// repeated id, a missing source, and a scene that does not qualify.
constexpr wchar_t kBatchInvalid[] = L"sourceCatalog.batch.invalid";
constexpr wchar_t kBatchContext[] = L"sourceCatalog.batch.invalid.CoreSession.context2";
constexpr wchar_t kBatchEntryRepeated[] = L"sourceCatalog.batch.invalid.CoreSession.context1";
constexpr wchar_t kBatchSourceMissing[] = L"sourceCatalog.batch.invalid.CoreSession.context3";
constexpr wchar_t kBatchSceneInvalid[] = L"sourceCatalog.batch.invalid.CoreSession.context2.CoreSession.MutateCatalogSources";

CoreResult BatchFailure(CoreErrorCode code, const wchar_t* key)
{
    return Localization::Failure(code, key);
}

// The collection a batch is confined to, when the caller names one.
struct BatchCollection
{
    std::wstring_view id;
    // Set for an active collection of functionality level 0; it switches on the extra test in
    // SceneQualifies.
    bool normal = false;
};

// A scene the confined batch may name: a visible user scene of the collection, and in
// a Normal collection neither the background nor one showing a fixed source.
bool SceneQualifies(const SceneRecord& scene, const BatchCollection& collection)
{
    if (scene.collection_id != collection.id || scene.is_hidden || scene.managed_by_system ||
        scene.scene_type == kSceneTypeManagedChannel)
    {
        return false;
    }
    return !collection.normal || SceneReferenceableInNormal(scene);
}

// The first Scene source available in the collection that shows the scene and is not
// a live clone's own reference.
const SourceDefinitionRecord* FindSceneSourceShowing(const DomainSnapshot& snapshot, std::wstring_view collectionId,
                                                     std::wstring_view sceneId)
{
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // A missing setting, or one that is not Boolean, means the source is not a live clone.
        const SourceSettingRecord* liveClone = FindSourceSetting(source.settings, L"scene.liveClone");
        const bool isLiveClone =
            liveClone != nullptr && liveClone->value.kind == SettingValueKind::Boolean && liveClone->value.booleanValue;
        // The scene id is compared exactly, and the first match in snapshot order wins.
        if (source.source_type_value == static_cast<std::uint32_t>(SourceType::Scene) &&
            SourceAvailableInCollection(source, collectionId) && !isLiveClone &&
            SourceSettingText(source.settings, L"sceneId") == sceneId)
        {
            return &source;
        }
    }
    return nullptr;
}

// The marked clone name, numbered from 2 while a scene of the collection has it.
std::wstring LiveCloneName(const DomainSnapshot& snapshot, const SceneRecord& scene)
{
    // Names in other collections do not count. If the marked name and the same name with " 2" are
    // taken, the loop ends at " 3".
    const std::wstring marked = MarkSceneName(scene.name + L" Clone", true);
    const auto taken = [&](const std::wstring& name) {
        return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(), [&](const SceneRecord& other) {
            return other.collection_id == scene.collection_id && other.name == name;
        });
    };
    std::wstring name = marked;
    for (std::uint64_t number = 2; taken(name); ++number)
    {
        name = marked + L" " + std::to_wstring(number);
    }
    return name;
}

} // namespace

// The flags choose the work: deleteSources removes sources, neither flag places sources, sceneIds
// places scenes through Scene sources, and liveClone with sceneIds places clones of them. All ids
// are read against one snapshot, the workspace is then changed entry by entry, and a single save
// ends the batch.
CoreResult CoreSession::MutateCatalogSources(const std::wstring& targetSceneId, const std::wstring& targetLayoutId,
                                             const std::vector<std::wstring>& ids, bool deleteSources, bool enabled,
                                             std::uint64_t& processed, const std::atomic<bool>* cancel, bool sceneIds,
                                             bool liveClone, std::wstring_view collectionId)
{
    // Stays 0 on each path except a successful save, so a caller may read it after a refusal too.
    processed = 0;
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return NotOpenRefusal(NotOpenSentence::CoreNotOpen).Result();
    }
    // Live clones are made from scenes and cannot be combined with deletion, so those flag mixes
    // are refused before the ids are read.
    if (ids.empty() || ids.size() > kMaxCatalogBatch || (liveClone && (!sceneIds || deleteSources)))
    {
        return BatchFailure(CoreErrorCode::InvalidArgument, kBatchInvalid);
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    const SceneRecord* target = FindSceneById(previous, targetSceneId);

    // An empty collection id leaves the batch unconfined, and the checks tied to it are skipped.
    BatchCollection confined{collectionId};
    if (!collectionId.empty())
    {
        const CollectionRecord* active = FindActiveCollection(previous);
        const bool exists = active != nullptr && active->id == collectionId;
        confined.normal = exists && active->functionality_level == 0;
        const LayoutRecord* layout = FindLayoutById(previous, targetLayoutId);
        // A confined batch may only place scenes. The named collection must be the active one, the
        // target must qualify and take placements, and the layout must belong to the collection. A
        // single-source target accepts exactly one id here.
        const bool accepted =
            sceneIds && !deleteSources && exists && target != nullptr && SceneQualifies(*target, confined) &&
            !SceneTakesNoPlacement(*target) && (target->scene_type != kSceneTypeSingleSource || ids.size() == 1) &&
            layout != nullptr && layout->collection_id == collectionId;
        if (!accepted)
        {
            return BatchFailure(CoreErrorCode::InvalidArgument, kBatchContext);
        }
    }

    // Outside a confined batch, a single-source target uses the first id alone: with three ids the
    // count is 1, and the other two are neither checked nor placed. Deletion ignores the target
    // and covers them all.
    const std::size_t count =
        !deleteSources && target != nullptr && target->scene_type == kSceneTypeSingleSource ? 1 : ids.size();
    // Holds views into ids, which outlives the set.
    std::unordered_set<std::wstring_view> seen;
    for (std::size_t index = 0; index < count; ++index)
    {
        const std::wstring& id = ids[index];
        // For a, b, a the third insert finds a already present and the whole batch is refused.
        if (id.empty() || !seen.insert(id).second)
        {
            return BatchFailure(CoreErrorCode::InvalidArgument, kBatchEntryRepeated);
        }
        if (!sceneIds)
        {
            if (FindSourceDefinition(previous, id) == nullptr)
            {
                return BatchFailure(CoreErrorCode::NotFound, kBatchSourceMissing);
            }
            if (deleteSources)
            {
                bool unused = false;
                // Asked for every source before the first deletion, so one source in use refuses
                // the batch while the workspace is still untouched.
                if (CoreResult checked = workspace_.IsSourceDefinitionUnusedInActiveCollection(id, unused);
                    checked.Failed())
                {
                    return checked;
                }
                if (!unused)
                {
                    return BatchFailure(CoreErrorCode::InvalidState, L"sourceCatalog.batch.inUse");
                }
            }
            continue;
        }
        const SceneRecord* scene = FindSceneById(previous, id);
        // Scenes must share the target's collection, and scene ids cannot be deleted through this
        // call. In a confined batch the target itself is also excluded, which keeps it from
        // showing itself.
        if (deleteSources || target == nullptr || scene == nullptr || scene->collection_id != target->collection_id ||
            (!collectionId.empty() && (id == targetSceneId || !SceneQualifies(*scene, confined))))
        {
            return BatchFailure(CoreErrorCode::InvalidArgument, kBatchSceneInvalid);
        }
    }

    // Without a flag the batch cannot be cancelled.
    const auto cancelled = [&] { return cancel != nullptr && cancel->load(std::memory_order_acquire); };
    // Puts the workspace back as it was before the first entry and passes the result through. A
    // cancelled batch returns success with processed at 0, which is how a caller can tell it from
    // a finished one.
    const auto restore = [&](CoreResult result) {
        workspace_.RestoreSnapshot(previous);
        return result;
    };
    for (std::size_t index = 0; index < count; ++index)
    {
        if (cancelled())
        {
            return restore(CoreOk());
        }
        // The entries from here on change only the workspace in memory; saving waits until all
        // have succeeded.
        const std::wstring& id = ids[index];
        CoreResult result;
        SceneItemRecord item;
        SourceDefinitionRecord source;
        if (deleteSources)
        {
            result = workspace_.DeleteUnusedSourceDefinitionInActiveCollection(id);
        }
        else if (!sceneIds)
        {
            result = workspace_.AddSourceToScene(targetSceneId, targetLayoutId, id, enabled, DomainTransform{}, item);
        }
        else if (!liveClone)
        {
            // Dereferenced without a test because the checking loop found this id in the same
            // snapshot. The target is known to exist for the same reason.
            const SceneRecord& shown = *FindSceneById(previous, id);
            // Reuses a Scene source that already shows the scene, so a new one is created only
            // when there is none. Looking in the old snapshot is enough, since no id occurs twice
            // in a batch.
            if (const SourceDefinitionRecord* existing = FindSceneSourceShowing(previous, target->collection_id, id))
            {
                result = workspace_.AddSourceToScene(targetSceneId, targetLayoutId, existing->id, enabled,
                                                     DomainTransform{}, item);
            }
            else
            {
                result = workspace_.CreateSourceInScene(targetSceneId, targetLayoutId, L"Scene", shown.name, enabled,
                                                        {{L"sceneId", SettingValue::Text(shown.id)}},
                                                        DomainTransform{}, source, item, {});
            }
        }
        else
        {
            // Clones made earlier in the batch take their names into account.
            const DomainSnapshot working = workspace_.Snapshot();
            // The scene to clone comes from the checked snapshot, while the name is tested against
            // the working one. The new Scene source then shows the clone, not the scene that was
            // named.
            const SceneRecord& cloned = *FindSceneById(previous, id);
            SceneRecord clone;
            result = workspace_.CloneScene(id, LiveCloneName(working, cloned), clone);
            if (result.Succeeded())
            {
                result = workspace_.CreateSourceInScene(targetSceneId, targetLayoutId, L"Scene", clone.name, enabled,
                                                        {{L"sceneId", SettingValue::Text(clone.id)}},
                                                        DomainTransform{}, source, item, {});
            }
        }
        if (result.Failed())
        {
            return restore(std::move(result));
        }
    }
    // The last chance to cancel: it catches a request made during the final entry. Once the save
    // starts, the flag is no longer read.
    if (cancelled())
    {
        return restore(CoreOk());
    }
    // The whole batch is saved as one edit against the state from before it.
    CoreResult result = SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    if (result.Succeeded())
    {
        processed = count;
    }
    return result;
}

} // namespace Orvex::Native::Core
