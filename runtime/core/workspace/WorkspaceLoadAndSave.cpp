// Loading the workspace from the database, preparing it, and saving it back.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/FilterParameterDefaults.h"

#include <utility>

namespace Orvex::Native::Core
{

CoreResult RepairStoredDomain(DomainSnapshot& snapshot)
{
    if (CoreResult completed = CompleteDefaultedFilterParameters(snapshot); completed.Failed())
    {
        return completed;
    }
    // Marks come from the backup recording of a broadcast; without one there is nothing
    // to mark.
    for (OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.kind == static_cast<std::int32_t>(OutputProfileKind::Broadcast) &&
            !profile.broadcast_backup_recording_enabled)
        {
            profile.manual_marking_enabled = false;
            profile.auto_marking_enabled = false;
        }
    }
    return CoreOk();
}

CoreResult WorkspaceSession::Load(PersistenceSession& persistence)
{
    DomainSnapshot stored;
    if (CoreResult loaded = persistence.LoadDomain(stored); loaded.Failed())
    {
        return loaded;
    }
    const bool empty = stored.collections.empty();
    if (CoreResult installed = InstallLoadedDomain(std::move(stored)); installed.Failed() || empty)
    {
        return installed;
    }
    // The prepared state goes back in full, so the database holds exactly what is in
    // memory from here on.
    return Save(persistence, nullptr);
}

CoreResult WorkspaceSession::InstallLoadedDomain(DomainSnapshot loaded)
{
    if (CoreResult repaired = RepairStoredDomain(loaded); repaired.Failed())
    {
        return repaired;
    }

    const StateLock lock(*this);
    state_ = std::move(loaded);
    // A workspace that was never set up stays as it is until its first setup.
    if (state_.collections.empty())
    {
        return CoreOk();
    }
    // From here a failing step leaves the state as far as the steps got.
    if (CoreResult seeded = EnsureSeedState(); seeded.Failed())
    {
        return seeded;
    }
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeDynamicMediaBoxLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    if (CoreResult synchronized = SynchronizeSceneTransforms(state_); synchronized.Failed())
    {
        return synchronized;
    }
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    // Nothing recorded or copied from the previous state carries over into this one.
    undoStack_.clear();
    redoStack_.clear();
    visualFilterClipboard_.clear();
    audioFilterClipboard_.clear();
    return CoreOk();
}

CoreResult WorkspaceSession::PrepareSaveLocked()
{
    ReconcileSceneTabs(state_);
    if (CoreResult tabs = ValidateSceneTabs(state_); tabs.Failed())
    {
        return tabs;
    }
    if (CoreResult synchronized = SynchronizeSceneTransforms(state_); synchronized.Failed())
    {
        return synchronized;
    }
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    // A binding whose command target is gone is dropped rather than blocking the save.
    std::erase_if(state_.shortcut_bindings, [this](const ShortcutBindingRecord& binding)
                  { return ValidateShortcutOwnership(state_, binding).Failed(); });
    ReconcileSourceSpotlight(state_, {});
    return CoreOk();
}

CoreResult WorkspaceSession::PrepareForSave()
{
    const StateLock lock(*this);
    return PrepareSaveLocked();
}

CoreResult WorkspaceSession::Save(PersistenceSession& persistence, const DomainSnapshot* previous)
{
    const StateLock lock(*this);
    if (CoreResult prepared = PrepareSaveLocked(); prepared.Failed())
    {
        return prepared;
    }
    return persistence.SaveDomain(state_, previous);
}

} // namespace Orvex::Native::Core
