#pragma once

#include "runtime/core/domain/SceneRecords.h"

namespace Orvex::Native::Core
{

// A built-in asset scene of the reduced level: a background or a fixed source.
inline bool IsAssetScene(const SceneRecord& scene) noexcept
{
    return scene.normal_background || !scene.fixed_source.empty();
}

// A scene the user made and sees: not managed by the system, not hidden, not a channel
// scene.
inline bool IsUserScene(const SceneRecord& scene) noexcept
{
    return !scene.managed_by_system && !scene.is_hidden && scene.scene_type != kSceneTypeManagedChannel;
}

// A user scene that is no asset scene: the scenes the reduced level's user switches.
inline bool IsPlainUserScene(const SceneRecord& scene) noexcept
{
    return IsUserScene(scene) && !IsAssetScene(scene);
}

} // namespace Orvex::Native::Core
