#pragma once

// The family start and the broadcast event selection as their exports and their
// workspace jobs both run them: the host's record checked and copied into the session's
// own type, and the operation handing out its views in a snapshot that owns its texts.

#include "orvex/runtime/broadcast.h"
#include "orvex/runtime/output.h"
#include "runtime/session/OutputFamilyStart.h"

#include "orvex/runtime/runtime.h"

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// Checks every field of `args` and its details records and copies them into `request`;
// a refusal is status 1 with the record's contract message.
OrvexRuntimeStatus ReadOutputFamilyStartArgs(const OrvexRuntimeOutputFamilyStartArgs* args,
                                             OutputFamilyStartRequest& request);

// Runs the start and fills `snapshot` (size set, owner null on entry); a failed start
// leaves the snapshot with its size only.
OrvexRuntimeStatus PrepareOutputStartView(ApplicationSession& session, const OutputFamilyStartRequest& request,
                                          OrvexRuntimeOutputFamilyStartSnapshot& snapshot);

// Checks one details record of an event selection and copies it into `details`.
OrvexRuntimeStatus ReadBroadcastSelectionDetails(const OrvexRuntimeOutputFamilyBroadcastDetails* record,
                                                 OutputFamilyBroadcastDetails& details);

// Selects (or saves for later) the event of the details' output profile and fills
// `snapshot` (size set, owner null on entry) with the one event.
OrvexRuntimeStatus PrepareBroadcastSelectionView(ApplicationSession& session,
                                                 const OutputFamilyBroadcastDetails& details,
                                                 OrvexRuntimeBroadcastEventSnapshot& snapshot);

} // namespace Orvex::Native::Runtime
