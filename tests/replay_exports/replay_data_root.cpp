// A runtime made with the default tables writes its operations log below the
// application data folder: every process of these tests gets a folder of its own.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-replay-exports-data");

} // namespace
