// The protected secrets that output profiles name, now and across the history.
#include "runtime/core/workspace/WorkspaceSession.h"

#include <algorithm>

namespace Orvex::Native::Core
{

std::vector<std::wstring> WorkspaceSession::OutputProfileSecretIds(bool includeHistory) const
{
    const StateLock lock(*this);
    std::vector<std::wstring> ids;
    const auto collect = [&](const DomainSnapshot& snapshot)
    {
        for (const OutputProfileRecord& profile : snapshot.output_profiles)
        {
            if (!profile.secret_id.empty())
            {
                ids.push_back(profile.secret_id);
            }
        }
    };
    collect(state_);
    if (includeHistory)
    {
        for (const std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
        {
            for (const DomainSnapshot& snapshot : *stack)
            {
                collect(snapshot);
            }
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace Orvex::Native::Core
