/*
 * Turns a running scene edit into the geometry it would produce and packs that, with the selection
 * and editing flags, into a delta for the graphics session. BuildGraphicsSceneEditDelta gets its
 * items from BuildSceneEditGeometryPreview, which puts each edited item into its parent's terms,
 * projects all edits together and then adds the items that transform synchronisation would move.
 * Two predicates classify a running move or drag by whether it touches a dynamic camera grid or
 * previews source settings. The workspace is read only throughout; synchronisation runs on a
 * partial copy.
 */
#include "runtime/session/SceneEditRenderDelta.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTransformSync.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/session/SceneItemNaturalExtent.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace Orvex::Native::Runtime
{

namespace
{

// Both predicates and the sceneEditActive flag depend on this, so a move and a transform drag
// count alike there.
bool TransactionActive(const Core::SceneEditSnapshot& edit) noexcept
{
    return edit.moveActive || edit.transformDragActive;
}

// Describes the item as if the edit ended now: the transform, crop and bounds are the
// transaction's current ones, not those stored in the workspace.
Core::SceneItemLayoutStateRecord CurrentGeometry(const std::wstring& layoutId, const Core::SceneEditTransactionItem& item)
{
    Core::SceneItemLayoutStateRecord state;
    state.layout_id = layoutId;
    state.scene_item_id = item.itemId;
    state.alignment = static_cast<std::int32_t>(item.alignment);
    state.x = item.currentTransform.x;
    state.y = item.currentTransform.y;
    state.scale_x = item.currentTransform.scale_x;
    state.scale_y = item.currentTransform.scale_y;
    state.rotation_degrees = item.currentTransform.rotation_degrees;
    state.crop = item.currentCrop;
    state.bounds = item.currentBounds;
    return state;
}

// The pointer refers into the workspace's own vector and holds only while that vector is
// unchanged; null when no item has the id.
const Core::SceneItemRecord* FindItem(const Core::DomainSnapshot& workspace, const std::wstring& itemId)
{
    const auto found = std::find_if(workspace.scene_items.begin(), workspace.scene_items.end(),
                                    [&](const Core::SceneItemRecord& item) { return item.id == itemId; });
    return found == workspace.scene_items.end() ? nullptr : &*found;
}

// Null for an item that appears in the preview without being edited itself, such as one added by
// synchronisation.
const Core::SceneEditTransactionItem* FindTransactionItem(const Core::SceneEditSnapshot& edit, const std::wstring& itemId)
{
    const auto found = std::find_if(edit.transactionItems.begin(), edit.transactionItems.end(),
                                    [&](const Core::SceneEditTransactionItem& item) { return item.itemId == itemId; });
    return found == edit.transactionItems.end() ? nullptr : &*found;
}

// The items that scenes synchronising their transforms would move along with the
// previewed ones, appended with an unknown frame size.
void AppendSynchronisedPreviews(const Core::DomainSnapshot& workspace, const std::wstring& layoutId,
                                std::vector<Core::SourceGroups::GeometryPreview>& previews)
{
    // The synchronisation changes the snapshot it is given, so it works on a copy. Only scenes,
    // items and layout states are filled in; the copy's other tables stay at their defaults.
    Core::DomainSnapshot copy;
    copy.scenes = workspace.scenes;
    copy.scene_items = workspace.scene_items;
    copy.scene_item_layout_states = workspace.scene_item_layout_states;
    for (const Core::SourceGroups::GeometryPreview& preview : previews)
    {
        // The previewed geometry must be in the copy before synchronising, or there would be no
        // change to carry over. Layout and item must both match, since an item can have a state in
        // more than one layout. A preview without a stored state is skipped, not added.
        const auto state = std::find_if(copy.scene_item_layout_states.begin(), copy.scene_item_layout_states.end(),
                                        [&](const Core::SceneItemLayoutStateRecord& candidate) {
                                            return candidate.layout_id == preview.state.layout_id &&
                                                   candidate.scene_item_id == preview.state.scene_item_id;
                                        });
        if (state != copy.scene_item_layout_states.end())
        {
            *state = preview.state;
        }
    }
    if (Core::SynchronizeSceneTransforms(copy).Failed())
    {
        throw std::runtime_error("Scene transform sync projection failed.");
    }
    // Seeded with the items already previewed, so that none of them is appended a second time.
    std::unordered_set<std::wstring> previewed;
    for (const Core::SourceGroups::GeometryPreview& preview : previews)
    {
        previewed.insert(preview.state.scene_item_id);
    }
    // States are paired by position, which relies on synchronising to leave them in their order.
    // The smaller size keeps the index inside both vectors; states beyond it are not compared.
    const std::size_t count = std::min(workspace.scene_item_layout_states.size(), copy.scene_item_layout_states.size());
    for (std::size_t index = 0; index < count; ++index)
    {
        const Core::SceneItemLayoutStateRecord& synchronised = copy.scene_item_layout_states[index];
        // The insertion comes last so that only changed items of this layout enter the set. If
        // item A is dragged from x 100 to 140 and synchronising moves B too, both differ from the
        // workspace: A is already in the set and is passed over, B is inserted and appended.
        if (synchronised.layout_id == layoutId && synchronised != workspace.scene_item_layout_states[index] &&
            previewed.insert(synchronised.scene_item_id).second)
        {
            previews.push_back(Core::SourceGroups::GeometryPreview{synchronised, 0.0, 0.0});
        }
    }
}

} // namespace

bool SceneEditChangesProviderRenderContext(const Core::DomainSnapshot& workspace, const Core::SceneEditSnapshot& edit)
{
    // A rotation is answered with false before any item is looked at.
    if (!TransactionActive(edit) || edit.transformDragRole == Core::SceneEditTransformDragRole::Rotate)
    {
        return false;
    }
    for (const Core::SceneEditTransactionItem& transactionItem : edit.transactionItems)
    {
        // The item must belong to the edited scene as well as carry the id; a transaction item
        // that no longer matches is skipped and the rest are still checked.
        const auto item = std::find_if(workspace.scene_items.begin(), workspace.scene_items.end(),
                                       [&](const Core::SceneItemRecord& candidate) {
                                           return candidate.id == transactionItem.itemId &&
                                                  candidate.scene_id == edit.sceneId;
                                       });
        if (item == workspace.scene_items.end())
        {
            continue;
        }
        const auto source = std::find_if(workspace.source_definitions.begin(), workspace.source_definitions.end(),
                                         [&](const Core::SourceDefinitionRecord& candidate) {
                                             return candidate.id == item->source_id;
                                         });
        if (source != workspace.source_definitions.end() &&
            source->source_type_value == static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid))
        {
            return true;
        }
    }
    return false;
}

bool SceneEditPreviewsSourceSettings(const Core::SceneEditSnapshot& edit)
{
    return TransactionActive(edit) &&
           std::any_of(edit.transactionItems.begin(), edit.transactionItems.end(),
                       [](const Core::SceneEditTransactionItem& item) {
                           // Both parts are needed: a preview without a source definition, or a
                           // definition without previewed settings, does not count.
                           return item.sourceDefinition.has_value() && !item.sourceSettingsPreview.empty();
                       });
}

std::vector<Core::SourceGroups::GeometryPreview> BuildSceneEditGeometryPreview(const Core::DomainSnapshot& workspace,
                                                                               const Core::SceneEditSnapshot& edit,
                                                                               const Graphics::GraphicsSession* graphics)
{
    // The same size lookup serves both steps below, so the conversion to parent terms and the
    // projection work from the same frame sizes.
    const Core::SourceGroups::FrameSizeCallback frameSize = SourceGroupFrameDimensions(graphics);
    std::vector<Core::SceneItemLayoutStateRecord> edits;
    edits.reserve(edit.transactionItems.size());
    for (const Core::SceneEditTransactionItem& item : edit.transactionItems)
    {
        // Every edit is converted against the unchanged workspace, so the result for one item does
        // not depend on the order of the others. Whether a transaction is active is not checked
        // here; without transaction items the projection simply gets an empty list.
        edits.push_back(Core::SourceGroups::ToParentGeometry(workspace, CurrentGeometry(edit.layoutId, item),
                                                             item.naturalWidth, item.naturalHeight, frameSize));
    }
    std::vector<Core::SourceGroups::GeometryPreview> previews =
        Core::SourceGroups::ProjectGeometryEdit(workspace, edit.sceneId, edit.layoutId, edits, frameSize);
    // With nothing previewed there is nothing to synchronise, so the copy of the workspace tables
    // is avoided.
    if (previews.empty())
    {
        return previews;
    }
    // One synchronising scene anywhere in the workspace is enough, because the items that follow
    // need not be in the edited scene.
    const bool synchronising = std::any_of(workspace.scenes.begin(), workspace.scenes.end(),
                                           [](const Core::SceneRecord& scene) { return scene.transform_sync; });
    if (synchronising)
    {
        AppendSynchronisedPreviews(workspace, edit.layoutId, previews);
    }
    return previews;
}

Graphics::SceneEditRenderDelta BuildGraphicsSceneEditDelta(const Core::DomainSnapshot& workspace,
                                                           const Core::SceneEditSnapshot& edit,
                                                           const Graphics::GraphicsSession* graphics)
{
    Graphics::SceneEditRenderDelta delta;
    delta.revision = edit.revision;
    delta.layoutId = edit.layoutId;
    delta.sceneId = edit.sceneId;
    delta.selectedItemIds = edit.selectedItemIds;
    // The picture shows the selection where edits go: a layer stands in for its asset item.
    Core::VirtualSets::ResolveAssignments(workspace).RouteSelection(delta.selectedItemIds);
    delta.editSessionText = edit.sourceSizeItemId;

    // One active collection at level 0 is enough; inactive collections are ignored.
    delta.basicFunctionality =
        std::any_of(workspace.collections.begin(), workspace.collections.end(), [](const Core::CollectionRecord& collection) {
            return collection.is_active && collection.functionality_level == 0;
        });
    // Outside basic functionality this is true whatever the edit holds. At level 0 it is true only
    // while both ids are empty: a normalSceneId of "s1" gives false at level 0 but true at level
    // 1.
    delta.noSceneEdit = !delta.basicFunctionality || (edit.normalSceneId.empty() && edit.assetEditItemId.empty());
    // Bit 0 of the drag's modifiers is the crop modifier.
    delta.sceneEditActive = TransactionActive(edit) && (edit.transformDragFlags & 1u) != 0;

    const std::vector<Core::SourceGroups::GeometryPreview> previews =
        BuildSceneEditGeometryPreview(workspace, edit, graphics);
    delta.items.reserve(previews.size());
    for (const Core::SourceGroups::GeometryPreview& preview : previews)
    {
        Graphics::SceneEditRenderDeltaItem item;
        item.itemId = preview.state.scene_item_id;
        // The scene is looked up for each item because a synchronised one may lie outside
        // edit.sceneId. If the item is not found, sceneId keeps its default.
        if (const Core::SceneItemRecord* sceneItem = FindItem(workspace, item.itemId))
        {
            item.sceneId = sceneItem->scene_id;
        }
        item.x = preview.state.x;
        item.y = preview.state.y;
        item.horizontalScale = preview.state.scale_x;
        item.verticalScale = preview.state.scale_y;
        item.rotationDegrees = preview.state.rotation_degrees;
        item.alignment = preview.state.alignment;
        item.width = preview.contentWidth;
        item.height = preview.contentHeight;
        // One missing side replaces both, so that the two come from the same source: a preview of
        // 0 by 1080 for an edited item of natural size 640 by 360 gives 640 by 360, not 640 by
        // 1080. Items that are not in the transaction, such as synchronised ones, keep the unknown
        // size.
        if (item.width <= 0.0 || item.height <= 0.0)
        {
            if (const Core::SceneEditTransactionItem* transactionItem = FindTransactionItem(edit, item.itemId))
            {
                item.width = transactionItem->naturalWidth;
                item.height = transactionItem->naturalHeight;
            }
        }
        delta.items.push_back(std::move(item));
    }
    return delta;
}

} // namespace Orvex::Native::Runtime
