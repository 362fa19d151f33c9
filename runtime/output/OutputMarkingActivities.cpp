/*
 * Turns a render state and one output's feed binding into a flat list of the sources worth
 * marking. The feed kind selects the root scenes, ActivityWalk descends from them through visible
 * items, source groups and nested scenes, and Add decides whether a leaf source becomes an
 * activity. The key grows with every step down, so it identifies a place on air rather than a
 * source. The walk borrows the state and the content items by reference, so both must outlive it,
 * and Take comes last because it moves the result out.
 */
#include "runtime/output/OutputMarkingActivities.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"

#include <set>
#include <string>
#include <unordered_map>

namespace Orvex::Native::Output
{
namespace
{

using Core::PersistedOutputMarkCategory;
using Graphics::SceneRenderScene;
using Graphics::SceneRenderSource;
using Graphics::SceneRenderState;

// These numbers are compared with the kind of the feed binding; a kind outside 1 to 5 yields an
// empty list.
constexpr std::uint32_t kProgramFeed = 1;
constexpr std::uint32_t kPreviewFeed = 2;
constexpr std::uint32_t kSceneFeed = 3;
constexpr std::uint32_t kSourceFeed = 4;
constexpr std::uint32_t kMultiviewFeed = 5;

// The first setting with the key decides. A missing key or a setting of another kind counts as
// off.
bool BooleanSettingOn(const SceneRenderSource& source, std::wstring_view key) noexcept
{
    for (const Graphics::SceneRenderSourceSetting& setting : source.settings)
    {
        if (setting.key == key)
        {
            return setting.kind == Graphics::SceneRenderValueBoolean && setting.boolValue;
        }
    }
    return false;
}

class ActivityWalk
{
public:
    ActivityWalk(const SceneRenderState& state, const std::vector<Core::DynamicContentItemRecord>& items,
                 std::wstring layoutKey)
        : state_(state), items_(items), layoutKey_(std::move(layoutKey))
    {
        sources_.reserve(state.sources.size());
        for (const SceneRenderSource& source : state.sources)
        {
            // The map points into state.sources, so that vector must stay unchanged during the
            // walk. When two sources share an id, emplace keeps the first.
            sources_.emplace(source.id, &source);
        }
    }

    const std::wstring& LayoutKey() const noexcept { return layoutKey_; }

    // An empty id gives null, and Walk accepts null as nothing to do, so callers pass the result
    // on unchecked.
    const SceneRenderScene* Scene(const std::wstring& layoutId, const std::wstring& sceneId) const
    {
        if (layoutId.empty() || sceneId.empty())
        {
            return nullptr;
        }
        return Graphics::Composition::FindScene(state_, layoutId, sceneId);
    }

    const SceneRenderSource* Source(const std::wstring& sourceId) const
    {
        const auto found = sources_.find(sourceId);
        return found != sources_.end() ? found->second : nullptr;
    }

    void Walk(const SceneRenderScene* scene, const std::wstring& key)
    {
        if (scene == nullptr)
        {
            return;
        }
        // The separator keeps joined ids distinct: layout "a" with scene "bc" and layout "ab" with
        // scene "c" would otherwise both read "abc".
        std::wstring mark = scene->layoutId;
        mark += L'\x1F';
        mark += scene->id;
        // The insert fails when this scene is already an ancestor on the current path, which ends
        // the recursion for scenes that contain each other.
        if (!visiting_.insert(mark).second)
        {
            return; // already walked further up this path
        }
        for (const Graphics::SceneRenderItem* item : Graphics::Composition::OrderedVisibleItems(*scene))
        {
            const SceneRenderSource* source = Source(item->sourceId);
            if (source == nullptr)
            {
                continue;
            }
            // With key "program", scene S1 and item I1 the child key is "program/S1/I1"; a scene
            // S2 shown by that item continues it as "program/S1/I1/S2/I4".
            const std::wstring childKey = key + L'/' + scene->id + L'/' + item->id;
            if (Graphics::Composition::IsSourceGroup(source))
            {
                // The group's scene is a local value passed by pointer, so it has to stay alive
                // until the nested Walk returns. Activities copy what they need from it.
                const SceneRenderScene group =
                    Graphics::Composition::SourceGroupScene(state_, *source, scene->layoutId);
                Walk(&group, childKey);
            }
            else if (!source->displayedSceneId.empty())
            {
                // A nested scene is looked up in the layout of the scene that contains it, not in
                // the walk's own layout key.
                Walk(Scene(scene->layoutId, source->displayedSceneId), childKey);
            }
            else
            {
                Add(*source, childKey);
            }
        }
        // Leaving the scene frees its mark, so a sibling item may show the same scene again; only
        // ancestors are blocked.
        visiting_.erase(mark);
    }

    // Appends an activity for a markable source and drops the rest: types without a case, drawing
    // or zoom that is switched off, and dynamic media without an active item.
    void Add(const SceneRenderSource& source, std::wstring key)
    {
        // Draw is just a starting value here; each case that goes on to the insert sets its own
        // category.
        OutputMarkingActivity activity{{}, PersistedOutputMarkCategory::Draw, source.id, source.name, true};
        switch (static_cast<Core::SourceType>(source.sourceType))
        {
        case Core::SourceType::MotionTemplate:
            activity.category = PersistedOutputMarkCategory::MotionTemplate;
            break;
        case Core::SourceType::PlatformChat:
            activity.category = PersistedOutputMarkCategory::PlatformChat;
            break;
        case Core::SourceType::Draw:
            if (!BooleanSettingOn(source, L"drawingEnabled"))
            {
                return;
            }
            activity.category = PersistedOutputMarkCategory::Draw;
            break;
        case Core::SourceType::SceneZoom:
            if (!BooleanSettingOn(source, L"zoomEnabled"))
            {
                return;
            }
            activity.category = PersistedOutputMarkCategory::Zoom;
            break;
        case Core::SourceType::DynamicMedia:
        {
            const Core::DynamicContentItemRecord* active = nullptr;
            for (const Core::DynamicContentItemRecord& item : items_)
            {
                // The first active record of this source wins, so the order of the items matters
                // if several are flagged active.
                if (item.source_id == source.id && item.is_active_for_source)
                {
                    active = &item;
                    break;
                }
            }
            if (active == nullptr)
            {
                return;
            }
            // Every content kind other than video is marked as an image.
            activity.category = active->content_kind == Core::kDynamicContentVideo
                                    ? PersistedOutputMarkCategory::MediaVideo
                                    : PersistedOutputMarkCategory::MediaImage;
            // The item's id is part of the key, so switching from item A to item B in the same
            // place gives a different activity key.
            key += L"/content/";
            key += active->id;
            break;
        }
        default:
            return;
        }
        // One key can be reached twice, for instance when a transition runs from a scene to itself
        // or a layer lists a scene that is also in transition.
        if (!keys_.insert(key).second)
        {
            return; // the first activity found under a key stays
        }
        // The set holds its own copy of the key, so the string can be moved from here.
        activity.key = std::move(key);
        result_.push_back(std::move(activity));
    }

    std::vector<OutputMarkingActivity> Take() { return std::move(result_); }

private:
    const SceneRenderState& state_;
    const std::vector<Core::DynamicContentItemRecord>& items_;
    std::wstring layoutKey_;
    std::unordered_map<std::wstring, const SceneRenderSource*> sources_;
    // Holds the scenes on the current path and shrinks on the way back up, while keys_ keeps
    // growing for the whole walk.
    std::set<std::wstring> visiting_;
    std::set<std::wstring> keys_;
    std::vector<OutputMarkingActivity> result_;
};

void WalkChannelLayers(const SceneRenderState& state, ActivityWalk& walk)
{
    for (const Graphics::ChannelLayerRenderDefinition& layer : state.channelLayers)
    {
        // The negated comparison also skips a NaN size, which a plain "<= 0.0" test would let
        // through.
        if (layer.layoutId != walk.LayoutKey() || layer.alpha == 0 || !(layer.placementWidth > 0.0) ||
            !(layer.placementHeight > 0.0))
        {
            continue;
        }
        // The layer id in the key keeps the same scene in two layers apart.
        const std::wstring key = L"layer/" + layer.layerId;
        for (const std::wstring& sceneId : layer.sceneIds)
        {
            walk.Walk(walk.Scene(walk.LayoutKey(), sceneId), key);
        }
        // Scenes still fading in or out of the layer are on air as well.
        for (const Graphics::ChannelLayerSceneTransitionDefinition& transition : layer.sceneTransitions)
        {
            // Uses the same key prefix as the listed scenes, so an item keeps its key while its
            // scene fades and is not counted twice.
            walk.Walk(walk.Scene(walk.LayoutKey(), transition.sceneId), key);
        }
    }
}

} // namespace

std::vector<OutputMarkingActivity>
BuildOutputMarkingActivities(const SceneRenderState& renderState, const OutputFeedBinding& feedBinding,
                             const std::vector<Core::DynamicContentItemRecord>& dynamicContentItems)
{
    ActivityWalk walk(renderState, dynamicContentItems,
                      feedBinding.layoutId.empty() ? renderState.layoutId : feedBinding.layoutId);
    const std::wstring& layout = walk.LayoutKey();
    switch (feedBinding.kind)
    {
    case kProgramFeed:
        // During a transition both scenes are on air. They share the "program" prefix, so an item
        // of the target scene has the same key before and after the transition ends.
        if (renderState.transition.running)
        {
            walk.Walk(walk.Scene(layout, renderState.transition.fromSceneId), L"program");
            walk.Walk(walk.Scene(layout, renderState.transition.toSceneId), L"program");
        }
        else
        {
            walk.Walk(walk.Scene(layout, renderState.programSceneId), L"program");
        }
        break;
    case kPreviewFeed:
        walk.Walk(walk.Scene(layout, renderState.previewSceneId), L"preview");
        break;
    case kSceneFeed:
        walk.Walk(walk.Scene(layout, feedBinding.sceneId), L"scene");
        break;
    case kSourceFeed:
        // A source feed goes straight to Add without a walk, so a group or nested scene bound this
        // way is not expanded; only the source's own type counts.
        if (const SceneRenderSource* source = walk.Source(feedBinding.sourceId))
        {
            walk.Add(*source, L"source/" + feedBinding.sourceId);
        }
        break;
    case kMultiviewFeed:
        for (const Graphics::MultiviewRenderDefinition& multiview : renderState.multiviews)
        {
            if (multiview.id != feedBinding.multiviewId)
            {
                continue;
            }
            for (const Graphics::MultiviewRenderScene& cell : multiview.scenes)
            {
                // Cells share one prefix, so a scene shown in two cells gives each of its
                // activities once.
                walk.Walk(walk.Scene(layout, cell.sceneId), L"multiview");
            }
            break;
        }
        break;
    default:
        break;
    }
    // Channel layers are added for program and preview alone; the other feeds list just their own
    // content.
    if (feedBinding.kind == kProgramFeed || feedBinding.kind == kPreviewFeed)
    {
        WalkChannelLayers(renderState, walk);
    }
    return walk.Take();
}

} // namespace Orvex::Native::Output
