#pragma once

#include "runtime/core/faces/FaceAnalysis.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The binary form of one face analysis: the whole content of a ".mface" asset file,
// and the bytes the domain archive embeds for each face asset it carries.
//
// Little-endian, unpadded: the magic "ORVXFAF1", the four record counts (u32), the
// asset, person, frame and observation records in vector order, and the SHA-256 of
// every byte before it. Encoding is deterministic, so the digest at the end names the
// analysis: its lower-case hexadecimal form is the asset id.
namespace Orvex::Native::Core::Faces
{

inline constexpr std::size_t kEncodedAnalysisMinBytes = 56;
inline constexpr std::size_t kEncodedAnalysisMaxBytes = 201326592;
inline constexpr std::size_t kAnalysisDigestBytes = 32;
inline constexpr std::size_t kAnalysisAssetIdLength = 64;

// Validates the analysis, then encodes it. Throws std::invalid_argument: with the
// validation message for a content rule, otherwise with "Saved face analysis could not
// be read. Scan the media again." (a path that is not Unicode, the size ceiling).
std::vector<std::byte> EncodeAnalysis(const Analysis& analysis);

// Accepts exactly what EncodeAnalysis writes: the digest must match, every count and
// length must fit the bytes (checked before anything is sized), no byte may follow
// the last record, and the result must validate. Throws std::invalid_argument.
Analysis DecodeAnalysis(std::span<const std::byte> bytes);

// The asset id of encoded bytes: the hexadecimal form of their last 32 bytes (empty
// for fewer bytes).
std::wstring AnalysisAssetId(std::span<const std::byte> encoded);

// True for exactly 64 characters of "0123456789abcdef".
bool IsAnalysisAssetId(std::wstring_view id) noexcept;

} // namespace Orvex::Native::Core::Faces
