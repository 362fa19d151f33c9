#include "runtime/core/persistence/FaceAnalysisAssets.h"

#include "foundation/text/TextEncoding.h"
#include "tests/core/face_analysis_samples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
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

std::uint32_t U32At(const std::vector<std::byte>& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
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
    EXPECT_EQ(EncodeAnalysis(DecodeAnalysis(bytes)), bytes);

    EXPECT_EQ(std::memcmp(bytes.data(), "ORVXFAF1", 8), 0);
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
    EXPECT_EQ(bytes.size(), 56 + 2 * 45 + pathBytes + 2 * 584 + 3 * 28 + 3 * 24);
    // The first asset's path length, then its digest bytes in digest order.
    EXPECT_EQ(U32At(bytes, 24), 26U);
    EXPECT_EQ(bytes[24 + 4 + 26], std::byte{1});
    EXPECT_EQ(bytes[24 + 4 + 26 + 15], std::byte{1});

    const std::vector<std::byte> digest = Digest(std::span(bytes).first(bytes.size() - 32));
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), bytes.end() - 32));
    const std::wstring id = AnalysisAssetId(bytes);
    EXPECT_TRUE(IsAnalysisAssetId(id));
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
    const std::vector<std::byte> payload = Payload(good);
    const std::uint32_t firstPath = U32At(good, 24);
    const std::size_t firstStill = 24 + 4 + firstPath + 16 + 8 + 8 + 4 + 4;
    ASSERT_EQ(good[firstStill], std::byte{0});

    struct Case
    {
        const char* name;
        std::function<std::vector<std::byte>()> make;
    };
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
    const std::size_t person = 24 + 4 + U32At(payload, 24) + 41;
    PutU32(payload, person, 0x40000000U); // embedding[0] = 2.0
    EXPECT_EQ(DecodeFailure(Reseal(payload)), kInvalid);

    Analysis empty = analysis;
    empty.assets.clear();
    EXPECT_EQ(EncodeFailure(empty), kInvalid);

    Analysis surrogate = analysis;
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

} // namespace
