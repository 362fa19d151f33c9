/*
 * Builds face analyses with known content and lets tests alter encoded bytes in a controlled way.
 * Payload cuts off the trailing digest, PutU32 overwrites a number in what is left, and Reseal
 * appends a new SHA-256 digest, so the changed bytes match their digest again.
 */
#pragma once

#include "foundation/security/CryptoPrimitives.h"
#include "runtime/core/faces/FaceAnalysis.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Valid face analyses and byte helpers shared by the asset format, asset store and
// archive tests.
namespace Orvex::Tests::FaceSamples
{

using Native::Core::Faces::Analysis;

// A valid analysis of `assets` files whose content depends on `seed`, so two seeds give
// two different encodings.
inline Analysis SampleAnalysis(std::uint32_t seed = 1, std::uint32_t assets = 2)
{
    using namespace Native::Core::Faces;
    Analysis analysis;
    for (std::uint32_t i = 0; i < assets; ++i)
    {
        Asset asset;
        // The path ends in an accented letter and an emoji. The emoji takes one or two wchar_t
        // depending on the platform, so both widths have to survive encoding.
        asset.path = L"/media/clip-" + std::to_wstring(seed) + L"-" + std::to_wstring(i) + L"-\u00e9\U0001F600.mp4";
        asset.contentDigest[0] = static_cast<std::uint8_t>(seed);
        // Differs between the two assets of the default sample and keeps the digest from being all
        // zero even with seed 0.
        asset.contentDigest[15] = static_cast<std::uint8_t>(i + 1);
        asset.fileSize = 1000U + seed;
        asset.lastWriteTime = -5 - static_cast<std::int64_t>(i);
        asset.width = 1920;
        asset.height = 1080 + i;
        asset.stillImage = (i % 2) == 1;
        analysis.assets.push_back(asset);
    }
    for (std::uint32_t p = 0; p < 2; ++p)
    {
        Person person;
        const float angle = 0.3F * static_cast<float>(seed + p);
        // Cosine and sine of one angle give a vector of length 1, which a valid person needs.
        // Person 0 uses places 0 and 2, person 1 uses 1 and 3.
        person.embedding[p] = std::cos(angle);
        person.embedding[p + 2] = std::sin(angle);
        // Persons and frames refer to asset 0, so `assets` must be at least 1.
        person.firstAssetIndex = 0;
        person.firstTime = 40 * p;
        person.box = {0.1F, 0.2F, 0.5F + 0.1F * static_cast<float>(p), 0.75F};
        for (std::size_t l = 0; l < person.landmarks.size(); ++l)
        {
            person.landmarks[l] = -2.5F + static_cast<float>(l);
        }
        person.confidence = 0.5F + 0.25F * static_cast<float>(p);
        analysis.persons.push_back(person);
    }
    // The last two numbers of a frame are its first observation and their count. The runs 0 to 1,
    // then 2, must join without a gap and use up the three observations below.
    analysis.frames = {{0, 0, 40, 0, 2}, {0, 40, 40, 2, 1}};
    if (assets > 1)
    {
        // Starts at 0 with the longest possible duration, so its end is exactly INT64_MAX. It
        // needs asset 1 and has no observations.
        analysis.frames.push_back({1, 0, INT64_MAX, 3, 0});
    }
    analysis.observations = {{0, {0.1F, 0.2F, 0.5F, 0.75F}, 0.5F},
                             {1, {0.0F, 0.0F, 1.0F, 1.0F}, 1.0F},
                             {1, {0.25F, 0.25F, 0.75F, 0.875F}, 0.125F}};
    return analysis;
}

inline std::vector<std::byte> Digest(std::span<const std::byte> bytes)
{
    std::vector<std::byte> digest;
    Platform::Security::Sha256(bytes, digest);
    return digest;
}

// Replaces the trailing digest of `encoded` by the digest of its (changed) payload.
inline std::vector<std::byte> Reseal(std::vector<std::byte> payload)
{
    // Expects bytes without a digest, as Payload returns them. An old digest left at the end would
    // be hashed as part of the payload.
    const std::vector<std::byte> digest = Digest(payload);
    payload.insert(payload.end(), digest.begin(), digest.end());
    return payload;
}

inline std::vector<std::byte> Payload(const std::vector<std::byte>& encoded)
{
    // Drops the 32 bytes of a SHA-256 digest, so `encoded` must be at least that long.
    return std::vector<std::byte>(encoded.begin(), encoded.end() - 32);
}

inline void PutU32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value)
{
    if (offset + 4 > bytes.size())
    {
        throw std::out_of_range("PutU32");
    }
    for (std::size_t i = 0; i < 4; ++i)
    {
        // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
        bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFFU);
    }
}

} // namespace Orvex::Tests::FaceSamples
