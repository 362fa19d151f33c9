/*
 * Tests the shared helpers that check, fill and release ABI snapshots. A snapshot holds plain
 * views into a heap object, and its owner pointer keeps that object alive: Fill builds both, and
 * DisposeOwnedRecord deletes the owner, clears the record and writes its size back. Records made
 * of owned strings and buffers instead go through DisposeRecordWithOwnedMembers, which is told
 * which members to free.
 */
#include "runtime/abi/SnapshotDisposal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;

// A snapshot of the usual shape: size first, views into its owner, owner last.
struct ExampleSnapshot
{
    std::uint32_t size;
    std::uint32_t count;
    OrvexRuntimeTextView title;
    // Points into the owner's vector, so it dangles once the owner is deleted.
    const OrvexRuntimeTextView* items;
    void* owner;
};

struct OwnedExampleSnapshot
{
    // Holds the characters that the title and item views point to.
    RuntimeAbiTextOwner texts;
    std::vector<OrvexRuntimeTextView> items;
};

// A record that holds owned members in place of an owner.
struct ExampleResult
{
    std::uint32_t size;
    std::uint32_t reserved;
    OrvexRuntimeOwnedString first;
    OrvexRuntimeOwnedString second;
    OrvexRuntimeOwnedBuffer bytes;
};

template <typename Record> bool IsCleared(const Record& record, std::uint32_t size)
{
    Record expected;
    // Zeroing the raw bytes also fixes the padding, so memcmp compares defined values.
    std::memset(static_cast<void*>(&expected), 0, sizeof(expected));
    expected.size = size;
    return std::memcmp(&record, &expected, sizeof(Record)) == 0;
}

void Fill(ExampleSnapshot& snapshot)
{
    auto owner = std::make_unique<OwnedExampleSnapshot>();
    snapshot.title = owner->texts.View(L"Title");
    for (int index = 0; index < 40; ++index)
    {
        owner->items.push_back(owner->texts.View(L"Item number " + std::to_wstring(index)));
    }
    // Taken only after the last push_back, since a growing vector moves its elements. The views
    // inside it must stay valid across all 41 calls to View.
    snapshot.items = owner->items.data();
    snapshot.count = static_cast<std::uint32_t>(owner->items.size());
    // Ownership passes to the record here; until then the unique_ptr frees everything if a step
    // throws.
    snapshot.owner = owner.release();
}

TEST(SnapshotDisposal, ViewsStayValidWhileTheOwnerLivesAndDisposeFreesEverything)
{
    ExampleSnapshot snapshot{};
    snapshot.size = sizeof(ExampleSnapshot);
    ASSERT_TRUE(IsEmptyRecordOfSize(&snapshot));
    Fill(snapshot);
    EXPECT_FALSE(IsEmptyRecordOfSize(&snapshot));
    EXPECT_EQ(std::u16string(snapshot.title.data, snapshot.title.length), u"Title");
    EXPECT_EQ(snapshot.title.size, 24u);
    EXPECT_EQ(std::u16string(snapshot.items[0].data, snapshot.items[0].length), u"Item number 0");
    EXPECT_EQ(std::u16string(snapshot.items[39].data, snapshot.items[39].length), u"Item number 39");
    // The temporary owner is gone after this line, which does no harm because an empty text yields
    // a null view.
    const OrvexRuntimeTextView empty = RuntimeAbiTextOwner().View(L"");
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.length, 0u);

    DisposeOwnedRecord<OwnedExampleSnapshot>(&snapshot);
    EXPECT_TRUE(IsCleared(snapshot, sizeof(ExampleSnapshot)));
    EXPECT_TRUE(IsEmptyRecordOfSize(&snapshot));
    DisposeOwnedRecord<OwnedExampleSnapshot>(&snapshot);
    EXPECT_TRUE(IsCleared(snapshot, sizeof(ExampleSnapshot)));
    // A bare nullptr carries no record type, so it is named explicitly.
    DisposeOwnedRecord<OwnedExampleSnapshot, ExampleSnapshot>(nullptr);
}

TEST(SnapshotDisposal, ADamagedSizeFieldIsRestoredAndRefusedBeforeFilling)
{
    ExampleSnapshot snapshot{};
    snapshot.size = 7;
    EXPECT_FALSE(IsEmptyRecordOfSize(&snapshot));
    EXPECT_FALSE(IsEmptyRecordOfSize<ExampleSnapshot>(nullptr));
    // Fill leaves the size at 7, so the correct size seen after disposal was written by the
    // disposal itself.
    Fill(snapshot);
    DisposeOwnedRecord<OwnedExampleSnapshot>(&snapshot);
    EXPECT_TRUE(IsCleared(snapshot, sizeof(ExampleSnapshot)));
    // The two descriptor records leave the size field zero.
    Fill(snapshot);
    // The second argument replaces the size that disposal writes by default.
    DisposeOwnedRecord<OwnedExampleSnapshot>(&snapshot, 0);
    EXPECT_TRUE(IsCleared(snapshot, 0));
}

TEST(SnapshotDisposal, OwnedMembersAreFreedEvenWhereOnlySomeWereSet)
{
    ExampleResult result{};
    result.size = 1;
    // This member owns nothing, and disposal must still go on to free the two behind it.
    result.first = EmptyOwnedString();
    result.second = MakeOwnedString(L"second");
    result.bytes = MakeOwnedBuffer(std::vector<std::uint8_t>{1, 2});
    DisposeRecordWithOwnedMembers(&result, sizeof(ExampleResult), &ExampleResult::first, &ExampleResult::second,
                                  &ExampleResult::bytes);
    EXPECT_TRUE(IsCleared(result, sizeof(ExampleResult)));
    DisposeRecordWithOwnedMembers(&result, sizeof(ExampleResult), &ExampleResult::first, &ExampleResult::second,
                                  &ExampleResult::bytes);
    EXPECT_TRUE(IsCleared(result, sizeof(ExampleResult)));
    DisposeRecordWithOwnedMembers<ExampleResult>(nullptr, 0, &ExampleResult::first);
}

} // namespace
