#pragma once

// Lookups the edit operations share over one workspace snapshot.

#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Runtime
{

// The scene of the layout's collection whose id, else whose name, is `key`; null when
// there is none.
inline const Core::SceneRecord* FindSceneByIdOrNameInLayout(const Core::DomainSnapshot& snapshot,
                                                            const Core::LayoutRecord& layout,
                                                            std::wstring_view key) noexcept
{
    for (const bool byId : {true, false})
    {
        for (const Core::SceneRecord& scene : snapshot.scenes)
        {
            if (scene.collection_id == layout.collection_id && (byId ? scene.id : scene.name) == key)
            {
                return &scene;
            }
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Runtime
