#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Saved logins of the built-in browser and the sites for which saving was declined,
// their JSON document, the grouped listing and the import of a password CSV export.
// Password texts are overwritten with zeros whenever they are released or replaced.
namespace Orvex::Native::Core::OBrowser
{

// Overwrites the text's code units with zeros, then empties it.
void EraseText(std::wstring& text) noexcept;
// Overwrites every string of a parsed JSON value that held a secret (the tree keeps
// its shape and string lengths).
void EraseJsonStrings(Security::JsonValue& value) noexcept;

struct Login
{
    std::wstring id;
    std::wstring origin;
    std::wstring username;
    std::wstring password;

    Login() = default;
    Login(std::wstring id, std::wstring origin, std::wstring username, std::wstring password);
    Login(const Login&) = default;
    Login(Login&&) noexcept = default;
    Login& operator=(const Login&) = default;
    Login& operator=(Login&&) noexcept = default;
    ~Login();
};

struct CredentialVault
{
    std::vector<Login> logins;
    std::vector<std::wstring> blocked;
};

struct LoginIdentity
{
    std::wstring id;
    std::wstring username;
};

struct LoginGroup
{
    std::wstring origin;
    std::vector<LoginIdentity> identities;
};

inline constexpr std::size_t kMaxVaultEntries = 3000;
inline constexpr std::size_t kMaxVaultTextLength = 4194304;

// https origins, and plain http only to the loopback hosts (with or without a port).
bool CredentialOriginAllowed(std::wstring_view address);
CoreResult ReadCredentials(std::wstring_view text, CredentialVault& vault);
std::wstring WriteCredentials(const CredentialVault& vault);
// A stored login of the same origin and user name gets the new password (and keeps its id).
CoreResult SaveLogin(CredentialVault& vault, Login login);
// Grouped by origin in ascending order; `filter` matches origins and user names in any case.
std::vector<LoginGroup> GroupLogins(const CredentialVault& vault, std::wstring_view filter);
// A CSV export whose header names "url", "username" and "password"; rows without a
// password are skipped. The vault and the counts change only on success.
CoreResult ImportPasswordCsv(std::string_view bytes, CredentialVault& vault, std::uint64_t& imported,
                             std::uint64_t& skipped);

} // namespace Orvex::Native::Core::OBrowser
