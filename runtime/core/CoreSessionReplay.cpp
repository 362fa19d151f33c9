// The core session's door to the replay data of a collection (its replay switches,
// replay setting rows and catalog definitions) and to the recording mark artifacts.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

namespace Orvex::Native::Core
{

// Checks that the session is open and then either forwards a request to persistence or edits the
// active collection's replay switches through the workspace. The forwarding methods take no
// session lock here and change no model state. The two edits hold sessionMutex_, take a snapshot,
// change the workspace, restore the snapshot if that change fails, and pass it on to
// SaveDomainMutation. Replay rows and catalog definitions can also be stored together with such an
// edit, through a callback given to that save.
CoreResult CoreSession::GetReplaySettings(std::wstring_view collectionId, std::vector<PersistedSettingRow>& rows)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core Darara Didir settings cannot be loaded before Core opens.");
    }
    return persistence_.LoadReplaySettings(collectionId, rows);
}

// When the session is not open, row and found keep whatever the caller put in them, so the result
// must be checked before found is read.
CoreResult CoreSession::GetReplayCatalog(std::wstring_view collectionId, std::wstring_view sessionKey,
                                         PersistedReplayCatalogRow& row, bool& found)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core Darara Didir catalog cannot be loaded before Core opens.");
    }
    return persistence_.LoadReplayCatalog(collectionId, sessionKey, row, found);
}

CoreResult CoreSession::ListReplayCatalogSessions(std::wstring_view collectionId,
                                                  std::vector<PersistedReplayCatalogSessionRow>& rows)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core Darara Didir sessions cannot be loaded before Core opens.");
    }
    return persistence_.ListReplayCatalogSessions(collectionId, rows);
}

CoreResult CoreSession::SaveReplayCatalog(const PersistedReplayCatalogRow& row)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core Darara Didir catalog cannot be stored before Core opens.");
    }
    return persistence_.SaveReplayCatalog(row);
}

// Takes the same row type as SaveReplayCatalog but goes to a different persistence call.
// SaveReplayConfiguration makes that same call as part of its save; here it runs alone, without a
// model edit.
CoreResult CoreSession::SaveReplayCatalogDefinitions(const PersistedReplayCatalogRow& row)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core Darara Didir catalog definitions cannot be stored before Core opens.");
    }
    return persistence_.SaveReplayCatalogDefinitions(row);
}

CoreResult CoreSession::GetOutputMarkArtifacts(std::wstring_view layoutId,
                                               std::vector<PersistedOutputMarkArtifactRow>& rows)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Output marks cannot be loaded before Core opens.");
    }
    return persistence_.LoadOutputMarkArtifacts(layoutId, rows);
}

CoreResult CoreSession::DeleteOutputMarkArtifact(std::wstring_view artifactId)
{
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.b474d3e54443f8bc");
    }
    return persistence_.DeleteOutputMarkArtifact(artifactId);
}

CoreResult CoreSession::SaveOutputMarkArtifact(const PersistedOutputMarkArtifactRow& row)
{
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Output marks cannot be stored before Core opens.");
    }
    return persistence_.SaveOutputMarkArtifact(row);
}

CoreResult CoreSession::SaveReplayConfiguration(const CollectionRecord& collection,
                                                const std::vector<PersistedSettingRow>& rows,
                                                const PersistedReplayCatalogRow* catalog)
{
    // Held until return, so the snapshot, the change and the save happen as one step for everyone
    // who takes this mutex.
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, L"native.3e037a625e415d6b");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    // Both ids are checked before anything changes. With collection A active, a record for B is
    // refused, and so is a record for A that comes with a catalog of B.
    if (collection.id != ActiveCollectionId(previous) || (catalog != nullptr && catalog->collectionId != collection.id))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.4ba1667e55570a4f");
    }
    // Only these four values of the record reach the workspace; a difference in its other fields
    // is not stored by this call.
    if (CoreResult updated = workspace_.UpdateActiveCollectionReplaySettings(
            collection.replay_suite_enabled, collection.instant_replay_enabled, collection.instant_replay_output_folder,
            collection.instant_replay_maximum_seconds);
        updated.Failed())
    {
        // The update may have failed halfway, so the workspace goes back to the state before it.
        workspace_.RestoreSnapshot(previous);
        return updated;
    }
    // The rows and definitions join the collection row's transaction; they are not part
    // of the model, so an undo brings back the switches only.
    const auto storeRows = [&]() -> CoreResult
    {
        // The rows go first, and a failure here returns before the definitions are written.
        if (CoreResult stored = persistence_.UpsertReplaySettings(collection.id, rows); stored.Failed())
        {
            return stored;
        }
        // A null catalog means that only the setting rows are stored, which counts as success.
        return catalog != nullptr ? persistence_.SaveReplayCatalogDefinitions(*catalog) : CoreOk();
    };
    // The callback captures the parameters by reference, so it is valid only during this call.
    return SaveDomainMutation(previous, DomainMutationScope::Edit, storeRows, {});
}

CoreResult CoreSession::UpdateActiveCollectionReplaySettings(bool replaySuiteEnabled, bool instantReplayEnabled,
                                                             const std::wstring& instantReplayOutputFolder,
                                                             std::int64_t instantReplayMaximumSeconds)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core collection replay settings cannot be changed before Core opens.");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    if (CoreResult updated = workspace_.UpdateActiveCollectionReplaySettings(
            replaySuiteEnabled, instantReplayEnabled, instantReplayOutputFolder, instantReplayMaximumSeconds);
        updated.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return updated;
    }
    // The switches are the whole edit here, so no extra store step is passed.
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

} // namespace Orvex::Native::Core
