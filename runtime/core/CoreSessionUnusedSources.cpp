// Housekeeping of the active collection's sources: the unused ones (counted, checked and
// deleted) and the local files sources name that no longer exist (scanned, searched,
// replaced and deleted as one undoable request).
#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <map>
#include <set>
#include <tuple>

namespace Orvex::Native::Core
{
namespace
{

constexpr NotOpenRefusal kCountNotOpen{EditSubject::SourceDefinitions, EditVerb::BeCounted};
constexpr NotOpenRefusal kDeleteAllNotOpen{EditSubject::SourceDefinitions, EditVerb::BeDeleted};
constexpr NotOpenRefusal kRecoveryNotOpen = NotOpenRefusal::Key(L"native.d7def81ccf071615");
// The limit is inclusive: a request with 100000 entries is accepted, one with 100001 is refused.
constexpr std::size_t kMaxMissingDeletions = 100000;

// These numbers are compared with `source_type_value` of the stored definitions, so they must stay
// equal to the values used there.
constexpr std::uint32_t kImageSlideShowType = 23;
constexpr std::uint32_t kDrawType = 76;
constexpr std::uint32_t kDynamicMediaType = 81;

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept
{
    // `substr` clamps the length, so a text shorter than the prefix simply compares unequal, and
    // position 0 cannot throw. For example `info` against `infoTemplate.` compares four characters
    // with thirteen and gives false.
    return text.substr(0, prefix.size()) == prefix;
}

// A source that keeps other content besides the missing entry loses only that entry.
bool LosesOnlyTheEntry(std::uint32_t sourceType, std::wstring_view key) noexcept
{
    // Either the type or the key is enough. Type 76 qualifies with any key, while a type outside
    // the three qualifies only for a key such as `infoTemplate.id`; otherwise the caller deletes
    // the whole source.
    return sourceType == kImageSlideShowType || sourceType == kDrawType || sourceType == kDynamicMediaType ||
           StartsWith(key, L"infoTemplate.");
}

MissingSourceFileReplacementRecord Removal(std::wstring sourceId, std::wstring key, std::wstring filterNodeId = {})
{
    // The replacement path is left empty, and that is what makes this record a removal instead of
    // a new file. The content item id stays empty too.
    MissingSourceFileReplacementRecord replacement;
    replacement.source_id = std::move(sourceId);
    replacement.path_key = std::move(key);
    replacement.filter_node_id = std::move(filterNodeId);
    return replacement;
}

// Reinstalls the state of the request's start unless the request committed.
class RollbackGuard
{
public:
    // Only references are kept, so the workspace and the snapshot must both outlive the guard.
    RollbackGuard(WorkspaceSession& workspace, const DomainSnapshot& snapshot) : workspace_(workspace), snapshot_(snapshot)
    {
    }
    // Runs on every way out of the scope, early returns and exceptions included, so the steps of a
    // request need no rollback of their own.
    ~RollbackGuard()
    {
        if (armed_)
        {
            workspace_.RestoreSnapshot(snapshot_);
        }
    }
    RollbackGuard(const RollbackGuard&) = delete;
    RollbackGuard& operator=(const RollbackGuard&) = delete;
    void Release() noexcept { armed_ = false; }

private:
    WorkspaceSession& workspace_;
    const DomainSnapshot& snapshot_;
    bool armed_ = true;
};

} // namespace

CoreResult CoreSession::CountUnusedSourceDefinitionsInActiveCollection(std::uint64_t& count) const
{
    std::lock_guard lock(sessionMutex_);
    // A refusal returns before `count` is written, so its value means something only after
    // success.
    if (!IsOpen())
    {
        return kCountNotOpen.Result();
    }
    return workspace_.CountUnusedSourceDefinitionsInActiveCollection(count);
}

CoreResult CoreSession::CountUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                            std::uint64_t& count) const
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kCountNotOpen.Result();
    }
    return workspace_.CountUnusedSourceDefinitionsInActiveCollectionByType(sourceType, count);
}

CoreResult CoreSession::IsSourceDefinitionUnusedInActiveCollection(const std::wstring& sourceId, bool& unused) const
{
    // Set before the open check, so a refused call does not report the source as unused.
    unused = false;
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return NotOpenRefusal::Key(L"native.7a510c40fa25f796").Result();
    }
    return workspace_.IsSourceDefinitionUnusedInActiveCollection(sourceId, unused);
}

CoreResult CoreSession::DeleteUnusedSourceDefinitionInActiveCollection(const std::wstring& sourceId)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.9ca07561f74fc21c"), [&](WorkspaceSession& workspace) {
        return workspace.DeleteUnusedSourceDefinitionInActiveCollection(sourceId);
    });
}

CoreResult CoreSession::DeleteUnusedSourceDefinitionsInActiveCollection(std::uint64_t& deleted)
{
    return RunDomainEditUnlessUnchanged(kDeleteAllNotOpen,
                                        [&](WorkspaceSession& workspace, const DomainSnapshot&, bool& unchanged) {
                                            CoreResult result =
                                                workspace.DeleteUnusedSourceDefinitionsInActiveCollection(deleted);
                                            // Zero deletions are reported as unchanged, so the
                                            // helper can tell a run that found nothing from a real
                                            // edit.
                                            unchanged = deleted == 0;
                                            return result;
                                        });
}

CoreResult CoreSession::DeleteUnusedSourceDefinitionsInActiveCollectionByType(std::uint32_t sourceType,
                                                                             std::uint64_t& deleted)
{
    return RunDomainEditUnlessUnchanged(
        kDeleteAllNotOpen, [&](WorkspaceSession& workspace, const DomainSnapshot&, bool& unchanged) {
            CoreResult result = workspace.DeleteUnusedSourceDefinitionsInActiveCollectionByType(sourceType, deleted);
            unchanged = deleted == 0;
            return result;
        });
}

CoreResult CoreSession::FindMissingSourceFilesInActiveCollection(std::vector<MissingSourceFileRecord>& rows) const
{
    // The scan works on the published state and takes no session lock in this method, so checking
    // many files need not hold up edits. The shared pointer keeps the state alive meanwhile.
    const std::shared_ptr<const DomainSnapshot> published = AcquireDomainState();
    rows.clear();
    if (!published)
    {
        return NotOpenRefusal(EditSubject::MissingSourceFileScan, EditVerb::Run).Result();
    }
    return WorkspaceSession::FindMissingSourceFiles(*published, rows);
}

CoreResult CoreSession::MatchMissingSourceFilesInActiveCollectionDirectory(
    const std::filesystem::path& folder, std::vector<MissingSourceFileMatchRecord>& matches,
    MissingSourceFileScanProgress* progress) const
{
    // As in the scan, the folder search reads the published state without locking the session
    // here. Old matches are cleared even when the call is then refused.
    const std::shared_ptr<const DomainSnapshot> published = AcquireDomainState();
    matches.clear();
    if (!published)
    {
        return NotOpenRefusal(EditSubject::MissingSourceFileDirectoryMatch, EditVerb::Run).Result();
    }
    return WorkspaceSession::MatchMissingSourceFiles(*published, folder, matches, progress);
}

CoreResult CoreSession::ApplyMissingSourceFileReplacements(
    const std::vector<MissingSourceFileReplacementRecord>& replacements, std::uint64_t& applied)
{
    applied = 0;
    CoreResult result = RunDomainEditUnlessUnchanged(
        kRecoveryNotOpen, [&](WorkspaceSession& workspace, const DomainSnapshot&, bool& unchanged) {
            CoreResult replaced = workspace.ApplyMissingSourceFileReplacements(replacements, applied);
            unchanged = applied == 0;
            return replaced;
        });
    // The edit can count entries and still fail later. If 3 were replaced and the save then fails,
    // `applied` would still say 3, so it is set back to 0.
    if (result.Failed())
    {
        applied = 0;
    }
    return result;
}

CoreResult CoreSession::ApplyMissingSourceFileReplacement(const std::wstring& sourceId,
                                                          const std::wstring& contentItemId,
                                                          const std::wstring& settingKey,
                                                          const std::filesystem::path& replacementPath, bool& applied)
{
    // The filter node id is not set, so this single form addresses an entry of a source or content
    // item, not one of a filter.
    MissingSourceFileReplacementRecord replacement;
    replacement.source_id = sourceId;
    replacement.content_item_id = contentItemId;
    replacement.path_key = settingKey;
    replacement.replacement_path = replacementPath;
    std::uint64_t count = 0;
    CoreResult result = ApplyMissingSourceFileReplacements({replacement}, count);
    // Success with `applied` false means the request was valid but changed nothing.
    applied = result.Succeeded() && count != 0;
    return result;
}

CoreResult CoreSession::DeleteMissingSourceFiles(const DomainSnapshot& expected,
                                                 const std::vector<MissingSourceFileRecord>& missing,
                                                 const std::vector<MissingSourceFileReplacementRecord>& extraReplacements,
                                                 std::uint64_t& deleted)
{
    deleted = 0;
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return NotOpenRefusal::Key(L"missingFiles.delete.unavailable").Result();
    }
    // Serves three purposes: comparison with the scan's state, lookups while the workspace is
    // being changed, and the rollback target.
    const DomainSnapshot current = workspace_.Snapshot();
    // Any change since the scan, related or not, means the list is stale.
    if (missing.empty() || missing.size() > kMaxMissingDeletions || current != expected)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"missingFiles.delete.domainChanged");
    }
    // Declared after the lock and `current`, so it is destroyed before them: the restore runs
    // under the lock and with the snapshot still alive. Each failing return below relies on it.
    RollbackGuard rollback(workspace_, current);
    std::vector<MissingSourceFileReplacementRecord> replacements = extraReplacements;
    // Points into `current`, not into the workspace, so it stays valid through the edits below.
    const CollectionRecord* active = FindActiveCollection(current);
    if (active == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"missingFiles.delete.collectionMissing");
    }

    using Identity = std::tuple<std::wstring_view, std::wstring_view, std::wstring_view, std::wstring_view>;
    // The views refer to the records in `missing`, which outlive the set, so no text is copied.
    std::set<Identity> identities;
    std::vector<std::wstring> contentItems;
    std::set<std::wstring> sourcesToDelete;
    for (const MissingSourceFileRecord& record : missing)
    {
        // Two records are the same entry only if all four fields match. Refusing repeats also
        // keeps the final count right, since it is the size of the list.
        if (!identities.emplace(record.source_id, record.content_item_id, record.path_key, record.filter_node_id)
                 .second)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"missingFiles.delete.duplicate");
        }
        const SourceDefinitionRecord* source =
            record.source_id.empty() ? nullptr : FindSourceDefinition(current, record.source_id);
        // An entry without a source must name a filter node; one with a source needs that source
        // to exist and be available in the active collection.
        const bool owned = record.source_id.empty() ? !record.filter_node_id.empty()
                                                    : source != nullptr && SourceAvailableInCollection(*source, active->id);
        // Past this check, a record without a filter node has a non-null `source`. The branch that
        // reads `source->source_type_value` depends on that, as filter entries are handled before
        // it.
        if (!owned)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"missingFiles.delete.sourceChanged");
        }
        // The content item is tested first, so a record that names both an item and a filter node
        // deletes the item.
        if (!record.content_item_id.empty())
        {
            contentItems.push_back(record.content_item_id);
        }
        else if (!record.filter_node_id.empty())
        {
            // Only the filter's reference to the asset goes.
            replacements.push_back(Removal(record.source_id, record.path_key, record.filter_node_id));
        }
        else if (StartsWith(record.path_key, L"templateOverride.") ||
                 StartsWith(record.path_key, L"infoTemplate.overrides."))
        {
            // Template override entries come with the caller's own replacements.
        }
        else if (LosesOnlyTheEntry(source->source_type_value, record.path_key))
        {
            // A missing template package is removed through its id key: `infoTemplate.packagePath`
            // becomes `infoTemplate.id`, while other keys are used as they are.
            replacements.push_back(Removal(
                record.source_id, record.path_key == L"infoTemplate.packagePath" ? L"infoTemplate.id" : record.path_key));
        }
        else
        {
            // A set, because one source can have several missing files: three entries of the same
            // source lead to one deletion.
            sourcesToDelete.insert(record.source_id);
        }
    }

    // Replacements run before the deletions because a source can be in both groups, for example
    // with one missing filter file and one missing file of its own. After its deletion there would
    // be no entry left to change.
    if (!replacements.empty())
    {
        std::uint64_t applied = 0;
        if (CoreResult result = workspace_.ApplyMissingSourceFileReplacements(replacements, applied); result.Failed())
        {
            return result;
        }
    }
    if (!contentItems.empty())
    {
        if (CoreResult result = workspace_.DeleteDynamicContentItems(contentItems); result.Failed())
        {
            return result;
        }
    }
    for (const std::wstring& sourceId : sourcesToDelete)
    {
        // Taken anew for each source, because the previous round removed scene items and a source.
        const DomainSnapshot working = workspace_.Snapshot();
        // Grouped by scene because `RemoveSceneItems` takes one scene at a time. An item used
        // twice in one scene and once in another gives two calls, with two ids and one.
        std::map<std::wstring, std::vector<std::wstring>> itemsByScene;
        for (const SceneItemRecord& item : working.scene_items)
        {
            const SceneRecord* scene = item.source_id == sourceId ? FindSceneById(working, item.scene_id) : nullptr;
            // Items in a scene that has a fixed source are not collected, so this step does not
            // remove them.
            if (scene != nullptr && scene->fixed_source.empty())
            {
                itemsByScene[item.scene_id].push_back(item.id);
            }
        }
        for (const auto& [sceneId, itemIds] : itemsByScene)
        {
            if (CoreResult result = workspace_.RemoveSceneItems(sceneId, itemIds); result.Failed())
            {
                return result;
            }
        }
        // This call deletes unused definitions, so the scene items that refer to the source have
        // to be gone first.
        if (CoreResult result = workspace_.DeleteUnusedSourceDefinitionInActiveCollection(sourceId); result.Failed())
        {
            return result;
        }
    }

    // The only save of the request, with the state from its start as the previous one, so all
    // steps above count as a single edit.
    CoreResult result = SaveDomainMutation(current, DomainMutationScope::Edit, {}, {});
    if (result.Succeeded())
    {
        // The guard is released only after the save succeeded; a failed save still restores the
        // start. The count is of missing entries, not sources: five entries that belong to two
        // sources give 5.
        rollback.Release();
        deleted = missing.size();
    }
    return result;
}

} // namespace Orvex::Native::Core
