#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <string_view>

// What a chat message gets just before it is shown (the moderation permissions of the
// connected account, EnrichPlatformChatDisplayLocked in PlatformChatHistory.h), and the
// mention test of the chat tables.
namespace Orvex::Native::Integrations
{

// True when an "@" that starts a word is followed by a name character: at the start, or
// after white space or one of ( [ { : ; , ! ? " '. A trailing "@" never counts.
bool PlatformChatHasMention(std::wstring_view text) noexcept;

// Whether the granted scopes allow moderating the chat of `kind`: YouTube's management
// or force-ssl scope, X's broadcast write scope; no other platform can be moderated.
bool HoldsChatModerationScope(PlatformChatProviderKind kind, std::wstring_view grantedScopes);

} // namespace Orvex::Native::Integrations
