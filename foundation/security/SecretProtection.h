#pragma once

#include "foundation/platform/OperationResult.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Turns a secret (a stream key, an access or refresh token) into an authenticated,
// encrypted blob that can be stored in the database, and back. A blob is bound to
// the purpose text it was protected under and opens only with exactly that text.
//
// Blob: "OXSM", version 1, a fresh 16-byte IV, the AES-256-CBC/PKCS#7 ciphertext, and
// an HMAC-SHA256 tag over everything before it followed by the 64-bit big-endian
// length of the UTF-8 purpose and the purpose itself. The keys come from one random
// 64-byte master key per user, kept in the Secret Service when it answers and
// otherwise in a private key file below the application data root.
//
// Nothing throws; outputs are empty unless the call succeeds. Errors: 22 invalid
// argument, 94 malformed or forged blob (length, magic, version, tag, padding), 12 out
// of memory, MasterKeyStatus values for the key store, other errno values of the key
// file.
namespace Orvex::Platform::SecretProtection
{

using Foundation::OperationResult;

// Creates the master key on first use; the only call that ever creates one.
OperationResult Protect(std::span<const std::byte> plaintext, std::wstring_view purpose,
                        std::vector<std::byte>& blob) noexcept;

// Never creates a key: without one every blob fails as malformed (EBADMSG), as a
// blob sealed under a lost key does.
OperationResult Unprotect(std::span<const std::byte> blob, std::wstring_view purpose,
                          std::vector<std::byte>& plaintext) noexcept;

// Key store statuses, carried in nativeError as signed 32-bit values.
namespace MasterKeyStatus
{
inline constexpr std::int32_t AllocationFailed = -108;
// No master key exists (or it vanished right after creation).
inline constexpr std::int32_t KeyNotFound = -25300;
// The store that holds the key does not answer or refuses access (locked keyring).
inline constexpr std::int32_t StoreUnavailable = -25291;
// A stored key of the wrong size or type.
inline constexpr std::int32_t StoredKeyInvalid = -26275;
} // namespace MasterKeyStatus

} // namespace Orvex::Platform::SecretProtection
