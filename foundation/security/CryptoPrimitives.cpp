#include "foundation/security/CryptoPrimitives.h"

#include "foundation/io/FileDescriptor.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <new>
#include <unistd.h>

namespace Orvex::Platform::Security
{

using Foundation::FailedResult;
using Foundation::SucceededResult;

namespace
{

constexpr std::uint32_t kIoError = EIO;
constexpr std::uint32_t kOutOfMemory = ENOMEM;
constexpr std::uint32_t kInvalidArgument = EINVAL;
constexpr std::uint32_t kMalformed = EBADMSG;

constexpr std::size_t kSha256Size = 32;
constexpr std::size_t kSha1Size = 20;
constexpr std::size_t kMd5Size = 16;
constexpr std::size_t kAesKeySize = 32;
constexpr std::size_t kAesBlockSize = 16;
constexpr std::size_t kFileChunkSize = 64 * 1024;
// EVP updates take int lengths; large inputs go through in pieces of this size.
constexpr std::size_t kCipherChunkSize = std::size_t{1} << 30;

// Digest inputs keep the 32-bit length limit that callers have always relied on.
bool ExceedsDigestLimit(std::size_t size) noexcept
{
    return size > std::numeric_limits<std::uint32_t>::max();
}

// Algorithms are fetched once per process and kept for its lifetime; a fetch on every
// call costs more than hashing a short input.
const EVP_MD* Sha256Algorithm() noexcept
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

const EVP_MD* Sha1Algorithm() noexcept
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return algorithm;
}

const EVP_MD* Md5Algorithm() noexcept
{
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algorithm;
}

const EVP_CIPHER* Aes256CbcAlgorithm() noexcept
{
    static EVP_CIPHER* const algorithm = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return algorithm;
}

EVP_MAC* HmacAlgorithm() noexcept
{
    static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return algorithm;
}

struct DigestContext
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); } // frees with a cleanse of its state
};

struct CipherContext
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

struct MacContext
{
    EVP_MAC_CTX* context = nullptr;
    ~MacContext() { EVP_MAC_CTX_free(context); }
};

template <class Vector> void WipeAndEmpty(Vector& bytes) noexcept
{
    Foundation::SecureErase(bytes.data(), bytes.size());
    bytes.clear();
}

OperationResult OneShotDigest(const EVP_MD* algorithm, std::size_t digestSize, std::span<const std::byte> bytes,
                              std::vector<std::byte>& digest) noexcept
{
    digest.clear();
    if (ExceedsDigestLimit(bytes.size()))
    {
        return FailedResult(kInvalidArgument);
    }
    try
    {
        digest.resize(digestSize);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(kOutOfMemory);
    }
    unsigned int written = 0;
    if (algorithm == nullptr ||
        EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &written, algorithm,
                   nullptr) != 1 ||
        written != digestSize)
    {
        WipeAndEmpty(digest);
        return FailedResult(kIoError);
    }
    return SucceededResult();
}

// Runs AES-256-CBC with PKCS#7 padding over `input` into `output`, which must have room
// for the input and one more block (`encrypt` 1 encrypts, 0 decrypts). Returns the
// number of bytes produced, or false.
template <class Output>
bool RunAes256Cbc(int encrypt, std::span<const std::byte> key, std::span<const std::byte> iv,
                  std::span<const std::byte> input, Output& output, std::size_t& produced) noexcept
{
    produced = 0;
    CipherContext state;
    EVP_CIPHER_CTX* const context = state.context;
    if (context == nullptr || Aes256CbcAlgorithm() == nullptr ||
        EVP_CipherInit_ex2(context, Aes256CbcAlgorithm(), reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv.data()), encrypt, nullptr) != 1)
    {
        return false;
    }
    std::size_t offset = 0;
    while (offset < input.size())
    {
        const std::size_t piece = std::min(kCipherChunkSize, input.size() - offset);
        int written = 0;
        if (EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(output.data() + produced), &written,
                             reinterpret_cast<const unsigned char*>(input.data() + offset),
                             static_cast<int>(piece)) != 1)
        {
            return false;
        }
        produced += static_cast<std::size_t>(written);
        offset += piece;
    }
    int written = 0;
    if (EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(output.data() + produced), &written) != 1)
    {
        return false;
    }
    produced += static_cast<std::size_t>(written);
    return true;
}

} // namespace

OperationResult Sha256(std::span<const std::byte> bytes, std::vector<std::byte>& digest) noexcept
{
    digest.clear();
    if (ExceedsDigestLimit(bytes.size()))
    {
        return FailedResult(kInvalidArgument);
    }
    try
    {
        digest.resize(kSha256Size);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(kOutOfMemory);
    }
    DigestContext state;
    unsigned int written = 0;
    const bool ok = state.context != nullptr && Sha256Algorithm() != nullptr &&
                    EVP_DigestInit_ex2(state.context, Sha256Algorithm(), nullptr) == 1 &&
                    (bytes.empty() || EVP_DigestUpdate(state.context, bytes.data(), bytes.size()) == 1) &&
                    EVP_DigestFinal_ex(state.context, reinterpret_cast<unsigned char*>(digest.data()), &written) == 1 &&
                    written == kSha256Size;
    if (!ok)
    {
        WipeAndEmpty(digest);
        return FailedResult(kIoError);
    }
    return SucceededResult();
}

OperationResult Sha1(std::span<const std::byte> bytes, std::vector<std::byte>& digest) noexcept
{
    return OneShotDigest(Sha1Algorithm(), kSha1Size, bytes, digest);
}

OperationResult Md5(std::span<const std::byte> bytes, std::vector<std::byte>& digest) noexcept
{
    return OneShotDigest(Md5Algorithm(), kMd5Size, bytes, digest);
}

OperationResult Sha256File(const std::filesystem::path& path, std::vector<std::byte>& digest) noexcept
{
    digest.clear();
    Foundation::UniqueFd file;
    errno = 0;
    do
    {
        file.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    } while (!file.Valid() && errno == EINTR);
    if (!file.Valid())
    {
        return FailedResult(errno != 0 ? static_cast<std::uint32_t>(errno) : ENOENT);
    }

    DigestContext state;
    if (state.context == nullptr || Sha256Algorithm() == nullptr ||
        EVP_DigestInit_ex2(state.context, Sha256Algorithm(), nullptr) != 1)
    {
        return FailedResult(kIoError);
    }
    std::array<unsigned char, kFileChunkSize> chunk;
    for (;;)
    {
        const ssize_t count = ::read(file.Get(), chunk.data(), chunk.size());
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            Foundation::SecureErase(chunk.data(), chunk.size());
            return FailedResult(kIoError);
        }
        if (count == 0)
        {
            break;
        }
        if (EVP_DigestUpdate(state.context, chunk.data(), static_cast<std::size_t>(count)) != 1)
        {
            Foundation::SecureErase(chunk.data(), chunk.size());
            return FailedResult(kIoError);
        }
    }
    Foundation::SecureErase(chunk.data(), chunk.size());

    try
    {
        digest.resize(kSha256Size);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(kOutOfMemory);
    }
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(state.context, reinterpret_cast<unsigned char*>(digest.data()), &written) != 1 ||
        written != kSha256Size)
    {
        WipeAndEmpty(digest);
        return FailedResult(kIoError);
    }
    return SucceededResult();
}

OperationResult EncryptAes256CbcPkcs7(std::span<const std::byte> plaintext, std::span<const std::byte> key,
                                      std::span<const std::byte> iv, std::vector<std::byte>& ciphertext) noexcept
{
    ciphertext.clear();
    if (key.size() != kAesKeySize || iv.size() != kAesBlockSize)
    {
        return FailedResult(kInvalidArgument);
    }
    try
    {
        ciphertext.resize(plaintext.size() + kAesBlockSize);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(kOutOfMemory);
    }
    std::size_t produced = 0;
    const bool ok = RunAes256Cbc(1, key, iv, plaintext, ciphertext, produced) && produced <= ciphertext.size();
    if (!ok)
    {
        WipeAndEmpty(ciphertext);
        return FailedResult(kIoError);
    }
    ciphertext.resize(produced);
    return SucceededResult();
}

namespace Detail
{

OperationResult DecryptAes256CbcPkcs7(std::span<const std::byte> ciphertext, std::span<const std::byte> key,
                                      std::span<const std::byte> iv, SecureBytes& plaintext) noexcept
{
    WipeAndEmpty(plaintext);
    if (key.size() != kAesKeySize || iv.size() != kAesBlockSize)
    {
        return FailedResult(kInvalidArgument);
    }
    if (ciphertext.empty() || ciphertext.size() % kAesBlockSize != 0)
    {
        return FailedResult(kMalformed);
    }
    try
    {
        plaintext.resize(ciphertext.size() + kAesBlockSize);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(kOutOfMemory);
    }
    std::size_t produced = 0;
    const bool ok = RunAes256Cbc(0, key, iv, ciphertext, plaintext, produced) && produced < ciphertext.size();
    if (!ok)
    {
        WipeAndEmpty(plaintext);
        return FailedResult(kMalformed);
    }
    // Shrinking keeps the buffer; the wiping allocator clears all of it on release.
    Foundation::SecureErase(plaintext.data() + produced, plaintext.size() - produced);
    plaintext.resize(produced);
    return SucceededResult();
}

OperationResult HmacSha256(std::span<const std::byte> key, std::span<const std::span<const std::byte>> parts,
                           SecureBytes& tag) noexcept
{
    WipeAndEmpty(tag);
    try
    {
        tag.resize(kSha256Size);
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(kOutOfMemory);
    }
    MacContext state;
    EVP_MAC* const algorithm = HmacAlgorithm();
    if (algorithm != nullptr)
    {
        state.context = EVP_MAC_CTX_new(algorithm);
    }
    char digestName[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    bool ok =
        state.context != nullptr &&
        EVP_MAC_init(state.context, reinterpret_cast<const unsigned char*>(key.data()), key.size(), parameters) == 1;
    for (const auto& part : parts)
    {
        if (!ok)
        {
            break;
        }
        if (!part.empty())
        {
            ok = EVP_MAC_update(state.context, reinterpret_cast<const unsigned char*>(part.data()), part.size()) == 1;
        }
    }
    std::size_t written = 0;
    ok = ok && EVP_MAC_final(state.context, reinterpret_cast<unsigned char*>(tag.data()), &written, tag.size()) == 1 &&
         written == kSha256Size;
    if (!ok)
    {
        WipeAndEmpty(tag);
        return FailedResult(kIoError);
    }
    return SucceededResult();
}

bool ConstantTimeEqual(std::span<const std::byte> a, std::span<const std::byte> b) noexcept
{
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

} // namespace Detail

} // namespace Orvex::Platform::Security
