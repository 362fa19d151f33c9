#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The result of a face scan of one source's media: the files scanned, the distinct
// persons met (each with its recognition embedding), the sampled frames and where
// each person's face was in each of them. A stored analysis is validated whenever it
// is read back; one that fails is never repaired, the user scans again.
namespace Orvex::Native::Core::Faces
{

inline constexpr std::size_t kEmbeddingLength = 128;
inline constexpr std::size_t kMaxAssets = 4096;
inline constexpr std::size_t kMaxPersons = 512;
inline constexpr std::size_t kMaxFrames = 1000000;
inline constexpr std::size_t kMaxObservations = 4000000;
inline constexpr std::uint32_t kMaxObservationsPerFrame = 32;
inline constexpr std::size_t kMaxAssetPathLength = 32768;
inline constexpr std::uint32_t kMaxAssetEdge = 65536;

using Embedding = std::array<float, kEmbeddingLength>;

// Left, top, right, bottom as fractions of the frame.
struct FaceBox
{
    float left = 0.0F;
    float top = 0.0F;
    float right = 0.0F;
    float bottom = 0.0F;

    bool operator==(const FaceBox&) const = default;
};

struct Asset
{
    // Absolute and lexically normalised.
    std::wstring path;
    // The first 16 bytes of the file's SHA-256.
    std::array<std::uint8_t, 16> contentDigest{};
    std::uint64_t fileSize = 0;
    std::int64_t lastWriteTime = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool stillImage = false;

    bool operator==(const Asset&) const = default;
};

struct Person
{
    // Unit length.
    Embedding embedding{};
    std::uint32_t firstAssetIndex = 0;
    std::int64_t firstTime = 0;
    FaceBox box;
    std::array<float, 10> landmarks{};
    float confidence = 0.0F;

    bool operator==(const Person&) const = default;
};

struct Frame
{
    std::uint32_t assetIndex = 0;
    std::int64_t start = 0;
    std::int64_t duration = 0;
    std::uint32_t firstObservation = 0;
    std::uint32_t observationCount = 0;

    bool operator==(const Frame&) const = default;
};

struct Observation
{
    std::uint32_t personIndex = 0;
    FaceBox box;
    float confidence = 0.0F;

    bool operator==(const Observation&) const = default;
};

struct Analysis
{
    std::vector<Asset> assets;
    // In the order first met; the index is the person's identity.
    std::vector<Person> persons;
    // Grouped by asset in asset order, in time order within an asset.
    std::vector<Frame> frames;
    // Each frame owns a contiguous run, the runs in frame order.
    std::vector<Observation> observations;

    bool operator==(const Analysis&) const = default;
};

// The media files a scan of the source covers, with only path and still-image flag
// set. Throws std::invalid_argument with the user's message.
std::vector<Asset> SourceAssets(const DomainSnapshot& snapshot, std::wstring_view sourceId);

// The person `embedding` belongs to, never one in `excluded`; an unclear match adds a
// new person. Throws std::invalid_argument for a bad embedding or threshold and
// std::runtime_error when the person limit is reached.
std::uint32_t MatchPerson(Analysis& analysis, const Embedding& embedding, std::span<const std::uint32_t> excluded,
                          float threshold);

// Throws std::invalid_argument("Saved face analysis is invalid. Scan the media
// again.") at the first violation.
void ValidateAnalysis(const Analysis& analysis);

// The observations of the frame that covers `time` in the asset; empty when none.
std::span<const Observation> ObservationsAt(const Analysis& analysis, std::uint32_t assetIndex, std::int64_t time);

} // namespace Orvex::Native::Core::Faces
