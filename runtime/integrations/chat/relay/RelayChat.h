#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

// Reading the chats of X, Kick and Instagram: one poll of the chat relay behind the
// sign-in broker ("chat-poll"), which answers with the messages since the cursor of the
// previous poll, the next cursor and how long to wait. The relay event id and the cursor
// travel in the work item's chat id and read cursor.
namespace Orvex::Native::Integrations
{

PlatformChatRefreshResult RefreshRelayChatSource(const PlatformChatRefreshWorkItem& item);

} // namespace Orvex::Native::Integrations
