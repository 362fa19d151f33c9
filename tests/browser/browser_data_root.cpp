// Every browser test process gets an application data root of its own: profile
// folders and the engine key live below it.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-browser-data");

} // namespace
