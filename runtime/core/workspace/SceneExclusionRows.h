#pragma once

#include "runtime/core/domain/ChannelRecords.h"

#include <string>
#include <vector>

namespace Orvex::Native::Core
{

// Appends the scene's own exclusion row of one panel list (the row that names no item
// scene), numbered after the collection's rows in that list.
void AppendOwnExclusionRow(std::vector<SceneChannelExcludedSceneRecord>& rows, const std::wstring& collectionId,
                           const std::wstring& sceneId);

// Adds or removes the scene's own exclusion row of one panel list.
void SetOwnExclusionRow(std::vector<SceneChannelExcludedSceneRecord>& rows, const std::wstring& collectionId,
                        const std::wstring& sceneId, bool excluded);

} // namespace Orvex::Native::Core
