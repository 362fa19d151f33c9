// What the outputs can use, as the host and the tools library read it. No output
// coordinator runs in this session yet, so nothing has been checked and every
// dependency reads as unavailable.

#include "runtime/session/ApplicationSession.h"

#include "runtime/session/OutputDependencySnapshot.h"

namespace Orvex::Native::Runtime
{

Output::OutputDependencySnapshot ApplicationSession::OutputDependencySnapshot() const
{
    return Output::OutputDependencySnapshot{};
}

} // namespace Orvex::Native::Runtime
