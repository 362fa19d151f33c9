#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string>

namespace Orvex::Native::Core
{

// Appends the scene's own exclusion row of one panel's list (the row that names no item
// scene), numbered after the collection's rows in that list.
void AppendOwnExclusionRow(DomainSnapshot& snapshot, SceneChannelPanelKind kind, const std::wstring& collectionId,
                           const std::wstring& sceneId);

// Adds the scene's own exclusion row of one panel's list unless it has one, or removes it.
void SetOwnExclusionRow(DomainSnapshot& snapshot, SceneChannelPanelKind kind, const std::wstring& collectionId,
                        const std::wstring& sceneId, bool excluded);

} // namespace Orvex::Native::Core
