/*
 * Builds small render states by hand and checks which marking activities
 * BuildOutputMarkingActivities derives from them for one output feed. ActivityState collects
 * scenes, sources and the ids of the program and preview scenes; its Keys helper binds a feed
 * kind, runs the builder and reduces the result to ordered key strings. A key spells out the path
 * from the feed through nested scenes to the item, so comparing key lists checks selection, order
 * and nesting at once. Two tests call the builder directly because they also look at category and
 * source fields.
 */
#include "runtime/output/OutputMarkingActivities.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Output
{
namespace
{

using Core::PersistedOutputMarkCategory;
using Core::SourceType;
using Graphics::SceneRenderScene;
using Graphics::SceneRenderSource;
using Graphics::SceneRenderState;

// A render state of layout "L" whose scenes hold items in the order given, each item
// id followed by its source id.
class ActivityState
{
public:
    // S1 feeds the program and S2 the preview, so a test only has to add scenes under those ids to
    // fill feed kinds 1 and 2.
    ActivityState()
    {
        state.layoutId = L"L";
        state.programSceneId = L"S1";
        state.previewSceneId = L"S2";
    }

    // The returned reference is meant for the same statement: callers add their setting or
    // displayed scene before another source is appended, so no reference is held across a growing
    // list.
    SceneRenderSource& Source(const wchar_t* id, SourceType type)
    {
        SceneRenderSource& source = state.sources.emplace_back();
        source.id = id;
        source.name = std::wstring(L"name of ") + id;
        source.sourceType = static_cast<std::int32_t>(type);
        return source;
    }

    // The kind is passed separately from the boolean, which lets a test build a setting whose
    // boolValue is true while its kind says text.
    static Graphics::SceneRenderSourceSetting Flag(const wchar_t* key, std::int32_t kind, bool value)
    {
        Graphics::SceneRenderSourceSetting setting;
        setting.key = key;
        setting.kind = kind;
        setting.boolValue = value;
        return setting;
    }

    void Drawing(const wchar_t* id, bool enabled = true)
    {
        Source(id, SourceType::Draw)
            .settings.push_back(Flag(L"drawingEnabled", Graphics::SceneRenderValueBoolean, enabled));
    }

    // Nothing checks that sceneId exists, so a test can point a source at a scene that was never
    // added.
    void SceneSource(const wchar_t* id, const wchar_t* sceneId)
    {
        Source(id, SourceType::Scene).displayedSceneId = sceneId;
    }

    // Items get displayOrder 0, 1, 2 and so on in list order. Passing another layoutId allows two
    // scenes with the same id in different layouts.
    void Scene(const wchar_t* id, std::vector<std::pair<const wchar_t*, const wchar_t*>> items,
               const wchar_t* layoutId = L"L")
    {
        SceneRenderScene& scene = state.scenes.emplace_back();
        scene.id = id;
        scene.layoutId = layoutId;
        std::int64_t order = 0;
        for (const auto& [itemId, sourceId] : items)
        {
            Graphics::SceneRenderItem& item = scene.items.emplace_back();
            item.id = itemId;
            item.sourceId = sourceId;
            item.displayOrder = order++;
        }
    }

    // The target goes into all three id fields, so a test needs just the feed kind and one id;
    // program and preview feeds leave it empty. Keys come back in builder order, and each activity
    // is also expected to be active.
    std::vector<std::wstring> Keys(std::uint32_t feedKind,
                                   const std::vector<Core::DynamicContentItemRecord>& items = {},
                                   const wchar_t* target = L"") const
    {
        OutputFeedBinding binding;
        binding.kind = feedKind;
        binding.sceneId = target;
        binding.sourceId = target;
        binding.multiviewId = target;
        std::vector<std::wstring> keys;
        for (const OutputMarkingActivity& activity : BuildOutputMarkingActivities(state, binding, items))
        {
            EXPECT_TRUE(activity.active);
            keys.push_back(activity.key);
        }
        return keys;
    }

    SceneRenderState state;
};

using Keys = std::vector<std::wstring>;

// Of ten items four survive: I1, I5, I7 and I8. Drawings and zooms depend on their own switch,
// templates and chat count by being present, and an image or an item whose source is unknown (I10)
// adds nothing.
TEST(MarkingActivitiesTest, OnlySwitchedOnDrawingsAndZoomsAndAlwaysTemplatesAndChatCount)
{
    ActivityState s;
    s.Drawing(L"on");
    s.Drawing(L"off", false);
    // A drawing without any drawingEnabled setting counts as switched off.
    s.Source(L"missing", SourceType::Draw);
    // The value is true but the kind is text, and that must not switch the drawing on.
    s.Source(L"text", SourceType::Draw)
        .settings.push_back(ActivityState::Flag(L"drawingEnabled", Graphics::SceneRenderValueText, true));
    s.Source(L"zoom", SourceType::SceneZoom)
        .settings.push_back(ActivityState::Flag(L"zoomEnabled", Graphics::SceneRenderValueBoolean, true));
    s.Source(L"idle", SourceType::SceneZoom);
    s.Source(L"tpl", SourceType::MotionTemplate);
    s.Source(L"chat", SourceType::PlatformChat);
    s.Source(L"img", SourceType::Image);
    s.Scene(L"S1", {{L"I1", L"on"},
                    {L"I2", L"off"},
                    {L"I3", L"missing"},
                    {L"I4", L"text"},
                    {L"I5", L"zoom"},
                    {L"I6", L"idle"},
                    {L"I7", L"tpl"},
                    {L"I8", L"chat"},
                    {L"I9", L"img"},
                    {L"I10", L"gone"}});
    // A default binding stands for the program feed, as the key prefix below shows.
    OutputFeedBinding program;
    const std::vector<OutputMarkingActivity> activities = BuildOutputMarkingActivities(s.state, program, {});
    // An assertion, not an expectation, because the indexed reads below need four elements.
    ASSERT_EQ(activities.size(), 4u);
    EXPECT_EQ(activities[0].key, L"program/S1/I1");
    EXPECT_EQ(activities[0].category, PersistedOutputMarkCategory::Draw);
    EXPECT_EQ(activities[0].sourceName, L"name of on");
    EXPECT_EQ(activities[1].category, PersistedOutputMarkCategory::Zoom);
    EXPECT_EQ(activities[2].category, PersistedOutputMarkCategory::MotionTemplate);
    EXPECT_EQ(activities[3].category, PersistedOutputMarkCategory::PlatformChat);
    EXPECT_EQ(activities[3].sourceId, L"chat");
}

TEST(MarkingActivitiesTest, ADynamicSourceIsKeyedByItsActiveItem)
{
    ActivityState s;
    s.Source(L"dyn", SourceType::DynamicMedia);
    s.Scene(L"S1", {{L"I1", L"dyn"}});
    Core::DynamicContentItemRecord image;
    image.id = L"c_img";
    image.source_id = L"dyn";
    image.content_kind = Core::kDynamicContentImage;
    image.is_active_for_source = true;
    Core::DynamicContentItemRecord video = image;
    video.id = L"c_vid";
    video.content_kind = Core::kDynamicContentVideo;
    video.is_active_for_source = false;

    // With no content records the dynamic source yields nothing, even though its item is in the
    // program scene.
    EXPECT_EQ(s.Keys(1, {}), Keys{});
    // The inactive video comes first in the list, so picking the first record instead of the
    // active one would fail here.
    EXPECT_EQ(s.Keys(1, {video, image}), Keys{L"program/S1/I1/content/c_img"});
    // The video is its own copy, so swapping both flags leaves exactly one active record. The key
    // suffix and the category must both follow it.
    image.is_active_for_source = false;
    video.is_active_for_source = true;
    OutputFeedBinding program;
    const std::vector<OutputMarkingActivity> now = BuildOutputMarkingActivities(s.state, program, {image, video});
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].key, L"program/S1/I1/content/c_vid");
    EXPECT_EQ(now[0].category, PersistedOutputMarkCategory::MediaVideo);
}

// S1 shows S2 through two items, so the drawing in S2 is reported twice, under I1 and under I2. In
// S2 the item I3 leads back to S1, which is already on the path, and the walk stops there. I5
// points to a missing scene and adds nothing.
TEST(MarkingActivitiesTest, NestedScenesAreWalkedOncePerPathWithoutEndlessRecursion)
{
    ActivityState s;
    s.Drawing(L"pen");
    s.SceneSource(L"toS1", L"S1");
    s.SceneSource(L"toS2", L"S2");
    s.SceneSource(L"toNowhere", L"S9");
    s.Scene(L"S1", {{L"I1", L"toS2"}, {L"I2", L"toS2"}, {L"I5", L"toNowhere"}});
    s.Scene(L"S2", {{L"I3", L"toS1"}, {L"I4", L"pen"}});
    EXPECT_EQ(s.Keys(1), (Keys{L"program/S1/I1/S2/I4", L"program/S1/I2/S2/I4"}));
    // From S2 the way through S1 leads back into S2, which is already on the path.
    EXPECT_EQ(s.Keys(3, {}, L"S2"), Keys{L"scene/S2/I4"});
}

// Both scenes nest S3, so its drawing gets one key through S1 and one through S2, in from-to
// order. S1 is also the program scene, yet it is not listed a second time.
TEST(MarkingActivitiesTest, AProgramTransitionShowsBothScenes)
{
    ActivityState s;
    s.Drawing(L"pen");
    s.SceneSource(L"toS3", L"S3");
    s.Scene(L"S1", {{L"I1", L"toS3"}});
    s.Scene(L"S2", {{L"I2", L"toS3"}});
    s.Scene(L"S3", {{L"I3", L"pen"}});
    s.state.transition.running = true;
    s.state.transition.fromSceneId = L"S1";
    s.state.transition.toSceneId = L"S2";
    EXPECT_EQ(s.Keys(1), (Keys{L"program/S1/I1/S3/I3", L"program/S2/I2/S3/I3"}));
}

TEST(MarkingActivitiesTest, ChannelLayersOfTheLayoutJoinProgramAndPreviewFeedsOnly)
{
    ActivityState s;
    s.Drawing(L"pen");
    s.Scene(L"S2", {});
    s.Scene(L"S4", {{L"I7", L"pen"}});
    // Same scene id, other layout: I8 would show up in the keys if scenes were looked up by id
    // alone.
    s.Scene(L"S4", {{L"I8", L"pen"}}, L"Other");
    // Each layer lists S4 and the missing S9. Only the layer with the right layout, a non-zero
    // alpha and a non-zero width may contribute.
    const auto layer = [&](const wchar_t* id, const wchar_t* layoutId, std::int32_t alpha, double width)
    {
        Graphics::ChannelLayerRenderDefinition& definition = s.state.channelLayers.emplace_back();
        definition.layerId = id;
        definition.layoutId = layoutId;
        definition.alpha = alpha;
        definition.placementWidth = width;
        definition.placementHeight = 10.0;
        definition.sceneIds = {L"S4", L"S9"};
    };
    layer(L"Shown", L"L", 255, 10.0);
    layer(L"Clear", L"L", 0, 10.0);
    layer(L"Flat", L"L", 255, 0.0);
    layer(L"Elsewhere", L"Other", 255, 10.0);
    // This transition entry carries the id of S4, which the layer already lists; the single key
    // expected below shows that the scene is still reported once.
    s.state.channelLayers.Edit(0).sceneTransitions.push_back({L"S4", {}, {}});
    // The preview scene S2 is empty, so the layer is the only possible origin of this key.
    EXPECT_EQ(s.Keys(2), Keys{L"layer/Shown/S4/I7"});
    // A scene feed bound to the same S2 gets no layer keys.
    EXPECT_EQ(s.Keys(3, {}, L"S2"), Keys{});
}

// A source feed needs no scene, so its key is just the source id. A multiview key names the scene
// and the item but not the multiview; S1 is empty and adds nothing. An unknown source and feed
// kind 6 both give an empty list.
TEST(MarkingActivitiesTest, SourceAndMultiviewFeedsReachTheirOwnTargets)
{
    ActivityState s;
    s.Drawing(L"pen");
    s.Scene(L"S1", {});
    s.Scene(L"S5", {{L"I1", L"pen"}});
    Graphics::MultiviewRenderDefinition& multiview = s.state.multiviews.emplace_back();
    multiview.id = L"MV";
    multiview.scenes = {{L"S5", 0}, {L"S1", 1}};
    EXPECT_EQ(s.Keys(4, {}, L"pen"), Keys{L"source/pen"});
    EXPECT_EQ(s.Keys(4, {}, L"absent"), Keys{});
    EXPECT_EQ(s.Keys(5, {}, L"MV"), Keys{L"multiview/S5/I1"});
    EXPECT_EQ(s.Keys(6), Keys{});
}

} // namespace
} // namespace Orvex::Native::Output
