#pragma once

// The layered scene item a preset preview feed names. A preview id is
// "multilayer-preset-preview:" + item id, optionally followed by ":" + a zoom preset id.

#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core::VirtualSets
{

// The first top-level scene item with the id the preview id carries, when its source
// exists and is layered; null for any other id.
const SceneItemRecord* FindPresetPreviewItem(const DomainSnapshot& snapshot, std::wstring_view previewId);

} // namespace Orvex::Native::Core::VirtualSets
