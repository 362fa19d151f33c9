// The dynamic content exports as a host meets them: the record rules of each export,
// text items added, changed, activated, stepped through, moved and deleted, batches of
// files checked element by element, and content groups.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;

namespace
{

// Drives the dynamic content exports through their C records and checks status codes, messages and
// the resulting item lists. A fixture prepares a runtime with one text source, and its helpers
// fill request records, send them and read the outcome back through a fresh snapshot. The request
// records borrow their strings, so the strings have to outlive each call, while anything read from
// a snapshot is copied into owned strings before the snapshot is disposed. Most tests first send
// records with one thing wrong, then confirm that the stored items are as expected. A view with
// null data reads as an empty string, whatever its length says.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Cuts each UTF-16 unit down to one char, which is readable for ASCII only: U+0141 would come out
// as "A" (0x41). That is enough here, because the result only goes into failure messages.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// Borrows the string's buffer instead of copying it, so the string must outlive the view and stay
// unmodified. The length counts UTF-16 units without the terminator.
OrvexRuntimeTextView View(const std::u16string& text)
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.c_str();
    view.length = text.size();
    return view;
}

// Owned copy of one snapshot entry. It stays usable after the snapshot is disposed, so tests can
// keep ids from an earlier listing across later edits.
struct Item
{
    std::u16string id;
    std::u16string text;
    std::uint32_t kind = 0;
    bool active = false;
    std::u16string groupId;
};

// A runtime with one active collection and a dynamic text source, counting the
// "committed state changed" events.
class DynamicContentExports : public LifecycleRuntime
{
protected:
    // The base set-up runs first because everything after it works on the runtime. The order then
    // matters: the source is created after the collection, and its id can be looked up only once
    // it exists.
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        OrvexRuntimeDispatcher dispatcher{};
        dispatcher.size = sizeof(dispatcher);
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            // The lambda captures nothing, as a plain function pointer requires, so the counter
            // arrives through the context pointer. Other event numbers are ignored.
            if (event == 3)
            {
                static_cast<std::atomic<int>*>(context)->fetch_add(1);
            }
        };
        dispatcher.context = &stateChanges;
        ASSERT_EQ(Code(orvex_runtime_register_dispatcher(runtime, &dispatcher)), ORVEX_RUNTIME_STATUS_SUCCESS);

        OrvexRuntimeCoreCollectionCreateArgs create{};
        create.size = sizeof(create);
        create.name = u"Show";
        create.brandPrimaryColor = u"#112233";
        create.brandSecondaryColor = u"#445566";
        create.brandPrimaryTextColor = u"#FFFFFF";
        create.brandSecondaryTextColor = u"#000000";
        create.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        create.initialLayoutWidth = 1920;
        create.initialLayoutHeight = 1080;
        create.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);

        OrvexRuntimeCoreSourceCreateSettingsArgs source{};
        source.size = sizeof(source);
        source.typeName = u"DynamicText";
        source.name = u"Ticker";
        const Outcome created = Take(orvex_runtime_core_create_source_with_settings(runtime, &source));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(created.message);

        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
        // The source is found by its name in the domain snapshot, and its id is copied out because
        // the snapshot's memory is released below.
        for (std::uint64_t index = 0; index < domain.sourceCount; ++index)
        {
            if (ViewText(domain.sources[index].name) == u"Ticker")
            {
                sourceId = ViewText(domain.sources[index].id);
            }
        }
        // Disposed before the id is asserted, so a missing source does not leave the snapshot
        // unreleased.
        orvex_runtime_core_domain_snapshot_dispose(&domain);
        ASSERT_FALSE(sourceId.empty());
        // Events raised while the collection and the source were created must not count towards a
        // test.
        stateChanges = 0;
    }

    // Takes a new snapshot on each call, so the list reflects every edit made so far, in the order
    // the export reports. Failures are recorded with EXPECT because ASSERT macros cannot be used
    // in a function that returns a value.
    std::vector<Item> Items()
    {
        OrvexRuntimeDynamicContentSnapshotArgs args{};
        args.size = sizeof(args);
        args.sourceId = sourceId.c_str();
        OrvexRuntimeDynamicContentSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_dynamic_content_get_snapshot(runtime, &args, &snapshot)), 0u);
        std::vector<Item> items;
        for (std::uint64_t index = 0; index < snapshot.itemCount; ++index)
        {
            const OrvexRuntimeDynamicContentItemView& view = snapshot.items[index];
            // The loop steps through the array by the size this test was compiled with, so each
            // element has to report that same size.
            EXPECT_EQ(view.size, sizeof(view));
            items.push_back({ViewText(view.id), ViewText(view.textContent), view.contentKind,
                             view.isActiveForSource != 0, ViewText(view.groupId)});
        }
        orvex_runtime_dynamic_content_snapshot_dispose(&snapshot);
        return items;
    }

    std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> texts;
        for (const Item& item : Items())
        {
            texts.push_back(item.text);
        }
        return texts;
    }

    // Returns the text of the first active item, or an empty string when none is active. It would
    // not notice a second active item.
    std::u16string ActiveText()
    {
        for (const Item& item : Items())
        {
            if (item.active)
            {
                return item.text;
            }
        }
        return {};
    }

    // Builds a valid text record that callers may then alter. It borrows both the source id and
    // the text, and the text may be null when the caller switches to a file kind.
    OrvexRuntimeDynamicContentAddArgs TextItem(const char16_t* text)
    {
        OrvexRuntimeDynamicContentAddArgs args{};
        args.size = sizeof(args);
        args.sourceId = sourceId.c_str();
        args.contentKind = 1;
        args.textContent = text;
        return args;
    }

    // A failed ASSERT leaves only this helper, not the calling test, so the remaining texts are
    // skipped while the test itself continues.
    void AddTexts(const std::vector<const char16_t*>& texts)
    {
        for (const char16_t* text : texts)
        {
            const OrvexRuntimeDynamicContentAddArgs args = TextItem(text);
            const Outcome added = Take(orvex_runtime_dynamic_content_add_item(runtime, &args));
            ASSERT_EQ(added.code, 0u) << Narrow(added.message);
        }
    }

    // Mode 0 activates the item named by the id. The stepping modes take the default empty id: 1
    // and 5 go forward, 2 and 6 go back, and 5 and 6 are seen to wrap around.
    std::uint32_t SetActive(std::uint32_t mode, const char16_t* itemId = u"")
    {
        OrvexRuntimeDynamicContentSetActiveArgs args{};
        args.size = sizeof(args);
        args.sourceId = sourceId.c_str();
        args.itemId = itemId;
        args.mode = mode;
        return Code(orvex_runtime_dynamic_content_set_active_item(runtime, &args));
    }

    std::u16string sourceId;
    std::atomic<int> stateChanges{0};
};

TEST_F(DynamicContentExports, ItemRecordsAreCheckedBeforeTheCore)
{
    // Each row starts from a valid record and changes at most one field, so the expected code can
    // be put down to that field.
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeDynamicContentAddArgs&)> adjust;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"text", [](auto&) {}, 0},
        {"size", [](auto& args) { args.size = 40; }, 1},
        {"kind 0", [](auto& args) { args.contentKind = 0; }, 1},
        {"kind 5", [](auto& args) { args.contentKind = 5; }, 1},
        {"text kind without text", [](auto& args) { args.textContent = u""; }, 1},
        {"file kind without path", [](auto& args) { args.contentKind = 4; }, 1},
        {"no source", [](auto& args) { args.sourceId = u""; }, 1},
        {"reserved", [](auto& args) { args.reserved2 = 1; }, 1},
    };
    for (const Case& c : cases)
    {
        // Rebuilt for every row so that one row's change does not carry over into the next.
        OrvexRuntimeDynamicContentAddArgs args = TextItem(u"Breaking");
        c.adjust(args);
        EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_item(runtime, &args)), c.code) << c.name;
    }
    // Only the unaltered first row may leave an item behind. A second entry would mean that a
    // refused record was still added.
    ASSERT_EQ(Texts(), (std::vector<std::u16string>{u"Breaking"}));
    EXPECT_EQ(Items()[0].kind, 1u);
    EXPECT_EQ(Items()[0].id.substr(0, 3), u"dci");

    // Kinds 2 to 4 pass the boundary with a path; the core judges the file.
    for (std::uint32_t kind : {2u, 3u, 4u})
    {
        OrvexRuntimeDynamicContentAddArgs file = TextItem(nullptr);
        file.contentKind = kind;
        file.contentPath = u"/nonexistent/clip.mp4";
        const Outcome refused = Take(orvex_runtime_dynamic_content_add_item(runtime, &file));
        EXPECT_NE(refused.code, 0u) << kind;
        // A non-zero code alone does not tell where the refusal came from. A message other than
        // the boundary's own shows that the record got past the first check.
        EXPECT_NE(refused.message, u"Dynamic content add request is invalid.") << kind;
    }

    const std::u16string id = Items()[0].id;
    // Both the path and the text are filled in, so the refusal comes from the kind and not from a
    // missing value.
    for (std::uint32_t kind : {0u, 3u, 4u})
    {
        OrvexRuntimeDynamicContentUpdateArgs update{};
        update.size = sizeof(update);
        update.itemId = id.c_str();
        update.contentKind = kind;
        update.contentPath = u"/tmp/a.mp4";
        update.textContent = u"x";
        EXPECT_EQ(Code(orvex_runtime_dynamic_content_update_item(runtime, &update)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << kind;
    }
    OrvexRuntimeDynamicContentUpdateArgs update{};
    update.size = sizeof(update);
    update.itemId = id.c_str();
    update.contentKind = 1;
    update.textContent = u"Updated";
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_update_item(runtime, &update)), 0u);
    // Still one entry, so the update replaced the text in place and did not add an item.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Updated"}));
}

TEST_F(DynamicContentExports, VideoRangesAreCheckedAtTheBoundaryAndTextItemsHaveNone)
{
    AddTexts({u"One"});
    const std::u16string id = Items()[0].id;
    struct Case
    {
        std::int64_t in;
        std::int64_t out;
        bool passesBoundary;
    };
    // The out point must be greater than the in point, and neither may be negative. The pair 0, 0
    // is the one equal pair let through: 5, 5 is refused at the boundary while 0, 0 goes on to the
    // core.
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {5, 5, false}, {6, 5, false}, {-1, 5, false}, {0, -1, false}};
    for (const Case& c : cases)
    {
        OrvexRuntimeDynamicVideoRangeUpdateArgs args{};
        args.size = sizeof(args);
        args.itemId = id.c_str();
        args.inPointNanoseconds = c.in;
        args.outPointNanoseconds = c.out;
        const Outcome outcome = Take(orvex_runtime_dynamic_video_update_range(runtime, &args));
        // A text item never takes a range, so only the message tells who refused it.
        EXPECT_NE(outcome.code, 0u);
        EXPECT_EQ(outcome.message != u"Dynamic video range request is invalid.", c.passesBoundary)
            << c.in << " " << c.out << " " << Narrow(outcome.message);
    }
}

// Follows the active position through three items: mode 0 picks index 2, mode 1 stays at 2, mode 5
// wraps to 0, mode 6 wraps back to 2 and mode 2 steps to 1.
TEST_F(DynamicContentExports, SelectionModesActivateOrStepThroughTheItems)
{
    AddTexts({u"One", u"Two", u"Three"});
    const std::vector<Item> items = Items();
    ASSERT_EQ(items.size(), 3u);

    for (std::uint32_t mode : {3u, 4u, 7u, 8u})
    {
        EXPECT_EQ(SetActive(mode), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << mode;
    }
    // A stepping mode must not name an item, even one that exists.
    EXPECT_EQ(SetActive(1, items[0].id.c_str()), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    ASSERT_EQ(SetActive(0, items[2].id.c_str()), 0u);
    EXPECT_EQ(ActiveText(), u"Three");

    // Past the last item without wrap-around is a successful change that moves nothing.
    stateChanges = 0;
    ASSERT_EQ(SetActive(1), 0u);
    EXPECT_EQ(ActiveText(), u"Three");
    // The count is read without waiting, so the event has to be delivered before this line.
    // Exactly one is expected even though the active item is the same as before.
    EXPECT_EQ(stateChanges.load(), 1);

    ASSERT_EQ(SetActive(5), 0u);
    EXPECT_EQ(ActiveText(), u"One");
    ASSERT_EQ(SetActive(6), 0u);
    EXPECT_EQ(ActiveText(), u"Three");
    ASSERT_EQ(SetActive(2), 0u);
    EXPECT_EQ(ActiveText(), u"Two");
}

TEST_F(DynamicContentExports, ItemsMoveAndDelete)
{
    AddTexts({u"One", u"Two", u"Three"});
    const std::vector<Item> items = Items();
    OrvexRuntimeDynamicContentReorderArgs move{};
    move.size = sizeof(move);
    move.sourceId = sourceId.c_str();
    move.itemId = items[2].id.c_str();
    move.targetItemId = items[0].id.c_str();
    // An unknown placement is refused with both ids valid. The same record is then reused with
    // only this field changed.
    move.placement = 3;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_reorder_item(runtime, &move)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Placement 1 puts the item before the target: moving Three before One turns One, Two, Three
    // into Three, One, Two.
    move.placement = 1;
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_reorder_item(runtime, &move)), 0u);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Three", u"One", u"Two"}));

    OrvexRuntimeDynamicContentDeleteArgs remove{};
    remove.size = sizeof(remove);
    remove.itemId = u"";
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_delete_item(runtime, &remove)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The ids were listed before the move, and they follow the item, not the position. This one
    // still names One, which now stands second, so Three and Two remain.
    remove.itemId = items[0].id.c_str();
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_delete_item(runtime, &remove)), 0u);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"Three", u"Two"}));
}

TEST_F(DynamicContentExports, BatchesAreCheckedElementByElementBeforeAnythingIsAdded)
{
    // Named strings, because the views in the array only point at them. The files need not exist,
    // since every call in this test is refused.
    const std::u16string first = u"/media/a.png";
    const std::u16string second = u"/media/b.png";
    const std::u16string third = u"/media/c.png";
    std::vector<OrvexRuntimeTextView> paths = {View(first), View(second), View(third)};
    OrvexRuntimeDynamicContentAddBatchArgs args{};
    args.size = sizeof(args);
    args.sourceId = sourceId.c_str();
    args.contentKind = 2;
    args.paths = paths.data();
    args.pathCount = paths.size();
    OrvexRuntimeDynamicContentAddBatchResult result{};
    result.size = sizeof(result);
    // A marker value that makes any write to the result visible, including a reset to zero.
    result.itemsAdded = 77;

    // The faulty element is the last of three, so the check has to reach the end of the array. A
    // wrong element size has its own status, separate from the one for bad values.
    paths[2].size = 16;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_items(runtime, &args, &result)),
              ORVEX_RUNTIME_STATUS_NESTED_RECORD_SIZE);
    // The temporary string is gone after this statement, so its pointer is replaced at once. What
    // remains is a correctly sized view with no text, which is refused as a bad value.
    paths[2] = View(u"");
    paths[2].data = nullptr;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_items(runtime, &args, &result)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Restored so that each later case fails for its own reason and not because of this element.
    paths[2] = View(third);

    // All 4097 views share one string, so each element is valid by itself and only the count is
    // too large.
    std::vector<OrvexRuntimeTextView> tooMany(4097, View(first));
    OrvexRuntimeDynamicContentAddBatchArgs big = args;
    big.paths = tooMany.data();
    big.pathCount = tooMany.size();
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_items(runtime, &big, &result)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // Text items have no batch form: kind 1 is refused even though the paths are well formed.
    OrvexRuntimeDynamicContentAddBatchArgs textKind = args;
    textKind.contentKind = 1;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_items(runtime, &textKind, &result)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_items(runtime, &args, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeDynamicContentAddBatchResult shortResult{};
    shortResult.size = 16;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_add_items(runtime, &args, &shortResult)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // Still the marker, so none of the refused calls wrote to the result, and the empty list shows
    // that no valid leading paths were added either.
    EXPECT_EQ(result.itemsAdded, 77u);
    EXPECT_TRUE(Items().empty());
}

TEST_F(DynamicContentExports, GroupsHoldItemsAndItemIdsAreChecked)
{
    AddTexts({u"One", u"Two"});
    OrvexRuntimeDynamicContentGroupArgs create{};
    create.size = sizeof(create);
    create.operation = 1;
    create.sourceId = sourceId.c_str();
    create.groupName = u"Headlines";
    const Outcome created = Take(orvex_runtime_dynamic_content_mutate_group(runtime, &create));
    ASSERT_EQ(created.code, 0u) << Narrow(created.message);

    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    std::u16string groupId;
    // The new group is found by name, in the same way as the source during set-up, and its id is
    // copied before the snapshot is disposed.
    for (std::uint64_t index = 0; index < domain.dynamicContentGroupCount; ++index)
    {
        if (ViewText(domain.dynamicContentGroups[index].name) == u"Headlines")
        {
            groupId = ViewText(domain.dynamicContentGroups[index].id);
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    ASSERT_FALSE(groupId.empty());

    const std::vector<Item> items = Items();
    // One id of 257 units is too long. It comes second, after a valid id, so a single bad element
    // refuses the whole request.
    const std::u16string longId(257, u'd');
    std::vector<OrvexRuntimeTextView> ids = {View(items[0].id), View(longId)};
    OrvexRuntimeDynamicContentGroupArgs assign{};
    assign.size = sizeof(assign);
    assign.operation = 4;
    assign.sourceId = sourceId.c_str();
    assign.groupId = groupId.c_str();
    assign.itemIds = ids.data();
    assign.itemIdCount = ids.size();
    const Outcome refused = Take(orvex_runtime_dynamic_content_mutate_group(runtime, &assign));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Choose a group and content from the same source.");

    for (std::uint32_t operation : {0u, 5u})
    {
        // Copied from the request that succeeded, so the operation number is the only difference.
        OrvexRuntimeDynamicContentGroupArgs odd = create;
        odd.operation = operation;
        EXPECT_EQ(Code(orvex_runtime_dynamic_content_mutate_group(runtime, &odd)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << operation;
    }
    // The count still says two, so a null array contradicts it and must be refused before it is
    // read.
    OrvexRuntimeDynamicContentGroupArgs noArray = assign;
    noArray.itemIds = nullptr;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_mutate_group(runtime, &noArray)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // Lowering the count leaves the overlong id in the array but outside the range that is read,
    // so the same record now succeeds and assigns only the first item.
    assign.itemIdCount = 1;
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_mutate_group(runtime, &assign)), 0u);
    EXPECT_EQ(Items()[0].groupId, groupId);
    EXPECT_EQ(Items()[1].groupId, u"");

    OrvexRuntimeDynamicContentGroupArgs remove{};
    remove.size = sizeof(remove);
    // Removing the group keeps its items. Both are still listed, and the one that belonged to it
    // has an empty group id again.
    remove.operation = 3;
    remove.sourceId = sourceId.c_str();
    remove.groupId = groupId.c_str();
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_mutate_group(runtime, &remove)), 0u);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Items()[0].groupId, u"");
}

TEST_F(DynamicContentExports, ASnapshotStillHoldingAnOwnerIsFilledAgain)
{
    AddTexts({u"One"});
    OrvexRuntimeDynamicContentSnapshotArgs args{};
    args.size = sizeof(args);
    args.sourceId = sourceId.c_str();
    OrvexRuntimeDynamicContentSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_get_snapshot(runtime, &args, &snapshot)), 0u);
    // This copy keeps the first owner pointer. The next call overwrites the record without
    // releasing what it held, so without the copy that memory could no longer be disposed.
    OrvexRuntimeDynamicContentSnapshot earlier = snapshot;
    ASSERT_NE(earlier.owner, nullptr);
    ASSERT_EQ(Code(orvex_runtime_dynamic_content_get_snapshot(runtime, &args, &snapshot)), 0u);
    // Both owners are alive at this point, so different pointers prove that the second call made
    // its own storage.
    EXPECT_NE(snapshot.owner, earlier.owner);
    EXPECT_EQ(snapshot.itemCount, 1u);
    // Each record holds a different owner, so each is disposed exactly once.
    orvex_runtime_dynamic_content_snapshot_dispose(&earlier);
    orvex_runtime_dynamic_content_snapshot_dispose(&snapshot);
    // Disposal clears the owner but keeps the size, which leaves the record ready to be passed in
    // again, as the last call here does.
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);

    OrvexRuntimeDynamicContentSnapshot wrong{};
    wrong.size = 24;
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_get_snapshot(runtime, &args, &wrong)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The snapshot record is valid here, so the refusal is due to the empty source id.
    args.sourceId = u"";
    EXPECT_EQ(Code(orvex_runtime_dynamic_content_get_snapshot(runtime, &args, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

} // namespace
