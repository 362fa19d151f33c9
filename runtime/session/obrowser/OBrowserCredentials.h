#pragma once

#include "browser-common/OBrowserProfileImport.h"
#include "browser-common/OBrowserVault.h"
#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Browser
{
struct BrowserResult;
}

// The pieces of the built-in browser's saved logins that need no session: the two
// failures every saved-login operation reports, the never-save list with its bound, and
// the texts the operations add to the state document.
namespace Orvex::Native::Runtime
{

inline constexpr std::size_t kMaxLoginAccountsListed = 32;
inline constexpr std::size_t kMaxListedUsernameLength = 256;
inline constexpr std::size_t kMaxLoginSearchLength = 256;

// "oBrowser.passwords.commandInvalid" (code 1): the login cannot be used here.
Core::CoreResult CredentialFailure();
// Success when the host answered, else "oBrowser.passwords.unavailable" (code 10).
Core::CoreResult CredentialBrowserStatus(const Browser::BrowserResult& reply);

// Overwrites the bytes, then empties the text.
void EraseSecretBytes(std::string& bytes) noexcept;
// Parses a host reply that may carry a password into an object. The reply and every copy
// made of it are erased whatever the outcome; the caller erases the parsed strings
// (Core::OBrowser::EraseJsonStrings).
bool ParseSecretReply(std::wstring& reply, Core::Security::JsonValue& value);
// {"token":n}, the argument of the host's login prompt commands.
std::string TokenObject(std::int64_t token);

// Applies the answer "save", "never" or "cancel" to the login the host captured
// ({"origin","username","password"}): "save" stores it (a saved login of the same origin
// and user name keeps its id and takes the new password) and allows saving for its
// origin again, "never" blocks its origin and keeps its logins. A captured origin that
// may not hold logins (http beyond the loopback hosts) is refused whatever the answer.
Core::CoreResult ApplyLoginPromptAnswer(const Core::Security::JsonValue& captured, std::wstring_view choice,
                                        Core::OBrowser::CredentialVault& vault);

// Adds a never-save origin unless it is listed. A stored vault reads back only with at
// most kMaxVaultEntries of them, so at that bound the oldest one makes room; returns
// whether the list changed.
bool AddBlockedOrigin(Core::OBrowser::CredentialVault& vault, const std::wstring& origin);

// ,"loginGroups":[...],"blockedLogins":[...] for the search of saved logins: ids, origins
// and user names only.
std::string LoginSearchMembers(const Core::OBrowser::CredentialVault& vault, std::wstring_view query);

// The summary of one import as the state document carries it.
std::string ImportSummary(const Core::OBrowser::ProfileImportReport& report, std::uint64_t passwords,
                          std::uint64_t skippedPasswords);

} // namespace Orvex::Native::Runtime
