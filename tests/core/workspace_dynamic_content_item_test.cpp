/*
 * Exercises a workspace session's handling of the content items that dynamic media and text
 * sources hold: adding them singly or in batches, editing, activating, reordering and deleting
 * them. A test first prepares files on disk and records in snapshot_, then loads them, and from
 * then on works through session_ and compares State() with what it expects. The fixtures build on
 * one another, so sources are in place before items refer to them. Refused calls are checked by
 * error code and message key, and usually by Unchanged() as well. Activation and edits are also
 * followed into the settings of the owning source.
 */
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "tests/core/support/N_MissingFileFixture.h"
#include "tests/core/support/N_UnprivilegedFileAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailingRandomSource;
using Testing::FailsWith;
using Testing::Succeeds;
using Testing::UnprivilegedFileAccess;

namespace fs = std::filesystem;

// AddSource takes the type as the plain number that a source record stores, hence the casts.
constexpr std::uint32_t kDynamicMedia = static_cast<std::uint32_t>(SourceType::DynamicMedia);
constexpr std::uint32_t kDynamicText = static_cast<std::uint32_t>(SourceType::DynamicText);
constexpr std::uint32_t kVideo = static_cast<std::uint32_t>(SourceType::Video);

// Message key expected when a file's extension does not fit the requested kind; single adds and
// batches report the same one.
constexpr wchar_t kWrongType[] = L"native.a0ebcd1bfbfafab4";

// Gives the tests three sources. Media and text sources take content items, while src_video is
// there to be refused. Add and Batch leave their output in members, so an assertion sees the
// result of the latest call only.
class ContentItems : public Testing::MissingFileTest
{
protected:
    // Runs before the constructors of derived fixtures, which can therefore attach items to
    // src_media straight away.
    ContentItems()
    {
        AddSource(L"src_media", kDynamicMedia);
        AddSource(L"src_text", kDynamicText);
        AddSource(L"src_video", kVideo);
    }

    // The text is optional because only text items need it; file tests leave it out.
    CoreResult Add(const wchar_t* source, std::int32_t kind, const fs::path& path, std::wstring_view text = {})
    {
        return session_.AddDynamicContentItem(source, kind, path, text, added_);
    }
    // A null cancel pointer means the batch runs without a cancellation flag.
    CoreResult Batch(const wchar_t* source, std::int32_t kind, const std::vector<fs::path>& paths,
                     const std::atomic<bool>* cancel = nullptr)
    {
        return session_.AddDynamicContentItems(source, kind, paths, batch_, duplicates_, cancel);
    }

    // "kind:file name@order" of the source's items in list order.
    std::vector<std::string> Listed(const wchar_t* source) const
    {
        // Items are read back through the session rather than from snapshot_, so the list shows
        // what the session holds after the calls under test.
        std::vector<DynamicContentItemRecord> items;
        // EXPECT and not ASSERT, since a gtest ASSERT needs a function that returns void.
        EXPECT_TRUE(Succeeds(session_.ReadDynamicContentItems(source, items)));
        std::vector<std::string> shown;
        for (const DynamicContentItemRecord& item : items)
        {
            // The kind appears as its number: images show as 2 and videos as 3, so a photo at
            // order 5 reads "2:x.jpg@5".
            shown.push_back(std::to_string(item.content_kind) + ":" +
                            Paths::FromWideText(item.content_path).filename().string() + "@" +
                            std::to_string(item.display_order));
        }
        return shown;
    }

    // Finds one setting of a source in the current state. The source must exist. The pointer
    // refers into state_cache_ and is good only until the next call, which replaces that snapshot.
    const SettingValue* Setting(const wchar_t* source, std::wstring_view key) const
    {
        // The state is held in a member because a local copy would end with this function and
        // leave the returned pointer dangling.
        state_cache_ = State();
        for (const SourceSettingRecord& setting : Find(state_cache_.source_definitions, source)->settings)
        {
            if (setting.key == key)
            {
                return &setting.value;
            }
        }
        // Null tells an absent setting apart from one that is present with an empty text.
        return nullptr;
    }

    DynamicContentItemRecord added_;
    std::vector<DynamicContentItemRecord> batch_;
    // Starts at a number that no test expects, so a batch that failed to write its count would be
    // noticed.
    std::uint64_t duplicates_ = 99;
    // Mutable so that the const lookup in Setting can refresh it.
    mutable DomainSnapshot state_cache_;
};

// Blank text is refused, but accepted text keeps its outer spaces. Adding " a ", " a " and "b"
// leaves two items, because the repeated text returns the item that is already there.
TEST_F(ContentItems, TextItemsKeepTheirTextAndAreNotAddedTwice)
{
    LoadValid();
    EXPECT_TRUE(FailsWith(Add(L"src_text", kDynamicContentText, {}, L"  "), CoreErrorCode::InvalidArgument,
                          L"native.551023bcb1f28f2d"));
    ASSERT_TRUE(Succeeds(Add(L"src_text", kDynamicContentText, {}, L" a ")));
    // Copied because the next Add overwrites added_.
    const DynamicContentItemRecord first = added_;
    EXPECT_EQ(first.text_content, L" a ");
    EXPECT_EQ(first.content_path, L"");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first.id.rfind(L"dci", 0), 0u);
    EXPECT_FALSE(first.dynamic_content_created_utc.empty());
    // A new item has not been updated yet, so both times start out equal.
    EXPECT_EQ(first.dynamic_content_updated_utc, first.dynamic_content_created_utc);
    ASSERT_TRUE(Succeeds(Add(L"src_text", kDynamicContentText, {}, L" a ")));
    // Compares the whole record, so the repeated add must return the first item's id and times and
    // not a fresh record.
    EXPECT_EQ(added_, first);
    ASSERT_TRUE(Succeeds(Add(L"src_text", kDynamicContentText, {}, L"b")));
    // The repeated " a " used up no order number: the first item has 0 and "b" gets 1.
    EXPECT_EQ(added_.display_order, 1);
    EXPECT_EQ(State().dynamic_content_items.size(), 2u);
}

// Each row passes both a readable image and a text, so the refusal can only come from the source
// or the kind.
TEST_F(ContentItems, SourcesTakeOnlyTheirKindsOfContent)
{
    const fs::path image = MakeFile("photo.PNG");
    LoadValid();
    // A kind that the source does not take is an InvalidState. The combined image-or-video kind is
    // an InvalidArgument even for src_media, since a single add needs one definite kind.
    const struct
    {
        const wchar_t* source;
        std::int32_t kind;
        CoreErrorCode code;
        const wchar_t* message;
    } refused[] = {
        {L"src_media", kDynamicContentText, CoreErrorCode::InvalidState,
         L"native.c90a4a75bcd34946"},
        {L"src_text", kDynamicContentImage, CoreErrorCode::InvalidState,
         L"native.c90a4a75bcd34946"},
        {L"src_video", kDynamicContentImage, CoreErrorCode::InvalidState,
         L"native.c90a4a75bcd34946"},
        {L"src_gone", kDynamicContentImage, CoreErrorCode::NotFound, L"native.25a985a627da260e"},
        {L"", kDynamicContentImage, CoreErrorCode::InvalidArgument, L"native.e34e0162a251d9c4"},
        {L"src_media", kDynamicContentImageOrVideo, CoreErrorCode::InvalidArgument,
         L"native.3d1e9f4b2e634367"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(Add(c.source, c.kind, image, L"text"), c.code, c.message)) << c.kind;
        // No add has succeeded so far, so the output record must still be a default one after
        // every refusal.
        EXPECT_EQ(added_, DynamicContentItemRecord{});
    }
    EXPECT_TRUE(Unchanged());
}

// The extension must fit the kind and the path must lead to a real file. Letter case in the
// extension does not matter, as photo.PNG is accepted at the end.
TEST_F(ContentItems, FilesMustBeReadableAndOfTheirKind)
{
    // This file and clip.mp4 do exist, so their refusal comes from the extension and not from a
    // failed read.
    MakeFile("photo");
    MakeFile("clip.mp4");
    // The name has a fitting extension, so this case gets past the extension check and is refused
    // for being a folder.
    MakeFolder("folder.png");
    const fs::path image = MakeFile("photo.PNG");
    LoadValid();
    // Three kinds of refusal are told apart: a wrong extension is InvalidState, a path of blanks
    // counts as no path and is InvalidArgument, and an absent file or a folder is StorageFailed.
    const struct
    {
        fs::path path;
        CoreErrorCode code;
        const wchar_t* message;
    } refused[] = {
        {Root() / "photo", CoreErrorCode::InvalidState, kWrongType},
        {Root() / "clip.mp4", CoreErrorCode::InvalidState, kWrongType},
        {" \t", CoreErrorCode::InvalidArgument, L"native.dee559fdffa55584"},
        {Root() / "absent.png", CoreErrorCode::StorageFailed, L"native.63811762411ba4c1"},
        {Root() / "folder.png", CoreErrorCode::StorageFailed, L"native.63811762411ba4c1"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(Add(L"src_media", kDynamicContentImage, c.path), c.code, c.message)) << c.path;
    }
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Add(L"src_media", kDynamicContentImage, image)));
    EXPECT_EQ(added_.content_path, Wide(image));
}

// Different spellings of one path are stored alike, which also lets the session recognise a file
// it already has.
TEST_F(ContentItems, PathsAreStoredAbsoluteAndNormal)
{
    MakeFile("a/c.png");
    // With a/b on disk, the spelling a/b/../c.png resolves as written too.
    MakeFolder("a/b");
    LoadValid();
    ASSERT_TRUE(Succeeds(Add(L"src_media", kDynamicContentImage, Root() / "a/b/../c.png")));
    EXPECT_EQ(added_.content_path, Wide(Root() / "a/c.png"));
    // The current directory belongs to the whole process. It is put back before any assertion,
    // because a failing ASSERT returns at once and would leave later tests in the wrong folder.
    const fs::path previous = fs::current_path();
    fs::current_path(Root() / "a");
    // The outer spaces are trimmed, then ./b/../c.png is taken from Root()/a and becomes a/c.png.
    const CoreResult relative = Add(L"src_media", kDynamicContentImage, " ./b/../c.png ");
    fs::current_path(previous);
    ASSERT_TRUE(Succeeds(relative));
    EXPECT_EQ(added_.content_path, Wide(Root() / "a/c.png"));
    // The second add came to the same stored path, so it returned the existing item and added
    // none.
    EXPECT_EQ(State().dynamic_content_items.size(), 1u);
}

// New item ids depend on the session's random source. When it fails, the add ends with
// InternalError before anything is stored.
TEST_F(ContentItems, AnItemWithoutAnIdIsNotAdded)
{
    LoadValid();
    FailingRandomSource random;
    session_.UseDomainIdRandomSource(random);
    EXPECT_TRUE(FailsWith(Add(L"src_text", kDynamicContentText, {}, L"x"), CoreErrorCode::InternalError,
                          L"native.afeadd9e6702e447"));
    EXPECT_TRUE(Unchanged());
}

// Adds nothing to its base; the separate type gives the batch tests a suite name of their own.
class ContentBatch : public ContentItems
{
};

// New items are numbered after the highest order in use, not after the item count: one item at 4
// is followed by 5 and 6, where a count would give 1 and 2.
TEST_F(ContentBatch, ImagesAndVideosFollowTheHighestOrder)
{
    AddContentItem(L"dci_old", L"src_media", kDynamicContentImage, MakeFile("old.png"), 4);
    const fs::path image = MakeFile("x.jpg");
    const fs::path video = MakeFile("y.mov");
    LoadValid();
    // The combined kind is settled file by file, so x.jpg is stored as an image and y.mov as a
    // video.
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImageOrVideo, {image, video})));
    EXPECT_EQ(duplicates_, 0u);
    ASSERT_EQ(batch_.size(), 2u);
    // Items of one batch share a single creation time.
    EXPECT_EQ(batch_[0].dynamic_content_created_utc, batch_[1].dynamic_content_created_utc);
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::string>{"2:old.png@4", "2:x.jpg@5", "3:y.mov@6"}));
    // The records are appended in the order of the given paths, so the last one of the batch is
    // the last one in the state.
    EXPECT_EQ(State().dynamic_content_items.back(), batch_[1]);
}

// Files are compared by identity as well as by spelling. Of the five paths, linked matches
// kept.png, fresh is new, sub/../fresh.png repeats it, kept is already held and the last fresh
// repeats again: one item added, four duplicates.
TEST_F(ContentBatch, FilesTheSourceOrTheBatchHasAreSkippedAndCounted)
{
    const fs::path kept = MakeFile("kept.png");
    AddContentItem(L"dci_kept", L"src_media", kDynamicContentImage, kept);
    const fs::path linked = Root() / "linked.png";
    // A hard link is a second name for the same file, so comparing path texts alone would take
    // linked.png for a new one.
    fs::create_hard_link(kept, linked);
    MakeFolder("sub");
    const fs::path fresh = MakeFile("fresh.png");
    LoadValid();
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImage,
                               {linked, fresh, Root() / "sub/../fresh.png", kept, fresh})));
    EXPECT_EQ(duplicates_, 4u);
    ASSERT_EQ(batch_.size(), 1u);
    EXPECT_EQ(batch_[0].content_path, Wide(fresh));

    // A batch made only of duplicates adds nothing and succeeds.
    const DomainSnapshot before = State();
    // fresh.png now belongs to the source through the first batch, and linked.png still matches
    // kept.png, which makes two duplicates.
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImage, {linked, fresh})));
    EXPECT_EQ(duplicates_, 2u);
    // The output list still held the item of the previous batch, so the call has to clear it.
    EXPECT_TRUE(batch_.empty());
    EXPECT_EQ(State(), before);
}

TEST_F(ContentBatch, OnlyItemsOfTheRequestedKindCountAsDuplicates)
{
    // A file the source holds as a video is no duplicate of an image batch; an
    // image-or-video batch compares with every item of the source.
    const fs::path file = MakeFile("both.png");
    // The record goes straight into the snapshot, which lets a .png stand as a video although the
    // extension check would not accept that pairing.
    AddContentItem(L"dci_video", L"src_media", kDynamicContentVideo, file);
    LoadValid();
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImageOrVideo, {file})));
    EXPECT_EQ(duplicates_, 1u);
    EXPECT_TRUE(batch_.empty());
    // Runs after the combined batch, because the image item stored here would count as a duplicate
    // there and hide what is being tested.
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImage, {file})));
    EXPECT_EQ(duplicates_, 0u);
    EXPECT_EQ(batch_.size(), 1u);
}

// A batch holds 1 to 4096 paths, counted before duplicates are dropped: 4097 copies of one image
// are refused, while 4096 copies are accepted.
TEST_F(ContentBatch, TheBatchSizeAndKindAreBounded)
{
    const fs::path image = MakeFile("one.png");
    LoadValid();
    EXPECT_TRUE(FailsWith(Batch(L"src_media", kDynamicContentImage, std::vector<fs::path>(4097, image)),
                          CoreErrorCode::InvalidArgument, L"native.876f93f3c666a3f0"));
    EXPECT_TRUE(FailsWith(Batch(L"src_media", kDynamicContentImage, {}), CoreErrorCode::InvalidArgument,
                          L"native.876f93f3c666a3f0"));
    // A batch takes only image, video or the combination of both; text and unknown numbers are
    // refused with a key different from the one a single add uses.
    for (const std::int32_t kind : {kDynamicContentText, 0, 5})
    {
        EXPECT_TRUE(FailsWith(Batch(L"src_media", kind, {image}), CoreErrorCode::InvalidArgument,
                              L"native.f936b2f81cac0a09"))
            << kind;
    }
    // The kind is a valid one for a batch here, so the refusal comes from the source, which takes
    // only text.
    EXPECT_TRUE(FailsWith(Batch(L"src_text", kDynamicContentImage, {image}), CoreErrorCode::InvalidState,
                          L"native.c90a4a75bcd34946"));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImage, std::vector<fs::path>(4096, image))));
    EXPECT_EQ(batch_.size(), 1u);
    // The first copy is added and the other 4095 count as duplicates.
    EXPECT_EQ(duplicates_, 4095u);
}

// A batch is all or nothing. Both batches start with a good file, so a file that has passed must
// still be left out when a later one is refused.
TEST_F(ContentBatch, OneRefusedFileEndsTheWholeBatch)
{
    const fs::path good = MakeFile("good.png");
    const fs::path notes = MakeFile("notes.txt");
    const fs::path closed = MakeFolder("closed");
    const fs::path hidden = MakeFile("closed/hidden.png");
    LoadValid();
    // A file that is no media file is taken for a video by an image-or-video batch.
    EXPECT_TRUE(FailsWith(Batch(L"src_media", kDynamicContentImageOrVideo, {good, notes}), CoreErrorCode::InvalidState,
                          kWrongType));
    EXPECT_TRUE(batch_.empty());
    // Leaves the folder open to its owner alone, so that another user cannot reach hidden.png
    // inside it.
    fs::permissions(closed, fs::perms::owner_all);
    {
        // Permission bits do not hold back a process running as root, so access is narrowed for
        // this call. The object ends with the block, before the remaining checks.
        const UnprivilegedFileAccess unprivileged;
        EXPECT_TRUE(FailsWith(Batch(L"src_media", kDynamicContentImage, {good, hidden}), CoreErrorCode::StorageFailed,
                              L"native.63811762411ba4c1"));
    }
    EXPECT_TRUE(batch_.empty());
    EXPECT_TRUE(Unchanged());
}

// The flag is set before the call, so the batch stops without storing the file. Cancelling is
// reported as success with an empty list, which means success alone does not tell a caller that
// files were added.
TEST_F(ContentBatch, ACancelledBatchAddsNothing)
{
    const fs::path image = MakeFile("one.png");
    LoadValid();
    const std::atomic<bool> cancelled{true};
    ASSERT_TRUE(Succeeds(Batch(L"src_media", kDynamicContentImage, {image}, &cancelled)));
    EXPECT_TRUE(batch_.empty());
    EXPECT_TRUE(Unchanged());
}

// Two files need an id each, and the random source is limited to 1. The item prepared before it
// ran out must not stay behind.
TEST_F(ContentBatch, WithoutAnIdNothingIsAdded)
{
    const fs::path first = MakeFile("first.png");
    const fs::path second = MakeFile("second.png");
    LoadValid();
    Testing::RandomThatRunsOut random(1);
    session_.UseDomainIdRandomSource(random);
    EXPECT_TRUE(FailsWith(Batch(L"src_media", kDynamicContentImage, {first, second}), CoreErrorCode::InternalError,
                          L"native.WorkspaceSession.c16f63a11f9d"));
    EXPECT_TRUE(batch_.empty());
    EXPECT_TRUE(Unchanged());
}

// Gives src_media a video and two images at orders 0 to 2. Tests activate an item themselves and
// then look at the source's settings, which have to follow the active item.
class ActiveContent : public ContentItems
{
protected:
    ActiveContent()
    {
        AddContentItem(L"dci_video", L"src_media", kDynamicContentVideo, MakeFile("clip.mp4"), 0);
        AddContentItem(L"dci_image", L"src_media", kDynamicContentImage, MakeFile("still.png"), 1);
        AddContentItem(L"dci_other", L"src_media", kDynamicContentImage, MakeFile("other.png"), 2);
    }

    // The marker text keeps an absent setting apart from an empty one, a difference that matters
    // once deactivation has written an empty filePath.
    std::wstring Text(std::wstring_view key) const
    {
        const SettingValue* value = Setting(L"src_media", key);
        return value == nullptr ? L"<none>" : value->textValue;
    }
    // An absent setting never matches, not even when false or zero is expected.
    bool Holds(std::wstring_view key, const SettingValue& expected) const
    {
        const SettingValue* value = Setting(L"src_media", key);
        return value != nullptr && value->Equals(expected);
    }
    // Joins the ids of active items from all sources without a separator. A result equal to one id
    // therefore proves that exactly that item is active, and an empty result that none is.
    std::wstring ActiveIds() const
    {
        std::wstring ids;
        for (const DynamicContentItemRecord& item : State().dynamic_content_items)
        {
            if (item.is_active_for_source)
            {
                ids += item.id;
            }
        }
        return ids;
    }
};

// Covers the way from an item's marks to its source: marks are kept in nanoseconds and written to
// the settings as seconds, so 5 becomes 5e-9.
TEST_F(ActiveContent, AVideoWithMarksWritesItsSecondsAndADeleteWritesNone)
{
    LoadValid();
    // The item is activated while it has no marks, so the marks found in the settings below must
    // have been written by the range update.
    ASSERT_TRUE(Succeeds(session_.SetDynamicContentItemActive(L"src_media", L"dci_video")));
    DynamicContentItemRecord item;
    ASSERT_TRUE(Succeeds(session_.UpdateDynamicVideoContentRange(L"dci_video", 0, 5, item)));
    EXPECT_EQ(item.video_out_point_nanoseconds, 5);
    EXPECT_EQ(Text(L"mediaKind"), L"Video");
    EXPECT_EQ(Text(L"filePath"), Wide(Root() / "clip.mp4"));
    EXPECT_TRUE(Holds(L"isPlayOnlyMarkedArea", SettingValue::Boolean(true)));
    EXPECT_TRUE(Holds(L"markInSeconds", SettingValue::Double(0.0)));
    EXPECT_TRUE(Holds(L"markOutSeconds", SettingValue::Double(5e-9)));
    // Deleting the active item resets the source to "None" and activates none of the remaining
    // items.
    ASSERT_TRUE(Succeeds(session_.DeleteDynamicContentItem(L"dci_video")));
    EXPECT_EQ(Text(L"mediaKind"), L"None");
    EXPECT_EQ(Text(L"filePath"), L"");
    EXPECT_TRUE(Holds(L"isPlayOnlyMarkedArea", SettingValue::Boolean(false)));
    EXPECT_EQ(ActiveIds(), L"");
    // The remaining items close the gap: orders 1 and 2 become 0 and 1.
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::string>{"2:still.png@0", "2:other.png@1"}));
    EXPECT_TRUE(Testing::Valid(State()));
}

// A range is valid when in is not negative and out is greater than in. The pair 0,0 is also
// accepted although out is not greater, whereas 5,5 and 5,0 are refused.
TEST_F(ActiveContent, VideoRangesNeedInBeforeOut)
{
    LoadValid();
    const struct
    {
        std::int64_t in;
        std::int64_t out;
        bool accepted;
    } cases[] = {{0, 0, true}, {5, 0, false}, {5, 5, false}, {0, 5, true}, {-1, 5, false},
                 {0, -5, false}, {6, 5, false}, {4, 5, true}};
    for (const auto& c : cases)
    {
        DynamicContentItemRecord item;
        // The leftover id shows whether a refused call really resets the output record.
        item.id = L"stale";
        const CoreResult result = session_.UpdateDynamicVideoContentRange(L"dci_video", c.in, c.out, item);
        if (c.accepted)
        {
            ASSERT_TRUE(Succeeds(result)) << c.in << "," << c.out;
            EXPECT_EQ(item.video_in_point_nanoseconds, c.in);
        }
        else
        {
            EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.da85c0dde1e8"))
                << c.in << "," << c.out;
            EXPECT_EQ(item, DynamicContentItemRecord{});
        }
    }
    DynamicContentItemRecord item;
    // The range 0,5 was accepted above, so these two refusals come from the item: one is an image
    // and the other does not exist.
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicVideoContentRange(L"dci_image", 0, 5, item),
                          CoreErrorCode::InvalidState, L"native.WorkspaceSession.b84e47900c79"));
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicVideoContentRange(L"dci_gone", 0, 5, item), CoreErrorCode::NotFound,
                          L"native.WorkspaceSession.f2cbffae88d9"));
    // An inactive item leaves the source's settings alone.
    EXPECT_EQ(Setting(L"src_media", L"mediaKind"), nullptr);
}

// Only images can be given a new file. A video is refused even when its kind stays the same, and
// an image cannot be turned into a video.
TEST_F(ActiveContent, UpdatesReplaceImagesButNeverVideosOrKinds)
{
    const fs::path replacement = MakeFile("new.png");
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.SetDynamicContentItemActive(L"src_media", L"dci_image")));
    DynamicContentItemRecord item;
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicContentItem(L"dci_video", kDynamicContentVideo, replacement, {}, item),
                          CoreErrorCode::InvalidState, L"native.b76e0d02069c22c7"));
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicContentItem(L"dci_image", kDynamicContentVideo, replacement, {}, item),
                          CoreErrorCode::InvalidState, L"native.fed1c9084169fa59"));
    // other.png already belongs to dci_other, and a source holds a file only once per kind.
    EXPECT_TRUE(FailsWith(
        session_.UpdateDynamicContentItem(L"dci_image", kDynamicContentImage, Root() / "other.png", {}, item),
        CoreErrorCode::InvalidState, L"native.6fa03e1b89a0ad63"));
    EXPECT_TRUE(FailsWith(session_.UpdateDynamicContentItem(L"dci_gone", kDynamicContentImage, replacement, {}, item),
                          CoreErrorCode::NotFound, L"native.c9f7ddf0ef53c93d"));
    // The item's present file is accepted, so an item does not count as a duplicate of itself.
    ASSERT_TRUE(
        Succeeds(session_.UpdateDynamicContentItem(L"dci_image", kDynamicContentImage, Root() / "still.png", {}, item)));
    ASSERT_TRUE(Succeeds(session_.UpdateDynamicContentItem(L"dci_image", kDynamicContentImage, replacement, {}, item)));
    EXPECT_EQ(item.content_path, Wide(replacement));
    // The active item's new file reaches the source.
    EXPECT_EQ(Text(L"imageFilePath"), Wide(replacement));
    EXPECT_EQ(Text(L"mediaKind"), L"Image");
}

// Activating an item turns off the one that was active before, and an empty id turns off whichever
// is active.
TEST_F(ActiveContent, ActivationKeepsOneActiveItemAndStampsOnlyChanges)
{
    // An old fixed time makes any needless stamp visible. dci_other is inactive throughout, so its
    // time must stay as it is.
    Find(snapshot_.dynamic_content_items, L"dci_other")->dynamic_content_updated_utc = L"2020-01-01T00:00:00Z";
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.SetDynamicContentItemActive(L"src_media", L"dci_image")));
    ASSERT_TRUE(Succeeds(session_.SetDynamicContentItemActive(L"src_media", L"dci_video")));
    EXPECT_EQ(ActiveIds(), L"dci_video");
    ASSERT_TRUE(Succeeds(session_.SetDynamicContentItemActive(L"src_media", L"")));
    EXPECT_EQ(ActiveIds(), L"");
    EXPECT_EQ(Text(L"mediaKind"), L"None");
    EXPECT_EQ(Find(State().dynamic_content_items, L"dci_other")->dynamic_content_updated_utc, L"2020-01-01T00:00:00Z");
    // The item exists but belongs to src_media, so it counts as not found for src_text.
    EXPECT_TRUE(FailsWith(session_.SetDynamicContentItemActive(L"src_text", L"dci_video"), CoreErrorCode::NotFound,
                          L"native.WorkspaceSession.c7d0b2a25f15"));
    // Even a request to clear the active item is refused when the source is not of a dynamic type.
    EXPECT_TRUE(FailsWith(session_.SetDynamicContentItemActive(L"src_video", L""), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.706ab174a963"));
    EXPECT_TRUE(FailsWith(session_.SetDynamicContentItemActive(L"src_gone", L""), CoreErrorCode::NotFound,
                          L"native.WorkspaceSession.1f94236750a0"));
}

// Activating an item can switch scene items of the same source group. The behavior number decides:
// 1 enables the source's own item and disables its peer's, 2 enables its own and leaves the
// peer's, 0 changes neither.
TEST_F(ActiveContent, ActivationShowsAndHidesTheSourceGroupsMembers)
{
    const auto inGroup = [](SourceDefinitionRecord& source, const wchar_t* group) {
        SetSourceSettingText(source.settings, L"group", group);
    };
    // The group is matched without regard to outer spaces or letter case: " News " and "news" both
    // belong to the group named "News".
    inGroup(*Find(snapshot_.source_definitions, L"src_media"), L" News ");
    inGroup(AddSource(L"src_peer", kDynamicText), L"news");
    inGroup(AddSource(L"src_stranger", kDynamicText), L"Sport");
    DynamicSourceGroupRecord news;
    news.id = L"dsg_news";
    news.collection_id = L"col_main";
    news.name = L"News";
    news.display_order = 1;
    snapshot_.dynamic_source_groups.push_back(news);
    // The starting states are opposite to what a switch would set: the source's own item is off
    // and its peer's is on. The item in scn_two belongs to the same peer and must stay on in every
    // case.
    AddItem(L"itm_media", L"src_media", L"scn_main", 0).is_enabled = false;
    AddItem(L"itm_peer", L"src_peer", L"scn_main", 1).is_enabled = true;
    AddItem(L"itm_stranger", L"src_stranger", L"scn_main", 2).is_enabled = false;
    AddScene(L"scn_two", L"Two", 1);
    AddItem(L"itm_peer_two", L"src_peer", L"scn_two").is_enabled = true;

    struct Case
    {
        std::int32_t behavior;
        bool media, peer, stranger, peerElsewhere;
    };
    for (const Case& c : {Case{1, true, false, false, true}, Case{2, true, true, false, true},
                          Case{0, false, true, false, true}})
    {
        snapshot_.dynamic_source_groups.back().behavior = c.behavior;
        // Loads the prepared snapshot again, so each behavior starts from the same enabled flags
        // and not from the previous result.
        LoadValid();
        ASSERT_TRUE(Succeeds(session_.SetDynamicContentItemActive(L"src_media", L"dci_image")));
        const DomainSnapshot after = State();
        EXPECT_EQ(Find(after.scene_items, L"itm_media")->is_enabled, c.media) << c.behavior;
        EXPECT_EQ(Find(after.scene_items, L"itm_peer")->is_enabled, c.peer) << c.behavior;
        EXPECT_EQ(Find(after.scene_items, L"itm_stranger")->is_enabled, c.stranger) << c.behavior;
        EXPECT_EQ(Find(after.scene_items, L"itm_peer_two")->is_enabled, c.peerElsewhere) << c.behavior;
    }
}

// The list of ids is checked as a whole before anything is deleted. A successful deletion also
// removes the template states and field values that refer to the item.
TEST_F(ActiveContent, DeletionChecksTheWholeListFirst)
{
    DynamicMediaTemplateContentStateRecord state;
    state.content_item_id = L"dci_image";
    snapshot_.dynamic_media_template_content_states.push_back(state);
    DynamicMediaTemplateFieldValueRecord value;
    value.content_item_id = L"dci_image";
    snapshot_.dynamic_media_template_field_values.push_back(value);
    Load();
    // Most rows begin with an existing id, so deleting while checking would show up in
    // Unchanged(). The list of 10001 also repeats its id, yet the size key is expected, so the
    // size is checked first.
    const struct
    {
        std::vector<std::wstring> ids;
        CoreErrorCode code;
        const wchar_t* message;
    } refused[] = {
        {{}, CoreErrorCode::InvalidArgument, L"native.f0767b8a675de122"},
        {std::vector<std::wstring>(10001, L"dci_image"), CoreErrorCode::InvalidArgument,
         L"native.f0767b8a675de122"},
        {{L"dci_image", L"dci_image"}, CoreErrorCode::InvalidArgument, L"native.269971e3e734eaad"},
        {{L"dci_image", L""}, CoreErrorCode::InvalidArgument, L"native.269971e3e734eaad"},
        {{L"dci_image", L"dci_gone"}, CoreErrorCode::NotFound,
         L"native.b5261a9989559a2c"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(session_.DeleteDynamicContentItems(c.ids), c.code, c.message)) << c.ids.size();
    }
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.DeleteDynamicContentItems({L"dci_image"})));
    const DomainSnapshot after = State();
    EXPECT_TRUE(after.dynamic_media_template_content_states.empty());
    EXPECT_TRUE(after.dynamic_media_template_field_values.empty());
}

// Follows clip, still, other through the moves: before clip gives other, clip, still; after still
// gives clip, still, other. Orders are renumbered from 0 each time.
TEST_F(ActiveContent, ReorderedItemsKeepTheirOrderThroughADeletion)
{
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.ReorderDynamicContentItem(L"src_media", L"dci_other", L"dci_video",
                                                            kScenePanelDropBefore)));
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::string>{"2:other.png@0", "3:clip.mp4@1", "2:still.png@2"}));
    ASSERT_TRUE(Succeeds(session_.ReorderDynamicContentItem(L"src_media", L"dci_other", L"dci_image",
                                                            kScenePanelDropAfter)));
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::string>{"3:clip.mp4@0", "2:still.png@1", "2:other.png@2"}));
    ASSERT_TRUE(Succeeds(session_.ReorderDynamicContentItem(L"src_media", L"dci_other", L"dci_video",
                                                            kScenePanelDropBefore)));
    ASSERT_TRUE(Succeeds(session_.DeleteDynamicContentItem(L"dci_video")));
    // The deletion renumbers by the current order, so other.png stays ahead of still.png although
    // it was created after it.
    EXPECT_EQ(Listed(L"src_media"), (std::vector<std::string>{"2:other.png@0", "2:still.png@1"}));
}

// An empty id or a placement outside 1 and 2 is an InvalidArgument. src_video fails by its type,
// while src_text has a suitable type but does not hold the items.
TEST_F(ActiveContent, ReorderRefusesBadRequestsAndIgnoresAMoveOntoItself)
{
    LoadValid();
    const struct
    {
        const wchar_t* source;
        const wchar_t* item;
        const wchar_t* target;
        ScenePanelDropPlacement placement;
        CoreErrorCode code;
        const wchar_t* message;
    } refused[] = {
        {L"src_media", L"", L"dci_image", 1, CoreErrorCode::InvalidArgument, L"native.12cb3da11ad176f9"},
        {L"src_media", L"dci_video", L"", 1, CoreErrorCode::InvalidArgument, L"native.12cb3da11ad176f9"},
        {L"src_media", L"dci_video", L"dci_image", 0, CoreErrorCode::InvalidArgument,
         L"native.5b5c991fd6532963"},
        {L"src_media", L"dci_video", L"dci_image", 3, CoreErrorCode::InvalidArgument,
         L"native.5b5c991fd6532963"},
        {L"src_gone", L"dci_video", L"dci_image", 1, CoreErrorCode::NotFound, L"native.WorkspaceSession.44878c645458"},
        {L"src_video", L"dci_video", L"dci_image", 1, CoreErrorCode::InvalidState, L"native.WorkspaceSession.df79b9a5bb2a"},
        {L"src_text", L"dci_video", L"dci_image", 1, CoreErrorCode::NotFound, L"native.WorkspaceSession.a2d63139c4ac"},
    };
    for (const auto& c : refused)
    {
        EXPECT_TRUE(FailsWith(session_.ReorderDynamicContentItem(c.source, c.item, c.target, c.placement), c.code,
                              c.message))
            << c.placement;
    }
    // The placement is valid, but the item is its own target, so the call succeeds and changes
    // nothing.
    ASSERT_TRUE(Succeeds(session_.ReorderDynamicContentItem(L"src_media", L"dci_image", L"dci_image", 2)));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
