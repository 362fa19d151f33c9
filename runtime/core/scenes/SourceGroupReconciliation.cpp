/*
 * Keeps scene items in place when a source changes size or the content of a group changes. A scale
 * value with a magnitude above 1 is a size in pixels with the flip as its sign; 1 or less stands
 * for the natural size less the crop. The work ends in ReconcileGeometry, which compares two
 * snapshots, moves regrouped items between coordinate spaces, then refits groups so that their
 * content starts at (0, 0) again. The dimension functions rescale the affected items before
 * calling it, and ProjectGeometryEdit runs it on a reduced copy for previews.
 */
#include "runtime/core/scenes/SourceGroupGeometry.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceDimensions.h"
#include "runtime/core/scenes/SourceGroupGeometryDetail.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Orvex::Native::Core::SourceGroups
{
namespace
{

using namespace Detail;

// The source size that was last reconciled, stored as two Int64 rows. SavedVideoDimensions accepts
// them only as a pair.
constexpr wchar_t kVideoWidthSetting[] = L"geometry.videoWidth";
constexpr wchar_t kVideoHeightSetting[] = L"geometry.videoHeight";

bool IsVideoDimensionKey(std::wstring_view key)
{
    return key == kVideoWidthSetting || key == kVideoHeightSetting;
}

// Overwrites the first row with the key, whatever kind of value it held, or appends one. An append
// can move the list's storage, so references into it may not survive the call.
void SetInt64(std::vector<SourceSettingRecord>& settings, std::wstring_view key, std::int64_t value)
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const SourceSettingRecord& setting) { return setting.key == key; });
    if (found == settings.end())
    {
        settings.push_back(SourceSettingRecord{std::wstring(key), SettingValue::Int64(value)});
    }
    else
    {
        found->value = SettingValue::Int64(value);
    }
}

SourceDefinitionRecord* FindMutableSource(DomainSnapshot& snapshot, std::wstring_view id)
{
    const auto found = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                    [&](const SourceDefinitionRecord& source) { return source.id == id; });
    return found == snapshot.source_definitions.end() ? nullptr : &*found;
}

// A group without a state counts as unrotated, which agrees with the identity that ParentMatrix
// gives in that case.
double RotationIn(const DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view itemId)
{
    const SceneItemLayoutStateRecord* state = LayoutState(snapshot, layoutId, itemId);
    return state == nullptr ? 0.0 : state->rotation_degrees;
}

// Moves and resizes a group without bounds so that its content stays on the canvas when
// its content bounds change from `before` to `after`.
void FollowContent(SceneItemLayoutStateRecord& s, const Rect& before, const Rect& after)
{
    // The floor of 1 keeps the divisions below finite when the crop takes up the whole width or
    // height.
    const double oldLx = std::max(before.width - s.crop.left - s.crop.right, 1.0);
    const double oldLy = std::max(before.height - s.crop.top - s.crop.bottom, 1.0);
    const double newLx = std::max(after.width - s.crop.left - s.crop.right, 1.0);
    const double newLy = std::max(after.height - s.crop.top - s.crop.bottom, 1.0);
    const double dx = std::abs(s.scale_x) > 1.0 ? std::abs(s.scale_x) : oldLx;
    const double dy = std::abs(s.scale_y) > 1.0 ? std::abs(s.scale_y) : oldLy;
    // Stretch per content unit, with the flip as its sign: content 200 wide shown at -400 gives
    // -2.
    const double sx = dx / oldLx * (s.scale_x < 0 ? -1.0 : 1.0);
    const double sy = dy / oldLy * (s.scale_y < 0 ? -1.0 : 1.0);
    const double theta = s.rotation_degrees * kRadiansPerDegree;
    // Rotation times scale, which turns a shift inside the content into a shift on the canvas.
    const double a = std::cos(theta) * sx;
    const double b = -std::sin(theta) * sy;
    const double c = std::sin(theta) * sx;
    const double d = std::cos(theta) * sy;
    const double hx = HorizontalFactor(s.alignment);
    const double vy = VerticalFactor(s.alignment);
    // x and y locate the anchor, so the centre follows from the alignment factor: x = 100, a width
    // of 400 and a left anchor (0) give 300.
    const double centreX = s.x - hx * dx + dx / 2;
    const double centreY = s.y - vy * dy + dy / 2;
    // How far the visible centre moves within the content. The old content is taken to start at 0,
    // as RebaseMembers leaves it. Growth from 200 to 300 at the right gives 150 - 100 = 50; the
    // same growth at the left has after.left = -100 and gives -50.
    const double deltaX = (after.left + s.crop.left + newLx / 2) - (s.crop.left + oldLx / 2);
    const double deltaY = (after.top + s.crop.top + newLy / 2) - (s.crop.top + oldLy / 2);
    const double newCentreX = centreX + a * deltaX + b * deltaY;
    const double newCentreY = centreY + c * deltaX + d * deltaY;
    const double width = std::abs(sx) * newLx;
    const double height = std::abs(sy) * newLy;
    // The flip survives through copysign. A group that was at its natural size gets an explicit
    // one here.
    s.scale_x = std::copysign(width, s.scale_x);
    s.scale_y = std::copysign(height, s.scale_y);
    // The centre step in reverse, with the new size. For growth at the right and a stretch of 2,
    // the centre goes from 300 to 400 and x = 400 - 300 = 100, so the left edge stays put.
    s.x = newCentreX + (hx - 0.5) * width;
    s.y = newCentreY + (vy - 0.5) * height;
}

// Shifts the group's direct members in one layout so that content starting at (left, top) starts
// at (0, 0). Members of nested groups are skipped, because their positions are relative to their
// own group.
void RebaseMembers(DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view groupItemId, double left,
                   double top)
{
    for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (state.layout_id != layoutId)
        {
            continue;
        }
        const SceneItemRecord* member = FindItem(snapshot, state.scene_item_id);
        if (member != nullptr && member->parent_group_item_id == groupItemId)
        {
            state.x -= left;
            state.y -= top;
        }
    }
}

// Stores a source's new size (nw, nh), rescales its placements from the old size (ow, oh) and
// refits the groups; returns whether anything changed. The rounded new size must fit in 32 bits.
// An old size of 0 means unknown: the new size is stored, but the placements stay as they are.
bool ReconcileDimensions(DomainSnapshot& snapshot, std::wstring_view sourceId, double ow, double oh, double nw,
                         double nh, const FrameSizeCallback& frameSize)
{
    SourceDefinitionRecord* source = FindMutableSource(snapshot, sourceId);
    if (source == nullptr)
    {
        return false;
    }
    const auto roundedW = static_cast<std::uint32_t>(std::llround(nw));
    const auto roundedH = static_cast<std::uint32_t>(std::llround(nh));
    bool changed = SavedVideoDimensions(*source) != std::pair{roundedW, roundedH};
    const bool anyGroup = std::any_of(snapshot.scene_items.begin(), snapshot.scene_items.end(),
                                      [&](const SceneItemRecord& item) {
                                          return IsGroupLike(FindSource(snapshot, item.source_id));
                                      });
    std::optional<DomainSnapshot> before;
    if (anyGroup)
    {
        // Copied before the edits below, because the refit at the end needs the old state. Without
        // a group there is nothing to refit and the costly copy is saved.
        before = snapshot;
    }
    if (ow > 0 && oh > 0 && before)
    {
        // A configured source may already carry its new size in the snapshot, and so in the copy.
        // The old size is put back there so that the copy describes the time before the change.
        if (SourceDefinitionRecord* copy = FindMutableSource(*before, sourceId); copy != nullptr)
        {
            if (const auto dimensions = SourceDimensions::Read(*copy))
            {
                SourceDimensions::Apply(*dimensions, ow, oh, copy->settings);
            }
        }
    }
    if (changed)
    {
        SetInt64(source->settings, kVideoWidthSetting, std::llround(nw));
        SetInt64(source->settings, kVideoHeightSetting, std::llround(nh));
    }
    // From here on only placements change, so an early return still reports a newly stored size.
    // Written as a negation, the test also stops on a NaN old size.
    if (!(ow > 0 && oh > 0) || (ow == nw && oh == nh) || UsesFlexyContainer(snapshot, *source))
    {
        return changed;
    }
    std::vector<std::wstring> itemIds;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.source_id == sourceId)
        {
            itemIds.push_back(item.id);
        }
    }
    if (itemIds.empty())
    {
        return changed;
    }
    const auto ofSource = [&](const SceneItemLayoutStateRecord& state) {
        return std::find(itemIds.begin(), itemIds.end(), state.scene_item_id) != itemIds.end() &&
               state.bounds.type == 0;
    };
    for (SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (!ofSource(state))
        {
            continue;
        }
        // Only explicit sizes are scaled; a natural one follows the source by itself. Using the
        // cropped sizes keeps the stretch: from 1920 to 1280 without crop, 960 becomes 1280 * 960
        // / 1920 = 640, and a negative value stays negative.
        if (std::abs(state.scale_x) > 1.0)
        {
            const double scaled = std::max(nw - state.crop.left - state.crop.right, 1.0) * state.scale_x /
                                  std::max(ow - state.crop.left - state.crop.right, 1.0);
            if (std::isfinite(scaled) && scaled != state.scale_x)
            {
                state.scale_x = scaled;
                changed = true;
            }
        }
        if (std::abs(state.scale_y) > 1.0)
        {
            const double scaled = std::max(nh - state.crop.top - state.crop.bottom, 1.0) * state.scale_y /
                                  std::max(oh - state.crop.top - state.crop.bottom, 1.0);
            if (std::isfinite(scaled) && scaled != state.scale_y)
            {
                state.scale_y = scaled;
                changed = true;
            }
        }
    }
    if (before)
    {
        for (SceneItemLayoutStateRecord& state : before->scene_item_layout_states)
        {
            if (!ofSource(state))
            {
                continue;
            }
            // Writes a natural size out in the old copy, 1 becoming 1920 for an uncropped source
            // of that width, so that the copy holds the old size whatever the source measures now.
            if (std::abs(state.scale_x) <= 1.0)
            {
                state.scale_x = std::copysign(std::max(ow - state.crop.left - state.crop.right, 1.0), state.scale_x);
            }
            if (std::abs(state.scale_y) <= 1.0)
            {
                state.scale_y = std::copysign(std::max(oh - state.crop.top - state.crop.bottom, 1.0), state.scale_y);
            }
        }
        // The scales changed above are already counted, so this comparison catches only what the
        // refit does. Both snapshots have the same parents, so the regrouping pass finds no work.
        const std::vector<SceneItemLayoutStateRecord> kept = snapshot.scene_item_layout_states;
        ReconcileGeometry(*before, snapshot, frameSize);
        changed = changed || kept != snapshot.scene_item_layout_states;
    }
    return changed;
}

} // namespace

// Gives both values or {0, 0}: a width without a height counts as unknown. Rows of another kind or
// outside 1 to 4294967295 are passed over, which makes the casts lossless. If a key occurs twice,
// the last valid row wins.
std::pair<std::uint32_t, std::uint32_t> SavedVideoDimensions(const SourceDefinitionRecord& source)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (setting.value.kind != SettingValueKind::Int64 || setting.value.int64Value < 1 ||
            setting.value.int64Value > 4294967295LL)
        {
            continue;
        }
        if (setting.key == kVideoWidthSetting)
        {
            width = static_cast<std::uint32_t>(setting.value.int64Value);
        }
        else if (setting.key == kVideoHeightSetting)
        {
            height = static_cast<std::uint32_t>(setting.value.int64Value);
        }
    }
    return width != 0 && height != 0 ? std::pair{width, height} : std::pair<std::uint32_t, std::uint32_t>{0, 0};
}

// Carries the stored size over when settings are replaced. Dimension rows in the incoming list are
// dropped first, so they can neither override the stored ones nor double them. The two lists must
// be separate, or the erase would remove the rows to be copied.
void PreserveVideoDimensions(const SourceDefinitionRecord& source, std::vector<SourceSettingRecord>& newSettings)
{
    std::erase_if(newSettings, [](const SourceSettingRecord& setting) { return IsVideoDimensionKey(setting.key); });
    for (const SourceSettingRecord& setting : source.settings)
    {
        if (IsVideoDimensionKey(setting.key))
        {
            newSettings.push_back(setting);
        }
    }
}

// `current` holds the edit and is adjusted in place. Regrouping comes first, because a group's
// bounds can be measured only once its members are in its own space.
void ReconcileGeometry(const DomainSnapshot& previous, DomainSnapshot& current, const FrameSizeCallback& frameSize)
{
    for (const SceneItemRecord& item : current.scene_items)
    {
        const SceneItemRecord* before = FindItem(previous, item.id);
        if (before == nullptr || before->parent_group_item_id == item.parent_group_item_id)
        {
            continue;
        }
        for (SceneItemLayoutStateRecord& state : current.scene_item_layout_states)
        {
            if (state.scene_item_id != item.id)
            {
                continue;
            }
            const auto [nw, nh] = NaturalExtent(current, state.layout_id, item, frameSize);
            // Out of the old group first, then into the new one, since the inverse matrix expects
            // coordinates outside the group. A top-level item has an empty parent id and needs
            // just one of the two steps.
            if (!before->parent_group_item_id.empty())
            {
                const Matrix m = ParentMatrix(previous, state.layout_id, before->parent_group_item_id, frameSize);
                MapPlacement(state, m, RotationIn(previous, state.layout_id, before->parent_group_item_id), nw, nh);
            }
            if (!item.parent_group_item_id.empty())
            {
                // The new group's matrix comes from `previous` too, because its frame in `current`
                // is fitted to the new member only in the second pass.
                const Matrix m = ParentMatrix(previous, state.layout_id, item.parent_group_item_id, frameSize);
                MapPlacement(state, Inverse(m), -RotationIn(previous, state.layout_id, item.parent_group_item_id), nw,
                             nh);
            }
        }
    }

    for (const SceneItemRecord& group : current.scene_items)
    {
        if (!IsGroupLike(FindSource(current, group.source_id)))
        {
            continue;
        }
        for (std::size_t i = 0; i < current.scene_item_layout_states.size(); ++i)
        {
            if (current.scene_item_layout_states[i].scene_item_id != group.id)
            {
                continue;
            }
            const std::wstring layoutId = current.scene_item_layout_states[i].layout_id;
            // A group without an earlier state in this layout has no old frame to follow.
            if (LayoutState(previous, layoutId, group.id) == nullptr)
            {
                continue;
            }
            const Rect before = ResolveContentBounds(previous, layoutId, group.id, frameSize);
            const Rect after = ResolveContentBounds(current, layoutId, group.id, frameSize);
            // An origin other than (0, 0) needs work even at an unchanged size, for instance when
            // all members moved by 20.
            if (after.left == 0 && after.top == 0 && after.width == before.width && after.height == before.height)
            {
                continue;
            }
            SceneItemLayoutStateRecord& state = current.scene_item_layout_states[i];
            // A group with a bounds type keeps its own frame, but its members are still rebased.
            if (state.bounds.type == 0)
            {
                FollowContent(state, before, after);
            }
            // Counterpart of the centre shift in FollowContent: if the content now starts at x =
            // -50, the members gain 50 while the group's frame has moved to make up for it.
            RebaseMembers(current, layoutId, group.id, after.left, after.top);
        }
    }
}

// Gives a group its first frame in each layout where it has a state. The members must still be
// placed in the space around the group: if they span 100 to 500, the group gets x = 100 and a
// width of 400, and a member at 100 moves to 0.
void InitializeGeometry(DomainSnapshot& snapshot, std::wstring_view groupItemId, const FrameSizeCallback& frameSize)
{
    for (std::size_t i = 0; i < snapshot.scene_item_layout_states.size(); ++i)
    {
        if (snapshot.scene_item_layout_states[i].scene_item_id != groupItemId)
        {
            continue;
        }
        const std::wstring layoutId = snapshot.scene_item_layout_states[i].layout_id;
        const Rect content = ResolveContentBounds(snapshot, layoutId, groupItemId, frameSize);
        SceneItemLayoutStateRecord& group = snapshot.scene_item_layout_states[i];
        group.x = content.left;
        group.y = content.top;
        group.scale_x = content.width;
        group.scale_y = content.height;
        // Without rotation and with a top left anchor, the group's offset and the members' shift
        // cancel out, so nothing moves on screen.
        group.rotation_degrees = 0;
        group.alignment = kAlignmentTopLeft;
        RebaseMembers(snapshot, layoutId, groupItemId, content.left, content.top);
    }
}

// Expects the new settings to be in the snapshot already and previousSource to hold the old ones.
// Without a configured size on both sides nothing is done.
bool ReconcileConfiguredSourceDimensions(DomainSnapshot& snapshot, const SourceDefinitionRecord& previousSource,
                                         const FrameSizeCallback& frameSize)
{
    const SourceDefinitionRecord* current = FindSource(snapshot, previousSource.id);
    if (current == nullptr)
    {
        return false;
    }
    const auto before = SourceDimensions::Read(previousSource);
    const auto after = SourceDimensions::Read(*current);
    if (!before || !after || (before->width == after->width && before->height == after->height))
    {
        return false;
    }
    return ReconcileDimensions(snapshot, previousSource.id, before->width, before->height, after->width,
                               after->height, frameSize);
}

bool ReconcileSourceVideoDimensions(DomainSnapshot& snapshot, const SourceVideoDimensionsChange& change,
                                    const FrameSizeCallback& frameSize)
{
    if (change.width == 0 || change.height == 0)
    {
        return false;
    }
    const SourceDefinitionRecord* source = FindSource(snapshot, change.sourceId);
    if (source == nullptr || !SourceTypeRegistry::UsesNaturalSizePlacement(source->source_type_value))
    {
        return false;
    }
    if (const auto configured = SourceDimensions::Read(*source))
    {
        // The settings decide for a configured source: with 1920 x 1080 configured, a report of
        // 1280 x 720 is ignored. A matching report is passed as both old and new size, so it is
        // stored without scaling a placement.
        if (change.width != std::llround(configured->width) || change.height != std::llround(configured->height))
        {
            return false;
        }
        return ReconcileDimensions(snapshot, change.sourceId, configured->width, configured->height,
                                   configured->width, configured->height, frameSize);
    }
    auto [oldW, oldH] = SavedVideoDimensions(*source);
    // The stored size takes precedence over the caller's previous size, which is used only when no
    // complete pair is stored.
    if (oldW == 0 || oldH == 0)
    {
        oldW = change.previousWidth;
        oldH = change.previousHeight;
    }
    return ReconcileDimensions(snapshot, change.sourceId, oldW, oldH, change.width, change.height, frameSize);
}

// Works out what the edits would do to the groups without touching `snapshot`. If no edited item
// has a parent group, the edits come back unchanged with content sizes of 0.
std::vector<GeometryPreview> ProjectGeometryEdit(const DomainSnapshot& snapshot, std::wstring_view sceneId,
                                                 std::wstring_view layoutId,
                                                 const std::vector<SceneItemLayoutStateRecord>& edits,
                                                 const FrameSizeCallback& frameSize)
{
    std::vector<GeometryPreview> previews;
    if (edits.empty())
    {
        return previews;
    }
    const bool grouped = std::any_of(edits.begin(), edits.end(), [&](const SceneItemLayoutStateRecord& edit) {
        const SceneItemRecord* item = FindItem(snapshot, edit.scene_item_id);
        return item != nullptr && !item->parent_group_item_id.empty();
    });
    if (!grouped)
    {
        for (const SceneItemLayoutStateRecord& edit : edits)
        {
            previews.push_back(GeometryPreview{edit, 0, 0});
        }
        return previews;
    }
    // Limiting the copy to one scene and one layout keeps it cheap. Items go in first, because the
    // state filter below looks them up in `reduced`.
    DomainSnapshot reduced;
    std::vector<std::wstring> sourceIds;
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (item.scene_id == sceneId)
        {
            reduced.scene_items.push_back(item);
            if (std::find(sourceIds.begin(), sourceIds.end(), item.source_id) == sourceIds.end())
            {
                sourceIds.push_back(item.source_id);
            }
        }
    }
    for (const LayoutRecord& layout : snapshot.layouts)
    {
        if (layout.id == layoutId)
        {
            reduced.layouts.push_back(layout);
        }
    }
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (state.layout_id == layoutId && FindItem(reduced, state.scene_item_id) != nullptr)
        {
            reduced.scene_item_layout_states.push_back(state);
        }
    }
    for (const std::wstring& id : sourceIds)
    {
        const SourceDefinitionRecord* source = FindSource(snapshot, id);
        if (source == nullptr)
        {
            continue;
        }
        SourceDefinitionRecord kept;
        kept.id = source->id;
        kept.source_type_value = source->source_type_value;
        for (const SourceSettingRecord& setting : source->settings)
        {
            if (setting.key == L"width" || setting.key == L"height" || setting.key == L"templateWidth" ||
                setting.key == L"templateHeight")
            {
                kept.settings.push_back(setting);
            }
        }
        reduced.source_definitions.push_back(std::move(kept));
    }
    // Taken before the edits are applied, since the reconciliation compares both sides.
    const DomainSnapshot previous = reduced;
    for (SceneItemLayoutStateRecord& state : reduced.scene_item_layout_states)
    {
        const auto edit = std::find_if(edits.begin(), edits.end(), [&](const SceneItemLayoutStateRecord& candidate) {
            return candidate.scene_item_id == state.scene_item_id;
        });
        if (edit != edits.end())
        {
            // The edit replaces the whole state, but the layout id is put back so that the state
            // stays in the previewed layout.
            const std::wstring layout = state.layout_id;
            state = *edit;
            state.layout_id = layout;
        }
    }
    ReconcileGeometry(previous, reduced, frameSize);
    // Returns the scene's other states along with the edited ones, because one moved member can
    // shift its siblings and resize its group.
    for (const SceneItemLayoutStateRecord& state : reduced.scene_item_layout_states)
    {
        GeometryPreview preview{state, 0, 0};
        const SceneItemRecord* item = FindItem(reduced, state.scene_item_id);
        if (item != nullptr && IsGroupLike(FindSource(reduced, item->source_id)))
        {
            const Rect content = ResolveContentBounds(reduced, layoutId, item->id, frameSize);
            preview.contentWidth = content.width;
            preview.contentHeight = content.height;
        }
        previews.push_back(std::move(preview));
    }
    return previews;
}

} // namespace Orvex::Native::Core::SourceGroups
