#pragma once

// Settings handed out to the host in a settings snapshot, whose owner keeps the texts
// until the snapshot's dispose.

#include "orvex/runtime/core_edits.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/domain/SceneRecords.h"

#include <vector>

namespace Orvex::Native::Runtime
{

struct OwnedSourceSettings
{
    RuntimeAbiTextOwner texts;
    std::vector<Core::SourceSettingRecord> settings;
    std::vector<OrvexRuntimeCoreSourceSettingView> views;
};

// Fills the snapshot (size, items and count) from the owner's settings; the caller
// stores the owner once nothing can fail any more. Throws for a text that is not
// valid Unicode, leaving the snapshot as it was.
void PopulateSourceSettingsView(OwnedSourceSettings& owner, OrvexRuntimeCoreSourceSettingsSnapshot& snapshot);

} // namespace Orvex::Native::Runtime
