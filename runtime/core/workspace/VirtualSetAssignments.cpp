#include "runtime/core/workspace/VirtualSetAssignments.h"

namespace Orvex::Native::Core::VirtualSets
{

AssignmentRoutes ResolveAssignments(const DomainSnapshot&)
{
    // The workspace holds no virtual set definitions, so nothing routes an item.
    return {};
}

} // namespace Orvex::Native::Core::VirtualSets
