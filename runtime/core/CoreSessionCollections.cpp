// The core session's collection operations: create, rename, update, the monitoring
// default, delete, make active and duplicate. Each is one edit of the edit frame; a
// change of the active collection switches the collection settings inside the commit.

#include "runtime/core/CoreSession.h"

#include "runtime/core/settings/SettingKeys.h"
#include "runtime/core/sound/SoundEffectsLibrary.h"

#include <map>

namespace Orvex::Native::Core
{

namespace
{

constexpr wchar_t kCollectionsNotOpen[] = L"Core collections cannot be changed before Core opens.";
constexpr wchar_t kActiveCollectionNotOpen[] = L"Core active collection cannot be changed before Core opens.";
constexpr wchar_t kDuplicateNotOpen[] = L"Core collections cannot be duplicated before Core opens.";

// The rows of a collection's audio routing: its buses and monitors.
bool IsAudioRoutingSetting(std::wstring_view key) noexcept
{
    // Both tests must hold, and the prefixes include the closing dot: a collection key such as
    // "audio.bus.x" passes, while "audio.business" does not.
    return IsCollectionSettingKey(key) && (key.starts_with(L"audio.bus.") || key.starts_with(L"audio.monitor."));
}

} // namespace

// Applies several workspace edits by hand instead of through RunDomainEdit, then commits them as
// one mutation. `collection` is filled by the workspace call, and its id drives the later steps.
CoreResult CoreSession::CreateCollection(const std::wstring& name, const std::wstring& brandPrimaryColor,
                                         const std::wstring& brandSecondaryColor,
                                         const std::wstring& brandPrimaryTextColor,
                                         const std::wstring& brandSecondaryTextColor, CollectionRecord& collection,
                                         const CollectionProfileRecord& profile,
                                         const std::optional<LayoutRecord>& initialLayout,
                                         bool generatePreconfiguredScenes, std::uint32_t defaultTransitionDurationMs)
{
    // SaveDomainMutation locks sessionMutex_ again while this guard is held, so the mutex has to
    // allow a second lock by the same thread.
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kCollectionsNotOpen);
    }
    // Taken before the first edit because it serves twice: as the rollback state here, and as the
    // "before" state SaveDomainMutation compares with, restores on failure and records for undo.
    const DomainSnapshot previous = workspace_.Snapshot();
    CoreResult result = workspace_.CreateCollection(name, brandPrimaryColor, brandSecondaryColor, brandPrimaryTextColor,
                                                    brandSecondaryTextColor, collection, profile,
                                                    generatePreconfiguredScenes, defaultTransitionDurationMs);
    // Only a caller that supplies a layout gets the explicit activation below. The layout needs
    // the id the previous call put into `collection`, so this cannot run earlier.
    if (result.Succeeded() && initialLayout)
    {
        LayoutRecord created;
        result = workspace_.CreateInitialLayout(collection.id, *initialLayout, created);
        if (result.Succeeded())
        {
            result = workspace_.SetActiveCollection(collection.id);
        }
    }
    // Covers the creation, the layout and the activation together. If the layout is refused, the
    // collection already created in the workspace is removed again too.
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    // The shortcuts are seeded in a copy of the state, not in the workspace itself. Without the
    // RestoreSnapshot that puts the copy back, the save below would not see them.
    DomainSnapshot created = workspace_.Snapshot();
    SeedNumberedSceneShortcuts(created, collection.id);
    workspace_.RestoreSnapshot(std::move(created));
    // An empty step and no settings select the plain save in SaveDomainMutation. A change of the
    // active collection is detected there by comparing `previous` with the workspace.
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

CoreResult CoreSession::CreateCollection(const std::wstring& name, CollectionRecord& collection)
{
    // std::nullopt skips both the initial layout and the explicit activation in the full overload;
    // `true` requests the preconfigured scenes.
    return CreateCollection(name, kDefaultCollectionBrandPrimaryColor, kDefaultCollectionBrandSecondaryColor,
                            kDefaultCollectionBrandPrimaryTextColor, kDefaultCollectionBrandSecondaryTextColor,
                            collection, CollectionProfileRecord{}, std::nullopt, true, 0);
}

CoreResult CoreSession::RenameCollection(const std::wstring& collectionId, const std::wstring& name)
{
    // The lambda holds references to the parameters, so the edit has to run before this call
    // returns. The same goes for the other RunDomainEdit calls here.
    return RunDomainEdit(kCollectionsNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.RenameCollection(collectionId, name); });
}

CoreResult CoreSession::UpdateCollection(const std::wstring& collectionId, const std::wstring& name,
                                         const std::wstring& brandPrimaryColor, const std::wstring& brandSecondaryColor,
                                         const std::wstring& brandPrimaryTextColor,
                                         const std::wstring& brandSecondaryTextColor,
                                         const CollectionProfileRecord& profile,
                                         std::uint32_t defaultTransitionDurationMs)
{
    return RunDomainEdit(kCollectionsNotOpen,
                         [&](WorkspaceSession& workspace)
                         {
                             return workspace.UpdateCollection(
                                 collectionId, name, brandPrimaryColor, brandSecondaryColor, brandPrimaryTextColor,
                                 brandSecondaryTextColor, profile, defaultTransitionDurationMs);
                         });
}

CoreResult CoreSession::SetCollectionMonitoringDefault(const std::wstring& collectionId, bool monitorNewInputs)
{
    return RunDomainEdit(kCollectionsNotOpen, [&](WorkspaceSession& workspace)
                         { return workspace.SetCollectionMonitoringDefault(collectionId, monitorNewInputs); });
}

CoreResult CoreSession::DeleteCollection(const std::wstring& collectionId)
{
    // Nothing is done here about the settings. If the deletion leaves another collection active,
    // the commit sees the two active ids differ and prepares the settings of the new one.
    return RunDomainEdit(kCollectionsNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.DeleteCollection(collectionId); });
}

CoreResult CoreSession::SetActiveCollection(const std::wstring& collectionId)
{
    // Choosing the collection that is already active leaves the ids equal in the commit, so its
    // settings are neither prepared nor applied again.
    return RunDomainEdit(kActiveCollectionNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.SetActiveCollection(collectionId); });
}

// A copy has two sources: the workspace duplicates the domain records, while the settings rows are
// read from persistence and written back under the new id. Of those rows only the transition
// sounds and the audio routing are carried over; other settings of the source are left out.
CoreResult CoreSession::DuplicateCollection(const std::wstring& collectionId, CollectionRecord& created)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kDuplicateNotOpen);
    }
    std::vector<PersistedSettingRow> rows;
    // Read before the workspace is touched, so a failure here can return without a rollback.
    CoreResult result = persistence_.LoadCollectionSettings(collectionId, rows);
    if (result.Failed())
    {
        return result;
    }
    std::wstring transitionSounds;
    std::vector<PersistedSettingRow> routing;
    for (PersistedSettingRow& row : rows)
    {
        // The sound row is kept apart because its text must be rewritten for the copy, whereas
        // routing rows go over unchanged. A missing row and a row with empty text both leave
        // transitionSounds empty.
        if (row.key == SoundEffects::kCollectionSetting)
        {
            transitionSounds = row.value.textValue;
        }
        else if (IsAudioRoutingSetting(row.key))
        {
            // Moving is possible because `rows` is not read again after this loop.
            routing.push_back(std::move(row));
        }
    }

    const DomainSnapshot previous = workspace_.Snapshot();
    // The id map is only needed to carry the transition sound targets over.
    std::map<std::wstring, std::wstring> idMap;
    // With no sounds to carry over, the null pointer asks for no id map and idMap stays empty.
    result = workspace_.DuplicateCollection(collectionId, created, transitionSounds.empty() ? nullptr : &idMap);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    std::wstring copiedSounds;
    result = SoundEffects::CopyTransitionSoundSettings(transitionSounds, idMap, copiedSounds);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        // The duplication has already filled `created`, so it is cleared here; otherwise the
        // caller would hold a record of a collection that the rollback has just removed.
        created = CollectionRecord{};
        return result;
    }

    // Written in the commit's transaction after the copy's rows, so a refused row takes
    // the whole copy back with it.
    const std::wstring copyId = created.id;
    // Capturing by reference is fine because SaveDomainMutation runs the step before it returns,
    // while these locals still exist. The first refused row ends the step with its failure.
    const auto copySettings = [&]() -> CoreResult
    {
        // Empty text means there is nothing to carry over, so no row is written for the copy.
        if (!copiedSounds.empty())
        {
            CoreResult stored = persistence_.UpsertCollectionSetting(
                copyId, SettingSnapshot{SoundEffects::kCollectionSetting, SettingValue::Text(copiedSounds)});
            if (stored.Failed())
            {
                return stored;
            }
        }
        for (const PersistedSettingRow& row : routing)
        {
            CoreResult stored = persistence_.UpsertCollectionSetting(copyId, SettingSnapshot{row.key, row.value});
            if (stored.Failed())
            {
                return stored;
            }
        }
        return CoreOk();
    };
    // Rows are passed as a step rather than as `settings`, because SaveDomainMutation refuses
    // settings when the active collection changes, but prepares that collection again after a
    // step.
    return SaveDomainMutation(previous, DomainMutationScope::Edit, copySettings, {});
}

} // namespace Orvex::Native::Core
