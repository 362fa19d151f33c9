/*
 * Animates scene items towards a new arrangement and plays visibility effects, by rewriting the
 * presented state frame by frame. Retargeting compares the next state with the committed one and,
 * for a reordered scene, stores where its items are drawn now as the starting point. Applying then
 * blends those starts towards the committed rectangles and drops transitions that have ended.
 * Retargeting therefore has to run while the committed state is still the old one. Visibility
 * effects live in a separate map and follow their own matching rules.
 */
#include "runtime/graphics/SceneArrangementTransitions.h"

#include "runtime/graphics/SceneItemTransitions.h"
#include "runtime/graphics/TransitionFrameClock.h"
#include "runtime/graphics/composition/ContentTransitions.h"
#include "runtime/graphics/composition/MoveItemInterpolation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Orvex::Native::Graphics
{
namespace
{

bool Animates(const SceneRenderScene& scene) noexcept
{
    return scene.arrangeDurationMs > 0;
}

// The items that take part in arrangement transitions, in the scene's order.
std::vector<const SceneRenderItem*> ArrangedItems(const SceneRenderScene& scene)
{
    std::vector<const SceneRenderItem*> items;
    for (const SceneRenderItem& item : scene.items)
    {
        if (item.autoArranged && item.visible)
        {
            items.push_back(&item);
        }
    }
    return items;
}

// Exact equality of the rectangle: a NaN never matches.
bool SameRectangle(const SceneRenderItem& a, const SceneRenderItem& b) noexcept
{
    return a.x == b.x && a.y == b.y && a.horizontalScale == b.horizontalScale && a.verticalScale == b.verticalScale;
}

// Order counts as well as content: the same items with the same rectangles in a different sequence
// are a changed arrangement.
bool SameArrangement(const std::vector<const SceneRenderItem*>& a, const std::vector<const SceneRenderItem*>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SceneRenderItem* x, const SceneRenderItem* y) {
        return x->id == y->id && SameRectangle(*x, *y);
    });
}

// The transition for a scene whose arranged items changed, or none when nothing moves
// into a new order.
std::optional<ArrangementTransition> StartArrangement(const SceneRenderScene& scene,
                                                      const std::vector<const SceneRenderItem*>& was,
                                                      const std::vector<const SceneRenderItem*>& now,
                                                      const SceneRenderScene& drawn, std::uint64_t frame,
                                                      TransitionFrameRate rate)
{
    // Only a reordering of the same items animates. A single item cannot change order, and a
    // different count means items came or went.
    if (now.size() < 2 || was.size() != now.size())
    {
        return std::nullopt;
    }
    std::unordered_map<std::wstring, std::size_t> position;
    position.reserve(was.size());
    for (std::size_t i = 0; i < was.size(); ++i)
    {
        position.emplace(was[i]->id, i);
    }
    // Once this loop passes, each current id has an old index, so the at() lookup below cannot
    // throw.
    for (const SceneRenderItem* item : now)
    {
        if (!position.contains(item->id))
        {
            return std::nullopt;
        }
    }
    ArrangementTransition transition;
    bool reordered = false;
    for (std::size_t i = 0; i < now.size(); ++i)
    {
        const SceneRenderItem& b = *now[i];
        // With old order A, B, C and new order B, A, C, item B has old index 1 but new index 0,
        // which marks the scene as reordered. Items that only move or resize in place leave this
        // false.
        reordered = reordered || position.at(b.id) != i;
        // The start is the rectangle on screen, not the old committed one, so a change in the
        // middle of a transition continues from there without a jump. Items not drawn, or already
        // at their goal, get no placement.
        const SceneRenderItem* p = FindSceneItem(drawn, b.id);
        if (p == nullptr || SameRectangle(*p, b))
        {
            continue;
        }
        transition.placements.try_emplace(b.id,
                                          ArrangementTransition::Placement{p->x, p->y, p->horizontalScale, p->verticalScale});
    }
    if (!reordered || transition.placements.empty())
    {
        return std::nullopt;
    }
    transition.startFrame = frame;
    transition.durationFrames = FrameClockDurationFrames(rate.numerator, rate.denominator, scene.arrangeDurationMs);
    transition.easing = scene.arrangeEasing;
    transition.useMoveEasing = scene.arrangeMove.has_value();
    if (scene.arrangeMove)
    {
        transition.moveSettings = *scene.arrangeMove;
    }
    return transition;
}

// Keeps an extent at 1.0 or more; a NaN fails the comparison and also becomes 1.0.
double LimitExtent(double value) noexcept
{
    return value > 1.0 ? value : 1.0;
}

} // namespace

// Turns linear progress into eased progress, which the interpolation accepts above 1.0 as
// overshoot. Move settings, when the scene has them, replace the plain easing, and their input is
// capped at 1.0.
double EaseArrangementProgress(const ArrangementTransition& transition, double t) noexcept
{
    if (!transition.useMoveEasing)
    {
        return GeneratedSources::ApplyTransitionEasing(transition.easing, t);
    }
    return Composition::EaseMoveProgress(std::min(t, 1.0), transition.moveSettings.matchedEasing,
                                         transition.moveSettings.matchedEasingFunction);
}

// Blends from a to b, returning exactly b at e = 1 for finite values. When the signs differ, or
// one end is zero, the weighted sum avoids b - a, which could overflow. Otherwise the last line
// stops rounding from carrying the result past b on the wrong side: from 100 to 200, e = 0.9 gives
// min(190, 200) = 190, while e = 1.1 gives max(210, 200) = 210.
double InterpolateArrangementValue(double a, double b, double e) noexcept
{
    if ((a <= 0.0 && 0.0 <= b) || (b <= 0.0 && 0.0 <= a))
    {
        return e * b + (1.0 - e) * a;
    }
    if (e == 1.0)
    {
        return b;
    }
    const double x = a + e * (b - a);
    return (e > 1.0) == (b > a) ? std::max(x, b) : std::min(x, b);
}

void RetargetSceneArrangementTransitions(ArrangementTransitionMap& transitions, const SceneRenderState& committed,
                                         const SceneRenderState& presented, const SceneRenderState& next,
                                         std::uint64_t frame, TransitionFrameRate rate)
{
    // An empty map alone is not enough to return, as a scene may start animating; a non-empty one
    // still needs the clean-up below.
    if (transitions.empty() && std::none_of(next.scenes.begin(), next.scenes.end(), Animates))
    {
        return;
    }
    std::erase_if(transitions, [&next](const auto& entry) {
        const SceneRenderScene* scene = FindSceneRenderScene(next, entry.first.first, entry.first.second);
        return scene == nullptr || !Animates(*scene);
    });
    for (const SceneRenderScene& scene : next.scenes)
    {
        if (!Animates(scene))
        {
            continue;
        }
        const SceneRenderScene* old = FindSceneRenderScene(committed, scene.id, scene.layoutId);
        if (old == nullptr)
        {
            continue;
        }
        const std::vector<const SceneRenderItem*> was = ArrangedItems(*old);
        const std::vector<const SceneRenderItem*> now = ArrangedItems(scene);
        // An unchanged arrangement leaves a running transition alone, so unrelated scene updates
        // do not restart it.
        if (SameArrangement(was, now))
        {
            continue;
        }
        const SceneLayoutKey key{scene.id, scene.layoutId};
        // The running transition is dropped before a new one is tried. If the change does not
        // qualify, for instance because an item was added, the items go straight to their new
        // places.
        transitions.erase(key);
        const SceneRenderScene* drawn = FindSceneRenderScene(presented, scene.id, scene.layoutId);
        if (drawn == nullptr)
        {
            continue;
        }
        if (std::optional<ArrangementTransition> started = StartArrangement(scene, was, now, *drawn, frame, rate))
        {
            transitions.insert_or_assign(key, std::move(*started));
        }
    }
}

void ApplySceneArrangementTransitions(ArrangementTransitionMap& transitions, const SceneRenderState& committed,
                                      SceneRenderState& presented, std::uint64_t frame)
{
    for (auto entry = transitions.begin(); entry != transitions.end();)
    {
        const auto& [key, transition] = *entry;
        const std::uint64_t elapsed = FrameClockElapsedFrames(transition.startFrame, frame);
        const std::optional<std::size_t> index = FindSceneRenderSceneIndex(presented, key.first, key.second);
        const SceneRenderScene* target = FindSceneRenderScene(committed, key.first, key.second);
        // A finished transition is removed without writing anything, so the scene shows the
        // rectangles already in the presented state. This test also protects the division below:
        // with a duration of 0 frames, elapsed >= 0 holds at once.
        if (elapsed >= transition.durationFrames || !index || target == nullptr)
        {
            entry = transitions.erase(entry);
            continue;
        }
        const double e = EaseArrangementProgress(
            transition, static_cast<double>(elapsed) / static_cast<double>(transition.durationFrames));
        // Edit is requested only when there is something to move, so other scenes are not copied.
        if (!presented.scenes[*index].items.empty() && !transition.placements.empty())
        {
            SceneRenderScene& scene = presented.scenes.Edit(*index);
            for (SceneRenderItem& item : scene.items)
            {
                const auto from = transition.placements.find(item.id);
                // An item moves only if it has a stored start and still exists in the committed
                // scene; the others keep their presented values.
                const SceneRenderItem* to = from != transition.placements.end() ? FindSceneItem(*target, item.id) : nullptr;
                if (to == nullptr)
                {
                    continue;
                }
                const ArrangementTransition::Placement& p = from->second;
                item.x = InterpolateArrangementValue(p.x, to->x, e);
                item.y = InterpolateArrangementValue(p.y, to->y, e);
                // Overshoot can push a shrinking extent below zero: from 40 to 2 at e = 1.1 gives
                // -1.8, which is raised to 1.0. Positions have no such limit.
                item.horizontalScale = LimitExtent(InterpolateArrangementValue(p.width, to->horizontalScale, e));
                item.verticalScale = LimitExtent(InterpolateArrangementValue(p.height, to->verticalScale, e));
            }
        }
        ++entry;
    }
}

void ApplySourceItemVisibilityTransitions(SourceItemVisibilityTransitionMap& transitions,
                                          SceneRenderState& presented, std::uint64_t frame)
{
    // The set is rebuilt on each call, so sources whose entering effect has ended drop out of it.
    presented.identifierSet.clear();
    for (auto entry = transitions.begin(); entry != transitions.end();)
    {
        const std::wstring& key = entry->first;
        const SourceItemVisibilityTransition& transition = entry->second;
        // Progress is linear and capped at 1.0, so 15 of 60 frames give 0.25. A duration of 0
        // counts as complete, which avoids dividing by zero.
        const double progress =
            transition.durationFrames == 0
                ? 1.0
                : std::min(1.0, static_cast<double>(FrameClockElapsedFrames(transition.startFrame, frame)) /
                                    static_cast<double>(transition.durationFrames));
        const SceneRenderVisibilityTransition running = MakeVisibilityTransition(transition.start, progress);
        // An item with mapped text matches by that text alone, even if its id equals the key; only
        // items without it are compared by id and origin.
        const auto matches = [&key](const SceneRenderItem& item) {
            return item.mappedText ? *item.mappedText == key : item.id == key || item.originItemId == key;
        };
        bool matched = false;
        for (std::size_t s = 0; s < presented.scenes.size(); ++s)
        {
            const std::vector<SceneRenderItem>& items = presented.scenes[s].items;
            if (std::none_of(items.begin(), items.end(), matches))
            {
                continue; // only the scenes an effect reaches are copied
            }
            for (SceneRenderItem& item : presented.scenes.Edit(s).items)
            {
                if (!matches(item))
                {
                    continue;
                }
                // A keyed item shows only while its effect runs; an item matched by id or
                // link also stays shown at the end of an entering effect.
                if (progress < 1.0 || (!item.mappedText && transition.start.show))
                {
                    item.visible = true;
                }
                ApplyItemVisibilityTransition(item, running);
                matched = true;
                if (running.active && running.show)
                {
                    presented.identifierSet.insert(item.sourceId);
                }
            }
        }
        // Unlike an arrangement, an effect at progress 1.0 is applied once more before it is
        // removed. One that matched no item in any scene is removed at once, however much time it
        // had left. The erase comes last because key and transition refer into the entry.
        if (matched && progress < 1.0)
        {
            ++entry;
        }
        else
        {
            entry = transitions.erase(entry);
        }
    }
}

} // namespace Orvex::Native::Graphics
