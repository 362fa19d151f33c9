#pragma once

// The studio mode view: the studio transition state of the workspace.

#include "orvex/runtime/core_domain.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/scenes/StudioTransitionSession.h"

namespace Orvex::Native::Runtime
{

class ApplicationSession;

struct OwnedStudioTransitionSnapshot
{
    RuntimeAbiTextOwner texts;
    Core::StudioTransitionSnapshot state;
};

// Fills the record (everything but `owner`) from the owner's state.
void PopulateStudioTransitionSnapshot(OwnedStudioTransitionSnapshot& owner,
                                      OrvexRuntimeStudioTransitionSnapshot& record);

// A failed copy leaves the record untouched.
OrvexRuntimeStatus PrepareStudioTransitionView(const ApplicationSession& session,
                                               OrvexRuntimeStudioTransitionSnapshot& record);

} // namespace Orvex::Native::Runtime
