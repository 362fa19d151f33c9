/*
 * Derives the scenes needed to compose a source group on its own canvas, to edit that canvas, and
 * to put one item in the spotlight. Group scenes are built as copies, so the render state they
 * come from stays unchanged, while the two spotlight functions modify the scene they are given.
 * PrepareSpotlightScene has to run before ApplySpotlightFraming, which hides whatever the first
 * has not marked.
 */
#include "SourceGroupScenes.h"

#include "DisplayFeedResolution.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace Orvex::Native::Graphics::Composition
{

namespace
{

constexpr double kMaxGroupExtent = 16384.0;
constexpr std::int32_t kSourceTypeGroup = 15;
constexpr std::int32_t kSourceTypeVirtualSet = 85;
constexpr std::int32_t kSourceTypeMultilayer = 86;

// A group canvas side: rounded up, at least 1. Composed textures stay within 16384 a
// side, so a larger (or non-finite) size is refused rather than allocated.
std::uint32_t GroupExtent(double size)
{
    // The rounded size is tested, so 16383.5 passes as 16384 and 16384.5 is refused. Zero and
    // negative sizes become 1, and 1920.2 becomes 1921.
    if (!std::isfinite(size) || std::ceil(size) > kMaxGroupExtent)
    {
        throw GraphicsException("The source group exceeds the supported composition extent.");
    }
    return static_cast<std::uint32_t>(std::max(std::ceil(size), 1.0));
}

bool IsSourceGroupType(std::int32_t type) noexcept
{
    return type == kSourceTypeGroup || type == kSourceTypeVirtualSet || type == kSourceTypeMultilayer;
}

} // namespace

// Takes only the direct children of the group item; items inside a nested group name that group as
// their parent and are left out.
SceneRenderScene BuildSourceGroupScene(const SceneRenderScene& scene, const SceneRenderItem& groupItem)
{
    const std::uint32_t width = GroupExtent(groupItem.referenceWidth);
    const std::uint32_t height = GroupExtent(groupItem.referenceHeight);
    SceneRenderScene group;
    // The control character separates the parts, and including the scene id keeps equal item ids
    // from two scenes apart.
    group.id = scene.id + L"\x1Fgroup\x1F" + groupItem.id;
    group.layoutId = scene.layoutId;
    group.colorProfile = scene.colorProfile;
    group.width = width;
    group.height = height;
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.parentGroupItemId != groupItem.id)
        {
            continue;
        }
        SceneRenderItem& child = group.items.emplace_back(item);
        // The group item is not part of the new scene, so the children become top-level items
        // here.
        child.parentGroupItemId.clear();
        child.editSelected = false;
        child.editSelectionContext = false;
    }
    // Refreshes each child's cached reference placement from the live item. The search covers the
    // whole holding scene because the referenced item may lie outside the group; if it is gone,
    // the cached values stay.
    for (SceneRenderItem& child : group.items)
    {
        if (!child.referencePlacement.has_value())
        {
            continue;
        }
        SceneRenderItemReferencePlacement& cached = *child.referencePlacement;
        const auto reference = std::find_if(scene.items.begin(), scene.items.end(),
                                            [&cached](const SceneRenderItem& item) { return item.id == cached.itemId; });
        if (reference == scene.items.end())
        {
            continue;
        }
        cached.x = reference->x;
        cached.y = reference->y;
        cached.horizontalScale = reference->horizontalScale;
        cached.verticalScale = reference->verticalScale;
        cached.rotationDegrees = reference->rotationDegrees;
        cached.cropLeft = reference->cropLeft;
        cached.cropTop = reference->cropTop;
        cached.cropRight = reference->cropRight;
        cached.cropBottom = reference->cropBottom;
        // Bounds type 0 is passed on as zero bounds, whatever sizes the item still stores.
        cached.boundsWidth = reference->boundsType == 0 ? 0.0 : reference->boundsWidth;
        cached.boundsHeight = reference->boundsType == 0 ? 0.0 : reference->boundsHeight;
    }
    return group;
}

// A displayed scene takes precedence. If it is unset or not found in the layout, the group is
// built from the item that references it, which must match by both item id and source id. Throws
// when neither way succeeds.
SceneRenderScene SourceGroupScene(const SceneRenderState& state, const SceneRenderSource& groupSource,
                                  const std::wstring& layoutId)
{
    if (!groupSource.displayedSceneId.empty())
    {
        if (const SceneRenderScene* shown = FindScene(state, layoutId, groupSource.displayedSceneId))
        {
            return *shown;
        }
    }
    if (const SceneRenderScene* holder = FindScene(state, layoutId, groupSource.referenceSceneId))
    {
        for (const SceneRenderItem& item : holder->items)
        {
            if (item.id == groupSource.referenceItemId && item.sourceId == groupSource.id)
            {
                return BuildSourceGroupScene(*holder, item);
            }
        }
    }
    throw GraphicsException("The source group is not available in the requested layout.");
}

// Empty when the source has no edit target or is not a group type. A group with a target whose
// scene cannot be resolved throws instead, through SourceGroupScene.
std::optional<SceneRenderScene> SourceCanvasEditScene(const SceneRenderState& state, const std::wstring& sourceId,
                                                      const std::wstring& layoutId)
{
    if (sourceId.empty())
    {
        return std::nullopt;
    }
    const auto edit = state.canvasEditTargets.find(sourceId);
    if (edit == state.canvasEditTargets.end())
    {
        return std::nullopt;
    }
    const auto source = std::find_if(state.sources.begin(), state.sources.end(),
                                     [&sourceId](const SceneRenderSource& candidate) { return candidate.id == sourceId; });
    if (source == state.sources.end() || !IsSourceGroupType(source->sourceType))
    {
        return std::nullopt;
    }
    const SceneRenderState::SourceCanvasEditTarget& target = edit->second;
    SceneRenderScene scene = SourceGroupScene(state, *source, layoutId);
    scene.editItemId = target.item.id;
    auto item = std::find_if(scene.items.begin(), scene.items.end(),
                             [&target](const SceneRenderItem& candidate) { return candidate.id == target.item.id; });
    // An edited item the scene lacks is appended to the copy. The iterator is taken again because
    // push_back can invalidate the old one.
    if (item == scene.items.end())
    {
        scene.items.push_back(target.item);
        item = scene.items.end() - 1;
    }
    if (target.active)
    {
        // Moves the item to its anchor point, half the bounds times the anchor, turned by the
        // item's rotation. With bounds 200 wide, anchorX 1, anchorY 0 and 90 degrees, the offset
        // (100, 0) becomes (0, 100). This needs the old bounds and angle, so it comes before they
        // are changed below.
        const double offsetX = target.anchorX * item->boundsWidth / 2.0;
        const double offsetY = -target.anchorY * item->boundsHeight / 2.0;
        const double angle = item->rotationDegrees * std::numbers::pi / 180.0;
        item->x += offsetX * std::cos(angle) - offsetY * std::sin(angle);
        item->y += offsetX * std::sin(angle) + offsetY * std::cos(angle);
        item->boundsWidth *= target.boundsScaleX;
        item->boundsHeight *= target.boundsScaleY;
        item->rotationDegrees -= target.rotationDelta;
    }
    // The edited item must be reachable on the canvas even if it is stored as locked, hidden or
    // inside a group.
    item->locked = false;
    item->editSelected = true;
    item->visible = true;
    item->parentGroupItemId.clear();
    return scene;
}

// Spreads the spotlight mark in two passes: down from each seed to everything nested in it, then
// up from marked items to the groups that hold them. The seeds are the spotlight item and the
// items already marked.
void PrepareSpotlightScene(SceneRenderScene& scene)
{
    if (scene.spotlightItemId.empty())
    {
        return;
    }
    // The keys are views into the items' own ids, so no item may be added, moved or renamed while
    // the map and the seeds are in use.
    std::unordered_map<std::wstring_view, SceneRenderItem*> itemsById;
    itemsById.reserve(scene.items.size());
    std::unordered_set<std::wstring_view> seeds{scene.spotlightItemId};
    for (SceneRenderItem& item : scene.items)
    {
        itemsById.emplace(item.id, &item);
        if (item.spotlighted)
        {
            seeds.insert(item.id);
        }
    }
    // Caps each walk up the parents, so a parent cycle cannot loop forever.
    const std::size_t steps = scene.items.size();
    for (SceneRenderItem& item : scene.items)
    {
        const SceneRenderItem* current = &item;
        for (std::size_t step = 0; current != nullptr && step <= steps; ++step)
        {
            if (seeds.contains(current->id))
            {
                item.spotlighted = true;
                break;
            }
            if (current->parentGroupItemId.empty())
            {
                break;
            }
            const auto parent = itemsById.find(current->parentGroupItemId);
            current = parent == itemsById.end() ? nullptr : parent->second;
        }
    }
    // Without this pass the framing would hide a group that contains a marked item. The spotlight
    // item's own parents are not marked on its account, since framing lifts it out of its group.
    for (SceneRenderItem& item : scene.items)
    {
        if (!item.spotlighted || item.id == scene.spotlightItemId)
        {
            continue;
        }
        std::wstring_view parentId = item.parentGroupItemId;
        for (std::size_t step = 0; !parentId.empty() && parentId != scene.spotlightItemId && step < steps; ++step)
        {
            const auto parent = itemsById.find(parentId);
            if (parent == itemsById.end())
            {
                break;
            }
            parent->second->spotlighted = true;
            parentId = parent->second->parentGroupItemId;
        }
    }
}

void ApplySpotlightFraming(SceneRenderScene& scene)
{
    if (scene.spotlightItemId.empty())
    {
        return;
    }
    const auto spotlight = std::find_if(scene.items.begin(), scene.items.end(),
                                        [&scene](const SceneRenderItem& item) { return item.id == scene.spotlightItemId; });
    // An unknown spotlight id leaves the scene as it was, with nothing hidden.
    if (spotlight == scene.items.end())
    {
        return;
    }
    // Without a parent the position below counts in scene coordinates, and the item joins the
    // top-level sort.
    spotlight->parentGroupItemId.clear();
    spotlight->x = scene.width / 2.0;
    spotlight->y = scene.height / 2.0;
    spotlight->rotationDegrees = 0.0;
    spotlight->alignment = 0;
    spotlight->boundsType = 7;
    spotlight->boundsAlignment = 0;
    spotlight->boundsWidth = scene.width;
    spotlight->boundsHeight = scene.height;
    spotlight->visible = true;
    spotlight->visibilityTransition = SceneRenderItem::VisibilityTransition{};
    scene.spotlightFramed = 1;

    for (SceneRenderItem& item : scene.items)
    {
        if (!item.spotlighted && item.id != scene.spotlightItemId)
        {
            item.visible = false;
        }
    }
    // Unmarked items rank lowest, then the spotlight item, then the other marked items. The id is
    // tested first because preparation marks the spotlight item as well.
    const auto rank = [&scene](const SceneRenderItem& item) {
        return item.id == scene.spotlightItemId ? 1 : item.spotlighted ? 2 : 0;
    };
    std::vector<SceneRenderItem*> topLevel;
    for (SceneRenderItem& item : scene.items)
    {
        if (item.parentGroupItemId.empty())
        {
            topLevel.push_back(&item);
        }
    }
    // Sorts pointers, so the items keep their places in the scene and only displayOrder changes.
    // Items of equal rank keep their usual render order.
    std::sort(topLevel.begin(), topLevel.end(), [&rank](const SceneRenderItem* a, const SceneRenderItem* b) {
        const int ra = rank(*a);
        const int rb = rank(*b);
        if (ra != rb)
        {
            return ra < rb;
        }
        return RenderItemComesBefore(*a, *b);
    });
    // Numbers run from 0 without gaps across the top level; items inside groups keep their own
    // order values.
    std::int64_t order = 0;
    for (SceneRenderItem* item : topLevel)
    {
        item->displayOrder = order++;
    }
}

} // namespace Orvex::Native::Graphics::Composition
