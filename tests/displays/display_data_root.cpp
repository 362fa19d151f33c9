// Every display test process gets an application data root of its own.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-display-data");

} // namespace
