// Every tools test process gets an application data root of its own: the runtimes
// the tests create write their logs below the application data folder.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-tools-data");

} // namespace
