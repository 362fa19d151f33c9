// The start-up and shutdown rows of the areas built into this library. Each area
// appends its own rows here, from a source file of its own, when it joins the
// session; the frame sorts them by order.

#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

ApplicationSessionTables DefaultApplicationSessionTables()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendGraphicsSessionRows(tables);
    // ---- audio graph (audio60) ----
    AppendAudioSessionRows(tables);
    // ---- end audio graph (audio60) ----
    AppendSourceProviderSessionRows(tables);
    // ---- render-state refresh (rs42d) ----
    AppendRenderStateRows(tables);
    // ---- end render-state refresh (rs42d) ----
    return tables;
}

} // namespace Orvex::Native::Runtime
