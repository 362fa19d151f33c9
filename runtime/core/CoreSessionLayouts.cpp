// The core session's layout operations: create, the suggested name of a copy, duplicate,
// rename, update, delete, make active and the destinations of a layout. The edits run in
// the edit frame; none of them changes the active collection.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>

namespace Orvex::Native::Core
{

namespace
{

// Most edits here are a single call: RunDomainEdit gets the not-open text and a lambda that calls
// the matching workspace method, and its result goes straight back to the caller.
// SetLayoutDestinationProfiles does the steps itself, because adding or removing one profile has
// to read the stored list and write the new one under a single lock, and may end without a commit.
// The lambdas capture their arguments by reference, so they must have run by the time
// RunDomainEdit returns.
constexpr wchar_t kLayoutsNotOpen[] = L"Core layouts cannot be changed before Core opens.";
constexpr wchar_t kLayoutsNotQueryable[] = L"Core layouts cannot be queried before Core opens.";
constexpr wchar_t kActiveLayoutNotOpen[] = L"Core active layout cannot be changed before Core opens.";
constexpr wchar_t kDestinationsNotOpen[] = L"Core layout destinations cannot be changed before Core opens.";

// One answer for a malformed request, an inactive collection and a missing layout or profile; the
// result does not tell the caller which of them it was.
CoreResult SelectionUnavailable()
{
    return Localization::Failure(CoreErrorCode::NotFound, L"automation.output.selection.unavailable");
}

// The layout of a single-profile change: it and the profile must belong to the expected
// collection, which must be active. Null when one of them does not hold.
const LayoutRecord* SelectedLayout(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                   std::wstring_view profileId, std::wstring_view collectionId)
{
    const bool active = std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                                    [&](const CollectionRecord& collection)
                                    { return collection.id == collectionId && collection.is_active; });
    if (!active)
    {
        return nullptr;
    }
    const auto layout = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                     [&](const LayoutRecord& candidate)
                                     { return candidate.id == layoutId && candidate.collection_id == collectionId; });
    const bool profileFound = std::any_of(snapshot.output_profiles.begin(), snapshot.output_profiles.end(),
                                          [&](const OutputProfileRecord& profile)
                                          { return profile.id == profileId && profile.collection_id == collectionId; });
    // The pointer leads into the snapshot passed in, so it is valid only while that snapshot lives
    // and stays unchanged.
    return layout != snapshot.layouts.end() && profileFound ? &*layout : nullptr;
}

} // namespace

CoreResult CoreSession::CreateLayout(const std::wstring& collectionId, const LayoutRecord& layout,
                                     LayoutRecord& created)
{
    return RunDomainEdit(kLayoutsNotOpen, [&](WorkspaceSession& workspace)
                         { return workspace.CreateLayout(collectionId, layout, created); });
}

// Puts the name into an otherwise default record and passes it to the other overload, so both
// forms take the same path.
CoreResult CoreSession::CreateLayout(const std::wstring& collectionId, const std::wstring& name, LayoutRecord& created)
{
    LayoutRecord layout;
    layout.name = name;
    return CreateLayout(collectionId, layout, created);
}

// A read, so it takes the lock and checks for an open session itself instead of going through the
// edit frame; nothing is saved.
CoreResult CoreSession::SuggestDuplicateLayoutName(const std::wstring& layoutId, std::wstring& name) const
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kLayoutsNotQueryable);
    }
    return workspace_.SuggestDuplicateLayoutName(layoutId, name);
}

CoreResult CoreSession::DuplicateLayout(const std::wstring& layoutId, const std::wstring& name, LayoutRecord& created)
{
    return RunDomainEdit(kLayoutsNotOpen, [&](WorkspaceSession& workspace)
                         { return workspace.DuplicateLayout(layoutId, name, created); });
}

CoreResult CoreSession::RenameLayout(const std::wstring& layoutId, const std::wstring& name)
{
    return RunDomainEdit(kLayoutsNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.RenameLayout(layoutId, name); });
}

CoreResult CoreSession::UpdateLayout(const LayoutRecord& layout)
{
    return RunDomainEdit(kLayoutsNotOpen, [&](WorkspaceSession& workspace) { return workspace.UpdateLayout(layout); });
}

CoreResult CoreSession::DeleteLayout(const std::wstring& layoutId)
{
    return RunDomainEdit(kLayoutsNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.DeleteLayout(layoutId); });
}

CoreResult CoreSession::SetActiveLayout(const std::wstring& layoutId)
{
    return RunDomainEdit(kActiveLayoutNotOpen,
                         [&](WorkspaceSession& workspace) { return workspace.SetActiveLayout(layoutId); });
}

// Replace takes profileIds as the whole new list and does not look at expectedCollectionId. The
// other changes derive the list from the stored one: with A and B stored, adding C gives A, B, C,
// removing A gives B, and adding B changes nothing.
CoreResult CoreSession::SetLayoutDestinationProfiles(const std::wstring& layoutId,
                                                     const std::vector<std::wstring>& profileIds,
                                                     LayoutDestinationChange change,
                                                     std::wstring_view expectedCollectionId)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, kDestinationsNotOpen);
    }
    // Taken before the change, this is the source of the stored list, the state to restore on
    // failure and the earlier state handed to the commit. The layout pointer below leads into it.
    const DomainSnapshot previous = workspace_.Snapshot();
    std::vector<std::wstring> destinations = profileIds;
    if (change != LayoutDestinationChange::Replace)
    {
        if (profileIds.size() != 1 || expectedCollectionId.empty())
        {
            return SelectionUnavailable();
        }
        const std::wstring& profileId = profileIds.front();
        const LayoutRecord* layout = SelectedLayout(previous, layoutId, profileId, expectedCollectionId);
        if (layout == nullptr)
        {
            return SelectionUnavailable();
        }
        destinations = layout->destination_profile_ids;
        const auto present = std::find(destinations.begin(), destinations.end(), profileId);
        if (change == LayoutDestinationChange::Add)
        {
            if (present != destinations.end())
            {
                // The profile is already listed: success without a commit, so repeating the
                // request writes nothing.
                return CoreOk();
            }
            destinations.push_back(profileId);
        }
        else
        {
            // A change that is neither Replace nor Add is handled as a removal, and removing a
            // profile that is not listed succeeds without a commit too.
            if (present == destinations.end())
            {
                return CoreOk();
            }
            destinations.erase(present);
        }
    }
    CoreResult result = workspace_.SetLayoutDestinationProfiles(layoutId, destinations);
    if (result.Failed())
    {
        // A refused change must not leave part of itself in the model, where the next edit would
        // commit it.
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    return SaveDomainMutation(previous, DomainMutationScope::Edit, {}, {});
}

} // namespace Orvex::Native::Core
