#pragma once

// Which scene items the reduced level's asset editing works on. Pure functions of the
// workspace and the scene edit state.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/SceneEditSession.h"

#include <string>

namespace Orvex::Native::Core::NormalAssetEdit
{

// The scene with that id exists, is a background or one of the system's asset
// scenes, and belongs to a collection at the reduced functionality level.
bool IsAssetScene(const DomainSnapshot& domain, const std::wstring& sceneId);

// The item lies in the edited scene and is among the selected items.
bool IsSelected(const SceneEditSnapshot& edit, const SceneItemRecord& item);

// The item is selected in the asset-edit scene and the asset edit holds a state of it
// on the edited layout.
bool IsActiveCardEdit(const SceneEditSnapshot& edit, const SceneItemRecord& item);

} // namespace Orvex::Native::Core::NormalAssetEdit
