/*
 * Links the scene editor's selection to motion template items through the origin source id held in
 * their sources' settings. One function goes from an item id to its source and reads the two
 * hidden settings; the other runs it over the selected ids and compares origins. Both work only on
 * the snapshot and edit state passed in and keep nothing between calls.
 */
#include "runtime/core/scenes/DynamicTemplateSelection.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr wchar_t kOriginSourceKey[] = L"__orvexDynamicOriginSourceId";
constexpr wchar_t kTemplateInstanceKey[] = L"__orvexDynamicTemplateInstanceId";

bool IsMotionTemplate(const Core::SourceDefinitionRecord& source) noexcept
{
    return Core::IsSourceType(source.source_type_value, Core::SourceType::MotionTemplate);
}

} // namespace

bool ResolveDynamicMediaTemplateSyntheticItem(const Core::DomainSnapshot& snapshot, std::wstring_view itemId,
                                              std::wstring& originSourceId, std::wstring& templateInstanceId)
{
    originSourceId.clear();
    templateInstanceId.clear();
    const auto item = std::find_if(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                   [&](const Core::SceneItemRecord& candidate) { return candidate.id == itemId; });
    if (item == snapshot.scene_items.end())
    {
        return false;
    }
    const auto source =
        std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                     [&](const Core::SourceDefinitionRecord& candidate) { return candidate.id == item->source_id; });
    if (source == snapshot.source_definitions.end() || !IsMotionTemplate(*source))
    {
        return false;
    }
    // Both outputs are written before the verdict, so a source with an origin but no instance id
    // leaves the origin filled while the answer is false.
    originSourceId = Core::SourceSettingText(source->settings, kOriginSourceKey);
    templateInstanceId = Core::SourceSettingText(source->settings, kTemplateInstanceKey);
    return !originSourceId.empty() && !templateInstanceId.empty();
}

bool IsEditSelectedThroughTemplate(const Core::DomainSnapshot& snapshot, const Core::SceneEditSnapshot& edit,
                                   std::wstring_view layoutId, const Core::SceneItemRecord& item,
                                   const Core::SourceDefinitionRecord& source)
{
    if (!IsMotionTemplate(source) || edit.sceneId != item.scene_id || edit.layoutId != layoutId)
    {
        return false;
    }
    const std::wstring origin = Core::SourceSettingText(source.settings, kOriginSourceKey);
    std::wstring selectedOrigin;
    std::wstring selectedInstance;
    // An empty origin matches nothing, because the lookup succeeds only with a non-empty one. The
    // item's own id is not skipped, so selecting the item itself also counts when its source holds
    // both settings.
    return std::any_of(edit.selectedItemIds.begin(), edit.selectedItemIds.end(), [&](const std::wstring& selected) {
        return ResolveDynamicMediaTemplateSyntheticItem(snapshot, selected, selectedOrigin, selectedInstance) &&
               selectedOrigin == origin;
    });
}

} // namespace Orvex::Native::Runtime
