#pragma once

// The output and broadcast operations as their exports and their workspace jobs both
// run them: the host's record checked and copied into the session's own type, and the
// operation handing out its views in a snapshot that owns its texts.

#include "orvex/runtime/broadcast.h"
#include "orvex/runtime/output.h"
#include "runtime/session/OutputFamilyStart.h"

#include "orvex/runtime/runtime.h"

#include <cstdint>
#include <string>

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

// The family controls (`progress` false) or their start-up progress (true) into
// `snapshot` (owner null on entry).
OrvexRuntimeStatus PrepareOutputControlsView(ApplicationSession& session, bool progress,
                                             OrvexRuntimeOutputFamilyControlSnapshot& snapshot);

// One view per output session the coordinator holds, into `snapshot` (owner null).
OrvexRuntimeStatus PrepareOutputSessionsView(const ApplicationSession& session,
                                             OrvexRuntimeOutputSessionSnapshot& snapshot);

// The events of account `accountId`, or only the one `eventId` names when it is not
// blank, into `snapshot` (size set, owner null on entry).
OrvexRuntimeStatus PrepareBroadcastEventsView(ApplicationSession& session, const std::wstring& accountId,
                                              const std::wstring& eventId,
                                              OrvexRuntimeBroadcastEventSnapshot& snapshot);

// Saved broadcast details of output profile `id` into `snapshot` (size set, owner null
// on entry): mode 1 the create form's, mode 0 the profile's own, mode 2 the profile's
// own or, when it saved none, the create form's.
OrvexRuntimeStatus PrepareBroadcastDefaultsView(ApplicationSession& session, const std::wstring& id,
                                                std::uint32_t mode,
                                                OrvexRuntimeBroadcastCreateDefaultsSnapshot& snapshot);

} // namespace Orvex::Native::Runtime
