#pragma once

// The conversions of broadcast details into the request a platform is asked with, and
// the selected broadcast event of an output profile.

#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"
#include "runtime/session/OutputFamilyStart.h"

namespace Orvex::Native::Runtime
{

// Mode 2 and 3 are kept, anything else is 1; a missing live-ads text is "none".
Core::Security::BroadcastEventRequest ToBroadcastEventRequest(const OutputFamilyBroadcastDetails& details);
// A request of mode 1 from the saved details of a profile.
Core::Security::BroadcastEventRequest ToBroadcastEventRequest(const Core::BroadcastCreateDefaultsRecord& defaults);
// A copy of the profile whose selected event is the summary's, selected now.
Core::OutputProfileRecord WithSelectedBroadcastEvent(const Core::OutputProfileRecord& profile,
                                                     const Core::Security::BroadcastEventSummary& event);

} // namespace Orvex::Native::Runtime
