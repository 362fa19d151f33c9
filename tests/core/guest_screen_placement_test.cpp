// Where a guest screen share is placed: which Dynamic Guest Screen item of a scene's tree
// takes it, when such an item is a normal-content placement, and how that placement
// shows alone among its scene's top-level items.

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/GuestScreenPlacement.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace Core = Orvex::Native::Core;

namespace
{

constexpr std::uint32_t kScreen = static_cast<std::uint32_t>(Core::SourceType::DynamicGuestScreen);
constexpr std::uint32_t kScene = static_cast<std::uint32_t>(Core::SourceType::Scene);
constexpr std::uint32_t kGroup = static_cast<std::uint32_t>(Core::SourceType::Group);
constexpr std::uint32_t kSolid = static_cast<std::uint32_t>(Core::SourceType::Solid);

// Builds a small domain out of collection c, its scenes, sources and scene items. Ids are not
// checked against each other, and the tests reach into scenes and scene_items by position, so the
// order of the calls matters.
struct Workspace
{
    Core::DomainSnapshot domain;

    Workspace()
    {
        Core::CollectionRecord collection;
        collection.id = L"c";
        collection.is_active = true;
        collection.program_scene_id = L"program";
        domain.collections.push_back(collection);
        // The program scene is added first, so a scene that a test adds next is the one at back().
        Scene(L"program", L"Program");
    }

    void Scene(const std::wstring& id, const std::wstring& name)
    {
        Core::SceneRecord scene;
        scene.id = id;
        scene.name = name;
        scene.collection_id = L"c";
        domain.scenes.push_back(scene);
    }

    void Source(const std::wstring& id, std::uint32_t type, std::vector<Core::SourceSettingRecord> settings = {})
    {
        Core::SourceDefinitionRecord source;
        source.id = id;
        source.collection_id = L"c";
        source.source_type_value = type;
        source.settings = std::move(settings);
        domain.source_definitions.push_back(source);
    }

    // An empty parent makes a top-level item. Otherwise parent is the id of the group's scene
    // item, not of the group's source.
    void Item(const std::wstring& id, const std::wstring& scene, const std::wstring& source, std::int64_t order,
              bool enabled, const std::wstring& parent = {})
    {
        Core::SceneItemRecord item;
        item.id = id;
        item.scene_id = scene;
        item.source_id = source;
        item.display_order = order;
        item.is_enabled = enabled;
        item.parent_group_item_id = parent;
        domain.scene_items.push_back(item);
        // Placement asks about layout L1, so each item gets a state in that layout, with the
        // remaining fields left at their defaults.
        Core::SceneItemLayoutStateRecord state;
        state.layout_id = L"L1";
        state.scene_item_id = id;
        domain.scene_item_layout_states.push_back(state);
    }

    std::wstring Placement() const
    {
        const Core::SceneItemRecord* item = Core::FindDynamicGuestScreenPlacement(domain, L"L1", L"program");
        // Turns a null result into an empty string, which no item id in these tests equals, so a
        // missing placement can be compared like a found one.
        return item != nullptr ? item->id : std::wstring();
    }
};

TEST(GuestScreenPlacement, AnEnabledScreenBeatsADisabledOneThenTheShallowerThenTheFirst)
{
    Workspace workspace;
    workspace.Scene(L"inner", L"Inner");
    workspace.Source(L"screen", kScreen);
    // The sceneId setting ties this scene source to inner, which puts deep one level below the
    // program scene.
    workspace.Source(L"nest", kScene, {{L"sceneId", Core::SettingValue::Text(L"inner")}});
    workspace.Item(L"top", L"program", L"screen", 3, false);
    workspace.Item(L"nestItem", L"program", L"nest", 2, true);
    workspace.Item(L"deep", L"inner", L"screen", 1, true);
    // Enabled deep in a nested scene wins over disabled at the top.
    EXPECT_EQ(workspace.Placement(), L"deep");
    // Both disabled: the shallower.
    workspace.domain.scene_items[2].is_enabled = false;
    EXPECT_EQ(workspace.Placement(), L"top");
    // Equal depth: the one met first (higher display order first).
    workspace.Item(L"later", L"program", L"screen", 1, false);
    // later has display order 1 against 3 for top, so top is still met first.
    EXPECT_EQ(workspace.Placement(), L"top");
    // Order 9 comes before 3 although this item was added last: display order decides, not the
    // position in the vector.
    workspace.Item(L"earlier", L"program", L"screen", 9, false);
    EXPECT_EQ(workspace.Placement(), L"earlier");

    Workspace none;
    none.Source(L"solid", kSolid);
    none.Item(L"plain", L"program", L"solid", 1, true);
    EXPECT_EQ(none.Placement(), L"");
}

// The content scene as the Normal workspace makes it.
void MakeNormalContent(Workspace& workspace, const std::wstring& id)
{
    workspace.Scene(id, L"content_master");
    // The reference points into the scenes vector, so it holds only until another scene is added.
    Core::SceneRecord& scene = workspace.domain.scenes.back();
    scene.managed_by_system = true;
    scene.scene_type = Core::kSceneTypeSingleVisibleSource;
    workspace.domain.collections[0].functionality_level = Core::kNormalFunctionalityLevel;
}

TEST(GuestScreenPlacement, OnlyTheSystemsContentSceneOfANormalCollectionIsTheNormalContentScene)
{
    struct Case
    {
        const char* name;
        void (*change)(Core::DomainSnapshot&);
        bool found;
    };
    // Each row after the first breaks a single requirement: managed by the system, the exact name,
    // the single-visible-source type, the Normal level, or a collection record with the scene's
    // collection id. Case and a trailing space both count in the name.
    const Case cases[] = {
        {"as the Normal workspace makes it", [](Core::DomainSnapshot&) {}, true},
        {"a user's scene of that name", [](Core::DomainSnapshot& d) { d.scenes.back().managed_by_system = false; },
         false},
        {"another name", [](Core::DomainSnapshot& d) { d.scenes.back().name = L"Content_master"; }, false},
        {"a longer name", [](Core::DomainSnapshot& d) { d.scenes.back().name = L"content_master "; }, false},
        {"an ordinary scene type",
         [](Core::DomainSnapshot& d) { d.scenes.back().scene_type = Core::kSceneTypeOrdinary; }, false},
        {"a collection on the Pro workspace",
         [](Core::DomainSnapshot& d) { d.collections[0].functionality_level = Core::kProFunctionalityLevel; }, false},
        {"a collection that is not there", [](Core::DomainSnapshot& d) { d.collections[0].id = L"gone"; }, false},
    };
    for (const Case& c : cases)
    {
        Workspace workspace;
        MakeNormalContent(workspace, L"content");
        // The change is made once the content scene is complete, so back() in the lambdas is that
        // scene and not program.
        c.change(workspace.domain);
        const Core::SceneRecord* scene = Core::FindNormalContentScene(workspace.domain, L"content");
        EXPECT_EQ(scene != nullptr, c.found) << c.name;
        if (scene != nullptr)
        {
            EXPECT_EQ(scene->id, L"content") << c.name;
        }
    }
    Workspace workspace;
    MakeNormalContent(workspace, L"content");
    EXPECT_EQ(Core::FindNormalContentScene(workspace.domain, L"Content"), nullptr) << "ids compare exactly";
}

TEST(GuestScreenPlacement, ANormalContentPlacementIsATopLevelGuestScreenOfTheContentScene)
{
    Workspace workspace;
    MakeNormalContent(workspace, L"content");
    workspace.Source(L"screen", kScreen, {{L"normal.assetRole", Core::SettingValue::Text(L"guest-screen")}});
    workspace.Source(L"plainScreen", kScreen);
    workspace.Source(L"box", kGroup);
    workspace.Source(L"solid", kSolid, {{L"normal.assetRole", Core::SettingValue::Text(L"guest-screen")}});
    // This item is disabled yet must count as a normal placement, so the enabled flag plays no
    // part in the check. The items expected to fail each miss one requirement: unmarked the role,
    // otherType the source type, grouped the top level, and elsewhere the content scene.
    workspace.Item(L"normal", L"content", L"screen", 5, false);
    workspace.Item(L"unmarked", L"content", L"plainScreen", 4, true);
    workspace.Item(L"boxItem", L"content", L"box", 3, true);
    workspace.Item(L"grouped", L"content", L"screen", 2, true, L"boxItem");
    workspace.Item(L"otherType", L"content", L"solid", 1, true);
    workspace.Item(L"elsewhere", L"program", L"screen", 1, true);
    struct Case
    {
        const wchar_t* item;
        bool normal;
    };
    for (const Case& c : {Case{L"normal", true}, Case{L"unmarked", false}, Case{L"grouped", false},
                          Case{L"otherType", false}, Case{L"elsewhere", false}})
    {
        // The lookup result is dereferenced without a check, which holds because the ids listed
        // were added above.
        EXPECT_EQ(Core::IsNormalContentGuestScreenPlacement(workspace.domain,
                                                            *Core::FindSceneItemById(workspace.domain, c.item)),
                  c.normal)
            << std::string(c.item, c.item + wcslen(c.item));
    }

    // Shown alone among the top-level items; items inside groups keep their flags.
    Core::SceneItemRecord& normal = workspace.domain.scene_items[0];
    // normal is an element of the same domain that is passed in, so the call changes it and its
    // siblings in place. No item may be added while the reference is in use.
    Core::ProjectNormalContentGuestScreenVisibility(workspace.domain, normal);
    EXPECT_TRUE(normal.is_enabled);
    // boxItem loses its flag while grouped, which sits inside it, keeps its own.
    for (const wchar_t* hidden : {L"unmarked", L"boxItem", L"otherType"})
    {
        EXPECT_FALSE(Core::FindSceneItemById(workspace.domain, hidden)->is_enabled);
    }
    EXPECT_TRUE(Core::FindSceneItemById(workspace.domain, L"grouped")->is_enabled);
    // The item in the program scene uses the same source and is still untouched: the change stays
    // within the placement's scene.
    EXPECT_TRUE(Core::FindSceneItemById(workspace.domain, L"elsewhere")->is_enabled);
}

} // namespace
