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

// The scene the reduced level presents for normal-asset editing: the program scene of
// the collection the edit state marks for normal editing, when that collection is
// active and at the reduced level and the scene's fixed source is a motion template
// with the asset role "banner" or "scroll". Null otherwise.
const SceneRecord* FindNormalScene(const DomainSnapshot& domain, const SceneEditSnapshot& edit);

// Shows the normal scene as it is edited on a throw-away copy of the workspace: without
// its overlay channel assignments and with the items of its fixed source enabled.
void ProjectNormalScene(DomainSnapshot& workspace, const SceneEditSnapshot& edit);

} // namespace Orvex::Native::Core::NormalAssetEdit
