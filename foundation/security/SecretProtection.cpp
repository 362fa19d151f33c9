#include "foundation/security/SecretProtection.h"

#include "foundation/platform/SecureRandom.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/MasterKeyStore.h"
#include "foundation/security/SecureErase.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace Orvex::Platform::SecretProtection
{

using Foundation::FailedResult;
using Foundation::SucceededResult;

namespace
{

using Security::SecureBytes;

constexpr std::array<std::byte, 4> kMagic = {std::byte{'O'}, std::byte{'X'}, std::byte{'S'}, std::byte{'M'}};
constexpr std::byte kVersion{1};
constexpr std::size_t kIvOffset = 5;
constexpr std::size_t kIvSize = 16;
constexpr std::size_t kCiphertextOffset = kIvOffset + kIvSize;
constexpr std::size_t kTagSize = 32;
constexpr std::size_t kOverhead = kCiphertextOffset + kTagSize;
constexpr std::size_t kMinimumBlobSize = kOverhead + 1;
constexpr std::size_t kCipherKeySize = 32;

constexpr std::uint32_t kInvalidArgument = EINVAL;
constexpr std::uint32_t kMalformed = EBADMSG;
constexpr std::uint32_t kOutOfMemory = ENOMEM;

// The purpose's UTF-8 bytes in a buffer that wipes itself; false for empty or invalid
// text.
bool PurposeBytes(std::wstring_view purpose, SecureBytes& bytes) noexcept
{
    if (purpose.empty())
    {
        return false;
    }
    try
    {
        std::string utf8;
        if (!Native::Core::Text::TryWideToUtf8(purpose, utf8))
        {
            return false;
        }
        bytes.assign(reinterpret_cast<const std::byte*>(utf8.data()),
                     reinterpret_cast<const std::byte*>(utf8.data()) + utf8.size());
        Foundation::SecureErase(utf8.data(), utf8.size());
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// HMAC-SHA256 under the MAC half of the master key over `data`, the 64-bit big-endian
// length of the purpose and the purpose.
OperationResult ComputeTag(std::span<const std::byte> macKey, std::span<const std::byte> data,
                           std::span<const std::byte> purpose, SecureBytes& tag) noexcept
{
    std::array<std::byte, 8> length{};
    auto value = static_cast<std::uint64_t>(purpose.size());
    for (std::size_t index = length.size(); index-- > 0;)
    {
        length[index] = static_cast<std::byte>(value & 0xFF);
        value >>= 8;
    }
    const std::array<std::span<const std::byte>, 3> parts = {data, std::span<const std::byte>(length), purpose};
    return Security::Detail::HmacSha256(macKey, parts, tag);
}

void WipeAndEmpty(std::vector<std::byte>& bytes) noexcept
{
    Foundation::SecureErase(bytes.data(), bytes.size());
    bytes.clear();
}

} // namespace

OperationResult Protect(std::span<const std::byte> plaintext, std::wstring_view purpose,
                        std::vector<std::byte>& blob) noexcept
{
    WipeAndEmpty(blob);
    SecureBytes purposeBytes;
    if (plaintext.empty() || !PurposeBytes(purpose, purposeBytes))
    {
        return FailedResult(kInvalidArgument);
    }

    SecureBytes masterKey;
    if (const OperationResult loaded = KeyStore::LoadOrCreateMasterKey(masterKey); !loaded.succeeded)
    {
        return loaded;
    }
    const std::span<const std::byte> cipherKey(masterKey.data(), kCipherKeySize);
    const std::span<const std::byte> macKey(masterKey.data() + kCipherKeySize, masterKey.size() - kCipherKeySize);

    std::array<std::byte, kIvSize> iv{};
    if (const OperationResult drawn = Foundation::FillSecureRandom(std::span<std::byte>(iv)); !drawn.succeeded)
    {
        return drawn;
    }

    std::vector<std::byte> ciphertext;
    if (const OperationResult encrypted = Security::EncryptAes256CbcPkcs7(plaintext, cipherKey, iv, ciphertext);
        !encrypted.succeeded)
    {
        return encrypted;
    }
    try
    {
        blob.reserve(ciphertext.size() + kOverhead);
        blob.insert(blob.end(), kMagic.begin(), kMagic.end());
        blob.push_back(kVersion);
        blob.insert(blob.end(), iv.begin(), iv.end());
        blob.insert(blob.end(), ciphertext.begin(), ciphertext.end());
    }
    catch (...)
    {
        blob.clear();
        return FailedResult(kOutOfMemory);
    }

    SecureBytes tag;
    if (const OperationResult tagged = ComputeTag(macKey, blob, purposeBytes, tag); !tagged.succeeded)
    {
        blob.clear();
        return tagged;
    }
    blob.insert(blob.end(), tag.begin(), tag.end()); // capacity reserved above: no throw
    return SucceededResult();
}

OperationResult Unprotect(std::span<const std::byte> blob, std::wstring_view purpose,
                          std::vector<std::byte>& plaintext) noexcept
{
    WipeAndEmpty(plaintext);
    if (blob.size() < kMinimumBlobSize || std::memcmp(blob.data(), kMagic.data(), kMagic.size()) != 0 ||
        blob[kMagic.size()] != kVersion)
    {
        return FailedResult(kMalformed);
    }
    SecureBytes purposeBytes;
    if (!PurposeBytes(purpose, purposeBytes))
    {
        return FailedResult(kInvalidArgument);
    }

    // Only Protect ever makes a key: a missing key means the blobs cannot be opened,
    // not that a new key should replace the one they were sealed with. Callers see a
    // lost key as they see any blob that no current key opens.
    SecureBytes masterKey;
    bool found = false;
    if (const OperationResult looked = KeyStore::LookupMasterKey(masterKey, found); !looked.succeeded)
    {
        return looked;
    }
    if (!found)
    {
        return FailedResult(kMalformed);
    }
    const std::span<const std::byte> cipherKey(masterKey.data(), kCipherKeySize);
    const std::span<const std::byte> macKey(masterKey.data() + kCipherKeySize, masterKey.size() - kCipherKeySize);

    const std::span<const std::byte> signedPart = blob.first(blob.size() - kTagSize);
    const std::span<const std::byte> storedTag = blob.last(kTagSize);
    SecureBytes computedTag;
    if (const OperationResult tagged = ComputeTag(macKey, signedPart, purposeBytes, computedTag); !tagged.succeeded)
    {
        return tagged;
    }
    if (!Security::Detail::ConstantTimeEqual(computedTag, storedTag))
    {
        return FailedResult(kMalformed);
    }

    const std::span<const std::byte> iv = blob.subspan(kIvOffset, kIvSize);
    const std::span<const std::byte> ciphertext =
        blob.subspan(kCiphertextOffset, blob.size() - kCiphertextOffset - kTagSize);
    SecureBytes decrypted;
    if (const OperationResult opened = Security::Detail::DecryptAes256CbcPkcs7(ciphertext, cipherKey, iv, decrypted);
        !opened.succeeded)
    {
        return opened;
    }
    if (decrypted.empty() || decrypted.size() > blob.size() - kOverhead)
    {
        return FailedResult(kMalformed);
    }
    try
    {
        plaintext.assign(decrypted.begin(), decrypted.end());
    }
    catch (...)
    {
        plaintext.clear();
        return FailedResult(kOutOfMemory);
    }
    return SucceededResult();
}

} // namespace Orvex::Platform::SecretProtection
