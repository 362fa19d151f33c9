// The saved-login member of the browser state: the accounts offered for the active
// tab's form and whether the picker and the save prompt show. Reading it also runs the
// saved-login policy: stale fills are forgotten, a login that is the only choice is filled
// once per form, and a prompt for a login saved unchanged closes unseen.

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserText.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/session/obrowser/OBrowserCredentials.h"
#include "runtime/session/obrowser/OBrowserLoginFill.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

namespace OBrowser = Core::OBrowser;
namespace Json = Core::Security;

constexpr std::int32_t kMaxAutomaticFillAttempts = 2;

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

const Json::JsonValue* TabWithId(const Json::JsonValue::Array* tabs, std::int64_t id)
{
    if (tabs == nullptr)
    {
        return nullptr;
    }
    const auto found = std::find_if(tabs->begin(), tabs->end(),
                                    [&](const Json::JsonValue& tab) { return OBrowser::Integer(&tab, "id", 0) == id; });
    return found == tabs->end() ? nullptr : &*found;
}

} // namespace

bool OBrowserSession::PromptedLoginSaved(std::int64_t tab, std::int64_t promptToken)
{
    const std::string tokenObject = TokenObject(promptToken);
    Browser::BrowserResult reply = Workspace(22, static_cast<std::int32_t>(tab), tokenObject);
    if (reply.Failed())
    {
        OBrowser::EraseText(reply.detail);
        return false;
    }
    Json::JsonValue captured;
    const bool parsed = ParseSecretReply(reply.detail, captured);
    bool saved = false;
    if (parsed)
    {
        const std::wstring origin = OBrowser::Text(&captured, "origin");
        const std::wstring username = OBrowser::Text(&captured, "username");
        std::wstring password = OBrowser::Text(&captured, "password");
        saved =
            std::any_of(vault.logins.begin(), vault.logins.end(),
                        [&](const OBrowser::Login& login)
                        { return login.origin == origin && login.username == username && login.password == password; });
        OBrowser::EraseText(password);
    }
    OBrowser::EraseJsonStrings(captured);
    if (saved)
    {
        Workspace(24, static_cast<std::int32_t>(tab), tokenObject);
    }
    return saved;
}

std::string OBrowserSession::CredentialPresentation(const Json::JsonValue& workspace)
{
    const Json::JsonValue::Array* tabs = Json::JsonArrayValue(workspace.Find("tabs"));
    const Json::JsonValue* active = ActiveWorkspaceTab(workspace);

    // A fill is remembered only while its tab stays on the origin it was made for.
    for (auto fill = tabFills.begin(); fill != tabFills.end();)
    {
        const Json::JsonValue* tab = TabWithId(tabs, fill->first);
        const bool kept = tab != nullptr && OBrowser::WebOrigin(OBrowser::Text(tab, "url")) == fill->second.first;
        fill = kept ? std::next(fill) : tabFills.erase(fill);
    }

    std::string accounts = "[";
    bool picker = false;
    bool prompt = false;
    bool update = false;
    if (active != nullptr)
    {
        const std::int64_t tabId = OBrowser::Integer(active, "id", 0);
        const std::wstring formOrigin = OBrowser::Text(active, "formOrigin");
        std::size_t matching = 0;
        std::wstring candidate;
        for (const OBrowser::Login& login : vault.logins)
        {
            if (login.origin != formOrigin)
            {
                continue;
            }
            if (++matching <= kMaxLoginAccountsListed)
            {
                accounts += matching == 1 ? "{\"id\":" : ",{\"id\":";
                accounts += OBrowser::Quote(login.id);
                accounts += ",\"username\":";
                accounts += OBrowser::Quote(std::wstring_view(login.username).substr(0, kMaxListedUsernameLength));
                accounts += '}';
            }
            candidate = login.id;
        }
        std::wstring remembered;
        if (const auto fill = tabFills.find(tabId);
            fill != tabFills.end() && fill->second.first == formOrigin &&
            std::any_of(vault.logins.begin(), vault.logins.end(),
                        [&](const OBrowser::Login& login)
                        { return login.id == fill->second.second && login.origin == formOrigin; }))
        {
            remembered = fill->second.second;
        }

        const std::int64_t formToken = OBrowser::Integer(active, "formToken", 0);
        if (formToken != currentFormToken)
        {
            currentFormToken = formToken;
            automaticFillAttempts = 0;
        }
        if (formToken != 0 && formToken != lastFilledFormToken && (matching == 1 || !remembered.empty()) &&
            preferences.autofillPasswords && automaticFillAttempts < kMaxAutomaticFillAttempts)
        {
            ++automaticFillAttempts;
            if (FillLogin(remembered.empty() ? candidate : remembered, false).Succeeded())
            {
                lastFilledFormToken = formToken;
            }
        }

        picker = matching >= 2 && preferences.autofillPasswords && OBrowser::Boolean(active, "formFocused") &&
                 !(OBrowser::Boolean(active, "passwordOnly") && !remembered.empty());

        const std::int64_t promptToken = OBrowser::Integer(active, "loginPrompt", 0);
        if (preferences.savePasswords && promptToken != 0)
        {
            const std::wstring loginOrigin = OBrowser::Text(active, "loginOrigin");
            if (std::find(vault.blocked.begin(), vault.blocked.end(), loginOrigin) == vault.blocked.end())
            {
                const std::wstring loginUsername = OBrowser::Text(active, "loginUsername");
                update = std::any_of(vault.logins.begin(), vault.logins.end(),
                                     [&](const OBrowser::Login& login)
                                     { return login.origin == loginOrigin && login.username == loginUsername; });
                prompt = true;
                // The captured login is compared with the vault once per prompt.
                if (update && promptToken != lastPromptToken)
                {
                    lastPromptToken = promptToken;
                    prompt = !PromptedLoginSaved(tabId, promptToken);
                }
            }
        }
    }
    accounts += ']';

    std::string profiles = "[";
    for (const auto& [id, name] : importProfiles)
    {
        profiles += profiles.size() == 1 ? "{\"id\":" : ",{\"id\":";
        profiles += OBrowser::Quote(id);
        profiles += ",\"name\":";
        profiles += OBrowser::Quote(name);
        profiles += '}';
    }
    profiles += ']';

    std::string summary;
    if (importSummary.empty() || !Core::Text::TryWideToUtf8(importSummary, summary))
    {
        summary = "{}";
    }
    return "{\"fillStatus\":" + std::to_string(fillStatus) + ",\"accounts\":" + accounts +
           ",\"picker\":" + Flag(picker) + ",\"prompt\":" + Flag(prompt) + ",\"update\":" + Flag(update) +
           ",\"profiles\":" + profiles + ",\"offerImport\":" + Flag(offerImport) + ",\"importSummary\":" + summary +
           "}";
}

} // namespace Orvex::Native::Runtime
