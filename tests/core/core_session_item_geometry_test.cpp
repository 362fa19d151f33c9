// Direct geometry edits of one scene item through the core session: the patch of one
// value with its checks and relative sizes, the end of a running gesture before every
// edit, the transform clipboard and the refusals before the core opens.

#include "tests/core/core_session_fixture.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using P = SceneItemGeometryProperty;

// Every test seeds two items, edits the geometry of one and, where a gesture matters, runs a move
// on the other. An edit is judged by three things: the layout state it leaves, the number of undo
// steps and whether the move still runs. The request is checked before the move is ended, so a
// refused request leaves the gesture alone and an accepted one ends it. Tests that go through a
// table of seeded states replace the core and delete the database file for each row, so that no
// row sees the geometry of the one before.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Patch, State and Extent refer to itm_a unless told otherwise, while BeginMove takes itm_b. An
// edit that ends the move therefore does so although the gesture belongs to another item.
class CoreItemGeometryTest : public CoreSessionTest
{
protected:
    // Items "itm_a" and "itm_b" in the main scene, `state` describing itm_a's layout state.
    void Open(const std::function<void(SceneItemLayoutStateRecord&)>& state = {})
    {
        DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
        for (const wchar_t* name : {L"a", L"b"})
        {
            SourceDefinitionRecord source;
            source.id = std::wstring(L"src_") + name;
            source.name = source.id;
            source.collection_id = L"col_main";
            // The source type value is left at its default, and the provider key is taken from the
            // registry row for 0. Without such a row the key stays empty.
            if (const SourceTypeMetadataRecord* row = SourceTypeRegistry::FindByValue(0))
            {
                source.provider_key = std::wstring(row->name);
            }
            snapshot.source_definitions.push_back(source);
            SceneItemRecord item;
            item.id = std::wstring(L"itm_") + name;
            item.scene_id = L"scn_main";
            item.source_id = source.id;
            // The letters give the order: 'a' minus 'a' is 0 for itm_a, and 'b' minus 'a' is 1 for
            // itm_b.
            item.display_order = name[0] - L'a';
            snapshot.scene_items.push_back(item);
            SceneItemLayoutStateRecord layoutState;
            layoutState.layout_id = L"lay_main";
            layoutState.scene_item_id = item.id;
            // An empty function tests as false, so Open() without an argument seeds both items
            // with the same plain state. The callback runs before the state is copied into the
            // snapshot; a later change would be lost.
            if (state && item.id == L"itm_a")
            {
                state(layoutState);
            }
            snapshot.scene_item_layout_states.push_back(layoutState);
        }
        OpenSeeded(snapshot);
    }

    // Returns a copy taken at the time of the call. It has to be fetched again after an edit, as
    // an earlier copy does not follow.
    SceneItemLayoutStateRecord State(const wchar_t* item = L"itm_a") const
    {
        for (const SceneItemLayoutStateRecord& state : core_->DomainState().scene_item_layout_states)
        {
            if (state.scene_item_id == item && state.layout_id == L"lay_main")
            {
                return state;
            }
        }
        ADD_FAILURE() << "no layout state";
        return {};
    }

    // Mode 0 sets the value, 1 adds it to the stored one and 2 multiplies the stored one by it.
    // The extent is left out by default, which is enough for patches that do not need the item's
    // natural size.
    CoreResult Patch(P property, double value, std::uint32_t mode,
                     const std::optional<SceneEditItemExtent>& extent = std::nullopt)
    {
        return core_->PatchSceneItemGeometry(L"scn_main", L"lay_main", L"itm_a", property, value, mode, extent);
    }

    // The extent names the item it was measured for, so an edit can refuse a size that belongs to
    // another item.
    static SceneEditItemExtent Extent(const wchar_t* item = L"itm_a", double width = 1920, double height = 1080)
    {
        return {item, width, height};
    }

    // Starts a move of itm_b in the scene edit session.
    void BeginMove()
    {
        // A failed ASSERT leaves only this helper and not the calling test, so tests that depend
        // on the move also check MoveActive afterwards.
        ASSERT_TRUE(Succeeds(core_->SceneEdit().BeginMove(core_->DomainState(), L"scn_main", L"lay_main", {L"itm_b"},
                                                          0, 0, {}, {})));
        ASSERT_TRUE(core_->SceneEdit().Snapshot().moveActive);
    }
    bool MoveActive() const { return core_->SceneEdit().Snapshot().moveActive; }
};

TEST_F(CoreItemGeometryTest, InvalidPatchRequestsChangeNothing)
{
    Open();
    // The rows cover property values outside the enumeration (0 and 15), values that are not
    // finite, and the unknown mode 3. Properties 10, 11 and 12 are refused with modes 1 and 2
    // although their values are plain numbers, because they can only be set.
    const struct
    {
        std::uint32_t property;
        double value;
        std::uint32_t mode;
    } cases[] = {
        {0, 1, 0},  {15, 1, 0}, {1, kNaN, 0}, {1, kInfinity, 0}, {5, -kInfinity, 1}, {1, 1, 3},
        {10, 1, 1}, {11, 2, 2}, {12, 1, 1},   {2, kNaN, 2},
    };
    // The move starts before the refused requests, which makes the order visible: ending the
    // gesture before checking the request would fail this test.
    BeginMove();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // A valid extent is passed each time, so a missing one cannot be the reason for the
        // refusal.
        EXPECT_TRUE(FailsWith(Patch(static_cast<P>(c.property), c.value, c.mode, Extent()),
                              CoreErrorCode::InvalidArgument, L"assistant.geometry.invalidValue"));
    }
    // A refused request does not get as far as ending the gesture.
    EXPECT_TRUE(MoveActive());
    // Starting a move records no undo step of its own, so the depth is still zero while it runs.
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreItemGeometryTest, WholeNumberPropertiesTakeZeroToFifteen)
{
    Open();
    // The refused rows hold fractions and whole numbers just outside the range, -1 and 16. These
    // values pass the general check for finite numbers, so they fail later and carry a different
    // key from the requests in the test above.
    const struct
    {
        P property;
        double value;
        bool accepted;
    } cases[] = {
        {P::Alignment, 4.5, false},      {P::Alignment, 16, false},   {P::Alignment, -1, false},
        {P::BoundsAlignment, 15.5, false}, {P::BoundsType, 0.25, false}, {P::Alignment, 0, true},
        {P::BoundsAlignment, 6, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const CoreResult result = Patch(c.property, c.value, 0);
        if (c.accepted)
        {
            EXPECT_TRUE(Succeeds(result));
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument,
                                  L"source.properties.invalid_value.CoreSession.context1"));
        }
    }
    EXPECT_EQ(State().alignment, 0);
    EXPECT_EQ(State().bounds.alignment, 6);
    // Only the two accepted patches count. The five refused ones before them record nothing.
    EXPECT_EQ(UndoDepth(), 2);
}

TEST_F(CoreItemGeometryTest, ABoundsTypeOnAnEmptyBoxStartsTheBoxAtTheScale)
{
    Open([](SceneItemLayoutStateRecord& state) {
        // The negative scale stands for a mirrored item. It shows that the box takes the
        // magnitude, as a width of -0.5 would make no box.
        state.scale_x = -0.5;
        state.scale_y = 0.75;
    });
    ASSERT_TRUE(Succeeds(Patch(P::BoundsType, 2, 0)));
    // The box had no size, so the type change fills it from the scale: 0.5 from -0.5, and 0.75 as
    // it is.
    EXPECT_EQ(State().bounds.type, 2);
    EXPECT_DOUBLE_EQ(State().bounds.width, 0.5);
    EXPECT_DOUBLE_EQ(State().bounds.height, 0.75);

    // A box that has a size keeps it.
    ASSERT_TRUE(Succeeds(Patch(P::BoundsWidth, 300, 0)));
    // Only the width was changed since, so the box is now 300 by 0.75. Another type must not fill
    // it from the scale a second time.
    ASSERT_TRUE(Succeeds(Patch(P::BoundsType, 1, 0)));
    EXPECT_DOUBLE_EQ(State().bounds.width, 300);
    EXPECT_DOUBLE_EQ(State().bounds.height, 0.75);
    EXPECT_EQ(Value("SELECT bounds_type FROM core_scene_item_layout_states WHERE scene_item_id = 'itm_a';"), "1");
}

TEST_F(CoreItemGeometryTest, RelativeScalePatchesReadAFactorAsTheCroppedNaturalSize)
{
    const struct
    {
        // A stored scale of magnitude up to 1 is read as a factor and replaced by the natural size
        // with the same sign. So 1 and 0.5 both start from 1900 and reach 2000 when 100 is added,
        // and -1 starts from -1900 and reaches -2000. A stored 2 is already a size, so adding 1
        // gives 3.
        double storedScale;
        // With a bounds type set, a relative scale patch is refused even though its extent is
        // valid.
        std::int32_t boundsType;
        std::uint32_t mode;
        // Three rows fail on their result: 1900 times 0.0005 is 0.95, 2 minus 1 is 1, and 1900
        // times 1e308 exceeds the range of a double. A size of 1 or less could not be told from a
        // factor when it is read again.
        double value;
        // The natural width is the extent less the crop: 1920 - 10 - 10 = 1900. It must be given
        // and must name itm_a, otherwise there is no size to start from.
        std::optional<SceneEditItemExtent> extent;
        std::optional<double> stored; // empty: refused
    } cases[] = {
        {1, 0, 1, 100, Extent(), 2000},
        {1, 0, 2, 0.5, Extent(), 950},
        {-1, 0, 1, -100, Extent(), -2000},
        {0.5, 0, 1, 100, Extent(), 2000},
        {2, 0, 1, 1, Extent(), 3},
        {1, 0, 1, 100, Extent(L"itm_b"), std::nullopt},
        {1, 0, 1, 100, std::nullopt, std::nullopt},
        {1, 1, 1, 100, Extent(), std::nullopt},
        {1, 0, 2, 0.0005, Extent(), std::nullopt},
        {2, 0, 1, -1, Extent(), std::nullopt},
        {1, 0, 2, 1e308, Extent(), std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The new core comes first, so that the old one is gone before its database file is
        // deleted. Seeding then begins with no file.
        core_ = MakeCore();
        std::filesystem::remove(DatabaseFile());
        Open([&](SceneItemLayoutStateRecord& state) {
            state.scale_x = c.storedScale;
            state.crop.left = 10;
            state.crop.right = 10;
            state.bounds.type = c.boundsType;
            // A bounds type gets a real box of 100 by 100, so the row tests the type and not an
            // empty box.
            state.bounds.width = c.boundsType != 0 ? 100 : 0;
            state.bounds.height = c.boundsType != 0 ? 100 : 0;
        });
        const CoreResult result = Patch(P::ScaleX, c.value, c.mode, c.extent);
        if (c.stored)
        {
            ASSERT_TRUE(Succeeds(result));
            EXPECT_DOUBLE_EQ(State().scale_x, *c.stored);
            // The crop takes part in the calculation but is not itself changed by a scale patch.
            EXPECT_DOUBLE_EQ(State().crop.left, 10);
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, L"assistant.geometry.invalidValue"));
            EXPECT_DOUBLE_EQ(State().scale_x, c.storedScale);
        }
        // Closing releases the database file, which the next row deletes.
        ASSERT_TRUE(Succeeds(core_->Close()));
    }
}

TEST_F(CoreItemGeometryTest, PatchesSetAddAndMultiplyTheStoredValue)
{
    // The start values make the modes tell apart: x goes from 10 to 15 by adding 5, the rotation
    // from 30 to 60 by doubling, and the bottom crop from 4 to 8 by setting, where adding would
    // give 12.
    Open([](SceneItemLayoutStateRecord& state) {
        state.x = 10;
        state.rotation_degrees = 30;
        state.crop.bottom = 4;
    });
    ASSERT_TRUE(Succeeds(Patch(P::X, 5, 1)));
    ASSERT_TRUE(Succeeds(Patch(P::RotationDegrees, 2, 2)));
    ASSERT_TRUE(Succeeds(Patch(P::CropBottom, 8, 0)));
    ASSERT_TRUE(Succeeds(Patch(P::Y, 7, 0)));
    const SceneItemLayoutStateRecord state = State();
    EXPECT_DOUBLE_EQ(state.x, 15);
    EXPECT_DOUBLE_EQ(state.y, 7);
    EXPECT_DOUBLE_EQ(state.rotation_degrees, 60);
    EXPECT_DOUBLE_EQ(state.crop.bottom, 8);
    // Each patch is a commit of its own; patches that follow one another are not merged into one
    // step.
    EXPECT_EQ(UndoDepth(), 4);

    // A missing layout and a missing item are answered with the same code and key, and neither
    // adds a step.
    EXPECT_TRUE(FailsWith(core_->PatchSceneItemGeometry(L"scn_main", L"lay_missing", L"itm_a", P::X, 1, 0, {}),
                          CoreErrorCode::NotFound, L"source.properties.unavailable.CoreSession.context1"));
    EXPECT_TRUE(FailsWith(core_->PatchSceneItemGeometry(L"scn_main", L"lay_main", L"itm_missing", P::X, 1, 0, {}),
                          CoreErrorCode::NotFound, L"source.properties.unavailable.CoreSession.context1"));
    EXPECT_EQ(UndoDepth(), 4);
}

TEST_F(CoreItemGeometryTest, EveryGeometryEditEndsARunningMove)
{
    const DomainTransform transform{5, 6, 1, 1, 0};
    const DomainCrop crop{2, 0, 0, 0};
    // Type 1 with a box of 100 by 50. The alignment of the item itself is the separate argument 0
    // in the call below.
    const DomainBounds bounds{1, 0, 100, 50};
    const struct
    {
        std::function<CoreResult(CoreSession&)> edit;
        // Each row checks one value that its edit must have changed. This shows that the edit was
        // carried out and did not merely end the move.
        std::function<void(const SceneItemLayoutStateRecord&)> expect;
    } cases[] = {
        {[&](CoreSession& core) { return core.SetSceneItemTransform(L"scn_main", L"lay_main", L"itm_a", transform); },
         [](const SceneItemLayoutStateRecord& s) { EXPECT_DOUBLE_EQ(s.x, 5); }},
        {[&](CoreSession& core) {
             return core.SetSceneItemTransformAndCrop(L"scn_main", L"lay_main", L"itm_a", transform, crop);
         },
         [](const SceneItemLayoutStateRecord& s) { EXPECT_DOUBLE_EQ(s.crop.left, 2); }},
        {[&](CoreSession& core) { return core.SetSceneItemBounds(L"scn_main", L"lay_main", L"itm_a", 0, bounds); },
         [](const SceneItemLayoutStateRecord& s) {
             EXPECT_EQ(s.bounds.type, 1);
             EXPECT_EQ(s.alignment, 0);
         }},
        {[&](CoreSession& core) {
             return core.SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_a", crop, Extent());
         },
         [](const SceneItemLayoutStateRecord& s) { EXPECT_DOUBLE_EQ(s.crop.left, 2); }},
        {[&](CoreSession& core) {
             // The extent names itm_b while the action is for itm_a. Resetting is accepted all the
             // same, unlike a crop, which refuses the extent of another item.
             return core.ApplySceneItemTransformAction(L"scn_main", L"lay_main", L"itm_a",
                                                       TransformActions::ResetTransform, Extent(L"itm_b"));
         },
         [](const SceneItemLayoutStateRecord& s) { EXPECT_DOUBLE_EQ(s.x, 0); }},
        {[&](CoreSession& core) {
             return core.PatchSceneItemGeometry(L"scn_main", L"lay_main", L"itm_a", P::Y, 9, 0, {});
         },
         [](const SceneItemLayoutStateRecord& s) { EXPECT_DOUBLE_EQ(s.y, 9); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        core_ = MakeCore();
        std::filesystem::remove(DatabaseFile());
        // The position 40, 30 differs from every expected result, so x at 0 after the reset or y
        // at 9 after the patch cannot be left over from the seed.
        Open([](SceneItemLayoutStateRecord& state) {
            state.x = 40;
            state.y = 30;
        });
        BeginMove();
        ASSERT_TRUE(Succeeds(c.edit(*core_)));
        EXPECT_FALSE(MoveActive());
        c.expect(State());
        // The one step belongs to the edit. The move that was ended leaves none behind.
        EXPECT_EQ(UndoDepth(), 1);
        ASSERT_TRUE(Succeeds(core_->Close()));
    }
}

TEST_F(CoreItemGeometryTest, ACropWithAnotherItemsExtentLeavesTheMoveRunning)
{
    Open();
    BeginMove();
    // The crop is valid and only the extent is wrong, so this shows that the extent is compared
    // with the item before the gesture is touched.
    EXPECT_TRUE(FailsWith(core_->SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_a", {2, 0, 0, 0}, Extent(L"itm_b")),
                          CoreErrorCode::InvalidArgument, L"native.02ac3fea7ae4385c"));
    EXPECT_TRUE(MoveActive());
    EXPECT_DOUBLE_EQ(State().crop.left, 0);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CoreItemGeometryTest, TheTransformPasteAppliesTheCopiedGeometry)
{
    // These values are seeded for itm_a only, so finding them on itm_b later proves that the paste
    // brought them.
    Open([](SceneItemLayoutStateRecord& state) {
        state.x = 120;
        state.y = 80;
        state.scale_x = 0.5;
        state.crop.top = 6;
        state.alignment = 0;
    });
    const DomainSnapshot before = core_->Workspace().Snapshot();
    // Nothing has been copied yet. Pasting from an empty clipboard is a wrong state, not a wrong
    // argument, and leaves the workspace unchanged.
    EXPECT_TRUE(FailsWith(core_->PasteSceneItemTransform(L"scn_main", L"lay_main", L"itm_b", Extent(L"itm_b")),
                          CoreErrorCode::InvalidState, L"native.3465238a2c972e82"));
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);

    ASSERT_TRUE(Succeeds(core_->CopySceneItemTransform(L"scn_main", L"lay_main", L"itm_a", Extent())));
    // Copying only reads: it adds no undo step, and the snapshot still equals the one from before.
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_TRUE(core_->Workspace().Snapshot() == before);

    // A paste while a move runs ends the move first.
    BeginMove();

    // The running move is on itm_b, the very item that receives the geometry, so the gesture has
    // to end before the new position is written.
    ASSERT_TRUE(Succeeds(core_->PasteSceneItemTransform(L"scn_main", L"lay_main", L"itm_b", Extent(L"itm_b"))));
    EXPECT_FALSE(MoveActive());
    const SceneItemLayoutStateRecord pasted = State(L"itm_b");
    EXPECT_DOUBLE_EQ(pasted.x, 120);
    EXPECT_DOUBLE_EQ(pasted.y, 80);
    EXPECT_DOUBLE_EQ(pasted.crop.top, 6);
    EXPECT_EQ(pasted.alignment, 0);
    // Neither the copy nor the ended move is recorded, so a single undo takes back the whole
    // paste.
    EXPECT_EQ(UndoDepth(), 1);
}

TEST_F(CoreItemGeometryTest, EveryEditIsRefusedBeforeTheCoreOpens)
{
    const DomainTransform transform{0, 0, 1, 1, 0};
    const struct
    {
        // The calls are stored as functions and run in the loop, so each refusal is reported under
        // its own case number. Open is not called in this test, which leaves the core closed for
        // all of them.
        std::function<CoreResult()> call;
        // The key the refusal carries; none for the sentences naming the core.
        const wchar_t* key;
    } cases[] = {
        {[&] { return core_->SetSceneItemTransform(L"scn_main", L"lay_main", L"itm_a", transform); },
         nullptr},
        {[&] { return core_->SetSceneItemTransformAndCrop(L"scn_main", L"lay_main", L"itm_a", transform, {}); },
         nullptr},
        {[&] { return core_->SetSceneItemBounds(L"scn_main", L"lay_main", L"itm_a", 5, {}); },
         nullptr},
        {[&] { return core_->SetSceneItemCrop(L"scn_main", L"lay_main", L"itm_a", {}, Extent()); },
         nullptr},
        {[&] { return core_->ApplySceneItemTransformAction(L"scn_main", L"lay_main", L"itm_a", 1, Extent()); },
         nullptr},
        {[&] { return Patch(P::X, 1, 0); }, L"source.properties.unavailable"},
        {[&] { return core_->CopySceneItemTransform(L"scn_main", L"lay_main", L"itm_a", Extent()); },
         nullptr},
        {[&] { return core_->PasteSceneItemTransform(L"scn_main", L"lay_main", L"itm_a", Extent()); },
         nullptr},
    };
    for (const auto& c : cases)
    {
        // The pointer difference gives the row's index in the table, which names the failing row
        // without a separate counter.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Sentences naming the core reach the caller as the generic sentence of code 3.
        EXPECT_TRUE(FailsWith(c.call(), CoreErrorCode::NotOpen,
                              c.key == nullptr ? Testing::Generic(CoreErrorCode::NotOpen) : std::wstring(c.key)));
    }
}

} // namespace
} // namespace Orvex::Native::Core
