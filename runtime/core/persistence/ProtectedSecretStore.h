#pragma once

#include "foundation/core/CoreResult.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

class PersistenceSession;

// Stream keys, passphrases, passwords, tokens and API keys as the rest of the engine
// sees them: a secret goes in as text and comes back as a secret id ("sec_" and 32
// lower-case hexadecimal digits) that settings and records keep. The value is sealed
// with the platform secret protection for its purpose and its own id before it reaches
// the database, so a blob opens only in its own row and only for the same purpose.
//
// A thin object over the persistence session: it owns nothing, holds no lock, and may
// be made and dropped freely. Outputs are cleared on entry and set only on success.
// Plain secret material the store makes on the way is wiped on every path; the
// caller's own value and a revealed value are the caller's to clear.
class ProtectedSecretStore
{
public:
    explicit ProtectedSecretStore(PersistenceSession& session) noexcept : session_(session) {}

    // Checks the purpose and the value, makes a new id and seals the value for it.
    // Stores nothing: callers that commit the blob with other rows store it themselves.
    CoreResult PrepareSecret(std::wstring_view purpose, std::wstring_view value, std::wstring& secretId,
                             std::vector<std::byte>& protectedBlob);
    // Seals the value and stores it as a new row under a new id.
    CoreResult StoreSecret(std::wstring_view purpose, std::wstring_view value, std::wstring& secretId);
    // Stores the value as a new row, then deletes every other row of the purpose (and
    // the new row again when that deletion fails, leaving the older rows as they were).
    CoreResult ReplaceSecretForPurpose(std::wstring_view purpose, std::wstring_view value, std::wstring& secretId);
    // Opens the secret of an id; its stored purpose must be exactly `expectedPurpose`.
    CoreResult RevealSecret(std::wstring_view secretId, std::wstring_view expectedPurpose, std::wstring& value);
    // Opens the newest row of a purpose (latest update, then the larger id).
    CoreResult RevealLatestSecretForPurpose(std::wstring_view purpose, std::wstring& value, std::wstring& secretId);
    CoreResult DeleteSecret(std::wstring_view secretId);
    // Deletes every row of the purpose; none is no failure.
    CoreResult DeletePurpose(std::wstring_view purpose);

    // The text a blob is sealed under: "Orvex.Secret.v1", a line feed, the purpose, a
    // line feed and the secret id.
    static std::wstring ProtectionContext(std::wstring_view secretId, std::wstring_view purpose);

private:
    PersistenceSession& session_;
};

} // namespace Orvex::Native::Core
