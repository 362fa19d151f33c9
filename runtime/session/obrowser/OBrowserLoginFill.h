#pragma once

#include "browser-common/OBrowserVault.h"

#include <cstdint>
#include <string>
#include <string_view>

// Whether a saved login may go into the login form the dedicated browser found in its
// active tab, decided from the host's workspace state alone. The stages are the fill
// status the desktop host sees: each one says how far the last attempt got.
namespace Orvex::Native::Runtime
{

enum class LoginFillStage : std::int32_t
{
    None = 0,
    Started = 1,
    StateRead = 2,
    FormRead = 3,
    FormFound = 4,
    SameOrigin = 5,
    PageTrusted = 6,
    CommandBuilt = 7,
    HostAnswered = 8,
    Filled = 9,
};

struct LoginFillPlan
{
    // The stage reached; CommandBuilt means the login may be sent.
    LoginFillStage stage = LoginFillStage::Started;
    std::int64_t tab = 0;
    std::int64_t formToken = 0;
    std::wstring formOrigin;
    // Points into the vault that was planned against.
    const Core::OBrowser::Login* login = nullptr;
};

// The first entry of "tabs" whose "id" equals the document's "active", or null.
const Core::Security::JsonValue* ActiveWorkspaceTab(const Core::Security::JsonValue& workspaceState);

// The page origin and the login's origin must both equal the form's origin exactly
// (scheme, host and port), the page must be one that may use saved logins, and an https
// page must have a connection the engine counts as secure.
LoginFillPlan PlanLoginFill(std::wstring_view workspaceState, const Core::OBrowser::CredentialVault& vault,
                            std::wstring_view loginId);

// The text of the host's fill command; it carries the password, so the caller erases it.
std::wstring LoginFillCommand(std::int64_t formToken, const Core::OBrowser::Login& login, bool explicitFill);

// True when the host's reply says the form was filled.
bool LoginFillReplyFilled(std::wstring_view reply);

} // namespace Orvex::Native::Runtime
