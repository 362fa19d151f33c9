#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// Moderating one chat message on the platform it came from (YouTube and X): deleting it,
// timing its author out for five minutes, banning the author or making the author a
// moderator, through a connected source that reads the same chat; once the platform has
// confirmed, the local chat follows at once.
namespace Orvex::Native::Integrations
{

enum class PlatformChatModerationAction : std::uint32_t
{
    Delete = 0,
    Timeout = 1,
    Ban = 2,
    AddModerator = 3,
};

inline constexpr std::uint64_t kChatTimeoutSeconds = 300;

// `mutex` guards `state` and is never held during the platform request. A non-empty
// `collectionId` narrows the search to messages of that collection.
IntegrationStatus ModeratePlatformChatMessage(std::mutex& mutex, PlatformChatState& state,
                                              const std::wstring& messageId, PlatformChatModerationAction action,
                                              std::wstring_view collectionId);

} // namespace Orvex::Native::Integrations
