// The scene, note, source placement and scene item flag exports as a host meets them:
// the shared frame (record before handle, the handle's shapes, text conversion), the
// edits with the one state change each raises, undo over them, and a failing save.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::IsClearedWithSize;

namespace
{

// Builds an owned string from a borrowed pointer and length. The null test comes first because a
// view without text may carry no pointer to construct from, so such a view reads as an empty
// string. A test using this helper therefore can't tell a null text from an empty one: both
// compare equal to u"".
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// An owned copy of one scene from the domain snapshot. Read fills it by position, so the order of
// the members matters: exchanging autoArrangeMargin and autoArrangePadding would still compile and
// would swap the two values without any warning.
struct SceneRow
{
    std::u16string id;
    std::u16string name;
    std::u16string collectionId;
    std::int64_t displayOrder = 0;
    bool hidden = false;
    bool acceptDrop = false;
    std::uint32_t autoArrangeMargin = 0;
    std::uint32_t autoArrangePadding = 0;
    std::u16string listColor;
};

// Ties a source to a scene: sourceId leads back to a SourceRow and sceneId to a SceneRow. The
// three flags are adjacent bools filled by position, so a new member has to be added at the same
// place here and in Read.
struct ItemRow
{
    std::u16string id;
    std::u16string sceneId;
    std::u16string sourceId;
    bool visible = false;
    bool locked = false;
    bool hideInMixer = false;
};

// Keeps the kind together with all the value members instead of just the one the kind selects. The
// settings tests depend on this, for example when a text setting is expected to come back with its
// int64Value of 9 intact.
struct SettingRow
{
    std::u16string key;
    std::uint32_t kind = 0;
    bool booleanValue = false;
    std::int64_t int64Value = 0;
    double doubleValue = 0.0;
    std::u16string textValue;
};

struct SourceRow
{
    std::u16string id;
    std::u16string name;
    std::u16string providerKey;
    bool hiddenInMixer = false;
    std::vector<SettingRow> settings;

    // Searches the keys in stored order for an exact match. A null result means that the key isn't
    // stored, and tests assert on that as well as on hits. The pointer refers into the settings
    // vector, so it is good only while this row lives and its vector is left alone.
    const SettingRow* Setting(const std::u16string& key) const
    {
        for (const SettingRow& setting : settings)
        {
            if (setting.key == key)
            {
                return &setting;
            }
        }
        return nullptr;
    }
};

// Nodes of every owner share one flat list, so a chain is picked out by ownerKind and ownerId
// together and then sorted by order. An order value says something only in comparison with nodes
// of the same owner.
struct FilterRow
{
    std::u16string id;
    std::uint32_t ownerKind = 0;
    std::u16string ownerId;
    std::u16string kind;
    bool enabled = false;
    std::int64_t order = 0;
};

struct GroupRow
{
    std::u16string id;
    std::u16string name;
    bool expanded = false;
};

// A self-contained copy of the snapshot parts these tests look at. The lookups return pointers
// into its vectors, so a pointer dies with the Workspace it came from, or when a variable is
// reassigned from a new Read. Tests that need an id for longer copy the string out first.
struct Workspace
{
    std::vector<FilterRow> filters;
    std::vector<GroupRow> groups;

    const GroupRow* Group(const std::u16string& name) const
    {
        for (const GroupRow& group : groups)
        {
            if (group.name == name)
            {
                return &group;
            }
        }
        return nullptr;
    }
    std::vector<SceneRow> scenes;
    std::vector<ItemRow> items;
    std::vector<SourceRow> sources;
    // Left crop of each item in the active layout, by item id.
    std::vector<std::pair<std::u16string, double>> leftCrops;

    // Returns -1.0 when the active layout holds no row for the item. That can't be mistaken for a
    // stored crop, since the crop edit refuses negative values, and it makes a comparison with an
    // expected crop fail instead of crashing on a missing row.
    double LeftCrop(const std::u16string& itemId) const
    {
        for (const auto& [id, crop] : leftCrops)
        {
            if (id == itemId)
            {
                return crop;
            }
        }
        return -1.0;
    }

    const SceneRow* Scene(const std::u16string& name) const
    {
        for (const SceneRow& scene : scenes)
        {
            if (scene.name == name)
            {
                return &scene;
            }
        }
        return nullptr;
    }
    const SourceRow* Source(const std::u16string& name) const
    {
        for (const SourceRow& source : sources)
        {
            if (source.name == name)
            {
                return &source;
            }
        }
        return nullptr;
    }
    // Goes from a source to its placement and returns the first match, so the answer is
    // unambiguous only while the source has one item. A null result for a known source means that
    // it sits in no scene, which is what a source created outside scenes should show.
    const ItemRow* ItemOf(const std::u16string& sourceId) const
    {
        for (const ItemRow& item : items)
        {
            if (item.sourceId == sourceId)
            {
                return &item;
            }
        }
        return nullptr;
    }
    // Rebuilds the order a host would show: keep the scenes of one collection, sort by
    // displayOrder, return the names. It sorts pointers, so the rows themselves stay where they
    // are. The sort is stable, so scenes with equal displayOrder keep their snapshot order and two
    // reads of the same data compare equal.
    std::vector<std::u16string> SceneNamesInOrder(const std::u16string& collectionId) const
    {
        std::vector<const SceneRow*> rows;
        for (const SceneRow& scene : scenes)
        {
            if (scene.collectionId == collectionId)
            {
                rows.push_back(&scene);
            }
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SceneRow* a, const SceneRow* b) { return a->displayOrder < b->displayOrder; });
        std::vector<std::u16string> names;
        for (const SceneRow* row : rows)
        {
            names.push_back(row->name);
        }
        return names;
    }
};

// The runtime with one collection and its state change count (core_edit_collection_fixture.h).
class CoreEditExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // Takes a fresh snapshot, copies the rows out and disposes of the snapshot before returning.
    // Each call shows the state at that moment, which is why tests call it again after an edit
    // instead of looking at an older Workspace.
    Workspace Read()
    {
        Workspace workspace;
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        // The size has to be in place before the call, as it is how a record tells the runtime
        // which layout the caller was built with.
        snapshot.size = sizeof(snapshot);
        // This has to be an EXPECT, as GoogleTest's ASSERT macros return without a value and can't
        // be used in a function that returns a Workspace. If the call fails, the test is marked as
        // failed and the code carries on with the counts the snapshot holds.
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
        {
            const OrvexRuntimeCoreSceneView& view = snapshot.scenes[index];
            // The braces fill SceneRow by position, and the comparisons with 0 turn the integer
            // flags into bools, so any nonzero flag counts as set.
            workspace.scenes.push_back({ViewText(view.id), ViewText(view.name), ViewText(view.collectionId),
                                        view.displayOrder, view.isHidden != 0, view.acceptDrop != 0,
                                        view.autoArrangeMargin, view.autoArrangePadding, ViewText(view.listColor)});
        }
        for (std::uint64_t index = 0; index < snapshot.sceneItemCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& view = snapshot.sceneItems[index];
            workspace.items.push_back({ViewText(view.id), ViewText(view.sceneId), ViewText(view.sourceId),
                                       view.visible != 0, view.locked != 0, view.hideInMixer != 0});
        }
        for (std::uint64_t index = 0; index < snapshot.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& view = snapshot.sources[index];
            // The settings start empty and are appended by the loop below, because each source
            // view carries its own nested array with its own count. The row is moved into the
            // workspace only once that array has been copied.
            SourceRow row{
                ViewText(view.id), ViewText(view.name), ViewText(view.providerKey), view.hiddenInMixer != 0, {}};
            for (std::uint64_t setting = 0; setting < view.settingCount; ++setting)
            {
                const OrvexRuntimeCoreSourceSettingView& value = view.settings[setting];
                row.settings.push_back({ViewText(value.key), value.kind, value.booleanValue != 0, value.int64Value,
                                        value.doubleValue, ViewText(value.textValue)});
            }
            workspace.sources.push_back(std::move(row));
        }
        for (std::uint64_t index = 0; index < snapshot.sceneGroupCount; ++index)
        {
            const OrvexRuntimeCoreSceneGroupView& view = snapshot.sceneGroups[index];
            workspace.groups.push_back({ViewText(view.id), ViewText(view.name), view.isExpanded != 0});
        }
        for (std::uint64_t index = 0; index < snapshot.filterNodeCount; ++index)
        {
            const OrvexRuntimeCoreFilterNodeView& view = snapshot.filterNodes[index];
            workspace.filters.push_back({ViewText(view.id), view.ownerKind, ViewText(view.ownerId),
                                         ViewText(view.nodeKind), view.isEnabled != 0, view.displayOrder});
        }
        for (std::uint64_t index = 0; index < snapshot.sceneItemLayoutStateCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemLayoutStateView& view = snapshot.sceneItemLayoutStates[index];
            // An item can have one state per layout, so rows of other layouts are skipped. Without
            // this test LeftCrop could return the crop of a layout that the test didn't edit.
            if (ViewText(view.layoutId) == layoutId)
            {
                workspace.leftCrops.emplace_back(ViewText(view.sceneItemId), view.crop.left);
            }
        }
        // Disposal comes last because the views above point at memory that belongs to the
        // snapshot. By now every text has been copied into an owned string, so nothing in the
        // returned workspace refers to it.
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return workspace;
    }

    // Creates a scene in the fixture's collection through the short record, and returns the code
    // and message together so a caller can check either. The name goes through untouched, which
    // lets tests pass blank names on purpose.
    Outcome CreateScene(const char16_t* name)
    {
        OrvexRuntimeCoreChildNameArgs args{};
        args.size = sizeof(args);
        args.parentId = collectionId.c_str();
        args.name = name;
        return Take(orvex_runtime_core_create_scene(runtime, &args));
    }

    // Returns a configured-create record that is valid as it stands, so that a test can break or
    // set one field and know that this field decides the result. The record borrows both texts:
    // name must outlive the call it is used in, and collectionId belongs to the fixture.
    OrvexRuntimeCoreSceneCreateArgs ConfiguredRecord(const char16_t* name) const
    {
        OrvexRuntimeCoreSceneCreateArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.name = name;
        // The four preview switches are turned on together; sceneType and createOptions stay 0
        // from the initialisation until a test sets them.
        args.allowCardPreview = args.allowHoverPreview = args.allowSourceCardPreview = args.allowSourceHoverPreview = 1;
        return args;
    }

    // Creates a source and its item in one edit, in the fixture's layout. The item starts enabled,
    // so a later read should show it visible. sceneId is taken by reference and only borrowed for
    // the length of the call.
    Outcome PlaceSource(const std::u16string& sceneId, const char16_t* type, const char16_t* name)
    {
        OrvexRuntimeCoreSourceInSceneCreateArgs args{};
        args.size = sizeof(args);
        args.sceneId = sceneId.c_str();
        args.layoutId = layoutId.c_str();
        args.sourceType = type;
        args.name = name;
        args.enabled = 1;
        return Take(orvex_runtime_core_create_source_in_scene(runtime, &args));
    }

    // Looks a scene up by name and returns its id as a copy, because the workspace it was found in
    // ends with this function. An unknown name gives an empty string, so a test that needs the id
    // to be real has to check for that.
    std::u16string SceneId(const std::u16string& name)
    {
        const Workspace workspace = Read();
        const SceneRow* scene = workspace.Scene(name);
        return scene == nullptr ? std::u16string() : scene->id;
    }
};

// Builds a valid, unlocked note for a scene with the caret and scroll offset at 0. The record
// keeps ownerId.c_str(), so the string passed in must be a variable that outlives the record; a
// temporary would leave the pointer dangling.
OrvexRuntimeCoreSceneSourceNoteMutationArgs NoteRecord(const std::u16string& ownerId, const char16_t* plainText)
{
    OrvexRuntimeCoreSceneSourceNoteMutationArgs args{};
    args.size = sizeof(args);
    args.ownerKind = ORVEX_RUNTIME_NOTE_OWNER_SCENE;
    args.ownerId = ownerId.c_str();
    // The rich text is an empty string and not null. The read test expects the same empty text
    // back.
    args.richTextRtfBase64 = u"";
    args.plainText = plainText;
    return args;
}

TEST_F(CoreEditExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandleAndChangeNothing)
{
    // Keeps the id and kind of the live runtime but a generation it doesn't have. Such a handle
    // gives STALE_HANDLE once it is looked at, so any other code shows that the call was refused
    // earlier, on its record.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    // The records below borrow the first scene's id from this workspace, so it has to stay
    // unchanged until the last call. It is also the baseline for the final comparison.
    const Workspace before = Read();
    OrvexRuntimeCoreChildNameArgs create{};
    create.size = sizeof(create);
    create.parentId = collectionId.c_str();
    create.name = u"Interview";
    OrvexRuntimeCoreEntityNameArgs named{};
    named.size = sizeof(named);
    named.id = before.scenes.front().id.c_str();
    named.name = u"Other";
    OrvexRuntimeCoreMoveArgs move{};
    move.size = sizeof(move);
    move.id = named.id;
    move.moveKind = 1;
    OrvexRuntimeCoreSceneListColorArgs color{};
    color.size = sizeof(color);
    color.sceneId = named.id;
    OrvexRuntimeCoreSourceInSceneCreateArgs place{};
    place.size = sizeof(place);
    place.sceneId = named.id;
    place.layoutId = layoutId.c_str();
    place.sourceType = u"Solid";
    place.name = u"Backdrop";
    OrvexRuntimeCoreSceneItemBoolArgs flag{};
    flag.size = sizeof(flag);
    flag.sceneId = named.id;
    flag.layoutId = layoutId.c_str();
    flag.sceneItemId = u"item";
    const OrvexRuntimeCoreSceneSourceNoteMutationArgs note = NoteRecord(before.scenes.front().id, u"");

    // One refusal: a label for failure output, the exact message expected, and a call that takes
    // the handle as a parameter so it can be repeated with a live and a stale one. The lambdas
    // capture the valid records by reference and are run before those records go out of scope.
    struct Case
    {
        const char* name;
        const char16_t* message;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // Contract sentences reach the host through the wording filter, masked.
    const char16_t* masked = u"Request could not be completed.";
    const char16_t* createContract = masked;
    const char16_t* configuredContract = masked;
    const std::vector<Case> cases = {
        {"create without a record", createContract,
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_create_scene(h, nullptr); }},
        {"create one byte long", createContract,
         [&](OrvexRuntimeHandle h)
         {
             // Works on a copy that is valid apart from this one change, as the other cases do.
             // The size must match exactly: a record that claims one byte too many is refused just
             // like one that is too short.
             auto args = create;
             args.size += 1;
             return orvex_runtime_core_create_scene(h, &args);
         }},
        {"create without a name", createContract,
         [&](OrvexRuntimeHandle h)
         {
             auto args = create;
             args.name = nullptr;
             return orvex_runtime_core_create_scene(h, &args);
         }},
        {"configured create of type 4", configuredContract,
         [&](OrvexRuntimeHandle h)
         {
             // Type 4 is turned down by the record check itself. Type 3 gets past that check and
             // is refused later by the core with a different message, as the configured create
             // test shows.
             auto args = ConfiguredRecord(u"Typed");
             args.sceneType = 4;
             return orvex_runtime_core_create_scene_configured(h, &args);
         }},
        {"configured create with bit 5", configuredContract,
         [&](OrvexRuntimeHandle h)
         {
             auto args = ConfiguredRecord(u"Bits");
             // 0x20 is bit 5, which lies between the no-drops flag at bit 4 and the arrangement
             // that starts at bit 6. It belongs to no field, so setting it makes the whole options
             // word invalid.
             args.createOptions = 0x20;
             return orvex_runtime_core_create_scene_configured(h, &args);
         }},
        {"configured create with bit 30", configuredContract,
         [&](OrvexRuntimeHandle h)
         {
             auto args = ConfiguredRecord(u"Bits");
             // The padding field takes bits 19 to 29, so 0x40000000, which is bit 30, is the first
             // bit above it. An overlong padding such as 2048 shifted by 19 would land exactly
             // here, and it is refused instead of being cut off.
             args.createOptions = 0x40000000;
             return orvex_runtime_core_create_scene_configured(h, &args);
         }},
        {"configured create with bit 31", configuredContract,
         [&](OrvexRuntimeHandle h)
         {
             auto args = ConfiguredRecord(u"Bits");
             // Bit 31 is checked separately from bit 30 because it is the sign bit of a 32-bit
             // word, where signed and unsigned handling of the options would part ways.
             args.createOptions = 0x80000000;
             return orvex_runtime_core_create_scene_configured(h, &args);
         }},
        {"rename without a name", masked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = named;
             args.name = nullptr;
             return orvex_runtime_core_rename_scene(h, &args);
         }},
        {"clone without a name", u"Invalid scene clone request.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = named;
             args.name = nullptr;
             return orvex_runtime_core_clone_scene(h, &args);
         }},
        {"move of kind 0", masked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = move;
             // Move kinds run from 1 to 4. This case and the next try the values just outside both
             // ends, so a zeroed record, whose kind is 0, isn't taken for a real move.
             args.moveKind = 0;
             return orvex_runtime_core_move_scene(h, &args);
         }},
        {"move of kind 5", masked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = move;
             args.moveKind = 5;
             return orvex_runtime_core_move_scene(h, &args);
         }},
        {"list colour of an empty scene id", u"Choose a scene before changing its list color.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = color;
             args.sceneId = u"";
             return orvex_runtime_core_set_scene_list_color(h, &args);
         }},
        {"list colour with the reserved word set", u"Choose a scene before changing its list color.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = color;
             // The reserved word has to be 0 even though the scene id is fine. It shares its
             // message with the empty id, because both belong to the same record check.
             args.reserved = 1;
             return orvex_runtime_core_set_scene_list_color(h, &args);
         }},
        {"note write with a NaN offset", u"The selected note target changes are invalid.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = note;
             // NaN needs its own case, since every ordered comparison with it is false and a plain
             // test for offset below 0 would let it through. Infinity passes such a test too, so
             // the check has to ask for a finite value as well as a nonnegative one.
             args.verticalScrollOffset = std::numeric_limits<double>::quiet_NaN();
             return orvex_runtime_core_set_scene_source_note(h, &args);
         }},
        {"note write with an infinite offset", u"The selected note target changes are invalid.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = note;
             args.verticalScrollOffset = std::numeric_limits<double>::infinity();
             return orvex_runtime_core_set_scene_source_note(h, &args);
         }},
        {"note write with a negative offset", u"The selected note target changes are invalid.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = note;
             // Any value below zero is refused, however small. Negative zero is a different
             // matter: it compares equal to 0, and the note test writes it successfully.
             args.verticalScrollOffset = -0.5;
             return orvex_runtime_core_set_scene_source_note(h, &args);
         }},
        {"note write locked 2", u"The selected note target changes are invalid.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = note;
             // The flag accepts 0 and 1 only. A 2 is refused here, although other records in this
             // API read any nonzero value as true, such as the booleanValue of a source setting.
             args.isLocked = 2;
             return orvex_runtime_core_set_scene_source_note(h, &args);
         }},
        {"note write of owner kind 4", u"The selected note target changes are invalid.",
         [&](OrvexRuntimeHandle h)
         {
             auto args = note;
             args.ownerKind = 4;
             return orvex_runtime_core_set_scene_source_note(h, &args);
         }},
        {"placement without a type", masked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = place;
             args.sourceType = nullptr;
             return orvex_runtime_core_create_source_in_scene(h, &args);
         }},
        {"enabled without a layout", masked,
         [&](OrvexRuntimeHandle h)
         {
             auto args = flag;
             args.layoutId = nullptr;
             return orvex_runtime_core_set_scene_item_enabled(h, &args);
         }},
    };
    for (const Case& entry : cases)
    {
        // Both handles must give the same code and text. The live one proves that the record is at
        // fault, and the stale one proves that the record is judged first, since otherwise it
        // would answer STALE_HANDLE.
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const Outcome outcome = Take(entry.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
            EXPECT_EQ(outcome.message, entry.message) << entry.name;
        }
    }
    const Workspace after = Read();
    EXPECT_EQ(after.scenes.size(), before.scenes.size());
    EXPECT_EQ(after.sources.size(), before.sources.size());
    // The count is still 0 after two rounds of every case, so no refusal raised a state change,
    // not even those made with the live handle.
    EXPECT_EQ(stateChanges.load(), 0);
}

TEST_F(CoreEditExports, TheHandleIsJudgedAfterTheRecordAndTextsAfterTheHandle)
{
    OrvexRuntimeCoreChildNameArgs args{};
    args.size = sizeof(args);
    args.parentId = collectionId.c_str();
    args.name = u"Interview";

    // A zeroed handle is an invalid argument, not a stale one: it names no runtime at all, while a
    // stale handle names one that is gone. The record is valid here, so the handle alone causes
    // the refusal.
    const Outcome zero = Take(orvex_runtime_core_create_scene(OrvexRuntimeHandle{}, &args));
    EXPECT_EQ(zero.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(zero.message, u"Request could not be completed.");

    // 0xD800 is a high surrogate, which UTF-16 allows only when a low surrogate follows. Here the
    // letter v follows, so the text can't be converted. The pointer isn't null and the record is
    // well formed, so the failure comes from the conversion step.
    const std::u16string unpaired = std::u16string(u"Inter") + char16_t(0xD800) + u"view";
    args.name = unpaired.c_str();
    const Outcome surrogate = Take(orvex_runtime_core_create_scene(runtime, &args));
    // A text that can't be converted gives FAILED and not INVALID_ARGUMENT, which separates it
    // from the refusals of the record check.
    EXPECT_EQ(surrogate.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(surrogate.message, u"The operation could not be completed.");
    EXPECT_EQ(Read().Scene(u"Interview"), nullptr);
    EXPECT_EQ(stateChanges.load(), 0);

    // Once the runtime is gone its handle is stale, with a valid record and without.
    const OrvexRuntimeHandle destroyed = runtime;
    // The handle is copied before this call because destroy takes the address of the fixture's own
    // handle. The calls that follow need the old value to show what a host sees when it holds on
    // to a handle for too long.
    ASSERT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    args.name = u"Interview";
    EXPECT_EQ(Code(orvex_runtime_core_create_scene(destroyed, &args)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    // With both a null record and a dead runtime, the record wins. This is the same order as with
    // a stale generation, now shown for a runtime that has really been destroyed.
    EXPECT_EQ(Code(orvex_runtime_core_create_scene(destroyed, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// Runs create, rename and duplicate as three edits, checks that the count goes 1, 2, 3, and then
// takes them back in reverse. Each undo is checked through a scene name that its step alone should
// add, remove or restore.
TEST_F(CoreEditExports, SceneEditsRaiseOneStateChangeEachAndUndoStepsBackOverThem)
{
    ASSERT_EQ(CreateScene(u"Interview").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 1);
    const std::u16string interview = SceneId(u"Interview");
    ASSERT_FALSE(interview.empty());

    OrvexRuntimeCoreEntityNameArgs rename{};
    rename.size = sizeof(rename);
    rename.id = interview.c_str();
    rename.name = u"Panel";
    EXPECT_EQ(Code(orvex_runtime_core_rename_scene(runtime, &rename)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Read().Scene(u"Panel"), nullptr);
    EXPECT_EQ(stateChanges.load(), 2);

    // Copies the rename record, so it keeps the id of the same scene. Only the name changes, and
    // it now names the copy and not the scene itself.
    OrvexRuntimeCoreEntityNameArgs duplicate = rename;
    duplicate.name = u"Panel copy";
    EXPECT_EQ(Code(orvex_runtime_core_duplicate_scene(runtime, &duplicate)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The core marks a duplicate's name.
    EXPECT_NE(Read().Scene(u"# Panel copy"), nullptr);
    // The same request again would produce the marked name a second time. It is refused as
    // invalid, and the count stays at 3, which also means that there is no extra step for the
    // undos below to trip over.
    const Outcome taken = Take(orvex_runtime_core_duplicate_scene(runtime, &duplicate));
    EXPECT_EQ(taken.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(stateChanges.load(), 3);

    EXPECT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().Scene(u"# Panel copy"), nullptr);
    // The first undo removed the duplicate, this one reverses the rename so that the scene is
    // called Interview again, and the third removes the scene itself.
    EXPECT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Read().Scene(u"Interview"), nullptr);
    EXPECT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().Scene(u"Interview"), nullptr);

    // Not found, conflicting and invalid results keep their own codes.
    OrvexRuntimeCoreEntityIdArgs missing{};
    missing.size = sizeof(missing);
    missing.id = u"scn-none";
    EXPECT_EQ(Code(orvex_runtime_core_delete_scene(runtime, &missing)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // The record is otherwise the one that worked earlier, so the unknown id is what turns success
    // into NOT_FOUND.
    rename.id = u"scn-none";
    EXPECT_EQ(Code(orvex_runtime_core_rename_scene(runtime, &rename)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // A name of blanks passes the record check, which asks for a pointer, and is refused as
    // invalid by a later check.
    EXPECT_EQ(CreateScene(u"  ").code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// Follows the options word from its packed form to the stored scene, then separates three
// refusals: a type that the core turns down, a collection that doesn't exist, and, by contrast,
// the plain create whose defaults apply.
TEST_F(CoreEditExports, AConfiguredCreateDecodesItsOptionsAndTheCoreJudgesTheType)
{
    OrvexRuntimeCoreSceneCreateArgs args = ConfiguredRecord(u"Arranged");
    // No drops, arrangement 1, margin and padding at their 11-bit maximum.
    args.createOptions = 0x10u | (1u << 6) | (2047u << 8) | (2047u << 19);
    ASSERT_EQ(Code(orvex_runtime_core_create_scene_configured(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const Workspace workspace = Read();
    const SceneRow* arranged = workspace.Scene(u"Arranged");
    ASSERT_NE(arranged, nullptr);
    EXPECT_FALSE(arranged->acceptDrop);
    EXPECT_EQ(arranged->autoArrangeMargin, 2047u);
    EXPECT_EQ(arranged->autoArrangePadding, 2047u);

    ASSERT_EQ(CreateScene(u"Plain").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The plain create has no options word, so this shows the default. It also proves that the
    // false above came from bit 4 and isn't simply how new scenes start.
    EXPECT_TRUE(Read().Scene(u"Plain")->acceptDrop);

    OrvexRuntimeCoreSceneCreateArgs reserved = ConfiguredRecord(u"Reserved");
    reserved.sceneType = 3;
    const Outcome refused = Take(orvex_runtime_core_create_scene_configured(runtime, &reserved));
    // Passes the contract; the core refuses it, in words the host may show.
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Check the selected options and try again.");
    EXPECT_EQ(Read().Scene(u"Reserved"), nullptr);

    OrvexRuntimeCoreSceneCreateArgs elsewhere = ConfiguredRecord(u"Elsewhere");
    elsewhere.collectionId = u"col-none";
    EXPECT_EQ(Code(orvex_runtime_core_create_scene_configured(runtime, &elsewhere)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // Two scenes were created, Arranged and Plain. The reserved type and the unknown collection
    // add nothing to the count.
    EXPECT_EQ(stateChanges.load(), 2);
}

// Covers the scene edits that change a single property. A move that has nowhere to go counts as
// success and leaves the order as it was, so a host doesn't have to disable the command at the
// ends of the list.
TEST_F(CoreEditExports, MovingPastAnEndSucceedsUnchangedAndFlagsAndColoursAreStored)
{
    ASSERT_EQ(CreateScene(u"Second").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::vector<std::u16string> order = Read().SceneNamesInOrder(collectionId);
    // The move checks need at least two scenes. With just one, first and last would be the same
    // position and a move to the end would prove nothing.
    ASSERT_GE(order.size(), 2u);
    const std::u16string first = SceneId(order.front());

    OrvexRuntimeCoreMoveArgs move{};
    move.size = sizeof(move);
    move.id = first.c_str();
    move.moveKind = ORVEX_RUNTIME_CORE_MOVE_EARLIER;
    // The scene is already first, so the full list of names is compared to show that nothing else
    // was shifted either.
    EXPECT_EQ(Code(orvex_runtime_core_move_scene(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().SceneNamesInOrder(collectionId), order);
    move.moveKind = ORVEX_RUNTIME_CORE_MOVE_LAST;
    EXPECT_EQ(Code(orvex_runtime_core_move_scene(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().SceneNamesInOrder(collectionId).back(), order.front());

    const std::u16string second = SceneId(u"Second");
    OrvexRuntimeCoreSceneListColorArgs color{};
    color.size = sizeof(color);
    color.sceneId = second.c_str();
    color.color = u"#12abef";
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_list_color(runtime, &color)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The stored form is normalised: a six-digit colour gets an opaque alpha of FF in front and
    // its digits are put in upper case, so #12abef becomes #FF12ABEF. A host must not expect to
    // read back the exact text it wrote.
    EXPECT_EQ(Read().Scene(u"Second")->listColor, u"#FF12ABEF");
    color.color = u"not a colour";
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_list_color(runtime, &color)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Null means that the colour is to be removed, and it reads back as an empty text. It is
    // therefore a valid request, unlike the unreadable colour just above, which is refused.
    color.color = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_list_color(runtime, &color)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().Scene(u"Second")->listColor, u"");

    OrvexRuntimeCoreSceneBoolArgs hidden{};
    hidden.size = sizeof(hidden);
    hidden.sceneId = second.c_str();
    hidden.value = 1;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_hidden(runtime, &hidden)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Read().Scene(u"Second")->hidden);
    hidden.sceneId = u"scn-none";
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_hidden(runtime, &hidden)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

// Writes a note that is locked by the same call, reads it back, and then shows which later writes
// the lock lets through. The second half covers refused reads and the state in which they leave
// the caller's snapshot.
TEST_F(CoreEditExports, NotesAreReadBackAndALockedNoteKeepsItsText)
{
    ASSERT_EQ(CreateScene(u"Interview").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string scene = SceneId(u"Interview");
    const int afterCreate = stateChanges.load();

    OrvexRuntimeCoreSceneSourceNoteMutationArgs write = NoteRecord(scene, u"Cue the guest");
    write.cursorPosition = 3;
    // The lock arrives together with the text and doesn't block it, as the note wasn't locked
    // before. It takes effect for the writes that come after this one.
    write.isLocked = 1;
    // Negative zero compares equal to 0, so it isn't caught by the rule against negative offsets.
    // A check on the sign bit would refuse this write.
    write.verticalScrollOffset = -0.0;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_source_note(runtime, &write)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), afterCreate + 1);

    OrvexRuntimeCoreSceneSourceNoteArgs query{};
    query.size = sizeof(query);
    query.ownerKind = ORVEX_RUNTIME_NOTE_OWNER_SCENE;
    query.ownerId = scene.c_str();
    // The snapshot goes in zeroed, without a size. The call fills the size in itself, which is why
    // 64 is expected below.
    OrvexRuntimeCoreSceneSourceNoteSnapshot snapshot{};
    ASSERT_EQ(Code(orvex_runtime_core_read_scene_source_note(runtime, &query, &snapshot)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.size, 64u);
    // These members are plain null-terminated pointers and not views, so a string is built from
    // them directly. That needs them to be non-null on success, even for a text that is empty,
    // like the rich text two lines down.
    EXPECT_EQ(std::u16string(snapshot.plainText), u"Cue the guest");
    EXPECT_EQ(std::u16string(snapshot.ownerId), scene);
    EXPECT_EQ(std::u16string(snapshot.richTextRtfBase64), u"");
    EXPECT_EQ(snapshot.cursorPosition, 3u);
    EXPECT_EQ(snapshot.isLocked, 1u);
    orvex_runtime_core_scene_source_note_snapshot_dispose(&snapshot);
    // Disposal clears the pointers but keeps the size, so the same variable can be used for
    // another read or disposed of again without touching released memory.
    EXPECT_TRUE(IsClearedWithSize(snapshot, 64));

    // While locked only the caret and the scroll position may move.
    write.cursorPosition = 5;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_source_note(runtime, &write)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Differs from the write that has just succeeded in its plain text alone, so the refusal can't
    // be due to the caret, the offset or the lock flag.
    OrvexRuntimeCoreSceneSourceNoteMutationArgs changed = write;
    changed.plainText = u"Cue the host";
    const int beforeRefusal = stateChanges.load();
    const Outcome locked = Take(orvex_runtime_core_set_scene_source_note(runtime, &changed));
    EXPECT_EQ(locked.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(locked.message, u"Unlock this note before editing it.");
    EXPECT_EQ(stateChanges.load(), beforeRefusal);

    // A refused read leaves the snapshot zeroed with its size, safe to dispose.
    for (const std::uint32_t kind : {0u, 4u})
    {
        // Fills the snapshot with junk, so that every pointer in it is non-null and wrong. If the
        // refused call left any of it behind, the check below would fail and the dispose would be
        // handed garbage.
        std::memset(static_cast<void*>(&snapshot), 0x5A, sizeof(snapshot));
        query.ownerKind = kind;
        const Outcome refused = Take(orvex_runtime_core_read_scene_source_note(runtime, &query, &snapshot));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << kind;
        EXPECT_EQ(refused.message, u"The selected note target is invalid.") << kind;
        EXPECT_TRUE(IsClearedWithSize(snapshot, 64)) << kind;
        orvex_runtime_core_scene_source_note_snapshot_dispose(&snapshot);
    }
    query.ownerKind = ORVEX_RUNTIME_NOTE_OWNER_SCENE;
    query.ownerId = u"scn-none";
    EXPECT_EQ(Code(orvex_runtime_core_read_scene_source_note(runtime, &query, &snapshot)),
              ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // An owner that doesn't exist leaves the snapshot cleared in the same way as an owner kind out
    // of range. A host can thus dispose of it on every path without looking at the code first.
    EXPECT_TRUE(IsClearedWithSize(snapshot, 64));
}

// Follows one item through its life: placement, four flag edits and five undos. The ids are copied
// into strings because the workspace pointers belong to one particular read.
TEST_F(CoreEditExports, ASourcePlacedInASceneGetsAnItemWhoseFlagsTheHostSwitches)
{
    ASSERT_EQ(CreateScene(u"Interview").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string scene = SceneId(u"Interview");
    const int afterCreate = stateChanges.load();

    // Type names are exact: a wrong case is an unknown type; the guest type is refused.
    const Outcome lower = PlaceSource(scene, u"solid", u"Backdrop");
    EXPECT_EQ(lower.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(lower.message, u"Core source type was not found in the approved source catalog.");
    // The exact-name rule comes before the rule about guests: in lower case the guest type is
    // merely unknown, and only the correct spelling gets the message about the Guest panel.
    EXPECT_EQ(PlaceSource(scene, u"guestmedia", u"Guest").code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    const Outcome guest = PlaceSource(scene, u"GuestMedia", u"Guest");
    EXPECT_EQ(guest.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(guest.message, u"Guest media is managed from the Guest panel.");
    EXPECT_EQ(stateChanges.load(), afterCreate);

    ASSERT_EQ(PlaceSource(scene, u"Solid", u"Backdrop").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), afterCreate + 1);
    Workspace workspace = Read();
    const SourceRow* backdrop = workspace.Source(u"Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->providerKey, u"Solid");
    // The placement edit doesn't return the new ids, so they are found by reading the workspace:
    // the source by its name, then the item by the source's id.
    const ItemRow* item = workspace.ItemOf(backdrop->id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->sceneId, scene);
    EXPECT_TRUE(item->visible);
    const std::u16string itemId = item->id;
    const std::u16string sourceId = backdrop->id;

    OrvexRuntimeCoreSceneItemBoolArgs flag{};
    flag.size = sizeof(flag);
    flag.sceneId = scene.c_str();
    flag.layoutId = layoutId.c_str();
    flag.sceneItemId = itemId.c_str();
    flag.value = 0;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_enabled(runtime, &flag)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Read().ItemOf(sourceId)->visible);

    OrvexRuntimeCoreSceneItemArgs toggle{};
    toggle.size = sizeof(toggle);
    toggle.sceneId = scene.c_str();
    toggle.layoutId = layoutId.c_str();
    toggle.sceneItemId = itemId.c_str();
    // The toggle record has no value to set. The item was switched off just before, so visible
    // must now be true; starting from a known false is what makes this check meaningful.
    EXPECT_EQ(Code(orvex_runtime_core_toggle_scene_item_enabled(runtime, &toggle)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Read().ItemOf(sourceId)->visible);

    flag.value = 1;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_locked(runtime, &flag)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Read().ItemOf(sourceId)->locked);

    // Hiding in the mixer is the item's in every layout: no layout is needed.
    OrvexRuntimeCoreSceneItemBoolArgs mixer = flag;
    mixer.layoutId = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_hide_in_mixer(runtime, &mixer)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Read().ItemOf(sourceId)->hideInMixer);
    // The five are the placement, enabled, toggle, locked and hide in mixer. The undo loop below
    // relies on the same number: four steps take back the flags and the fifth takes back the
    // placement.
    EXPECT_EQ(stateChanges.load(), afterCreate + 5);

    // The layout and the scene are still valid here, so NOT_FOUND refers to the item alone. The
    // failed edit adds no undo step, otherwise five undos wouldn't reach the placement.
    flag.sceneItemId = u"itm-none";
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_enabled(runtime, &flag)), ORVEX_RUNTIME_STATUS_NOT_FOUND);

    // Undo takes the edits back one by one, down to the placement itself.
    for (int step = 0; step < 5; ++step)
    {
        ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS) << step;
    }
    EXPECT_EQ(Read().Source(u"Backdrop"), nullptr);
}

// Checks how sizes, crops and bounds convert between what a host writes and what it reads. The
// same transform record serves for reading and writing, so a host can read it, change the position
// and write it back.
TEST_F(CoreEditExports, GeometryReadsBackAsTheDrawnSizeAndCropsAreWholePixels)
{
    ASSERT_EQ(CreateScene(u"Interview").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string scene = SceneId(u"Interview");
    ASSERT_EQ(PlaceSource(scene, u"Solid", u"Backdrop").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const Workspace workspace = Read();
    const std::u16string itemId = workspace.ItemOf(workspace.Source(u"Backdrop")->id)->id;

    OrvexRuntimeCoreSceneItemTransformArgs transform{};
    transform.size = sizeof(transform);
    transform.sceneId = u"Interview"; // by name
    transform.layoutId = layoutId.c_str();
    transform.sceneItemId = itemId.c_str();
    // The embedded block carries its own size, apart from the size of the whole record. Both must
    // be right; further down, 40 in this place is enough to have the record refused.
    transform.transformSize = 48;
    ASSERT_EQ(Code(orvex_runtime_core_get_scene_item_transform(runtime, &transform)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A new item is drawn at its natural size, which a solid takes from the layout.
    EXPECT_EQ(transform.sizeX, 1920.0);
    EXPECT_EQ(transform.sizeY, 1080.0);

    OrvexRuntimeCoreSceneItemTransformCropArgs both{};
    both.size = sizeof(both);
    both.sceneId = scene.c_str();
    both.layoutId = layoutId.c_str();
    both.sceneItemId = itemId.c_str();
    both.transformSize = 48;
    both.x = 10;
    both.y = 20;
    // A width of -1 and a height of 1 are written along with the crop. They read back as a drawn
    // size: 1920 less 100 on the left and 20 on the right is 1800, with the minus sign kept, so
    // -1800 by 1080.
    both.sizeX = -1;
    both.sizeY = 1;
    both.cropSize = 40;
    both.cropLeft = 100;
    both.cropRight = 20;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_transform_and_crop(runtime, &both)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_core_get_scene_item_transform(runtime, &transform)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(transform.x, 10.0);
    EXPECT_EQ(transform.y, 20.0);
    EXPECT_EQ(transform.sizeX, -1800.0);
    EXPECT_EQ(transform.sizeY, 1080.0);

    // Moving keeps the size the host read back.
    transform.x = 300;
    // Only the position has been changed; the size is still the -1800 by 1080 read before. Writing
    // it back must not apply the crop a second time, which would shrink the width to 1680.
    transform.y = 400;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_transform(runtime, &transform)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeCoreSceneItemTransformArgs moved = transform;
    // Zeroes the four values first, so that the numbers checked below must come from the read and
    // can't be left over from the record that was copied.
    moved.x = moved.y = moved.sizeX = moved.sizeY = 0;
    ASSERT_EQ(Code(orvex_runtime_core_get_scene_item_transform(runtime, &moved)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(moved.x, 300.0);
    EXPECT_EQ(moved.y, 400.0);
    EXPECT_EQ(moved.sizeX, -1800.0);

    OrvexRuntimeCoreSceneItemCropArgs crop{};
    crop.size = sizeof(crop);
    crop.sceneId = scene.c_str();
    crop.layoutId = layoutId.c_str();
    crop.sceneItemId = itemId.c_str();
    crop.cropSize = 40;
    // A half pixel is rounded up to 11. The value tells several rules apart: cutting off the
    // fraction would give 10, and so would rounding halves to the even neighbour.
    crop.cropLeft = 10.5;
    ASSERT_EQ(Code(orvex_runtime_core_set_scene_item_crop(runtime, &crop)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().LeftCrop(itemId), 11.0);
    // -0.5 is closer to zero than one whole pixel, yet it is refused and not rounded away. The
    // stored crop stays at 11, as the read after it confirms.
    crop.cropLeft = -0.5;
    const Outcome negative = Take(orvex_runtime_core_set_scene_item_crop(runtime, &crop));
    EXPECT_EQ(negative.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Read().LeftCrop(itemId), 11.0);

    // Embedded blocks of the wrong size, and a bounds type of 8, are contract refusals.
    OrvexRuntimeCoreSceneItemTransformArgs shortBlock = transform;
    shortBlock.transformSize = 40;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_transform(runtime, &shortBlock)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    const Outcome incomplete = Take(orvex_runtime_core_get_scene_item_transform(runtime, &shortBlock));
    EXPECT_EQ(incomplete.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(incomplete.message, u"Source selection is incomplete.");
    // The refused read leaves the wrong block size in place, so the host still finds the value it
    // passed and not a corrected one.
    EXPECT_EQ(shortBlock.transformSize, 40u);
    crop.cropSize = 48;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_crop(runtime, &crop)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeCoreSceneItemBoundsArgs bounds{};
    bounds.size = sizeof(bounds);
    bounds.sceneId = scene.c_str();
    bounds.layoutId = layoutId.c_str();
    bounds.sceneItemId = itemId.c_str();
    bounds.boundsSize = 32;
    bounds.boundsType = 8;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_bounds(runtime, &bounds)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    bounds.boundsType = 2;
    bounds.boundsWidth = 640;
    bounds.boundsHeight = 360;
    EXPECT_EQ(Code(orvex_runtime_core_set_scene_item_bounds(runtime, &bounds)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // A missing item reads as gone and leaves the record as it was.
    OrvexRuntimeCoreSceneItemTransformArgs gone = transform;
    gone.sceneItemId = u"itm-none";
    const Outcome missing = Take(orvex_runtime_core_get_scene_item_transform(runtime, &gone));
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(missing.message, u"Source is no longer available.");
    // The records are compared byte by byte, pointers included. The expected record therefore
    // takes the id pointer from gone itself; a second u"itm-none" literal might have another
    // address and make equal texts look different.
    EXPECT_TRUE(OrvexAbiTest::SameBytes(gone,
                                        [&]
                                        {
                                            OrvexRuntimeCoreSceneItemTransformArgs copy = transform;
                                            copy.sceneItemId = gone.sceneItemId;
                                            return copy;
                                        }()));
}

// Owner kinds here are 1 for a source, 2 for a scene item and 5 for an audio bus. The test tries
// filters on owners that can't carry them, then builds a chain of two on the source and reorders,
// disables, removes and restores its nodes.
TEST_F(CoreEditExports, FilterNodesJoinTheirOwnersChainAndAnOwnerOfTheWrongDomainChangesNothing)
{
    ASSERT_EQ(CreateScene(u"Interview").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string scene = SceneId(u"Interview");
    ASSERT_EQ(PlaceSource(scene, u"Solid", u"Backdrop").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Workspace workspace = Read();
    const std::u16string sourceId = workspace.Source(u"Backdrop")->id;
    const std::u16string itemId = workspace.ItemOf(sourceId)->id;
    // The refusals are measured against this number and not against zero, so nodes that the
    // workspace already holds don't disturb the test.
    const std::size_t nodesBefore = workspace.filters.size();
    const int before = stateChanges.load();

    OrvexRuntimeCoreFilterCreateArgs create{};
    create.size = sizeof(create);
    create.ownerKind = 2;
    create.ownerId = itemId.c_str();
    create.filterKind = u"orvex_audio_gain";
    const Outcome audioOnItem = Take(orvex_runtime_core_create_filter_node(runtime, &create));
    EXPECT_EQ(audioOnItem.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(audioOnItem.message, u"The selected channel cannot own audio filters.");
    EXPECT_EQ(Read().filters.size(), nodesBefore);
    EXPECT_EQ(stateChanges.load(), before);

    // A picture filter on an audio bus is refused; the workspace keeps no node of it.
    create.ownerKind = 5;
    create.ownerId = u"Master";
    create.filterKind = u"orvex_opacity";
    const Outcome visualOnBus = Take(orvex_runtime_core_create_filter_node(runtime, &create));
    EXPECT_EQ(visualOnBus.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(visualOnBus.message, u"Filter could not be applied to the selected channel.");
    EXPECT_EQ(Read().filters.size(), nodesBefore);
    EXPECT_EQ(stateChanges.load(), before);

    create.ownerKind = 1;
    create.ownerId = sourceId.c_str();
    create.filterKind = u"orvex_no_such_filter";
    // The test asks for a failure without fixing its code. What it does pin down is that the
    // unknown kind leaves no node behind.
    EXPECT_NE(Code(orvex_runtime_core_create_filter_node(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().filters.size(), nodesBefore);

    for (const char16_t* kind : {u"orvex_opacity", u"orvex_blur"})
    {
        create.filterKind = kind;
        ASSERT_EQ(Code(orvex_runtime_core_create_filter_node(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    EXPECT_EQ(stateChanges.load(), before + 2);
    workspace = Read();
    std::vector<FilterRow> chain;
    // Copies the rows instead of pointing at them, because chain and the ids taken from it are
    // used until the end of the test. Both the owner kind and the owner id are compared, since an
    // id alone says nothing about which kind of owner it belongs to.
    std::copy_if(workspace.filters.begin(), workspace.filters.end(), std::back_inserter(chain),
                 [&](const FilterRow& row) { return row.ownerKind == 1 && row.ownerId == sourceId; });
    // Sorts by order, since nothing here relies on the sequence in which the snapshot lists its
    // nodes. New nodes go to the end of the chain, so opacity is expected before blur.
    std::sort(chain.begin(), chain.end(), [](const FilterRow& a, const FilterRow& b) { return a.order < b.order; });
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].kind, u"orvex_opacity");
    EXPECT_EQ(chain[1].kind, u"orvex_blur");
    EXPECT_TRUE(chain[0].enabled);

    OrvexRuntimeCoreFilterMoveArgs move{};
    move.size = sizeof(move);
    move.id = chain[1].id.c_str();
    move.moveKind = ORVEX_RUNTIME_CORE_MOVE_FIRST;
    ASSERT_EQ(Code(orvex_runtime_core_move_filter_node(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Reads the workspace again on every call and returns the node's current order, or -1 if the
    // node is gone. The result serves two purposes below: comparing positions after a move and
    // telling whether a node exists.
    const auto orderOf = [&](const std::u16string& id)
    {
        // The loop refers to a member of a temporary, which keeps the whole Workspace alive until
        // the loop ends. Putting a function call around that member would lose this guarantee.
        for (const FilterRow& row : Read().filters)
        {
            if (row.id == id)
            {
                return row.order;
            }
        }
        return std::int64_t{-1};
    };
    // Blur was second and has been moved to the first place. Only the relation between the two
    // orders is checked, so the actual numbers may be assigned in any way.
    EXPECT_LT(orderOf(chain[1].id), orderOf(chain[0].id));

    OrvexRuntimeCoreFilterBoolArgs enable{};
    enable.size = sizeof(enable);
    enable.id = chain[0].id.c_str();
    enable.enabled = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_filter_node_enabled(runtime, &enable)), ORVEX_RUNTIME_STATUS_SUCCESS);
    for (const FilterRow& row : Read().filters)
    {
        if (row.id == chain[0].id)
        {
            EXPECT_FALSE(row.enabled);
        }
    }

    OrvexRuntimeCoreEntityIdArgs remove{};
    remove.size = sizeof(remove);
    remove.id = chain[0].id.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_remove_filter_node(runtime, &remove)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(orderOf(chain[0].id), -1);
    // Five edits since the baseline: two creations, one move, one disable and one removal.
    EXPECT_EQ(stateChanges.load(), before + 5);
    remove.id = u"flt-none";
    EXPECT_EQ(Code(orvex_runtime_core_remove_filter_node(runtime, &remove)), ORVEX_RUNTIME_STATUS_NOT_FOUND);

    // Undo brings the removed node back.
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Only presence is checked: the order is some value other than the -1 that stands for a
    // missing node.
    EXPECT_NE(orderOf(chain[0].id), -1);

    // Owner kinds outside 1 to 6, a missing kind and move kinds outside 1 to 4 are
    // contract refusals.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    for (const std::uint32_t ownerKind : {0u, 7u})
    {
        OrvexRuntimeCoreFilterCreateArgs bad = create;
        bad.ownerKind = ownerKind;
        EXPECT_EQ(Code(orvex_runtime_core_create_filter_node(stale, &bad)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    OrvexRuntimeCoreFilterCreateArgs noKind = create;
    noKind.filterKind = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_create_filter_node(stale, &noKind)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    move.moveKind = 5;
    EXPECT_EQ(Code(orvex_runtime_core_move_filter_node(stale, &move)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

// Works through the edits that take lists of item ids: remove, reorder, ungroup and group, then
// the single-item duplicate, move and remove. Calls with the stale handle show what the record
// check covers, and calls with the live one show what reaches the core.
TEST_F(CoreEditExports, ItemStructureEditsCheckTheirIdArraysBeforeTheHandle)
{
    ASSERT_EQ(CreateScene(u"Interview").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string scene = SceneId(u"Interview");
    ASSERT_EQ(PlaceSource(scene, u"Solid", u"Backdrop").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(PlaceSource(scene, u"Solid", u"Frame").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    Workspace workspace = Read();
    const std::u16string backdrop = workspace.ItemOf(workspace.Source(u"Backdrop")->id)->id;
    const std::u16string frame = workspace.ItemOf(workspace.Source(u"Frame")->id)->id;
    const std::size_t itemsBefore = workspace.items.size();
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    const std::u16string removalContract =
        u"Source placement removal requires a scene and at least one valid placement.";

    // 4,097 ids are too many; 4,096 pass the record and reach the core.
    std::vector<std::u16string> many(4097, u"itm-none");
    std::vector<const OrvexRuntimeChar16*> pointers;
    for (const std::u16string& id : many)
    {
        pointers.push_back(id.c_str());
    }
    OrvexRuntimeCoreSceneItemsRemoveArgs remove{};
    remove.size = sizeof(remove);
    remove.sceneId = scene.c_str();
    remove.sceneItemIds = pointers.data();
    remove.sceneItemIdCount = 4097;
    const Outcome tooMany = Take(orvex_runtime_core_remove_scene_items(stale, &remove));
    EXPECT_EQ(tooMany.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(tooMany.message, removalContract);
    remove.sceneItemIdCount = 4096;
    // With one id fewer the stale handle is reported, which shows that 4,096 ids got through the
    // record check. This pair of calls marks the exact limit.
    EXPECT_EQ(Code(orvex_runtime_core_remove_scene_items(stale, &remove)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    const Outcome unknown = Take(orvex_runtime_core_remove_scene_items(runtime, &remove));
    EXPECT_NE(unknown.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The same record with the live handle fails too, but the message must not be the contract
    // sentence. Otherwise the refusal would have come from the record and not from looking the ids
    // up.
    EXPECT_NE(unknown.message, removalContract);

    struct RemoveCase
    {
        const char* name;
        std::function<void(OrvexRuntimeCoreSceneItemsRemoveArgs&)> change;
    };
    const std::u16string empty;
    const RemoveCase removeCases[] = {
        {"no ids", [](OrvexRuntimeCoreSceneItemsRemoveArgs& args) { args.sceneItemIdCount = 0; }},
        {"an empty scene id", [&](OrvexRuntimeCoreSceneItemsRemoveArgs& args) { args.sceneId = empty.c_str(); }},
        {"the reserved word set", [](OrvexRuntimeCoreSceneItemsRemoveArgs& args) { args.reserved = 1; }},
        {"a null element", [&](OrvexRuntimeCoreSceneItemsRemoveArgs&) { pointers[1] = nullptr; }},
        {"an empty element", [&](OrvexRuntimeCoreSceneItemsRemoveArgs&) { pointers[1] = empty.c_str(); }},
    };
    for (const RemoveCase& entry : removeCases)
    {
        // The copied record still points at the shared pointers array, so a case that changes
        // pointers[1] affects this call as well. The count is cut to 2 so that the changed element
        // is the last one read.
        OrvexRuntimeCoreSceneItemsRemoveArgs args = remove;
        args.sceneItemIdCount = 2;
        // Restores the element before each case. Without this, a null or empty entry from one case
        // would carry over into the next and hide what that case is meant to test.
        pointers[1] = many[1].c_str();
        entry.change(args);
        const Outcome refused = Take(orvex_runtime_core_remove_scene_items(stale, &args));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
        EXPECT_EQ(refused.message, removalContract) << entry.name;
    }

    // The null sits at index 1, so the count decides whether it matters. With a count of 2 it is
    // read and refused; with a count of 1 the same array is valid, and the reorder goes ahead.
    const OrvexRuntimeChar16* dragged[] = {frame.c_str(), nullptr};
    OrvexRuntimeCoreSceneItemsReorderArgs reorder{};
    reorder.size = sizeof(reorder);
    reorder.sceneId = scene.c_str();
    reorder.draggedSceneItemIds = dragged;
    reorder.draggedSceneItemIdCount = 2;
    reorder.targetSceneItemId = backdrop.c_str();
    const Outcome nullDragged = Take(orvex_runtime_core_reorder_scene_items(stale, &reorder));
    EXPECT_EQ(nullDragged.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(nullDragged.message, u"Core scene-item reorder arguments contained a null dragged scene-item id.");
    reorder.draggedSceneItemIdCount = 1;
    EXPECT_EQ(Code(orvex_runtime_core_reorder_scene_items(runtime, &reorder)), ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeCoreSceneItemsUngroupArgs ungroup{};
    ungroup.size = sizeof(ungroup);
    ungroup.sceneId = scene.c_str();
    ungroup.sceneItemIds = dragged;
    ungroup.sceneItemIdCount = 1;
    ungroup.reserved = 1;
    // The list holds one valid id and the scene is set, so the reserved word is the only fault.
    // The stale handle again shows that it is found before the handle is looked at.
    const Outcome ungroupReserved = Take(orvex_runtime_core_ungroup_scene_items(stale, &ungroup));
    EXPECT_EQ(ungroupReserved.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(ungroupReserved.message, u"The source-group selection is invalid.");

    // An empty group request passes the record and is the core's to judge.
    OrvexRuntimeCoreSceneItemsGroupArgs group{};
    group.size = sizeof(group);
    group.sceneId = scene.c_str();
    group.groupName = u"Pair";
    // No ids are set, so the pointer is null and the count is 0. The answer is STALE_HANDLE and
    // not INVALID_ARGUMENT, unlike an empty removal, which is refused on its record.
    EXPECT_EQ(Code(orvex_runtime_core_group_scene_items(stale, &group)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    const OrvexRuntimeChar16* pair[] = {backdrop.c_str(), frame.c_str()};
    group.sceneItemIds = pair;
    group.sceneItemIdCount = 2;
    const int beforeGroup = stateChanges.load();
    ASSERT_EQ(Code(orvex_runtime_core_group_scene_items(runtime, &group)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), beforeGroup + 1);
    EXPECT_NE(Read().Source(u"Pair"), nullptr);
    // Takes the grouping back so that the scene holds its two plain items again. The counts
    // checked below start from itemsBefore and would be off if the group stayed.
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeCoreSceneItemArgs item{};
    item.size = sizeof(item);
    item.sceneId = scene.c_str();
    item.sceneItemId = backdrop.c_str();
    item.flags = 0xFFFFFFFF; // not read
    // The record has no layout, and none is needed to duplicate an item or, further down, to
    // remove one.
    ASSERT_EQ(Code(orvex_runtime_core_duplicate_scene_item(runtime, &item)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().items.size(), itemsBefore + 1);

    OrvexRuntimeCoreSceneItemMoveArgs move{};
    move.size = sizeof(move);
    move.sceneId = scene.c_str();
    move.sceneItemId = backdrop.c_str();
    for (const std::uint32_t kind : {0u, 5u})
    {
        move.moveKind = kind;
        EXPECT_EQ(Code(orvex_runtime_core_move_scene_item(stale, &move)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    move.moveKind = 4;
    EXPECT_EQ(Code(orvex_runtime_core_move_scene_item(runtime, &move)), ORVEX_RUNTIME_STATUS_SUCCESS);

    ASSERT_EQ(Code(orvex_runtime_core_remove_scene_item(runtime, &item)), ORVEX_RUNTIME_STATUS_SUCCESS);
    workspace = Read();
    // One item was added by the duplicate and one taken away by the removal, so the total is back
    // where it started. The loop then makes sure that the original is the one that went, since the
    // count alone can't tell it from the copy.
    EXPECT_EQ(workspace.items.size(), itemsBefore);
    for (const ItemRow& row : workspace.items)
    {
        EXPECT_NE(row.id, backdrop);
    }
    EXPECT_EQ(Code(orvex_runtime_core_remove_scene_item(runtime, &item)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

// Takes a scene group through create, fold, rename and delete, one state change each. The id is
// copied out after the first read and stays the same throughout, so the rename doesn't affect how
// the group is addressed.
TEST_F(CoreEditExports, SceneGroupsAreCreatedExpandedRenamedFoldedAndDeleted)
{
    OrvexRuntimeCoreChildNameArgs create{};
    create.size = sizeof(create);
    create.parentId = collectionId.c_str();
    create.name = u"Segments";
    create.options = 0xFFFFFFFF; // not read
    ASSERT_EQ(Code(orvex_runtime_core_create_scene_group(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 1);
    const Workspace workspace = Read();
    const GroupRow* created = workspace.Group(u"Segments");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->expanded);
    const std::u16string groupId = created->id;

    OrvexRuntimeCoreEntityIdArgs id{};
    id.size = sizeof(id);
    id.id = groupId.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_toggle_scene_group_expanded(runtime, &id)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Read().Group(u"Segments")->expanded);

    OrvexRuntimeCoreEntityNameArgs rename{};
    rename.size = sizeof(rename);
    rename.id = groupId.c_str();
    rename.name = u"Blocks";
    ASSERT_EQ(Code(orvex_runtime_core_rename_scene_group(runtime, &rename)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Read().Group(u"Blocks"), nullptr);

    ASSERT_EQ(Code(orvex_runtime_core_delete_scene_group(runtime, &id)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().groups.size(), 0u);
    EXPECT_EQ(stateChanges.load(), 4);
    // The same id is used once more after the deletion. It gives NOT_FOUND, and the count of 4
    // checked at the end shows that this attempt raised nothing.
    EXPECT_EQ(Code(orvex_runtime_core_delete_scene_group(runtime, &id)), ORVEX_RUNTIME_STATUS_NOT_FOUND);

    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    create.name = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_create_scene_group(stale, &create)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    rename.name = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_rename_scene_group(stale, &rename)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_core_toggle_scene_group_expanded(stale, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(stateChanges.load(), 4);
}

// A trigger that refuses the row is a constraint (a conflicting state, code 1); one
// whose statement cannot run at all is a failed write (code 8). Neither commits.
TEST_F(CoreEditExports, AFailedSaveReportsItsFailureAndRaisesNoStateChange)
{
    struct Case
    {
        const char* sql;
        std::uint32_t code;
    };
    // The cases depend on their order. The second script begins by dropping the trigger that the
    // first one created, so it would fail if it were run alone or first.
    const Case cases[] = {
        {"CREATE TRIGGER refuse_scene BEFORE INSERT ON core_scenes "
         "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
         ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {"DROP TRIGGER refuse_scene; CREATE TABLE gone (x INTEGER); "
         "CREATE TRIGGER break_scene BEFORE INSERT ON core_scenes BEGIN INSERT INTO gone VALUES (1); END; "
         "DROP TABLE gone;",
         ORVEX_RUNTIME_STATUS_FAILED},
    };
    for (const Case& entry : cases)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((std::filesystem::path(database.Folder()) / "core.db").c_str(), &db), SQLITE_OK);
        // The runtime has the same database open while the test changes it from a second
        // connection. The timeout makes this connection wait up to 30 seconds for a lock instead
        // of failing at once.
        sqlite3_busy_timeout(db, 30000);
        // In the second script the table has to exist while the trigger is created and is then
        // dropped. The trigger belongs to core_scenes, so it stays and fails on its missing target
        // as soon as a scene is inserted.
        ASSERT_EQ(sqlite3_exec(db, entry.sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Closed before the create, so that this connection can't hold a lock that would make the
        // save fail for some other reason than the trigger.
        sqlite3_close(db);

        EXPECT_EQ(CreateScene(u"Interview").code, entry.code) << entry.sql;
        EXPECT_EQ(stateChanges.load(), 0);
        // The failed scene must be missing from what the runtime itself reports, not just from the
        // database, so a save that fails has to leave the state in memory as it was.
        EXPECT_EQ(Read().Scene(u"Interview"), nullptr);
        // Nothing was committed: there is no step to undo back over.
    }
}

// Makes a setting that passes the array check, with all its values at zero or null. The key is
// borrowed, so it should be a literal or a string that outlives the call.
OrvexRuntimeCoreSourceSettingArg SettingArg(const char16_t* key, std::uint32_t kind)
{
    OrvexRuntimeCoreSourceSettingArg arg{};
    arg.size = sizeof(arg);
    arg.key = key;
    arg.kind = kind;
    return arg;
}

TEST_F(CoreEditExports, SourcesAreCreatedOutsideScenesWithTheirSettingsRenamedAndRegrouped)
{
    // Returns the full outcome so that refusals can be checked by message. It differs from
    // PlaceSource in naming neither a scene nor a layout, and so the new source has no item.
    const auto create = [&](const char16_t* type, const char16_t* name)
    {
        OrvexRuntimeCoreSourceCreateArgs args{};
        args.size = sizeof(args);
        args.typeName = type;
        args.name = name;
        return Take(orvex_runtime_core_create_source(runtime, &args));
    };
    // Type names are exact, and guest media belongs to the guest panel.
    const Outcome lower = create(u"guestmedia", u"Guest");
    EXPECT_EQ(lower.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(lower.message, u"Core source type was not found in the approved source catalog.");
    const Outcome guest = create(u"GuestMedia", u"Guest");
    EXPECT_EQ(guest.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(guest.message, u"Guest media is managed from the Guest panel.");
    EXPECT_EQ(stateChanges.load(), 0);

    ASSERT_EQ(create(u"Solid", u"Backdrop").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 1);
    Workspace workspace = Read();
    const SourceRow* backdrop = workspace.Source(u"Backdrop");
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->providerKey, u"Solid");
    EXPECT_FALSE(backdrop->hiddenInMixer);
    EXPECT_EQ(workspace.ItemOf(backdrop->id), nullptr) << "a source outside scenes has no item";
    const std::u16string backdropId = backdrop->id;

    // Every value member of an element is kept whatever its kind, in array order.
    OrvexRuntimeCoreSourceSettingArg settings[3] = {SettingArg(u"label", ORVEX_RUNTIME_CORE_SETTING_TEXT),
                                                    SettingArg(u"count", ORVEX_RUNTIME_CORE_SETTING_INT64),
                                                    SettingArg(u"", ORVEX_RUNTIME_CORE_SETTING_BOOLEAN)};
    settings[0].textValue = u"On air";
    // Sets a value that a text setting doesn't use. Reading 9 back shows that the members outside
    // the kind are stored as given and not reset.
    settings[0].int64Value = 9;
    settings[1].int64Value = -42;
    settings[1].doubleValue = 2.5;
    settings[1].textValue = nullptr;
    // Any nonzero value counts as true; the read below expects a plain true, not the 7.
    settings[2].booleanValue = 7;
    OrvexRuntimeCoreSourceCreateSettingsArgs withSettings{};
    withSettings.size = sizeof(withSettings);
    withSettings.typeName = u"Solid";
    withSettings.name = u"Panel";
    withSettings.hiddenInMixer = 1;
    withSettings.settings = settings;
    withSettings.settingCount = 3;
    // The array accepts an empty key; the core does not, and stores nothing.
    EXPECT_EQ(Code(orvex_runtime_core_create_source_with_settings(runtime, &withSettings)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Read().Source(u"Panel"), nullptr);
    EXPECT_EQ(stateChanges.load(), 1);
    // The record points at this array, so mending the key here is enough and withSettings can be
    // sent again unchanged. That it now succeeds shows that the empty key was its only fault.
    settings[2].key = u"flag";
    ASSERT_EQ(Code(orvex_runtime_core_create_source_with_settings(runtime, &withSettings)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // An empty array may come without a pointer.
    OrvexRuntimeCoreSourceCreateSettingsArgs bare = withSettings;
    bare.name = u"Bare";
    bare.hiddenInMixer = 0;
    // The pointer and the count are cleared together. A null pointer with a count of 1 is refused,
    // as the next test shows, so the count decides whether an array is expected.
    bare.settings = nullptr;
    bare.settingCount = 0;
    ASSERT_EQ(Code(orvex_runtime_core_create_source_with_settings(runtime, &bare)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), 3);
    workspace = Read();
    const SourceRow* panel = workspace.Source(u"Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->hiddenInMixer);
    // The core adds its defaults; the given settings keep every member.
    const SettingRow* label = panel->Setting(u"label");
    const SettingRow* count = panel->Setting(u"count");
    const SettingRow* flag = panel->Setting(u"flag");
    ASSERT_TRUE(label != nullptr && count != nullptr && flag != nullptr);
    EXPECT_EQ(label->kind, ORVEX_RUNTIME_CORE_SETTING_TEXT);
    EXPECT_EQ(label->textValue, u"On air");
    EXPECT_EQ(label->int64Value, 9);
    EXPECT_EQ(count->kind, ORVEX_RUNTIME_CORE_SETTING_INT64);
    EXPECT_EQ(count->int64Value, -42);
    EXPECT_EQ(count->doubleValue, 2.5);
    // The null text that went in comes back as an empty one, because ViewText doesn't separate the
    // two.
    EXPECT_EQ(count->textValue, u"");
    EXPECT_EQ(flag->kind, ORVEX_RUNTIME_CORE_SETTING_BOOLEAN);
    EXPECT_TRUE(flag->booleanValue);
    ASSERT_NE(workspace.Source(u"Bare"), nullptr);
    EXPECT_EQ(workspace.Source(u"Bare")->Setting(u"label"), nullptr);

    OrvexRuntimeCoreEntityNameArgs rename{};
    rename.size = sizeof(rename);
    rename.id = backdropId.c_str();
    rename.name = u"Wall";
    // The rename ignores this word, whereas the group settings refuse the same record type if its
    // flags aren't 0. A record shouldn't be passed from one to the other without clearing it.
    rename.flags = 5; // not read by the rename
    ASSERT_EQ(Code(orvex_runtime_core_rename_source(runtime, &rename)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().Source(u"Backdrop"), nullptr);
    ASSERT_NE(Read().Source(u"Wall"), nullptr);
    rename.id = u"src-none";
    EXPECT_EQ(Code(orvex_runtime_core_rename_source(runtime, &rename)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(stateChanges.load(), 4);

    // Group settings: the name and the one-child-at-a-time rule of a group source; a
    // plain source has none.
    ASSERT_EQ(create(u"Group", u"Crew").code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string groupId = Read().Source(u"Crew")->id;
    OrvexRuntimeCoreEntityNameArgs group{};
    group.size = sizeof(group);
    group.id = groupId.c_str();
    group.name = u"Band";
    ASSERT_EQ(Code(orvex_runtime_core_set_source_group_settings(runtime, &group, 1)), ORVEX_RUNTIME_STATUS_SUCCESS);
    workspace = Read();
    const SourceRow* band = workspace.Source(u"Band");
    ASSERT_NE(band, nullptr);
    ASSERT_NE(band->Setting(u"singleActiveSource"), nullptr);
    EXPECT_EQ(band->Setting(u"singleActiveSource")->kind, ORVEX_RUNTIME_CORE_SETTING_BOOLEAN);
    EXPECT_TRUE(band->Setting(u"singleActiveSource")->booleanValue);
    ASSERT_EQ(Code(orvex_runtime_core_set_source_group_settings(runtime, &group, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(Read().Source(u"Band")->Setting(u"singleActiveSource")->booleanValue);
    // A name made of a blank and a tab is refused, so the group keeps the name Band. The next case
    // fails for a different reason: its name is fine, but the id belongs to a plain source.
    group.name = u" \t";
    EXPECT_NE(Code(orvex_runtime_core_set_source_group_settings(runtime, &group, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    group.id = backdropId.c_str();
    group.name = u"Wall group";
    EXPECT_NE(Code(orvex_runtime_core_set_source_group_settings(runtime, &group, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Read().Source(u"Wall"), nullptr);
    // The seven are three sources, one rename, the group source and its two settings edits. The
    // failed edits aren't among them, and the undo steps below count on that.
    EXPECT_EQ(stateChanges.load(), 7);

    // Undo steps back over the group edits, the rename and the creations.
    for (int step = 0; step < 3; ++step)
    {
        ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS) << step;
    }
    EXPECT_EQ(Read().Source(u"Crew"), nullptr);
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Read().Source(u"Backdrop"), nullptr);
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Read().Source(u"Bare"), nullptr);
}

// Setting arrays and source records are judged before the handle: a stale handle
// still hears about the record, and nothing is stored.
TEST_F(CoreEditExports, SourceRecordsAndSettingArraysAreRefusedBeforeTheHandle)
{
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    const std::size_t sourcesBefore = Read().sources.size();
    const OrvexRuntimeCoreSourceSettingArg good = SettingArg(u"label", ORVEX_RUNTIME_CORE_SETTING_TEXT);
    // Builds a call around a given array. The array is captured by value, so its elements live in
    // the returned function object and the pointer in the record is good during the call. Count
    // and pointer are set separately so that they can be made to disagree.
    const auto withArray = [&](std::vector<OrvexRuntimeCoreSourceSettingArg> array, std::uint64_t count, bool nullArray)
    {
        return [array, count, nullArray](OrvexRuntimeHandle h) mutable
        {
            OrvexRuntimeCoreSourceCreateSettingsArgs args{};
            args.size = sizeof(args);
            args.typeName = u"Solid";
            args.name = u"Refused";
            args.settings = nullArray ? nullptr : array.data();
            args.settingCount = count;
            return orvex_runtime_core_create_source_with_settings(h, &args);
        };
    };
    // Each element states its own size, and it has to match exactly. These broken elements are
    // copies of a good one with a single change, so each case has one cause.
    OrvexRuntimeCoreSourceSettingArg shortElement = good;
    shortElement.size -= 1;
    OrvexRuntimeCoreSourceSettingArg noKey = good;
    // A null key is refused with the array itself. An empty key gets past that check and is left
    // to the core, as the test before this one shows.
    noKey.key = nullptr;
    OrvexRuntimeCoreSourceSettingArg kind0 = good;
    kind0.kind = 0;
    OrvexRuntimeCoreSourceSettingArg kind6 = good;
    kind6.kind = 6;
    OrvexRuntimeCoreEntityNameArgs named{};
    named.size = sizeof(named);
    named.id = u"src";
    named.name = u"Name";

    struct Case
    {
        const char* name;
        const char16_t* message; // null: masked by the wording filter, compare the code only
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    const std::vector<Case> cases = {
        {"create without a record", nullptr,
         [](OrvexRuntimeHandle h) { return orvex_runtime_core_create_source(h, nullptr); }},
        {"create without a type", nullptr,
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreSourceCreateArgs args{};
             args.size = sizeof(args);
             args.name = u"Name";
             return orvex_runtime_core_create_source(h, &args);
         }},
        {"create one byte long", nullptr,
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreSourceCreateArgs args{};
             args.size = sizeof(args) + 1;
             args.typeName = u"Solid";
             args.name = u"Name";
             return orvex_runtime_core_create_source(h, &args);
         }},
        {"settings create without a name", nullptr,
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeCoreSourceCreateSettingsArgs args{};
             args.size = sizeof(args);
             args.typeName = u"Solid";
             return orvex_runtime_core_create_source_with_settings(h, &args);
         }},
        {"a count without an array", nullptr, withArray({}, 1, true)},
        {"an element one byte short", nullptr, withArray({good, shortElement}, 2, false)},
        {"an element without a key", nullptr, withArray({good, noKey}, 2, false)},
        {"an element of kind 0", nullptr, withArray({good, kind0}, 2, false)},
        {"an element of kind 6", nullptr, withArray({kind6, good}, 2, false)},
        {"rename without a name", nullptr,
         [named](OrvexRuntimeHandle h) mutable
         {
             // The record was captured by copy, so this change stays inside the lambda. The lambda
             // runs twice, once per handle, and setting the same field again does no harm.
             named.name = nullptr;
             return orvex_runtime_core_rename_source(h, &named);
         }},
        {"group settings with options", u"The group settings could not be saved. Try again.",
         [named](OrvexRuntimeHandle h) mutable
         {
             named.flags = 1;
             return orvex_runtime_core_set_source_group_settings(h, &named, 0);
         }},
        {"group settings value 2 before the record", u"Choose a valid group visibility setting.",
         [](OrvexRuntimeHandle h) { return orvex_runtime_core_set_source_group_settings(h, nullptr, 2); }},
    };
    for (const Case& entry : cases)
    {
        for (const OrvexRuntimeHandle handle : {runtime, stale})
        {
            const Outcome outcome = Take(entry.call(handle));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << entry.name;
            // A null message stands for a text that isn't compared; the code is checked in either
            // case.
            if (entry.message != nullptr)
            {
                EXPECT_EQ(outcome.message, entry.message) << entry.name;
            }
        }
    }
    EXPECT_EQ(Read().sources.size(), sourcesBefore);
    EXPECT_EQ(stateChanges.load(), 0);

    // A sound array with a stale handle gets as far as the handle.
    OrvexRuntimeCoreSourceCreateSettingsArgs sound{};
    sound.size = sizeof(sound);
    sound.typeName = u"Solid";
    sound.name = u"Fine";
    sound.settings = &good;
    sound.settingCount = 1;
    // The counterpart to the refusals above: with nothing wrong in the record or the array, the
    // stale handle is finally the thing that gets reported.
    EXPECT_EQ(Code(orvex_runtime_core_create_source_with_settings(stale, &sound)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    // A key that is not valid UTF-16 fails the call after the handle resolved.
    const std::u16string unpaired = std::u16string(u"la") + char16_t(0xDC00) + u"bel";
    OrvexRuntimeCoreSourceSettingArg broken = good;
    broken.key = unpaired.c_str();
    sound.settings = &broken;
    EXPECT_EQ(Code(orvex_runtime_core_create_source_with_settings(runtime, &sound)), ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(Read().Source(u"Fine"), nullptr);
}

// First shows how updates to a plain source are refused, merged and replaced, then repeats the
// merge on an SRT input to check that its passphrase never turns up among the stored settings.
TEST_F(CoreEditExports, SourceSettingsMergeRefuseRepeatedKeysAndKeepCredentialsSealed)
{
    OrvexRuntimeCoreSourceCreateArgs create{};
    create.size = sizeof(create);
    create.typeName = u"Solid";
    create.name = u"Backdrop";
    ASSERT_EQ(Code(orvex_runtime_core_create_source(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string backdrop = Read().Source(u"Backdrop")->id;
    // The type brings its own default settings, so the checks below count from this number instead
    // of assuming that the list starts empty.
    const std::size_t storedCount = Read().Source(u"Backdrop")->settings.size();
    const int afterCreate = stateChanges.load();

    // The two elements have the same key but different values. The update is refused as a whole,
    // and neither value is stored, so neither the first nor the last one wins.
    OrvexRuntimeCoreSourceSettingArg updates[2] = {SettingArg(u"label", ORVEX_RUNTIME_CORE_SETTING_TEXT),
                                                   SettingArg(u"label", ORVEX_RUNTIME_CORE_SETTING_TEXT)};
    updates[0].textValue = u"first";
    updates[1].textValue = u"second";
    OrvexRuntimeCoreSourceSettingsArgs args{};
    args.size = sizeof(args);
    args.sourceId = backdrop.c_str();
    args.settings = updates;
    args.settingCount = 2;
    args.options = ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE;
    const Outcome repeated = Take(orvex_runtime_core_set_source_settings(runtime, &args));
    EXPECT_EQ(repeated.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(repeated.message, u"A source setting update contains duplicate keys.");
    EXPECT_EQ(Read().Source(u"Backdrop")->Setting(u"label"), nullptr);

    // Options outside merge and merge-plus-text are refused before the array is read.
    for (const std::uint32_t options : {2u, 4u, 7u})
    {
        OrvexRuntimeCoreSourceSettingsArgs refused = args;
        refused.options = options;
        refused.settings = nullptr; // would be the array's own refusal if it were read
        refused.settingCount = 0;
        EXPECT_EQ(Code(orvex_runtime_core_set_source_settings(runtime, &refused)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << options;
    }
    OrvexRuntimeCoreSourceSettingsArgs noArray = args;
    noArray.settings = nullptr;
    // The count is still 2 while the pointer is null, so this is a promise of elements that aren't
    // there.
    EXPECT_EQ(Code(orvex_runtime_core_set_source_settings(runtime, &noArray)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Only a Text source takes a text-content update.
    OrvexRuntimeCoreSourceSettingsArgs textOnly = args;
    textOnly.settingCount = 1;
    // The options and the single element are fine in themselves. The update is refused because the
    // source is a Solid.
    textOnly.options = ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE | ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_TEXT_CONTENT_ONLY;
    EXPECT_EQ(Take(orvex_runtime_core_set_source_settings(runtime, &textOnly)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeCoreSourceSettingsArgs unknown = args;
    unknown.sourceId = u"src-none";
    unknown.settingCount = 1;
    EXPECT_EQ(Code(orvex_runtime_core_set_source_settings(runtime, &unknown)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(stateChanges.load(), afterCreate);

    // A merged new key joins the stored ones; a second update replaces its value.
    args.settingCount = 1;
    ASSERT_EQ(Code(orvex_runtime_core_set_source_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    updates[0].textValue = u"again";
    ASSERT_EQ(Code(orvex_runtime_core_set_source_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    Workspace workspace = Read();
    // Two updates have been made but only one entry was added, so the second replaced the first
    // one's value instead of adding another entry with the same key.
    EXPECT_EQ(workspace.Source(u"Backdrop")->settings.size(), storedCount + 1);
    EXPECT_EQ(workspace.Source(u"Backdrop")->Setting(u"label")->textValue, u"again");
    EXPECT_EQ(stateChanges.load(), afterCreate + 2);
    // Without merge the update is the whole list.
    args.options = 0;
    ASSERT_EQ(Code(orvex_runtime_core_set_source_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    workspace = Read();
    // Asks only for fewer settings than before, which proves that something was dropped without
    // fixing how many remain.
    EXPECT_LT(workspace.Source(u"Backdrop")->settings.size(), storedCount + 1);
    EXPECT_EQ(workspace.Source(u"Backdrop")->Setting(u"label")->textValue, u"again");

    // An SRT input keeps only the id of its sealed passphrase.
    create.typeName = u"SrtInput";
    create.name = u"Remote";
    const Outcome srt = Take(orvex_runtime_core_create_source(runtime, &create));
    // The message is narrowed character by character so that it can be printed when the check
    // fails. That is readable for plain ASCII text, which is enough for diagnostics.
    ASSERT_EQ(srt.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(srt.message.begin(), srt.message.end());
    const std::u16string remote = Read().Source(u"Remote")->id;
    OrvexRuntimeCoreSourceSettingArg passphrase[2] = {
        SettingArg(u"passphrase", ORVEX_RUNTIME_CORE_SETTING_TEXT),
        SettingArg(u"encryptionKeyLength", ORVEX_RUNTIME_CORE_SETTING_INT64)};
    passphrase[0].textValue = u"open sesame 123";
    passphrase[1].int64Value = 16;
    OrvexRuntimeCoreSourceSettingsArgs secret{};
    secret.size = sizeof(secret);
    secret.sourceId = remote.c_str();
    secret.settings = passphrase;
    secret.settingCount = 2;
    secret.options = ORVEX_RUNTIME_CORE_SOURCE_SETTINGS_MERGE;
    // The passphrase goes in as an ordinary text setting under the key passphrase. What is
    // expected back is a different key, passphraseSecretId, with an id as its value.
    const Outcome sealed = Take(orvex_runtime_core_set_source_settings(runtime, &secret));
    ASSERT_EQ(sealed.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(sealed.message.begin(), sealed.message.end());
    workspace = Read();
    const SourceRow* source = workspace.Source(u"Remote");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->Setting(u"passphraseSecretId"), nullptr);
    EXPECT_FALSE(source->Setting(u"passphraseSecretId")->textValue.empty());
    // Goes through all settings and not just the passphrase key, so the plain text would also be
    // found if it had been stored under some other name.
    for (const SettingRow& setting : source->settings)
    {
        EXPECT_NE(setting.textValue, u"open sesame 123") << std::string(setting.key.begin(), setting.key.end());
    }
    const std::u16string sealedId = source->Setting(u"passphraseSecretId")->textValue;

    // A later merged update without the passphrase is validated against the sealed
    // one and keeps its id; the plain text is still stored nowhere.
    OrvexRuntimeCoreSourceSettingArg keyLength = SettingArg(u"encryptionKeyLength", ORVEX_RUNTIME_CORE_SETTING_INT64);
    // Changes the key length from 16 to 32 and sends nothing else, so a host can edit one value
    // without having to ask for the passphrase again.
    keyLength.int64Value = 32;
    secret.settings = &keyLength;
    secret.settingCount = 1;
    const Outcome resealed = Take(orvex_runtime_core_set_source_settings(runtime, &secret));
    ASSERT_EQ(resealed.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(resealed.message.begin(), resealed.message.end());
    workspace = Read();
    // The pointer has to be fetched again: assigning to workspace replaced the rows, so the old
    // one no longer refers to anything valid.
    source = workspace.Source(u"Remote");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->Setting(u"encryptionKeyLength"), nullptr);
    EXPECT_EQ(source->Setting(u"encryptionKeyLength")->int64Value, 32);
    ASSERT_NE(source->Setting(u"passphraseSecretId"), nullptr);
    // The id must be the very same one, which shows that the update kept the existing entry and
    // didn't drop it or create another.
    EXPECT_EQ(source->Setting(u"passphraseSecretId")->textValue, sealedId);
    for (const SettingRow& setting : source->settings)
    {
        EXPECT_NE(setting.textValue, u"open sesame 123") << std::string(setting.key.begin(), setting.key.end());
    }
}

} // namespace
