// Which protected secrets the output profiles, or the state and its history, still refer to.
#include "runtime/core/workspace/WorkspaceSession.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Empty ids are skipped. Order and duplicates are left to CollectSecretIds, which calls this once
// for each snapshot.
void AppendSecretIds(const DomainSnapshot& snapshot, std::vector<std::wstring>& ids)
{
    for (const OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (!profile.secret_id.empty())
        {
            ids.push_back(profile.secret_id);
        }
    }
}

} // namespace

std::vector<std::wstring> WorkspaceSession::CollectSecretIds(
    bool includeHistory, void (*append)(const DomainSnapshot&, std::vector<std::wstring>&)) const
{
    // Held for the whole collection, so the current state and both history stacks are read from
    // the same moment.
    const StateLock lock(*this);
    std::vector<std::wstring> ids;
    append(state_, ids);
    if (includeHistory)
    {
        for (const std::vector<DomainSnapshot>* stack : {&undoStack_, &redoStack_})
        {
            for (const DomainSnapshot& snapshot : *stack)
            {
                append(snapshot, ids);
            }
        }
    }
    // unique drops only neighbouring repeats, so the sort has to come first: {b, a, b} becomes {a,
    // b, b}, then {a, b}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::vector<std::wstring> WorkspaceSession::OutputProfileSecretIds(bool includeHistory) const
{
    return CollectSecretIds(includeHistory, AppendSecretIds);
}

} // namespace Orvex::Native::Core
