#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <string_view>

namespace Orvex::Native::Core
{

// Whether a caller that names `expectedCollectionId` may act on the saved transition:
// an empty expected id always may; otherwise that collection must be the active one
// and own an active saved transition with this id.
bool CanControlSavedSceneTransition(const DomainSnapshot& snapshot, std::wstring_view transitionId,
                                    std::wstring_view expectedCollectionId);

} // namespace Orvex::Native::Core
