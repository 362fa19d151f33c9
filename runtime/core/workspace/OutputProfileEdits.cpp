/*
 * Edits the output profiles held in state_ and proposes names for new ones. Both edits run as a
 * lambda inside RunEdit, change state_ directly and end with ValidateState, whose result becomes
 * the result of the edit. The name suggestion only reads, so it takes StateLock itself and
 * reserves nothing: the name is free at the time of the call, and the profile still has to be
 * stored through UpsertOutputProfile.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <string>
#include <utility>

// Creating, replacing, deleting and naming the output profiles of a collection.
namespace Orvex::Native::Core
{

// Replaces the profile with the same id or appends a new one. On failure out is left as an empty
// record. It must not be the same object as record, because it is reset before record is read.
CoreResult WorkspaceSession::UpsertOutputProfile(const OutputProfileRecord& record, OutputProfileRecord& out)
{
    out = OutputProfileRecord{};
    OutputProfileRecord stored;
    const CoreResult result = RunEdit(
        [&]() -> CoreResult
        {
            // A view into record.id without surrounding whitespace, valid for as long as the
            // caller's record is unchanged.
            const std::wstring_view existingId = TrimWhitespaceView(record.id);
            if (CoreResult normalized = NormalizeOutputProfile(state_, record, existingId, stored); normalized.Failed())
            {
                return normalized;
            }
            OutputProfileRecord* existing = nullptr;
            // The search uses the id in the normalized record, not the one passed in, so the
            // record that is matched and the record that is stored agree.
            for (OutputProfileRecord& profile : state_.output_profiles)
            {
                if (profile.id == stored.id)
                {
                    existing = &profile;
                    break;
                }
            }
            if (existing != nullptr)
            {
                *existing = stored;
            }
            else
            {
                // Copied and not moved, because stored is still needed to fill out once the whole
                // edit has succeeded.
                state_.output_profiles.push_back(stored);
            }
            return ValidateState();
        });
    if (result.Succeeded())
    {
        out = std::move(stored);
    }
    return result;
}

// Refuses an empty id, an unknown id and a profile that a layout still uses, in that order, before
// anything is changed.
CoreResult WorkspaceSession::DeleteOutputProfile(std::wstring_view id)
{
    return RunEdit(
        [&]() -> CoreResult
        {
            const std::wstring_view profileId = TrimWhitespaceView(id);
            if (profileId.empty())
            {
                return CoreFailure(CoreErrorCode::InvalidArgument, L"Core output profile id cannot be empty.");
            }
            const auto found = std::find_if(state_.output_profiles.begin(), state_.output_profiles.end(),
                                            [&](const OutputProfileRecord& profile) { return profile.id == profileId; });
            if (found == state_.output_profiles.end())
            {
                return CoreFailure(CoreErrorCode::NotFound, L"Core output profile was not found.",
                                   std::wstring(profileId));
            }
            // Looks through the layouts of all collections, so a single use anywhere blocks the
            // deletion and no layout is left with an id that no longer exists.
            const bool assigned = std::any_of(state_.layouts.begin(), state_.layouts.end(),
                                              [&](const LayoutRecord& layout)
                                              {
                                                  return std::find(layout.destination_profile_ids.begin(),
                                                                   layout.destination_profile_ids.end(),
                                                                   profileId) != layout.destination_profile_ids.end();
                                              });
            if (assigned)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.211b2f55e3f1c1f4",
                                             std::wstring(profileId));
            }
            // The audio tracks and direct render settings are part of the record.
            state_.output_profiles.erase(found);
            // Has to follow the erase, since a trigger reference to this profile becomes
            // unavailable only once the profile is gone. The id view is not read after the erase,
            // which matters if the caller passed the stored profile's own id.
            RemoveUnavailableTriggerReferences(state_);
            return ValidateState();
        });
}

// Name is cleared first, so it stays empty on failure. Fails with NotFound when there is no active
// collection.
CoreResult WorkspaceSession::SuggestBroadcastOutputProfileName(std::wstring& name) const
{
    name.clear();
    const StateLock lock(*this);
    const CollectionRecord* collection = FindActiveCollection(state_);
    if (collection == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.44554037cf65f0a1");
    }
    constexpr auto kBroadcast = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
    // Counts by collection and kind, the same two values passed to the name test below; the bound
    // on the loop depends on both using the same scope.
    const auto broadcasts = std::count_if(state_.output_profiles.begin(), state_.output_profiles.end(),
                                          [&](const OutputProfileRecord& profile)
                                          { return profile.collection_id == collection->id && profile.kind == kBroadcast; });
    // Only n - 1 Broadcast profiles exist, so one of the n candidates from n on is free.
    const auto first = static_cast<std::uint64_t>(broadcasts) + 1;
    // With two Broadcast profiles, first is 3 and the numbers 3, 4 and 5 are tried, of which two
    // at most can be taken. With none, only 1 is tried. Gaps below the start are not filled: if
    // only "Broadcast Output 2" is left, 2 is taken and 3 is suggested.
    for (std::uint64_t number = first; number < 2 * first; ++number)
    {
        std::wstring candidate = L"Broadcast Output " + std::to_wstring(number);
        if (!OutputProfileNameExists(state_, collection->id, kBroadcast, candidate, {}))
        {
            name = std::move(candidate);
            return CoreOk();
        }
    }
    // Reached only if the name test reports more taken names than the count above allows for.
    return Localization::Failure(CoreErrorCode::InternalError, L"native.e29277f26fe36ac4");
}

} // namespace Orvex::Native::Core
