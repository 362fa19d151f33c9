#pragma once

#include "foundation/core/CoreResult.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Core
{

class PersistenceSession;

// Stream keys, passphrases, passwords and tokens as the rest of the engine sees them:
// a secret goes in as text and comes back as a secret id ("sec_" and 32 hexadecimal
// digits) that settings and records keep. The text is sealed for its purpose with the
// platform secret protection before it reaches the database, and opened again only
// for the same purpose. Failures to seal or open are SecurityFailed (8).
class ProtectedSecretStore
{
public:
    explicit ProtectedSecretStore(PersistenceSession& session) noexcept : session_(session) {}

    // Seals the secret and stores it under a fresh id.
    CoreResult Store(std::wstring_view purpose, std::wstring_view secret, std::wstring& secretId);
    // Opens the secret of an id; the stored purpose must be `purpose`.
    CoreResult Reveal(std::wstring_view secretId, std::wstring_view purpose, std::wstring& secret);
    // Opens the most recently changed secret of a purpose.
    CoreResult RevealLatest(std::wstring_view purpose, std::wstring& secret);
    // Stores the secret as the only one of its purpose: the new one first, then every
    // other secret of the purpose goes (and the new one again when that fails).
    CoreResult Replace(std::wstring_view purpose, std::wstring_view secret, std::wstring& secretId);
    CoreResult Delete(std::wstring_view secretId);
    CoreResult DeletePurpose(std::wstring_view purpose);

private:
    PersistenceSession& session_;
};

} // namespace Orvex::Native::Core
