// The built-in browser's capture link: one per session, shared by the browser session
// and the "OBrowserCapture" source kind, made when the source kinds are first
// registered and kept when a failed start-up resets the catalog.

#include "runtime/browser/OBrowserCapture.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

Providers::SourceProviderResult ApplicationSession::RegisterOBrowserCaptureSource()
{
    if (!oBrowserCapture)
    {
        // The session answers a change of the shown capture sources by sending the
        // host the tabs they pin; the session outlives every holder of the link.
        oBrowserCapture = std::make_shared<Browser::OBrowserCapture>([this] { RefreshOBrowserCaptureDemand(); });
    }
    if (!sourceProviderCatalog)
    {
        return Providers::MakeProviderResult(ORVEX_RUNTIME_STATUS_FAILED,
                                             std::wstring(Providers::kGenericProviderStatusMessage));
    }
    return Browser::RegisterOBrowserCaptureProvider(*sourceProviderCatalog, oBrowserCapture);
}

} // namespace Orvex::Native::Runtime
