#include "LayerVisibilityTransitions.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/SceneItemTransitions.h"
#include "runtime/graphics/StingerVideoClip.h"
#include "runtime/graphics/TransitionFrameClock.h"
#include "runtime/graphics/composition/ChannelLayerTargeting.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/DynamicMotionFilter.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/composition/TextureKeys.h"

#include <algorithm>
#include <string_view>

namespace Orvex::Native::Graphics
{

namespace
{

constexpr int kMotionSourceDepthLimit = 32;

bool SameGuestScreenContext(const SceneRenderState& a, const SceneRenderState& b)
{
    return a.collectionId == b.collectionId && a.programSceneId == b.programSceneId && a.layoutId == b.layoutId;
}

void CollectMotionSources(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                          std::set<std::pair<std::wstring, std::wstring>>& visited,
                          std::unordered_set<std::wstring>& result);

void WalkMotionScene(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                     std::set<std::pair<std::wstring, std::wstring>>& visited,
                     std::unordered_set<std::wstring>& result)
{
    if (depth > kMotionSourceDepthLimit || !visited.emplace(scene.id, scene.layoutId).second)
    {
        return;
    }
    CollectMotionSources(state, scene, depth, visited, result);
}

void CollectMotionSources(const SceneRenderState& state, const SceneRenderScene& scene, int depth,
                          std::set<std::pair<std::wstring, std::wstring>>& visited,
                          std::unordered_set<std::wstring>& result)
{
    if (depth > kMotionSourceDepthLimit)
    {
        return;
    }
    std::optional<SceneRenderScene> framed;
    if (!scene.spotlightItemId.empty())
    {
        framed = scene;
        Composition::ApplySpotlightFraming(*framed);
    }
    const SceneRenderScene& walked = framed ? *framed : scene;
    for (const SceneRenderItem* item : Composition::OrderedVisibleItems(walked))
    {
        const SceneRenderSource* source = Composition::FindSource(state, item->sourceId);
        if (source == nullptr || !(item->opacity > 0.0))
        {
            continue;
        }
        if (FilterComposition::HasDynamicMotionFilter(source))
        {
            result.insert(source->id);
        }
        // Group sources show the group item's members; scene sources another scene of
        // the same layout.
        if (Composition::IsSourceGroup(source))
        {
            std::optional<SceneRenderScene> group;
            try
            {
                group = Composition::BuildSourceGroupScene(walked, *item);
            }
            catch (const GraphicsException&)
            {
                continue; // a group too large to compose shows nothing
            }
            CollectMotionSources(state, *group, depth + 1, visited, result);
        }
        else if (!source->displayedSceneId.empty())
        {
            if (const SceneRenderScene* nested = Composition::FindScene(state, walked.layoutId, source->displayedSceneId))
            {
                WalkMotionScene(state, *nested, depth + 1, visited, result);
            }
        }
    }
}

} // namespace

std::wstring GuestScreenRetentionKey(const std::wstring& frameSourceId)
{
    std::wstring key(1, L'\x1F');
    key += L"guest-screen-out:";
    key += frameSourceId;
    return key;
}

std::wstring ChannelLayerTransitionKey(ChannelLayerRenderKind kind, const std::wstring& layoutId,
                                       const std::wstring& layerId)
{
    std::wstring key = kind == ChannelLayerRenderKind::Underlay ? L"underlay:" : L"overlay:";
    key += layoutId;
    key += L':';
    key += layerId;
    return key;
}

std::wstring SpotlightLeavingItemPrefix(std::uint64_t revision)
{
    return L"spotlight-out:" + std::to_wstring(revision) + L":";
}

const ChannelLayerRenderDefinition* FindChannelLayerDefinition(const SceneRenderState& state,
                                                               ChannelLayerRenderKind kind,
                                                               const std::wstring& layoutId,
                                                               const std::wstring& layerId)
{
    for (const ChannelLayerRenderDefinition& definition : state.channelLayers)
    {
        if (definition.kind == kind && definition.layoutId == layoutId && definition.layerId == layerId)
        {
            return &definition;
        }
    }
    return nullptr;
}

std::optional<bool> FindGuestScreenVisibilityChange(const SceneRenderState& committed, const SceneRenderState& next)
{
    if (!SameGuestScreenContext(committed, next))
    {
        return std::nullopt;
    }
    const bool before = committed.guestScreenPlacement.has_value();
    const bool after = next.guestScreenPlacement.has_value();
    if (before == after)
    {
        return std::nullopt;
    }
    return after;
}

std::map<std::wstring, std::wstring> CurrentMultilayerPresetSelections(const SceneRenderState& committed)
{
    std::map<std::wstring, std::wstring> selections;
    for (const MultilayerPresetRenderState& preset : committed.multilayerPresets)
    {
        selections.emplace(preset.presetId, preset.selection);
    }
    return selections;
}

void PrepareSceneVisibilityTransitions(const SceneRenderState& committed, SceneRenderState& candidate)
{
    for (std::size_t index = 0; index < candidate.channelLayers.size(); ++index)
    {
        const ChannelLayerRenderDefinition& next = candidate.channelLayers[index];
        const ChannelLayerRenderDefinition* before =
            FindChannelLayerDefinition(committed, next.kind, next.layoutId, next.layerId);
        std::optional<SceneRenderVisibilityTransitionStart> start =
            Composition::ResolveChannelVisibilityTransitionStart(before, next);
        if (!start)
        {
            continue;
        }
        start->startPending = before == nullptr;
        start->fromItemIds = before != nullptr ? before->sceneIds : std::vector<std::wstring>{};
        start->toItemIds = next.sceneIds;
        candidate.channelLayers.Edit(index).transitionStart = std::move(*start);
    }
}

std::set<std::wstring> CollectGuestScreenOutgoingContentFrames(const SceneRenderState& committed,
                                                               const GuestScreenRenderPlacement& placement,
                                                               const std::wstring& collectionId,
                                                               const std::wstring& programSceneId)
{
    std::set<std::wstring> frameSources;
    // The placement's route text names the layout it is placed on.
    if (committed.guestScreenPlacement.has_value() || committed.collectionId != collectionId ||
        committed.programSceneId != programSceneId || committed.layoutId != placement.routeText)
    {
        return frameSources;
    }
    for (const SceneRenderScene& scene : committed.scenes)
    {
        if (scene.id != placement.sceneId)
        {
            continue;
        }
        for (const SceneRenderItem& item : scene.items)
        {
            if (!item.visible || item.id == placement.itemId)
            {
                continue;
            }
            const SceneRenderSource* source = Composition::FindSource(committed, item.sourceId);
            if (source == nullptr)
            {
                continue;
            }
            frameSources.insert(Composition::ResolveSceneItemFrameSourceId(source, item.sourceId, scene.layoutId));
        }
    }
    return frameSources;
}

std::unordered_set<std::wstring> EffectivelyVisibleItemIds(const SceneRenderScene& scene)
{
    std::unordered_map<std::wstring, const SceneRenderItem*> byId;
    byId.reserve(scene.items.size());
    for (const SceneRenderItem& item : scene.items)
    {
        byId.emplace(item.id, &item);
    }
    std::unordered_set<std::wstring> visible;
    for (const SceneRenderItem& item : scene.items)
    {
        if (Composition::ParentChainVisible(item, byId))
        {
            visible.insert(item.id);
        }
    }
    return visible;
}

std::unordered_set<std::wstring> VisibleMotionSources(const SceneRenderState& state, const std::wstring& sceneId)
{
    std::unordered_set<std::wstring> result;
    if (sceneId.empty())
    {
        return result;
    }
    std::set<std::pair<std::wstring, std::wstring>> visited;
    for (const SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId)
        {
            WalkMotionScene(state, scene, 0, visited, result);
        }
    }
    return result;
}

} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Graphics
{

namespace
{

std::optional<std::size_t> ChannelLayerIndex(const SceneRenderState& state, ChannelLayerRenderKind kind,
                                             const std::wstring& layoutId, const std::wstring& layerId)
{
    for (std::size_t index = 0; index < state.channelLayers.size(); ++index)
    {
        const ChannelLayerRenderDefinition& definition = state.channelLayers[index];
        if (definition.kind == kind && definition.layoutId == layoutId && definition.layerId == layerId)
        {
            return index;
        }
    }
    return std::nullopt;
}

// A start that animates: neither a cut nor of zero length.
bool Animates(const SceneRenderVisibilityTransitionStart& start)
{
    return start.kind != 1 && start.durationMs > 0;
}

std::uint64_t DurationFrames(const SceneRenderVisibilityTransitionStart& start, TransitionFrameRate rate)
{
    return FrameClockDurationFrames(rate.numerator, rate.denominator, start.durationMs);
}

// A stinger plays from its start in every transition that shows it.
void StartStingerPlayback(SceneRenderVisibilityTransitionStart& start)
{
    if (start.kind == 6)
    {
        start.stingerClip = CreateGraphicsStingerPlaybackClip(start.stingerClip);
    }
}

bool HasSource(const SceneRenderState& state, const std::wstring& sourceId)
{
    for (const SceneRenderSource& source : state.sources)
    {
        if (source.id == sourceId)
        {
            return true;
        }
    }
    return false;
}

// Draws the scene between its old look and its committed one at progress c: the old
// look held at 0, a move for kind 5, else entering and leaving items under the effect.
void DrawBetween(SceneRenderState& presented, SceneRenderScene& scene, const SceneRenderScene& from,
                 const SceneRenderVisibilityTransitionStart& start, double progress, const std::wstring& prefix)
{
    if (start.kind == 5)
    {
        ApplySceneItemMoveTransition(presented, scene, from, start.effect.moveSettings, progress);
    }
    else
    {
        ApplySceneItemVisibilityEffects(scene, from, MakeVisibilityTransition(start, progress), prefix);
    }
}

} // namespace

void PrepareChannelLayerVisibilityTransitions(const SceneRenderState& committed, const SceneRenderState& next,
                                              std::uint64_t frame, TransitionFrameRate rate,
                                              ChannelLayerVisibilityTransitions& transitions)
{
    static const std::vector<std::wstring> kNoScenes;
    for (const ChannelLayerRenderDefinition& layer : next.channelLayers)
    {
        const ChannelLayerRenderDefinition* before =
            FindChannelLayerDefinition(committed, layer.kind, layer.layoutId, layer.layerId);
        const std::vector<std::wstring>& oldIds = before != nullptr ? before->sceneIds : kNoScenes;
        if (oldIds == layer.sceneIds)
        {
            continue;
        }
        std::optional<SceneRenderVisibilityTransitionStart> resolved =
            Composition::ResolveChannelVisibilityTransitionStart(before, layer);
        if (!resolved)
        {
            continue;
        }
        SceneRenderVisibilityTransitionStart start =
            layer.transitionStart ? *layer.transitionStart : std::move(*resolved);
        const std::wstring key = ChannelLayerTransitionKey(layer.kind, layer.layoutId, layer.layerId);
        if (!Animates(start) || (oldIds.empty() && layer.sceneIds.empty()))
        {
            transitions.erase(key);
            continue;
        }
        const std::uint64_t durationFrames = DurationFrames(start, rate);
        StartStingerPlayback(start);
        transitions.insert_or_assign(key, ChannelLayerVisibilityTransition{layer.kind, layer.layerId, layer.layoutId,
                                                                           oldIds, layer.sceneIds, layer.alpha, frame,
                                                                           durationFrames, std::move(start)});
    }
}

void ApplyChannelLayerVisibilityTransitions(ChannelLayerVisibilityTransitions& transitions,
                                            SceneRenderState& presented, std::uint64_t frame)
{
    for (auto entry = transitions.begin(); entry != transitions.end();)
    {
        const ChannelLayerVisibilityTransition& running = entry->second;
        const std::optional<std::size_t> index =
            ChannelLayerIndex(presented, running.kind, running.layoutId, running.layerId);
        if (!index || running.durationFrames == 0)
        {
            entry = transitions.erase(entry);
            continue;
        }
        const double progress = static_cast<double>(FrameClockElapsedFrames(running.startFrame, frame)) /
                                static_cast<double>(running.durationFrames);
        if (progress >= 1.0)
        {
            entry = transitions.erase(entry);
            continue;
        }
        ChannelLayerRenderDefinition& layer = presented.channelLayers.Edit(*index);
        SceneRenderVisibilityTransition effect = MakeVisibilityTransition(running.start, progress);
        effect.active = true;
        effect.show = running.start.show;
        effect.progress = progress;
        effect.fromItemIds = running.outgoingSceneIds;
        effect.toItemIds = running.incomingSceneIds;
        layer.alpha = running.alpha;
        if (running.outgoingSceneIds.empty())
        {
            layer.sceneIds = running.incomingSceneIds;
        }
        else if (running.incomingSceneIds.empty())
        {
            layer.sceneIds = running.outgoingSceneIds;
            effect.show = false; // the layer hides its old scenes
        }
        else
        {
            layer.sceneIds = running.incomingSceneIds;
        }
        layer.visibilityTransition = std::move(effect);
        ++entry;
    }
}

void RetargetGuestScreenVisibilityTransition(const SceneRenderState& committed, const SceneRenderState& next,
                                             std::uint64_t frame, TransitionFrameRate rate,
                                             std::vector<GuestScreenVisibilityTransition>& transitions,
                                             GuestScreenFrameAccess& frames)
{
    const std::optional<bool> change = FindGuestScreenVisibilityChange(committed, next);
    if (!change)
    {
        if (SameGuestScreenContext(committed, next) && committed.guestScreenPlacement == next.guestScreenPlacement)
        {
            return; // nothing about the guest screen changed
        }
        transitions.clear(); // the context moved or the placement changed in place
        return;
    }
    const bool becomesVisible = *change;
    if (!becomesVisible && !transitions.empty() &&
        std::all_of(transitions.begin(), transitions.end(), [](const GuestScreenVisibilityTransition& running) {
            return !running.awaitedFrameSourceId.empty();
        }))
    {
        transitions.clear(); // it never showed, so nothing hides
        return;
    }
    transitions.clear();
    if (!next.visibilityTransitionStart)
    {
        return;
    }
    SceneRenderVisibilityTransitionStart start = *next.visibilityTransitionStart;
    if (!Animates(start))
    {
        return;
    }
    const std::uint64_t durationFrames = DurationFrames(start, rate);
    StartStingerPlayback(start);

    const SceneRenderState& placedIn = becomesVisible ? next : committed;
    const GuestScreenRenderPlacement& placement = *placedIn.guestScreenPlacement;
    const bool replacesContent = placement.mode != 0;
    std::lock_guard guard(frames.frameMutex);
    // Kept one second past the effect's planned end.
    const std::int64_t deadline =
        frames.now() + static_cast<std::int64_t>(start.durationMs) * 1'000'000 + 1'000'000'000;
    for (const SceneRenderScene& before : committed.scenes)
    {
        if (before.id != placement.sceneId)
        {
            continue;
        }
        const SceneRenderScene* after = FindSceneRenderScene(next, before.id, before.layoutId);
        if (after == nullptr)
        {
            continue;
        }
        const SceneRenderItem* guest = FindSceneItem(becomesVisible ? *after : before, placement.itemId);
        if (guest == nullptr || !guest->visible)
        {
            continue;
        }
        const SceneRenderSource* guestSource = Composition::FindSource(placedIn, guest->sourceId);
        if (guestSource == nullptr)
        {
            continue;
        }
        std::wstring awaited;
        if (becomesVisible)
        {
            awaited = Composition::ResolveSceneItemFrameSourceId(guestSource, guest->sourceId, before.layoutId);
        }

        SceneRenderScene from = before;
        std::vector<SceneRenderSource> retained;
        for (SceneRenderItem& item : from.items)
        {
            const bool isGuest = item.id == placement.itemId;
            if (isGuest && becomesVisible)
            {
                item.visible = false; // the old look never shows the guest screen
            }
            if (!item.visible || !((becomesVisible && replacesContent) || (!becomesVisible && isGuest)))
            {
                continue;
            }
            if (becomesVisible)
            {
                const SceneRenderItem* stays = FindSceneItem(*after, item.id);
                if (stays != nullptr && stays->visible)
                {
                    continue;
                }
            }
            const SceneRenderSource* source = Composition::FindSource(committed, item.sourceId);
            if (source == nullptr)
            {
                continue;
            }
            const std::wstring key = GuestScreenRetentionKey(
                Composition::ResolveSceneItemFrameSourceId(source, item.sourceId, before.layoutId));
            std::int64_t* expiry = frames.retainedFrameExpiry(key);
            if (expiry == nullptr)
            {
                continue; // no frame was kept: the item leaves showing its live source
            }
            *expiry = std::max(*expiry, deadline);
            SceneRenderSource& copy = retained.emplace_back(*source);
            copy.id = key;
            copy.frameSourceId = key;
            item.sourceId = key;
        }
        transitions.push_back(GuestScreenVisibilityTransition{placement.sceneId, before.layoutId, placement.itemId,
                                                              replacesContent, std::move(from), std::move(retained),
                                                              frame, durationFrames, start, std::move(awaited)});
    }
}

bool StepGuestScreenVisibilityTransition(GuestScreenVisibilityTransition& transition, SceneRenderState& presented,
                                         std::uint64_t frame, GuestScreenFrameAccess& frames)
{
    const std::optional<std::size_t> index = FindSceneRenderSceneIndex(presented, transition.sceneId, transition.layoutId);
    if (!index)
    {
        return true;
    }
    if (!transition.awaitedFrameSourceId.empty() && frames.hasRecentFrame &&
        frames.hasRecentFrame(transition.awaitedFrameSourceId, kGuestScreenFirstFrameMaxAgeMs))
    {
        // The guest's first frame is here: the effect runs its whole length from now.
        transition.awaitedFrameSourceId.clear();
        transition.startFrame = frame;
        std::lock_guard guard(frames.frameMutex);
        const std::int64_t until =
            frames.now() + static_cast<std::int64_t>(std::max(transition.start.durationMs, 0)) * 1'000'000;
        for (const SceneRenderSource& source : transition.retainedSources)
        {
            if (std::int64_t* expiry = frames.retainedFrameExpiry(source.id))
            {
                *expiry = std::max(*expiry, until);
            }
        }
    }
    const std::uint64_t elapsed =
        transition.awaitedFrameSourceId.empty() ? FrameClockElapsedFrames(transition.startFrame, frame) : 0;
    if (elapsed >= transition.durationFrames)
    {
        return true;
    }
    SceneRenderScene& scene = presented.scenes.Edit(*index);
    if (!transition.start.show)
    {
        for (SceneRenderItem& item : scene.items)
        {
            if (item.id == transition.itemId)
            {
                item.visible = false;
                break;
            }
        }
    }
    for (const SceneRenderSource& source : transition.retainedSources)
    {
        if (!HasSource(presented, source.id))
        {
            presented.sources.push_back(source);
        }
    }
    const double progress = static_cast<double>(elapsed) / static_cast<double>(transition.durationFrames);
    if (progress == 0.0)
    {
        scene.items = transition.fromScene.items; // the old look holds until the clock moves
    }
    else
    {
        DrawBetween(presented, scene, transition.fromScene, transition.start, progress, kGuestScreenLeavingItemPrefix);
    }
    return false;
}

void ApplyGuestScreenVisibilityTransition(std::vector<GuestScreenVisibilityTransition>& transitions,
                                          SceneRenderState& presented, std::uint64_t frame,
                                          GuestScreenFrameAccess& frames)
{
    std::erase_if(transitions, [&](GuestScreenVisibilityTransition& transition) {
        return StepGuestScreenVisibilityTransition(transition, presented, frame, frames);
    });
}

void RetargetSpotlightTransitions(const SceneRenderState& committed, const SceneRenderState& next,
                                  std::uint64_t frame, TransitionFrameRate rate, SpotlightTransitions& transitions,
                                  PendingSpotlightCompletions& pending)
{
    std::erase_if(pending, [&next](const auto& entry) {
        return std::none_of(next.scenes.begin(), next.scenes.end(), [&entry](const SceneRenderScene& scene) {
            return scene.id == entry.first && scene.spotlightValue == entry.second;
        });
    });
    for (const SceneRenderScene& scene : next.scenes)
    {
        if (scene.spotlightValue == 0)
        {
            continue;
        }
        const SceneRenderScene* old = FindSceneRenderScene(committed, scene.id, scene.layoutId);
        if (old != nullptr && old->spotlightValue == scene.spotlightValue)
        {
            continue;
        }
        pending.insert_or_assign(scene.id, scene.spotlightValue);
        if (old == nullptr || !scene.spotlightEffect)
        {
            continue;
        }
        SceneRenderVisibilityTransitionStart start = *scene.spotlightEffect;
        if (!Animates(start))
        {
            continue;
        }
        const std::uint64_t durationFrames = DurationFrames(start, rate);
        StartStingerPlayback(start);
        SceneRenderScene from = *old;
        Composition::ApplySpotlightFraming(from);
        transitions.insert_or_assign(std::make_pair(scene.id, scene.layoutId),
                                     SpotlightTransition{scene.spotlightValue, frame, durationFrames,
                                                         std::move(start), std::move(from)});
    }
    std::erase_if(transitions, [&next](const auto& entry) {
        const SceneRenderScene* scene = FindSceneRenderScene(next, entry.first.first, entry.first.second);
        return scene == nullptr || scene->spotlightValue != entry.second.revision;
    });
}

void ApplySpotlightTransitions(SceneRenderState& presented, std::uint64_t frame, SpotlightTransitions& transitions,
                               PendingSpotlightCompletions& pending, const SpotlightZoomCompleted& completed)
{
    for (std::size_t index = 0; index < presented.scenes.size(); ++index)
    {
        const SceneRenderScene& shown = presented.scenes[index];
        // No key is built (and nothing allocated) while no spotlight transition runs.
        const auto running =
            transitions.empty() ? transitions.end() : transitions.find(std::make_pair(shown.id, shown.layoutId));
        if (shown.spotlightItemId.empty() && running == transitions.end())
        {
            continue; // nothing to frame or draw: the scene stays shared with the committed state
        }
        SceneRenderScene& scene = presented.scenes.Edit(index);
        Composition::ApplySpotlightFraming(scene);
        if (running == transitions.end())
        {
            continue;
        }
        const SpotlightTransition& transition = running->second;
        const std::uint64_t elapsed = FrameClockElapsedFrames(transition.startFrame, frame);
        if (elapsed >= transition.durationFrames)
        {
            transitions.erase(running);
            continue;
        }
        const double progress = static_cast<double>(elapsed) / static_cast<double>(transition.durationFrames);
        DrawBetween(presented, scene, transition.fromScene, transition.start, progress,
                    SpotlightLeavingItemPrefix(scene.spotlightValue));
    }
    for (auto entry = pending.begin(); entry != pending.end();)
    {
        // Transitions are ordered by scene id first: the first one at or after (id, "")
        // tells whether any layout version of the scene still runs.
        const auto first = transitions.lower_bound(std::make_pair(entry->first, std::wstring()));
        if (first != transitions.end() && first->first.first == entry->first)
        {
            ++entry;
            continue;
        }
        if (completed)
        {
            completed(entry->first, entry->second);
        }
        entry = pending.erase(entry);
    }
}

} // namespace Orvex::Native::Graphics
