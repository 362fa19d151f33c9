/*
 * Turns host replies and prompt answers into changes of a login vault, and builds the JSON texts
 * around them, without keeping state of its own. A reply goes through ParseSecretReply, and
 * ApplyLoginPromptAnswer applies the parsed login to the vault it is handed. Storing that vault
 * and erasing the parsed strings are left to the caller. The JSON is put together by hand, with
 * every text value passed through Quote.
 */
#include "runtime/session/obrowser/OBrowserCredentials.h"

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/browser/BrowserResult.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

namespace OBrowser = Core::OBrowser;
namespace Json = Core::Security;

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// The overwrite has to come before the clear, which sets the size to 0. It reaches only the
// current buffer, so a string that grew while holding a secret may have left pieces in memory
// already released.
void EraseSecretBytes(std::string& bytes) noexcept
{
    ::Orvex::Platform::Foundation::SecureErase(bytes.data(), bytes.size());
    bytes.clear();
}

bool ParseSecretReply(std::wstring& reply, Json::JsonValue& value)
{
    std::string utf8;
    std::wstring error;
    // The chain stops at the first step that fails, and valid JSON that is no object, such as [1],
    // is refused too. The value may hold strings even then, so the caller erases it after a
    // failure as well.
    const bool parsed = Core::Text::TryWideToUtf8(reply, utf8) &&
                        Json::ParseJson(utf8, value, error, Json::kDefaultJsonMaxBytes) &&
                        value.ObjectValue() != nullptr;
    EraseSecretBytes(utf8);
    OBrowser::EraseText(reply);
    return parsed;
}

std::string TokenObject(std::int64_t token)
{
    return "{\"token\":" + std::to_string(token) + "}";
}

Core::CoreResult CredentialFailure()
{
    return Core::Localization::Failure(Core::CoreErrorCode::InvalidArgument, L"oBrowser.passwords.commandInvalid");
}

Core::CoreResult CredentialBrowserStatus(const Browser::BrowserResult& reply)
{
    if (reply.Succeeded())
    {
        return Core::CoreResult{};
    }
    return Core::Localization::Failure(Core::CoreErrorCode::InternalError, L"oBrowser.passwords.unavailable");
}

Core::CoreResult ApplyLoginPromptAnswer(const Json::JsonValue& captured, std::wstring_view choice,
                                        OBrowser::CredentialVault& vault)
{
    const std::wstring origin = OBrowser::Text(&captured, "origin");
    if (!OBrowser::CredentialOriginAllowed(origin))
    {
        return CredentialFailure();
    }
    // Stored never-save origins must be bare origins, or the vault would not read back.
    const std::wstring bareOrigin = OBrowser::WebOrigin(origin);
    if (choice == L"save")
    {
        OBrowser::Login login({}, origin, OBrowser::Text(&captured, "username"), OBrowser::Text(&captured, "password"));
        Core::CoreResult saved = OBrowser::SaveLogin(vault, std::move(login));
        if (saved.Succeeded())
        {
            // Only a login that was really saved lifts the block; a failed save leaves the
            // never-save list as it was.
            std::erase(vault.blocked, bareOrigin);
        }
        return saved;
    }
    if (choice == L"never")
    {
        AddBlockedOrigin(vault, bareOrigin);
    }
    // Any other answer, "cancel" among them, leaves the vault unchanged and succeeds.
    return Core::CoreResult{};
}

bool AddBlockedOrigin(OBrowser::CredentialVault& vault, const std::wstring& origin)
{
    // A listed origin keeps its place, so adding it again does not make it count as newer.
    if (std::find(vault.blocked.begin(), vault.blocked.end(), origin) != vault.blocked.end())
    {
        return false;
    }
    if (vault.blocked.size() >= OBrowser::kMaxVaultEntries)
    {
        // New origins go to the end, so the oldest are at the front. At exactly the bound one is
        // removed; a list 3 over the bound loses 4, which leaves room for the new one.
        vault.blocked.erase(vault.blocked.begin(),
                            vault.blocked.begin() +
                                static_cast<std::ptrdiff_t>(vault.blocked.size() - OBrowser::kMaxVaultEntries + 1));
    }
    vault.blocked.push_back(origin);
    return true;
}

// The text begins with a comma and lacks the closing brace because it continues an object that
// already has members. The query narrows the groups only; the blocked origins are listed in full.
// Without a match the groups are an empty array.
std::string LoginSearchMembers(const OBrowser::CredentialVault& vault, std::wstring_view query)
{
    std::string out = ",\"loginGroups\":[";
    bool firstGroup = true;
    for (const OBrowser::LoginGroup& group : OBrowser::GroupLogins(vault, query))
    {
        out += firstGroup ? "{\"origin\":" : ",{\"origin\":";
        firstGroup = false;
        out += OBrowser::Quote(group.origin);
        out += ",\"accounts\":[";
        bool firstAccount = true;
        for (const OBrowser::LoginIdentity& account : group.identities)
        {
            out += firstAccount ? "{\"id\":" : ",{\"id\":";
            firstAccount = false;
            out += OBrowser::Quote(account.id);
            out += ",\"username\":";
            out += OBrowser::Quote(account.username);
            out += '}';
        }
        out += "]}";
    }
    out += "],\"blockedLogins\":[";
    for (std::size_t i = 0; i < vault.blocked.size(); ++i)
    {
        if (i != 0)
        {
            out += ',';
        }
        out += OBrowser::Quote(vault.blocked[i]);
    }
    out += ']';
    return out;
}

std::string ImportSummary(const OBrowser::ProfileImportReport& report, std::uint64_t passwords,
                          std::uint64_t skippedPasswords)
{
    // Numbers and bare true or false need no quoting. The two password counts are passed in
    // because they come from the password file and not from the report.
    return "{\"bookmarks\":" + std::to_string(report.bookmarks) + ",\"history\":" + std::to_string(report.history) +
           ",\"passwords\":" + std::to_string(passwords) + ",\"icons\":" + std::to_string(report.icons) +
           ",\"skippedPasswords\":" + std::to_string(skippedPasswords) +
           ",\"bookmarksFailed\":" + Flag(report.bookmarksFailed) + ",\"historyFailed\":" + Flag(report.historyFailed) +
           ",\"iconsFailed\":" + Flag(report.iconsFailed) + "}";
}

} // namespace Orvex::Native::Runtime
