#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

// Reading the comments of one LinkedIn live video by polling: while the post announcing
// the live video is unknown a refresh searches a page of the member's posts for it; once
// it is known every refresh reads a page of the post's comments. The post URN travels in
// the work item's chat id, the paging start in its read cursor.
namespace Orvex::Native::Integrations
{

PlatformChatRefreshResult RefreshLinkedInChatSource(const PlatformChatRefreshWorkItem& item);

} // namespace Orvex::Native::Integrations
