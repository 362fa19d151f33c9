/*
 * Puts a saved login into the form of the active tab by way of the browser host. Planning reads
 * the host's workspace state and passes one check after another, each raising the stage; a login
 * is attached only once they all hold. The session then builds the command, sends it as command 23
 * and reads the reply, copying the stage into fillStatus along the way, so after a failure the
 * status shows the last step that succeeded. The command text carries the password and is erased
 * as soon as it has been sent.
 */
#include "runtime/session/obrowser/OBrowserLoginFill.h"

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserText.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/session/obrowser/OBrowserCredentials.h"
#include "runtime/session/obrowser/OBrowserSession.h"

namespace Orvex::Native::Runtime
{
namespace
{

namespace OBrowser = Core::OBrowser;
namespace Json = Core::Security;

bool ParseWide(std::wstring_view text, Json::JsonValue& value)
{
    std::string utf8;
    std::wstring error;
    // Text that does not convert is never parsed, and the UTF-8 copy is erased in either case.
    const bool parsed =
        Core::Text::TryWideToUtf8(text, utf8) && Json::ParseJson(utf8, value, error, Json::kDefaultJsonMaxBytes);
    ::Orvex::Platform::Foundation::SecureErase(utf8.data(), utf8.size());
    return parsed;
}

} // namespace

const Json::JsonValue* ActiveWorkspaceTab(const Json::JsonValue& workspaceState)
{
    const auto* tabs = Json::JsonArrayValue(workspaceState.Find("tabs"));
    if (tabs == nullptr)
    {
        return nullptr;
    }
    const std::int64_t active = OBrowser::Integer(&workspaceState, "active", 0);
    for (const Json::JsonValue& tab : *tabs)
    {
        if (OBrowser::Integer(&tab, "id", 0) == active)
        {
            return &tab;
        }
    }
    return nullptr;
}

LoginFillPlan PlanLoginFill(std::wstring_view workspaceState, const OBrowser::CredentialVault& vault,
                            std::wstring_view loginId)
{
    LoginFillPlan plan;
    Json::JsonValue document;
    // Each return below leaves the stage of the last step passed; a state that cannot be read
    // stays at Started.
    if (!ParseWide(workspaceState, document))
    {
        return plan;
    }
    plan.stage = LoginFillStage::StateRead;
    const Json::JsonValue* tab = ActiveWorkspaceTab(document);
    if (tab == nullptr)
    {
        return plan;
    }
    plan.tab = OBrowser::Integer(tab, "id", 0);
    plan.formOrigin = OBrowser::Text(tab, "formOrigin");
    const std::wstring url = OBrowser::Text(tab, "url");
    plan.formToken = OBrowser::Integer(tab, "formToken", 0);
    plan.stage = LoginFillStage::FormRead;
    // 0 stands for no form, and a tab without "formToken" reads as 0 as well.
    if (plan.formToken == 0)
    {
        return plan;
    }
    plan.stage = LoginFillStage::FormFound;
    // A form that belongs to another origin than the page around it, as in an embedded frame,
    // stops here.
    if (OBrowser::WebOrigin(url) != plan.formOrigin)
    {
        return plan;
    }
    plan.stage = LoginFillStage::SameOrigin;
    // An https page whose connection the engine does not trust (a certificate error) never
    // gets a saved login; a loopback http page has no secure connection and still may.
    if (!OBrowser::CredentialOriginAllowed(url) ||
        (!OBrowser::Boolean(tab, "secure") && url.size() >= 8 && url.starts_with(L"https://")))
    {
        return plan;
    }
    plan.stage = LoginFillStage::PageTrusted;
    for (const OBrowser::Login& login : vault.logins)
    {
        // The id alone is not enough: asking for a login saved for another origin finds nothing
        // and ends at PageTrusted with a null login.
        if (login.id == loginId && login.origin == plan.formOrigin)
        {
            plan.login = &login;
            plan.stage = LoginFillStage::CommandBuilt;
            break;
        }
    }
    return plan;
}

std::wstring LoginFillCommand(std::int64_t formToken, const OBrowser::Login& login, bool explicitFill)
{
    std::string password = OBrowser::Quote(login.password);
    const std::string head = "{\"token\":" + std::to_string(formToken) +
                             ",\"username\":" + OBrowser::Quote(login.username) + ",\"password\":";
    // Reserved once, so no growing copy of the password is left behind in freed memory.
    std::string text;
    // The 20 has to cover the longest ending, which is 18 characters with "false". A longer ending
    // needs a larger number, or appending it could reallocate the text.
    text.reserve(head.size() + password.size() + 20);
    text += head;
    text += password;
    text += explicitFill ? ",\"explicit\":true}" : ",\"explicit\":false}";
    ::Orvex::Platform::Foundation::SecureErase(password.data(), password.size());
    std::wstring wide;
    Core::Text::TryUtf8ToWide(text, wide);
    ::Orvex::Platform::Foundation::SecureErase(text.data(), text.size());
    return wide;
}

bool LoginFillReplyFilled(std::wstring_view reply)
{
    Json::JsonValue value;
    if (!ParseWide(reply, value))
    {
        return false;
    }
    // A missing "filled", or one that is not a boolean, counts as not filled.
    const bool* filled = Json::JsonBoolean(value.Find("filled"));
    return filled != nullptr && *filled;
}

Core::CoreResult OBrowserSession::FillLogin(const std::wstring& id, bool explicitFill)
{
    // Set first, so that the status of an earlier attempt does not survive into this one.
    fillStatus = static_cast<std::int32_t>(LoginFillStage::Started);
    const LoginFillPlan plan = PlanLoginFill(broker.Snapshot().workspaceJson, vault, id);
    fillStatus = static_cast<std::int32_t>(plan.stage);
    if (plan.stage != LoginFillStage::CommandBuilt)
    {
        return CredentialFailure();
    }
    // The login pointer is set only together with CommandBuilt, so it may be dereferenced here and
    // not before the check above.
    std::wstring command = LoginFillCommand(plan.formToken, *plan.login, explicitFill);
    Browser::BrowserResult reply = broker.Workspace(23, static_cast<std::int32_t>(plan.tab), command);
    // Erased before the reply is looked at, so that both outcomes are covered.
    OBrowser::EraseText(command);
    // With no usable answer the status stays at CommandBuilt, which sets this case apart from a
    // host that answered but did not fill.
    if (reply.Failed())
    {
        return CredentialFailure();
    }
    fillStatus = static_cast<std::int32_t>(LoginFillStage::HostAnswered);
    if (!LoginFillReplyFilled(reply.detail))
    {
        return CredentialFailure();
    }
    // Recorded only after the host confirmed the fill; a later fill in the same tab replaces the
    // entry.
    tabFills[plan.tab] = {plan.formOrigin, id};
    lastFilledFormToken = plan.formToken;
    fillStatus = static_cast<std::int32_t>(LoginFillStage::Filled);
    return Core::CoreResult{};
}

} // namespace Orvex::Native::Runtime
