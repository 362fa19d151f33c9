#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

// Reading the chat Restream gathers from the channels it restreams to: one WebSocket per
// source, kept open between refreshes, whose event frames become chat messages. The chat
// is receive-only.
namespace Orvex::Native::Integrations
{

PlatformChatRefreshResult RefreshRestreamChatSource(const PlatformChatRefreshWorkItem& item);

} // namespace Orvex::Native::Integrations
