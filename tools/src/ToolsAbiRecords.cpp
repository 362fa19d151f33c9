// The interface records are checked against their fixed layouts wherever the
// header is compiled; this unit makes every build of the library check them.
#include "orvex/tools/tools.h"
