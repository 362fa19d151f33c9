#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// The scene items that stand for a scene in the overlay panel: for a reference scene
// (hidden, ordinary, naming a scene and an item) the item it references, otherwise the
// scene's own top-level items, in scene item order. Pointers into `snapshot`.
std::vector<const SceneItemRecord*> SceneChannelPanelSources(const DomainSnapshot& snapshot,
                                                             const std::wstring& sceneId);

} // namespace Orvex::Native::Core
