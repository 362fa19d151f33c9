// The guest configuration of the active collection. It lives outside the workspace
// model, except for the host's name and headline, whose one home is the collection
// profile: the host input "<collection id>-host" shows and carries them.

#include "runtime/core/CoreSession.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>

namespace Orvex::Native::Core
{

CoreResult CoreSession::LoadGuestConfiguration(GuestConfigurationSnapshot& snapshot)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core guest configuration cannot be loaded before Core opens.");
    }
    // The id is copied into a string of its own because the snapshot it comes from is a temporary
    // that ends with this statement.
    const std::wstring collectionId = ActiveCollectionId(workspace_.Snapshot());
    if (collectionId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Core guest configuration has no active collection.");
    }
    return persistence_.LoadGuestConfiguration(collectionId, snapshot);
}

// Saves in one of two ways. If the host's name and headline match the profile, only the guest
// configuration is written. If either differs, the profile is updated in the workspace and the
// configuration is written as part of that domain commit.
CoreResult CoreSession::SaveGuestConfiguration(const GuestConfigurationSnapshot& snapshot)
{
    std::lock_guard lock(sessionMutex_);
    if (!IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core guest configuration cannot be saved before Core opens.");
    }
    const DomainSnapshot previous = workspace_.Snapshot();
    // Points into `previous`, which must stay alive and unchanged while `active` is used.
    const CollectionRecord* active = FindActiveCollection(previous);
    if (active == nullptr)
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Core guest configuration has no active collection.");
    }
    // A configuration loaded before the user switched collections must not be saved over the new
    // one.
    if (snapshot.collectionId != active->id)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.d2d84f2c42693c82");
    }
    // For a collection with the id "main" this is "main-host".
    const std::wstring hostInputId = active->id + L"-host";
    const auto host =
        std::find_if(snapshot.hostInputs.begin(), snapshot.hostInputs.end(),
                     [&](const GuestHostInputConfigurationRecord& input) { return input.id == hostInputId; });
    // The end test comes first, so a configuration without a host input is saved as it is and
    // `host` is not read.
    if (host == snapshot.hostInputs.end() ||
        (host->name == active->host_name && host->headline == active->host_headline))
    {
        return persistence_.SaveGuestConfiguration(snapshot);
    }

    // Starts from the whole current profile so that the fields other than name and headline keep
    // their values.
    CollectionProfileRecord profile = *active;
    profile.host_name = host->name;
    profile.host_headline = host->headline;
    if (CoreResult updated = workspace_.UpdateCollection(
            active->id, active->name, active->brand_primary_color, active->brand_secondary_color,
            active->brand_primary_text_color, active->brand_secondary_text_color, profile, 0);
        updated.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return updated;
    }
    // The host name is the guest session's to change: no undo step.
    return SaveDomainMutation(previous, DomainMutationScope::UnrecordedEdit,
                              [&] { return persistence_.SaveGuestConfiguration(snapshot); }, {});
}

} // namespace Orvex::Native::Core
