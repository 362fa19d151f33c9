// Source definitions and their settings: creation, renames, flags, settings writes with
// sealed credentials and the optimistic batches of the camera grid and the mute toggle.
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionSources.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/SourceCredentials.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// Creates, renames and changes source definitions while keeping credential text out of the
// settings that get saved. A settings write works under the session mutex: it snapshots the
// domain, moves a credential into the secret store, applies the prepared settings to the workspace
// and saves. If a step after that preparation fails, the snapshot is put back and the newly stored
// secret is deleted. A successful write is published, and the observer gets the states before and
// after. Edits without a credential step use the shared domain edit helpers, and the two batch
// edits first compare the caller's expected records with the current ones.
constexpr NotOpenRefusal kSourcesNotOpen{EditSubject::SourceDefinitions, EditVerb::BeChanged};
constexpr NotOpenRefusal kCoreNotOpen{NotOpenSentence::CoreNotOpen};
constexpr wchar_t kMotionTemplateProvider[] = L"MotionTemplate";
constexpr wchar_t kLiveDataSourceSetting[] = L"dataSource.live";
constexpr wchar_t kAudioMutedSetting[] = L"audio.muted";
constexpr std::uint32_t kDynamicCameraGridType = 25;

// The expected records name distinct sources that still hold the settings the caller
// read; `accept` adds the batch's own condition on each found source.
template <typename Accept>
bool ExpectedSourcesUnchanged(const DomainSnapshot& snapshot, const std::vector<SourceDefinitionRecord>& expected,
                              Accept accept)
{
    std::unordered_set<std::wstring> seen;
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, expected[index].id);
        // The null test comes first because the later tests read the found source. A repeated id
        // fails at its second entry, where the insert reports false, so the list A, A is refused
        // at index 1. An empty list passes, so a batch that needs at least one source has to check
        // that itself.
        if (source == nullptr || !accept(*source, index) || !seen.insert(expected[index].id).second ||
            source->settings != expected[index].settings)
        {
            return false;
        }
    }
    return true;
}

// On success the pointer refers to a record of the given snapshot, so the snapshot must outlive
// its use. On failure the pointer is null.
CoreResult FindSourceForSettingsUpdate(const DomainSnapshot& snapshot, std::wstring_view id,
                                       const SourceDefinitionRecord*& source)
{
    source = FindSourceDefinition(snapshot, id);
    return source != nullptr ? CoreOk()
                             : CoreFailure(CoreErrorCode::NotFound,
                                           L"Core source definition was not found for settings update.",
                                           std::wstring(id));
}

} // namespace

// An empty id means no secret was stored, so failure paths can call this without checking first.
// The outcome of the delete is dropped, which lets the caller report the failure that led here.
void DiscardStoredSourceSecret(PersistenceSession& persistence, std::wstring_view secretId)
{
    if (!secretId.empty())
    {
        static_cast<void>(ProtectedSecretStore(persistence).DeleteSecret(secretId));
    }
}

// Turns requested settings into the form that may be saved, judged against the settings the source
// holds now. For a provider with a credential family, the value key always ends up empty and the
// id key names a stored secret or nothing. With s1 as the current id, a non-empty value gives a
// new id, a missing value key keeps s1, an empty value beside s1 also keeps it, and an empty value
// beside any other id removes the credential. Other providers get their settings back without a
// credential step, with both ids empty and kept false.
CoreResult PrepareSourceSettingsForPersistence(PersistenceSession& persistence, std::wstring_view providerKey,
                                               const std::vector<SourceSettingRecord>& current,
                                               const std::vector<SourceSettingRecord>& requested,
                                               std::vector<SourceSettingRecord>& prepared,
                                               std::wstring& previousSecretId, std::wstring& newSecretId, bool& kept)
{
    prepared = requested;
    // Only a missing entry is filled in from the current settings. An entry the request does
    // contain is taken as given, so the live data source can still be changed.
    if (providerKey == kMotionTemplateProvider && FindSourceSetting(requested, kLiveDataSourceSetting) == nullptr)
    {
        // A write never drops the template's live data source by leaving it out.
        if (const SourceSettingRecord* live = FindSourceSetting(current, kLiveDataSourceSetting))
        {
            prepared.push_back(*live);
        }
    }
    previousSecretId.clear();
    newSecretId.clear();
    kept = false;

    const SourceCredentialFamily* family = FindSourceCredentialFamily(providerKey);
    if (family == nullptr)
    {
        return CoreOk();
    }
    previousSecretId = TrimWhitespace(SourceSettingText(current, family->idKey));
    const SourceSettingRecord* value = FindSourceSetting(requested, family->valueKey);
    // Leaving the value key out means the caller did not touch the credential. If the source had
    // none, kept is still true and the id key is written empty.
    if (value == nullptr)
    {
        kept = true;
    }
    else if (value->value.kind != SettingValueKind::Text)
    {
        // This refusal comes before anything is stored, so the caller has no secret to clean up.
        return CoreFailure(CoreErrorCode::InvalidArgument, std::wstring(family->label) + L" must be text.");
    }
    else if (value->value.textValue.empty())
    {
        // Settings read back from a source hold the value key empty: with exactly the
        // current id beside it the request means "unchanged", not "remove".
        kept = !previousSecretId.empty() && SourceSettingText(requested, family->idKey) == previousSecretId;
    }
    else
    {
        // The store works from a local copy that is wiped before the result is looked at, so the
        // copy is cleared whether or not storing succeeded.
        std::wstring secret = value->value.textValue;
        CoreResult stored = ProtectedSecretStore(persistence).StoreSecret(family->purpose, secret, newSecretId);
        Security::SecureClear(secret);
        if (stored.Failed())
        {
            // An empty id tells the caller that there is no new secret to use or delete.
            newSecretId.clear();
            return stored;
        }
    }
    // Whatever the request named under the id key is replaced: a caller cannot point
    // a source at a secret of its choosing.
    SetSourceSettingText(prepared, family->valueKey, std::wstring());
    // One line covers three outcomes: the previous id when kept, the new id when a value was
    // stored, and an empty id when the credential was removed, since newSecretId was cleared above
    // and never filled.
    SetSourceSettingText(prepared, family->idKey, kept ? previousSecretId : newSecretId);
    return CoreOk();
}

// Finishes a settings write that the workspace already holds but that is not saved yet. The
// previous snapshot must be the state before that write, because it is both the state restored on
// failure and the one recorded for undo. This function does its own cleanup on failure, so the
// caller only passes the result on.
CoreResult CommitSourceSettingsMutation(WorkspaceSession& workspace, PersistenceSession& persistence,
                                        const DomainSnapshot& previous, std::wstring_view previousSecretId,
                                        std::wstring_view newSecretId, bool kept)
{
    // This runs before the save, so any change it makes to the scenes is saved with the settings
    // and is reverted by the same restore.
    CoreResult result = workspace.EnsureNormalWorkspaceScenes(false, &previous);
    if (result.Succeeded())
    {
        result = workspace.Save(persistence, &previous);
    }
    if (result.Failed())
    {
        // The workspace goes back first, so it no longer names the new secret when that secret is
        // deleted. The previous secret is left alone because the restored settings refer to it.
        workspace.RestoreSnapshot(previous);
        DiscardStoredSourceSecret(persistence, newSecretId);
        return result;
    }
    // Recorded only after the save has succeeded, so a failed write leaves no undo step behind.
    workspace.RecordDomainMutation(previous);
    // Pruning is needed only when a stored secret lost its place: going from s1 to s2 or from s1
    // to none prunes, while a kept credential or a first one does not. The prune result is ignored
    // because the settings are already saved by then.
    if (!kept && !previousSecretId.empty() && previousSecretId != newSecretId)
    {
        // The undo step just recorded still names the replaced secret, so it stays
        // until no state the user can return to refers to it.
        static_cast<void>(PruneSourceInputSecrets(workspace, persistence, true));
    }
    return CoreOk();
}

// Collects the secret ids still in use, then has each source input purpose drop the secrets that
// are not among them. With keepHistory set, ids needed by states the user can still return to
// count as in use. The first failing purpose ends the loop, and its error becomes the result of
// the transaction callback.
CoreResult PruneSourceInputSecrets(WorkspaceSession& workspace, PersistenceSession& persistence, bool keepHistory)
{
    const std::vector<std::wstring> referenced = workspace.SourceInputSecretIds(keepHistory);
    return persistence.ExecuteTransaction(
        [&]() -> CoreResult
        {
            for (const std::wstring_view purpose : SourceInputSecretPurposes())
            {
                if (CoreResult deleted = persistence.DeleteUnreferencedSecretsByPurpose(purpose, referenced);
                    deleted.Failed())
                {
                    return deleted;
                }
            }
            return CoreOk();
        });
}

// The shared path for writes that may carry a credential. The caller must hold the session mutex,
// have checked that the session is open, and have taken the previous snapshot under that same
// lock. The write callback has to apply the prepared settings it is given, not the requested ones,
// because those may still contain the credential as plain text. For a new source the current
// settings are empty.
CoreResult CoreSession::RunSourceSettingsWrite(
    const DomainSnapshot& previous, std::wstring_view providerKey, const std::vector<SourceSettingRecord>& current,
    const std::vector<SourceSettingRecord>& requested,
    const std::function<CoreResult(const std::vector<SourceSettingRecord>&)>& write)
{
    std::vector<SourceSettingRecord> prepared;
    std::wstring previousSecretId;
    std::wstring newSecretId;
    bool kept = false;
    CoreResult result = PrepareSourceSettingsForPersistence(persistence_, providerKey, current, requested, prepared,
                                                            previousSecretId, newSecretId, kept);
    // The workspace has not been touched yet and a failed preparation leaves no new secret id, so
    // there is nothing to roll back.
    if (result.Failed())
    {
        return result;
    }
    result = write(prepared);
    if (result.Failed())
    {
        // The callback may have changed part of the workspace before it failed, so the whole
        // snapshot is put back before the unused secret is deleted.
        workspace_.RestoreSnapshot(previous);
        DiscardStoredSourceSecret(persistence_, newSecretId);
        return result;
    }
    result = CommitSourceSettingsMutation(workspace_, persistence_, previous, previousSecretId, newSecretId, kept);
    if (result.Failed())
    {
        return result;
    }
    // Publishing comes before the notification, so an observer that reads the published state
    // finds the new one there.
    PublishDomainState();
    if (domainObserver_)
    {
        const std::shared_ptr<const DomainSnapshot> published = AcquireDomainState();
        domainObserver_(previous, *published);
    }
    return CoreOk();
}

// Creates the source without settings and not hidden in the mixer. The empty collection id turns
// off the check for the active collection.
CoreResult CoreSession::CreateSourceDefinition(const std::wstring& providerKey, const std::wstring& name,
                                               SourceDefinitionRecord& source)
{
    return CreateSourceDefinition(providerKey, name, {}, false, source, {});
}

CoreResult CoreSession::CreateSourceDefinition(const std::wstring& providerKey, const std::wstring& name,
                                               const std::vector<SourceSettingRecord>& settings,
                                               SourceDefinitionRecord& source)
{
    return CreateSourceDefinition(providerKey, name, settings, false, source, {});
}

CoreResult CoreSession::CreateSourceDefinition(const std::wstring& providerKey, const std::wstring& name,
                                               const std::vector<SourceSettingRecord>& settings, bool hiddenInMixer,
                                               SourceDefinitionRecord& source, std::wstring_view expectedCollectionId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourcesNotOpen.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    // Refuses the creation when the user has moved to another collection since the caller read its
    // id. This is tested under the lock and before a secret could be stored.
    if (!expectedCollectionId.empty() && ActiveCollectionId(previous) != expectedCollectionId)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"source.pdf.tools.saveScopeChanged");
    }
    // A source that does not exist yet has no current settings, so no credential id can count as
    // kept. For a provider with a credential family, an id sent along in the settings is replaced.
    return RunSourceSettingsWrite(previous, providerKey, {}, settings,
                                  [&](const std::vector<SourceSettingRecord>& prepared) {
                                      return workspace_.CreateSourceDefinition(providerKey, name, prepared,
                                                                               hiddenInMixer, source);
                                  });
}

// A rename writes no settings, so it goes through the plain domain edit without the credential
// step.
CoreResult CoreSession::RenameSourceDefinition(const std::wstring& sourceId, const std::wstring& name)
{
    return RunDomainEdit(kSourcesNotOpen, [&](WorkspaceSession& workspace) {
        return workspace.RenameSourceDefinition(sourceId, name);
    });
}

CoreResult CoreSession::SetSourceGroupSettings(const std::wstring& sourceId, const std::wstring& name,
                                               bool singleActiveSource)
{
    return RunDomainEdit(NotOpenRefusal::Key(L"native.24d80d50c368328c"), [&](WorkspaceSession& workspace) {
        return workspace.SetSourceGroupSettings(sourceId, name, singleActiveSource);
    });
}

// Handles two kinds of flag. The spotlight flag is only published, while any other flag is saved
// as a normal edit against the snapshot taken before the change.
CoreResult CoreSession::SetSourceMetadataFlag(const std::wstring& sourceId, const std::wstring& flagKey, bool value)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core is unavailable.");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    CoreResult result = workspace_.SetSourceMetadataFlag(sourceId, flagKey, value);
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    if (flagKey != kSourceSpotlightSetting)
    {
        return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
    }
    // The spotlight is a run-time mark: shown at once, never saved nor undone.
    DomainSnapshot working = workspace_.Snapshot();
    // Setting the spotlight to the value it already has leaves the snapshots equal, so nothing is
    // published and the observer is not called.
    if (working != previous)
    {
        // The transition is synchronized first, then the same snapshot is published and passed to
        // the observer, so all three work from one state.
        studioTransition_.SynchronizeDomain(working, false);
        PublishDomainState(working);
        if (domainObserver_)
        {
            domainObserver_(previous, working);
        }
    }
    return CoreOk();
}

// Replaces the settings of one source, with two optional guards. A null expectedSettings pointer
// writes over whatever is stored, and an empty expected collection id skips the collection test.
CoreResult CoreSession::SetSourceDefinitionSettings(const std::wstring& sourceId,
                                                    const std::vector<SourceSettingRecord>& settings,
                                                    const std::vector<SourceSettingRecord>* expectedSettings,
                                                    bool reconcileFlexyContainer,
                                                    std::wstring_view expectedCollectionId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourcesNotOpen.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    const SourceDefinitionRecord* source = nullptr;
    if (CoreResult found = FindSourceForSettingsUpdate(previous, sourceId, source); found.Failed())
    {
        return found;
    }
    // Both the source and the user must still be in the expected collection. If A is expected, the
    // write is refused when the source belongs to B, and also when the source is in A but B is
    // active.
    if (!expectedCollectionId.empty() &&
        (source->collection_id != expectedCollectionId || ActiveCollectionId(previous) != expectedCollectionId))
    {
        return Localization::Failure(CoreErrorCode::NotFound,
                                     L"automation.motion.customEvent.sourceUnavailable.CoreSession.SetSourceDefinitionSettings");
    }
    // The lists are compared entry by entry in order, so the same settings in a different order
    // also count as changed.
    if (expectedSettings != nullptr && source->settings != *expectedSettings)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.2bcf23afe16d416b");
    }
    // The source pointer refers to the local snapshot and not to the live workspace, so its
    // provider key and settings stay readable while the write changes the workspace.
    return RunSourceSettingsWrite(previous, source->provider_key, source->settings, settings,
                                  [&](const std::vector<SourceSettingRecord>& prepared) {
                                      return workspace_.SetSourceDefinitionSettings(sourceId, prepared,
                                                                                    reconcileFlexyContainer);
                                  });
}

// Settings and transform go through one write, so if either cannot be applied or saved, both
// return to their earlier state. No expected settings are compared here, so the last caller wins.
CoreResult CoreSession::SetSourceDefinitionSettingsAndSceneItemTransform(
    const std::wstring& sourceId, const std::wstring& layoutId, const std::wstring& sceneId,
    const std::wstring& itemId, const std::vector<SourceSettingRecord>& settings, const DomainTransform& transform)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return kSourcesNotOpen.Result();
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    const SourceDefinitionRecord* source = nullptr;
    if (CoreResult found = FindSourceForSettingsUpdate(previous, sourceId, source); found.Failed())
    {
        return found;
    }
    return RunSourceSettingsWrite(previous, source->provider_key, source->settings, settings,
                                  [&](const std::vector<SourceSettingRecord>& prepared) {
                                      return workspace_.SetSourceDefinitionSettingsAndSceneItemTransform(
                                          sourceId, layoutId, sceneId, itemId, prepared, transform);
                                  });
}

CoreResult CoreSession::SetSourcesAudioMuted(const std::vector<SourceDefinitionRecord>& expected,
                                             const std::vector<bool>& muted)
{
    const auto check = [&](const DomainSnapshot& previous) {
        // The edit below reads muted by the index of expected, so unequal lengths must be refused
        // before it runs. Entry i of one list belongs to entry i of the other.
        if (expected.size() != muted.size())
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, L"The audio selection is invalid.");
        }
        const bool unchanged =
            ExpectedSourcesUnchanged(previous, expected, [](const SourceDefinitionRecord&, std::size_t) { return true; });
        return unchanged ? CoreOk() : CoreFailure(CoreErrorCode::InvalidState, L"The source changed; please try again.");
    };
    return RunCheckedDomainEdit(kCoreNotOpen, check, [&](WorkspaceSession& workspace) {
        for (std::size_t index = 0; index < expected.size(); ++index)
        {
            // The check found these settings equal to the stored ones, so building on the expected
            // copy changes only the mute entry. A credential id among them is carried over as it
            // is, which is why no secret store step is needed.
            std::vector<SourceSettingRecord> settings = expected[index].settings;
            SetSourceSettingBoolean(settings, kAudioMutedSetting, muted[index]);
            if (CoreResult result = workspace.SetSourceDefinitionSettings(expected[index].id, settings, false);
                result.Failed())
            {
                return result;
            }
        }
        return CoreOk();
    });
}

// Writes the settings of several camera grids as one edit. The two lists are paired by index, and
// a single source that is gone, changed, of another type or in another collection refuses the
// whole batch.
CoreResult CoreSession::SetDynamicCameraGridSettings(const std::wstring& collectionId,
                                                     const std::vector<SourceDefinitionRecord>& expected,
                                                     const std::vector<SourceDefinitionRecord>& requested)
{
    const auto check = [&](const DomainSnapshot& previous) {
        const bool collectionActive = std::any_of(
            previous.collections.begin(), previous.collections.end(),
            [&](const CollectionRecord& collection) { return collection.is_active && collection.id == collectionId; });
        const auto gridOfCollection = [&](const SourceDefinitionRecord& source, std::size_t index) {
            return source.collection_id == collectionId && source.source_type_value == kDynamicCameraGridType &&
                   requested[index].id == expected[index].id;
        };
        // The order of these tests matters: the sizes are compared before gridOfCollection reads
        // requested by the index of expected. The explicit empty test is needed because
        // ExpectedSourcesUnchanged accepts an empty list.
        const bool unchanged = !expected.empty() && expected.size() == requested.size() && collectionActive &&
                               ExpectedSourcesUnchanged(previous, expected, gridOfCollection);
        return unchanged ? CoreOk() : Localization::Failure(CoreErrorCode::InvalidState, L"dynamicGrid.sync.targetsChanged");
    };
    // Committed also when no source needed a write.
    return RunCheckedDomainEdit(kCoreNotOpen, check, [&](WorkspaceSession& workspace) {
        for (std::size_t index = 0; index < expected.size(); ++index)
        {
            // The expected settings equal the stored ones at this point, so a match means there is
            // nothing to write. With three grids of which one differs, only that one is set.
            if (requested[index].settings == expected[index].settings)
            {
                continue;
            }
            if (CoreResult result =
                    workspace.SetSourceDefinitionSettings(requested[index].id, requested[index].settings, false);
                result.Failed())
            {
                return result;
            }
        }
        return CoreOk();
    });
}

} // namespace Orvex::Native::Core
