#pragma once

// Where a guest's screen share is shown: the Dynamic Guest Screen item of a scene's item
// tree that takes it, and the normal-content form of that item, which shows alone among
// the top-level items of a normal content scene while the share is on air.

#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// The scene when it is the normal content master scene: managed by the system, named
// "content_master", showing one visible source at a time, in a collection of `domain`
// that uses the Normal workspace; null otherwise.
const SceneRecord* FindNormalContentScene(const DomainSnapshot& domain, std::wstring_view sceneId) noexcept;

// A top-level item of a normal content scene whose Dynamic Guest Screen source has the
// text setting "normal.assetRole" = "guest-screen".
bool IsNormalContentGuestScreenPlacement(const DomainSnapshot& domain, const SceneItemRecord& item);

// Shows the normal-content placement `item` alone: every other top-level item of its
// scene that no virtual set assigns is disabled (unless `item` itself is assigned), and
// `item` is enabled. Changes `domain`, a render copy, in place.
void ProjectNormalContentGuestScreenVisibility(DomainSnapshot& domain, SceneItemRecord& item);

// The Dynamic Guest Screen item of `sceneId`'s tree on `layoutId` that shows a share: an
// enabled one before a disabled one, then the shallower, then the first met. Null
// without one.
const SceneItemRecord* FindDynamicGuestScreenPlacement(const DomainSnapshot& domain, std::wstring_view layoutId,
                                                       std::wstring_view sceneId);

} // namespace Orvex::Native::Core
