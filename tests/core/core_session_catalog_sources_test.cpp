/*
 * Checks how a single call to MutateCatalogSources places, clones or deletes a list of sources or
 * scenes. Sources and Scenes build a Batch, its chained methods adjust it, and the fixture's Run
 * unpacks it into the arguments of the call. Results are read back from the workspace snapshot,
 * and refusals are checked by comparing it with one taken before the call. The tests share the
 * scene that SetUp creates through a domain edit, so undo depth is measured against a value read
 * inside the test.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

// Expected key for a batch refused by its shape: no ids, 4097 ids, or a live clone combined with
// sources or with deletion. The longer keys below tell the more specific checks apart, so a row
// stopped by the wrong check fails on its key even where the error code is InvalidArgument in both
// cases.
constexpr wchar_t kInvalid[] = L"sourceCatalog.batch.invalid";
constexpr wchar_t kRepeated[] = L"sourceCatalog.batch.invalid.CoreSession.context1";
constexpr wchar_t kContext[] = L"sourceCatalog.batch.invalid.CoreSession.context2";
constexpr wchar_t kMissing[] = L"sourceCatalog.batch.invalid.CoreSession.context3";
constexpr wchar_t kScene[] = L"sourceCatalog.batch.invalid.CoreSession.context2.CoreSession.MutateCatalogSources";

// What a batch asks for, by the flags that choose its kind.
struct Batch
{
    std::wstring target = L"scn_main";
    std::vector<std::wstring> ids;
    bool remove = false;
    // Decides how ids is read: as scene ids when set, as source ids otherwise.
    bool scenes = false;
    bool liveClone = false;
    std::wstring collection;

    // These modifiers work on a temporary and return a reference to it, so a chain such as
    // Scenes({show_}).Cloning() has to be used up within the same full expression: passed to Run,
    // or moved into a Batch as the refusal table does. A reference kept past that statement would
    // dangle.
    Batch&& Removing() && { remove = true; return std::move(*this); }
    Batch&& Cloning() && { liveClone = true; return std::move(*this); }
    Batch&& In(std::wstring id) && { collection = std::move(id); return std::move(*this); }
    Batch&& Into(std::wstring id) && { target = std::move(id); return std::move(*this); }
};

Batch Sources(std::vector<std::wstring> ids)
{
    Batch batch;
    batch.ids = std::move(ids);
    return batch;
}

Batch Scenes(std::vector<std::wstring> ids)
{
    Batch batch = Sources(std::move(ids));
    batch.scenes = true;
    return batch;
}

class CoreCatalogBatchTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        SceneRecord created;
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on with an
        // unset show_.
        ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
            return workspace.CreateScene(L"col_main", L"Show", created);
        })));
        show_ = created.id;
    }

    // The call writes processed on refusal as well as on success, which tests check by passing in
    // a nonzero value. The layout is fixed to lay_main, so a test that needs another one has to
    // call the core directly.
    CoreResult Run(const Batch& batch, std::uint64_t& processed, const std::atomic<bool>* cancel = nullptr)
    {
        return core_->MutateCatalogSources(batch.target, L"lay_main", batch.ids, batch.remove, true, processed, cancel,
                                           batch.scenes, batch.liveClone, batch.collection);
    }

    std::wstring Create(const wchar_t* provider, const wchar_t* name)
    {
        SourceDefinitionRecord source;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a method that returns a string.
        EXPECT_TRUE(Succeeds(core_->CreateSourceDefinition(provider, name, source)));
        return source.id;
    }

    DomainSnapshot Working() const { return core_->Workspace().Snapshot(); }

    // Returns pointers into the given snapshot, in the order of its scene_items. Keep the snapshot
    // in a variable while the items are read; passing Working() directly suits only a use that
    // ends within the same expression, such as size().
    std::vector<const SceneItemRecord*> ItemsIn(const DomainSnapshot& snapshot, const std::wstring& sceneId) const
    {
        std::vector<const SceneItemRecord*> items;
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.scene_id == sceneId)
            {
                items.push_back(&item);
            }
        }
        return items;
    }

    std::wstring show_;
};

TEST_F(CoreCatalogBatchTest, AnInvalidBatchIsRefusedBeforeAnythingChanges)
{
    const std::wstring image = Create(L"Image", L"Logo");
    SceneItemRecord placed;
    // Placing the image is what makes its deletion refusable. The spare source stays unplaced and
    // valid, so a row that lists it before a bad entry shows that the good entry is not applied
    // first.
    ASSERT_TRUE(Succeeds(core_->AddSourceToScene(L"scn_main", L"lay_main", image, placed)));
    const std::wstring spare = Create(L"Image", L"Spare");
    const DomainSnapshot before = Working();

    // Some rows break more than one rule and so fix the order of the checks. The 4097 copies of
    // spare are repeats too, yet the shape key is expected; a live clone that deletes scenes also
    // gets the shape key, not the kScene of a plain scene deletion.
    const struct
    {
        const char* name;
        Batch batch;
        CoreErrorCode code;
        const wchar_t* key;
    } refusals[] = {
        {"no ids", Sources({}), CoreErrorCode::InvalidArgument, kInvalid},
        {"4097 ids", Sources(std::vector<std::wstring>(4097, spare)), CoreErrorCode::InvalidArgument, kInvalid},
        {"live clone of sources", Sources({spare}).Cloning(), CoreErrorCode::InvalidArgument, kInvalid},
        {"live clone deleting", Scenes({L"scn_main"}).Removing().Cloning(),
         CoreErrorCode::InvalidArgument, kInvalid},
        {"repeated", Sources({spare, spare}), CoreErrorCode::InvalidArgument, kRepeated},
        {"empty id", Sources({L""}), CoreErrorCode::InvalidArgument, kRepeated},
        {"unknown source", Sources({spare, L"src_none"}), CoreErrorCode::NotFound, kMissing},
        {"delete one in use", Sources({spare, image}).Removing(), CoreErrorCode::InvalidState,
         L"sourceCatalog.batch.inUse"},
        {"delete scenes", Scenes({show_}).Removing(), CoreErrorCode::InvalidArgument, kScene},
        {"unknown scene", Scenes({L"scn_none"}), CoreErrorCode::InvalidArgument, kScene},
        {"confined to another collection", Scenes({show_}).In(L"col_other"),
         CoreErrorCode::InvalidArgument, kContext},
        {"confined source batch", Sources({spare}).In(L"col_main"), CoreErrorCode::InvalidArgument, kContext},
        {"confined to a managed target", Scenes({show_}).Into(L"scn_replay_a").In(L"col_main"),
         CoreErrorCode::InvalidArgument, kContext},
        {"confined batch naming its target", Scenes({L"scn_main"}).In(L"col_main"),
         CoreErrorCode::InvalidArgument, kScene},
        {"confined batch naming a managed scene", Scenes({L"scn_replay_a"}).In(L"col_main"),
         CoreErrorCode::InvalidArgument, kScene},
    };
    for (const auto& test : refusals)
    {
        SCOPED_TRACE(test.name);
        // Starts at 9 so that the 0 expected below proves the refused call reset the count.
        std::uint64_t processed = 9;
        EXPECT_TRUE(FailsWith(Run(test.batch, processed), test.code, test.key));
        EXPECT_EQ(processed, 0u);
        EXPECT_EQ(Working(), before);
    }
}

TEST_F(CoreCatalogBatchTest, APlacementBatchIsOneStepAndACancelledOneKeepsNothing)
{
    const std::wstring first = Create(L"Image", L"One");
    const std::wstring second = Create(L"Video", L"Two");
    const DomainSnapshot before = Working();
    const int depth = UndoDepth();

    // The flag is already set when the call starts, so no entry is done. Cancelling is not an
    // error: the result succeeds, and the count of 0 tells the caller that nothing was placed.
    std::atomic<bool> cancel{true};
    std::uint64_t processed = 4;
    ASSERT_TRUE(Succeeds(Run(Sources({first, second}), processed, &cancel)));
    EXPECT_EQ(processed, 0u);
    EXPECT_EQ(Working(), before);

    ASSERT_TRUE(Succeeds(Run(Sources({first, second}), processed)));
    EXPECT_EQ(processed, 2u);
    EXPECT_EQ(ItemsIn(Working(), L"scn_main").size(), 2u);
    // Two entries raise the depth by 1, not 2, because the batch is committed as a whole.
    EXPECT_EQ(UndoDepth(), depth + 1);

    // Deleting ignores the target and removes unused sources only.
    const std::wstring spare = Create(L"Image", L"Spare");
    ASSERT_TRUE(Succeeds(core_->MutateCatalogSources(L"scn_none", L"lay_none", {spare}, true, true, processed, nullptr,
                                                     false, false, {})));
    EXPECT_EQ(processed, 1u);
    EXPECT_EQ(FindSourceDefinition(Working(), spare), nullptr);
}

TEST_F(CoreCatalogBatchTest, ASingleSourceTargetTakesOnlyTheFirstEntry)
{
    SceneRecord single;
    ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
        return workspace.CreateScene(L"col_main", L"Single", 1, L"", true, true, true, true, single,
                                     SceneCreateOptions{});
    })));
    const std::wstring first = Create(L"Image", L"One");
    std::uint64_t processed = 0;
    // The second id is neither checked nor placed.
    ASSERT_TRUE(Succeeds(Run(Sources({first, L"src_none"}).Into(single.id), processed)));
    // One of two ids was handled. An unknown id in second place would be refused with kMissing for
    // an ordinary target, so success here shows that the list was cut before its entries were
    // checked.
    EXPECT_EQ(processed, 1u);
    const DomainSnapshot snapshot = Working();
    const std::vector<const SceneItemRecord*> items = ItemsIn(snapshot, single.id);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->source_id, first);
}

TEST_F(CoreCatalogBatchTest, APlacedSceneIsShownThroughOneReusedSceneSource)
{
    std::uint64_t processed = 0;
    // The first placement creates a Scene source named like the scene; the second reuses it.
    ASSERT_TRUE(Succeeds(Run(Scenes({show_}), processed)));
    ASSERT_TRUE(Succeeds(Run(Scenes({show_}), processed)));
    DomainSnapshot snapshot = Working();
    std::vector<const SceneItemRecord*> items = ItemsIn(snapshot, L"scn_main");
    ASSERT_EQ(items.size(), 2u);
    // Two items share one definition, so the second placement added an item but no further source.
    EXPECT_EQ(items[0]->source_id, items[1]->source_id);
    const SourceDefinitionRecord* shown = FindSourceDefinition(snapshot, items[0]->source_id);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, L"Show");
    // The setting, not the matching name, is what links the source to the scene it shows.
    EXPECT_EQ(SourceSettingText(shown->settings, L"sceneId"), show_);
}

TEST_F(CoreCatalogBatchTest, LiveClonesAreMarkedAndNumberedWithinTheCollection)
{
    std::uint64_t processed = 0;
    ASSERT_TRUE(Succeeds(Run(Scenes({show_}).Cloning(), processed)));
    EXPECT_EQ(processed, 1u);
    ASSERT_TRUE(Succeeds(Run(Scenes({show_}).Cloning(), processed)));
    ASSERT_TRUE(Succeeds(Run(Scenes({show_}).Cloning(), processed)));
    const DomainSnapshot snapshot = Working();
    std::vector<std::wstring> names;
    for (const SceneRecord& scene : snapshot.scenes)
    {
        names.push_back(scene.name);
    }
    // The first clone carries no number and the next ones count from 2, so three runs on the same
    // scene give Clone, Clone 2 and Clone 3.
    for (const std::wstring& expected :
         {std::wstring(L"\u2605 Show Clone"), std::wstring(L"\u2605 Show Clone 2"), std::wstring(L"\u2605 Show Clone 3")})
    {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end());
    }
    // Each clone is placed in the target through a Scene source of its own.
    const std::vector<const SceneItemRecord*> items = ItemsIn(snapshot, L"scn_main");
    ASSERT_EQ(items.size(), 3u);
    // The test relies on new items coming last in the snapshot, so index 2 belongs to the third
    // clone.
    const SourceDefinitionRecord* placed = FindSourceDefinition(snapshot, items[2]->source_id);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->name, L"\u2605 Show Clone 3");

    // Placing the original scene now creates a plain Scene source although the clones'
    // own live references show it.
    ASSERT_TRUE(Succeeds(Run(Scenes({show_}), processed)));
    // A fresh snapshot is needed, as the earlier one is a copy from before this placement. The
    // three clone items plus the new one make 4, with the new one at index 3.
    const DomainSnapshot after = Working();
    const std::vector<const SceneItemRecord*> placedNow = ItemsIn(after, L"scn_main");
    ASSERT_EQ(placedNow.size(), 4u);
    const SourceDefinitionRecord* plain = FindSourceDefinition(after, placedNow[3]->source_id);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name, L"Show");
    EXPECT_FALSE(SourceSettingBoolean(plain->settings, L"scene.liveClone", false));
}

} // namespace
} // namespace Orvex::Native::Core
