// The whole workspace to and from a domain archive file.
#include "runtime/core/DomainArchive.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/FilterParameterDefaults.h"

namespace Orvex::Native::Core
{

CoreResult WorkspaceSession::ExportDomain(const std::filesystem::path& path) const
{
    DomainSnapshot copy;
    {
        const StateLock lock(*this);
        if (CoreResult valid = ValidateState(); valid.Failed())
        {
            return valid;
        }
        copy = state_;
    }
    return DomainArchive::Save(copy, path);
}

CoreResult WorkspaceSession::ImportDomain(const std::filesystem::path& path)
{
    DomainSnapshot imported;
    if (CoreResult loaded = DomainArchive::Load(path, imported); loaded.Failed())
    {
        return loaded;
    }
    if (CoreResult completed = CompleteDefaultedFilterParameters(imported); completed.Failed())
    {
        return completed;
    }
    // Marks come from the backup recording of a broadcast; without one there is nothing
    // to mark.
    for (OutputProfileRecord& profile : imported.output_profiles)
    {
        if (profile.kind == static_cast<std::int32_t>(OutputProfileKind::Broadcast) &&
            !profile.broadcast_backup_recording_enabled)
        {
            profile.manual_marking_enabled = false;
            profile.auto_marking_enabled = false;
        }
    }

    const StateLock lock(*this);
    DomainSnapshot previous = std::move(state_);
    state_ = std::move(imported);
    NormalizeDrawSourceLayoutGeometries(state_);
    NormalizeDynamicMediaBoxLayoutGeometries(state_);
    NormalizeCenterAndFitSceneGeometries(state_);
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        state_ = std::move(previous);
        return valid;
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
