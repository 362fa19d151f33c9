#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

// The panel scene list of one side (overlay or underlay).
const std::vector<SceneChannelPanelSceneRecord>& PanelScenes(const DomainSnapshot& snapshot,
                                                             SceneChannelPanelKind kind) noexcept;

// Whether that side's panel of the collection lists the scene (exact ids).
bool PanelSceneExists(const DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId,
                      std::wstring_view sceneId) noexcept;

// Whether a channel of that side in the collection, other than the excluded one, has the
// channel letter (ignoring case).
bool OverlayChannelExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view channelId,
                          std::wstring_view excludedChannelEntityId) noexcept;
bool UnderlayChannelExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::wstring_view channelId,
                           std::wstring_view excludedChannelEntityId) noexcept;

// The panel scenes of one side and collection in display order (stable for equal orders).
std::vector<const SceneChannelPanelSceneRecord*>
OrderedPanelScenes(const DomainSnapshot& snapshot, SceneChannelPanelKind kind, std::wstring_view collectionId);

// The eight overlay target slots of the reduced level's collection, each a scene id or
// empty: the four overlay asset scenes (the only ones that can be named), the banner,
// chat and scroll asset scenes, and the video master. A later scene wins a slot.
inline constexpr std::size_t kNormalOverlayTargetCount = 8;
inline constexpr std::size_t kNamedNormalOverlayTargetCount = 4;
std::array<std::wstring, kNormalOverlayTargetCount> NormalOverlayTargets(const DomainSnapshot& snapshot,
                                                                         std::wstring_view collectionId);

} // namespace Orvex::Native::Core
