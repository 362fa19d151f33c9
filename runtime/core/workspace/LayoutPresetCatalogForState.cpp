/*
 * Builds the list of layout preset options for a state by merging the built-in catalog with the
 * state's custom presets, and answers whether a scene belongs to a collection. The built-in part
 * is sorted once and copied on each call; custom presets are appended and the whole list sorted
 * again by the same rule.
 */
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Orders by kind, then name, then id. Two layout types compare as equal, so they keep their
// incoming order, which holds only as long as the callers use a stable sort.
bool OptionBefore(const LayoutPresetOptionRecord& left, const LayoutPresetOptionRecord& right)
{
    if (left.kind != right.kind)
    {
        return left.kind < right.kind;
    }
    if (left.kind == LayoutPresetOptionKind::LayoutType)
    {
        return false;
    }
    if (left.name != right.name)
    {
        return left.name < right.name;
    }
    return left.id < right.id;
}

const std::vector<LayoutPresetOptionRecord>& SortedBuiltInCatalog()
{
    // Built on the first call and then shared; callers that want to change the list must copy it.
    static const std::vector<LayoutPresetOptionRecord> catalog = []
    {
        std::vector<LayoutPresetOptionRecord> options = BuildLayoutPresetCatalog();
        std::stable_sort(options.begin(), options.end(), OptionBefore);
        return options;
    }();
    return catalog;
}

} // namespace

std::vector<LayoutPresetOptionRecord> BuildLayoutPresetCatalogForState(const DomainSnapshot& snapshot)
{
    std::vector<LayoutPresetOptionRecord> options = SortedBuiltInCatalog();
    if (snapshot.custom_layout_presets.empty())
    {
        return options;
    }
    options.reserve(options.size() + snapshot.custom_layout_presets.size());
    for (const CustomLayoutPresetRecord& preset : snapshot.custom_layout_presets)
    {
        LayoutPresetOptionRecord option;
        option.kind = static_cast<LayoutPresetOptionKind>(preset.kind);
        option.id = preset.id;
        option.name = preset.name;
        option.details = preset.details;
        option.layoutType = static_cast<LayoutType>(preset.layout_type);
        option.width = static_cast<std::uint32_t>(preset.width);
        option.height = static_cast<std::uint32_t>(preset.height);
        option.frameRate = static_cast<std::uint32_t>(preset.frame_rate);
        option.scope = PresetScopeKind::Any;
        option.outputKind = OutputProfileKind::Broadcast;
        options.push_back(std::move(option));
    }
    // The custom presets were appended in stored order, so the list needs sorting again. Custom
    // layout types end up after the built-in ones, because equal elements keep their order.
    std::stable_sort(options.begin(), options.end(), OptionBefore);
    return options;
}

bool IsSceneInCollection(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                         std::wstring_view collectionId) noexcept
{
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(),
                       [&](const SceneRecord& scene)
                       { return scene.id == sceneId && scene.collection_id == collectionId; });
}

} // namespace Orvex::Native::Core
