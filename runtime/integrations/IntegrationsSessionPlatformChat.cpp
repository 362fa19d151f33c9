#include "runtime/integrations/IntegrationsSession.h"

// The session's platform chat read paths, favourites and broadcast data deletion: each
// takes the session mutex around the chat state's own operation.
namespace Orvex::Native::Integrations
{

PlatformChatSnapshot IntegrationsSession::PlatformChat(std::uint64_t knownRevision,
                                                       std::wstring_view collectionId) const
{
    std::lock_guard lock(mutex_);
    if (knownRevision == platformChat_.platformChatRevision)
    {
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

void IntegrationsSession::DeletePlatformChatBroadcastData()
{
    std::shared_ptr<IPlatformChatTemporaryStore> store;
    {
        std::lock_guard lock(mutex_);
        platformChat_.chatBroadcastActive = false;
        store = platformChat_.temporaryStore;
        ClearPlatformChatHistoryLocked(platformChat_);
        ClearPlatformChatBroadcastSelectionsLocked(platformChat_);
        platformChat_.AdvanceRevisions();
    }
    // The store deletes files: never under the session lock.
    if (store)
    {
        store->DeleteBroadcastData();
    }
}

} // namespace Orvex::Native::Integrations
