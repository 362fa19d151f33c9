/*
 * Exercises protecting and unprotecting secrets, and the 64-byte master key behind both, from blob
 * layout and tamper detection to where the key is stored. The file store tests run in this process
 * with the data folder redirected to a temporary one, and known-answer tests rebuild the blob
 * format directly with OpenSSL. The Secret Service tests start this same program again under a
 * private session bus, naming the scenario in an environment variable that makes the child
 * register one extra test. The child's exit status carries the result back, and one reserved
 * status turns into a skip.
 */
#include "foundation/security/MasterKeyStore.h"
#include "foundation/security/SecretProtection.h"

#include "tests/foundation/support/C_TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. RunScenario walks it to build the child's
// environment.
extern char** environ;

namespace
{

namespace KeyStore = Orvex::Platform::SecretProtection::KeyStore;
namespace MasterKeyStatus = Orvex::Platform::SecretProtection::MasterKeyStatus;
using Orvex::Platform::Foundation::OperationResult;
using Orvex::Platform::SecretProtection::Protect;
using Orvex::Platform::SecretProtection::Unprotect;
using Orvex::Platform::Security::SecureBytes;
using Orvex::Tests::C::Bytes;
using Orvex::Tests::C::ScopedEnvironment;
using Orvex::Tests::C::TemporaryFolder;

// Errno values in the unsigned type that nativeError is compared in. Bad tags, bad form and an
// absent key are all expected to give EBADMSG, while unusable arguments give EINVAL.
constexpr std::uint32_t kMalformed = EBADMSG;
constexpr std::uint32_t kInvalidArgument = EINVAL;

// Converts a signed status for comparison with the unsigned nativeError. A negative value wraps
// modulo 2^32, so -1 would become 4294967295.
std::uint32_t Status(std::int32_t status)
{
    return static_cast<std::uint32_t>(status);
}

// Reads the raw bytes in binary mode. A file that cannot be opened gives an empty string and no
// error, which RunScenario relies on for logs that were never created.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A blob of the right shape that no key ever made.
std::vector<std::byte> WellFormedForeignBlob()
{
    // 69 bytes is the smallest valid size: 5 of header, 16 of IV, one 16-byte cipher block and a
    // 32-byte tag. With the magic and version filled in below, the blob passes the form checks, so
    // a call gets as far as looking for the key.
    std::vector<std::byte> blob(69, std::byte{0x33});
    blob[0] = std::byte{'O'};
    blob[1] = std::byte{'X'};
    blob[2] = std::byte{'S'};
    blob[3] = std::byte{'M'};
    blob[4] = std::byte{1};
    return blob;
}

// ---- The key file store ---------------------------------------------------------------

class SecretProtectionFileStore : public ::testing::Test
{
protected:
    // Points the data folder into the temporary folder before a test makes its first call, so keys
    // are created there and not in the user's own folder. Derived fixtures that need another store
    // selection must set it after calling this.
    void SetUp() override
    {
        environment.Set("HOME", (folder.Path() / "home").string());
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::FileOnly);
    }

    // The selection is made through a free function and outlives the fixture object, so it is put
    // back for the tests that follow.
    void TearDown() override { KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::Automatic); }

    // Spells out the expected path by hand instead of asking the store, so a change of location in
    // the store shows up as a failure.
    std::filesystem::path KeyFolder() const { return folder.Path() / "data" / "Orvex" / "Keys"; }
    std::filesystem::path KeyFile() const { return KeyFolder() / "UserDataKey.v1"; }

    // Uses EXPECT because googletest's fatal assertions work only in functions returning void.
    // After a failure the test therefore carries on with whatever Protect left in the blob.
    std::vector<std::byte> ProtectOrFail(std::string_view secret, std::wstring_view purpose)
    {
        std::vector<std::byte> blob;
        const OperationResult result = Protect(Bytes(secret), purpose, blob);
        EXPECT_TRUE(result.succeeded) << result.nativeError;
        return blob;
    }

    // Members are destroyed in reverse order, so the environment object goes first, while the
    // folder its variables point to still exists.
    TemporaryFolder folder;
    ScopedEnvironment environment;
};

TEST_F(SecretProtectionFileStore, BlobsHaveTheDocumentedLayoutAndOpenAgain)
{
    struct Case
    {
        std::size_t secretSize;
        std::size_t blobSize;
    };
    // The size is 5 + 16 + 32 = 53 bytes plus the padded ciphertext. Padding always adds at least
    // one byte, so 15 bytes fill one block (69) but 16 need two (85), and 1000 grow to 1008
    // (1061).
    for (const Case testCase : {Case{1, 69}, Case{15, 69}, Case{16, 85}, Case{17, 85}, Case{1000, 1061}})
    {
        SCOPED_TRACE(testCase.secretSize);
        const std::string secret(testCase.secretSize, 'k');
        const std::vector<std::byte> blob = ProtectOrFail(secret, L"output.stream-key\nsec_1");
        ASSERT_EQ(blob.size(), testCase.blobSize);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data()), 4), "OXSM");
        EXPECT_EQ(blob[4], std::byte{1});

        std::vector<std::byte> plaintext;
        ASSERT_TRUE(Unprotect(blob, L"output.stream-key\nsec_1", plaintext).succeeded);
        EXPECT_EQ(plaintext, Bytes(secret));
    }
}

// The blob format computed here with OpenSSL, apart from the code under test: the
// AES-256-CBC ciphertext under key bytes 0-31, and the HMAC-SHA256 under key bytes
// 32-63 over the bytes before the tag, the 64-bit big-endian purpose length and the
// purpose.
class SecretProtectionKnownAnswer : public SecretProtectionFileStore
{
protected:
    // The narrow form of the wide purpose the tests pass to Protect and Unprotect. It is plain
    // ASCII, so its UTF-8 bytes are the same characters, and the two spellings must be kept in
    // step.
    static constexpr std::string_view kPurpose = "output.stream-key\nsec_1";

    // Plants a known key, bytes 0x40 to 0x7F, where the store looks for one. It must run before
    // the first Protect or Unprotect of the test, or the store would make or miss a key that Tag,
    // Encrypt and Decrypt know nothing about.
    void InstallKey()
    {
        for (std::size_t i = 0; i < key.size(); ++i)
        {
            key[i] = static_cast<unsigned char>(0x40 + i);
        }
        std::filesystem::create_directories(KeyFolder());
        std::filesystem::permissions(KeyFolder(), std::filesystem::perms::owner_all);
        // O_EXCL makes the open fail if a key file already exists, so a test cannot overwrite a
        // key the store has made. The mode gives access to the owner alone.
        const int file = ::open(KeyFile().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, key.data(), key.size()), static_cast<ssize_t>(key.size()));
        ::close(file);
    }

    static std::vector<unsigned char> Encrypt(const unsigned char* aesKey, const unsigned char* iv,
                                              std::string_view plaintext)
    {
        // Padding adds between 1 and 16 bytes, so 16 spare bytes are enough for any plaintext
        // length.
        std::vector<unsigned char> out(plaintext.size() + 16);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        int last = 0;
        EXPECT_EQ(EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, aesKey, iv), 1);
        EXPECT_EQ(EVP_EncryptUpdate(context, out.data(), &written,
                                    reinterpret_cast<const unsigned char*>(plaintext.data()),
                                    static_cast<int>(plaintext.size())),
                  1);
        // Update emits the whole blocks and Final the padded last one. For a 19-byte secret that
        // is 16 bytes and then 16 more, so the output is cut to the 32 bytes actually written.
        EXPECT_EQ(EVP_EncryptFinal_ex(context, out.data() + written, &last), 1);
        EVP_CIPHER_CTX_free(context);
        out.resize(static_cast<std::size_t>(written + last));
        return out;
    }

    static std::string Decrypt(const unsigned char* aesKey, const unsigned char* iv, const unsigned char* data,
                               std::size_t size)
    {
        std::vector<unsigned char> out(size + 16);
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        int written = 0;
        int last = 0;
        EXPECT_EQ(EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, aesKey, iv), 1);
        EXPECT_EQ(EVP_DecryptUpdate(context, out.data(), &written, data, static_cast<int>(size)), 1);
        // Final checks and strips the padding. For 48 bytes holding a 33-byte secret, Update
        // yields 32 bytes and holds back the last block, from which Final yields the one remaining
        // byte.
        EXPECT_EQ(EVP_DecryptFinal_ex(context, out.data() + written, &last), 1);
        EVP_CIPHER_CTX_free(context);
        return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written + last));
    }

    // `littleEndian` writes the purpose length the wrong way round.
    std::vector<unsigned char> Tag(const std::vector<unsigned char>& signedPart, bool littleEndian = false) const
    {
        std::vector<unsigned char> message = signedPart;
        const std::uint64_t length = kPurpose.size();
        for (int byte = 0; byte < 8; ++byte)
        {
            // Big-endian shifts run 56, 48 down to 0, little-endian ones 0, 8 up to 56. The
            // purpose is 23 bytes long, so the right order gives seven zero bytes and then 0x17,
            // and the wrong one puts 0x17 first.
            const int shift = littleEndian ? 8 * byte : 56 - 8 * byte;
            message.push_back(static_cast<unsigned char>(length >> shift));
        }
        message.insert(message.end(), kPurpose.begin(), kPurpose.end());
        std::vector<unsigned char> tag(32);
        unsigned int tagSize = 0;
        // The MAC key is the second half of the 64 bytes. The first half is the AES key, which
        // callers pass to Encrypt and Decrypt as key.data().
        EXPECT_NE(HMAC(EVP_sha256(), key.data() + 32, 32, message.data(), message.size(), tag.data(), &tagSize),
                  nullptr);
        EXPECT_EQ(tagSize, 32u);
        return tag;
    }

    // Holds the same bytes as the installed key file once InstallKey has run. Tag reads it
    // directly, so InstallKey has to come first.
    std::array<unsigned char, 64> key{};
};

TEST_F(SecretProtectionKnownAnswer, ABlobMadeByTheFormatOpens)
{
    InstallKey();
    std::array<unsigned char, 16> iv{};
    for (std::size_t i = 0; i < iv.size(); ++i)
    {
        // A fixed IV, 0xA0 to 0xAF, makes the hand-built blob the same on every run.
        iv[i] = static_cast<unsigned char>(0xA0 + i);
    }
    const std::string secret = "live_4f8a-2c1d-9e7b";
    std::vector<unsigned char> blob = {'O', 'X', 'S', 'M', 1};
    blob.insert(blob.end(), iv.begin(), iv.end());
    const std::vector<unsigned char> ciphertext = Encrypt(key.data(), iv.data(), secret);
    blob.insert(blob.end(), ciphertext.begin(), ciphertext.end());
    // The tag is computed while the blob holds only header, IV and ciphertext. Appending it first
    // would make it cover itself.
    const std::vector<unsigned char> tag = Tag(blob);
    blob.insert(blob.end(), tag.begin(), tag.end());
    // The secret has 19 bytes and pads to 32, so the total is 5 + 16 + 32 + 32.
    ASSERT_EQ(blob.size(), 85u);

    const auto asBytes = [](const std::vector<unsigned char>& bytes)
    {
        return std::vector<std::byte>(reinterpret_cast<const std::byte*>(bytes.data()),
                                      reinterpret_cast<const std::byte*>(bytes.data()) + bytes.size());
    };
    std::vector<std::byte> plaintext;
    const OperationResult opened = Unprotect(asBytes(blob), L"output.stream-key\nsec_1", plaintext);
    ASSERT_TRUE(opened.succeeded) << opened.nativeError;
    EXPECT_EQ(plaintext, Bytes(secret));

    // The same bytes with the purpose length written little-endian do not open.
    std::vector<unsigned char> littleEndian(blob.begin(), blob.end() - 32);
    // The signed bytes and the key are the same as before and only the length encoding differs, so
    // a refusal here can be put down to the byte order.
    const std::vector<unsigned char> wrongTag = Tag(littleEndian, true);
    littleEndian.insert(littleEndian.end(), wrongTag.begin(), wrongTag.end());
    EXPECT_EQ(Unprotect(asBytes(littleEndian), L"output.stream-key\nsec_1", plaintext).nativeError, kMalformed);
}

TEST_F(SecretProtectionKnownAnswer, AProtectedBlobFollowsTheFormat)
{
    InstallKey();
    // 33 bytes is one more than two blocks, so the ciphertext takes three blocks, 48 bytes, and
    // both chaining and padding are exercised.
    const std::string secret(33, 's');
    const std::vector<std::byte> made = ProtectOrFail(secret, L"output.stream-key\nsec_1");
    const std::vector<unsigned char> blob(reinterpret_cast<const unsigned char*>(made.data()),
                                          reinterpret_cast<const unsigned char*>(made.data()) + made.size());
    ASSERT_EQ(blob.size(), 5u + 16u + 48u + 32u);
    const std::vector<unsigned char> signedPart(blob.begin(), blob.end() - 32);
    // Works in the opposite direction to the previous test: Protect makes the blob, and the tag is
    // recomputed here over all but its last 32 bytes.
    EXPECT_EQ(Tag(signedPart), std::vector<unsigned char>(blob.end() - 32, blob.end()));
    // The IV starts after the 5-byte header and the ciphertext at 5 + 16 = 21.
    EXPECT_EQ(Decrypt(key.data(), blob.data() + 5, blob.data() + 21, 48), secret);
}

TEST_F(SecretProtectionFileStore, TheKeyIsOneRandomPrivateFileInAPrivateFolder)
{
    ProtectOrFail("secret", L"purpose");
    struct stat folderStatus
    {
    };
    struct stat fileStatus
    {
    };
    ASSERT_EQ(::stat(KeyFolder().c_str(), &folderStatus), 0);
    ASSERT_EQ(::stat(KeyFile().c_str(), &fileStatus), 0);
    // The mask strips the file type bits that st_mode also carries, leaving just the permissions.
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    EXPECT_EQ(fileStatus.st_mode & 0777, 0600u);
    EXPECT_EQ(fileStatus.st_size, 64);
    EXPECT_NE(ReadFile(KeyFile()), std::string(64, '\0'));

    // Later calls use the same key.
    const std::string key = ReadFile(KeyFile());
    ProtectOrFail("another", L"purpose");
    EXPECT_EQ(ReadFile(KeyFile()), key);
    for (const auto& entry : std::filesystem::directory_iterator(KeyFolder()))
    {
        // With a start position of 0, rfind can match only at the beginning of the name, so npos
        // means the name does not start with this prefix. No half-finished key file may remain
        // once the calls have returned.
        EXPECT_EQ(entry.path().filename().string().rfind(".pending-", 0), std::string::npos);
    }
}

TEST_F(SecretProtectionFileStore, SameSecretTwiceGivesDifferentBlobsThatBothOpen)
{
    const auto first = ProtectOrFail("token", L"purpose");
    const auto second = ProtectOrFail("token", L"purpose");
    // Equal blobs would reveal that two stored secrets are the same. The fresh IV in each blob
    // changes the ciphertext and the tag.
    EXPECT_NE(first, second);
    for (const auto& blob : {first, second})
    {
        std::vector<std::byte> plaintext;
        ASSERT_TRUE(Unprotect(blob, L"purpose", plaintext).succeeded);
        EXPECT_EQ(plaintext, Bytes("token"));
    }
}

TEST_F(SecretProtectionFileStore, ABlobOpensOnlyUnderItsOwnPurpose)
{
    const auto blob = ProtectOrFail("token", L"Orvex.Secret.v1\naccount\nsec_a");
    // Near misses of the real purpose: another last letter, one letter missing, another case and a
    // trailing space. They fail only if the purpose is compared exactly, with no trimming or case
    // folding.
    for (const wchar_t* other : {L"Orvex.Secret.v1\naccount\nsec_b", L"Orvex.Secret.v1\naccount\nsec_",
                                 L"orvex.Secret.v1\naccount\nsec_a", L"Orvex.Secret.v1\naccount\nsec_a "})
    {
        // Starts non-empty so that the check below proves a failed call clears the output instead
        // of leaving it alone.
        std::vector<std::byte> plaintext = {std::byte{1}};
        const OperationResult result = Unprotect(blob, other, plaintext);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.nativeError, kMalformed);
        EXPECT_TRUE(plaintext.empty());
    }
}

TEST_F(SecretProtectionFileStore, InvalidArgumentsAreRefusedBeforeAnyKeyIsMade)
{
    // A low surrogate on its own is not a character and has no valid UTF-8 form, so the purpose
    // cannot be encoded for the tag.
    const wchar_t surrogate[] = {L'p', static_cast<wchar_t>(0xDC00), 0};
    struct Case
    {
        const char* name;
        std::string secret;
        std::wstring purpose;
    };
    for (const Case& testCase :
         {Case{"empty secret", "", L"purpose"}, Case{"empty purpose", "x", L""}, Case{"bad purpose", "x", surrogate}})
    {
        SCOPED_TRACE(testCase.name);
        std::vector<std::byte> blob = {std::byte{1}};
        const OperationResult result = Protect(Bytes(testCase.secret), testCase.purpose, blob);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.nativeError, kInvalidArgument);
        EXPECT_TRUE(blob.empty());
    }
    // Must stay ahead of the ProtectOrFail call below, which creates the folder.
    EXPECT_FALSE(std::filesystem::exists(KeyFolder()));

    // The blob itself is valid, so the error in the loop can come only from the purpose. Expecting
    // EINVAL rather than EBADMSG keeps a caller's mistake apart from a damaged blob.
    const auto valid = ProtectOrFail("x", L"purpose");
    for (const std::wstring& purpose : {std::wstring(), std::wstring(surrogate)})
    {
        std::vector<std::byte> plaintext;
        EXPECT_EQ(Unprotect(valid, purpose, plaintext).nativeError, kInvalidArgument);
    }
}

TEST_F(SecretProtectionFileStore, EveryFlippedBitFailsToOpen)
{
    // The 23-byte secret gives an 85-byte blob, so the loop makes 680 attempts and reaches the
    // magic, version, IV, ciphertext and tag alike.
    const auto blob = ProtectOrFail("a secret of some length", L"purpose");
    for (std::size_t bit = 0; bit < blob.size() * 8; ++bit)
    {
        auto changed = blob;
        // Bit 43, for example, is byte 5 with mask 0x08, which falls in the first byte of the IV.
        changed[bit / 8] ^= static_cast<std::byte>(1u << (bit % 8));
        std::vector<std::byte> plaintext;
        const OperationResult result = Unprotect(changed, L"purpose", plaintext);
        ASSERT_FALSE(result.succeeded) << "bit " << bit;
        EXPECT_EQ(result.nativeError, kMalformed) << "bit " << bit;
        EXPECT_TRUE(plaintext.empty());
    }
}

TEST_F(SecretProtectionFileStore, ShortLongAndTruncatedBlobsFail)
{
    const auto blob = ProtectOrFail("secret", L"purpose");
    std::vector<std::vector<std::byte>> cases;
    cases.emplace_back();
    // 53 bytes is header, IV and tag with no ciphertext between them. The full blob is 69 bytes,
    // so the cases cover empty, 53, 68 and 70 bytes.
    cases.emplace_back(blob.begin(), blob.begin() + 53);
    cases.emplace_back(blob.begin(), blob.end() - 1);
    cases.emplace_back(blob.begin(), blob.end() - 16);
    cases.push_back(blob);
    cases.back().push_back(std::byte{0});
    for (const auto& candidate : cases)
    {
        SCOPED_TRACE(candidate.size());
        std::vector<std::byte> plaintext;
        EXPECT_EQ(Unprotect(candidate, L"purpose", plaintext).nativeError, kMalformed);
    }
}

TEST_F(SecretProtectionFileStore, UnprotectNeverCreatesAKey)
{
    std::vector<std::byte> plaintext;
    // The blob passes the form checks and there is no key yet. Making one here would be pointless,
    // since a new random key cannot open an existing blob.
    OperationResult result = Unprotect(WellFormedForeignBlob(), L"purpose", plaintext);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.nativeError, kMalformed);
    EXPECT_FALSE(std::filesystem::exists(KeyFolder()));

    // The form checks come before the key is looked for.
    auto badMagic = WellFormedForeignBlob();
    badMagic[0] = std::byte{'o'};
    EXPECT_EQ(Unprotect(badMagic, L"purpose", plaintext).nativeError, kMalformed);
    auto badVersion = WellFormedForeignBlob();
    badVersion[4] = std::byte{2};
    EXPECT_EQ(Unprotect(badVersion, L"purpose", plaintext).nativeError, kMalformed);

    // Protect makes the key; the pair works from then on.
    const auto blob = ProtectOrFail("secret", L"purpose");
    ASSERT_TRUE(Unprotect(blob, L"purpose", plaintext).succeeded);
    EXPECT_EQ(plaintext, Bytes("secret"));
}

TEST_F(SecretProtectionFileStore, ALostKeyIsReportedAndOldBlobsStayClosed)
{
    const auto oldBlob = ProtectOrFail("secret", L"purpose");
    std::filesystem::remove(KeyFile());

    std::vector<std::byte> plaintext;
    // A missing key gives the same status as a damaged blob, and the lookup must not put a new
    // file in the old one's place.
    EXPECT_EQ(Unprotect(oldBlob, L"purpose", plaintext).nativeError, kMalformed);
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));

    const auto newBlob = ProtectOrFail("secret", L"purpose");
    EXPECT_TRUE(Unprotect(newBlob, L"purpose", plaintext).succeeded);
    // The second key is random and unrelated to the first, so the old blob now fails on its tag,
    // not for lack of a key.
    EXPECT_EQ(Unprotect(oldBlob, L"purpose", plaintext).nativeError, kMalformed);
}

TEST_F(SecretProtectionFileStore, AKeyFileOfTheWrongSizeFailsEveryCallAndIsKept)
{
    std::filesystem::create_directories(KeyFolder());
    std::filesystem::permissions(KeyFolder(), std::filesystem::perms::owner_all);
    // Half the expected 64 bytes. The temporary stream is destroyed at the end of the statement,
    // which writes the data out before Protect reads the file.
    std::ofstream(KeyFile(), std::ios::binary) << std::string(32, 'k');

    std::vector<std::byte> blob;
    EXPECT_EQ(Protect(Bytes("secret"), L"purpose", blob).nativeError, Status(MasterKeyStatus::StoredKeyInvalid));
    EXPECT_TRUE(blob.empty());
    std::vector<std::byte> plaintext;
    EXPECT_EQ(Unprotect(WellFormedForeignBlob(), L"purpose", plaintext).nativeError,
              Status(MasterKeyStatus::StoredKeyInvalid));
    // The damaged file stays as it was. Replacing it would destroy what might still be recovered
    // and would shut out blobs made earlier.
    EXPECT_EQ(ReadFile(KeyFile()), std::string(32, 'k'));
}

TEST_F(SecretProtectionFileStore, AKeyFolderOpenToOthersIsClosedAndALinkedOneRefused)
{
    std::filesystem::create_directories(KeyFolder());
    ::chmod(KeyFolder().c_str(), 0755);
    // A folder that is too open does not make the call fail. Protect succeeds and narrows the mode
    // from 0755 to 0700 on the way.
    ProtectOrFail("secret", L"purpose");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(KeyFolder().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A link put in place of the folder is not followed.
    std::filesystem::remove_all(KeyFolder());
    const auto elsewhere = folder.Path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, KeyFolder());
    std::vector<std::byte> blob;
    EXPECT_FALSE(Protect(Bytes("secret"), L"purpose", blob).succeeded);
    // An empty target shows that nothing was written through the link before the call failed.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// Races eight threads and four processes to create the first key. Success of each call is not
// enough: a loser of the race that encrypted under its own discarded key would also report
// success, so every blob is opened again afterwards with the key that was kept.
TEST_F(SecretProtectionFileStore, ConcurrentFirstUseConvergesOnOneKey)
{
    constexpr int kThreads = 8;
    constexpr int kProcesses = 4;
    std::vector<std::vector<std::byte>> blobs(kThreads);
    // Both vectors have their full size before the threads start. Each thread writes only to its
    // own index, so no lock is needed and nothing is reallocated under a running thread.
    std::vector<std::uint32_t> errors(kThreads, 0);

    // Child processes race with the threads; each writes its blob to a file.
    std::vector<pid_t> children;
    for (int child = 0; child < kProcesses; ++child)
    {
        // The children are forked before this test starts its threads, because a forked child
        // receives only the calling thread and would inherit locks held by others in a locked
        // state.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            std::vector<std::byte> blob;
            const bool ok = Protect(Bytes("shared"), L"race", blob).succeeded;
            // The temporary stream closes, and so flushes, at the end of this statement. That
            // matters because _exit flushes no stream buffers. It also keeps the child from
            // running the rest of the test program.
            std::ofstream(folder.Path() / ("child-" + std::to_string(child)), std::ios::binary)
                .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    {
        std::vector<std::thread> threads;
        for (int index = 0; index < kThreads; ++index)
        {
            threads.emplace_back([&, index]
                                 { errors[index] = Protect(Bytes("shared"), L"race", blobs[index]).nativeError; });
        }
        for (auto& thread : threads)
        {
            thread.join();
        }
    }
    // Waiting comes before the child files are read, so each one is complete by then.
    for (const pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int child = 0; child < kProcesses; ++child)
    {
        const std::string content = ReadFile(folder.Path() / ("child-" + std::to_string(child)));
        blobs.push_back(Bytes(content));
    }

    for (std::size_t index = 0; index < blobs.size(); ++index)
    {
        SCOPED_TRACE(index);
        // Indexes 0 to 7 are threads and have an error code. Indexes 8 to 11 are the blobs read
        // from the children, whose success was checked through their exit status.
        if (index < errors.size())
        {
            EXPECT_EQ(errors[index], 0u);
        }
        std::vector<std::byte> plaintext;
        EXPECT_TRUE(Unprotect(blobs[index], L"race", plaintext).succeeded);
        EXPECT_EQ(plaintext, Bytes("shared"));
    }
}

// ---- Choosing between the Secret Service and the file ------------------------------------

class SecretProtectionWithoutSessionBus : public SecretProtectionFileStore
{
protected:
    void SetUp() override
    {
        // The base version selects the file store alone, so the automatic selection has to be set
        // after it.
        SecretProtectionFileStore::SetUp();
        // A bus address where nothing listens: the Secret Service cannot answer.
        environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.Path() / "no-bus").string());
        environment.Unset("DISPLAY");
        KeyStore::SelectStoresForTesting(KeyStore::StoreSelection::Automatic);
    }
};

TEST_F(SecretProtectionWithoutSessionBus, TheKeyGoesToTheFile)
{
    const auto blob = ProtectOrFail("secret", L"purpose");
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), 64u);
    // The location record marks a key held by the Secret Service, so it must be absent when the
    // file holds the key.
    EXPECT_FALSE(std::filesystem::exists(KeyFolder() / "UserDataKey.v1.location"));
    std::vector<std::byte> plaintext;
    EXPECT_TRUE(Unprotect(blob, L"purpose", plaintext).succeeded);
}

TEST_F(SecretProtectionWithoutSessionBus, AKeyRecordedInTheSecretServiceIsNotReplaced)
{
    std::filesystem::create_directories(KeyFolder());
    std::filesystem::permissions(KeyFolder(), std::filesystem::perms::owner_all);
    // Plants the record that an earlier run with a working Secret Service would have left. The key
    // exists but cannot be reached now.
    std::ofstream(KeyFolder() / "UserDataKey.v1.location") << "secret-service\n";

    std::vector<std::byte> blob;
    // Falling back to a new key file would leave two keys in use and shut out blobs made under the
    // first, so the call has to fail until the service answers again.
    EXPECT_EQ(Protect(Bytes("secret"), L"purpose", blob).nativeError, Status(MasterKeyStatus::StoreUnavailable));
    std::vector<std::byte> plaintext;
    EXPECT_EQ(Unprotect(WellFormedForeignBlob(), L"purpose", plaintext).nativeError,
              Status(MasterKeyStatus::StoreUnavailable));
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

// ---- The Secret Service ------------------------------------------------------------------
//
// Each scenario runs in a child copy of this program under its own session bus and
// keyring daemon, so that nothing touches the user's keyring and no bus connection is
// shared between scenarios.

constexpr char kScenarioVariable[] = "ORVEX_C_SECRET_SERVICE_SCENARIO";
// Also written as a literal 77 in the script inside RunScenario, so both must change together. It
// means the environment could not be set up, which the parent reports as a skip and not as a
// failure.
constexpr int kServiceMissingExit = 77;

std::filesystem::path ScenarioKeyFolder()
{
    // Runs inside the child, where RunScenario has set the home and data variables, so the store's
    // answer lies under the scenario's own folder.
    return KeyStore::KeyFolder();
}

void RequireSecretService()
{
    SecureBytes key;
    bool available = false;
    bool found = false;
    // The result is ignored on purpose of this check: `available` alone tells whether the service
    // answered, and a missing key is normal at this point.
    KeyStore::SecretService::Read(key, available, found);
    if (!available)
    {
        std::fprintf(stderr, "The Secret Service did not answer on the test bus.\n");
        // Leaves at once, past googletest's own reporting, so that 77 becomes the exit status of
        // the process. The message is not lost, since stderr is unbuffered.
        std::_Exit(kServiceMissingExit);
    }
}

// With a working service the key itself goes there, and the folder holds just a one-line record of
// where it is. That record is what later stops a new key from being made when the service is down.
void ScenarioKeyLivesInTheSecretService()
{
    std::vector<std::byte> blob;
    ASSERT_TRUE(Protect(Bytes("secret"), L"purpose", blob).succeeded);
    EXPECT_FALSE(std::filesystem::exists(ScenarioKeyFolder() / "UserDataKey.v1"));
    EXPECT_EQ(ReadFile(ScenarioKeyFolder() / "UserDataKey.v1.location"), "secret-service\n");

    SecureBytes key;
    bool available = false;
    bool found = false;
    ASSERT_TRUE(KeyStore::SecretService::Read(key, available, found).succeeded);
    EXPECT_TRUE(found);
    EXPECT_EQ(key.size(), 64u);

    std::vector<std::byte> plaintext;
    ASSERT_TRUE(Unprotect(blob, L"purpose", plaintext).succeeded);
    EXPECT_EQ(plaintext, Bytes("secret"));
}

void ScenarioUnprotectCreatesNothing()
{
    std::vector<std::byte> plaintext;
    EXPECT_EQ(Unprotect(WellFormedForeignBlob(), L"purpose", plaintext).nativeError, kMalformed);
    SecureBytes key;
    bool available = false;
    // Starts true, so the check passes only if Read really reports that no item exists.
    bool found = true;
    ASSERT_TRUE(KeyStore::SecretService::Read(key, available, found).succeeded);
    EXPECT_FALSE(found);
    EXPECT_FALSE(std::filesystem::exists(ScenarioKeyFolder() / "UserDataKey.v1"));
}

void ScenarioWrongSizedItemFailsEveryCall()
{
    bool available = false;
    // 32 bytes where 64 are expected, planted before the first Protect. It is the counterpart of
    // the short key file: neither call may accept the item, replace it or switch to a file.
    const std::vector<std::byte> shortKey(32, std::byte{0x11});
    ASSERT_TRUE(KeyStore::SecretService::Create(shortKey, available).succeeded);

    std::vector<std::byte> blob;
    EXPECT_EQ(Protect(Bytes("secret"), L"purpose", blob).nativeError, Status(MasterKeyStatus::StoredKeyInvalid));
    std::vector<std::byte> plaintext;
    EXPECT_EQ(Unprotect(WellFormedForeignBlob(), L"purpose", plaintext).nativeError,
              Status(MasterKeyStatus::StoredKeyInvalid));
    EXPECT_FALSE(std::filesystem::exists(ScenarioKeyFolder() / "UserDataKey.v1"));
}

void ScenarioExistingItemIsAdoptedNotReplaced()
{
    bool available = false;
    std::vector<std::byte> planted(64);
    for (std::size_t index = 0; index < planted.size(); ++index)
    {
        // Runs from 1 to 190 in steps of 3, so no value overflows a byte and no two are equal. A
        // shifted or cut copy would therefore not compare equal.
        planted[index] = static_cast<std::byte>(index * 3 + 1);
    }
    ASSERT_TRUE(KeyStore::SecretService::Create(planted, available).succeeded);

    std::vector<std::byte> blob;
    ASSERT_TRUE(Protect(Bytes("secret"), L"purpose", blob).succeeded);
    SecureBytes key;
    bool found = false;
    ASSERT_TRUE(KeyStore::SecretService::Read(key, available, found).succeeded);
    ASSERT_TRUE(found);
    // The form with four iterators also compares the lengths, so a shorter or longer key fails
    // instead of being read past its end.
    EXPECT_TRUE(std::equal(key.begin(), key.end(), planted.begin(), planted.end()));
    std::vector<std::byte> plaintext;
    EXPECT_TRUE(Unprotect(blob, L"purpose", plaintext).succeeded);
}

void ScenarioConcurrentFirstUseConverges()
{
    constexpr int kThreads = 6;
    std::vector<std::vector<std::byte>> blobs(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
    {
        // The result is not kept. A failed Protect leaves its blob empty or unusable, and the
        // Unprotect below then fails for it.
        threads.emplace_back([&, index] { Protect(Bytes("shared"), L"race", blobs[index]); });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    for (const auto& blob : blobs)
    {
        std::vector<std::byte> plaintext;
        EXPECT_TRUE(Unprotect(blob, L"race", plaintext).succeeded);
    }
}

// One entry of the table that parent and child share. The name selects the scenario through the
// environment variable and also becomes part of the visible test name, so it must be unique and
// made of characters googletest allows there.
struct Scenario
{
    const char* name;
    void (*run)();
};

// Found by googletest through argument-dependent lookup when it prints the parameter, so reports
// show the name instead of raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* stream)
{
    *stream << scenario.name;
}

constexpr Scenario kScenarios[] = {
    {"KeyLivesInTheSecretService", &ScenarioKeyLivesInTheSecretService},
    {"UnprotectCreatesNothing", &ScenarioUnprotectCreatesNothing},
    {"WrongSizedItemFailsEveryCall", &ScenarioWrongSizedItemFailsEveryCall},
    {"ExistingItemIsAdoptedNotReplaced", &ScenarioExistingItemIsAdoptedNotReplaced},
    {"ConcurrentFirstUseConverges", &ScenarioConcurrentFirstUseConverges},
};

// Wraps a plain function as a test that can be registered at run time, which the TEST macros do
// not offer. The service is checked first, so a scenario never reports a failure that merely comes
// from a missing daemon.
class ScenarioTest : public ::testing::Test
{
public:
    explicit ScenarioTest(void (*run)()) : run(run) {}
    void TestBody() override
    {
        RequireSecretService();
        run();
    }

private:
    void (*run)();
};

// Registered only inside the child, so the scenarios never run on their own.
const bool scenarioRegistered = []
{
    // Runs during static initialization, before main starts the tests, so googletest already knows
    // the test when it applies the child's filter. In the parent the variable is normally unset
    // and nothing is registered.
    const char* wanted = std::getenv(kScenarioVariable);
    if (wanted == nullptr)
    {
        return false;
    }
    for (const Scenario& scenario : kScenarios)
    {
        if (std::string_view(wanted) == scenario.name)
        {
            ::testing::RegisterTest("SecretServiceScenario", "Run", nullptr, nullptr, __FILE__, __LINE__,
                                    [run = scenario.run]() -> ::testing::Test* { return new ScenarioTest(run); });
            return true;
        }
    }
    return false;
}();

// Looks in three fixed folders and ignores PATH, returning the first executable match as a full
// path, as execve needs. An empty string means not found, which the test turns into a skip.
std::string FindProgram(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
    {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
        {
            return path;
        }
    }
    return {};
}

// Runs one scenario under `dbus-run-session` with a keyring daemon of its own;
// returns the child's exit status and its output.
int RunScenario(const char* name, const std::filesystem::path& root, std::string& output)
{
    // In the script $1 is this program, $2 the scenario name and $3 the root folder. The wait loop
    // gives up after about 200 tries of 0.05 s, roughly ten seconds. The final exec replaces the
    // shell, so the status of the test program is passed on unchanged.
    const std::string script = "mkdir -p \"$HOME\" \"$XDG_DATA_HOME\" || exit 1\n"
                               "printf 'orvex-test' | gnome-keyring-daemon --unlock --components=secrets "
                               ">\"$3/keyring.log\" 2>&1 || exit 77\n"
                               // The daemon registers on the bus after it has detached; asking for
                               // the service before then would have the bus start a second daemon
                               // without the unlocked keyring.
                               "i=0; until dbus-send --session --print-reply --dest=org.freedesktop.DBus "
                               "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                               "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do "
                               "i=$((i+1)); [ $i -gt 200 ] && exit 77; sleep 0.05; done\n"
                               "exec \"$1\" --gtest_filter=SecretServiceScenario.Run >\"$3/child.log\" 2>&1\n";
    // Resolved here in the parent, because the same link read by the shell would name the shell.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string timeoutProgram = FindProgram("timeout");
    const std::string rootText = root.string();
    // The outer program ends the whole run after 120 seconds, so a hanging daemon cannot block the
    // suite. The "sh" after the script fills $0, which makes the next argument $1.
    std::vector<std::string> arguments = {
        timeoutProgram, "120",   FindProgram("dbus-run-session"), "--", "/bin/sh", "-c", script, "sh", self,
        name,           rootText};

    std::vector<std::string> environmentText;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string_view text(*entry);
        // Drops whatever would lead the child to the user's session, keyring or folders. The home,
        // data, config and scenario variables are set again below. The runtime folder, display and
        // bus address are left out, and dbus-run-session supplies a bus address of its own.
        const bool replaced = text.starts_with("HOME=") || text.starts_with("XDG_DATA_HOME=") ||
                              text.starts_with("XDG_CONFIG_HOME=") || text.starts_with("XDG_RUNTIME_DIR=") ||
                              text.starts_with("DBUS_SESSION_BUS_ADDRESS=") || text.starts_with("DISPLAY=") ||
                              text.starts_with(kScenarioVariable);
        if (!replaced)
        {
            environmentText.emplace_back(text);
        }
    }
    environmentText.push_back("HOME=" + rootText + "/home");
    environmentText.push_back("XDG_DATA_HOME=" + rootText + "/data");
    environmentText.push_back("XDG_CONFIG_HOME=" + rootText + "/config");
    environmentText.push_back(std::string(kScenarioVariable) + "=" + name);

    // These arrays hold pointers into the strings above, so `arguments` and `environmentText` must
    // not change or go away before execve. Both arrays need the closing null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environmentText)
    {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
    {
        return -1;
    }
    if (pid == 0)
    {
        // The bus daemon's own messages go to a log instead of the test output.
        const int log = ::open((root / "bus.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // The copies made by dup2 do not inherit O_CLOEXEC, so they stay open across execve while
        // the original descriptor closes. If the log cannot be opened, the output simply goes
        // where the parent's does.
        if (log >= 0)
        {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait before the child has ended, so it is repeated for EINTR
    // alone.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    output = ReadFile(root / "bus.log") + ReadFile(root / "keyring.log") + ReadFile(root / "child.log");
    // Follows the shell's convention for a child ended by a signal: signal 9 gives 137. Neither
    // that nor the -1 of a failed fork can be mistaken for success or for the skip status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SecretProtectionSecretService : public ::testing::TestWithParam<Scenario>
{
};

// Missing tools and a daemon that does not start both lead to a skip, so machines without a
// keyring still pass. Other nonzero statuses fail the test and print the collected logs, since the
// child's own assertions appear only there.
TEST_P(SecretProtectionSecretService, Scenario)
{
    if (FindProgram("dbus-run-session").empty() || FindProgram("gnome-keyring-daemon").empty() ||
        FindProgram("timeout").empty())
    {
        GTEST_SKIP() << "dbus-run-session, gnome-keyring-daemon or timeout is not installed.";
    }
    // A fresh folder for each scenario, so no key, record or log carries over from one to the
    // next.
    TemporaryFolder root;
    std::string output;
    const int status = RunScenario(GetParam().name, root.Path(), output);
    if (status == kServiceMissingExit)
    {
        GTEST_SKIP() << "The Secret Service daemon could not start on a private session bus:\n" << output;
    }
    EXPECT_EQ(status, 0) << output;
}

// The prefix is left empty and the generator supplies the scenario name, giving names such as
// SecretProtectionSecretService.Scenario/UnprotectCreatesNothing.
INSTANTIATE_TEST_SUITE_P(, SecretProtectionSecretService, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
