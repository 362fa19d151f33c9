#pragma once

#include "foundation/platform/OperationResult.h"
#include "foundation/security/SecureErase.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

// Digests and AES for every area that needs them (guest invites, media
// verification, artifact manifests, secret protection). Nothing here throws: every
// function reports one OperationResult whose nativeError is an errno value (5 digest
// or read failure, 12 out of memory, 22 invalid argument) and leaves its output empty
// on failure.
namespace Orvex::Platform::Security
{

using Foundation::OperationResult;

// An allocator whose buffers are wiped before they go back to the heap, also when a
// vector grows and moves its contents.
template <class T> struct ZeroingAllocator
{
    using value_type = T;

    ZeroingAllocator() noexcept = default;
    template <class U> ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* pointer, std::size_t count) noexcept
    {
        Foundation::SecureErase(pointer, count * sizeof(T));
        std::allocator<T>{}.deallocate(pointer, count);
    }

    template <class U> bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

// Key material and other secrets that must not outlive their use in memory.
using SecureBytes = std::vector<std::byte, ZeroingAllocator<std::byte>>;

// Inputs of 4 GiB or more are refused with 22. Digests are 32, 20 and 16 bytes.
OperationResult Sha256(std::span<const std::byte> bytes, std::vector<std::byte>& digest) noexcept;
OperationResult Sha1(std::span<const std::byte> bytes, std::vector<std::byte>& digest) noexcept;
OperationResult Md5(std::span<const std::byte> bytes, std::vector<std::byte>& digest) noexcept;

// SHA-256 of a file's content, read in 64 KiB chunks. An open failure gives the
// system's error number (2 when none is set); a read failure gives 5.
OperationResult Sha256File(const std::filesystem::path& path, std::vector<std::byte>& digest) noexcept;

// AES-256-CBC with PKCS#7 padding. The key must be 32 bytes and the IV 16 bytes, else
// 22. The ciphertext is 1 to 16 bytes longer than the plaintext.
OperationResult EncryptAes256CbcPkcs7(std::span<const std::byte> plaintext, std::span<const std::byte> key,
                                      std::span<const std::byte> iv, std::vector<std::byte>& ciphertext) noexcept;

namespace Detail
{

// The inverse of EncryptAes256CbcPkcs7 into a buffer that wipes itself. Wrong
// padding or a ciphertext that is not a whole number of blocks gives 94.
OperationResult DecryptAes256CbcPkcs7(std::span<const std::byte> ciphertext, std::span<const std::byte> key,
                                      std::span<const std::byte> iv, SecureBytes& plaintext) noexcept;

// HMAC-SHA256 over the concatenation of `parts` (empty parts are skipped). The tag
// is 32 bytes.
OperationResult HmacSha256(std::span<const std::byte> key, std::span<const std::span<const std::byte>> parts,
                           SecureBytes& tag) noexcept;

// Compares two equally long byte ranges without stopping at the first difference.
bool ConstantTimeEqual(std::span<const std::byte> a, std::span<const std::byte> b) noexcept;

} // namespace Detail

} // namespace Orvex::Platform::Security
