/*
 * Checks when the behavior.spotlight setting of a source is cleared: after a change of the
 * selected scenes, and when several spotlighted sources meet in one scene. Sources, scenes and
 * items are added to snapshot_ first, and Load() hands them to session_ before the call under
 * test.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/workspace/WorkspaceLookups.h"

namespace Orvex::Native::Core
{
namespace
{

using Testing::Succeeds;

class SourceSpotlight : public Testing::SessionTest
{
protected:
    // A missing source or setting counts as not spotlighted. The state is kept in a local because
    // both pointers lead into it.
    bool IsSpotlighted(std::wstring_view sourceId) const
    {
        const DomainSnapshot state = State();
        const SourceDefinitionRecord* source = FindSourceDefinition(state, sourceId);
        const SourceSettingRecord* mark =
            source == nullptr ? nullptr : FindSourceSetting(source->settings, L"behavior.spotlight");
        return mark != nullptr && mark->value.Equals(SettingValue::Boolean(true));
    }

    SourceDefinitionRecord& AddSpotlighted(const wchar_t* id, std::int64_t createdOrder)
    {
        SourceDefinitionRecord& source = AddSource(id, 1);
        source.created_order = createdOrder;
        source.settings.push_back({L"behavior.spotlight", SettingValue::Boolean(true)});
        return source;
    }
};

TEST_F(SourceSpotlight, ChangingTheSceneSelectionClearsEverySpotlight)
{
    AddSpotlighted(L"src_image", 1);
    AddScene(L"scn_two", L"Two", 3);
    Load();
    EXPECT_FALSE(session_.ResetSourceSpotlightAfterSceneSelection(snapshot_));
    EXPECT_TRUE(Unchanged());
    for (std::wstring CollectionRecord::*field :
         {&CollectionRecord::preview_scene_id, &CollectionRecord::program_scene_id})
    {
        // The round before cleared the mark in the session, so it is loaded again.
        Load();
        DomainSnapshot previous = snapshot_;
        previous.collections.front().*field = L"scn_two";
        EXPECT_TRUE(session_.ResetSourceSpotlightAfterSceneSelection(previous));
        EXPECT_FALSE(IsSpotlighted(L"src_image"));
        // The selection still differs, but no mark is left to clear, so the result is false.
        EXPECT_FALSE(session_.ResetSourceSpotlightAfterSceneSelection(previous));
    }
}

TEST_F(SourceSpotlight, TransformSyncKeepsOneSpotlightPerScene)
{
    // Added against their created_order: src_first comes second but has 1 against 2, and it keeps
    // the mark. src_apart has the lowest order, 0, yet takes no part because its scene is another.
    AddSpotlighted(L"src_second", 2);
    AddSpotlighted(L"src_first", 1);
    AddSpotlighted(L"src_apart", 0);
    AddScene(L"scn_two", L"Two", 3);
    AddItem(L"itm_second", L"src_second");
    AddItem(L"itm_first", L"src_first", L"scn_main", 1);
    AddItem(L"itm_apart", L"src_apart", L"scn_two");
    Load();
    ASSERT_TRUE(Succeeds(session_.SynchronizeSceneTransformState()));
    EXPECT_TRUE(IsSpotlighted(L"src_first"));
    EXPECT_FALSE(IsSpotlighted(L"src_second"));
    // No scene in common: both keep theirs.
    EXPECT_TRUE(IsSpotlighted(L"src_apart"));
}

} // namespace
} // namespace Orvex::Native::Core
