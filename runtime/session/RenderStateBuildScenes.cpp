/*
 * Turns the workspace's scenes into render scenes, one for each layout to build and each scene of
 * that layout's collection. A layout's colour configuration is resolved first; then one builder
 * takes its scenes in turn and carries each item from its stored layout state through geometry,
 * size, routing and edit marks into a render item. The builder keeps the layout's item states and
 * source facts across scenes, while its edit, arrangement and spotlight members belong to one
 * scene and are set again before that scene's items are built. A colour failure ends the build and
 * leaves the scenes of earlier layouts in the state.
 */
#include "runtime/session/RenderStateBuildDetail.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/AutoArrangement.h"
#include "runtime/core/scenes/DynamicTemplateSelection.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/core/scenes/TransitionResolution.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/renderstate/RenderStateOrder.h"
#include "runtime/session/RenderStateBuildMoveSettings.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Orvex::Native::Runtime::RenderStateBuildDetail
{
namespace
{

constexpr std::uint32_t kMotionTemplateSourceType = 20;
constexpr std::uint32_t kDrawSourceType = 76;
constexpr std::int32_t kMoveTransitionKind = 5;
// Applies when the scene's transition cannot be resolved.
constexpr std::int32_t kDefaultArrangementDurationMs = 300;
constexpr std::wstring_view kLayoutColorUnavailableKey = L"native.graphics.layoutColorUnavailable";
constexpr std::wstring_view kVirtualSetPreviewPrefix = L"vsp-";

// The ids decide between two layouts with the same active flag, which keeps the order independent
// of the order in the workspace.
bool LayoutComesBefore(const Core::LayoutRecord* a, const Core::LayoutRecord* b) noexcept
{
    if (a->is_active != b->is_active)
    {
        return a->is_active;
    }
    return Graphics::IdentifierLess(a->id, b->id);
}

// The layouts whose scenes are built: those of the active collection, or without one
// the active layout alone; the active layout first, the others in id order.
std::vector<const Core::LayoutRecord*> LayoutsToBuild(const Core::DomainSnapshot& copy,
                                                      const Graphics::SceneRenderState& state)
{
    // The pointers refer to records of the working copy. Without a collection and without an
    // active layout the list stays empty and no scene is built.
    std::vector<const Core::LayoutRecord*> layouts;
    if (!state.collectionId.empty())
    {
        for (const Core::LayoutRecord& layout : copy.layouts)
        {
            if (layout.collection_id == state.collectionId)
            {
                layouts.push_back(&layout);
            }
        }
    }
    else if (const Core::LayoutRecord* active = Core::FindActiveLayout(copy))
    {
        layouts.push_back(active);
    }
    std::sort(layouts.begin(), layouts.end(), LayoutComesBefore);
    return layouts;
}

// A row that names an item scene does not exclude the whole scene, so it is passed over here.
bool HasWholeSceneExclusion(const std::vector<Core::SceneChannelExcludedSceneRecord>& rows,
                            const Core::SceneRecord& scene) noexcept
{
    return std::any_of(rows.begin(), rows.end(), [&](const Core::SceneChannelExcludedSceneRecord& row) {
        return row.scene_id == scene.id && row.collection_id == scene.collection_id && row.item_scene_id.empty();
    });
}

// An automatically arranged scene rearranges its items with a transition.
bool IsArranged(const Core::SceneRecord& scene) noexcept
{
    return scene.auto_arrange != 0 && !scene.managed_by_system && !scene.normal_background &&
           scene.fixed_source.empty() && scene.scene_type != Core::kSceneTypeManagedChannel;
}

// On failure only the duration is set, and easing and move settings keep their defaults. The move
// settings are filled for a move transition alone, so their presence tells the kinds apart.
void ApplyArrangementTransition(const Core::DomainSnapshot& copy, const Core::SceneRecord& scene,
                                Graphics::SceneRenderScene& render)
{
    Core::ResolvedTransition resolved;
    if (!Core::ResolveSceneTransition(copy, scene, resolved).Succeeded() || resolved.transition == nullptr)
    {
        render.arrangeDurationMs = kDefaultArrangementDurationMs;
        return;
    }
    render.arrangeDurationMs = static_cast<std::int32_t>(resolved.durationMilliseconds);
    render.arrangeEasing = resolved.transition->easing;
    if (resolved.transition->transition_kind == kMoveTransitionKind)
    {
        render.arrangeMove = ToGraphicsMoveTransitionSettings(resolved.transition->move);
    }
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) noexcept
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Builds the render scenes of one layout.
class LayoutSceneBuilder
{
public:
    // The context, state, layout and colour are held by reference and have to outlive the builder.
    // The state table covers one layout, so each layout needs a builder of its own.
    LayoutSceneBuilder(const BuildContext& context, const Graphics::SceneRenderState& state,
                       const Core::LayoutRecord& layout, const Graphics::ResolvedLayoutRenderColorConfig& color)
        : context_(context), state_(state), layout_(layout), color_(color), states_(StatesOf(context, layout)),
          sourceFacts_(context.copy.source_definitions.size())
    {
    }

    // Fills the scene's own fields first, then its items, then the spotlight fields, which depend
    // on what the items recorded on the way. The edit and arrangement members have to be set
    // before the first item, since BuildItem reads them.
    Graphics::SceneRenderScene Build(const Core::SceneRecord& scene)
    {
        Graphics::SceneRenderScene render;
        render.id = scene.id;
        render.layoutId = layout_.id;
        render.name = scene.name;
        render.width = layout_.width;
        render.height = layout_.height;
        render.colorProfile = color_;
        render.isPreview = scene.id == state_.previewSceneId;
        render.isProgram = scene.id == state_.programSceneId;
        // Both ids have to match: the edited scene is also built for other layouts, and there it
        // carries no edit marks.
        edited_ = scene.id == state_.editSceneId && layout_.id == state_.editLayoutId;
        if (edited_)
        {
            render.editScene = state_.sceneEditActive;
            render.editSessionText = context_.edit.sourceSizeItemId;
        }
        render.excludedFromOverlays = HasWholeSceneExclusion(context_.copy.overlay_excluded_scenes, scene);
        render.excludedFromUnderlays = HasWholeSceneExclusion(context_.copy.underlay_excluded_scenes, scene);
        arranged_ = IsArranged(scene);
        if (arranged_)
        {
            ApplyArrangementTransition(context_.copy, scene, render);
        }
        if (const auto* chain = Lookup(context_.chains.scenes, scene.id))
        {
            render.filters = *chain;
        }

        assetScene_ = edited_ && Core::NormalAssetEdit::IsAssetScene(context_.copy, scene.id);
        // Cleared for each scene, or the spotlight of the scene built before would carry over into
        // this one.
        spotlight_ = nullptr;
        zoom_ = nullptr;
        const std::vector<const Core::SceneItemRecord*>* items = Lookup(context_.itemsByScene, scene.id);
        // A hidden single source scene shows one item of another scene by reference. Items of its
        // own are ignored even when the referenced item is not found, and the scene then stays
        // empty.
        if (scene.is_hidden && scene.scene_type == Core::kSceneTypeSingleSource &&
            !scene.source_reference_scene_id.empty() && !scene.source_reference_scene_item_id.empty())
        {
            if (const Core::SceneItemRecord* referenced = FindReferencedItem(scene))
            {
                BuildItem(*referenced, true, render);
            }
        }
        else if (items != nullptr)
        {
            render.items.reserve(items->size());
            for (const Core::SceneItemRecord* item : *items)
            {
                BuildItem(*item, false, render);
            }
        }
        // Sorting moves the render items, but `spotlight_` and `zoom_` point at workspace records
        // and are not affected.
        Graphics::SortRenderItems(render.items);

        // A flagged spotlight item goes before one that merely has a zoom frame. The two are
        // reported in different fields, so the renderer can tell a real spotlight from the
        // fallback.
        const Core::SceneItemRecord* framed = spotlight_ != nullptr ? spotlight_ : zoom_;
        if (framed != nullptr)
        {
            (spotlight_ != nullptr ? render.spotlightItemId : render.spotlightFallbackItemId) = framed->id;
            render.spotlightValue = framed->spotlight_state.spotlightZoomFrame;
            if (render.spotlightValue != 0)
            {
                // The visibility transition is looked up only for a frame value other than zero;
                // otherwise the scene's effect stays at its default.
                if (const auto* transitions = context_.inputs.spotlightVisibilityTransitions)
                {
                    if (const auto found = transitions->find(scene.id); found != transitions->end())
                    {
                        render.spotlightEffect = found->second;
                    }
                }
            }
        }
        // Only a real spotlight has the scene prepared, and only after sorting and after the
        // spotlight fields are filled. A zoom fallback leaves the items as they are.
        if (spotlight_ != nullptr)
        {
            Graphics::Composition::PrepareSpotlightScene(render);
        }
        return render;
    }

private:
    // What the build reads of a source for every item that shows it, worked out once per
    // source: scanning a source's settings (and, for a scene source, the scenes) for
    // each of its items made a source of many settings, such as a layered one, cost
    // that much on every item.
    struct SourceFacts
    {
        // Covers the flexy answer and the flags. The extent has its own empty state, because
        // measuring it takes an item and not every caller needs it.
        bool known = false;
        bool flexy = false;
        Core::SourcePresentationFlags flags;
        std::optional<std::pair<double, double>> extent;
    };

    // `source` is a record of the working copy (every source lookup of the build is).
    SourceFacts& FactsOf(const Core::SourceDefinitionRecord& source)
    {
        // The distance from the first record is the source's position: the third record gives 2.
        // The table gets its full size in the constructor and does not grow, so the returned
        // reference stays valid for the builder's lifetime.
        SourceFacts& facts = sourceFacts_[static_cast<std::size_t>(&source - context_.copy.source_definitions.data())];
        if (!facts.known)
        {
            facts.known = true;
            facts.flexy = Core::SourceGroups::UsesFlexyContainer(context_.copy, source);
            facts.flags = Core::GetSourcePresentationFlags(source);
        }
        return facts;
    }

    // The layout's first state of each item id, by the id's first item position.
    static std::vector<const Core::SceneItemLayoutStateRecord*> StatesOf(const BuildContext& context,
                                                                        const Core::LayoutRecord& layout)
    {
        constexpr std::size_t npos = Core::RecordIndex<Core::SceneItemRecord>::npos;
        const std::vector<Core::SceneItemRecord>& items = context.copy.scene_items;
        std::vector<const Core::SceneItemLayoutStateRecord*> states(items.size(), nullptr);
        if (const std::vector<std::size_t>* positions = Lookup(context.layoutStatePositions, layout.id))
        {
            // A layout's states mostly follow the items' order: the item after the one
            // the last state found is tried before the index. It stands for the id only
            // when it is the id's first item, as the index would answer.
            std::size_t next = 0;
            // With items A, B, C and states for A and C, A matches at position 0 and `next`
            // becomes 1. B is not C, so the index is asked and gives 2, and `next` becomes 3. The
            // size check then stops a further state from reading past the items.
            for (const std::size_t position : *positions)
            {
                const Core::SceneItemLayoutStateRecord& state = context.copy.scene_item_layout_states[position];
                const bool followed = next < items.size() && context.firstOfId[next] == next &&
                                      items[next].id == state.scene_item_id;
                const std::size_t item = followed ? next : context.itemPositions.PositionOf(state.scene_item_id);
                // A state whose item is gone has no slot in the table. StateOf by id searches the
                // layout's states again for such ids.
                if (item == npos)
                {
                    continue;
                }
                next = item + 1;
                // Several states for one id on the same layout: the first in workspace order
                // stays.
                if (states[item] == nullptr)
                {
                    states[item] = &state;
                }
            }
        }
        return states;
    }

    // Searches only the scene that the reference names, so an item with the right id in some other
    // scene does not count. Null when the scene has no items or none with that id.
    const Core::SceneItemRecord* FindReferencedItem(const Core::SceneRecord& scene) const
    {
        const auto* items = Lookup(context_.itemsByScene, scene.source_reference_scene_id);
        if (items == nullptr)
        {
            return nullptr;
        }
        const auto found = std::find_if(items->begin(), items->end(), [&](const Core::SceneItemRecord* item) {
            return item->id == scene.source_reference_scene_item_id;
        });
        return found == items->end() ? nullptr : *found;
    }

    // Goes through the first position of the item's id, so several items with the same id share
    // one state. Null when the layout has no state for the id.
    const Core::SceneItemLayoutStateRecord* StateOf(const Core::SceneItemRecord& item) const
    {
        return states_[context_.FirstOfId(item)];
    }

    // The layout's first state for the id, also for an id no item holds.
    const Core::SceneItemLayoutStateRecord* StateOf(std::wstring_view itemId) const
    {
        const std::size_t item = context_.itemPositions.PositionOf(itemId);
        if (item != Core::RecordIndex<Core::SceneItemRecord>::npos)
        {
            // For an id that an item holds the table is the full answer, even when it is null, so
            // the scan below is not needed.
            return states_[item];
        }
        const std::vector<std::size_t>* positions = Lookup(context_.layoutStatePositions, layout_.id);
        if (positions == nullptr)
        {
            return nullptr;
        }
        for (const std::size_t position : *positions)
        {
            const Core::SceneItemLayoutStateRecord& state = context_.copy.scene_item_layout_states[position];
            if (state.scene_item_id == itemId)
            {
                return &state;
            }
        }
        return nullptr;
    }

    // Called once per built item, in workspace order and before sorting, and remembers at most one
    // spotlight and one zoomed item for the scene.
    void RecordSpotlight(const Core::SceneItemRecord& item, const Core::SourcePresentationFlags* flags)
    {
        if (flags != nullptr && flags->spotlight)
        {
            // The greatest display order wins; between equal orders the last of equal keys.
            if (spotlight_ == nullptr || item.display_order > spotlight_->display_order ||
                (item.display_order == spotlight_->display_order && !Graphics::IdentifierLess(item.id, spotlight_->id)))
            {
                // For example, an item of order 7 replaces one of order 3. Among two of order 7
                // with the ids b and c, c wins whichever comes first.
                spotlight_ = &item;
            }
        }
        else if (item.spotlight_state.spotlightZoomFrame != 0)
        {
            // No order is compared here: the last zoomed item in workspace order wins. An item
            // flagged as spotlight does not get this far.
            zoom_ = &item;
        }
    }

    // Records whether the item is locked by the routes and, if it takes another item's place,
    // where that item lies on this layout. It copies the natural size, so it has to run after the
    // size is known.
    void ApplyRouting(const Core::SceneItemRecord& item, const Core::SourceDefinitionRecord* source,
                      Graphics::SceneRenderItem& render) const
    {
        if (context_.inputs.assignmentRoutes == nullptr)
        {
            return;
        }
        const ItemInputs& routed = context_.InputsOf(item);
        render.inAssignmentRoutes = routed.locked;
        const std::wstring* targetId = routed.placementTarget;
        if (targetId == nullptr || source == nullptr)
        {
            return;
        }
        // The lookup is by id because the target may have a state on this layout without an item
        // that holds its id.
        const Core::SceneItemLayoutStateRecord* targetState = StateOf(*targetId);
        if (targetState == nullptr)
        {
            return;
        }
        // Created only after all checks have passed, so an item without a usable target has no
        // placement at all instead of an empty one.
        Graphics::SceneRenderItemReferencePlacement& placement = render.referencePlacement.emplace();
        placement.itemId = *targetId;
        placement.layoutWidth = layout_.width;
        placement.layoutHeight = layout_.height;
        placement.naturalSizePlacement = Core::SourceTypeRegistry::UsesNaturalSizePlacement(source->source_type_value);
        placement.sourceWidth = render.naturalWidth;
        placement.sourceHeight = render.naturalHeight;
        placement.x = targetState->x;
        placement.y = targetState->y;
        placement.horizontalScale = targetState->scale_x;
        placement.verticalScale = targetState->scale_y;
        placement.rotationDegrees = targetState->rotation_degrees;
        placement.cropLeft = targetState->crop.left;
        placement.cropTop = targetState->crop.top;
        placement.cropRight = targetState->crop.right;
        placement.cropBottom = targetState->crop.bottom;
        placement.boundsType = targetState->bounds.type;
        placement.boundsAlignment = targetState->bounds.alignment;
        // Without a bounds type the stored bounds size has no meaning, so width and height keep
        // their defaults.
        if (targetState->bounds.type != 0)
        {
            placement.boundsWidth = targetState->bounds.width;
            placement.boundsHeight = targetState->bounds.height;
        }
    }

    // A motion template item that shows a template instance lights up through the edit
    // selection and takes the instance's visibility on this layout.
    void ApplyTemplateInstance(const Core::SceneItemRecord& item, const Core::SourceDefinitionRecord& source,
                               Graphics::SceneRenderItem& render) const
    {
        if (edited_)
        {
            render.editSelectedThroughTemplate =
                IsEditSelectedThroughTemplate(context_.copy, context_.edit, layout_.id, item, source);
        }
        // The two settings together with the layout id pick the row that holds the instance's
        // visibility.
        const std::wstring origin = Core::SourceSettingText(source.settings, L"__orvexDynamicOriginSourceId");
        const std::wstring instance = Core::SourceSettingText(source.settings, L"__orvexDynamicTemplateInstanceId");
        for (const Core::DynamicMediaTemplateLayoutStateRecord& row : context_.copy.dynamic_media_template_layout_states)
        {
            if (row.layout_id == layout_.id && row.source_id == origin && row.template_instance_id == instance)
            {
                // The row can hide the item but cannot show one that is disabled. The first
                // matching row decides, and without a row the visibility stays as it was.
                render.visible = render.visible && row.is_visible;
                break;
            }
        }
    }

    // The geometry the running edit would give the item. Previews are made for the edited
    // layout; an item shown in its own scene takes its preview there (so do the items that
    // synchronised scenes move along), while another scene showing it by reference keeps
    // the stored geometry unless it is the edited scene.
    const Core::SourceGroups::GeometryPreview* PreviewOf(const Core::SceneItemRecord& item, bool reference) const
    {
        if (context_.previews.empty() || layout_.id != context_.edit.layoutId || (reference && !edited_))
        {
            return nullptr;
        }
        // The table stores pointers, so the lookup yields a pointer to a pointer, and null means
        // that the id has no preview.
        const Core::SourceGroups::GeometryPreview* const* preview = Lookup(context_.previews, item.id);
        return preview != nullptr ? *preview : nullptr;
    }

    // Picks the state that position, scale, crop and bounds are read from. For a referenced item
    // in an edited asset scene the edit's own layout states come first, then the preview, then the
    // stored state. The result refers to a record held elsewhere and is not a copy.
    const Core::SceneItemLayoutStateRecord& GeometryState(const Core::SceneItemRecord& item, bool reference,
                                                          const Core::SourceGroups::GeometryPreview* preview,
                                                          const Core::SceneItemLayoutStateRecord& own) const
    {
        if (reference && assetScene_)
        {
            for (const Core::SceneItemLayoutStateRecord& state : context_.edit.assetEditLayoutStates)
            {
                if (state.scene_item_id == item.id && state.layout_id == layout_.id)
                {
                    return state;
                }
            }
        }
        return preview != nullptr ? preview->state : own;
    }

    // The bounds of a group item's members on this layout, from the build's tables.
    std::pair<double, double> GroupContentExtent(const Core::SceneItemRecord& group,
                                                 const Core::SourceDefinitionRecord& source) const
    {
        std::vector<Core::SourceGroups::ContentMember> members;
        // A layered source that covers its layout reads no members: none are gathered.
        const auto* items = Core::SourceGroups::ContentBoundsReadMembers(&source, &layout_)
                                ? Lookup(context_.membersByGroup, group.id)
                                : nullptr;
        if (items != nullptr)
        {
            members.reserve(items->size());
            for (const Core::SceneItemRecord* member : *items)
            {
                // A member without a state on this layout is still passed on, with a null state,
                // and is not dropped here.
                members.push_back({StateOf(*member), context_.SourceOf(*member)});
            }
        }
        // Called also with an empty member list, which is the normal case for a source whose
        // bounds do not depend on members.
        const Core::SourceGroups::Rect bounds =
            Core::SourceGroups::ResolveContentBounds(&source, &layout_, members, context_.frameSize);
        return {bounds.width, bounds.height};
    }

    // The item's size before its filters (`naturalWidth`) and after them
    // (`referenceWidth`), which the renderer sizes group canvases, previews and edit
    // boxes by. A preview that knows its source's frame size stands in for the resolved
    // one.
    void ApplyNaturalExtent(const Core::SceneItemRecord& item, const Core::SourceDefinitionRecord& source,
                            const Core::SourceGroups::GeometryPreview* preview,
                            const Core::SceneItemLayoutStateRecord& own, Graphics::SceneRenderItem& render)
    {
        std::pair<double, double> natural;
        // Both sides have to be positive. A preview of 1920 by 0 does not know the frame size yet,
        // and the size is resolved as if there were no preview.
        if (preview != nullptr && preview->contentWidth > 0.0 && preview->contentHeight > 0.0)
        {
            natural = {preview->contentWidth, preview->contentHeight};
        }
        else if (MeasuresGroupContent(source))
        {
            // Measured for each item and not kept with the source, because the members belong to
            // the group item: two items of one source can have different contents.
            natural = GroupContentExtent(item, source);
        }
        else
        {
            // Every item of a source has the source's size on one layout.
            std::optional<std::pair<double, double>>& extent = FactsOf(source).extent;
            if (!extent)
            {
                // The first item of the source to get here pays for the measurement, and later
                // ones on this layout reuse it. A preview size is not stored, so it cannot leak
                // into other items of the source.
                extent = SceneItemBaseExtent(context_.copy, layout_, item, source, context_.frameSize);
            }
            natural = *extent;
        }
        // The filters are measured with the stored state `own`, even when the item's geometry
        // comes from a preview.
        const std::pair<double, double> filtered =
            MeasureSceneItemFilteredExtent(context_.ExtentLookups(), layout_, item, source, &own, natural);
        render.naturalWidth = natural.first;
        render.naturalHeight = natural.second;
        render.referenceWidth = filtered.first;
        render.referenceHeight = filtered.second;
    }

    // Appends one render item, or nothing when the layout has no state for it. `reference` marks
    // an item borrowed from another scene: it brings no group, takes no part in the spotlight and
    // is not arranged. The steps depend on each other, with size before bounds and routing, and
    // the asset edit after the ordinary visibility and lock.
    void BuildItem(const Core::SceneItemRecord& item, bool reference, Graphics::SceneRenderScene& scene)
    {
        const Core::SceneItemLayoutStateRecord* ownState = StateOf(item);
        // Leaving here also keeps an item without a state from becoming the scene's spotlight.
        if (ownState == nullptr)
        {
            return;
        }
        // The reference stays valid because nothing else is added to the scene's items during this
        // call.
        Graphics::SceneRenderItem& render = scene.items.emplace_back();
        render.id = item.id;
        render.sourceId = item.source_id;
        // The borrowed item is the only one in its scene, so a parent id would name a group that
        // is not there.
        if (!reference)
        {
            render.parentGroupItemId = item.parent_group_item_id;
        }
        render.displayOrder = item.display_order;
        render.visible = item.is_enabled;
        render.groupExpanded = item.is_group_expanded;
        render.scaleFiltering = item.scale_filtering;
        render.blendingMode = item.blending_mode;
        render.blendingMethod = item.blending_method;
        render.deinterlacingMode = item.deinterlacing_mode;
        render.deinterlacingFieldOrder = item.deinterlacing_field_order;
        render.visualFilterSolo = item.visual_filter_solo;
        render.soloOriginalFilterEdges = item.solo_original_filter_edges;

        const Core::SourceDefinitionRecord* source = context_.SourceOf(item);
        const ItemInputs& keyed = context_.InputsOf(item);
        const Core::SourcePresentationFlags* flags = keyed.presentationFlags;
        // Flags given for the item replace those of its source as a whole; the two are not merged.
        if (flags == nullptr && source != nullptr)
        {
            flags = &FactsOf(*source).flags;
        }
        render.presentationFlag = flags != nullptr && flags->gerro;
        if (!reference)
        {
            RecordSpotlight(item, flags);
        }

        // Geometry and size first: flexy bounds and the routed placement read the natural size.
        const Core::SourceGroups::GeometryPreview* preview = PreviewOf(item, reference);
        const Core::SceneItemLayoutStateRecord& geometry = GeometryState(item, reference, preview, *ownState);
        // Without a source the sizes stay at their defaults, but the item is still placed and kept
        // in the scene.
        if (source != nullptr)
        {
            ApplyNaturalExtent(item, *source, preview, *ownState, render);
        }
        render.alignment = geometry.alignment;
        render.x = geometry.x;
        render.y = geometry.y;
        render.horizontalScale = geometry.scale_x;
        render.verticalScale = geometry.scale_y;
        render.rotationDegrees = geometry.rotation_degrees;
        render.cropLeft = geometry.crop.left;
        render.cropTop = geometry.crop.top;
        render.cropRight = geometry.crop.right;
        render.cropBottom = geometry.crop.bottom;
        // A copy, since the flexy resolution may replace it while the state it came from has to
        // stay unchanged.
        Core::DomainBounds bounds = geometry.bounds;
        // Only a flexy container changes unset bounds; checking the source first spares
        // the item lookup the resolution makes.
        if (source != nullptr && bounds.type == 0 && FactsOf(*source).flexy)
        {
            // Reads the natural size set above. Run earlier, it would work with the default sizes.
            bounds = Core::SourceGroups::ResolveFlexyContainerBounds(context_.copy, geometry, render.naturalWidth,
                                                       render.naturalHeight);
        }
        render.boundsType = bounds.type;
        render.boundsAlignment = bounds.alignment;
        render.boundsWidth = bounds.width;
        render.boundsHeight = bounds.height;

        ApplyRouting(item, source, render);
        if (keyed.mappedText != nullptr)
        {
            render.mappedText = *keyed.mappedText;
        }
        if (source != nullptr && source->source_type_value == kMotionTemplateSourceType)
        {
            ApplyTemplateInstance(item, *source, render);
        }

        // Needs a scene that arranges its items, an item of its own and a source that the
        // arrangement controls.
        const bool controlled = arranged_ && !reference && source != nullptr && Core::IsAutoArrangeControlledSource(*source);
        // A group member is not arranged by itself, yet it is locked below like the controlled
        // items outside groups.
        render.autoArranged = controlled && item.parent_group_item_id.empty();
        render.locked = item.is_locked || item.spotlight_state.renderLocked || controlled ||
                        (source != nullptr && source->source_type_value == kDrawSourceType);
        // Overrides what was worked out above, so it has to come after the template visibility and
        // the lock. During an asset edit only the selected items show, and of the locks only
        // `renderLocked` counts.
        if (assetScene_ && !reference)
        {
            render.visible = Core::NormalAssetEdit::IsSelected(context_.edit, item);
            render.locked = item.spotlight_state.renderLocked;
        }

        if (edited_)
        {
            const bool transacting = context_.transactionItems.contains(item.id);
            // An item in the running transaction counts as selected even when the selection does
            // not list it. One that is merely selected gets `editSelected` without the selection
            // context.
            render.editSelected = transacting || std::find(context_.edit.selectedItemIds.begin(),
                                                           context_.edit.selectedItemIds.end(),
                                                           item.id) != context_.edit.selectedItemIds.end();
            render.editSelectionContext = transacting;
        }

        // Both conditions are needed: an item outside a group keeps an empty origin even if its id
        // has the prefix.
        if (!item.parent_group_item_id.empty() && StartsWith(item.id, kVirtualSetPreviewPrefix))
        {
            if (keyed.previewOrigin != nullptr)
            {
                render.originItemId = *keyed.previewOrigin;
            }
        }
        if (keyed.presetText != nullptr)
        {
            render.itemText = *keyed.presetText;
        }
        // A null chain means that no input names the item, and its filter list then stays empty.
        if (keyed.itemChain != nullptr)
        {
            render.filters = *keyed.itemChain;
        }
        if (keyed.itemSourceChain != nullptr)
        {
            render.sourceFilters = *keyed.itemSourceChain;
        }
    }

    const BuildContext& context_;
    const Graphics::SceneRenderState& state_;
    const Core::LayoutRecord& layout_;
    const Graphics::ResolvedLayoutRenderColorConfig& color_;
    // By first item position.
    const std::vector<const Core::SceneItemLayoutStateRecord*> states_;
    // Valid for the scene being built. These members make the builder usable for one scene at a
    // time.
    bool edited_ = false;
    bool arranged_ = false;
    bool assetScene_ = false;
    const Core::SceneItemRecord* spotlight_ = nullptr;
    const Core::SceneItemRecord* zoom_ = nullptr;
    // Per source of the working copy, by position.
    std::vector<SourceFacts> sourceFacts_;
};

} // namespace

// Reads the collection, preview, program and edit ids from the state, so they have to be filled in
// before this call.
RuntimeResult BuildRenderScenes(const BuildContext& context, Graphics::SceneRenderState& state)
{
    const std::vector<const Core::LayoutRecord*> layouts = LayoutsToBuild(context.copy, state);
    // An upper limit, as each layout takes only scenes of its own collection: 10 scenes and 3
    // layouts reserve 30 places.
    state.scenes.reserve(context.copy.scenes.size() * std::max<std::size_t>(layouts.size(), 1));
    for (const Core::LayoutRecord* layout : layouts)
    {
        Graphics::ResolvedLayoutRenderColorConfig color;
        if (RuntimeResult result = ResolveLayoutColor(context.inputs, *layout, kLayoutColorUnavailableKey, color);
            result.Failed())
        {
            return result;
        }
        // The builder refers to `layout` and `color`, which both live as long as this pass of the
        // loop.
        LayoutSceneBuilder builder(context, state, *layout, color);
        for (const Core::SceneRecord& scene : context.copy.scenes)
        {
            if (scene.collection_id == layout->collection_id)
            {
                // The builder reads only ids and the edit flag from the state, not its scenes, so
                // appending while it holds the state is fine.
                state.scenes.push_back(builder.Build(scene));
            }
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime::RenderStateBuildDetail
