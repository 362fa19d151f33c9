// The commit of the edits that store and publish by themselves, outside
// SaveDomainMutation's full path.

#include "runtime/core/CoreSession.h"

namespace Orvex::Native::Core
{

CoreResult CoreSession::SaveAndPublishDomain(const DomainSnapshot& previous, bool recordUndoStep)
{
    std::lock_guard lock(sessionMutex_);
    CoreResult result = SaveAgainstPublished();
    if (result.Failed())
    {
        workspace_.RestoreSnapshot(previous);
        return result;
    }
    PublishDomainState();
    if (recordUndoStep)
    {
        workspace_.RecordDomainMutation(previous);
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
