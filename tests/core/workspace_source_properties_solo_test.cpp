/*
 * Checks how one scene item is switched from a shared source to a private copy of that source and
 * back again. The fixture fills snapshot_ and loads it into session_; the tests then call
 * SetSceneItemSourcePropertiesSolo and read the outcome through State(). Edits to a snapshot reach
 * the session only through LoadValid or RestoreSnapshot, so one of them has to run before the
 * switch. Several checks compare whole snapshots, which also catches changes to records the test
 * does not name.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

constexpr std::uint32_t kDynamicMedia = 81;

// A dynamic media source placed by one item, with a folder of two image items, one
// template instance and the template rows that tie them together.
class SourcePropertiesSolo : public Testing::SessionTest
{
protected:
    // gtest runs this on a new fixture object before each test, so private copies made by one test
    // are not seen by the next. The records refer to each other by id and must all be in place
    // before LoadValid at the end.
    void SetUp() override
    {
        SourceDefinitionRecord& media = AddSource(L"src_media", kDynamicMedia);
        // The two filters.visual keys must be left out of a private copy while label must be
        // carried over. Having both kinds here shows that settings are filtered, not copied or
        // dropped as a whole.
        media.settings = {{L"filters.visual.sync", SettingValue::Boolean(true)},
                          {L"filters.visual.edgeReference", SettingValue::Text(L"current")},
                          {L"label", SettingValue::Text(L"kept")}};
        AddItem(L"itm_media", L"src_media");
        // A second placement of the same source. It lets a test tell a switch of one item from a
        // change to the source that both items share.
        AddItem(L"itm_other", L"src_media");
        snapshot_.dynamic_content_groups.push_back({L"dcg_folder", L"src_media", L"Folder", 0});
        for (const wchar_t* id : {L"dci_one", L"dci_two"})
        {
            DynamicContentItemRecord item;
            item.id = id;
            item.source_id = L"src_media";
            item.content_kind = kDynamicContentImage;
            item.content_path = std::wstring(L"/media/") + id + L".png";
            item.group_id = L"dcg_folder";
            // The size is read before the push, so dci_one gets order 0 and dci_two gets order 1.
            item.display_order = static_cast<std::int64_t>(snapshot_.dynamic_content_items.size());
            snapshot_.dynamic_content_items.push_back(item);
        }
        DynamicMediaTemplateRecord instance;
        instance.id = L"dmt_lower";
        instance.source_id = L"src_media";
        instance.template_id = L"lower-third";
        instance.name = L"Lower";
        snapshot_.dynamic_media_templates.push_back(instance);
        // The field value hangs on dci_one and the content state below on dci_two. Because the
        // items differ, a copy that pointed both rows at the same new item would be noticed.
        snapshot_.dynamic_media_template_field_values.push_back({L"dci_one", L"dmt_lower", L"title", L"Hello", L""});
        snapshot_.dynamic_media_template_content_states.push_back({L"dci_two", L"dmt_lower", false, L""});
        DynamicMediaTemplateLayoutStateRecord placement;
        placement.layout_id = L"lay_main";
        placement.source_id = L"src_media";
        placement.template_instance_id = L"dmt_lower";
        placement.x = 12.0;
        snapshot_.dynamic_media_template_layout_states.push_back(placement);
        LoadValid();
    }

    // Returns a copy, so the result stays usable after the session changes. An unknown id gives a
    // default record, whose empty ids then fail the comparisons made with it.
    SceneItemRecord Item(const wchar_t* id) const
    {
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.id == id)
            {
                return item;
            }
        }
        return {};
    }

    // The pointer leads into the snapshot passed in, so the caller must keep that snapshot alive
    // while using it. With a temporary, only a null check within the same expression is sound.
    const SourceDefinitionRecord* Source(const DomainSnapshot& state, std::wstring_view id) const
    {
        for (const SourceDefinitionRecord& source : state.source_definitions)
        {
            if (source.id == id)
            {
                return &source;
            }
        }
        return nullptr;
    }
};

TEST_F(SourcePropertiesSolo, OnMakesAPrivateCopyWithItsOwnDynamicContent)
{
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", true)));
    const SceneItemRecord item = Item(L"itm_media");
    // The item remembers the shared source here while source_id moves to the copy. Switching off
    // later needs this id to find the way back.
    EXPECT_EQ(item.shared_source_id, L"src_media");
    ASSERT_TRUE(item.source_id.starts_with(L"src_"));
    ASSERT_NE(item.source_id, L"src_media");
    // The other placement still shares the source.
    EXPECT_EQ(Item(L"itm_other").source_id, L"src_media");

    // Held in a local because copy, group and instance below all point or refer into it.
    const DomainSnapshot state = State();
    const SourceDefinitionRecord* copy = Source(state, item.source_id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, L"src_media");
    EXPECT_EQ(copy->collection_id, L"col_main");
    EXPECT_EQ(copy->source_type_value, kDynamicMedia);
    const auto hasSetting = [&](const wchar_t* key) {
        return std::any_of(copy->settings.begin(), copy->settings.end(),
                           [&](const SourceSettingRecord& setting) { return setting.key == key; });
    };
    EXPECT_FALSE(hasSetting(L"filters.visual.sync"));
    EXPECT_FALSE(hasSetting(L"filters.visual.edgeReference"));
    EXPECT_TRUE(hasSetting(L"label"));

    // Copies are appended behind the originals, so index 0 is the fixture's group and index 1 the
    // new one. The same layout is relied on for the items, templates and template rows below.
    ASSERT_EQ(state.dynamic_content_groups.size(), 2u);
    const DynamicContentGroupRecord& group = state.dynamic_content_groups[1];
    EXPECT_TRUE(group.id.starts_with(L"dcg_"));
    EXPECT_EQ(group.source_id, copy->id);
    EXPECT_EQ(group.name, L"Folder");
    ASSERT_EQ(state.dynamic_content_items.size(), 4u);
    // Items 2 and 3 are the copies of items 0 and 1, hence the i - 2. Their group must be the
    // copied folder; keeping dcg_folder would tie them to a group of the shared source.
    for (std::size_t i = 2; i < 4; ++i)
    {
        const DynamicContentItemRecord& copied = state.dynamic_content_items[i];
        EXPECT_TRUE(copied.id.starts_with(L"dci_"));
        EXPECT_EQ(copied.source_id, copy->id);
        EXPECT_EQ(copied.group_id, group.id);
        EXPECT_EQ(copied.content_path, state.dynamic_content_items[i - 2].content_path);
    }
    ASSERT_EQ(state.dynamic_media_templates.size(), 2u);
    const DynamicMediaTemplateRecord& instance = state.dynamic_media_templates[1];
    EXPECT_TRUE(instance.id.starts_with(L"dmt_"));
    EXPECT_EQ(instance.source_id, copy->id);
    ASSERT_EQ(state.dynamic_media_template_field_values.size(), 2u);
    // Both ids of a template row have to be translated: the row for dci_one must now name item 2
    // and the new template instance. The content state row, made for dci_two, must name item 3.
    EXPECT_EQ(state.dynamic_media_template_field_values[1].content_item_id, state.dynamic_content_items[2].id);
    EXPECT_EQ(state.dynamic_media_template_field_values[1].template_instance_id, instance.id);
    EXPECT_EQ(state.dynamic_media_template_field_values[1].field_value, L"Hello");
    ASSERT_EQ(state.dynamic_media_template_content_states.size(), 2u);
    EXPECT_EQ(state.dynamic_media_template_content_states[1].content_item_id, state.dynamic_content_items[3].id);
    EXPECT_FALSE(state.dynamic_media_template_content_states[1].is_visible);
    ASSERT_EQ(state.dynamic_media_template_layout_states.size(), 2u);
    EXPECT_EQ(state.dynamic_media_template_layout_states[1].source_id, copy->id);
    EXPECT_EQ(state.dynamic_media_template_layout_states[1].template_instance_id, instance.id);
    EXPECT_EQ(state.dynamic_media_template_layout_states[1].x, 12.0);

    // Asking again changes nothing.
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", true)));
    // Equality of the full state shows that no second copy with new ids was made.
    EXPECT_TRUE(State() == state);
}

TEST_F(SourcePropertiesSolo, OffReturnsToTheSharedSourceAndDropsAnUnreferencedCopy)
{
    const DomainSnapshot original = State();
    // Switching off an item that is not private succeeds and leaves the state as it was.
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", false)));
    EXPECT_TRUE(State() == original);

    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", true)));
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", false)));
    // The copy and all of its dynamic content are gone again; only the collection keeps
    // the source type among its quick access types, as any new source does.
    DomainSnapshot after = State();
    // The collections are first required to differ and then overwritten with the old ones, so the
    // last comparison covers everything except that expected difference.
    EXPECT_NE(after.collections, original.collections);
    after.collections = original.collections;
    EXPECT_TRUE(after == original);
}

TEST_F(SourcePropertiesSolo, AnOutsideReferenceKeepsThePrivateCopy)
{
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", true)));
    // Taken by value before switching off, because afterwards the item no longer names the copy.
    const std::wstring copyId = Item(L"itm_media").source_id;
    DomainSnapshot state = State();
    // A multiview entry now uses the copy as well. Removing the copy would leave that entry
    // pointing at nothing, so switching off must detach the item and keep the source.
    state.multiviews.front().sources.push_back({copyId, 0});
    session_.RestoreSnapshot(state);
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_media", false)));
    EXPECT_EQ(Item(L"itm_media").source_id, L"src_media");
    EXPECT_TRUE(Item(L"itm_media").shared_source_id.empty());
    EXPECT_NE(Source(State(), copyId), nullptr);
}

TEST_F(SourcePropertiesSolo, AFixedSceneSourceFollowsThePlacementBothWays)
{
    // An asset scene of one item whose fixed source is the placed source.
    SceneRecord& asset = AddScene(L"scn_asset", L"Asset", 1);
    asset.scene_type = kSceneTypeSingleSource;
    asset.fixed_source = L"src_media";
    AddItem(L"itm_asset", L"src_media", L"scn_asset");
    // The load in SetUp ran before this scene and item were added, so the session needs the
    // enlarged snapshot.
    LoadValid();
    // Reads the state anew on each call, so the same lambda serves before and after a switch. The
    // fallback is spelled std::wstring() because both returns must have the same type.
    const auto fixedSource = [&] {
        for (const SceneRecord& scene : State().scenes)
        {
            if (scene.id == L"scn_asset")
            {
                return scene.fixed_source;
            }
        }
        return std::wstring();
    };
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_asset", true)));
    EXPECT_EQ(fixedSource(), Item(L"itm_asset").source_id);
    EXPECT_NE(fixedSource(), L"src_media");
    ASSERT_TRUE(Succeeds(session_.SetSceneItemSourcePropertiesSolo(L"itm_asset", false)));
    EXPECT_EQ(fixedSource(), L"src_media");
}

TEST_F(SourcePropertiesSolo, RefusalsLeaveTheStateAlone)
{
    const struct
    {
        const wchar_t* item;
        bool solo;
        // Edits the snapshot before it is restored, to create the condition for the refusal. Null
        // means the fixture's data already causes it; the lambdas capture nothing, so they convert
        // to this pointer.
        void (*prepare)(DomainSnapshot&);
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {L"itm_gone", true, nullptr, CoreErrorCode::NotFound, L"native.source.propertiesSolo.placementUnavailable"},
        {L"itm_media", true, [](DomainSnapshot& s) { s.collections.front().is_active = false; },
         CoreErrorCode::InvalidState, L"native.source.propertiesSolo.outsideCollection"},
        // The managed Replay source cannot take private properties.
        {L"itm_src_replay_a", true, nullptr, CoreErrorCode::InvalidState, L"native.source.propertiesSolo.unsupported"},
        {L"itm_media", true, [](DomainSnapshot& s) { std::erase_if(s.source_definitions, [](const auto& source) {
                                                         return source.id == L"src_media";
                                                     }); },
         CoreErrorCode::NotFound, L"native.source.propertiesSolo.sourceUnavailable"},
        {L"itm_media", false,
         [](DomainSnapshot& s) {
             for (SceneItemRecord& item : s.scene_items)
             {
                 if (item.id == L"itm_media")
                 {
                     // A filled shared_source_id makes the item count as private. Switching off
                     // then has to return to src_gone, which does not exist.
                     item.shared_source_id = L"src_gone";
                 }
             }
         },
         CoreErrorCode::NotFound, L"native.source.propertiesSolo.sharedUnavailable"},
    };
    for (const auto& c : cases)
    {
        // Each case starts from its own copy, so a source erased for one case is present again for
        // the next.
        DomainSnapshot prepared = snapshot_;
        if (c.prepare != nullptr)
        {
            c.prepare(prepared);
        }
        session_.RestoreSnapshot(prepared);
        EXPECT_TRUE(FailsWith(session_.SetSceneItemSourcePropertiesSolo(c.item, c.solo), c.code, c.key)) << c.key;
        EXPECT_TRUE(State() == Testing::HandedOut(prepared)) << c.key;
    }
}

} // namespace
} // namespace Orvex::Native::Core
