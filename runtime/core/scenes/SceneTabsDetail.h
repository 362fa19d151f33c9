#pragma once

// Helpers shared by the scene tab operations; not for other callers.

#include "foundation/core/CoreResult.h"
#include "foundation/localization/LocalizationCatalog.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Core::SceneTabsDetail
{

inline constexpr std::wstring_view kAllTabPrefix = L"stab_all_";

// The id of the tab that stands for every scene of the collection.
inline std::wstring AllTabId(std::wstring_view collectionId)
{
    std::wstring id(kAllTabPrefix);
    id.append(collectionId);
    return id;
}

// Every scene tab failure is a broken rule (code 6) told by its key alone.
inline CoreResult Invalid(const wchar_t* key)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key);
}

} // namespace Orvex::Native::Core::SceneTabsDetail
