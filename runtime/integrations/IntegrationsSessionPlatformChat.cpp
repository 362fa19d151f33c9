/*
 * Puts the session mutex between callers and the shared platformChat_ state, and leaves the work
 * itself to free functions. Readers pass the revision they already hold and get chat content only
 * when it differs from the current one. Broadcast changes can run in two steps: a Prepare call
 * fills a plan under the lock, and a later call commits or cancels by id, with the lock released
 * in between. Sending and moderating hand the mutex over instead of locking it here, and deletion
 * leaves the lock before it reaches the store.
 */
#include "runtime/integrations/IntegrationsSession.h"

#include "foundation/text/WideClasses.h"

#include <utility>

// The session's platform chat read paths, favourites, on-air changes and broadcast data
// deletion: each takes the session mutex around the chat state's own operation.
namespace Orvex::Native::Integrations
{

// Compares revisions for equality, not order, so a caller whose number is higher than the current
// one also gets a full snapshot. Check and build share one lock, which keeps the returned content
// in step with the revision that was tested.
PlatformChatSnapshot IntegrationsSession::PlatformChat(std::uint64_t knownRevision,
                                                       std::wstring_view collectionId) const
{
    std::lock_guard lock(mutex_);
    if (knownRevision == platformChat_.platformChatRevision)
    {
        // Only the revision is filled in and the other fields keep their defaults, so a caller
        // must recognise its own revision and keep what it has instead of showing this snapshot.
        PlatformChatSnapshot unchanged;
        unchanged.revision = knownRevision;
        return unchanged;
    }
    return PlatformChatLocked(platformChat_, collectionId, running_);
}

bool IntegrationsSession::CopyLiveChatFeedIfChanged(std::uint64_t knownRevision, const PlatformChatFeedFilter& filter,
                                                    std::uint32_t maximumMessages, std::uint64_t& currentRevision,
                                                    std::vector<PlatformChatMessageSnapshot>& output,
                                                    std::wstring_view collectionId) const
{
    std::lock_guard lock(mutex_);
    // Written before the comparison, so the caller learns the current revision on both paths. With
    // known 7 and current 7 the result is false and output is not touched; with current 8 the feed
    // is built and the result is true.
    currentRevision = platformChat_.platformChatRevision;
    if (currentRevision == knownRevision)
    {
        return false;
    }
    BuildLiveChatFeedLocked(platformChat_, filter, maximumMessages, output, collectionId);
    return true;
}

IntegrationStatus IntegrationsSession::SetPlatformChatMessageFavorite(const std::wstring& messageId, bool favorite,
                                                                      std::wstring_view collectionId)
{
    std::lock_guard lock(mutex_);
    return SetPlatformChatMessageFavoriteLocked(platformChat_, messageId, favorite, collectionId);
}

IntegrationStatus IntegrationsSession::SendPlatformChatMessage(PlatformChatSendRequest request)
{
    // The mutex goes in unlocked, and any locking is up to the free function. The Integrations::
    // qualifier is needed because the member of the same name hides the free function here.
    return Integrations::SendPlatformChatMessage(mutex_, platformChat_, std::move(request));
}

IntegrationStatus IntegrationsSession::ModeratePlatformChatMessage(const std::wstring& messageId,
                                                                   PlatformChatModerationAction action,
                                                                   std::wstring_view collectionId)
{
    return Integrations::ModeratePlatformChatMessage(mutex_, platformChat_, messageId, action, collectionId);
}

void IntegrationsSession::DeletePlatformChatBroadcastData()
{
    // A shared pointer copied under the lock keeps the store alive for the call after the unlock,
    // even if the session drops its own reference meanwhile.
    std::shared_ptr<IPlatformChatTemporaryStore> store;
    {
        std::lock_guard lock(mutex_);
        platformChat_.chatBroadcastActive = false;
        store = platformChat_.temporaryStore;
        ClearPlatformChatHistoryLocked(platformChat_);
        ClearPlatformChatBroadcastSelectionsLocked(platformChat_);
        // Runs under the same lock as the clearing, so no reader can see the cleared history
        // paired with the old revisions.
        platformChat_.AdvanceRevisions();
    }
    // The store deletes files: never under the session lock.
    if (store)
    {
        store->DeleteBroadcastData();
    }
}

namespace
{

PlatformChatBroadcastRouting Routing(std::wstring base, std::wstring paid, std::wstring member, bool useBaseForPaid,
                                     bool useBaseForMember, bool showMemberMessagesSeparately,
                                     PlatformChatAutomaticSettings settings)
{
    return {std::move(base),    std::move(paid),  std::move(member), useBaseForPaid, useBaseForMember,
            showMemberMessagesSeparately, std::move(settings)};
}

} // namespace

IntegrationStatus IntegrationsSession::ConfigurePlatformChatBroadcastTargets(
    std::vector<PlatformChatBroadcastTargetSnapshot> targets)
{
    std::lock_guard lock(mutex_);
    return ConfigurePlatformChatBroadcastTargetsLocked(platformChat_, std::move(targets));
}

IntegrationStatus IntegrationsSession::SetPlatformChatBroadcastRouting(std::wstring base, std::wstring paid,
                                                                       std::wstring member, bool useBaseForPaid,
                                                                       bool useBaseForMember,
                                                                       bool showMemberMessagesSeparately,
                                                                       PlatformChatAutomaticSettings settings)
{
    // Built before the lock is taken, so assembling the strings does not lengthen the time other
    // threads wait.
    PlatformChatBroadcastRouting routing = Routing(std::move(base), std::move(paid), std::move(member), useBaseForPaid,
                                                   useBaseForMember, showMemberMessagesSeparately, std::move(settings));
    std::lock_guard lock(mutex_);
    return SetPlatformChatBroadcastRoutingLocked(platformChat_, std::move(routing));
}

IntegrationStatus IntegrationsSession::PreparePlatformChatBroadcastRouting(
    std::wstring base, std::wstring paid, std::wstring member, bool useBaseForPaid, bool useBaseForMember,
    bool showMemberMessagesSeparately, PlatformChatAutomaticSettings& settings, PlatformChatBroadcastMutationPlan& plan)
{
    plan = {};
    // The settings are copied into the routing, not moved, because the same object goes by
    // reference to the locked function below.
    PlatformChatBroadcastRouting routing = Routing(std::move(base), std::move(paid), std::move(member), useBaseForPaid,
                                                   useBaseForMember, showMemberMessagesSeparately, settings);
    std::lock_guard lock(mutex_);
    return PreparePlatformChatBroadcastRoutingLocked(platformChat_, std::move(routing), settings, plan);
}

IntegrationStatus IntegrationsSession::PreparePlatformChatMessageBroadcastMutation(
    const std::wstring& messageId, PlatformChatBroadcastMutationPlan& plan, std::wstring_view collectionId)
{
    // Cleared before the id is checked, so a refused blank id leaves an empty plan, not one from
    // an earlier call.
    plan = {};
    const std::wstring id(Core::Text::TrimWideSpace(messageId));
    // An id of blanks only, such as two spaces, trims to nothing and is refused without taking the
    // lock.
    if (id.empty())
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument, L"native.cec9428621f7f977");
    }
    std::lock_guard lock(mutex_);
    return PrepareChatMessageLocked(platformChat_, id, plan, nullptr, collectionId);
}

IntegrationStatus IntegrationsSession::PrepareRemovePlatformChatBroadcastMutation(PlatformChatBroadcastMutationPlan& plan,
                                                                                  std::wstring_view targetId)
{
    plan = {};
    std::lock_guard lock(mutex_);
    return PrepareRemoveChatLocked(platformChat_, plan, targetId);
}

IntegrationStatus IntegrationsSession::PrepareAutomaticChatBroadcastMutation(PlatformChatBroadcastMutationPlan& plan)
{
    std::lock_guard lock(mutex_);
    return PrepareAutomaticChatBroadcastMutationLocked(platformChat_, plan);
}

IntegrationStatus IntegrationsSession::CommitPlatformChatBroadcastMutation(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    return CommitPlatformChatBroadcastMutationLocked(platformChat_, id);
}

void IntegrationsSession::CancelPlatformChatBroadcastMutation(std::uint64_t id)
{
    std::lock_guard lock(mutex_);
    CancelPlatformChatBroadcastMutationLocked(platformChat_, id);
}

bool IntegrationsSession::CopyPlatformChatBroadcastIfChanged(const std::wstring& targetId, std::uint64_t knownRevision,
                                                             PlatformChatMessageSnapshot& message,
                                                             std::uint64_t& revision, bool& changed,
                                                             bool& isRoutingTarget) const
{
    std::lock_guard lock(mutex_);
    return CopyPlatformChatBroadcastIfChangedLocked(platformChat_, targetId, knownRevision, message, revision, changed,
                                                    isRoutingTarget);
}

} // namespace Orvex::Native::Integrations
