// The whole workspace to and from a domain archive file.
#include "runtime/core/DomainArchive.h"
#include "runtime/core/workspace/GeometryNormalization.h"
#include "runtime/core/workspace/WorkspaceSession.h"

namespace Orvex::Native::Core
{

// Validation and copy happen under one lock, so the copy is the state that was checked. The file
// is written after the lock is released and does not hold up other users of the session.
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
    if (CoreResult repaired = RepairStoredDomain(imported); repaired.Failed())
    {
        return repaired;
    }

    const StateLock lock(*this);
    // The old state is kept aside because the geometry steps and ValidateState work on state_
    // itself. If validation fails, it is moved back and the import leaves no trace in state_.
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
