// The saved-login operations of the built-in browser: answering a save prompt, filling
// on request, deleting, importing, searching and revealing. Each works on a copy of
// the vault and adopts it only once the protected secret was stored.

#include "runtime/session/obrowser/OBrowserCredentials.h"

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserBookmarkImport.h"
#include "browser-common/OBrowserText.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/browser/BrowserResult.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <algorithm>
#include <stdexcept>

namespace Orvex::Native::Runtime
{
namespace
{

namespace OBrowser = Core::OBrowser;
namespace Json = Core::Security;

constexpr wchar_t kVaultSettingKey[] = L"oBrowser.credentialsSecretId";
constexpr wchar_t kVaultPurpose[] = L"obrowser-logins";
// This is 4 MiB, the limit ImportLogins gives for reading a password file.
constexpr std::size_t kMaxPasswordFileBytes = 4194304;

Core::SettingSnapshot TextSetting(std::wstring key, std::wstring text)
{
    Core::SettingSnapshot setting;
    setting.key = std::move(key);
    setting.value = Core::SettingValue::Text(std::move(text));
    return setting;
}

} // namespace

// Runs one operation by its code. Cases that break leave their outcome in the working result, and
// on success they share the snapshot written after the switch. The import preview and the password
// reveal return from inside the switch instead, the reveal with a document of its own. An unknown
// code is refused.
Core::CoreResult OBrowserSession::CredentialOperation(std::uint32_t code, std::int32_t tab,
                                                      const Json::JsonValue& argument, std::wstring& out)
{
    Core::CoreResult working;
    try
    {
        switch (code)
        {
        case 117:
            working = AnswerLoginPrompt(tab, argument);
            break;
        case 118:
            working = FillLogin(OBrowser::Text(&argument, "id"), true);
            break;
        case 119:
            working = DeleteLogin(argument);
            break;
        case 120:
            if (OBrowser::Boolean(&argument, "preview"))
            {
                // The list is a session member, so it is emptied first; a second preview would
                // otherwise add the same profiles again.
                importProfiles.clear();
                for (OBrowser::ImportProfile& profile :
                     OBrowser::ChromeImportProfiles(::Orvex::Platform::Foundation::ResolveChromeImportRoot()))
                {
                    importProfiles.emplace_back(std::move(profile.id), std::move(profile.name));
                }
                return Snapshot(out, -1);
            }
            working = ImportLogins(argument);
            break;
        case 121:
            // The search changes nothing here. Its members are added to the snapshot further down.
            break;
        case 122:
            offerImport = false;
            break;
        case 123:
        {
            const std::wstring id = OBrowser::Text(&argument, "id");
            const auto login = std::find_if(vault.logins.begin(), vault.logins.end(),
                                            [&](const OBrowser::Login& entry) { return entry.id == id; });
            if (login == vault.logins.end())
            {
                return CredentialFailure();
            }
            // Quoting also escapes, so a password with a quotation mark or backslash still gives
            // valid JSON. It makes one more copy of the password, which is erased below as soon as
            // it has been appended.
            std::string password = OBrowser::Quote(login->password);
            std::string text = "{\"id\":" + OBrowser::Quote(login->id) + ",\"password\":";
            // Room for the password and the closing brace is reserved while the text holds no
            // secret yet. Growing later could release a buffer with the password in it, out of
            // reach of EraseSecretBytes.
            text.reserve(text.size() + password.size() + 1);
            text += password;
            text += '}';
            EraseSecretBytes(password);
            // What the output held before is overwritten, not just replaced. Afterwards it is the
            // one text of this case that still carries the password, and erasing it is up to the
            // caller.
            OBrowser::EraseText(out);
            Core::Text::TryUtf8ToWide(text, out);
            EraseSecretBytes(text);
            return Core::CoreResult{};
        }
        default:
            return CredentialFailure();
        }
    }
    catch (const std::exception&)
    {
        // Only a path text that is not Unicode or memory running out get here.
        return CredentialFailure();
    }
    if (working.Failed())
    {
        return working;
    }
    Core::CoreResult written = Snapshot(out, -1);
    if (written.Failed() || code != 121)
    {
        return written;
    }
    const std::wstring query = OBrowser::Text(&argument, "query");
    // The snapshot is already in the output at this point, so a caller has to go by the returned
    // result and not by whether there is text.
    if (query.size() > kMaxLoginSearchLength)
    {
        return CredentialFailure();
    }
    std::wstring members;
    Core::Text::TryUtf8ToWide(LoginSearchMembers(vault, query) + "}", members);
    if (!out.empty())
    {
        // The closing brace of the snapshot is taken off so that the members can follow: {"a":1}
        // becomes {"a":1,"loginGroups":[],"blockedLogins":[]} when there is nothing to list.
        out.pop_back();
    }
    out += members;
    return Core::CoreResult{};
}

// Stores the given vault as protected text and makes it the session's own only when that
// succeeded. The settings go into the same call, which lets an import hand over its other data
// together with the logins.
Core::CoreResult OBrowserSession::SaveVault(OBrowser::CredentialVault& next,
                                            const std::vector<Core::SettingSnapshot>& settings)
{
    std::wstring text = OBrowser::WriteCredentials(next);
    // An oversized vault is refused before anything is stored. The text holds every password, so
    // it is erased on this way out as well as after the store.
    if (text.size() > OBrowser::kMaxVaultTextLength)
    {
        OBrowser::EraseText(text);
        return CredentialFailure();
    }
    std::wstring secretId;
    const Core::CoreResult stored =
        core.SetProtectedSettingValue(kVaultSettingKey, kVaultPurpose, text, secretId, settings);
    OBrowser::EraseText(text);
    if (stored.Succeeded())
    {
        // After the swap the caller's vault holds the previous entries, so it must not be used as
        // the new one.
        std::swap(next.logins, vault.logins);
        std::swap(next.blocked, vault.blocked);
    }
    return stored;
}

// Asks the host for the captured login, applies the answer to the vault, and sends the closing
// command with the same token last. When the answer is refused or the vault cannot be stored, that
// last command is not sent.
Core::CoreResult OBrowserSession::AnswerLoginPrompt(std::int32_t tab, const Json::JsonValue& argument)
{
    const std::int64_t token = OBrowser::Integer(&argument, "token", 0);
    const std::wstring choice = OBrowser::Text(&argument, "choice");
    // A missing token reads as 0 and is refused here, before the host is asked for a password.
    if (token < 1 || (choice != L"save" && choice != L"never" && choice != L"cancel"))
    {
        return CredentialFailure();
    }
    const std::string tokenObject = TokenObject(token);
    Browser::BrowserResult reply = Workspace(22, tab, tokenObject);
    if (reply.Failed())
    {
        // The reply text may carry a password even when the command failed, so it is overwritten
        // before returning.
        OBrowser::EraseText(reply.detail);
        return CredentialBrowserStatus(reply);
    }
    Json::JsonValue captured;
    const bool parsed = ParseSecretReply(reply.detail, captured);
    if (!parsed)
    {
        OBrowser::EraseJsonStrings(captured);
        return CredentialFailure();
    }
    OBrowser::CredentialVault copy = vault;
    Core::CoreResult working = ApplyLoginPromptAnswer(captured, choice, copy);
    OBrowser::EraseJsonStrings(captured);
    // "cancel" leaves the copy unchanged, so nothing is written. Its captured origin has still
    // been checked, and the closing command is still sent.
    if (working.Succeeded() && choice != L"cancel")
    {
        working = SaveVault(copy, {});
    }
    if (working.Failed())
    {
        return working;
    }
    return CredentialBrowserStatus(Workspace(24, tab, tokenObject));
}

// Removes either a never-save origin or a login; when both are given the origin wins and the id is
// ignored. An origin that is not listed removes nothing and the vault is stored all the same,
// while an unknown id is refused.
Core::CoreResult OBrowserSession::DeleteLogin(const Json::JsonValue& argument)
{
    OBrowser::CredentialVault copy = vault;
    const std::wstring id = OBrowser::Text(&argument, "id");
    const std::wstring blockedOrigin = OBrowser::Text(&argument, "blockedOrigin");
    if (!blockedOrigin.empty())
    {
        std::erase(copy.blocked, blockedOrigin);
    }
    else
    {
        const auto login = std::find_if(copy.logins.begin(), copy.logins.end(),
                                        [&](const OBrowser::Login& entry) { return entry.id == id; });
        if (login == copy.logins.end())
        {
            return CredentialFailure();
        }
        // Erasing the entry from the vector does not promise to overwrite its text, so the
        // password in this copy is wiped first.
        OBrowser::EraseText(login->password);
        copy.logins.erase(login);
    }
    return SaveVault(copy, {});
}

// Collects everything in copies, stores it in one call and only then changes the session. A failed
// profile or bookmark file is noted in the report and the rest goes on. A failed password file
// ends the import with nothing stored, so the user is not left with half of it.
Core::CoreResult OBrowserSession::ImportLogins(const Json::JsonValue& argument)
{
    OBrowser::OBrowserState stateCopy = state;
    OBrowser::CredentialVault vaultCopy = vault;
    OBrowser::ProfileImportReport report;
    std::uint64_t passwords = 0;
    std::uint64_t skippedPasswords = 0;
    const std::wstring bookmarkFile = OBrowser::Text(&argument, "bookmarkFile");
    const std::wstring passwordFile = OBrowser::Text(&argument, "passwordFile");
    // A bookmark file takes the place of the profile's bookmarks.
    const bool bookmarks = bookmarkFile.empty() && OBrowser::Boolean(&argument, "bookmarks");
    const bool history = OBrowser::Boolean(&argument, "history");
    // An import that asks for nothing is refused, as it would otherwise mark the import as offered
    // without bringing anything in.
    if (!bookmarks && !history && bookmarkFile.empty() && passwordFile.empty())
    {
        return CredentialFailure();
    }
    if (bookmarks || history)
    {
        if (OBrowser::ImportChromeProfile(::Orvex::Platform::Foundation::ResolveChromeImportRoot(),
                                          OBrowser::Text(&argument, "profile"), bookmarks, history, stateCopy, report)
                .Failed())
        {
            // The report may have been filled in part, so its counts are dropped, and only the
            // kinds that were asked for are marked as failed.
            report = {};
            report.bookmarksFailed = bookmarks;
            report.historyFailed = history;
        }
    }
    if (!bookmarkFile.empty())
    {
        std::size_t added = 0;
        std::size_t icons = 0;
        // The bookmark and icon results are set here, while the history results of a profile
        // imported just before stay in the report.
        report.bookmarksFailed =
            OBrowser::ImportBookmarkHtml(Core::Paths::FromWideText(bookmarkFile), stateCopy, added, icons).Failed();
        report.bookmarks = added;
        report.icons = icons;
    }
    if (!passwordFile.empty())
    {
        std::string bytes;
        Core::CoreResult read =
            OBrowser::ReadImportFile(Core::Paths::FromWideText(passwordFile), kMaxPasswordFileBytes, bytes);
        // The outcome of reading and of parsing share one variable, so the file's bytes are erased
        // in one place whichever of them failed.
        if (read.Succeeded())
        {
            read = OBrowser::ImportPasswordCsv(bytes, vaultCopy, passwords, skippedPasswords);
        }
        EraseSecretBytes(bytes);
        if (read.Failed())
        {
            return read;
        }
    }
    OBrowser::OBrowserPreferences preferencesCopy = preferences;
    // The flag is set on a copy and stored along with the imported data, so a failed store leaves
    // the offer open.
    preferencesCopy.importOffered = true;
    const std::vector<Core::SettingSnapshot> settings = {
        TextSetting(L"oBrowser.state", OBrowser::WriteState(stateCopy)),
        TextSetting(L"oBrowser.preferences", OBrowser::WritePreferences(preferencesCopy))};
    // Without a password file the vault has not changed and need not be written again. With one,
    // SaveVault passes the same settings on with the new logins.
    const Core::CoreResult stored =
        passwordFile.empty() ? core.ApplySettingsAtomically(settings, {}) : SaveVault(vaultCopy, settings);
    if (stored.Failed())
    {
        return stored;
    }
    // The vault needs no step here because SaveVault has already swapped it in. Every return above
    // this point leaves the session's state and preferences as they were.
    state = std::move(stateCopy);
    stateText.clear();
    preferences = preferencesCopy;
    offerImport = false;
    tabFills.clear();
    lastFilledFormToken = 0;
    Core::Text::TryUtf8ToWide(ImportSummary(report, passwords, skippedPasswords), importSummary);
    return Core::CoreResult{};
}

} // namespace Orvex::Native::Runtime
