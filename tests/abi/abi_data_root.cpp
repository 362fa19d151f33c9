// Every runtime interface test process gets an application data root of its own: a
// runtime created with the default tables has an operations service that writes its log
// and reports below the application data folder.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-abi-data");

} // namespace
