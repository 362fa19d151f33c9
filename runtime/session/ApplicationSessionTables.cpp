// The start-up and shutdown rows of the areas built into this library. Each area
// appends its own rows here, from a source file of its own, when it joins the
// session; the frame sorts them by order.

#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

ApplicationSessionTables DefaultApplicationSessionTables()
{
    ApplicationSessionTables tables;
    AppendOperationsSessionRows(tables);
    AppendCoreSessionRows(tables);
    AppendGraphicsSessionRows(tables);
    AppendOutputMarkingSessionRows(tables);
    AppendAudioSessionRows(tables);
    AppendReplaySessionRows(tables);
    AppendOmtDiscoverySessionRows(tables);
    AppendIntegrationsSessionRows(tables);
    AppendGuestSessionRows(tables);
    AppendOutputSessionRows(tables);
    AppendSourceProviderSessionRows(tables);
    AppendAudioEndpointPreviewSessionRows(tables);
    AppendMotionSessionRows(tables);
    AppendRenderStateRows(tables);
    AppendSourceDemandRefreshSessionRows(tables);
    AppendWorkspaceJobSessionRows(tables);
    AppendStateObserverSessionRows(tables);
    return tables;
}

} // namespace Orvex::Native::Runtime
