/*
 * Tests the binary form of a face analysis and the files in which a session stores it. The format
 * tests encode a sample, read fixed offsets or change bytes, and compare failures with two
 * messages, one for unreadable data and one for broken content rules. The store tests go through a
 * PersistenceSession: storing yields an id made from the encoding's digest, and that id names the
 * file and is the key for loading. A load shares an object that is still in use, so tests that
 * mean to read the file close and reopen the session first.
 */
#include "runtime/core/persistence/FaceAnalysisAssets.h"
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/text/TextEncoding.h"
#include "tests/core/face_analysis_samples.h"
#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using namespace Orvex::Native::Core::Faces;
using namespace Orvex::Tests::FaceSamples;

constexpr const char* kUnreadable = "Saved face analysis could not be read. Scan the media again.";
constexpr const char* kInvalid = "Saved face analysis is invalid. Scan the media again.";

// Turns the exception into its message so that a test can compare text. When nothing is thrown it
// returns "decoded", which matches neither message and so fails the comparison. Other exception
// types pass through and fail the test by themselves.
std::string DecodeFailure(std::span<const std::byte> bytes)
{
    try
    {
        DecodeAnalysis(bytes);
    }
    catch (const std::invalid_argument& error)
    {
        return error.what();
    }
    return "decoded";
}

std::string EncodeFailure(const Analysis& analysis)
{
    try
    {
        EncodeAnalysis(analysis);
    }
    catch (const std::invalid_argument& error)
    {
        return error.what();
    }
    return "encoded";
}

// Reads four bytes as a little-endian number, whatever the host's byte order. The caller must make
// sure that offset + 3 lies inside the vector.
std::uint32_t U32At(const std::vector<std::byte>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // The decrement in the condition makes i run 3, 2, 1, 0, so the highest byte is shifted in
    // first: 01 02 00 00 gives 0x0201 = 513.
    for (std::size_t i = 4; i-- > 0;)
    {
        value = (value << 8U) | std::to_integer<std::uint32_t>(bytes[offset + i]);
    }
    return value;
}

TEST(FaceAnalysisFormat, RoundTripsDeterministicallyInTheDocumentedLayout)
{
    const Analysis analysis = SampleAnalysis();
    const std::vector<std::byte> bytes = EncodeAnalysis(analysis);
    EXPECT_EQ(DecodeAnalysis(bytes), analysis);
    // Encoding the decoded value again must give the same bytes, since the asset id comes from the
    // digest and equal analyses must share one id.
    EXPECT_EQ(EncodeAnalysis(DecodeAnalysis(bytes)), bytes);

    EXPECT_EQ(std::memcmp(bytes.data(), "ORVXFAF1", 8), 0);
    // The header takes 24 bytes: the 8-byte mark, then the counts of assets, persons, frames and
    // observations as four-byte numbers at 8, 12, 16 and 20.
    EXPECT_EQ(U32At(bytes, 8), 2U);
    EXPECT_EQ(U32At(bytes, 12), 2U);
    EXPECT_EQ(U32At(bytes, 16), 3U);
    EXPECT_EQ(U32At(bytes, 20), 3U);
    std::size_t pathBytes = 0;
    for (const Asset& asset : analysis.assets)
    {
        std::string utf8;
        ASSERT_TRUE(Text::TryWideToUtf8(asset.path, utf8));
        pathBytes += utf8.size();
    }
    // 56 is the 24-byte header plus the 32-byte digest at the end. An asset takes 45 bytes besides
    // its path: 4 for the path length, 16 for its digest, 8 + 8 + 4 + 4, and 1 for the still-image
    // flag. Persons, frames and observations have fixed sizes of 584, 28 and 24 bytes.
    EXPECT_EQ(bytes.size(), 56 + 2 * 45 + pathBytes + 2 * 584 + 3 * 28 + 3 * 24);
    // The first asset's path length, then its digest bytes in digest order.
    EXPECT_EQ(U32At(bytes, 24), 26U);
    EXPECT_EQ(bytes[24 + 4 + 26], std::byte{1});
    EXPECT_EQ(bytes[24 + 4 + 26 + 15], std::byte{1});

    const std::vector<std::byte> digest = Digest(std::span(bytes).first(bytes.size() - 32));
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), bytes.end() - 32));
    const std::wstring id = AnalysisAssetId(bytes);
    EXPECT_TRUE(IsAnalysisAssetId(id));
    // The id spells the digest with the high half of each byte first: a first byte of 0xA7 gives
    // "a7". The wstring(1, ...) makes the first digit a string, because adding two wide characters
    // would add their numbers.
    EXPECT_EQ(id.substr(0, 2), std::wstring(1, L"0123456789abcdef"[std::to_integer<int>(digest[0]) >> 4]) +
                                   L"0123456789abcdef"[std::to_integer<int>(digest[0]) & 15]);
    EXPECT_NE(AnalysisAssetId(EncodeAnalysis(SampleAnalysis(2))), id);
}

TEST(FaceAnalysisFormat, CarriesEveryValueUnchanged)
{
    Analysis analysis = SampleAnalysis(3, 1);
    analysis.assets[0].fileSize = std::numeric_limits<std::uint64_t>::max();
    analysis.assets[0].lastWriteTime = std::numeric_limits<std::int64_t>::min();
    analysis.assets[0].stillImage = true;
    analysis.frames = {{0, 0, std::numeric_limits<std::int64_t>::max(), 0, 0}};
    analysis.observations.clear();
    analysis.persons[1].landmarks[9] = -0.0F;
    analysis.persons[1].landmarks[0] = std::numeric_limits<float>::denorm_min();
    const Analysis decoded = DecodeAnalysis(EncodeAnalysis(analysis));
    EXPECT_EQ(decoded, analysis);
    // -0.0F compares equal to 0.0F, so a lost sign needs a check of its own.
    EXPECT_TRUE(std::signbit(decoded.persons[1].landmarks[9]));

    Analysis noFrames = SampleAnalysis(4, 1);
    noFrames.persons.clear();
    noFrames.frames.clear();
    noFrames.observations.clear();
    const std::vector<std::byte> small = EncodeAnalysis(noFrames);
    EXPECT_EQ(DecodeAnalysis(small), noFrames);
}

TEST(FaceAnalysisFormat, AnyChangedByteBreaksTheDigest)
{
    const std::vector<std::byte> bytes = EncodeAnalysis(SampleAnalysis(5, 1));
    // The loop covers the closing 32 digest bytes too, so damage to the digest itself is refused
    // like damage to the data.
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        std::vector<std::byte> changed = bytes;
        changed[i] ^= std::byte{0x01};
        EXPECT_EQ(DecodeFailure(changed), kUnreadable) << "byte " << i;
    }
}

TEST(FaceAnalysisFormat, RefusesWhatTheEncoderNeverWrites)
{
    const std::vector<std::byte> good = EncodeAnalysis(SampleAnalysis(6, 2));
    // Payload drops the digest and Reseal adds a fresh one, so a changed payload gets past the
    // digest check and the decoder's other checks must refuse it.
    const std::vector<std::byte> payload = Payload(good);
    const std::uint32_t firstPath = U32At(good, 24);
    // Steps over the header, the path length and the path, then the 16-byte digest and the 8 + 8 +
    // 4 + 4 bytes that come before the still-image byte. The assertion below stops the test if the
    // offset no longer meets a 0.
    const std::size_t firstStill = 24 + 4 + firstPath + 16 + 8 + 8 + 4 + 4;
    ASSERT_EQ(good[firstStill], std::byte{0});

    struct Case
    {
        const char* name;
        std::function<std::vector<std::byte>()> make;
    };
    // 55 bytes is one below the smallest size, 24 + 32 = 56. The second case has exactly that
    // size, but its last 32 bytes are asset data where the digest should stand.
    const std::vector<Case> cases = {
        {"55 bytes", [] { return std::vector<std::byte>(55); }},
        {"the header alone without a digest", [&] { return std::vector<std::byte>(good.begin(), good.begin() + 56); }},
        {"one byte after the last record",
         [&] {
             std::vector<std::byte> longer = payload;
             longer.push_back(std::byte{0});
             return Reseal(longer);
         }},
        {"one byte missing from the last record",
         [&] { return Reseal(std::vector<std::byte>(payload.begin(), payload.end() - 1)); }},
        {"wrong magic",
         [&] {
             std::vector<std::byte> changed = payload;
             changed[7] = std::byte{'2'};
             return Reseal(changed);
         }},
        {"asset count 0",
         [&] {
             std::vector<std::byte> changed = payload;
             PutU32(changed, 8, 0);
             return Reseal(changed);
         }},
        {"asset count 4097",
         [&] {
             std::vector<std::byte> changed = payload;
             PutU32(changed, 8, 4097);
             return Reseal(changed);
         }},
        {"513 persons",
         [&] {
             std::vector<std::byte> changed = payload;
             PutU32(changed, 12, 513);
             return Reseal(changed);
         }},
        {"more frames than the bytes hold",
         [&] {
             std::vector<std::byte> changed = payload;
             // A million frames at 28 bytes each would need 28,000,000 bytes, so the count has to
             // be compared with the bytes that are present.
             PutU32(changed, 16, 1000000);
             return Reseal(changed);
         }},
        {"1,000,001 frames",
         [&] {
             std::vector<std::byte> changed = payload;
             PutU32(changed, 16, 1000001);
             return Reseal(changed);
         }},
        {"4,000,001 observations",
         [&] {
             std::vector<std::byte> changed = payload;
             PutU32(changed, 20, 4000001);
             return Reseal(changed);
         }},
        {"still-image byte 2",
         [&] {
             std::vector<std::byte> changed = payload;
             changed[firstStill] = std::byte{2};
             return Reseal(changed);
         }},
        {"path length beyond the payload",
         [&] {
             std::vector<std::byte> changed = payload;
             PutU32(changed, 24, static_cast<std::uint32_t>(payload.size()));
             return Reseal(changed);
         }},
        {"path holding U+0000",
         [&] {
             std::vector<std::byte> changed = payload;
             changed[24 + 4 + 3] = std::byte{0};
             return Reseal(changed);
         }},
        {"path that is not UTF-8",
         [&] {
             std::vector<std::byte> changed = payload;
             // 0xC0 occurs nowhere in valid UTF-8, so putting it in place of the fourth path byte
             // breaks the path whatever follows.
             changed[24 + 4 + 3] = std::byte{0xC0};
             return Reseal(changed);
         }},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DecodeFailure(c.make()), kUnreadable) << c.name;
    }
}

TEST(FaceAnalysisFormat, RefusesAByteStringAboveTheCeiling)
{
    std::vector<std::byte> huge(kEncodedAnalysisMaxBytes + 1);
    EXPECT_EQ(DecodeFailure(huge), kUnreadable);
}

TEST(FaceAnalysisFormat, ContentRulesUseTheValidationMessage)
{
    // Sealed correctly but with a person whose embedding is not of unit length.
    const Analysis analysis = SampleAnalysis(7, 1);
    std::vector<std::byte> payload = Payload(EncodeAnalysis(analysis));
    // The first person follows the single asset: header, path length, path and the 41 bytes after
    // it (16 + 8 + 8 + 4 + 4 + 1). With a second asset this offset would fall into that asset's
    // record.
    const std::size_t person = 24 + 4 + U32At(payload, 24) + 41;
    PutU32(payload, person, 0x40000000U); // embedding[0] = 2.0
    EXPECT_EQ(DecodeFailure(Reseal(payload)), kInvalid);

    Analysis empty = analysis;
    empty.assets.clear();
    EXPECT_EQ(EncodeFailure(empty), kInvalid);

    Analysis surrogate = analysis;
    // A lone surrogate has no UTF-8 form, so the encoder gives the unreadable message instead of
    // the validation one. The full stop also ends the hex escape, which would otherwise take in
    // any hex digits after it.
    surrogate.assets[0].path = L"/media/\xD800.mp4";
    EXPECT_EQ(EncodeFailure(surrogate), kUnreadable);
}

TEST(FaceAnalysisFormat, AssetIdsAreSixtyFourLowerCaseHexDigits)
{
    const std::wstring id(64, L'a');
    EXPECT_TRUE(IsAnalysisAssetId(id));
    EXPECT_TRUE(IsAnalysisAssetId(L"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(IsAnalysisAssetId(id.substr(1)));
    EXPECT_FALSE(IsAnalysisAssetId(id + L"a"));
    EXPECT_FALSE(IsAnalysisAssetId(std::wstring(63, L'a') + L"A"));
    EXPECT_FALSE(IsAnalysisAssetId(std::wstring(63, L'a') + L"g"));
    EXPECT_EQ(AnalysisAssetId(std::vector<std::byte>(31)), L"");
}

// Gives each store test an open session in its own folder, with helpers that look at the asset
// files directly instead of through the session. The session is declared after the folder, so it
// is destroyed first.
class FaceAssetStoreTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(session.Open(folder.Path() / "studio.db").Succeeded()); }

    std::filesystem::path AssetFolder() const { return folder.Path() / "assets" / "face-analysis"; }
    std::filesystem::path AssetPath(const std::wstring& id) const
    {
        return AssetFolder() / (std::string(id.begin(), id.end()) + ".mface");
    }
    std::set<std::string> FileNames() const
    {
        std::set<std::string> names;
        // The folder may not exist yet, and directory_iterator would throw. Subfolders are listed
        // as well as files, which the tests below count on.
        if (std::filesystem::exists(AssetFolder()))
        {
            for (const auto& entry : std::filesystem::directory_iterator(AssetFolder()))
            {
                names.insert(entry.path().filename().string());
            }
        }
        return names;
    }
    std::wstring Store(const std::shared_ptr<const Analysis>& analysis)
    {
        std::wstring id;
        const CoreResult stored = session.StoreFaceAnalysisAsset(analysis, id);
        // ASSERT macros return without a value and so only work in void functions; here a failed
        // store is reported and the id is returned regardless.
        EXPECT_TRUE(stored.Succeeded()) << std::string(stored.messageKey.begin(), stored.messageKey.end());
        return id;
    }

    Orvex::Tests::TemporaryFolder folder;
    PersistenceSession session;
};

std::shared_ptr<const Analysis> Shared(std::uint32_t seed)
{
    return std::make_shared<const Analysis>(SampleAnalysis(seed));
}

TEST_F(FaceAssetStoreTest, StoresUnderTheDigestAndLoadsBackEqual)
{
    const auto analysis = Shared(1);
    const std::wstring id = Store(analysis);
    EXPECT_EQ(id, AnalysisAssetId(EncodeAnalysis(*analysis)));
    // Storing it again, even as another object, gives the same id and the one file.
    EXPECT_EQ(Store(Shared(1)), id);
    EXPECT_EQ(FileNames(), (std::set<std::string>{std::string(id.begin(), id.end()) + ".mface"}));
    const std::vector<char> bytes = Orvex::Tests::Persistence::ReadBytes(AssetPath(id));
    const std::vector<std::byte> expected = EncodeAnalysis(*analysis);
    // Equal sizes must be certain before memcmp reads that many bytes from both buffers.
    ASSERT_EQ(bytes.size(), expected.size());
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);

    // A fresh session has no cache: the analysis comes from the file.
    session.Close();
    ASSERT_TRUE(session.Open(folder.Path() / "studio.db").Succeeded());
    std::shared_ptr<const Analysis> loaded;
    ASSERT_TRUE(session.LoadFaceAnalysisAsset(id, loaded).Succeeded());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(*loaded, *analysis);
    // A second load while the first is held shares the object.
    std::shared_ptr<const Analysis> again;
    ASSERT_TRUE(session.LoadFaceAnalysisAsset(id, again).Succeeded());
    EXPECT_EQ(again.get(), loaded.get());
}

TEST_F(FaceAssetStoreTest, AnAnalysisInUseIsSharedWithoutReadingTheFile)
{
    const auto analysis = Shared(2);
    const std::wstring id = Store(analysis);
    // With the file gone, a successful load can only come from the object that `analysis` still
    // holds.
    std::filesystem::remove(AssetPath(id));
    std::shared_ptr<const Analysis> loaded;
    ASSERT_TRUE(session.LoadFaceAnalysisAsset(id, loaded).Succeeded());
    EXPECT_EQ(loaded.get(), analysis.get());

    // Once every user lets go the file is needed again; Close forgets the cache too.
    loaded.reset();
    // `analysis` still keeps the object alive here, so the failed load shows that the reopened
    // session has forgotten it.
    session.Close();
    ASSERT_TRUE(session.Open(folder.Path() / "studio.db").Succeeded());
    const CoreResult missing = session.LoadFaceAnalysisAsset(id, loaded);
    EXPECT_EQ(missing.messageKey, L"native.ea91e19b5ef435fa");
    EXPECT_EQ(loaded, nullptr);
}

TEST_F(FaceAssetStoreTest, RefusesBadIdsAndFilesThatBreakTheirName)
{
    const std::wstring id = Store(Shared(3));
    const std::wstring other = Store(Shared(4));
    session.Close();
    ASSERT_TRUE(session.Open(folder.Path() / "studio.db").Succeeded());
    // The other asset's valid bytes under this asset's name.
    std::filesystem::copy_file(AssetPath(other), AssetPath(id), std::filesystem::copy_options::overwrite_existing);

    // Builds an id that is wrong only in its first character. A leading c becomes C, which a
    // case-insensitive file system would resolve to the real file; a leading digit has no upper
    // case, so 7 becomes A.
    std::wstring upper = other;
    upper[0] = L'A';
    if (other[0] >= L'a')
    {
        upper[0] = static_cast<wchar_t>(other[0] - L'a' + L'A');
    }
    for (const std::wstring& bad : {id, other.substr(1), other + L"0", upper, std::wstring()})
    {
        // Starts from a filled pointer to show that a refused load clears it.
        std::shared_ptr<const Analysis> loaded = Shared(9);
        const CoreResult result = session.LoadFaceAnalysisAsset(bad, loaded);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(result.messageKey, L"native.ea91e19b5ef435fa");
        EXPECT_EQ(result.message, L"Saved face analysis is unavailable. Scan the media again.");
        EXPECT_EQ(loaded, nullptr);
    }
    std::shared_ptr<const Analysis> loaded;
    EXPECT_TRUE(session.LoadFaceAnalysisAsset(other, loaded).Succeeded());

    // A file of the right name whose bytes were cut short.
    std::vector<char> bytes = Orvex::Tests::Persistence::ReadBytes(AssetPath(other));
    loaded.reset();
    session.Close();
    ASSERT_TRUE(session.Open(folder.Path() / "studio.db").Succeeded());
    // Removes the third byte of the asset count that starts at offset 8, which leaves the file one
    // byte short and shifts the rest.
    bytes.erase(bytes.begin() + 10);
    Orvex::Tests::Persistence::WriteBytes(AssetPath(other), bytes);
    EXPECT_TRUE(session.LoadFaceAnalysisAsset(other, loaded).Failed());
}

TEST_F(FaceAssetStoreTest, FailuresLeaveNoTemporaryFileAndNoId)
{
    std::wstring id = L"stale";
    EXPECT_EQ(session.StoreFaceAnalysisAsset(nullptr, id).messageKey, L"native.ea91e19b5ef435fa");
    EXPECT_EQ(id, L"");
    Analysis invalid = SampleAnalysis(5);
    invalid.assets.clear();
    EXPECT_EQ(session.StoreFaceAnalysisAsset(std::make_shared<const Analysis>(invalid), id).messageKey,
              L"native.ea91e19b5ef435fa");

    // A folder in place of the asset file makes the replace fail.
    const auto analysis = Shared(6);
    const std::wstring expected = AnalysisAssetId(EncodeAnalysis(*analysis));
    std::filesystem::create_directories(AssetPath(expected) / "inside");
    id = L"stale";
    const CoreResult failed = session.StoreFaceAnalysisAsset(analysis, id);
    EXPECT_EQ(failed.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(failed.messageKey, L"native.d25c4065b19ef1cb");
    EXPECT_EQ(id, L"");
    // The blocking folder is itself listed under the asset's name, so a leftover temporary file
    // would show up as a second entry.
    EXPECT_EQ(FileNames(), (std::set<std::string>{std::string(expected.begin(), expected.end()) + ".mface"}));
    // Nothing was cached: the store did not take the analysis in.
    std::shared_ptr<const Analysis> loaded;
    EXPECT_TRUE(session.LoadFaceAnalysisAsset(expected, loaded).Failed());

    session.Close();
    EXPECT_EQ(session.StoreFaceAnalysisAsset(analysis, id).messageKey, L"native.ea91e19b5ef435fa");
    EXPECT_EQ(session.LoadFaceAnalysisAsset(expected, loaded).messageKey, L"native.ea91e19b5ef435fa");
    EXPECT_EQ(session.RetainFaceAnalysisAssets({}).messageKey, L"native.ea91e19b5ef435fa");
}

TEST_F(FaceAssetStoreTest, RetainDeletesOnlyUnusedAssetFiles)
{
    EXPECT_TRUE(session.RetainFaceAnalysisAssets({}).Succeeded()); // the folder does not exist yet
    // Three assets with three fates: the first is let go at once but will be listed, the second is
    // not listed but held by inUse, and the third is neither.
    const std::wstring kept = Store(Shared(7));
    auto inUse = Shared(8);
    const std::wstring used = Store(inUse);
    const std::wstring unused = Store(Shared(10));
    auto file = [](const std::wstring& id) { return std::string(id.begin(), id.end()) + ".mface"; };
    std::string upper = file(unused);
    upper.replace(upper.size() - 6, 6, ".MFACE");
    for (const std::string& name : {upper, std::string("face_123.tmp"), std::string("notes.mface"),
                                    file(unused).substr(1)})
    {
        Orvex::Tests::Persistence::WriteBytes(AssetFolder() / name, {'x'});
    }
    std::filesystem::create_directories(AssetFolder() / file(std::wstring(64, L'e')));

    // Eight entries exist before the call and seven after it. Only file(unused) goes: it is a
    // regular file with a proper asset name that is neither listed nor held.
    ASSERT_TRUE(session.RetainFaceAnalysisAssets({kept}).Succeeded());
    const std::set<std::string> expected = {file(kept),
                                            file(used),
                                            upper,
                                            "face_123.tmp",
                                            "notes.mface",
                                            file(unused).substr(1),
                                            file(std::wstring(64, L'e'))};
    EXPECT_EQ(FileNames(), expected);

    // Released, the analysis is no longer protected.
    inUse.reset();
    ASSERT_TRUE(session.RetainFaceAnalysisAssets({}).Succeeded());
    EXPECT_FALSE(FileNames().contains(file(used)));
    EXPECT_FALSE(FileNames().contains(file(kept)));
}

} // namespace
