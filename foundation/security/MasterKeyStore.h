#pragma once

#include "foundation/platform/OperationResult.h"
#include "foundation/security/CryptoPrimitives.h"

#include <cstddef>
#include <filesystem>
#include <span>

// Where the 64-byte master key of secret protection lives. It is kept in the Secret
// Service (service "com.orvex.native.secret-protection", account "UserDataKey.v1")
// when one answers on the session bus, and otherwise in the 0600 file
// "UserDataKey.v1" of the 0700 folder "Keys" below the application data root. When
// the Secret Service holds it, the file "UserDataKey.v1.location" in that folder says
// so, so that a later run without a session bus reports the key as unavailable rather
// than making a second one.
//
// A key is created only under an exclusive lock on "UserDataKey.v1.lock", only after
// both places were searched, and never over an existing key; whoever creates it reads
// back what is stored, so racing threads and processes converge on one key.
namespace Orvex::Platform::SecretProtection::KeyStore
{

using Foundation::OperationResult;
using Security::SecureBytes;

inline constexpr std::size_t kMasterKeySize = 64;

// Searches the key file, then the Secret Service. Never creates anything.
OperationResult LookupMasterKey(SecureBytes& key, bool& found) noexcept;

// LookupMasterKey, creating the key when no store holds one.
OperationResult LoadOrCreateMasterKey(SecureBytes& key) noexcept;

// Which stores are consulted. Tests use FileOnly so that they never touch the user's
// keyring; the default is Automatic.
enum class StoreSelection
{
    Automatic,
    FileOnly,
};
void SelectStoresForTesting(StoreSelection selection) noexcept;

// The folder holding the key file, the lock and the location record. Throws as
// ResolveApplicationDataRoot.
std::filesystem::path KeyFolder();

namespace SecretService
{

// `available` is false when no session bus or no Secret Service answers.
OperationResult Read(SecureBytes& key, bool& available, bool& found) noexcept;

// Adds a new item holding `key`, next to any existing one (never replacing it).
OperationResult Create(std::span<const std::byte> key, bool& available) noexcept;

} // namespace SecretService

} // namespace Orvex::Platform::SecretProtection::KeyStore
