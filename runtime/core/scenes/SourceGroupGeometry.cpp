/*
 * Converts the stored placement of scene items between a group's content space and the space the
 * group itself sits in, and measures the sizes that conversion depends on. ResolveItemPlacement
 * turns a layout state into an unrotated rectangle, using a size from NaturalExtent for a source
 * or ResolveContentBounds for a group. The group's rectangle then becomes a matrix, and
 * MapPlacement carries a member's state through it, or through its inverse for the way back.
 * Results are computed afresh from the snapshot, and ReleaseFlexyContainerBounds alone writes to
 * it. Flexy bounds should be made explicit before a state is mapped, because the mapping scales
 * the bounds it finds.
 */
#include "runtime/core/scenes/SourceGroupGeometry.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometryDetail.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Orvex::Native::Core::SourceGroups
{
namespace Detail
{

// The share of a box's width that lies left of its anchor. Left wins when both bits are set, and
// neither bit means centred. For an anchor at 100 and a box 40 wide, the left edge is 100 for
// factor 0, 80 for 0.5 and 60 for 1.
double HorizontalFactor(std::int32_t alignment) noexcept
{
    if ((alignment & kAlignmentLeft) != 0)
    {
        return 0.0;
    }
    return (alignment & kAlignmentRight) != 0 ? 1.0 : 0.5;
}

// The vertical counterpart: top wins over bottom, and neither bit means centred.
double VerticalFactor(std::int32_t alignment) noexcept
{
    if ((alignment & kAlignmentTop) != 0)
    {
        return 0.0;
    }
    return (alignment & kAlignmentBottom) != 0 ? 1.0 : 0.5;
}

// A null source is not a group, so ResolveContentBounds still measures an item whose source is
// missing instead of skipping it.
bool IsGroupLike(const SourceDefinitionRecord* source) noexcept
{
    if (source == nullptr)
    {
        return false;
    }
    const auto type = static_cast<SourceType>(source->source_type_value);
    return type == SourceType::Group || type == SourceType::VirtualSet || type == SourceType::Multilayer;
}

// Linear search that returns the first match, or null. The pointer refers into the snapshot, so it
// must not outlive a change to that collection; FindSource, FindLayout and LayoutState work the
// same way.
const SceneItemRecord* FindItem(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

const SourceDefinitionRecord* FindSource(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.id == id)
        {
            return &source;
        }
    }
    return nullptr;
}

const LayoutRecord* FindLayout(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.id == id)
        {
            return &layout;
        }
    }
    return nullptr;
}

// The layout and item ids together form the key, since one item can have a separate state in
// another layout.
const SceneItemLayoutStateRecord* LayoutState(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                              std::wstring_view itemId)
{
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (state.layout_id == layoutId && state.scene_item_id == itemId)
        {
            return &state;
        }
    }
    return nullptr;
}

// An item whose source is gone fills its layout.
std::pair<double, double> MissingSourceExtent(const LayoutRecord* layout) noexcept
{
    if (layout == nullptr)
    {
        return {1.0, 1.0};
    }
    return {std::max(static_cast<double>(layout->width), 1.0), std::max(static_cast<double>(layout->height), 1.0)};
}

// Builds the map from content space to parent space as rotation times scale plus a translation.
// Example without crop or rotation: content 400 x 200 placed at (100, 50) with size 800 x 400
// gives sx = sy = 2, tx = 100 + 400 - 400 = 100 and ty = 50 + 200 - 200 = 50, so content point
// (400, 200) lands on (900, 450).
Matrix ParentMatrixFrom(const SceneItemLayoutStateRecord& group, double contentWidth, double contentHeight)
{
    const Rect placed = ResolveItemPlacement(group, contentWidth, contentHeight);
    // The same floor of 1 as in ResolveItemPlacement, so a crop that eats the whole content cannot
    // cause a division by zero below.
    const double lx = std::max(contentWidth - group.crop.left - group.crop.right, 1.0);
    const double ly = std::max(contentHeight - group.crop.top - group.crop.bottom, 1.0);
    // The placed size is always positive, so a mirrored group has to bring its flip back in from
    // the sign of its scale.
    const double sx = placed.width / lx * (group.scale_x < 0 ? -1.0 : 1.0);
    const double sy = placed.height / ly * (group.scale_y < 0 ? -1.0 : 1.0);
    const double theta = group.rotation_degrees * kRadiansPerDegree;
    Matrix m;
    m.a = std::cos(theta) * sx;
    m.b = -std::sin(theta) * sy;
    m.c = std::sin(theta) * sx;
    m.d = std::cos(theta) * sy;
    // The centre of the cropped content, in content coordinates. The translation pins it to the
    // centre of the placed rectangle, which makes that centre the pivot for rotation and flips.
    const double kx = group.crop.left + lx / 2;
    const double ky = group.crop.top + ly / 2;
    m.tx = placed.left + placed.width / 2 - (m.a * kx + m.b * ky);
    m.ty = placed.top + placed.height / 2 - (m.c * kx + m.d * ky);
    return m;
}

// An empty group id, or a group without a state on this layout, yields a default Matrix instead of
// an error.
Matrix ParentMatrix(const DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view groupItemId,
                    const FrameSizeCallback& frameSize)
{
    if (groupItemId.empty())
    {
        return {};
    }
    const SceneItemLayoutStateRecord* group = LayoutState(snapshot, layoutId, groupItemId);
    if (group == nullptr)
    {
        return {};
    }
    // Only the size of the content bounds enters the matrix; their left and top are not used.
    const Rect content = ResolveContentBounds(snapshot, layoutId, groupItemId, frameSize);
    return ParentMatrixFrom(*group, content.width, content.height);
}

// Inverts the 2 x 2 part by its determinant and then undoes the translation. For a matrix from
// ParentMatrixFrom the determinant is sx * sy, which is not zero because the placed sizes are
// positive. Any other matrix must be invertible too, as there is no check here.
Matrix Inverse(const Matrix& m)
{
    const double det = m.a * m.d - m.b * m.c;
    Matrix inverse;
    inverse.a = m.d / det;
    inverse.b = -m.b / det;
    inverse.c = -m.c / det;
    inverse.d = m.a / det;
    inverse.tx = -(m.d * m.tx - m.b * m.ty) / det;
    inverse.ty = -(m.a * m.ty - m.c * m.tx) / det;
    return inverse;
}

// Rewrites the state in place so that its content centre lands where the matrix sends it, with
// size and rotation adjusted to match. The crop stays as it is, because it is measured in the
// source's own pixels.
void MapPlacement(SceneItemLayoutStateRecord& state, const Matrix& m, double rotationDelta, double naturalWidth,
                  double naturalHeight)
{
    const Rect before = ResolveItemPlacement(state, naturalWidth, naturalHeight);
    const double centreX = before.left + before.width / 2;
    const double centreY = before.top + before.height / 2;
    // A scale magnitude of 1 or less stands for the natural size, so it must become a real size
    // before it is multiplied. With a natural width of 200 and a factor of 0.5, a scale of 1
    // becomes 200 and then 100; multiplied directly it would be 0.5, which would still read as the
    // full 200.
    if (std::abs(state.scale_x) <= 1.0)
    {
        state.scale_x = std::copysign(std::max(naturalWidth - state.crop.left - state.crop.right, 1.0), state.scale_x);
    }
    if (std::abs(state.scale_y) <= 1.0)
    {
        state.scale_y = std::copysign(std::max(naturalHeight - state.crop.top - state.crop.bottom, 1.0), state.scale_y);
    }
    // The lengths of the mapped unit vectors, that is, how much the matrix stretches each axis
    // whatever its rotation.
    const double fx = std::hypot(m.a, m.c);
    const double fy = std::hypot(m.b, m.d);
    state.scale_x *= fx;
    state.scale_y *= fy;
    state.bounds.width *= fx;
    state.bounds.height *= fy;
    state.rotation_degrees += rotationDelta;
    // With the anchor at the origin, the second placement gives the offset from anchor to content
    // centre under the new size, including alignment and bounds. Subtracting that offset from the
    // mapped centre gives the anchor position, so the alignment rules need not be inverted by
    // hand.
    state.x = 0;
    state.y = 0;
    const Rect after = ResolveItemPlacement(state, naturalWidth, naturalHeight);
    const double mappedX = m.a * centreX + m.b * centreY + m.tx;
    const double mappedY = m.c * centreX + m.d * centreY + m.ty;
    state.x = mappedX - after.left - after.width / 2;
    state.y = mappedY - after.top - after.height / 2;
}

} // namespace Detail

using namespace Detail;

namespace
{

// The parent group of the state's item and the group's state on the same layout.
std::optional<std::pair<std::wstring, const SceneItemLayoutStateRecord*>>
ParentOf(const DomainSnapshot& snapshot, const SceneItemLayoutStateRecord& state)
{
    // The returned state pointer refers into the snapshot. A missing item, an item outside a group
    // and a parent without a state on this layout all give no parent, and callers then leave the
    // position unmapped.
    const SceneItemRecord* item = FindItem(snapshot, state.scene_item_id);
    if (item == nullptr || item->parent_group_item_id.empty())
    {
        return std::nullopt;
    }
    const SceneItemLayoutStateRecord* parent = LayoutState(snapshot, state.layout_id, item->parent_group_item_id);
    if (parent == nullptr)
    {
        return std::nullopt;
    }
    return std::pair{item->parent_group_item_id, parent};
}

} // namespace

Rect ResolveItemPlacement(const SceneItemLayoutStateRecord& state, double naturalWidth, double naturalHeight)
{
    // Cropping can never shrink a side below 1, which keeps the ratios below finite.
    const double cw = std::max(naturalWidth - state.crop.left - state.crop.right, 1.0);
    const double ch = std::max(naturalHeight - state.crop.top - state.crop.bottom, 1.0);
    // A scale magnitude above 1 is a size in pixels, not a multiplier: 640 and -640 both give a
    // width of 640, while 1 or -1 gives the cropped natural width. The sign only marks a flip and
    // does not affect the rectangle.
    const double ownW = std::abs(state.scale_x) > 1.0 ? std::abs(state.scale_x) : cw;
    const double ownH = std::abs(state.scale_y) > 1.0 ? std::abs(state.scale_y) : ch;
    double boxW = ownW;
    double boxH = ownH;
    if (state.bounds.type != 0)
    {
        // A bounds side that is not positive falls back to the item's own size.
        boxW = state.bounds.width > 0 ? state.bounds.width : ownW;
        boxH = state.bounds.height > 0 ? state.bounds.height : ownH;
    }
    double contentW = ownW;
    double contentH = ownH;
    switch (state.bounds.type)
    {
    case 0:
        break;
    // Fits inside the box with the aspect ratio kept: 1920 x 1080 in a 400 x 400 box gives a ratio
    // of about 0.208 and a result of 400 x 225.
    case 2: {
        const double ratio = std::min(boxW / cw, boxH / ch);
        contentW = cw * ratio;
        contentH = ch * ratio;
        break;
    }
    // Covers the box with the aspect ratio kept, so one side may overflow: 1920 x 1080 in 400 x
    // 400 becomes about 711 x 400.
    case 3: {
        const double ratio = std::max(boxW / cw, boxH / ch);
        contentW = cw * ratio;
        contentH = ch * ratio;
        break;
    }
    // Follows the box width alone; the height comes from the aspect ratio and may exceed the box.
    // Case 5 does the same from the height.
    case 4:
        contentW = boxW;
        contentH = ch * boxW / cw;
        break;
    case 5:
        contentW = cw * boxH / ch;
        contentH = boxH;
        break;
    // Shrinks to fit but never enlarges. It starts from the item's own size, not the natural one,
    // so an item set to 200 x 100 keeps that size in a 400 x 400 box.
    case 6: {
        const double ratio = std::min(std::min(boxW / ownW, boxH / ownH), 1.0);
        contentW = ownW * ratio;
        contentH = ownH * ratio;
        break;
    }
    // The remaining types stretch the content to the box without regard to aspect ratio.
    default:
        contentW = boxW;
        contentH = boxH;
        break;
    }
    // The item's alignment anchors the box; the bounds' own alignment then places the content
    // within it.
    const double boxLeft = state.x - HorizontalFactor(state.alignment) * boxW;
    const double boxTop = state.y - VerticalFactor(state.alignment) * boxH;
    Rect placed{boxLeft, boxTop, contentW, contentH};
    if (state.bounds.type != 0)
    {
        // The spare room is shared out by the factor: 225 high content centred in a 400 high box
        // moves down by 87.5. For covering content the difference is negative, so the overflow is
        // spread the same way.
        placed.left += HorizontalFactor(state.bounds.alignment) * (boxW - contentW);
        placed.top += VerticalFactor(state.bounds.alignment) * (boxH - contentH);
    }
    return placed;
}

std::pair<double, double> NaturalExtent(const DomainSnapshot& snapshot, std::wstring_view layoutId,
                                        const SceneItemRecord& item, const FrameSizeCallback& frameSize)
{
    const LayoutRecord* layout = FindLayout(snapshot, layoutId);
    const SourceDefinitionRecord* source = FindSource(snapshot, item.source_id);
    return source != nullptr ? NaturalExtent(layout, *source, frameSize) : MissingSourceExtent(layout);
}

std::pair<double, double> NaturalExtent(const LayoutRecord* layout, const SourceDefinitionRecord& source,
                                        const FrameSizeCallback& frameSize)
{
    double width = layout == nullptr ? 1.0 : static_cast<double>(layout->width);
    double height = layout == nullptr ? 1.0 : static_cast<double>(layout->height);
    // Configured dimensions win over everything else, including a live frame size.
    if (const auto configured = SourceDimensions::Read(source))
    {
        return {configured->width, configured->height};
    }
    const bool natural = SourceTypeRegistry::UsesNaturalSizePlacement(source.source_type_value);
    // The callback may be empty. A 0 in either value falls through to the saved video size, so the
    // item keeps its proportions while no frame size is known.
    if (natural && frameSize)
    {
        const auto [frameW, frameH] = frameSize(source.id);
        if (frameW != 0 && frameH != 0)
        {
            return {static_cast<double>(frameW), static_cast<double>(frameH)};
        }
    }
    if (natural)
    {
        const auto [savedW, savedH] = SavedVideoDimensions(source);
        if (savedW != 0 && savedH != 0)
        {
            return {static_cast<double>(savedW), static_cast<double>(savedH)};
        }
    }
    // Last resort: positive Int64 settings override the layout size side by side, so a source with
    // only a width keeps the layout's height. When several keys match one side, the last in the
    // list wins.
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.value.kind != SettingValueKind::Int64 || setting.value.int64Value <= 0)
        {
            continue;
        }
        if (setting.key == L"width" || setting.key == L"templateWidth")
        {
            width = static_cast<double>(setting.value.int64Value);
        }
        else if (setting.key == L"height" || setting.key == L"templateHeight")
        {
            height = static_cast<double>(setting.value.int64Value);
        }
    }
    return {std::max(width, 1.0), std::max(height, 1.0)};
}

Rect ResolveContentBounds(const DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view groupItemId,
                          const FrameSizeCallback& frameSize)
{
    const SceneItemRecord* group = FindItem(snapshot, groupItemId);
    const SourceDefinitionRecord* groupSource = group == nullptr ? nullptr : FindSource(snapshot, group->source_id);
    std::vector<ContentMember> members;
    for (const SceneItemRecord& member : snapshot.scene_items)
    {
        if (member.parent_group_item_id == groupItemId)
        {
            // Members without a state on this layout are added with a null state; the measuring
            // overload skips them.
            members.push_back({LayoutState(snapshot, layoutId, member.id), FindSource(snapshot, member.source_id)});
        }
    }
    return ResolveContentBounds(groupSource, FindLayout(snapshot, layoutId), members, frameSize);
}

bool ContentBoundsReadMembers(const SourceDefinitionRecord* groupSource, const LayoutRecord* layout)
{
    // A null layout must report true even for a virtual set or multilayer source, because
    // ResolveContentBounds dereferences the layout as soon as this returns false.
    if (groupSource == nullptr || layout == nullptr ||
        (groupSource->source_type_value != static_cast<std::uint32_t>(SourceType::VirtualSet) &&
         groupSource->source_type_value != static_cast<std::uint32_t>(SourceType::Multilayer)))
    {
        return true;
    }
    return std::any_of(groupSource->settings.begin(), groupSource->settings.end(),
                       [](const SourceSettingRecord& setting) {
                           return setting.key == kLegacyExtentSetting &&
                                  setting.value.kind == SettingValueKind::Boolean && setting.value.booleanValue;
                       });
}

Rect ResolveContentBounds(const SourceDefinitionRecord* groupSource, const LayoutRecord* layout,
                          const std::vector<ContentMember>& members, const FrameSizeCallback& frameSize)
{
    if (!ContentBoundsReadMembers(groupSource, layout))
    {
        return {0, 0, static_cast<double>(layout->width), static_cast<double>(layout->height)};
    }
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    double minX = kInfinity;
    double minY = kInfinity;
    double maxX = -kInfinity;
    double maxY = -kInfinity;
    for (const ContentMember& member : members)
    {
        // Nested groups do not contribute to the bounds of the group around them.
        if (IsGroupLike(member.source) || member.state == nullptr)
        {
            continue;
        }
        const SceneItemLayoutStateRecord* state = member.state;
        const auto [nw, nh] = member.source != nullptr ? NaturalExtent(layout, *member.source, frameSize)
                                                        : MissingSourceExtent(layout);
        Rect box = ResolveItemPlacement(*state, nw, nh);
        // A member with bounds is measured by its whole box rather than the content fitted into
        // it, so the group's extent does not shift when the content's aspect ratio changes within
        // a fixed box.
        if (state->bounds.type != 0)
        {
            box.width = state->bounds.width > 0 ? state->bounds.width : box.width;
            box.height = state->bounds.height > 0 ? state->bounds.height : box.height;
            box.left = state->x - HorizontalFactor(state->alignment) * box.width;
            box.top = state->y - VerticalFactor(state->alignment) * box.height;
        }
        // Rotates the four corners about the box centre, since a turned box can reach beyond its
        // unrotated edges.
        const double theta = state->rotation_degrees * kRadiansPerDegree;
        const double cosT = std::cos(theta);
        const double sinT = std::sin(theta);
        const double cx = box.left + box.width / 2;
        const double cy = box.top + box.height / 2;
        for (const double dx : {-box.width / 2, box.width / 2})
        {
            for (const double dy : {-box.height / 2, box.height / 2})
            {
                const double px = cx + dx * cosT - dy * sinT;
                const double py = cy + dx * sinT + dy * cosT;
                minX = std::min(minX, px);
                minY = std::min(minY, py);
                maxX = std::max(maxX, px);
                maxY = std::max(maxY, py);
            }
        }
    }
    // The minimum is still infinite when no member contributed. The 1 x 1 result keeps later
    // divisions by the content size valid.
    if (!std::isfinite(minX))
    {
        return {0, 0, 1, 1};
    }
    // Sizes are rounded up to whole units while left and top stay fractional: a span from 10.4 to
    // 110.6 is 100.2 wide and is reported as 101.
    return {minX, minY, std::max(std::ceil(maxX - minX), 1.0), std::max(std::ceil(maxY - minY), 1.0)};
}

// A true "behavior.flexy" settles the matter for any source type. A false one does not switch the
// behaviour off: a Scene source still goes on to the check of its scene.
bool UsesFlexyContainer(const DomainSnapshot& snapshot, const SourceDefinitionRecord& source)
{
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == L"behavior.flexy" && setting.value.kind == SettingValueKind::Boolean &&
            setting.value.booleanValue)
        {
            return true;
        }
    }
    if (source.source_type_value != static_cast<std::uint32_t>(SourceType::Scene))
    {
        return false;
    }
    // Only the first text setting named "sceneId" counts; an id that matches no scene gives false.
    const auto sceneId = std::find_if(source.settings.begin(), source.settings.end(), [](const SourceSettingRecord& s) {
        return s.key == L"sceneId" && s.value.kind == SettingValueKind::Text;
    });
    if (sceneId == source.settings.end())
    {
        return false;
    }
    return std::any_of(snapshot.scenes.begin(), snapshot.scenes.end(), [&](const SceneRecord& scene) {
        return scene.id == sceneId->value.textValue && scene.flexy;
    });
}

DomainBounds ResolveFlexyContainerBounds(const DomainSnapshot& snapshot, const SceneItemLayoutStateRecord& state,
                                         double naturalWidth, double naturalHeight)
{
    // Explicit bounds of any type take precedence over the flexy container's implicit ones.
    if (state.bounds.type != 0)
    {
        return state.bounds;
    }
    const SceneItemRecord* item = FindItem(snapshot, state.scene_item_id);
    const SourceDefinitionRecord* source = item == nullptr ? nullptr : FindSource(snapshot, item->source_id);
    if (source == nullptr || !UsesFlexyContainer(snapshot, *source))
    {
        return state.bounds;
    }
    // The implicit box is the size the item would have without bounds, at least 1 x 1. Type 2 fits
    // the content inside it and alignment 0 centres it.
    DomainBounds bounds;
    bounds.type = 2;
    bounds.alignment = 0;
    bounds.width = std::max(std::abs(state.scale_x) > 1.0 ? std::abs(state.scale_x)
                                                           : naturalWidth - state.crop.left - state.crop.right,
                            1.0);
    bounds.height = std::max(std::abs(state.scale_y) > 1.0 ? std::abs(state.scale_y)
                                                            : naturalHeight - state.crop.top - state.crop.bottom,
                             1.0);
    return bounds;
}

bool ReleaseFlexyContainerBounds(DomainSnapshot& snapshot, std::wstring_view sourceId,
                                 const FrameSizeCallback& frameSize, bool force)
{
    // The source must already have lost its flexy setting or scene when this is called; while it
    // still counts as flexy, nothing is changed.
    const SourceDefinitionRecord* source = FindSource(snapshot, sourceId);
    if (source == nullptr || UsesFlexyContainer(snapshot, *source))
    {
        return false;
    }
    const bool groupLike = IsGroupLike(source);
    std::vector<std::wstring> itemIds;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.source_id == sourceId)
        {
            itemIds.push_back(item.id);
        }
    }
    bool changed = false;
    // States are edited in place and none are added, so the reference stays valid while the
    // helpers read the same snapshot. A later group therefore sees members that were already
    // converted.
    for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        // Type 2 is what a flexy container resolves to. States without bounds are touched only
        // with force, and other bounds types are left as they are.
        if (std::find(itemIds.begin(), itemIds.end(), state.scene_item_id) == itemIds.end() ||
            !(state.bounds.type == 2 || (force && state.bounds.type == 0)))
        {
            continue;
        }
        double nw = 1.0;
        double nh = 1.0;
        // A group's natural size is that of its content, which NaturalExtent does not measure.
        if (groupLike)
        {
            const Rect content = ResolveContentBounds(snapshot, state.layout_id, state.scene_item_id, frameSize);
            nw = content.width;
            nh = content.height;
        }
        else if (const SceneItemRecord* item = FindItem(snapshot, state.scene_item_id))
        {
            std::tie(nw, nh) = NaturalExtent(snapshot, state.layout_id, *item, frameSize);
        }
        // Works on a copy so that the implicit box can be filled in while the stored state keeps
        // its original scale for the steps below.
        SceneItemLayoutStateRecord copy = state;
        if (copy.bounds.type == 0)
        {
            DomainBounds fitted;
            fitted.type = 2;
            fitted.alignment = 0;
            fitted.width = std::max(std::abs(state.scale_x) > 1.0 ? std::abs(state.scale_x)
                                                                  : nw - state.crop.left - state.crop.right,
                                    1.0);
            fitted.height = std::max(std::abs(state.scale_y) > 1.0 ? std::abs(state.scale_y)
                                                                   : nh - state.crop.top - state.crop.bottom,
                                     1.0);
            copy.bounds = fitted;
        }
        const Rect placed = ResolveItemPlacement(copy, nw, nh);
        const double hx = HorizontalFactor(copy.alignment);
        const double vy = VerticalFactor(copy.alignment);
        // The centre of the fit box, about which the item has been rotating.
        const double bx = copy.x + (0.5 - hx) * copy.bounds.width;
        const double by = copy.y + (0.5 - vy) * copy.bounds.height;
        // Once the bounds are gone the item turns about its content centre instead. The offset
        // between the two centres is therefore rotated here, or a turned item would jump.
        const double dx = placed.left + placed.width / 2 - bx;
        const double dy = placed.top + placed.height / 2 - by;
        const double theta = state.rotation_degrees * kRadiansPerDegree;
        // Steps back from the content centre to the anchor for the new size. An unrotated 1920 x
        // 1080 item, anchored top left at (0, 0) and centred in a 400 x 400 box, has its centre at
        // (200, 200) and a size of 400 x 225, so it ends at x = 0 and y = 200 - 112.5 = 87.5.
        state.x = bx + dx * std::cos(theta) - dy * std::sin(theta) + (hx - 0.5) * placed.width;
        state.y = by + dx * std::sin(theta) + dy * std::cos(theta) + (vy - 0.5) * placed.height;
        // The fitted size becomes the scale, keeping the sign so that flips survive, and the box
        // is dropped.
        state.scale_x = std::copysign(placed.width, state.scale_x);
        state.scale_y = std::copysign(placed.height, state.scale_y);
        state.bounds = DomainBounds{};
        changed = true;
    }
    return changed;
}

bool IsEffectivelyLocked(const DomainSnapshot& snapshot, const SceneItemLayoutStateRecord& state)
{
    const SceneItemRecord* item = FindItem(snapshot, state.scene_item_id);
    if (item == nullptr)
    {
        return false;
    }
    if (item->is_locked || item->transform_sync_locked)
    {
        return true;
    }
    if (item->parent_group_item_id.empty())
    {
        return false;
    }
    // Looks at the direct parent only, and only at its own lock: a lock further up or a
    // synchronised transform on the parent does not count.
    const SceneItemRecord* parent = FindItem(snapshot, item->parent_group_item_id);
    return parent != nullptr && parent->is_locked;
}

SceneItemLayoutStateRecord ToSceneGeometry(const DomainSnapshot& snapshot, SceneItemLayoutStateRecord state,
                                           double naturalWidth, double naturalHeight,
                                           const FrameSizeCallback& frameSize)
{
    // Has to come before the mapping, so that the implicit box is scaled along with the item. It
    // also applies to an item without a parent, whose state is otherwise returned unchanged.
    state.bounds = ResolveFlexyContainerBounds(snapshot, state, naturalWidth, naturalHeight);
    if (const auto parent = ParentOf(snapshot, state))
    {
        const Matrix m = ParentMatrix(snapshot, state.layout_id, parent->first, frameSize);
        // Maps a single level; for nested groups the result is still in the space of the next
        // group up.
        MapPlacement(state, m, parent->second->rotation_degrees, naturalWidth, naturalHeight);
    }
    return state;
}

// Needs no snapshot, so it cannot resolve flexy bounds: the caller passes a state whose bounds are
// already explicit, and the content size of the group.
SceneItemLayoutStateRecord ToSceneGeometry(SceneItemLayoutStateRecord state,
                                           const SceneItemLayoutStateRecord& parentState, double contentWidth,
                                           double contentHeight, double naturalWidth, double naturalHeight)
{
    MapPlacement(state, ParentMatrixFrom(parentState, contentWidth, contentHeight), parentState.rotation_degrees,
                 naturalWidth, naturalHeight);
    return state;
}

SceneItemLayoutStateRecord ToParentGeometry(const DomainSnapshot& snapshot, SceneItemLayoutStateRecord state,
                                            double naturalWidth, double naturalHeight,
                                            const FrameSizeCallback& frameSize)
{
    if (const auto parent = ParentOf(snapshot, state))
    {
        const Matrix m = ParentMatrix(snapshot, state.layout_id, parent->first, frameSize);
        // Uses the inverse matrix and the negated parent rotation. Bounds that ToSceneGeometry
        // made explicit stay explicit; they are only rescaled, not turned back into implicit ones.
        MapPlacement(state, Inverse(m), -parent->second->rotation_degrees, naturalWidth, naturalHeight);
    }
    return state;
}

} // namespace Orvex::Native::Core::SourceGroups
