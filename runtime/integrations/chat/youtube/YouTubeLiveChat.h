#pragma once

#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <functional>
#include <string>

// Reading one YouTube source's live chat: the lookup of its live chat id and the
// streaming request held open while YouTube keeps sending, each streamed object handed
// to the session as a batch the moment it is whole.
namespace Orvex::Native::Integrations
{

// Keeps the stream open until it ends, `shouldStop` turns true or `publish` refuses a
// batch; answers when to connect again and what to show. Never throws for bad input.
PlatformChatRefreshResult RefreshYouTubeChatSource(const PlatformChatRefreshWorkItem& item,
                                                   const std::function<bool()>& shouldStop,
                                                   const std::function<bool(PlatformChatRefreshResult)>& publish);

// The live chat of the configured broadcast, else of the account's active, then upcoming
// broadcast. A refused token fails with the HTTP status in `nativeCode`.
IntegrationStatus ResolveYouTubeLiveChatId(const PlatformChatSourceConfig& config, std::wstring& liveChatId);

} // namespace Orvex::Native::Integrations
