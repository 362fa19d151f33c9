#pragma once

#include "runtime/integrations/chat/PlatformChatRecords.h"

// Reading the comments of one Facebook live video: one poll of the Graph API for the
// comments since a moving point in time, paged with the "after" cursor, after Facebook
// has reported the live video's video object once. What the reader must remember travels
// in the work item's chat id (the video object id) and read cursor ("since|after").
namespace Orvex::Native::Integrations
{

PlatformChatRefreshResult RefreshFacebookChatSource(const PlatformChatRefreshWorkItem& item);

} // namespace Orvex::Native::Integrations
