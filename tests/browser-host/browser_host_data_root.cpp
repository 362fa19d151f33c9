// Every browser host test process gets an application data root of its own: the hosts
// it starts keep their profile folders and logs below it.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-browser-host-data");

} // namespace
