// The layout output docks and family controls through the shared library: layouts of
// the active collection open in docks beside the active one, the open layouts list the
// active layout first and then the docked ones that still exist, every family has a
// control row, and the records are checked first.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/output.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace OrvexLifecycleTest;
using OrvexAbiTest::Text;

// A view with null data becomes an empty string, since a null pointer must not reach the string
// constructor. The returned copy stays usable after the snapshot that owns the view is disposed.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Keeps one char for each UTF-16 unit, so text outside ASCII comes out garbled. That is enough
// here, because the result goes into assertion messages and is never compared.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The record stores the caller's pointer and not a copy, so the id text must stay alive until the
// export has been called. The fields left at zero include the flags, which the exports want at
// zero.
OrvexRuntimeCoreEntityIdArgs IdArgs(const char16_t* id)
{
    OrvexRuntimeCoreEntityIdArgs args{};
    args.size = sizeof(args);
    args.id = id;
    return args;
}

// The id reference outlives the call, so the pointer placed in the record stays valid for as long
// as the export needs it.
Outcome OpenDock(OrvexRuntimeHandle runtime, const std::u16string& id)
{
    const OrvexRuntimeCoreEntityIdArgs args = IdArgs(id.c_str());
    return Take(orvex_runtime_output_open_layout_dock(runtime, &args));
}

// Goes through the same record as OpenDock, so the two exports can be given identical ids, blanks
// included.
Outcome CloseDock(OrvexRuntimeHandle runtime, const std::u16string& id)
{
    const OrvexRuntimeCoreEntityIdArgs args = IdArgs(id.c_str());
    return Take(orvex_runtime_output_close_layout_dock(runtime, &args));
}

// When outcome.code is not zero, ids is empty because the list was not read at all, which is
// different from a successful empty list.
struct OpenLayouts
{
    Outcome outcome;
    std::vector<std::u16string> ids;
};

// Fetches the list, copies the ids out and disposes the record in one go, so the tests compare
// plain strings and hold no snapshot. The record rules are checked on the way, on success and on
// failure alike.
OpenLayouts GetOpenLayouts(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOpenLayoutOutputsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OpenLayouts result;
    result.outcome = Take(orvex_runtime_output_get_open_layouts(runtime, &snapshot));
    if (result.outcome.code != 0)
    {
        // A failure leaves the record as it was handed in.
        EXPECT_EQ(snapshot.owner, nullptr);
        EXPECT_EQ(snapshot.layout_ids, nullptr);
        return result;
    }
    EXPECT_NE(snapshot.owner, nullptr);
    for (std::uint64_t index = 0; index < snapshot.layout_id_count; ++index)
    {
        // The text is copied while the snapshot still owns it; after the dispose below the views
        // may no longer be read.
        result.ids.push_back(ViewText(snapshot.layout_ids[index]));
    }
    orvex_runtime_open_layout_outputs_snapshot_dispose(&snapshot);
    // The dispose clears the owner but leaves the size set, so the record has the shape that the
    // next request expects.
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);
    return result;
}

// The collection is not made in a SetUp, because one test needs a runtime that has none. A test
// that wants layouts calls CreateCollection first.
class OutputLayoutDockExports : public LifecycleRuntime
{
protected:
    // Builds a collection with three layouts: the one that comes with the collection, then Second
    // and Third. Their ids are read back from the domain snapshot, since the create calls made
    // here do not hand them to the test.
    void CreateCollection()
    {
        OrvexRuntimeCoreCollectionCreateArgs create{};
        create.size = sizeof(create);
        create.name = u"Show";
        create.brandPrimaryColor = u"#112233";
        create.brandSecondaryColor = u"#445566";
        create.brandPrimaryTextColor = u"#FFFFFF";
        create.brandSecondaryTextColor = u"#000000";
        create.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        create.initialLayoutWidth = 1280;
        create.initialLayoutHeight = 720;
        create.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &create)), 0u);
        OrvexRuntimeOwnedString collection{};
        // The last argument is null because just the collection id is wanted here.
        ASSERT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, nullptr)), 0u);
        collectionId = Text(collection);
        orvex_runtime_owned_string_dispose(&collection);
        for (const char16_t* name : {u"Second", u"Third"})
        {
            OrvexRuntimeCoreChildNameArgs args{};
            args.size = sizeof(args);
            args.parentId = collectionId.c_str();
            args.name = name;
            ASSERT_EQ(Code(orvex_runtime_core_create_layout(runtime, &args)), 0u);
        }
        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
        for (std::uint64_t index = 0; index < domain.layoutCount; ++index)
        {
            const OrvexRuntimeCoreLayoutView& view = domain.layouts[index];
            const std::u16string name = ViewText(view.name);
            // The active flag is tested before the name. If creating Second or Third also
            // activated it, its id would land in active, and the matching member would stay empty
            // and trip the checks below.
            if (view.active != 0)
            {
                active = ViewText(view.id);
            }
            else if (name == u"Second")
            {
                second = ViewText(view.id);
            }
            else if (name == u"Third")
            {
                third = ViewText(view.id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&domain);
        ASSERT_FALSE(active.empty());
        ASSERT_FALSE(second.empty());
        ASSERT_FALSE(third.empty());
    }

    // The docked ids in the order the list gives them: by id text.
    std::vector<std::u16string> Sorted(std::vector<std::u16string> ids)
    {
        // Orders by UTF-16 code unit. The ids come from the runtime, so a test cannot know
        // beforehand whether Second or Third sorts first.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Parent of the added layouts. The refusal test also passes it as a real id that does not name
    // a layout.
    std::u16string collectionId;
    // The layout that was active when CreateCollection finished. It is not updated when a test
    // activates another layout.
    std::u16string active;
    std::u16string second;
    std::u16string third;
};

// The expected list is built from the rule itself, active layout first and then the sorted docked
// ids, and not from the order of opening, which is third and then second.
TEST_F(OutputLayoutDockExports, DockedLayoutsFollowTheActiveLayoutOnceEachAndInIdOrder)
{
    CreateCollection();
    const OpenLayouts alone = GetOpenLayouts(runtime);
    ASSERT_EQ(alone.outcome.code, 0u) << Narrow(alone.outcome.message);
    // The active layout is listed although no dock has been opened.
    EXPECT_EQ(alone.ids, std::vector<std::u16string>{active});

    // Blanks around the id are trimmed; opening twice keeps one entry.
    ASSERT_EQ(OpenDock(runtime, u"  " + third + u"\t").code, 0u);
    ASSERT_EQ(OpenDock(runtime, second).code, 0u);
    ASSERT_EQ(OpenDock(runtime, second).code, 0u);
    std::vector<std::u16string> expected{active};
    for (const std::u16string& id : Sorted({second, third}))
    {
        expected.push_back(id);
    }
    EXPECT_EQ(GetOpenLayouts(runtime).ids, expected);

    // Closing trims blanks as opening does, so the padded id finds the entry that was stored
    // without them.
    ASSERT_EQ(CloseDock(runtime, u" " + third).code, 0u);
    EXPECT_EQ(GetOpenLayouts(runtime).ids, (std::vector<std::u16string>{active, second}));
    // Closing what is not open, or no layout at all, changes nothing.
    EXPECT_EQ(CloseDock(runtime, third).code, 0u);
    EXPECT_EQ(CloseDock(runtime, u"no-such-layout").code, 0u);
    EXPECT_EQ(GetOpenLayouts(runtime).ids, (std::vector<std::u16string>{active, second}));
}

// Both layouts are docked first, then one is activated and the other deleted. This shows that the
// list is worked out from the current collection and does not just repeat what was docked.
TEST_F(OutputLayoutDockExports, ADockedLayoutThatBecomesActiveOrIsDeletedIsListedOnlyWhereItStillBelongs)
{
    CreateCollection();
    ASSERT_EQ(OpenDock(runtime, second).code, 0u);
    ASSERT_EQ(OpenDock(runtime, third).code, 0u);

    // The docked layout now open in the editor is listed once, first.
    const OrvexRuntimeCoreEntityIdArgs activate = IdArgs(second.c_str());
    ASSERT_EQ(Code(orvex_runtime_core_set_active_layout(runtime, &activate)), 0u);
    // Second has moved to the front and is not repeated as a dock. The layout that was active
    // before drops out because it was never docked, and third is the one docked entry left, so no
    // sorting is needed.
    std::vector<std::u16string> expected{second, third};
    EXPECT_EQ(GetOpenLayouts(runtime).ids, expected);

    // A deleted layout stays in the set but is no longer open.
    const OrvexRuntimeCoreEntityIdArgs remove = IdArgs(third.c_str());
    const Outcome deleted = Take(orvex_runtime_core_delete_layout(runtime, &remove));
    ASSERT_EQ(deleted.code, 0u) << Narrow(deleted.message);
    EXPECT_EQ(GetOpenLayouts(runtime).ids, std::vector<std::u16string>{second});
}

// Status 1 answers an id that can be turned down as it stands, such as a blank one or that of the
// active layout. Status 4 answers an id that names no layout of the collection.
TEST_F(OutputLayoutDockExports, OpeningRefusesTheEditorsLayoutBlankIdsAndLayoutsOutsideTheCollection)
{
    CreateCollection();
    struct Case
    {
        std::u16string id;
        std::uint32_t code;
        std::u16string message;
    };
    // The blank and the empty id share one answer because trimming makes them equal. The
    // collection's own id exists but is no layout, so it is answered like an unknown one.
    const std::vector<Case> cases{
        {active, 1, u"The current layout is already open in the editor."},
        {u" \t ", 1, u"Select a layout output."},
        {u"", 1, u"Select a layout output."},
        {u"no-such-layout", 4, u"This layout output is no longer available."},
        {collectionId, 4, u"This layout output is no longer available."},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = OpenDock(runtime, c.id);
        EXPECT_EQ(outcome.code, c.code) << Narrow(c.id);
        EXPECT_EQ(outcome.message, c.message) << Narrow(c.id);
    }
    // Closing still refuses a blank id, although it accepts an unknown one without complaint.
    EXPECT_EQ(CloseDock(runtime, u"  ").message, u"Select a layout output.");
    // None of the refused opens left an entry behind.
    EXPECT_EQ(GetOpenLayouts(runtime).ids, std::vector<std::u16string>{active});
}

// Opening and listing both need a collection and answer status 4, each with its own sentence.
// Closing succeeds, since there is nothing to close.
TEST_F(OutputLayoutDockExports, WithoutACollectionNothingOpensAndThereAreNoOpenLayouts)
{
    const Outcome opened = OpenDock(runtime, u"layout");
    EXPECT_EQ(opened.code, 4u);
    EXPECT_EQ(opened.message, u"Open a collection before opening a layout output.");
    EXPECT_EQ(CloseDock(runtime, u"layout").code, 0u);
    const OpenLayouts open = GetOpenLayouts(runtime);
    EXPECT_EQ(open.outcome.code, 4u);
    EXPECT_EQ(open.outcome.message, u"Open a collection before starting an output.");
}

// The runtime has no collection here, so a well-formed open would answer status 4. Getting status
// 1 instead shows that the record is checked before the collection is looked up.
TEST_F(OutputLayoutDockExports, RecordsOutsideTheContractAreRefusedFirst)
{
    // The contract messages name the interface's technical terms, so the host sees the
    // sanitized sentence.
    const std::u16string refusal = u"Request could not be completed.";
    OrvexRuntimeCoreEntityIdArgs wrongSize = IdArgs(u"layout");
    wrongSize.size = 16;
    OrvexRuntimeCoreEntityIdArgs noId = IdArgs(nullptr);
    OrvexRuntimeCoreEntityIdArgs withOptions = IdArgs(u"layout");
    withOptions.flags = 1;
    // Null record, wrong size, null id and a nonzero flags field, in that order. Both exports must
    // refuse them alike.
    const std::vector<const OrvexRuntimeCoreEntityIdArgs*> refused{nullptr, &wrongSize, &noId, &withOptions};
    for (const OrvexRuntimeCoreEntityIdArgs* args : refused)
    {
        const Outcome opened = Take(orvex_runtime_output_open_layout_dock(runtime, args));
        EXPECT_EQ(opened.code, 1u);
        EXPECT_EQ(opened.message, refusal);
        const Outcome closed = Take(orvex_runtime_output_close_layout_dock(runtime, args));
        EXPECT_EQ(closed.code, 1u);
        EXPECT_EQ(closed.message, refusal);
    }

    // This sentence reaches the host as written, unlike the refusal above.
    EXPECT_EQ(Take(orvex_runtime_output_get_open_layouts(runtime, nullptr)).message,
              u"Open layout outputs snapshot is not valid.");
    OrvexRuntimeOpenLayoutOutputsSnapshot sized{};
    sized.size = 24;
    EXPECT_EQ(Code(orvex_runtime_output_get_open_layouts(runtime, &sized)), 1u);
    int held = 0;
    OrvexRuntimeOpenLayoutOutputsSnapshot owned{};
    owned.size = sizeof(owned);
    // Any address that is not null counts as an owner. The refused call must leave it in place,
    // because clearing it would lose the caller's hold on a filled snapshot.
    owned.owner = &held;
    EXPECT_EQ(Code(orvex_runtime_output_get_open_layouts(runtime, &owned)), 1u);
    EXPECT_EQ(owned.owner, &held);

    // The dispose ignores null and may run twice.
    orvex_runtime_open_layout_outputs_snapshot_dispose(nullptr);
    OrvexRuntimeOpenLayoutOutputsSnapshot empty{};
    orvex_runtime_open_layout_outputs_snapshot_dispose(&empty);
    orvex_runtime_open_layout_outputs_snapshot_dispose(&empty);
    // The record began with size zero, so it is the dispose that writes the size.
    EXPECT_EQ(empty.size, sizeof(empty));
}

// The family controls read the open layouts; a runtime with a collection and no output.
using OutputFamilyControlExports = OutputLayoutDockExports;

// Rows are returned even though no output exists, so a host can draw its controls without treating
// an empty list as a special case.
TEST_F(OutputFamilyControlExports, OneIdleRowPerFamilyComesBackAndTheRecordIsCheckedFirst)
{
    CreateCollection();
    OrvexRuntimeOutputFamilyControlSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const Outcome got = Take(orvex_runtime_output_get_family_controls(runtime, &snapshot));
    ASSERT_EQ(got.code, 0u) << Narrow(got.message);
    ASSERT_EQ(snapshot.item_count, 3u);
    ASSERT_NE(snapshot.owner, nullptr);
    for (std::uint32_t index = 0; index < 3; ++index)
    {
        const OrvexRuntimeOutputFamilyControlView& view = snapshot.items[index];
        EXPECT_EQ(view.struct_size, sizeof(OrvexRuntimeOutputFamilyControlView));
        // Rows come in family order and families count from 1, so index 0 holds family 1 and index
        // 2 holds family 3.
        EXPECT_EQ(view.family, index + 1);
        EXPECT_EQ(view.phase, 1u);
        EXPECT_EQ(view.control_flag, 1u);
        EXPECT_EQ(view.live_seconds, 0u);
        // The counts are unsigned, so a sum of zero stands for four zero counts.
        EXPECT_EQ(view.healthy_count + view.connecting_count + view.attention_count + view.failed_count, 0u);
        EXPECT_EQ(view.worst_health, 0u);
    }
    // Disposing before asking again: a record that still holds an owner is refused.
    const Outcome again = Take(orvex_runtime_output_get_family_controls(runtime, &snapshot));
    EXPECT_EQ(again.code, 1u);
    EXPECT_EQ(again.message, u"Output control snapshot request is not valid.");
    orvex_runtime_output_family_control_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);
    orvex_runtime_output_family_control_snapshot_dispose(&snapshot);
    orvex_runtime_output_family_control_snapshot_dispose(nullptr);

    EXPECT_EQ(Code(orvex_runtime_output_get_family_controls(runtime, nullptr)), 1u);
    OrvexRuntimeOutputFamilyControlSnapshot sized{};
    sized.size = 24;
    EXPECT_EQ(Code(orvex_runtime_output_get_family_controls(runtime, &sized)), 1u);
}

} // namespace
