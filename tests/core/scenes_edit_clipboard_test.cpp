/*
 * Checks the two clipboards of a scene edit session, one for an item's transform and one for a
 * whole item with its source. Copying stores data in the session and raises its revision;
 * preparing a paste reads that data and fills output records without changing the session or
 * adding to the snapshot. A paste therefore needs an earlier successful copy. A refused call is
 * told by its message key and leaves earlier copies in place. An edit in progress blocks both
 * copying and pasting.
 */
#include "runtime/core/scenes/SceneEditSession.h"

#include "tests/core/scenes_edit_fixture.h"

#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{
namespace
{

using S = SettingValue;

// Wraps copy and paste so that the tests give just an item and its natural size. The second scene
// added in the setup serves as a paste target and as a home for an item outside the edited scene.
class SceneEditClipboard : public SceneEditFixture
{
protected:
    void SetUp() override
    {
        SceneRecord second = snapshot.scenes.front();
        second.id = L"scn_second";
        second.name = L"Second";
        snapshot.scenes.push_back(second);
    }

    // The item id is passed twice, once as the target and once inside the extent. The session
    // refuses the call if the two differ.
    CoreResult Copy(const std::wstring& item, double width, double height)
    {
        return session.CopyTransform(snapshot, kScene, kLayout, item, {item, width, height});
    }

    // The results land in the members below, which keep the values of an earlier paste until the
    // next success.
    CoreResult Paste(const std::wstring& item, double width, double height)
    {
        return session.PrepareTransformPaste(snapshot, kScene, kLayout, item, {item, width, height}, transform, crop,
                                             alignment, bounds);
    }

    DomainTransform transform;
    DomainCrop crop;
    // Starts at 0 so that the 5 expected after a paste shows that it was written.
    std::uint32_t alignment = 0;
    DomainBounds bounds;
};

TEST_F(SceneEditClipboard, ATransformPastesRelativeToTheTargetsCroppedNaturalSize)
{
    // The scale fields hold a size in pixels here: 960 by 540 is half of 1920 by 1080. On a target
    // of 1280 by 720 the same half gives 640 by 360.
    AddBox(L"copied", 100, 200, 960, 540).rotation_degrees = 30;
    StateOf(L"copied").bounds = {2, 4, 960, 540};
    AddBox(L"target", 0, 0, 10, 10);
    const std::uint64_t revision = Revision();
    ASSERT_TRUE(Copy(L"copied", 1920, 1080).Succeeded());
    EXPECT_TRUE(State().hasCopiedTransform);
    EXPECT_EQ(Revision(), revision + 1);
    ASSERT_TRUE(Paste(L"target", 1280, 720).Succeeded());
    ExpectTransform(transform, 100, 200, 640, 360, 30);
    // Unlike the scale, bounds are pasted as they were copied and not fitted to the target.
    EXPECT_EQ(bounds, (DomainBounds{2, 4, 960, 540}));
    EXPECT_EQ(alignment, 5u);
    EXPECT_EQ(Revision(), revision + 1) << "pasting changes nothing";

    // A natural size copies as 1 with its sign and pastes as the target's size less the copied crop.
    StateOf(L"copied").scale_x = 1;
    StateOf(L"copied").scale_y = -0.5;
    // The crop runs left, top, right, bottom. The target keeps 1280 - 100 - 20 = 1160 across and
    // 720 - 0 - 40 = 680 down; the negative sign, a flip, is carried over to give -680.
    StateOf(L"copied").crop = {100, 0, 20, 40};
    ASSERT_TRUE(Copy(L"copied", 1920, 1080).Succeeded());
    ASSERT_TRUE(Paste(L"target", 1280, 720).Succeeded());
    ExpectTransform(transform, 100, 200, 1160, -680, 30);
    EXPECT_EQ(crop, (DomainCrop{100, 0, 20, 40}));
    // The copied crop is larger than this target: 50 - 120 would be below zero. The size is held
    // at 1 with its sign, so a flip survives even here.
    ASSERT_TRUE(Paste(L"target", 50, 30).Succeeded());
    ExpectTransform(transform, 100, 200, 1, -1, 30);

    // Crops count on the copied side too: 880 of 1760 visible pixels is one half.
    StateOf(L"copied").scale_x = 880;
    // The crop takes 160 off the width: 1920 - 160 = 1760 on the copied side and 1280 - 160 = 1120
    // on the target. Half of 1120 is 560.
    StateOf(L"copied").crop = {100, 0, 60, 0};
    ASSERT_TRUE(Copy(L"copied", 1920, 1080).Succeeded());
    ASSERT_TRUE(Paste(L"target", 1280, 720).Succeeded());
    EXPECT_DOUBLE_EQ(transform.scale_x, 560);
}

TEST_F(SceneEditClipboard, TransformCopyAndPasteRefusals)
{
    AddRefusalCases();
    AddItem(L"elsewhere", L"src_box", L"", L"scn_second");
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const wchar_t* scene;
        const wchar_t* layout;
        const wchar_t* item;
        SceneEditItemExtent extent;
        const wchar_t* copyKey;
        const wchar_t* pasteKey;
    };
    // The first three rows are bad extents: the id of another item, a width that is NaN and a
    // height of 0. They share one key, and the other rows have their own. Copy and paste report
    // the same problem under different keys, except for the empty scene id.
    const Case cases[] = {
        {kScene, kLayout, L"box", {L"other", 100, 50}, L"native.SceneEditSession.b7ab6ba19f4c",
         L"native.SceneEditSession.efa799245c45"},
        {kScene, kLayout, L"box", {L"box", kNaN, 50}, L"native.SceneEditSession.b7ab6ba19f4c",
         L"native.SceneEditSession.efa799245c45"},
        {kScene, kLayout, L"box", {L"box", 100, 0}, L"native.SceneEditSession.b7ab6ba19f4c",
         L"native.SceneEditSession.efa799245c45"},
        {L"", kLayout, L"box", {L"box", 100, 50}, L"native.8b5a05fbd9747ab3", L"native.8b5a05fbd9747ab3"},
        {kScene, kLayout, L"", {L"", 100, 50}, L"native.b7f2099344056342", L"native.4bbd17504576dee0"},
        {L"nowhere", kLayout, L"box", {L"box", 100, 50}, L"native.f7262e5c0696fb83", L"native.cf120c921409553f"},
        {kScene, L"lay_foreign", L"box", {L"box", 100, 50}, L"native.e31392d850475537",
         L"native.19a2798217bdf379"},
        {kScene, kLayout, L"elsewhere", {L"elsewhere", 100, 50}, L"native.fcef382cb0eb295b",
         L"native.52d5c1e120bb5692"},
        {kScene, kLayout, L"draw", {L"draw", 100, 50}, L"native.SceneEditSession.d083c9def017",
         L"native.SceneEditSession.1b152edd02d6"},
        {kScene, kLayout, L"unplaced", {L"unplaced", 100, 50}, L"native.39201065cc5ab19c",
         L"native.dc4bcb8297d085e3"},
    };
    // This has to run before the first copy, as it checks the refusal for an empty clipboard.
    EXPECT_EQ(Paste(L"box", 100, 50).messageKey, L"native.3465238a2c972e82");
    // The copy also prepares the loop: without a stored transform the pastes could be refused for
    // that reason and not for the one under test.
    ASSERT_TRUE(Copy(L"locked", 100, 50).Succeeded()) << "a locked item may be copied";
    // Taken after the copy, so the comparison in the loop also shows that a refused copy does not
    // drop the transform already stored.
    const SceneEditSnapshot before = State();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.copyKey));
        EXPECT_EQ(session.CopyTransform(snapshot, c.scene, c.layout, c.item, c.extent).messageKey, c.copyKey);
        EXPECT_EQ(session
                      .PrepareTransformPaste(snapshot, c.scene, c.layout, c.item, c.extent, transform, crop,
                                             alignment, bounds)
                      .messageKey,
                  c.pasteKey);
        EXPECT_EQ(State(), before);
    }
    // A lock guards against change: the item may be read for a copy but not be the target of a
    // paste.
    EXPECT_EQ(Paste(L"locked", 100, 50).messageKey, L"native.6c3a2acddc39cd4a");
    // Cleared so that the comparison at the end can tell a refused paste that wrote from one that
    // did not.
    transform = {};
    ASSERT_TRUE(session.BeginMove(snapshot, kScene, kLayout, {L"box"}, 0, 0, {}, {}).Succeeded());
    EXPECT_EQ(Copy(L"box", 100, 50).messageKey, L"native.031e1fb936b19da3");
    EXPECT_EQ(Paste(L"box", 100, 50).messageKey, L"native.de858e53cddcfeef");
    EXPECT_EQ(transform, DomainTransform{}) << "outputs are written only on success";
}

// Adds a grouped camera item with a filter on its source and another on the item. A reference
// paste returns item data alone, while a duplicate paste also returns the source and its filters.
class SceneEditSourceClipboard : public SceneEditClipboard
{
protected:
    void SetUp() override
    {
        // The base setup has to run first, since it adds the scene that the pastes below go to.
        SceneEditClipboard::SetUp();
        // The two behavior settings look alike but are treated differently: a duplicate drops the
        // spotlight one and keeps the other.
        AddSource(L"src_cam", SourceType::Video,
                  {{L"device", S::Text(L"cam0")},
                   {L"behavior.spotlight", S::Boolean(true)},
                   {L"behavior.gerro", S::Boolean(true)}});
        AddSource(L"src_group", SourceType::Group);
        AddItem(L"group", L"src_group");
        // The group has a position of its own, which lets the paste test show whether it is added
        // to that of the member.
        AddState(L"group", 10, 20, 1, 1);
        AddItem(L"cam", L"src_cam", L"group");
        AddState(L"cam", 30, 40, 1, 1);
        FilterNodeRecord sourceFilter;
        sourceFilter.id = L"flt_source";
        sourceFilter.owner_kind = FilterNodeOwnerKinds::Source;
        sourceFilter.owner_id = L"src_cam";
        // Starts as a copy of the source filter, so its id, owner kind and owner id must all be
        // replaced.
        FilterNodeRecord itemFilter = sourceFilter;
        itemFilter.id = L"flt_item";
        itemFilter.owner_kind = FilterNodeOwnerKinds::SceneItem;
        itemFilter.owner_id = L"cam";
        snapshot.filter_nodes = {sourceFilter, itemFilter};
    }

    CoreResult ReferencePaste()
    {
        // The target scene is given by its name, and the pasted item comes back with the id
        // scn_second.
        return session.PrepareSourceReferencePaste(snapshot, L"Second", item, layoutStates, itemFilters, children);
    }

    CoreResult DuplicatePaste()
    {
        return session.PrepareSourceDuplicatePaste(snapshot, L"Second", source, item, layoutStates, sourceFilters,
                                                   itemFilters, children);
    }

    // Paste outputs, written on success. A test that checks for untouched outputs has to clear
    // them first or run before a paste has succeeded.
    SourceDefinitionRecord source;
    SceneItemRecord item;
    std::vector<SceneItemLayoutStateRecord> layoutStates;
    std::vector<FilterNodeRecord> sourceFilters;
    std::vector<FilterNodeRecord> itemFilters;
    std::vector<SceneItemCopyRecord> children;
};

TEST_F(SceneEditSourceClipboard, PastesPlaceTheCopyOutsideGroupsOffsetBy16)
{
    // Both kinds of paste are refused while no source has been copied, each under its own key.
    EXPECT_EQ(ReferencePaste().messageKey, L"native.dfa2d253f7559bd4");
    EXPECT_EQ(DuplicatePaste().messageKey, L"native.cd5cd44b13b8f396");
    const std::uint64_t revision = Revision();
    ASSERT_TRUE(session.CopySource(snapshot, kScene, L"cam").Succeeded());
    EXPECT_TRUE(State().hasCopiedSource);
    EXPECT_EQ(Revision(), revision + 1);

    // Runs twice because the offset is taken from the stored copy: x is 30 + 16 = 46 both times,
    // not 62 on the second. The group's 10 and 20 are not added, although the item leaves the
    // group. The item and its filter keep their original ids, so giving out new ones is not part
    // of preparing a paste.
    for (int paste = 0; paste < 2; ++paste)
    {
        ASSERT_TRUE(ReferencePaste().Succeeded());
        EXPECT_EQ(item.id, L"cam");
        EXPECT_EQ(item.scene_id, L"scn_second");
        EXPECT_EQ(item.parent_group_item_id, L"");
        EXPECT_EQ(item.source_id, L"src_cam");
        ASSERT_EQ(layoutStates.size(), 1u);
        EXPECT_EQ(layoutStates[0].x, 46);
        EXPECT_EQ(layoutStates[0].y, 56);
        ASSERT_EQ(itemFilters.size(), 1u);
        EXPECT_EQ(itemFilters[0].id, L"flt_item");
    }
    EXPECT_EQ(Revision(), revision + 1);

    ASSERT_TRUE(DuplicatePaste().Succeeded());
    EXPECT_EQ(source.id, L"src_cam");
    // The spotlight setting is gone from the duplicate, while the rest stays in order.
    EXPECT_EQ(source.settings, (std::vector<SourceSettingRecord>{{L"device", S::Text(L"cam0")},
                                                                 {L"behavior.gerro", S::Boolean(true)}}));
    ASSERT_EQ(sourceFilters.size(), 1u);
    EXPECT_EQ(sourceFilters[0].id, L"flt_source");
    EXPECT_EQ(layoutStates[0].x, 46);

    // The source is gone: a reference has nothing to point at, a duplicate still works.
    std::erase_if(snapshot.source_definitions, [](const auto& s) { return s.id == L"src_cam"; });
    // Cleared so that an empty list after the refusal shows that nothing was written. The
    // duplicate then succeeds because the session holds its own copy of the source record.
    layoutStates.clear();
    const CoreResult missing = ReferencePaste();
    EXPECT_EQ(missing.code, CoreErrorCode::NotFound);
    EXPECT_EQ(missing.messageKey, L"native.b74427f85958513f");
    EXPECT_TRUE(layoutStates.empty());
    EXPECT_TRUE(DuplicatePaste().Succeeded());
}

TEST_F(SceneEditSourceClipboard, AGroupCopiesItsMembersAndRefusesNestedGroups)
{
    ASSERT_TRUE(session.CopySource(snapshot, kScene, L"group").Succeeded());
    ASSERT_TRUE(ReferencePaste().Succeeded());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].item.id, L"cam");
    // The loss of the parent applies to the pasted item itself. Members still name the copied
    // group as their parent.
    EXPECT_EQ(children[0].item.parent_group_item_id, L"group") << "children are handed out unchanged";

    // The new member uses the group source, which makes it a group inside a group.
    AddItem(L"nested", L"src_group", L"group");
    const std::uint64_t revision = Revision();
    const CoreResult nested = session.CopySource(snapshot, kScene, L"group");
    EXPECT_EQ(nested.code, CoreErrorCode::InvalidState);
    EXPECT_EQ(nested.messageKey, L"native.9b0ab9195dff5537");
    // An unchanged revision means that observers see no new state from the failed copy. The paste
    // that follows still returns the one member stored before.
    EXPECT_EQ(Revision(), revision);
    ASSERT_TRUE(ReferencePaste().Succeeded());
    EXPECT_EQ(children.size(), 1u) << "the earlier copy stays";
}

TEST_F(SceneEditSourceClipboard, SourceCopyAndPasteRefusals)
{
    // The item exists but its source does not, which is reported under a different key from an
    // unknown item.
    AddItem(L"orphan", L"src_missing");
    const struct
    {
        const wchar_t* scene;
        const wchar_t* itemId;
        const wchar_t* key;
    } copies[] = {
        {L"", L"cam", L"native.8b5a05fbd9747ab3"},
        {kScene, L"", L"native.3521332eeaf27504"},
        {L"nowhere", L"cam", L"native.addf943b43c297ba"},
        {kScene, L"ghost", L"native.fc8a912a58b5fc9e"},
        {kScene, L"orphan", L"native.581f1a405fcf0912"},
    };
    for (const auto& c : copies)
    {
        EXPECT_EQ(session.CopySource(snapshot, c.scene, c.itemId).messageKey, c.key);
    }
    // None of the refused copies may mark the clipboard as filled, so this comes before the first
    // successful one.
    EXPECT_FALSE(State().hasCopiedSource);
    // With a source in the clipboard, the refusals that follow can be put down to the scene name
    // alone.
    ASSERT_TRUE(session.CopySource(snapshot, kScene, L"cam").Succeeded());

    EXPECT_EQ(session.PrepareSourceReferencePaste(snapshot, L"", item, layoutStates, itemFilters, children).messageKey,
              L"native.8b5a05fbd9747ab3");
    EXPECT_EQ(
        session.PrepareSourceReferencePaste(snapshot, L"nowhere", item, layoutStates, itemFilters, children).messageKey,
        L"native.514a894d4f73dc4e");
    EXPECT_EQ(session
                  .PrepareSourceDuplicatePaste(snapshot, L"", source, item, layoutStates, sourceFilters, itemFilters,
                                               children)
                  .messageKey,
              L"native.8b5a05fbd9747ab3");
    EXPECT_EQ(session
                  .PrepareSourceDuplicatePaste(snapshot, L"nowhere", source, item, layoutStates, sourceFilters,
                                               itemFilters, children)
                  .messageKey,
              L"native.f41d11d83ab0099e");

    // A rotation drag is left running here. While it lasts, copying and both kinds of paste are
    // refused, although the clipboard is filled.
    ASSERT_TRUE(session
                    .BeginTransformDrag(snapshot, kScene, kLayout, L"cam", SceneEditTransformDragRole::Rotate, 0, 0,
                                        {}, {})
                    .Succeeded());
    EXPECT_EQ(session.CopySource(snapshot, kScene, L"cam").messageKey, L"native.e3dee0b4018235fe");
    EXPECT_EQ(ReferencePaste().messageKey, L"native.8529ec865908c7ab");
    EXPECT_EQ(DuplicatePaste().messageKey, L"native.2af61cd6bf3a726d");
    // No paste has succeeded in this test, so the outputs must still be as the fixture created
    // them.
    EXPECT_TRUE(layoutStates.empty());
    EXPECT_EQ(item.id, L"");
}

} // namespace
} // namespace Orvex::Native::Core::Testing
