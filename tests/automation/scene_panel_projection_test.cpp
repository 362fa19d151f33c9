// The Scenes panel of a collection as the web surfaces list it, and the activation
// of the scene at a panel position.

#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/ScenePanelProjection.h"
#include "automation/src/commands/WorkspaceActions.h"
#include "automation/src/handlers/WorkspaceCommandAdmission.h"

#include "tests/automation/support/workspace_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Automation;

// A domain view assembled by hand, for the orderings no export can produce.
class HandMadeView
{
public:
    // Keeps its own copy of the text and returns a view of that copy, so callers may pass
    // temporaries. The length counts UTF-16 units without the terminator.
    OrvexRuntimeTextView Text(const std::u16string& text)
    {
        texts_.push_back(text);
        return OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, texts_.back().c_str(), texts_.back().size()};
    }

    // Adds a scene that both panels would show, so a test only has to set the one property it is
    // about. The returned reference points into the scenes vector and dies when a later call makes
    // that vector grow, which is why the tests reserve room first.
    OrvexRuntimeCoreSceneView& Scene(const char16_t* id, const char16_t* name, std::int64_t order,
                                     const char16_t* collection = u"c")
    {
        OrvexRuntimeCoreSceneView scene{};
        scene.size = sizeof(scene);
        scene.id = Text(id);
        scene.name = Text(name);
        scene.collectionId = Text(collection);
        scene.displayOrder = order;
        scene.userPanelVisible = 1;
        scene.normalPanelVisible = 1;
        scenes.push_back(scene);
        return scenes.back();
    }

    // The order given here belongs to the membership and is separate from the scene's own
    // displayOrder. The tests give the two different values to show which one a tab sorts by.
    void Member(const char16_t* tab, const char16_t* scene, std::int64_t order, bool original)
    {
        OrvexRuntimeCoreSceneTabMembershipView member{};
        member.size = sizeof(member);
        member.tabId = Text(tab);
        member.sceneId = Text(scene);
        member.displayOrder = order;
        member.isOriginal = original ? 1 : 0;
        memberships.push_back(member);
    }

    // Appends a row even when the collection already has one, so a test can build duplicate
    // settings rows.
    void TabSettings(const char16_t* active)
    {
        OrvexRuntimeCoreSceneTabSettingsView row{};
        row.size = sizeof(row);
        row.collectionId = Text(u"c");
        row.activeTabId = Text(active);
        settings.push_back(row);
    }

    void Group(const char16_t* id, const char16_t* name, std::int64_t order, bool expanded)
    {
        OrvexRuntimeCoreSceneGroupView group{};
        group.size = sizeof(group);
        group.id = Text(id);
        group.collectionId = Text(u"c");
        group.name = Text(name);
        group.displayOrder = order;
        group.isExpanded = expanded ? 1 : 0;
        groups.push_back(group);
    }

    // Nothing stops several layouts from being active at once; the test of the chosen layout
    // relies on that.
    void Layout(const char16_t* id, bool active)
    {
        OrvexRuntimeCoreLayoutView layout{};
        layout.size = sizeof(layout);
        layout.id = Text(id);
        layout.collectionId = Text(u"c");
        layout.active = active ? 1 : 0;
        layouts.push_back(layout);
    }

    // Builds a fresh snapshot over the current vectors on each call, so a test may edit rows
    // between calls and see the effect. The runtime handle is empty, so the answer has to come
    // from the view alone. The result holds copied strings, either names or, with ids set, the
    // scene ids, which are needed when names are equal.
    std::vector<std::u16string> Panel(std::uint32_t level, bool allScenes, std::wstring* layoutId = nullptr,
                                      bool ids = false)
    {
        // The row is reset first so that a level from an earlier call cannot linger, and it is a
        // member so that the address stored in the view stays valid.
        collection = OrvexRuntimeCoreCollectionView{};
        collection.size = sizeof(collection);
        collection.id = Text(u"c");
        collection.functionalityLevel = level;
        OrvexRuntimeCoreDomainSnapshot view{};
        view.size = sizeof(view);
        view.scenes = scenes.data();
        view.sceneCount = scenes.size();
        view.sceneTabMemberships = memberships.data();
        view.sceneTabMembershipCount = memberships.size();
        view.sceneTabSettings = settings.data();
        view.sceneTabSettingsCount = settings.size();
        view.sceneGroups = groups.data();
        view.sceneGroupCount = groups.size();
        view.layouts = layouts.data();
        view.layoutCount = layouts.size();
        view.collections = &collection;
        view.collectionCount = 1;
        const WebScenePanelProjection panel(OrvexRuntimeHandle{}, view, collection, allScenes);
        if (layoutId != nullptr)
        {
            *layoutId = panel.layoutId;
        }
        std::vector<std::u16string> names;
        for (const OrvexRuntimeCoreSceneView* scene : panel.scenes)
        {
            const OrvexRuntimeTextView& text = ids ? scene->id : scene->name;
            names.emplace_back(text.data, text.length);
        }
        return names;
    }

    // These are public because the tests reserve, index, clear and edit them directly. The
    // snapshot stores raw pointers into them, so it is only good until one of them grows.
    std::vector<OrvexRuntimeCoreSceneView> scenes;
    std::vector<OrvexRuntimeCoreSceneTabMembershipView> memberships;
    std::vector<OrvexRuntimeCoreSceneTabSettingsView> settings;
    std::vector<OrvexRuntimeCoreSceneGroupView> groups;
    std::vector<OrvexRuntimeCoreLayoutView> layouts;
    OrvexRuntimeCoreCollectionView collection{};

private:
    // A deque, because appending to it does not move the strings already stored. In a vector,
    // growth could move a short string together with its characters and leave earlier views
    // dangling.
    std::deque<std::u16string> texts_;
};

using Names = std::vector<std::u16string>;

TEST(ScenePanelProjection, NormalLevelListsOriginalsByOrderWithFixedAndBackgroundScenesLast)
{
    HandMadeView view;
    // Room for all eight scenes keeps each reference that Scene returns valid for the whole test.
    view.scenes.reserve(8);
    view.Scene(u"s1", u"Fixed", 0).hasFixedSource = 1;
    view.Scene(u"s2", u"Intro", 1);
    view.Scene(u"s3", u"Backdrop", 2).normalBackground = 1;
    view.Scene(u"s4", u"Outro", 3);
    // Type 3 is what keeps this scene out of both expected lists; it is a visible original like
    // the others.
    view.Scene(u"s5", u"Replay", 4).sceneType = 3;
    view.Scene(u"s6", u"Only pro", 5).normalPanelVisible = 0;
    // This scene gets no membership below. It is therefore missing from the tab-bound list, and
    // its order of -1 puts it first once all scenes are asked for.
    view.Scene(u"s7", u"Orphan", -1);
    // It has a membership in t1 like the rest, yet belongs to collection d, so neither list may
    // contain it.
    view.Scene(u"s8", u"Elsewhere", 0, u"d");
    for (const char16_t* id : {u"s1", u"s2", u"s3", u"s4", u"s5", u"s6", u"s8"})
    {
        view.Member(u"t1", id, 0, true);
    }
    // A collapsed group with a very low order must have no effect at level 0: Intro is put in it
    // and still appears, at the place its own order of 1 gives it.
    view.Group(u"g", u"Group", -5, false);
    view.scenes[1].parentGroupId = view.Text(u"g");
    // Intro (1) and Outro (3) sort by order. Fixed has 0 and Backdrop 2, which would place both
    // ahead of Outro, but a fixed source or a normal background moves a scene behind the ordinary
    // ones.
    EXPECT_EQ(view.Panel(0, false), (Names{u"Intro", u"Outro", u"Fixed", u"Backdrop"}));
    // Every panel-visible scene with the full list, the same rules otherwise.
    EXPECT_EQ(view.Panel(0, true), (Names{u"Orphan", u"Intro", u"Outro", u"Fixed", u"Backdrop"}));
}

// Works at level 2 with one set of scenes while the active tab changes: first stab_all_c, then t2,
// then no settings row at all. The steps build on each other, since each later check relies on the
// rows added or cleared before it.
TEST(ScenePanelProjection, ProLevelFollowsTabsAndExpandedGroups)
{
    HandMadeView view;
    view.scenes.reserve(6);
    view.Scene(u"a", u"Alpha", 3);
    view.Scene(u"b", u"Bravo", 1).parentGroupId = view.Text(u"open");
    view.Scene(u"c1", u"Charlie", 0).parentGroupId = view.Text(u"shut");
    // No group with this id is ever added, so Delta must be treated as ungrouped instead of
    // vanishing.
    view.Scene(u"d", u"Delta", 2).parentGroupId = view.Text(u"elsewhere");
    // Hidden scenes stay out of every list in this test, including the one that asks for all
    // scenes.
    view.Scene(u"e", u"Echo", 2).isHidden = 1;
    view.Scene(u"f", u"Foxtrot", 0).parentGroupId = view.Text(u"open");
    view.Group(u"open", u"Open", 10, true);
    view.Group(u"shut", u"Shut", 0, false);
    for (const char16_t* id : {u"a", u"b", u"c1", u"d", u"e", u"f"})
    {
        view.Member(u"stab_all_c", id, 0, true);
    }
    // The t2 orders differ from the scenes' own: Delta has 7 here against 2, Alpha 9 against 3.
    // Foxtrot is left out of t2 and so must disappear when that tab is active.
    view.Member(u"t2", u"d", 7, false);
    view.Member(u"t2", u"a", 9, false);
    view.Member(u"t2", u"b", 1, false);

    // Under this tab the ungrouped Delta (2) and Alpha (3) come before group Open with its order
    // of 10. Inside Open, Foxtrot (0) precedes Bravo (1). Charlie is missing because Shut is
    // collapsed.
    view.TabSettings(u"stab_all_c");
    // A collapsed group hides its scenes; an expanded group sorts by its own order,
    // its scenes by theirs; a scene whose group is not in the collection is ungrouped.
    EXPECT_EQ(view.Panel(2, false), (Names{u"Delta", u"Alpha", u"Foxtrot", u"Bravo"}));
    // The later settings row wins: that tab's members by their membership order.
    view.TabSettings(u"t2");
    // Delta (7) and Alpha (9) lead. Bravo's membership order of 1 would put it first, but it sits
    // in Open, whose order of 10 decides the place of the group.
    EXPECT_EQ(view.Panel(2, false), (Names{u"Delta", u"Alpha", u"Bravo"}));
    // Without a settings row the tab order is in use with no members.
    view.settings.clear();
    EXPECT_TRUE(view.Panel(2, false).empty());
    // With all scenes asked for, tabs and collapsed groups no longer count, so Charlie returns.
    // The scenes' own orders decide: Charlie 0, Foxtrot 0, Bravo 1, Delta 2, Alpha 3, the tie at 0
    // going by name.
    EXPECT_EQ(view.Panel(2, true), (Names{u"Charlie", u"Foxtrot", u"Bravo", u"Delta", u"Alpha"}));

    std::wstring layout;
    view.Layout(u"off", false);
    view.Layout(u"first", true);
    view.Layout(u"second", true);
    // Two layouts are active, and the projection must take the earlier one after skipping the
    // inactive row. The returned names do not matter here.
    view.Panel(2, false, &layout);
    EXPECT_EQ(layout, L"first");
}

TEST(ScenePanelProjection, EqualOrdersFallBackToNameThenId)
{
    HandMadeView view;
    view.scenes.reserve(3);
    // The rows go in as z, y, x, the reverse of the expected result, so keeping insertion order
    // cannot pass.
    view.Scene(u"z", u"Same", 1);
    view.Scene(u"y", u"Same", 1);
    view.Scene(u"x", u"Samd", 1);
    view.TabSettings(u"stab_all_c");
    for (const char16_t* id : {u"z", u"y", u"x"})
    {
        // The memberships name tab t while stab_all_c is active. The scenes are listed all the
        // same, so that tab does not require memberships under its own id.
        view.Member(u"t", id, 0, true);
    }
    // Names decide, then ids: "y" before "z".
    EXPECT_EQ(view.Panel(2, false, nullptr, true), (Names{u"x", u"y", u"z"}));
}

// Sets up one scene with six items, some referring to other scenes, and projects it repeatedly
// with different levels, options and flags. Later steps change the rows in place, so the order of
// the checks matters.
TEST(ScenePanelProjection, LayoutSourcesOfEachSceneInDisplayOrder)
{
    HandMadeView view;
    view.scenes.reserve(3);
    view.Scene(u"s", u"Show", 0);
    // Both this scene and content_master are managed by the system. Only the names differ, and
    // that difference decides whether the normal panel hides a reference to them.
    OrvexRuntimeCoreSceneView& intro = view.Scene(u"intro", u"intro_master", 1);
    intro.managedBySystem = 1;
    view.Scene(u"content", u"content_master", 2).managedBySystem = 1;

    // A source of type 14 points at a scene through a setting with key sceneId and kind 4, whose
    // text is the scene id. The second row copies the first and changes only the target. The
    // sources keep raw pointers to these rows, so the vector must not grow later.
    std::vector<OrvexRuntimeCoreSourceSettingView> settings(2);
    settings[0].key = view.Text(u"sceneId");
    settings[0].kind = 4;
    settings[0].textValue = view.Text(u"intro");
    settings[1] = settings[0];
    settings[1].textValue = view.Text(u"content");
    std::vector<OrvexRuntimeCoreSourceView> sources(5);
    const char16_t* sourceIds[] = {u"cam", u"introRef", u"contentRef", u"group", u"child"};
    for (std::size_t index = 0; index < sources.size(); ++index)
    {
        sources[index].id = view.Text(sourceIds[index]);
        sources[index].sourceType = 12;
    }
    sources[1].sourceType = 14;
    sources[1].settings = &settings[0];
    sources[1].settingCount = 1;
    sources[2].sourceType = 14;
    sources[2].settings = &settings[1];
    sources[2].settingCount = 1;
    sources[3].sourceType = 15;

    struct Item
    {
        const char16_t* id;
        const char16_t* source;
        const char16_t* parent;
        std::int64_t order;
    };
    // The table is deliberately out of display order. The parent column holds an item id, not a
    // source id, so i-child belongs to i-group. i-intro and i-content share order 1 to test a tie.
    const Item items[] = {{u"i-child", u"child", u"i-group", 0}, {u"i-cam", u"cam", u"", 2},
                          {u"i-intro", u"introRef", u"", 1}, {u"i-content", u"contentRef", u"", 1},
                          {u"i-group", u"group", u"", 0}, {u"i-elsewhere", u"cam", u"", 3}};
    std::vector<OrvexRuntimeCoreSceneItemView> sceneItems;
    std::vector<OrvexRuntimeCoreSceneItemLayoutStateView> states;
    for (const Item& item : items)
    {
        OrvexRuntimeCoreSceneItemView row{};
        row.id = view.Text(item.id);
        row.sceneId = view.Text(u"s");
        row.sourceId = view.Text(item.source);
        row.parentGroupId = view.Text(item.parent);
        row.order = item.order;
        sceneItems.push_back(row);
        OrvexRuntimeCoreSceneItemLayoutStateView state{};
        // The layout is recorded in the state row, not in the item, so this one row is enough to
        // place i-elsewhere outside the layout being projected.
        state.layoutId = view.Text(std::u16string(item.id) == u"i-elsewhere" ? u"other" : u"main");
        state.sceneItemId = view.Text(item.id);
        states.push_back(state);
    }
    // The snapshot holds raw pointers, so it is filled only once the vectors have reached their
    // final size. After this point rows may be edited but not added.
    OrvexRuntimeCoreDomainSnapshot snapshot{};
    snapshot.scenes = view.scenes.data();
    snapshot.sceneCount = view.scenes.size();
    snapshot.sources = sources.data();
    snapshot.sourceCount = sources.size();
    snapshot.sceneItems = sceneItems.data();
    snapshot.sceneItemCount = sceneItems.size();
    snapshot.sceneItemLayoutStates = states.data();
    snapshot.sceneItemLayoutStateCount = states.size();
    OrvexRuntimeCoreCollectionView collection{};
    collection.id = view.Text(u"c");
    // Only Show is projected. The two system scenes stay in the snapshot so that references to
    // them can be resolved to a name.
    const std::vector<const OrvexRuntimeCoreSceneView*> scenes{&view.scenes[0]};

    // Projects anew on each call, so it picks up edits made to the rows in between. The result is
    // keyed by scene id, and at() throws if the scene has no entry, which fails the test instead
    // of passing as an empty list.
    const auto listed = [&](std::uint32_t level, std::uint32_t options)
    {
        collection.functionalityLevel = level;
        const auto projected = ProjectLayoutSceneSources(snapshot, collection, L"main", scenes, options);
        std::vector<std::u16string> ids;
        for (const LayoutSceneSource& entry : projected.at(L"s"))
        {
            ids.emplace_back(entry.item->id.data, entry.item->id.length);
        }
        return ids;
    };
    // Normal panel: the reference to the hidden system scene is left out, the one to
    // content_master kept; the collapsed group comes without its child; ties keep
    // snapshot order; the item on another layout is not listed.
    EXPECT_EQ(listed(0, 0), (Names{u"i-group", u"i-content", u"i-cam"}));
    // The full panel keeps every reference.
    EXPECT_EQ(listed(2, 0), (Names{u"i-group", u"i-intro", u"i-content", u"i-cam"}));
    // The option lists a child directly after its group even though the group is still collapsed.
    EXPECT_EQ(listed(2, kLayoutSceneSourcesAllChildren), (Names{u"i-group", u"i-child", u"i-intro", u"i-content", u"i-cam"}));
    // Row 4 is i-group. The snapshot points at this vector, so the edit is visible to the next
    // projection without rebuilding anything.
    sceneItems[4].isGroupExpanded = 1;
    EXPECT_EQ(listed(2, 0), (Names{u"i-group", u"i-child", u"i-intro", u"i-content", u"i-cam"}));
    // Bit 8 keeps only sources available in the active collection; a dropped group
    // takes its children with it.
    for (OrvexRuntimeCoreSourceView& source : sources)
    {
        source.availableInActiveCollection = 1;
    }
    // Source 3 backs i-group and source 0 backs i-cam. The child's own source stays available, so
    // its absence below can only come from its dropped parent.
    sources[3].availableInActiveCollection = 0;
    sources[0].availableInActiveCollection = 0;
    EXPECT_EQ(listed(2, kLayoutSceneSourcesAvailableOnly | kLayoutSceneSourcesAllChildren),
              (Names{u"i-intro", u"i-content"}));
    // Same rows without the availability option: the flags are ignored and the full list comes
    // back, i-cam and the group included.
    EXPECT_EQ(listed(2, kLayoutSceneSourcesAllChildren), (Names{u"i-group", u"i-child", u"i-intro", u"i-content", u"i-cam"}));
}

// Calls the single rules directly, without a projection. One scene record is changed step by step,
// so each check depends on the fields left by the earlier ones.
TEST(ScenePanelProjection, VisibilityAndSourcePanelRules)
{
    OrvexRuntimeCoreSceneView scene{};
    scene.userPanelVisible = 1;
    scene.normalPanelVisible = 1;
    EXPECT_TRUE(IsUserScenePanelVisible(scene, false, false));
    scene.isHidden = 1;
    EXPECT_FALSE(IsUserScenePanelVisible(scene, false, false));
    // The first switch admits hidden scenes.
    EXPECT_TRUE(IsUserScenePanelVisible(scene, true, false));
    scene.sceneType = 3;
    EXPECT_FALSE(IsUserScenePanelVisible(scene, true, false));
    // The second switch admits type 3. The scene is still hidden here, so both switches are needed
    // together.
    EXPECT_TRUE(IsUserScenePanelVisible(scene, true, true));
    scene.userPanelVisible = 0;
    // Neither switch overrides the scene's own panel flag.
    EXPECT_FALSE(IsUserScenePanelVisible(scene, true, true));
    scene.userPanelVisible = 1;
    scene.managedBySystem = 1;
    // The panel flag is back on, so management by the system is now the only reason for the
    // refusal.
    EXPECT_FALSE(IsUserScenePanelVisible(scene, true, true));

    const std::u16string master = u"content_master";
    const std::u16string other = u"intro_master";
    scene.name = {sizeof(OrvexRuntimeTextView), 0, master.c_str(), master.size()};
    // managedBySystem is still set from above, so it is the name content_master that exempts the
    // scene.
    EXPECT_FALSE(IsNormalSceneReferenceHidden(scene));
    scene.name = {sizeof(OrvexRuntimeTextView), 0, other.c_str(), other.size()};
    EXPECT_TRUE(IsNormalSceneReferenceHidden(scene));
    scene.managedBySystem = 0;
    // The name intro_master alone hides nothing; the scene must also be managed by the system.
    EXPECT_FALSE(IsNormalSceneReferenceHidden(scene));

    const std::u16string key = u"sceneId";
    const std::u16string target = u"hidden-scene";
    OrvexRuntimeCoreSourceSettingView setting{};
    setting.key = {sizeof(OrvexRuntimeTextView), 0, key.c_str(), key.size()};
    setting.kind = 4;
    setting.textValue = {sizeof(OrvexRuntimeTextView), 0, target.c_str(), target.size()};
    OrvexRuntimeCoreSourceView source{};
    source.sourceType = 14;
    source.settings = &setting;
    source.settingCount = 1;
    // The second argument is the set of hidden scene ids. The source is left out because its
    // sceneId setting names a member of that set, and the next two checks show that an empty or
    // different set lets it through.
    EXPECT_FALSE(IsNormalSourcePanelVisible(source, {L"hidden-scene"}));
    EXPECT_TRUE(IsNormalSourcePanelVisible(source, {}));
    EXPECT_TRUE(IsNormalSourcePanelVisible(source, {L"another"}));
    source.sourceType = 21;
    // Type 21 is refused even with nothing hidden, so the type alone decides.
    EXPECT_FALSE(IsNormalSourcePanelVisible(source, {}));
    source.sourceType = 12;
    // The sceneId setting is still attached and its target is in the set, but it counts only for
    // type 14.
    EXPECT_TRUE(IsNormalSourcePanelVisible(source, {L"hidden-scene"}));
}

// Reads the program scene in two ways, from the studio transition snapshot and from the
// collection's row. The tests compare both, because one may follow the other with a delay.
class ScenePositionAction : public OrvexWorkspaceFixture::WorkspaceRuntime
{
protected:
    std::wstring ProgramScene()
    {
        OrvexRuntimeStudioTransitionSnapshot studio{};
        studio.size = sizeof(studio);
        OrvexWorkspaceFixture::Check(orvex_runtime_studio_transition_snapshot(runtime, &studio), "studio");
        // The id is copied before the dispose call, since the view must not be used after the
        // snapshot is released.
        const std::wstring program = OrvexWorkspaceFixture::Wide(studio.programSceneId);
        orvex_runtime_studio_transition_snapshot_dispose(&studio);
        return program;
    }

    std::wstring CollectionProgramScene()
    {
        // A new Reader on each call lets the polling loop below see a change; one kept across
        // calls would go on showing its own view.
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.collectionCount; ++index)
        {
            if (OrvexWorkspaceFixture::Wide(reader.view.collections[index].id) == pro)
            {
                return OrvexWorkspaceFixture::Wide(reader.view.collections[index].programSceneId);
            }
        }
        return {};
    }

    // Uses the same projection as the action under test, so position n is expected to mean element
    // n - 1 of this result. Ids are copied because the projected scenes point into the reader's
    // view, which ends with the function.
    std::vector<std::wstring> PanelScenes()
    {
        const Reader reader(runtime);
        for (std::uint64_t index = 0; index < reader.view.collectionCount; ++index)
        {
            if (OrvexWorkspaceFixture::Wide(reader.view.collections[index].id) == pro)
            {
                const WebScenePanelProjection panel(runtime, reader.view, reader.view.collections[index], false);
                std::vector<std::wstring> ids;
                for (const OrvexRuntimeCoreSceneView* scene : panel.scenes)
                {
                    ids.push_back(OrvexWorkspaceFixture::Wide(scene->id));
                }
                return ids;
            }
        }
        return {};
    }

    bool Run(std::uint32_t position, const std::wstring& collection)
    {
        // The payload stores only a pointer to these units, so they are held in a local that lives
        // until the action has returned.
        const std::u16string units = OrvexWorkspaceFixture::Units(collection);
        // text1 stays null: the scene is chosen by the position in slot 3, not by an id.
        OrvexAutomationCoreDomainMutationPayload payload{};
        payload.size = sizeof(payload);
        payload.operation = 142;
        payload.text2 = units.c_str();
        *MutationIntegerSlot(payload, 3) = position;
        // A cut.
        *MutationIntegerSlot(payload, 1) = 1;
        return RunScenePositionAction(runtime, payload);
    }
};

TEST_F(ScenePositionAction, ActivatesThePanelSceneAtThePosition)
{
    // Out of range answers before anything is read, even without a runtime.
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    payload.operation = 142;
    // The values just outside the accepted range of 1 to 10. The empty handle shows that the range
    // check comes before any use of the runtime.
    for (const std::uint32_t position : {0u, 11u})
    {
        *MutationIntegerSlot(payload, 3) = position;
        EXPECT_FALSE(RunScenePositionAction(OrvexRuntimeHandle{}, payload));
    }

    const std::vector<std::wstring> panel = PanelScenes();
    // Position 2 is activated below, which needs a second scene in the panel.
    ASSERT_GE(panel.size(), 2u);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), hidden), 0);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), replayScene), 0);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), main), 1);
    // If this scene were already on program, the wait would end at once and the test would prove
    // nothing.
    ASSERT_NE(ProgramScene(), panel[1]);
    EXPECT_TRUE(Run(2, pro));
    // The cut has no duration, but the program scene may follow on the render side.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits on the collection's row. Running out of time does not fail here; the comparisons after
    // the loop report it.
    while (CollectionProgramScene() != panel[1] && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ProgramScene(), panel[1]);
    EXPECT_EQ(CollectionProgramScene(), panel[1]);
    // Already on program: nothing starts and the answer is still true.
    EXPECT_TRUE(Run(2, pro));
    EXPECT_EQ(ProgramScene(), panel[1]);
    // One past the last scene of the panel. The collection is right, so the refusal comes from the
    // position.
    EXPECT_FALSE(Run(static_cast<std::uint32_t>(panel.size()) + 1, pro));
    // The collection must be the active one.
    EXPECT_FALSE(Run(1, normal));
}

TEST_F(ScenePositionAction, AWaitForAJobTheRuntimeDoesNotKnowEndsAtOnce)
{
    const auto started = std::chrono::steady_clock::now();
    int calls = 0;
    EXPECT_FALSE(WaitForWorkspaceAction(runtime, 987654321, [&](const OrvexRuntimeWorkspaceJobSnapshot&) { ++calls; }));
    EXPECT_EQ(calls, 0);
    // Two seconds lies well under the five the wait allows a known job, so passing shows that an
    // unknown id does not sit out the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// Starts a real job directly, without the position action, then drives the wait with a fake clock.
// This makes the timeout path quick and independent of how fast the job runs.
TEST_F(ScenePositionAction, AJobStillRunningAtTheDeadlineAnswersFalseAndIsReleased)
{
    const std::vector<std::wstring> panel = PanelScenes();
    ASSERT_GE(panel.size(), 2u);
    // The payload, the record and the job arguments all carry pointers to these three strings, so
    // they must stay alive past the start of the job.
    const std::u16string collection = OrvexWorkspaceFixture::Units(pro);
    const std::u16string scene = OrvexWorkspaceFixture::Units(panel[1]);
    const std::u16string layout = OrvexWorkspaceFixture::Units(proLayout);
    OrvexAutomationCoreDomainMutationPayload payload{};
    payload.size = sizeof(payload);
    payload.operation = 142;
    payload.text1 = scene.c_str();
    payload.text2 = collection.c_str();
    payload.text4 = layout.c_str();
    *MutationIntegerSlot(payload, 1) = 1;
    WorkspaceJobRecord job{};
    ASSERT_TRUE(TryBuildSceneActivationJob(payload, 1, job));
    OrvexRuntimeWorkspaceJobArgs args;
    // The start of the record has the layout of the runtime's argument struct, so a byte copy is
    // enough to hand it over.
    std::memcpy(&args, job.data(), sizeof(args));
    std::uint64_t jobId = 0;
    OrvexRuntimeStatus status = orvex_runtime_workspace_job_begin(runtime, &args, &jobId, nullptr, nullptr);
    ASSERT_EQ(status.code, 0u);
    orvex_runtime_status_dispose(&status);

    // A clock whose second reading lies past the five seconds: the wait gives up
    // before it ever sees the job end, without waiting those seconds.
    const auto start = std::chrono::steady_clock::now();
    int readings = 0;
    int pauses = 0;
    // The first reading sets the start, the second reports six seconds later and so exceeds the
    // limit of five. The lambdas count through references to the locals above, which must outlive
    // the wait.
    const WorkspaceWaitClock late{[&]
                                  {
                                      return readings++ == 0 ? start : start + std::chrono::seconds(6);
                                  },
                                  [&](std::chrono::steady_clock::duration) { ++pauses; }};
    int calls = 0;
    EXPECT_FALSE(WaitForWorkspaceAction(runtime, jobId, [&](const OrvexRuntimeWorkspaceJobSnapshot&) { ++calls; }, late));
    // No callback means the job's end was never reported, no pause means the wait did not sleep,
    // and exactly two readings mean it gave up at its first look at the clock after starting.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(readings, 2);
    // The job is released with a cancel: once it has stopped running (at once, or when a
    // loaded machine lets it finish) the runtime no longer knows its id.
    std::uint32_t code = 0;
    for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < limit;)
    {
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        status = orvex_runtime_workspace_job_read(runtime, jobId, &snapshot);
        // The code is saved before the status is disposed and the variable reused on the next
        // round.
        code = status.code;
        orvex_runtime_status_dispose(&status);
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        if (code != 0)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Code 4 is the answer for an id the runtime no longer knows. If the job were never released,
    // the loop would run out with code still 0 and fail here.
    EXPECT_EQ(code, 4u);

}

} // namespace
