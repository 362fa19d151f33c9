#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The shared rules about the image references of motion documents and sources: when a
// reference names an entry of the template package, where the bundled chat icons lie,
// which files outside its package a source depends on and how one is replaced, and
// how the frames of an image sequence are numbered and found.
namespace Orvex::Native::Motion::Sources
{

// Trimmed, backslashes turned into slashes, leading slashes removed.
std::wstring NormalizeAssetReference(std::wstring_view reference);

// At least 8 characters once normalized, no "..", and "assets/" as its first seven
// characters in any letter case.
bool IsPackageAssetReference(std::wstring_view reference);

// "<executable folder>/Resources/PlatformChat/<icon>" for YouTube, Twitch, Facebook
// and X (twitter); empty for other platforms or when the executable is unknown.
std::wstring PlatformChatIconPath(std::wstring_view platform);
std::wstring PlatformChatAvatarPlaceholderPath();

bool MotionTemplatePackageIsWidget(const MotionTemplatePackageRecord& package);
bool MotionTemplatePackageIsMotionGraphic(const MotionTemplatePackageRecord& package);

// One file outside its package that a motion source uses.
struct MotionSourceExternalAsset
{
    // The setting holding the reference ("infoTemplate.overrides." + the inner key for
    // sources that keep their overrides encoded).
    std::wstring SettingKey;
    // The reference exactly as stored.
    std::wstring Path;

    bool operator==(const MotionSourceExternalAsset&) const = default;
};

Core::CoreResult CollectMotionSourceExternalAssets(const Core::SourceDefinitionRecord& source,
                                                   std::vector<MotionSourceExternalAsset>& assets);

// Points the asset's setting at `replacement` (an existing regular file), or empties it
// for an empty replacement. The source changes only when every check passed.
Core::CoreResult PrepareMotionSourceAssetReplacement(Core::SourceDefinitionRecord& source, std::wstring_view settingKey,
                                                     const std::filesystem::path& replacement,
                                                     std::vector<Core::MissingSourceSettingChange>& changes);

// Frame k of a sequence named by its first frame; the reference itself for k = 0 or
// a name without trailing digits. Relative references come back with slashes.
std::wstring ImageSequenceFrameReference(std::wstring_view reference, std::uint32_t frameIndex);

// The file k frames after `path`; none for k > 0 when its stem ends in no digit.
std::optional<std::filesystem::path> MotionImageSequenceFramePath(const std::filesystem::path& path,
                                                                  std::uint32_t offset);

} // namespace Orvex::Native::Motion::Sources

namespace Orvex::Native::Motion
{

// The most frames a sequence has.
inline constexpr std::uint32_t kMotionImageSequenceLargestFrameCount = 10000;

// The frames from `first` on that exist as regular files, up to the first missing one.
std::vector<std::filesystem::path> DiscoverMotionImageSequenceFrames(const std::filesystem::path& first);

} // namespace Orvex::Native::Motion
