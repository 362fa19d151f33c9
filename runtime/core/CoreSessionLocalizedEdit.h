#pragma once

// The edit frame of the core session's dynamic content operations, whose not-open
// refusals carry a localization key: take the session mutex, refuse with the key's
// code 3 text while closed, keep the previous snapshot, run the edit and commit it as
// an undoable Edit. A failed edit is returned unchanged; the workspace session leaves
// the model as it was, so nothing needs restoring.

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/CoreSession.h"

#include <mutex>

namespace Orvex::Native::Core
{

template <typename Edit> CoreResult RunLocalizedDomainEdit(CoreSession& core, const wchar_t* notOpenKey, Edit&& edit)
{
    std::lock_guard lock(core.SessionMutex());
    if (!core.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, notOpenKey);
    }
    const DomainSnapshot previous = core.Workspace().Snapshot();
    CoreResult result = edit(core.Workspace());
    if (result.Failed())
    {
        return result;
    }
    return core.SaveDomainMutation(previous, CoreSession::DomainMutationScope::Edit, {}, {});
}

// The same frame for a read: refused while closed, otherwise the read's own result.
template <typename Read> CoreResult RunLocalizedDomainRead(CoreSession& core, const wchar_t* notOpenKey, Read&& read)
{
    std::lock_guard lock(core.SessionMutex());
    if (!core.IsOpen())
    {
        return Localization::Failure(CoreErrorCode::NotOpen, notOpenKey);
    }
    return read(core.Workspace());
}

} // namespace Orvex::Native::Core
