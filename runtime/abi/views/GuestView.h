#pragma once

// The guest view: the guest session's snapshot as the flat records of guest.h, every
// text and array kept by the record's owner until the host disposes it.

#include "orvex/runtime/guest.h"
#include "runtime/session/RuntimeResult.h"

namespace Orvex::Native::Runtime
{

class ApplicationSession;

// Frees the owner a filled guest view keeps.
struct OwnedGuestSnapshot;
void DeleteOwnedGuestSnapshot(OrvexRuntimeGuestSnapshot& snapshot) noexcept;

// Fills `snapshot` (its size already checked, owner null). Without a guest session the
// session's status is returned and the record is left as it is.
RuntimeResult PrepareGuestView(const ApplicationSession& session, OrvexRuntimeGuestSnapshot& snapshot);

} // namespace Orvex::Native::Runtime
