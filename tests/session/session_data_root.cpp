// Every session test process gets an application data root of its own: a session built
// with the default tables has a core stage that opens the default workspace database.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-session-data");

} // namespace
