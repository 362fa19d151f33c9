#pragma once

// The application settings handed to the host as one settings snapshot, whose owner
// keeps the settings state and the texts until the snapshot's dispose.

#include "orvex/runtime/core_settings.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/persistence/PersistenceSession.h"

#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{

class ApplicationSession;

struct OwnedCoreSettingsSnapshot
{
    RuntimeAbiTextOwner texts;
    std::shared_ptr<const std::vector<Core::SettingSnapshot>> settings;
    std::vector<OrvexRuntimeCoreSettingView> views;
    bool pendingRestart = false;
};

// One setting as its view; needs an open text scope. A stored kind outside 1 to 5 is
// handed out as 4.
OrvexRuntimeCoreSettingView MakeCoreSettingView(const Core::SettingSnapshot& setting);

// Fills every field but the size from the session's settings state at this moment.
// Code 8 without a core session, with the record untouched.
OrvexRuntimeStatus PrepareCoreSettingsView(const ApplicationSession& session, OrvexRuntimeCoreSettingsSnapshot& record);

} // namespace Orvex::Native::Runtime
