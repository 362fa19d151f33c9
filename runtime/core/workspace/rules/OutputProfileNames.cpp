/*
 * Tells whether another output profile already holds a name, in one pass over the snapshot's
 * profiles.
 */
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"

#include "runtime/core/workspace/WorkspaceText.h"

#include <algorithm>

namespace Orvex::Native::Core
{

bool OutputProfileNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::int32_t kind,
                             std::wstring_view name, std::wstring_view excludeId)
{
    return std::any_of(snapshot.output_profiles.begin(), snapshot.output_profiles.end(),
                       [&](const OutputProfileRecord& profile)
                       {
                           // Another collection or another kind may reuse the name; excludeId
                           // keeps a stored profile from clashing with itself.
                           return profile.collection_id == collectionId && profile.kind == kind &&
                                  profile.id != excludeId && EqualIgnoreCase(profile.name, name);
                       });
}

} // namespace Orvex::Native::Core
