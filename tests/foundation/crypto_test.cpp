/*
 * Checks digests, AES-256-CBC with PKCS#7 padding, HMAC-SHA-256 and content comparison against
 * known answers, round trips and refused input. Functions under test return an OperationResult and
 * write their output through a reference. Most tests therefore fill that output beforehand, or
 * reuse it, to show that success replaces it and failure empties it. The in-memory Sha256 is first
 * tied to fixed vectors and then serves as the reference for Sha256File.
 */
#include "foundation/security/CryptoPrimitives.h"

#include "tests/foundation/support/C_TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <sys/mman.h>

namespace
{

using namespace Orvex::Platform::Security;
using Orvex::Tests::C::Bytes;
using Orvex::Tests::C::FromHex;
using Orvex::Tests::C::TemporaryFolder;
using Orvex::Tests::C::ToHex;

using DigestFunction = OperationResult (*)(std::span<const std::byte>, std::vector<std::byte>&) noexcept;

// The input is an owned std::string, so one row can carry a million characters next to the short
// literals.
struct DigestCase
{
    const char* name;
    DigestFunction function;
    std::string input;
    const char* expectedHex;
};

TEST(Digests, MatchPublishedVectors)
{
    const std::string million(1000000, 'a');
    const DigestCase cases[] = {
        {"sha256 empty", &Sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256 abc", &Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256 million a", &Sha256, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"sha1 empty", &Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"sha1 abc", &Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"md5 empty", &Md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5 abc", &Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The stale byte shows whether the digest is replaced or appended to: with appending, the
        // hex text would begin with "01" and the comparison would fail.
        std::vector<std::byte> digest = {std::byte{1}};
        const auto input = Bytes(testCase.input);
        const OperationResult result = testCase.function(input, digest);
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(result.nativeError, 0u);
        EXPECT_EQ(ToHex(digest), testCase.expectedHex);
    }
}

TEST(Digests, RefuseInputsOfFourGibibytesWithoutReadingThem)
{
    // Reserved address space only: a function that read the bytes would fault.
    const std::size_t size = (std::size_t{1} << 32);
    // The size is 2^32, one more than a 32-bit length can hold. Cut to 32 bits it would become 0,
    // and a function that missed this would report success with the digest of empty input.
    // MAP_NORESERVE asks for no swap to back the 4 GiB, since the pages are never touched.
    void* region = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    const std::span<const std::byte> huge(static_cast<const std::byte*>(region), size);
    for (DigestFunction function : {&Sha256, &Sha1, &Md5})
    {
        std::vector<std::byte> digest = {std::byte{1}};
        const OperationResult result = function(huge, digest);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.nativeError, 22u);
        // A refused call must also clear what the caller had in the vector, so that an old digest
        // cannot be mistaken for the new one.
        EXPECT_TRUE(digest.empty());
    }
    ::munmap(region, size);
}

TEST(Sha256File, HashesWholeFilesAcrossChunkBoundaries)
{
    TemporaryFolder folder;
    // The sizes cover an empty file, exactly 64 KiB, one byte more, and 200000 bytes, which is
    // three times 65536 plus a remainder of 3392.
    for (const std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{65537}, std::size_t{200000}})
    {
        SCOPED_TRACE(size);
        std::string content(size, '\0');
        for (std::size_t index = 0; index < size; ++index)
        {
            // Gives neighbouring bytes different values: index 0 yields 7, index 1 yields 38, and
            // index 9 wraps to 30. As 31 is odd, all 256 byte values occur before the pattern
            // repeats.
            content[index] = static_cast<char>((index * 31 + 7) & 0xFF);
        }
        const auto path = folder.Path() / ("file-" + std::to_string(size));
        // The stream is a temporary that is flushed and closed at the end of this statement. With
        // a named stream still open, Sha256File could read a file that is missing its last bytes.
        std::ofstream(path, std::ios::binary) << content;

        std::vector<std::byte> expected;
        ASSERT_TRUE(Sha256(Bytes(content), expected).succeeded);
        std::vector<std::byte> digest;
        const OperationResult result = Sha256File(path, digest);
        EXPECT_TRUE(result.succeeded);
        EXPECT_EQ(digest, expected);
    }
}

TEST(Sha256File, ReportsOpenAndReadFailures)
{
    TemporaryFolder folder;
    std::vector<std::byte> digest = {std::byte{1}};
    // The two failures happen at different stages and must stay distinguishable: the missing file
    // gives 2 here, and the folder below, which fails only on reading, gives 5.
    OperationResult result = Sha256File(folder.Path() / "missing", digest);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, 2u);
    EXPECT_TRUE(digest.empty());

    // A folder opens but cannot be read.
    digest = {std::byte{1}};
    result = Sha256File(folder.Path(), digest);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, 5u);
    EXPECT_TRUE(digest.empty());
}

TEST(Aes256Cbc, EncryptsThePublishedVectorAndPadsAFullBlock)
{
    // SP 800-38A F.2.5, first block, followed by the PKCS#7 block that a whole block
    // of input gets.
    const auto key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const auto plaintext = FromHex("6bc1bee22e409f96e93d7e117393172a");
    std::vector<std::byte> ciphertext;
    ASSERT_TRUE(EncryptAes256CbcPkcs7(plaintext, key, iv, ciphertext).succeeded);
    ASSERT_EQ(ciphertext.size(), 32u);
    // 32 hex digits are 16 bytes, so only the first block is compared with the vector. The second
    // block holds padding, and the decryption below checks it.
    EXPECT_EQ(ToHex(ciphertext).substr(0, 32), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");

    SecureBytes decrypted;
    ASSERT_TRUE(Detail::DecryptAes256CbcPkcs7(ciphertext, key, iv, decrypted).succeeded);
    // The form of std::equal with four iterators also compares lengths, so padding left at the end
    // of the decrypted bytes would fail the test.
    EXPECT_TRUE(std::equal(decrypted.begin(), decrypted.end(), plaintext.begin(), plaintext.end()));
}

TEST(Aes256Cbc, RoundTripsEveryLengthAroundTheBlockSize)
{
    const auto key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const auto iv = FromHex("f0e0d0c0b0a090807060504030201000");
    // Lengths 0 to 33 pass both block edges, 16 and 32, with neighbours on either side.
    for (std::size_t length = 0; length <= 33; ++length)
    {
        SCOPED_TRACE(length);
        std::vector<std::byte> plaintext(length, std::byte{0x5A});
        std::vector<std::byte> ciphertext;
        ASSERT_TRUE(EncryptAes256CbcPkcs7(plaintext, key, iv, ciphertext).succeeded);
        // Padding adds at least one byte, so the size goes up to the next multiple of 16 even from
        // an exact multiple: 0 and 15 give 16, 16 gives 32, and 33 gives 48.
        EXPECT_EQ(ciphertext.size(), (length / 16 + 1) * 16);
        SecureBytes decrypted;
        ASSERT_TRUE(Detail::DecryptAes256CbcPkcs7(ciphertext, key, iv, decrypted).succeeded);
        EXPECT_TRUE(std::equal(decrypted.begin(), decrypted.end(), plaintext.begin(), plaintext.end()));
    }
}

TEST(Aes256Cbc, RefusesWrongKeyAndIvSizes)
{
    const std::vector<std::byte> plaintext(5, std::byte{1});
    // Each row below pairs one wrong size with one right size, so neither check can hide behind
    // the other. A 16-byte key is valid for AES-128 and must still be refused here.
    const std::vector<std::byte> key32(32), key16(16), iv16(16), iv8(8);
    struct Case
    {
        const char* name;
        const std::vector<std::byte>& key;
        const std::vector<std::byte>& iv;
    };
    for (const Case& testCase : {Case{"short key", key16, iv16}, Case{"short iv", key32, iv8}})
    {
        SCOPED_TRACE(testCase.name);
        std::vector<std::byte> ciphertext = {std::byte{1}};
        const OperationResult result = EncryptAes256CbcPkcs7(plaintext, testCase.key, testCase.iv, ciphertext);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.nativeError, 22u);
        EXPECT_TRUE(ciphertext.empty());
    }
}

TEST(Aes256Cbc, DecryptionRejectsBadPaddingAndPartialBlocks)
{
    const std::vector<std::byte> key(32, std::byte{7});
    const std::vector<std::byte> iv(16, std::byte{9});
    std::vector<std::byte> ciphertext;
    ASSERT_TRUE(EncryptAes256CbcPkcs7(Bytes("padding check"), key, iv, ciphertext).succeeded);

    SecureBytes decrypted;
    // The 13 characters plus 3 bytes of padding make one block of 16. Dropping the last byte
    // leaves 15, which is no whole number of blocks.
    const std::vector<std::byte> partial(ciphertext.begin(), ciphertext.end() - 1);
    EXPECT_EQ(Detail::DecryptAes256CbcPkcs7(partial, key, iv, decrypted).nativeError,
              static_cast<std::uint32_t>(EBADMSG));
    EXPECT_TRUE(decrypted.empty());

    const std::vector<std::byte> otherKey(32, std::byte{8});
    // A wrong key yields garbage padding almost always; the failure must leave nothing.
    const OperationResult wrong = Detail::DecryptAes256CbcPkcs7(ciphertext, otherKey, iv, decrypted);
    // Success is tolerated because random bytes can look like valid padding, for instance when the
    // last one happens to be 1. The checks apply only to a reported failure.
    if (!wrong.succeeded)
    {
        EXPECT_EQ(wrong.nativeError, static_cast<std::uint32_t>(EBADMSG));
        EXPECT_TRUE(decrypted.empty());
    }
}

TEST(HmacSha256, MatchesRfc4231AndSplitsPartsFreely)
{
    // RFC 4231 test case 2.
    const auto key = Bytes("Jefe");
    const auto data = Bytes("what do ya want for nothing?");
    const char* expected = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";

    SecureBytes tag;
    const std::span<const std::byte> whole[] = {data};
    ASSERT_TRUE(Detail::HmacSha256(key, whole, tag).succeeded);
    EXPECT_EQ(ToHex(std::vector<std::byte>(tag.begin(), tag.end())), expected);

    // The same message is cut into "what", an empty part and the rest. The cuts and the empty part
    // must not influence the tag, and since the variable is reused, the second call must also
    // overwrite the first result.
    const std::span<const std::byte> split[] = {std::span(data).first(4), std::span<const std::byte>(),
                                                std::span(data).subspan(4)};
    ASSERT_TRUE(Detail::HmacSha256(key, split, tag).succeeded);
    EXPECT_EQ(ToHex(std::vector<std::byte>(tag.begin(), tag.end())), expected);
}

TEST(ConstantTimeEqual, ComparesContentAndLength)
{
    // The two texts differ only in their last byte, so a comparison that stops early would call
    // them equal. The five-byte prefix below differs in length alone, and two empty spans count as
    // equal.
    const auto a = Bytes("abcdef");
    const auto b = Bytes("abcdeg");
    EXPECT_TRUE(Detail::ConstantTimeEqual(a, a));
    EXPECT_FALSE(Detail::ConstantTimeEqual(a, b));
    EXPECT_FALSE(Detail::ConstantTimeEqual(a, std::span(a).first(5)));
    EXPECT_TRUE(Detail::ConstantTimeEqual(std::span<const std::byte>(), std::span<const std::byte>()));
}

} // namespace
