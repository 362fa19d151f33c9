// The browser features whose own sources have not landed yet: each command refuses as
// unavailable, each presentation is an empty object and each clean-up does nothing, so
// the session opens, snapshots and closes without them.
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/session/obrowser/OBrowserSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

Core::CoreResult FeatureUnavailable()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InternalError, L"oBrowser.unavailable.command");
}

} // namespace

// Content import.
Core::CoreResult OBrowserSession::ContentCommand(std::uint32_t, const Core::Security::JsonValue&, std::wstring&)
{
    return FeatureUnavailable();
}

std::string OBrowserSession::ContentPresentation() const { return "{}"; }

void OBrowserSession::ReconcileContent(const Core::Security::JsonValue&) {}

void OBrowserSession::CancelContent(bool) {}

void OBrowserSession::DrainContentCleanup() {}

// Credentials.
Core::CoreResult OBrowserSession::CredentialOperation(std::uint32_t, std::int32_t, const Core::Security::JsonValue&,
                                                      std::wstring&)
{
    return FeatureUnavailable();
}

std::string OBrowserSession::CredentialPresentation(const Core::Security::JsonValue&) { return "{}"; }

} // namespace Orvex::Native::Runtime
