// Every media test process gets an application data root of its own: the media
// transport binding prepares its storage folder there.

#include "tests/support/PrivateDataRoot.h"

namespace
{

testing::Environment* const kPrivateDataRoot = Orvex::Tests::RegisterPrivateDataRoot("orvex-media-data");

} // namespace
