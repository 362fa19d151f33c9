/*
 * Animates a multilayer group from its old layers to its new ones when its selected preset
 * changes. RetargetMultilayerPresetTransitions compares the committed and next states and stores,
 * under preset id and layout id, copies of the layers and nested scenes that a transition needs.
 * ApplyMultilayerPresetTransitions then works out the progress for a given frame and replaces the
 * group's members in the presented state with layers placed for that moment. Each transition has
 * two sides, every one with its own kind and easing. The map passed to both functions is the
 * shared state, and entries leave it when they finish, are superseded or lose their group.
 */
#include "runtime/graphics/MultilayerPresetTransitions.h"

#include "runtime/graphics/SceneItemTransitions.h"
#include "runtime/graphics/TransitionFrameClock.h"
#include "runtime/graphics/composition/ContentTransitions.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/MoveTransitionPlan.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace Orvex::Native::Graphics
{
namespace
{

// The first four are compared with a transition's kind; the last is written as a source type. They
// have to agree with the numbers held in the render state.
constexpr std::int32_t kCut = 1;
constexpr std::int32_t kSlide = 4;
constexpr std::int32_t kMove = 5;
constexpr std::int32_t kTwoColour = 9;
constexpr std::int32_t kSceneSourceKind = 15;

// Accepts a null scene so that callers can pass on a failed scene lookup and test just the item.
const SceneRenderItem* FirstItem(const SceneRenderScene* scene, const std::wstring& id)
{
    return scene != nullptr ? FindSceneItem(*scene, id) : nullptr;
}

// Appends copies of the scenes the layers show through nested groups (and theirs), each
// scene once.
void CollectNestedScenes(const SceneRenderState& state, const std::wstring& layoutId, const SceneRenderScene& layers,
                         std::vector<SceneRenderScene>& nested)
{
    for (const SceneRenderItem& item : layers.items)
    {
        const SceneRenderSource* source = Composition::FindSource(state, item.sourceId);
        if (!Composition::IsSourceGroup(source) || source->displayedSceneId.empty())
        {
            continue;
        }
        const SceneRenderScene* scene = Composition::FindScene(state, layoutId, source->displayedSceneId);
        // Comparing ids is enough because one call chain stays within a single layout.
        if (scene == nullptr || std::any_of(nested.begin(), nested.end(), [scene](const SceneRenderScene& held) {
                return held.id == scene->id;
            }))
        {
            continue;
        }
        // Held before the recursion, so a scene that leads back to itself is found in the list and
        // the recursion ends. `scene` points into the state, not into `nested`, and so survives
        // the list growing.
        nested.push_back(*scene);
        CollectNestedScenes(state, layoutId, *scene, nested);
    }
}

// The id prefix of the slide viewports: "preset-slide:<group>:<layout>:<n>:", with n
// raised past every nested scene (found in one pass) that already uses it, such as the
// viewports of a transition of the same group still on screen.
std::wstring SlidePrefix(const std::wstring& groupId, const std::wstring& layoutId,
                         const std::vector<SceneRenderScene>& nested)
{
    const std::wstring base = L"preset-slide:" + groupId + L":" + layoutId + L":";
    std::uint64_t n = 0;
    std::wstring candidate = base + L"0:";
    for (const SceneRenderScene& scene : nested)
    {
        // With group "g" and layout "l", a held scene "preset-slide:g:l:0:a" moves the candidate
        // on to "preset-slide:g:l:1:".
        if (scene.id.starts_with(candidate))
        {
            candidate = base + std::to_wstring(++n) + L":";
        }
    }
    return candidate;
}

// Makes `layer` one of the group's members for this frame.
void AddLayer(SceneRenderScene& scene, const std::wstring& groupId, SceneRenderItem layer, double weight,
              const SceneRenderItemVisibilityTransition* effect)
{
    // The negated comparison also drops a NaN weight. Hidden layers are dropped here too, which
    // lets callers pass a scene's items unfiltered.
    if (!(weight > 0.0) || !layer.visible)
    {
        return;
    }
    // The weight multiplies the layer's own opacity: 0.8 at weight 0.5 becomes 0.4. Edit marks and
    // any visibility transition the copy brought along are cleared, so that only `effect` acts on
    // it.
    layer.parentGroupItemId = groupId;
    layer.opacity = weight * layer.opacity;
    layer.editSelected = false;
    layer.editSelectionContext = false;
    layer.visibilityTransition = {};
    if (effect != nullptr)
    {
        ApplyItemVisibilityTransition(layer, *effect);
    }
    scene.items.push_back(std::move(layer));
}

// Kinds for which the layers themselves are replanned by the move planner, instead of each layer
// getting a visibility effect. The two-colour kind belongs here only with shader preset 7 or 8.
bool PlannedAsMove(const SceneRenderVisibilityTransitionStart& start) noexcept
{
    return start.kind == kMove ||
           (start.kind == kTwoColour && (start.effect.shaderPreset == 7 || start.effect.shaderPreset == 8));
}

// The layers of one side (old layers `from` into new layers `to`) at linear progress t.
void AddSide(const SceneRenderState& state, SceneRenderScene& scene, const std::wstring& groupId,
             const SceneRenderScene& from, const SceneRenderScene& to, const SceneRenderVisibilityTransitionStart& start,
             std::int64_t easing, double t)
{
    // A cut shows the new layers from the first frame. It still reaches this point when the other
    // side is animated, since only a pair of cuts is skipped on retargeting.
    if (start.kind == kCut)
    {
        for (const SceneRenderItem& item : to.items)
        {
            AddLayer(scene, groupId, item, 1.0, nullptr);
        }
        return;
    }
    if (PlannedAsMove(start))
    {
        GraphicsTransitionSnapshot snapshot;
        snapshot.kind = start.kind;
        // A plain move hands over linear progress, while the shader presets get the eased value.
        snapshot.progress = start.kind == kMove ? t : GeneratedSources::ApplyTransitionEasing(easing, t);
        snapshot.direction = start.direction;
        snapshot.swipeIn = start.swipeIn;
        snapshot.fadeColorArgb = start.color;
        snapshot.switchPoint = start.switchPoint;
        snapshot.lumaPattern = start.lumaWipePattern;
        snapshot.lumaCustomImagePath = start.lumaImagePath;
        snapshot.effect = start.effect;
        snapshot.browser = start.browser;
        snapshot.stingerCutPoint = start.stingerPoint;
        Composition::MoveTransitionRenderPlan plan =
            Composition::BuildMoveTransitionRenderPlan(state, from, to, snapshot, nullptr);
        for (Composition::MoveTransitionRenderEntry& entry : plan.Entries)
        {
            // The plan's opacity scale serves as the weight, so entries scaled to zero add no
            // layer. No effect is passed because the plan has already placed the item.
            AddLayer(scene, groupId, std::move(entry.Item), entry.OpacityScale, nullptr);
        }
        return;
    }
    const double e = GeneratedSources::ApplyTransitionEasing(easing, t);
    if (start.kind == kSlide)
    {
        // Both sides travel by the same vector, taken from the new scene's size. With direction 1,
        // width 1920 and e = 0.25, old layers are shifted by -480 and new ones by +1440: the new
        // set stays one width behind and reaches its own place at e = 1.
        const auto [dx, dy] = PresetSlideVector(start.direction, to.width, to.height);
        for (const SceneRenderItem* item : Composition::OrderedVisibleItems(from))
        {
            SceneRenderItem moved = *item;
            moved.x += dx * e;
            moved.y += dy * e;
            AddLayer(scene, groupId, std::move(moved), 1.0, nullptr);
        }
        for (const SceneRenderItem* item : Composition::OrderedVisibleItems(to))
        {
            SceneRenderItem moved = *item;
            moved.x += dx * (e - 1.0);
            moved.y += dy * (e - 1.0);
            AddLayer(scene, groupId, std::move(moved), 1.0, nullptr);
        }
        return;
    }
    // The running effect takes the eased progress: the effects themselves are linear.
    SceneRenderVisibilityTransition effect = MakeVisibilityTransition(start, e);
    // One effect object serves both directions: the old layers are added while it hides, then the
    // new ones while it shows. The new layers therefore follow the old ones in the item list.
    effect.show = false;
    for (const SceneRenderItem* item : Composition::OrderedVisibleItems(from))
    {
        AddLayer(scene, groupId, *item, 1.0, &effect);
    }
    effect.show = true;
    for (const SceneRenderItem* item : Composition::OrderedVisibleItems(to))
    {
        AddLayer(scene, groupId, *item, 1.0, &effect);
    }
}

} // namespace

std::pair<double, double> PresetSlideVector(std::int32_t direction, std::uint32_t width,
                                            std::uint32_t height) noexcept
{
    // The sides are converted to double before the minus sign, because negating an unsigned value
    // would wrap. An unknown direction gives no movement.
    switch (direction)
    {
    case 1: return {-static_cast<double>(width), 0.0};
    case 2: return {static_cast<double>(width), 0.0};
    case 3: return {0.0, -static_cast<double>(height)};
    case 4: return {0.0, static_cast<double>(height)};
    default: return {0.0, 0.0};
    }
}

void RetargetMultilayerPresetTransitions(MultilayerPresetTransitionMap& transitions,
                                         const SceneRenderState& committed, const SceneRenderState& presented,
                                         const SceneRenderState& next, std::uint64_t frame, TransitionFrameRate rate)
{
    // Transitions of groups that the next state no longer lists are dropped first; the first half
    // of the key is the preset id.
    std::erase_if(transitions, [&next](const auto& entry) {
        return std::none_of(next.multilayerPresets.begin(), next.multilayerPresets.end(),
                            [&entry](const MultilayerPresetRenderState& p) { return p.presetId == entry.first.first; });
    });
    for (const MultilayerPresetRenderState& p : next.multilayerPresets)
    {
        const auto previous = std::find_if(
            committed.multilayerPresets.begin(), committed.multilayerPresets.end(),
            [&p](const MultilayerPresetRenderState& q) { return q.presetId == p.presetId; });
        // A group that is new or kept its selection starts nothing, and a transition already
        // running for it goes on.
        if (previous == committed.multilayerPresets.end() || previous->selection == p.selection)
        {
            continue;
        }
        for (const SceneRenderScene& r : next.scenes)
        {
            // The target scene can exist in several layout versions, and each one gets its own
            // transition.
            if (r.id != p.targetId)
            {
                continue;
            }
            // Erased before the checks below, so that a new selection which cannot or need not be
            // animated still ends the transition towards the old one.
            transitions.erase({p.presetId, r.layoutId});
            if (p.durationMs <= 0 || (p.firstTransition.kind == kCut && p.secondTransition.kind == kCut))
            {
                continue;
            }
            // The starting layers come from the presented state, not the committed one, so a
            // change in the middle of a transition continues from the layers that state holds.
            const SceneRenderScene* drawn = FindSceneRenderScene(presented, r.id, r.layoutId);
            const SceneRenderItem* d = FirstItem(drawn, p.presetId);
            const SceneRenderItem* s = FirstItem(&r, p.presetId);
            // The group item must exist on both ends; otherwise the new selection appears without
            // animation.
            if (d == nullptr || s == nullptr)
            {
                continue;
            }
            MultilayerPresetTransition transition;
            transition.groups = Composition::GroupPresetTransitionLayers(
                presented, next, Composition::BuildSourceGroupScene(*drawn, *d), Composition::BuildSourceGroupScene(r, *s));
            // Nested scenes are gathered for the old layers of both sides before the slide
            // viewports are prepared, because SlidePrefix has to see the ids already in use.
            CollectNestedScenes(presented, r.layoutId, transition.groups.FromLayers[0], transition.nestedScenes);
            CollectNestedScenes(presented, r.layoutId, transition.groups.FromLayers[1], transition.nestedScenes);
            Composition::PreparePresetSlideViewports(transition.groups, p,
                                                     SlidePrefix(p.presetId, r.layoutId, transition.nestedScenes),
                                                     transition.nestedScenes);
            transition.startFrame = frame;
            transition.durationFrames = FrameClockDurationFrames(rate.numerator, rate.denominator, p.durationMs);
            // A copy, so that applying the transition does not depend on the preset states of a
            // later render state.
            transition.preset = p;
            transitions.insert_or_assign({p.presetId, r.layoutId}, std::move(transition));
        }
    }
}

void ApplyMultilayerPresetTransitions(MultilayerPresetTransitionMap& transitions, SceneRenderState& presented,
                                      std::uint64_t frame)
{
    // The iterator advances at the end of the body or through erase, never both, so removing an
    // entry skips none.
    for (auto entry = transitions.begin(); entry != transitions.end();)
    {
        const std::wstring& groupId = entry->first.first;
        const std::wstring& layoutId = entry->first.second;
        const MultilayerPresetTransition& transition = entry->second;
        const std::uint64_t elapsed = FrameClockElapsedFrames(transition.startFrame, frame);
        // This test also keeps a duration of zero away from the division below. With 30 frames, 15
        // elapsed gives t = 0.5, and at 30 the entry is removed without touching the scene, so t
        // stays below 1.
        if (elapsed >= transition.durationFrames)
        {
            entry = transitions.erase(entry);
            continue;
        }
        // Each nested scene is added together with a source of the same id that displays it, so a
        // layer can refer to it by that id. This comes before AddSide, which passes the presented
        // state to the move planner.
        for (const SceneRenderScene& nested : transition.nestedScenes)
        {
            SceneRenderSource& source = presented.sources.emplace_back();
            source.id = nested.id;
            source.sourceType = kSceneSourceKind;
            source.displayedSceneId = nested.id;
            presented.scenes.push_back(nested);
        }
        const std::optional<std::size_t> index =
            FindSceneRenderSceneIndex(presented, transition.preset.targetId, layoutId);
        // Without the target scene or its group item there is nothing to rewrite, and the
        // transition is given up.
        if (!index || FirstItem(&presented.scenes[*index], groupId) == nullptr)
        {
            entry = transitions.erase(entry);
            continue;
        }
        // The layers are planned against the state as it stands, then the group scene is
        // rewritten with them.
        SceneRenderScene layers;
        const double t = static_cast<double>(elapsed) / static_cast<double>(transition.durationFrames);
        const MultilayerPresetRenderState& preset = transition.preset;
        AddSide(presented, layers, groupId, transition.groups.FromLayers[0], transition.groups.ToLayers[0],
                preset.firstTransition, preset.firstTransitionParameter, t);
        AddSide(presented, layers, groupId, transition.groups.FromLayers[1], transition.groups.ToLayers[1],
                preset.secondTransition, preset.secondTransitionParameter, t);
        // Taken for editing only after both sides are built, since AddSide still reads the
        // presented state.
        SceneRenderScene& scene = presented.scenes.Edit(*index);
        // Removes the direct members only; the group item itself stays. The new layers then go to
        // the end of the list, the first side's before the second's.
        std::erase_if(scene.items, [&groupId](const SceneRenderItem& item) { return item.parentGroupItemId == groupId; });
        std::move(layers.items.begin(), layers.items.end(), std::back_inserter(scene.items));
        ++entry;
    }
}

} // namespace Orvex::Native::Graphics
