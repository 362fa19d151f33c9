#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

namespace Orvex::Native::Runtime
{

// The broadcast account whose token serves a chat source: the account of the source's
// live-stream output profile, still the same platform account of the same chat platform.
// Ids compare exactly; null when any link is missing.
const Core::BroadcastAccountRecord* FindPlatformChatRefreshAccount(const Core::DomainSnapshot& domain,
                                                                   const Integrations::PlatformChatSourceConfig& source);

} // namespace Orvex::Native::Runtime
