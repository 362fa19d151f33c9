/*
 * Tests how a session sets up the two Replay channel scenes and how it clears out Replay sources
 * that belong to neither channel. A test shapes snapshot_ first, installs it with Load, calls the
 * session and reads the outcome back through State. The channel tests go through Run, and
 * ExpectChannel holds the description of a correct channel: scene, source, single item and
 * placement. The last test calls RemoveStrayReplaySourcesLocked directly and checks the rows that
 * referred to the removed source.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// The base workspace already holds both channels under fixed ids such as scn_replay_a and
// src_replay_a. Tests of a first run therefore call StripChannels before Load, while tests of
// repairs alter the rows that are there.
class ReplayChannelScenes : public Testing::SessionTest
{
protected:
    // The workspace without its channel scenes, Replay sources and their items.
    void StripChannels()
    {
        std::erase_if(snapshot_.scenes,
                      [](const SceneRecord& scene) { return scene.scene_type == kSceneTypeManagedChannel; });
        std::erase_if(snapshot_.source_definitions,
                      [](const SourceDefinitionRecord& source) { return source.source_type_value == 21; });
        // An item row carries a source id but no source type, so the match is on the id prefix. It
        // works although the sources are already gone.
        std::erase_if(snapshot_.scene_items,
                      [](const SceneItemRecord& item) { return item.source_id.starts_with(L"src_replay"); });
        // Layout states know just the item id. This relies on the items being named "itm_" plus
        // their source id; a state missed here would point at an erased item.
        std::erase_if(snapshot_.scene_item_layout_states, [](const SceneItemLayoutStateRecord& state)
                      { return state.scene_item_id.starts_with(L"itm_src_replay"); });
    }

    // Hands back the result unchecked, so that tests can also assert a failure.
    CoreResult Run(std::wstring_view layout = L"lay_main") { return session_.EnsureReplayChannelScenesLocked(layout); }

    // The pointers lead into state, which must outlive the returned list. They keep the stored
    // order, so index 0 is the channel scene that comes first in state.scenes.
    static std::vector<const SceneRecord*> ChannelScenes(const DomainSnapshot& state,
                                                         std::wstring_view collection = L"col_main")
    {
        std::vector<const SceneRecord*> scenes;
        for (const SceneRecord& scene : state.scenes)
        {
            if (scene.collection_id == collection && scene.scene_type == kSceneTypeManagedChannel)
            {
                scenes.push_back(&scene);
            }
        }
        return scenes;
    }

    // Returns pointers into state, like ChannelScenes, and an empty list for a scene without
    // items.
    static std::vector<const SceneItemRecord*> ItemsOf(const DomainSnapshot& state, std::wstring_view sceneId)
    {
        std::vector<const SceneItemRecord*> items;
        for (const SceneItemRecord& item : state.scene_items)
        {
            if (item.scene_id == sceneId)
            {
                items.push_back(&item);
            }
        }
        return items;
    }

    // A state is identified by layout and item together, since one item has a separate placement
    // in each layout. Returns null if that pair has no row.
    static const SceneItemLayoutStateRecord* StateOf(const DomainSnapshot& state, std::wstring_view layout,
                                                     std::wstring_view item)
    {
        for (const SceneItemLayoutStateRecord& layoutState : state.scene_item_layout_states)
        {
            if (layoutState.layout_id == layout && layoutState.scene_item_id == item)
            {
                return &layoutState;
            }
        }
        return nullptr;
    }

    // Compares the name exactly, including case, and returns the first match whatever its type. A
    // user source with the same name could therefore be returned instead of the Replay one.
    static const SourceDefinitionRecord* SourceNamed(const DomainSnapshot& state, std::wstring_view name)
    {
        for (const SourceDefinitionRecord& source : state.source_definitions)
        {
            if (source.name == name)
            {
                return &source;
            }
        }
        return nullptr;
    }

    // The channel scene, its one item and that item's state fill the layout.
    static void ExpectChannel(const DomainSnapshot& state, const wchar_t* sceneName, const wchar_t* sourceName,
                              const LayoutRecord& layout)
    {
        // The exact comparison makes this a check of spelling too: a scene still called "replay
        // channel a" is not found.
        const auto scene = std::find_if(state.scenes.begin(), state.scenes.end(),
                                        [&](const SceneRecord& candidate) { return candidate.name == sceneName; });
        // A failed ASSERT leaves just this helper; the calling test carries on with its next line.
        ASSERT_NE(scene, state.scenes.end()) << sceneName;
        EXPECT_EQ(scene->scene_type, kSceneTypeManagedChannel);
        EXPECT_FALSE(scene->is_hidden);
        EXPECT_TRUE(scene->parent_group_id.empty());
        const SourceDefinitionRecord* source = SourceNamed(state, sourceName);
        ASSERT_NE(source, nullptr) << sourceName;
        const std::vector<const SceneItemRecord*> items = ItemsOf(state, scene->id);
        // Exactly one item is demanded, so this helper does not suit adopted scenes, which keep
        // items of their own.
        ASSERT_EQ(items.size(), 1u) << sceneName;
        EXPECT_EQ(items[0]->source_id, source->id);
        EXPECT_TRUE(items[0]->is_enabled);
        EXPECT_TRUE(items[0]->is_locked);
        const SceneItemLayoutStateRecord* placed = StateOf(state, layout.id, items[0]->id);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->x, 0.0);
        EXPECT_EQ(placed->y, 0.0);
        // The scale holds the target size and not a factor: a layout of 1280 by 720 expects 1280
        // and 720 here.
        EXPECT_EQ(placed->scale_x, static_cast<double>(layout.width));
        EXPECT_EQ(placed->scale_y, static_cast<double>(layout.height));
        EXPECT_EQ(placed->rotation_degrees, 0.0);
        EXPECT_EQ(placed->crop, DomainCrop{});
    }

    // Adds a filter row owned by the given scene, item or source, to show later whether it goes
    // together with its owner.
    void AddFilter(const wchar_t* id, FilterNodeOwnerKind kind, const wchar_t* owner)
    {
        FilterNodeRecord node;
        node.id = id;
        node.name = id;
        node.owner_kind = kind;
        node.owner_id = owner;
        node.node_kind = L"orvex_sharpen";
        // The defaults are looked up by node_kind, so the kind has to be set before this call.
        EXPECT_TRUE(Succeeds(BuildDefaultFilterParameterValues(node.node_kind, node.parameters)));
        snapshot_.filter_nodes.push_back(node);
    }
};

TEST_F(ReplayChannelScenes, AFreshCollectionGetsBothChannelsAfterItsScenes)
{
    StripChannels();
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    ExpectChannel(state, L"Replay Channel A", L"Replay Channel A Source", state.layouts.front());
    ExpectChannel(state, L"Replay Channel B", L"Replay Channel B Source", state.layouts.front());
    const std::vector<const SceneRecord*> scenes = ChannelScenes(state);
    ASSERT_EQ(scenes.size(), 2u);
    // Orders 1 and 2 show that the channels are appended behind the scenes already present, with A
    // before B.
    EXPECT_EQ(scenes[0]->display_order, 1);
    EXPECT_EQ(scenes[1]->display_order, 2);
    for (const wchar_t* name : {L"Replay Channel A Source", L"Replay Channel B Source"})
    {
        const SourceDefinitionRecord* source = SourceNamed(state, name);
        ASSERT_NE(source, nullptr);
        // An empty collection id means that the channel source is not tied to one collection.
        EXPECT_TRUE(source->collection_id.empty());
        EXPECT_EQ(source->provider_key, L"Replay");
        ASSERT_EQ(source->settings.size(), 1u);
        EXPECT_EQ(source->settings[0].key, L"sourceFrameId");
    }
    // The loop above checks the key alone. These two lines make sure that each channel got its own
    // frame id and that the two are not swapped.
    EXPECT_EQ(SourceNamed(state, L"Replay Channel A Source")->settings[0].value.textValue, L"__orvex_replay_channel_a");
    EXPECT_EQ(SourceNamed(state, L"Replay Channel B Source")->settings[0].value.textValue, L"__orvex_replay_channel_b");
    EXPECT_TRUE(Succeeds(session_.ValidateState()));
}

TEST_F(ReplayChannelScenes, ASecondRunChangesNothing)
{
    StripChannels();
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot once = State();
    ASSERT_TRUE(Succeeds(Run()));
    // Compares the whole state, so a newly drawn id, a shifted order or a duplicate row in the
    // second run would show.
    EXPECT_EQ(State(), once);
}

TEST_F(ReplayChannelScenes, ASecondLayoutAddsOnlyItsStates)
{
    LayoutRecord layout = snapshot_.layouts.front();
    layout.id = L"lay_small";
    layout.name = L"Small";
    layout.width = 1280;
    layout.height = 720;
    // The new layout stays inactive, which also shows that the run works for a layout that is not
    // the active one.
    layout.is_active = false;
    snapshot_.layouts.push_back(layout);
    Load();
    // Counts taken before the run. The channels were not stripped, so the new layout may bring
    // placements but no further scenes or items.
    const std::size_t scenes = snapshot_.scenes.size();
    const std::size_t items = snapshot_.scene_items.size();
    ASSERT_TRUE(Succeeds(Run(L"lay_small")));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.scenes.size(), scenes);
    EXPECT_EQ(state.scene_items.size(), items);
    // Passing the small layout makes the helper look for placements of 1280 by 720 under
    // lay_small.
    ExpectChannel(state, L"Replay Channel A", L"Replay Channel A Source", layout);
    ExpectChannel(state, L"Replay Channel B", L"Replay Channel B Source", layout);
}

TEST_F(ReplayChannelScenes, UserChangesArePutBack)
{
    // The group has to exist so that the parent_group_id set below refers to a real row.
    SceneGroupRecord group;
    group.id = L"scg_group";
    group.collection_id = L"col_main";
    group.name = L"Group";
    group.display_order = 3;
    snapshot_.scene_groups.push_back(group);
    SceneRecord& a = *Find(snapshot_.scenes, L"scn_replay_a");
    // Differs from the proper name in case alone. The run must still recognise the scene and
    // restore the spelling.
    a.name = L"replay channel a";
    a.is_hidden = true;
    a.parent_group_id = L"scg_group";
    SourceDefinitionRecord& sourceA = *Find(snapshot_.source_definitions, L"src_replay_a");
    sourceA.name = L"REPLAY CHANNEL A SOURCE";
    sourceA.collection_id = L"col_main";
    // A second setting beside the frame id; the repair is expected to bring the list back to one
    // entry.
    sourceA.settings.push_back({L"extra", SettingValue::Boolean(true)});
    SceneItemRecord& item = *Find(snapshot_.scene_items, L"itm_src_replay_a");
    item.is_locked = false;
    item.is_enabled = false;
    SceneItemLayoutStateRecord& moved = snapshot_.scene_item_layout_states.front();
    // The edits below rely on the first state row being that of channel A's item, so this is
    // asserted first.
    ASSERT_EQ(moved.scene_item_id, L"itm_src_replay_a");
    moved.x = 40;
    moved.crop.left = 12;
    moved.rotation_degrees = 90;
    // A second item of the channel source in its scene: the first one stays.
    SceneItemRecord twin = item;
    twin.id = L"itm_twin";
    // Growing the vector may move its rows, so the reference item must not be used after this
    // line. The twin was copied before that.
    snapshot_.scene_items.push_back(twin);
    SceneItemLayoutStateRecord twinState;
    twinState.layout_id = L"lay_main";
    twinState.scene_item_id = L"itm_twin";
    snapshot_.scene_item_layout_states.push_back(twinState);
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    ExpectChannel(state, L"Replay Channel A", L"Replay Channel A Source", state.layouts.front());
    // Looked up by the old id: the run repaired the existing scene and did not replace it with a
    // new one.
    EXPECT_EQ(Find(state.scenes, L"scn_replay_a")->name, L"Replay Channel A");
    const SourceDefinitionRecord& repaired = *Find(state.source_definitions, L"src_replay_a");
    EXPECT_EQ(repaired.name, L"Replay Channel A Source");
    EXPECT_TRUE(repaired.collection_id.empty());
    EXPECT_EQ(repaired.settings.size(), 1u);
    EXPECT_EQ(Find(state.scene_items, L"itm_twin"), nullptr);
    EXPECT_EQ(StateOf(state, L"lay_main", L"itm_twin"), nullptr);
}

// Channel scenes without a channel name are taken over by display order, provided they have an
// item. Here scn_early (5) becomes A and scn_late (6) becomes B. The surplus scn_third (7) is
// removed, and so is scn_empty, although its order 4 is the lowest.
TEST_F(ReplayChannelScenes, UnnamedChannelScenesAreAdoptedOrRemoved)
{
    StripChannels();
    AddSource(L"src_image", 1);
    const struct
    {
        const wchar_t* id;
        std::int64_t order;
        bool withItem;
    } managed[] = {{L"scn_late", 6, true}, {L"scn_early", 5, true}, {L"scn_third", 7, true}, {L"scn_empty", 4, false}};
    for (const auto& m : managed)
    {
        // The id doubles as the name, so no scene can be matched to a channel by name.
        AddScene(m.id, m.id, m.order).scene_type = kSceneTypeManagedChannel;
        if (m.withItem)
        {
            // Builds ids such as itm_scn_third, which the item filter below refers to.
            AddItem((std::wstring(L"itm_") + m.id).c_str(), L"src_image", m.id);
        }
    }
    // Rows that hang on the third scene go with it.
    AddFilter(L"flt_scene", FilterNodeOwnerKinds::Scene, L"scn_third");
    AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_scn_third");
    TransitionBoardRuleRecord rule;
    rule.id = L"tbr_third";
    rule.collection_id = L"col_main";
    rule.from_scene_id = L"scn_main";
    // Just the target end names the doomed scene while scn_main stays. One lost end is enough for
    // the rule to go.
    rule.to_scene_id = L"scn_third";
    rule.transition_id = L"trn_fade";
    snapshot_.transition_board_rules.push_back(rule);
    snapshot_.multiviews.front().scenes.push_back({L"scn_third", 0});
    SceneChannelPanelSceneRecord row;
    row.collection_id = L"col_main";
    row.scene_id = L"scn_third";
    snapshot_.overlay_panel_scenes.push_back(row);
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.scenes, L"scn_early")->name, L"Replay Channel A");
    EXPECT_EQ(Find(state.scenes, L"scn_late")->name, L"Replay Channel B");
    for (const wchar_t* gone : {L"scn_third", L"scn_empty"})
    {
        EXPECT_EQ(Find(state.scenes, gone), nullptr) << gone;
    }
    EXPECT_EQ(Find(state.scene_items, L"itm_scn_third"), nullptr);
    EXPECT_EQ(StateOf(state, L"lay_main", L"itm_scn_third"), nullptr);
    EXPECT_TRUE(state.filter_nodes.empty());
    EXPECT_TRUE(state.transition_board_rules.empty());
    EXPECT_TRUE(state.multiviews.front().scenes.empty());
    EXPECT_TRUE(state.overlay_panel_scenes.empty());
    // The adopted scenes keep their own items beside the channel item.
    EXPECT_EQ(ItemsOf(state, L"scn_early").size(), 2u);
}

TEST_F(ReplayChannelScenes, AUserSceneWithAChannelNameStopsTheRun)
{
    StripChannels();
    // Differs from channel B's name in case alone, so the clash check ignores case. A scene of the
    // managed type would be adopted; this one makes the run fail.
    AddScene(L"scn_named", L"replay channel b", 1);
    Load();
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::InvalidState, L"A Darara Didir managed scene name is already in use."));
}

TEST_F(ReplayChannelScenes, AUserSourceWithTheChannelNameLeavesTheNameAlone)
{
    StripChannels();
    AddSource(L"src_user", 1).name = L"Replay Channel A Source";
    Load();
    ASSERT_TRUE(Succeeds(Run()));
    const DomainSnapshot state = State();
    // Filters by type as well as name, because SourceNamed might return the user's source. Scene
    // names must be free, whereas a source name may be shared, so the run still creates its Replay
    // source.
    const auto replay =
        std::count_if(state.source_definitions.begin(), state.source_definitions.end(),
                      [](const SourceDefinitionRecord& source)
                      { return source.source_type_value == 21 && source.name == L"Replay Channel A Source"; });
    EXPECT_EQ(replay, 1);
}

TEST_F(ReplayChannelScenes, FailedIdsStopTheRun)
{
    // With the channels stripped, the run has to create rows and therefore needs new ids.
    StripChannels();
    Load();
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(FailsWith(Run(), CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    // The random source still fails here, yet the answer is NotFound: the unknown layout is
    // reported before an id is drawn.
    EXPECT_TRUE(FailsWith(Run(L"lay_none"), CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)));
}

TEST_F(ReplayChannelScenes, StrayReplaySourcesGoWithWhatShowsThem)
{
    // A Replay source by type, but with a name that belongs to neither channel, which makes it
    // stray.
    SourceDefinitionRecord& stray = AddSource(L"src_stray", 21, L"");
    stray.name = L"Old Replay";
    AddItem(L"itm_stray", L"src_stray", L"scn_main");
    AddFilter(L"flt_source", FilterNodeOwnerKinds::Source, L"src_stray");
    AddFilter(L"flt_item", FilterNodeOwnerKinds::SceneItem, L"itm_stray");
    // The control row: its owner is a channel source, so this filter must survive.
    AddFilter(L"flt_kept", FilterNodeOwnerKinds::Source, L"src_replay_a");
    // One channel source and one stray share the multiview; just the stray entry may disappear.
    snapshot_.multiviews.front().sources.push_back({L"src_replay_b", 0});
    snapshot_.multiviews.front().sources.push_back({L"src_stray", 1});
    OutputProfileRecord output;
    AudioTrackRouteRecord route;
    // An audio track that takes its input from the stray source. The track is not dropped with the
    // source but falls back to the master assignment.
    route.assignment_kind = kAudioTrackAssignmentInput;
    route.assignment_id = L"src_stray";
    route.assignment_display_name = L"Old Replay";
    output.audio_tracks.push_back(route);
    snapshot_.output_profiles.push_back(output);
    DynamicContentGroupRecord content;
    content.id = L"dcg_stray";
    content.source_id = L"src_stray";
    snapshot_.dynamic_content_groups.push_back(content);
    Load();
    session_.RemoveStrayReplaySourcesLocked();
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.source_definitions, L"src_stray"), nullptr);
    EXPECT_NE(Find(state.source_definitions, L"src_replay_a"), nullptr);
    EXPECT_EQ(Find(state.scene_items, L"itm_stray"), nullptr);
    EXPECT_EQ(StateOf(state, L"lay_main", L"itm_stray"), nullptr);
    ASSERT_EQ(state.filter_nodes.size(), 1u);
    EXPECT_EQ(state.filter_nodes[0].id, L"flt_kept");
    EXPECT_TRUE(state.dynamic_content_groups.empty());
    ASSERT_EQ(state.multiviews.front().sources.size(), 1u);
    EXPECT_EQ(state.multiviews.front().sources[0].source_id, L"src_replay_b");
    // The profile was appended last, so back() finds it.
    const AudioTrackRouteRecord& fallback = state.output_profiles.back().audio_tracks.front();
    EXPECT_EQ(fallback.assignment_kind, kAudioTrackAssignmentMaster);
    EXPECT_EQ(fallback.assignment_id, L"master");

    // Nothing stray: nothing changes.
    snapshot_ = State();
    Load();
    session_.RemoveStrayReplaySourcesLocked();
    // The state loaded here already contains the master fallback and the shortened multiview, so a
    // second clean-up accepts its own result as it is.
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
