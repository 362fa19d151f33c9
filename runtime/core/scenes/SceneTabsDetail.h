#pragma once

// Helpers shared by the scene tab operations; not for other callers.

#include "foundation/core/CoreResult.h"
#include "foundation/localization/LocalizationCatalog.h"

#include "runtime/core/domain/SceneTabRecords.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The ordinary tab of the collection (shown only, when asked) with the smallest order,
// the smaller id on equal orders; none when it has no such tab.
std::optional<std::wstring> FirstTab(const std::vector<SceneTabRecord>& tabs, std::wstring_view collectionId,
                                     bool shownOnly);

// "#RRGGBB" gains an opaque alpha; the colour must then be "#AARRGGBB", and its digits
// are written in upper case. False (the text half rewritten) for any other colour.
bool NormalizeColor(std::wstring& color);

} // namespace Orvex::Native::Core::SceneTabsDetail
