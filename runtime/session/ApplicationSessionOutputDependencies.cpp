// What the outputs can use, as the host and the tools library read it: the output
// coordinator's last check, or nothing usable while no coordinator runs.

#include "runtime/session/ApplicationSession.h"

#include "runtime/output/OutputCoordinator.h"

namespace Orvex::Native::Runtime
{

Output::OutputDependencySnapshot ApplicationSession::OutputDependencySnapshot() const
{
    const Output::OutputCoordinator* coordinator = OutputCoordinator();
    return coordinator != nullptr ? coordinator->DependencySnapshot() : Output::OutputDependencySnapshot{};
}

} // namespace Orvex::Native::Runtime
