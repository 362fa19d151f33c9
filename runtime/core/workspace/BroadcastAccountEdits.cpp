/*
 * Stores and deletes broadcast accounts in the session state and rewrites records inside the undo
 * and redo snapshots. Both public upserts take the lock and share one locked method; they differ
 * in whether the stored provider fields or those of the given record win. The rebase methods leave
 * the current state alone and patch both stacks, so that stepping through the history does not
 * bring back older provider state or filters.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Storing and deleting connected platform accounts, and keeping the undo and redo
// history in step with provider state and audio input filters that must not roll back.
namespace Orvex::Native::Core
{
namespace
{

// Everything sign-in and token refreshes write; the id, name and platform belong to the user.
void CopyProviderState(const BroadcastAccountRecord& from, BroadcastAccountRecord& to)
{
    // A new provider field has to be added to this list; otherwise UpsertBroadcastAccount would
    // overwrite the stored value with whatever the request holds.
    to.provider_account_id = from.provider_account_id;
    to.provider_account_handle = from.provider_account_handle;
    to.provider_account_scope = from.provider_account_scope;
    to.provider_access_token_secret_id = from.provider_access_token_secret_id;
    to.provider_refresh_token_secret_id = from.provider_refresh_token_secret_id;
    to.provider_access_token_expires_utc = from.provider_access_token_expires_utc;
    to.provider_last_token_refresh_utc = from.provider_last_token_refresh_utc;
    to.provider_reauthentication_required_utc = from.provider_reauthentication_required_utc;
    to.provider_last_auth_error = from.provider_last_auth_error;
}

// Checks the owner kind as well as the id, so nodes of another kind of owner with the same id are
// not matched.
bool IsAudioInputFilterOf(const FilterNodeRecord& node, std::wstring_view ownerId) noexcept
{
    return node.owner_kind == FilterNodeOwnerKinds::AudioInput && node.owner_id == ownerId;
}

} // namespace

// For user edits: the provider fields already stored win over those in `record`, as long as the
// subtype stays the same.
CoreResult WorkspaceSession::UpsertBroadcastAccount(const BroadcastAccountRecord& record, BroadcastAccountRecord& out)
{
    const StateLock lock(*this);
    return UpsertBroadcastAccountLocked(record, true, out);
}

// For provider updates: the provider fields in `record` replace the stored ones.
CoreResult WorkspaceSession::UpsertBroadcastAccountProviderState(const BroadcastAccountRecord& record,
                                                                 BroadcastAccountRecord& out)
{
    const StateLock lock(*this);
    return UpsertBroadcastAccountLocked(record, false, out);
}

// Expects the state lock to be held. `out` is blank unless the call succeeds, and the guard is
// committed only after ValidateState has passed.
CoreResult WorkspaceSession::UpsertBroadcastAccountLocked(const BroadcastAccountRecord& record,
                                                          bool preserveProviderState, BroadcastAccountRecord& out)
{
    out = BroadcastAccountRecord{};
    DomainMutationGuard guard(state_);
    // A blank id skips the lookup, so the record is treated as a new account.
    const std::wstring existingId(TrimWhitespaceView(record.id));
    const auto existing =
        existingId.empty()
            ? state_.broadcast_accounts.end()
            : std::find_if(state_.broadcast_accounts.begin(), state_.broadcast_accounts.end(),
                           [&](const BroadcastAccountRecord& account) { return account.id == existingId; });
    BroadcastAccountRecord proposed = record;
    // Provider state belongs to one platform. An account whose subtype changes keeps the fields of
    // the request instead of the old platform's; a difference in case alone does not count as a
    // change.
    if (existing != state_.broadcast_accounts.end() && preserveProviderState &&
        EqualIgnoreCase(existing->subtype, proposed.subtype))
    {
        CopyProviderState(*existing, proposed);
    }
    BroadcastAccountRecord normalized;
    if (CoreResult result = NormalizeBroadcastAccount(state_, proposed, existingId, normalized); result.Failed())
    {
        return result;
    }
    // Searches again by the normalized id, which need not equal the one in the request, and so
    // decides between replacing and appending.
    const auto stored =
        std::find_if(state_.broadcast_accounts.begin(), state_.broadcast_accounts.end(),
                     [&](const BroadcastAccountRecord& account) { return account.id == normalized.id; });
    if (stored != state_.broadcast_accounts.end())
    {
        *stored = normalized;
    }
    else
    {
        state_.broadcast_accounts.push_back(normalized);
    }
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    // The state holds its own copy by now, so `normalized` can be moved out.
    out = std::move(normalized);
    guard.Commit();
    return CoreOk();
}

// Refuses while an output profile still names the account, so a deletion leaves no profile
// pointing at a missing id.
CoreResult WorkspaceSession::DeleteBroadcastAccount(std::wstring_view id)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const std::wstring_view accountId = TrimWhitespaceView(id);
            if (accountId.empty())
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.ffc6a6d24958984d");
            }
            // Asked before the account is looked up: a profile naming a vanished account
            // must be edited before anything else happens to that id.
            const bool used =
                std::any_of(state_.output_profiles.begin(), state_.output_profiles.end(),
                            [&](const OutputProfileRecord& profile) { return profile.broadcast_account_id == accountId; });
            if (used)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"broadcast.account.removeFromWorkspaceBlocked",
                                             std::wstring(accountId));
            }
            const std::size_t removed = std::erase_if(
                state_.broadcast_accounts, [&](const BroadcastAccountRecord& account) { return account.id == accountId; });
            // The erase count doubles as the existence check: 0 means no account had this id.
            if (removed == 0)
            {
                return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.fbc1137cecf6",
                                             std::wstring(accountId));
            }
            return ValidateState();
        });
}

// Replaces the entire record, name included, in the snapshots that hold this account. Snapshots
// without it are left as they are, so an account is not added to a time before it existed.
void WorkspaceSession::RebaseBroadcastAccountProviderState(const BroadcastAccountRecord& account)
{
    const StateLock lock(*this);
    for (std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
    {
        for (DomainSnapshot& snapshot : *stack)
        {
            const auto found = std::find_if(snapshot.broadcast_accounts.begin(), snapshot.broadcast_accounts.end(),
                                            [&](const BroadcastAccountRecord& stored)
                                            {
                                                // The subtype must match too: a snapshot taken while
                                                // the id belonged to another platform keeps its own
                                                // record.
                                                return stored.id == account.id &&
                                                       EqualIgnoreCase(stored.subtype, account.subtype);
                                            });
            if (found != snapshot.broadcast_accounts.end())
            {
                *found = account;
            }
        }
    }
}

// Empties both stacks under one lock; the current state stays as it is.
void WorkspaceSession::ClearDomainMutationHistory()
{
    const StateLock lock(*this);
    undoStack_.clear();
    redoStack_.clear();
}

// Takes the owner's audio input filters from the current state and puts them into all snapshots of
// both stacks. If the owner has none now, the snapshots lose theirs as well.
void WorkspaceSession::RebaseInitializedAudioInputFilters(std::wstring_view ownerId)
{
    const StateLock lock(*this);
    std::vector<FilterNodeRecord> current;
    std::copy_if(state_.filter_nodes.begin(), state_.filter_nodes.end(), std::back_inserter(current),
                 [&](const FilterNodeRecord& node) { return IsAudioInputFilterOf(node, ownerId); });
    for (std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
    {
        for (DomainSnapshot& snapshot : *stack)
        {
            // Erasing first avoids duplicates: a snapshot with filters x and y of this owner,
            // against y and z now, ends up with y and z. Other owners' nodes keep their order, and
            // the copies go to the end.
            std::erase_if(snapshot.filter_nodes,
                          [&](const FilterNodeRecord& node) { return IsAudioInputFilterOf(node, ownerId); });
            snapshot.filter_nodes.insert(snapshot.filter_nodes.end(), current.begin(), current.end());
        }
    }
}

} // namespace Orvex::Native::Core
