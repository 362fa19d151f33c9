// The image annotation exports as a host calls them: record checks before the
// session, clipboard pixels released exactly once, queued operations taken once, and
// layer and effect lists that own copies of everything they show.

#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/image_annotation.h"

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ExportListChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools_abi/tools_abi_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexToolsAbiTest;

namespace fs = std::filesystem;

// The text expected when a record is refused for its size, its flags or a null pointer. A text
// that is not Unicode gives it too, but with the Failed status, so the message alone does not tell
// which check refused a call.
constexpr char16_t kGeneric[] = u"Tool operation could not be completed.";

// Counts releases, and its address doubles as the owner token in the pixel records. It is atomic
// because the release can run on a worker thread while the test thread polls the count.
std::atomic<int> releases{0};
// Comparing the owner with the counter's address shows that the export hands the token back
// unchanged, whichever thread makes the call.
void CountRelease(void* owner)
{
    EXPECT_EQ(owner, &releases);
    releases.fetch_add(1);
}

class ImageAnnotationExportsTest : public ToolsSessionTest
{
protected:
    void SetUp() override
    {
        // The counter is global and outlives each fixture object, so a count left by an earlier
        // test would otherwise carry into this one.
        releases = 0;
        ToolsSessionTest::SetUp();
    }

    // Fills a record that is complete in its ownership fields but checks nothing, so a test can
    // pass a stride, size and length that contradict each other. The record only points at the
    // data: the caller must keep the buffer alive until CountRelease has run.
    OrvexToolsImageAnnotationPixelsArgs Pixels(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                               const void* data, std::uint64_t length)
    {
        auto args = Sized<OrvexToolsImageAnnotationPixelsArgs>();
        args.width = width;
        args.height = height;
        args.stride = stride;
        args.pixels = data;
        args.byte_length = length;
        args.owner = &releases;
        args.release = &CountRelease;
        return args;
    }

    // Polls until the operation is over; the descriptor then holds its document.
    Outcome Await(std::uint64_t operation, OrvexToolsMediaDocumentDescriptor& document)
    {
        // The deadline turns an operation that never finishes into a test failure after a minute,
        // instead of a run that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // An operation reports 0 or 1 here, so starting from 7 proves that each poll really
            // wrote the flag. It is set again on every round, as a value left by the round before
            // would hide a missing write.
            std::uint32_t completed = 7;
            Outcome outcome =
                Take(orvex_tools_image_annotation_take_operation(tools, operation, &completed, &document));
            EXPECT_NE(completed, 7u);
            // An error status ends the wait as well as completion does. A failed operation is
            // reported through the status, so waiting for the flag alone could poll until the
            // deadline.
            if (completed == 1 || outcome.code != OrvexToolsStatusOk)
            {
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "operation " << operation << " did not complete";
        return {};
    }

    // A document opened from a 64 x 32 picture of one colour.
    std::u16string OpenDocument()
    {
        // The picture has 64 * 32 = 2048 pixels of 4 bytes, so a row takes 64 * 4 = 256 bytes,
        // which is the stride passed below, and the whole buffer 8192 bytes.
        pixels.assign(64 * 32, 0xFF204080u);
        auto args = Pixels(64, 32, 256, pixels.data(), pixels.size() * 4);
        std::uint64_t operation = 0;
        EXPECT_EQ(Take(orvex_tools_image_annotation_open_pixels(tools, &args, &operation)).code, OrvexToolsStatusOk);
        EXPECT_NE(operation, 0u);
        auto document = Sized<OrvexToolsMediaDocumentDescriptor>();
        EXPECT_EQ(Await(operation, document).code, OrvexToolsStatusOk);
        // The id is copied into a string of its own before the descriptor is disposed, because the
        // descriptor's text must not be read after that.
        const std::u16string id = Text(document.documentId);
        orvex_tools_media_document_descriptor_dispose(&document);
        return id;
    }

    // The buffer is a member and not a local of OpenDocument, because the worker may release the
    // pixels shortly after Await has returned. A local would already be destroyed by then.
    std::vector<std::uint32_t> pixels;
};

// One row of the record check table: an export wrapped so that it can be called with any handle
// and any shape of its record, and the message it gives for a kind out of range.
struct RecordCase
{
    const char* name;
    // Calls the export with the handle given, its record of the wrong size, with
    // non-zero flags, or whole as the test built it.
    std::function<OrvexToolsStatus(OrvexToolsHandle, int)> call;
    std::u16string kindMessage; // empty: the export makes no kind check of its own
};

// Says how RecordCall spoils the record before the call. The enum is unscoped so that its values
// convert to the int that the wrapped call takes and that the assertions print.
enum Shape
{
    WrongSize = 0,
    Flagged = 1,
    WrongKind = 2,
    Null = 3,
};

// Builds each shape of a record; `bad` puts a kind outside its range.
template <typename Record, typename Export>
std::function<OrvexToolsStatus(OrvexToolsHandle, int)> RecordCall(Export exported, std::function<void(Record&)> bad)
{
    // The lambda captures the export and the callback by value, because it is stored in the table
    // and runs long after RecordCall has returned. Each call builds a new record, so one shape's
    // damage never reaches the next.
    return [=](OrvexToolsHandle handle, int shape)
    {
        auto record = Sized<Record>();
        switch (shape)
        {
        case Null:
            return exported(handle, static_cast<const Record*>(nullptr));
        case WrongSize:
            record.size -= 1;
            break;
        case Flagged:
            // Not every record has a flags member, and naming one that is absent would not
            // compile. Such a record is made one byte too large instead, so together with
            // WrongSize it is tested on both sides of its true size.
            if constexpr (requires { record.flags; })
            {
                record.flags = 1;
            }
            else
            {
                record.size += 1;
            }
            break;
        default:
            // Rows without a kind check pass an empty callback, and calling that would throw
            // std::bad_function_call. The test therefore asks for WrongKind only when the row has
            // a kind message, so a new row must fill in both or neither.
            bad(record);
        }
        return exported(handle, &record);
    };
}

TEST_F(ImageAnnotationExportsTest, RecordsOfTheWrongSizeOrWithFlagsAreRefusedBeforeTheSession)
{
    // An empty callback goes with an empty message in each row. The pointer export has two rows
    // because its kind is tested on both sides of its range, at 0 and at 5.
    const std::vector<RecordCase> cases = {
        {"visibility",
         RecordCall<OrvexToolsImageAnnotationLayerVisibilityArgs>(&orvex_tools_image_annotation_set_layer_visibility,
                                                                  {}),
         u""},
        {"opacity",
         RecordCall<OrvexToolsImageAnnotationLayerOpacityArgs>(&orvex_tools_image_annotation_set_layer_opacity, {}),
         u""},
        {"layer move", RecordCall<OrvexToolsImageAnnotationLayerMoveArgs>(&orvex_tools_image_annotation_move_layer, {}),
         u""},
        {"add effect",
         RecordCall<OrvexToolsImageAnnotationEffectAddArgs>(&orvex_tools_image_annotation_add_effect,
                                                            [](auto& r) { r.effect_kind = 13; }),
         u"Image editor effect kind is invalid."},
        {"effect enabled",
         RecordCall<OrvexToolsImageAnnotationEffectEnabledArgs>(&orvex_tools_image_annotation_set_effect_enabled, {}),
         u""},
        {"effect move",
         RecordCall<OrvexToolsImageAnnotationEffectMoveArgs>(&orvex_tools_image_annotation_move_effect,
                                                             [](auto& r) { r.move_kind = 7; }),
         u"Image editor effect move kind is invalid."},
        {"property",
         RecordCall<OrvexToolsImageAnnotationEffectPropertyUpdateArgs>(
             &orvex_tools_image_annotation_update_effect_property,
             [](auto& r)
             {
                 // Kind 1 is a valid property kind, so the refusal must come from interactive,
                 // where 2 is neither off nor on. A wrong property kind would not serve here, as
                 // that is refused only after the handle is resolved.
                 r.property_kind = 1;
                 r.interactive = 2;
             }),
         u"The effect setting could not be changed."},
        {"crop", RecordCall<OrvexToolsImageAnnotationCropUpdateArgs>(&orvex_tools_image_annotation_update_crop, {}),
         u""},
        {"attach surface",
         RecordCall<OrvexToolsImageAnnotationEditorSurfaceArgs>(&orvex_tools_image_annotation_editor_attach_surface,
                                                                {}),
         u""},
        {"resize surface",
         RecordCall<OrvexToolsImageAnnotationEditorResizeArgs>(&orvex_tools_image_annotation_editor_resize_surface, {}),
         u""},
        {"detach surface",
         RecordCall<OrvexToolsImageAnnotationEditorDetachArgs>(&orvex_tools_image_annotation_editor_detach_surface, {}),
         u""},
        {"tool",
         RecordCall<OrvexToolsImageAnnotationEditorToolArgs>(&orvex_tools_image_annotation_editor_set_tool,
                                                             [](auto& r) { r.tool_kind = 5; }),
         u"Image editor tool kind is invalid."},
        {"pointer 0",
         RecordCall<OrvexToolsImageAnnotationEditorPointerArgs>(&orvex_tools_image_annotation_editor_pointer,
                                                                [](auto& r) { r.event_kind = 0; }),
         u"Image editor pointer kind is invalid."},
        {"pointer 5",
         RecordCall<OrvexToolsImageAnnotationEditorPointerArgs>(&orvex_tools_image_annotation_editor_pointer,
                                                                [](auto& r) { r.event_kind = 5; }),
         u"Image editor pointer kind is invalid."},
    };
    for (const RecordCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The handle is stale on purpose. If an export resolved it first, the status would be
        // StaleHandle, so InvalidArgument proves that the record is checked before the session is
        // looked up.
        for (const int shape : {WrongSize, Flagged, Null})
        {
            const Outcome outcome = Take(c.call(stale, shape));
            EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument) << shape;
            EXPECT_EQ(outcome.message, kGeneric) << shape;
        }
        if (!c.kindMessage.empty())
        {
            // The record has its right size here, so the refusal comes from the kind value, and it
            // still comes before the stale handle is noticed.
            const Outcome outcome = Take(c.call(stale, WrongKind));
            EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument);
            EXPECT_EQ(outcome.message, c.kindMessage);
        }
    }
}

TEST_F(ImageAnnotationExportsTest, AddResolvesTheHandleBeforeItLooksAtItsRecord)
{
    auto args = Sized<OrvexToolsImageAnnotationAddArgs>();
    args.size = 159;
    // The order here is the reverse of the table above: the record has a wrong size, or is null in
    // the next call, and yet the stale handle is what gets reported.
    EXPECT_EQ(Take(orvex_tools_image_annotation_add(stale, &args)).code, OrvexToolsStatusStaleHandle);
    EXPECT_EQ(Take(orvex_tools_image_annotation_update(stale, nullptr)).code, OrvexToolsStatusStaleHandle);

    // With a live handle the same record now reaches the size check, and InvalidArgument replaces
    // StaleHandle.
    const Outcome wrong = Take(orvex_tools_image_annotation_add(tools, &args));
    EXPECT_EQ(wrong.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(wrong.message, kGeneric);
    args.size = sizeof(args);
    args.flags = 1;
    EXPECT_EQ(Take(orvex_tools_image_annotation_add(tools, &args)).message, kGeneric);
    args.flags = 0;
    // Size and flags are valid again by now, since either fault would give the generic text. What
    // is left is a count of one point with no array set, which has a message of its own.
    args.point_count = 1;
    const Outcome missing = Take(orvex_tools_image_annotation_update(tools, &args));
    EXPECT_EQ(missing.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(missing.message, u"Image annotation point array is missing.");
}

TEST_F(ImageAnnotationExportsTest, AsynchronousExportsNeedAnOperationIdBeforeTheSession)
{
    // Each call below pairs a stale handle with a null operation id. Getting the export's own
    // message shows that the missing id is found before the handle is resolved.
    const std::u16string start = u"Image processing could not start.";
    EXPECT_EQ(Take(orvex_tools_image_annotation_open(stale, u"/x.png", nullptr)).message, start);
    EXPECT_EQ(Take(orvex_tools_image_annotation_import_layer(stale, u"d", u"/x.png", nullptr)).message,
              u"The image layer could not be added.");
    EXPECT_EQ(Take(orvex_tools_image_annotation_merge_layer_down(stale, u"d", u"l", nullptr)).message, start);
    EXPECT_EQ(Take(orvex_tools_image_annotation_flatten(stale, u"d", nullptr)).message, start);
    EXPECT_EQ(Take(orvex_tools_image_annotation_export(stale, u"d", u"/x.png", nullptr)).message, start);

    auto save = Sized<OrvexToolsImageAnnotationLinkedSaveArgs>();
    save.save_mode = 2;
    EXPECT_EQ(Take(orvex_tools_image_annotation_save_linked(stale, &save, nullptr)).message, start);
    // Modes 0 and 3 lie just outside the accepted values. An operation id is supplied this time,
    // so that its absence cannot be the cause of the refusal.
    for (const std::uint32_t mode : {0u, 3u})
    {
        save.save_mode = mode;
        std::uint64_t id = 5;
        EXPECT_EQ(Take(orvex_tools_image_annotation_save_linked(stale, &save, &id)).message,
                  u"Choose how to save the edited image.");
    }

    // Starting from 5 shows that the export clears the id even though the handle then fails. A
    // caller that ignores the status is left with 0 and not with an old id.
    std::uint64_t id = 5;
    EXPECT_EQ(Take(orvex_tools_image_annotation_flatten(stale, u"d", &id)).code, OrvexToolsStatusStaleHandle);
    EXPECT_EQ(id, 0u);

    std::uint32_t completed = 3;
    auto document = Sized<OrvexToolsMediaDocumentDescriptor>();
    // The wrong descriptor size is refused before anything is written, so completed keeps its 3.
    // That differs from taking an operation that is already gone, which sets the flag to 0.
    document.size = 455;
    EXPECT_EQ(Take(orvex_tools_image_annotation_take_operation(stale, 1, &completed, &document)).message,
              u"Image processing status is unavailable.");
    EXPECT_EQ(completed, 3u);
    EXPECT_EQ(Take(orvex_tools_image_annotation_can_edit_linked(stale, u"/a.png", nullptr)).message,
              u"Linked image edit capability output is required.");
}

TEST_F(ImageAnnotationExportsTest, ClipboardPixelsAreBoundedAndReleasedOnceWhateverHappens)
{
    // Four bytes stand behind every record in this test, even one that claims 512 MiB. That works
    // only because no call here gets as far as reading pixels, so these records must not be sent
    // with a live handle and a valid operation id.
    const std::uint32_t dummy = 0;
    struct Case
    {
        const char* name;
        std::uint32_t width, height, stride;
        std::uint64_t length;
        bool fits;
    };
    // This is 512 * 1024 * 1024 bytes, and also 8192 rows of 65536 bytes, the stride of 16384
    // pixels at 4 bytes each. The first case therefore sits exactly on the limit.
    constexpr std::uint64_t limit = 536870912;
    // Each refused row breaks a bound by a small step. A width of 100 needs 100 * 4 = 400 bytes a
    // row, so a stride of 399 fails, and 10 rows of 400 need 4000 bytes, so 3999 fails where 4000
    // passes.
    const Case cases[] = {
        {"exactly 512 MiB", 16384, 8192, 65536, limit, true},
        {"one more row", 16384, 8193, 65536, limit + 65536, false},
        {"width above the bound", 16385, 1, 65540, 65540, false},
        {"height zero", 1, 0, 4, 4, false},
        {"stride below a row", 100, 1, 399, 1000, false},
        {"bytes short of the rows", 100, 10, 400, 3999, false},
        {"bytes cover the rows", 100, 10, 400, 4000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The count is cleared for each row so that the check at the end means one release for
        // this call, not one on average over the table.
        releases = 0;
        auto args = Pixels(c.width, c.height, c.stride, &dummy, c.length);
        std::uint64_t operation = 9;
        // The stale handle keeps the pixels from ever being read.
        const Outcome outcome = Take(orvex_tools_image_annotation_open_pixels(stale, &args, &operation));
        // A record within the bounds goes on to the handle check and fails there, which tells the
        // two outcomes apart: StaleHandle means that the bounds passed. The operation id, which
        // started at 9, is then 0.
        if (c.fits)
        {
            EXPECT_EQ(outcome.code, OrvexToolsStatusStaleHandle);
            EXPECT_EQ(operation, 0u);
        }
        else
        {
            EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument);
            EXPECT_EQ(outcome.message, u"This clipboard image is too large or incomplete.");
        }
        // Both branches expect one release. Once the owner, release and size have been accepted
        // the export has taken the pixels over, and it must give them back even when it starts no
        // work.
        EXPECT_EQ(releases.load(), 1);
    }

    releases = 0;
    auto reserved = Pixels(1, 1, 4, &dummy, 4);
    // A non-zero reserved field gives the same refusal as bad dimensions and also counts as taken
    // over, so the pixels are released. That message wins although the operation id is null too.
    reserved.reserved = 1;
    EXPECT_EQ(Take(orvex_tools_image_annotation_open_pixels(tools, &reserved, nullptr)).message,
              u"This clipboard image is too large or incomplete.");
    EXPECT_EQ(releases.load(), 1);
    // This record is valid and only the operation id is missing. The pixels are released all the
    // same, and the count reaches 2 because it was not cleared after the record before.
    auto good = Pixels(1, 1, 4, &dummy, 4);
    EXPECT_EQ(Take(orvex_tools_image_annotation_open_pixels(tools, &good, nullptr)).message,
              u"Image processing could not start.");
    EXPECT_EQ(releases.load(), 2);

    // A refused record stays the caller's: its release is never called.
    releases = 0;
    auto ownerless = Pixels(1, 1, 4, &dummy, 4);
    ownerless.owner = nullptr;
    auto releaseless = Pixels(1, 1, 4, &dummy, 4);
    releaseless.release = nullptr;
    auto wrongSize = Pixels(1, 1, 4, &dummy, 4);
    wrongSize.size = 48;
    // None of these four can be taken over: there is no owner, no release function, a size that
    // does not match, or no record at all. All four share one message, which differs from the one
    // for bad bounds.
    for (const OrvexToolsImageAnnotationPixelsArgs* args :
         {&ownerless, &releaseless, &wrongSize, static_cast<OrvexToolsImageAnnotationPixelsArgs*>(nullptr)})
    {
        std::uint64_t operation = 0;
        EXPECT_EQ(Take(orvex_tools_image_annotation_open_pixels(tools, args, &operation)).message,
                  u"This clipboard image could not be opened.");
    }
    EXPECT_EQ(releases.load(), 0);
}

TEST_F(ImageAnnotationExportsTest, OpenedPixelsAreReleasedAfterTheOperationAndItsResultIsTakenOnce)
{
    pixels.assign(8 * 4, 0xFF112233u);
    auto args = Pixels(8, 4, 32, pixels.data(), pixels.size() * 4);
    std::uint64_t operation = 0;
    // ASSERT stops the test here when the export fails, as polling an operation id that was never
    // issued would make no sense.
    ASSERT_EQ(Take(orvex_tools_image_annotation_open_pixels(tools, &args, &operation)).code, OrvexToolsStatusOk);
    auto document = Sized<OrvexToolsMediaDocumentDescriptor>();
    ASSERT_EQ(Await(operation, document).code, OrvexToolsStatusOk);
    EXPECT_EQ(document.kind, 5u);
    EXPECT_EQ(document.scaleWidth, 8u);
    EXPECT_EQ(document.scaleHeight, 4u);
    EXPECT_FALSE(Text(document.documentId).empty());
    orvex_tools_media_document_descriptor_dispose(&document);
    // The worker drops its reference once the completion is recorded, which the take saw.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (releases.load() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(releases.load(), 1);

    // The flag starts at 1 so that the expected 0 must have been written by the call. The first
    // take removed the operation, and a second one finds nothing and hands out no document that
    // would need disposing.
    std::uint32_t completed = 1;
    auto again = Sized<OrvexToolsMediaDocumentDescriptor>();
    const Outcome second = Take(orvex_tools_image_annotation_take_operation(tools, operation, &completed, &again));
    EXPECT_EQ(second.code, OrvexToolsStatusNotFound);
    EXPECT_EQ(second.message, u"Image processing is no longer available.");
    EXPECT_EQ(completed, 0u);
    EXPECT_EQ(again.owner, nullptr);

    // An unreadable file fails in the operation, not in the export.
    std::uint64_t missing = 0;
    ASSERT_EQ(Take(orvex_tools_image_annotation_open(tools, u"/no/such/image.png", &missing)).code, OrvexToolsStatusOk);
    auto failed = Sized<OrvexToolsMediaDocumentDescriptor>();
    // Await returns as soon as the status is an error. The failed take leaves the owner null, so
    // there is nothing to dispose.
    EXPECT_NE(Await(missing, failed).code, OrvexToolsStatusOk);
    EXPECT_EQ(failed.owner, nullptr);
}

TEST_F(ImageAnnotationExportsTest, LayersAreAddedThroughTheRecordAndListedWithEveryValue)
{
    const std::u16string id = OpenDocument();
    ASSERT_FALSE(id.empty());
    releases = 0;

    // The start and end given below are the corners of the box round these points: x runs from 1.5
    // to 20.25 and y from 2.5 to 12.
    const OrvexToolsImageAnnotationPoint points[] = {{1.5, 2.5}, {10.0, 12.0}, {20.25, 4.0}};
    auto add = Sized<OrvexToolsImageAnnotationAddArgs>();
    add.document_id = id.c_str();
    add.layer_id = u"pen";
    add.kind = ORVEX_TOOLS_IMAGE_ANNOTATION_PENCIL;
    add.color = 0xFF102030u;
    add.border_color = 0x80FFEEDDu;
    add.thickness = 6.0;
    // This opacity belongs to the annotation and is listed as opacity. The layer's own value is
    // set by a separate export further down and is listed as layer_opacity, so the two must not be
    // mixed up.
    add.opacity = 0.75;
    add.points = points;
    add.point_count = 3;
    add.start_x = 1.5;
    add.start_y = 2.5;
    add.end_x = 20.25;
    add.end_y = 12.0;
    add.font_family = u"Serif";
    add.font_size = 30.0;
    add.font_weight = 700;
    add.font_flags = 5;
    add.rotation = 12.5;
    ASSERT_EQ(Take(orvex_tools_image_annotation_add(tools, &add)).code, OrvexToolsStatusOk);

    // The record is reused with a new id and an unsupported kind. Had the refused call still added
    // a layer, the list below would hold three entries and not two.
    add.layer_id = u"six";
    add.kind = 6;
    const Outcome unsupported = Take(orvex_tools_image_annotation_add(tools, &add));
    EXPECT_EQ(unsupported.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(unsupported.message, u"Unsupported image annotation kind.");

    auto move = Sized<OrvexToolsImageAnnotationLayerMoveArgs>();
    move.document_id = id.c_str();
    move.layer_id = u"pen";
    // The bad move kind is reported only with a live handle: the same record with a stale one
    // gives StaleHandle. Effect moves work the other way round and check the kind first.
    move.move_kind = 7;
    const Outcome badMove = Take(orvex_tools_image_annotation_move_layer(tools, &move));
    EXPECT_EQ(badMove.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(badMove.message, u"Image editor layer move requires valid document, layer and move-kind values.");
    EXPECT_EQ(Take(orvex_tools_image_annotation_move_layer(stale, &move)).code, OrvexToolsStatusStaleHandle);

    auto opacity = Sized<OrvexToolsImageAnnotationLayerOpacityArgs>();
    opacity.document_id = id.c_str();
    // This is the id of the layer that holds the opened picture. It exists before anything is
    // added, and it takes an opacity like other layers.
    opacity.layer_id = u"base-image";
    opacity.opacity = 0.5;
    ASSERT_EQ(Take(orvex_tools_image_annotation_set_layer_opacity(tools, &opacity)).code, OrvexToolsStatusOk);
    auto visibility = Sized<OrvexToolsImageAnnotationLayerVisibilityArgs>();
    visibility.document_id = id.c_str();
    visibility.layer_id = u"pen";
    // Hiding a layer neither drops it from the list nor deselects it: pen is still listed below,
    // with visible 0 and selected 1.
    visibility.visible = 0;
    ASSERT_EQ(Take(orvex_tools_image_annotation_set_layer_visibility(tools, &visibility)).code, OrvexToolsStatusOk);

    auto list = Sized<OrvexToolsImageAnnotationLayerListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_layers(tools, id.c_str(), &list)).code, OrvexToolsStatusOk);
    ASSERT_EQ(list.count, 2u);
    ASSERT_NE(list.owner, nullptr);
    // Nothing selected the layer explicitly, so adding it also made it the selected one. Changing
    // the base image's opacity afterwards did not move the selection.
    EXPECT_EQ(Text(list.selected_id), u"pen");
    EXPECT_NE(list.selected_id.owner, nullptr);
    const auto* layers = static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(list.items);
    const OrvexToolsImageAnnotationLayerDescriptor& base = layers[0];
    // The size pins the binary layout of an entry. A host steps through the untyped items array by
    // this size, so a changed record breaks callers that were built against the old one.
    EXPECT_EQ(base.size, 256u);
    EXPECT_EQ(Text(base.id), u"base-image");
    EXPECT_EQ(Text(base.name), u"Base Image");
    EXPECT_EQ(base.kind, 5u);
    EXPECT_EQ(base.index, 0u);
    EXPECT_EQ(base.layer_opacity, 0.5);
    // The base layer spans the whole 64 x 32 picture that OpenDocument made.
    EXPECT_EQ(base.end_x, 64.0);
    EXPECT_EQ(base.end_y, 32.0);
    EXPECT_EQ(base.point_count, 0u);
    EXPECT_EQ(base.points, nullptr);
    // The picture came from memory, yet its layer names a file that exists on disk, so a host can
    // load the image from the path.
    EXPECT_TRUE(fs::exists(fs::path(Text(base.image_path))));

    const OrvexToolsImageAnnotationLayerDescriptor& pen = layers[1];
    EXPECT_EQ(Text(pen.id), u"pen");
    EXPECT_EQ(Text(pen.name), u"Pencil 1");
    EXPECT_EQ(pen.kind, 1u);
    EXPECT_EQ(pen.color, 0xFF102030u);
    EXPECT_EQ(pen.border_color, 0x80FFEEDDu);
    EXPECT_EQ(pen.visible, 0u);
    EXPECT_EQ(pen.selected, 1u);
    EXPECT_EQ(pen.index, 1u);
    EXPECT_EQ(pen.thickness, 6.0);
    EXPECT_EQ(pen.opacity, 0.75);
    ASSERT_EQ(pen.point_count, 3u);
    EXPECT_EQ(pen.points[2].x, 20.25);
    EXPECT_EQ(pen.points[0].y, 2.5);
    EXPECT_EQ(Text(pen.font_family), u"Serif");
    // The add record set no text, which is listed as a null pointer with length 0, so a reader has
    // to go by the length before it touches the data.
    EXPECT_EQ(pen.text.data, nullptr);
    EXPECT_EQ(pen.text.length, 0u);
    EXPECT_EQ(pen.font_weight, 700u);
    EXPECT_EQ(pen.font_flags, 5u);
    EXPECT_EQ(pen.rotation, 12.5);
    // A text inside an entry has no owner of its own, unlike the list's selected_id. It is
    // released together with the list and must not be disposed separately.
    EXPECT_EQ(pen.id.owner, nullptr);

    // The list is a copy: later edits leave it as it was.
    ASSERT_EQ(Take(orvex_tools_image_annotation_delete_layer(tools, id.c_str(), u"pen")).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(pen.name), u"Pencil 1");
    orvex_tools_image_annotation_layer_list_descriptor_dispose(&list);
    // Dispose zeroes the whole descriptor, its size included. That makes the second dispose below
    // harmless, and it is also why size has to be set again before the descriptor is reused.
    EXPECT_TRUE(IsAllZero(list));
    orvex_tools_image_annotation_layer_list_descriptor_dispose(&list);
    orvex_tools_image_annotation_layer_list_descriptor_dispose(nullptr);

    // A text that is not Unicode fails the call rather than naming another layer.
    const char16_t unpaired[] = {u'p', 0xD800, u'\0'};
    list.size = sizeof(list);
    for (const Outcome& failed : {Take(orvex_tools_image_annotation_select_layer(tools, id.c_str(), unpaired)),
                                  Take(orvex_tools_image_annotation_get_layers(tools, unpaired, &list))})
    {
        // The status is Failed and not NotFound, so the id was rejected as a text and was never
        // looked up as a layer or document with a similar name.
        EXPECT_EQ(failed.code, OrvexToolsStatusFailed);
        EXPECT_EQ(failed.message, kGeneric);
    }
    EXPECT_EQ(list.owner, nullptr);

    // The handle is stale as well, and the generic record message shows that the descriptor's size
    // is checked first. With 88 the call gets as far as looking for the document.
    list.size = 87;
    EXPECT_EQ(Take(orvex_tools_image_annotation_get_layers(stale, id.c_str(), &list)).message, kGeneric);
    list.size = 88;
    EXPECT_EQ(Take(orvex_tools_image_annotation_get_layers(tools, u"missing", &list)).code, OrvexToolsStatusNotFound);
    EXPECT_EQ(list.owner, nullptr);
    // Undo takes back the delete, so pen returns and the count is 2 again. The failed calls in
    // between left no step of their own, or the undo would have been spent on that.
    EXPECT_EQ(Take(orvex_tools_image_annotation_undo(tools, id.c_str())).code, OrvexToolsStatusOk);
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_layers(tools, id.c_str(), &list)).code, OrvexToolsStatusOk);
    EXPECT_EQ(list.count, 2u);
    orvex_tools_image_annotation_layer_list_descriptor_dispose(&list);
    EXPECT_EQ(releases.load(), 0);
}

TEST_F(ImageAnnotationExportsTest, EffectsAreAddedSetCroppedAndListedWithTheirProperties)
{
    const std::u16string id = OpenDocument();
    ASSERT_FALSE(id.empty());

    auto list = Sized<OrvexToolsImageAnnotationEffectListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_effects(tools, id.c_str(), &list)).code, OrvexToolsStatusOk);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
    // Even an empty list has an owner and must be disposed. A caller should therefore go by the
    // owner, not by count or items, to decide whether there is something to release.
    EXPECT_NE(list.owner, nullptr);
    EXPECT_EQ(list.selected_id.data, nullptr);
    orvex_tools_image_annotation_effect_list_descriptor_dispose(&list);

    auto add = Sized<OrvexToolsImageAnnotationEffectAddArgs>();
    add.document_id = id.c_str();
    add.effect_kind = 3;
    ASSERT_EQ(Take(orvex_tools_image_annotation_add_effect(tools, &add)).code, OrvexToolsStatusOk);
    add.effect_kind = 11;
    ASSERT_EQ(Take(orvex_tools_image_annotation_add_effect(tools, &add)).code, OrvexToolsStatusOk);

    list = Sized<OrvexToolsImageAnnotationEffectListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_effects(tools, id.c_str(), &list)).code, OrvexToolsStatusOk);
    ASSERT_EQ(list.count, 2u);
    const auto* effects = static_cast<const OrvexToolsImageAnnotationEffectDescriptor*>(list.items);
    // Both ids are copied because the list is disposed before the edits below use them.
    const std::u16string levels = Text(effects[0].id);
    const std::u16string crop = Text(effects[1].id);
    EXPECT_EQ(Text(effects[0].name), u"Levels 1");
    EXPECT_EQ(effects[0].kind, 3u);
    EXPECT_EQ(effects[1].kind, 11u);
    EXPECT_EQ(effects[1].index, 1u);
    // The effect added last is the selected one, as with layers.
    EXPECT_EQ(Text(list.selected_id), crop);
    ASSERT_GT(effects[0].property_count, 0u);
    // This points into the list's own memory, so it may be used only until the dispose below. The
    // search goes by key and does not depend on the order of the properties.
    const OrvexToolsImageAnnotationEffectPropertyDescriptor* black = nullptr;
    for (std::uint32_t i = 0; i < effects[0].property_count; ++i)
    {
        EXPECT_EQ(effects[0].properties[i].size, 112u);
        if (Text(effects[0].properties[i].key) == u"black")
        {
            black = &effects[0].properties[i];
        }
    }
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->kind, 1u);
    EXPECT_FALSE(Text(black->label).empty());
    EXPECT_LT(black->minimum, black->maximum);
    orvex_tools_image_annotation_effect_list_descriptor_dispose(&list);

    auto property = Sized<OrvexToolsImageAnnotationEffectPropertyUpdateArgs>();
    property.document_id = id.c_str();
    property.effect_id = levels.c_str();
    property.property_key = u"black";
    // The wrong property kind is refused only once the handle is resolved, as the stale call with
    // the same record shows. The value of interactive, by contrast, is checked before the handle.
    property.property_kind = 3;
    property.value = 300.0;
    const Outcome badKind = Take(orvex_tools_image_annotation_update_effect_property(tools, &property));
    EXPECT_EQ(badKind.message, u"Image editor effect property kind is invalid.");
    EXPECT_EQ(Take(orvex_tools_image_annotation_update_effect_property(stale, &property)).code,
              OrvexToolsStatusStaleHandle);
    property.property_kind = 1;
    // The value is still 300, above what the property allows. The call succeeds all the same and
    // the value is brought into range: the list further down shows 254.
    ASSERT_EQ(Take(orvex_tools_image_annotation_update_effect_property(tools, &property)).code, OrvexToolsStatusOk);

    auto cropArgs = Sized<OrvexToolsImageAnnotationCropUpdateArgs>();
    cropArgs.document_id = id.c_str();
    cropArgs.effect_id = crop.c_str();
    cropArgs.left = 10.0;
    // With left at 10, a right of 85 is accepted and 86 is refused, so the limit lies where the
    // two add up to more than 95. The refused call changes nothing, and the list later still shows
    // 85.
    cropArgs.right = 85.0;
    ASSERT_EQ(Take(orvex_tools_image_annotation_update_crop(tools, &cropArgs)).code, OrvexToolsStatusOk);
    cropArgs.right = 86.0;
    EXPECT_EQ(Take(orvex_tools_image_annotation_update_crop(tools, &cropArgs)).message,
              u"The selected crop rectangle is invalid.");

    auto enabled = Sized<OrvexToolsImageAnnotationEffectEnabledArgs>();
    enabled.document_id = id.c_str();
    enabled.effect_id = levels.c_str();
    // The record's enabled field was left at zero, so this call switches the effect off.
    ASSERT_EQ(Take(orvex_tools_image_annotation_set_effect_enabled(tools, &enabled)).code, OrvexToolsStatusOk);
    auto move = Sized<OrvexToolsImageAnnotationEffectMoveArgs>();
    move.document_id = id.c_str();
    move.effect_id = levels.c_str();
    move.move_kind = ORVEX_TOOLS_IMAGE_ANNOTATION_MOVE_TO_END;
    // Levels was first and crop second. The move to the end swaps them, which is why the checks
    // below find levels at index 1 and crop at index 0.
    ASSERT_EQ(Take(orvex_tools_image_annotation_move_effect(tools, &move)).code, OrvexToolsStatusOk);

    list = Sized<OrvexToolsImageAnnotationEffectListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_effects(tools, id.c_str(), &list)).code, OrvexToolsStatusOk);
    ASSERT_EQ(list.count, 2u);
    effects = static_cast<const OrvexToolsImageAnnotationEffectDescriptor*>(list.items);
    EXPECT_EQ(Text(effects[1].id), levels);
    EXPECT_EQ(effects[1].enabled, 0u);
    for (std::uint32_t i = 0; i < effects[1].property_count; ++i)
    {
        if (Text(effects[1].properties[i].key) == u"black")
        {
            EXPECT_EQ(effects[1].properties[i].value, 254.0);
        }
    }
    for (std::uint32_t i = 0; i < effects[0].property_count; ++i)
    {
        if (Text(effects[0].properties[i].key) == u"right")
        {
            EXPECT_EQ(effects[0].properties[i].value, 85.0);
        }
    }
    orvex_tools_image_annotation_effect_list_descriptor_dispose(&list);

    EXPECT_EQ(Take(orvex_tools_image_annotation_reset_effect(tools, id.c_str(), levels.c_str())).code,
              OrvexToolsStatusOk);
    EXPECT_EQ(Take(orvex_tools_image_annotation_delete_effect(tools, id.c_str(), levels.c_str())).code,
              OrvexToolsStatusOk);
    EXPECT_EQ(Take(orvex_tools_image_annotation_select_effect(tools, id.c_str(), u"")).code, OrvexToolsStatusOk);
    EXPECT_EQ(Take(orvex_tools_image_annotation_undo(tools, id.c_str())).code, OrvexToolsStatusOk);
    EXPECT_EQ(Take(orvex_tools_image_annotation_redo(tools, id.c_str())).code, OrvexToolsStatusOk);
    // One undo leaves one step to redo, and the call before has used it. A redo with nothing left
    // is reported as an invalid argument and is not silently accepted.
    EXPECT_EQ(Take(orvex_tools_image_annotation_redo(tools, id.c_str())).code, OrvexToolsStatusInvalidArgument);
}

TEST_F(ImageAnnotationExportsTest, ADocumentIsFlattenedAndExportedThroughQueuedOperations)
{
    const std::u16string id = OpenDocument();
    ASSERT_FALSE(id.empty());
    auto add = Sized<OrvexToolsImageAnnotationAddArgs>();
    add.document_id = id.c_str();
    add.layer_id = u"mark";
    add.kind = ORVEX_TOOLS_IMAGE_ANNOTATION_HIGHLIGHT;
    add.color = 0x80FFFFFFu;
    add.border_color = 0xFFFFFFFFu;
    add.thickness = 2.0;
    add.opacity = 1.0;
    add.start_x = 4.0;
    add.start_y = 4.0;
    add.end_x = 30.0;
    add.end_y = 20.0;
    add.font_size = 40.0;
    add.font_weight = 400;
    const Outcome added = Take(orvex_tools_image_annotation_add(tools, &add));
    // The message is narrowed one code unit at a time just so that it can be printed when the
    // check fails, which is good enough for plain ASCII texts.
    ASSERT_EQ(added.code, OrvexToolsStatusOk) << std::string(added.message.begin(), added.message.end());

    std::uint64_t operation = 0;
    ASSERT_EQ(Take(orvex_tools_image_annotation_flatten(tools, id.c_str(), &operation)).code, OrvexToolsStatusOk);
    auto document = Sized<OrvexToolsMediaDocumentDescriptor>();
    ASSERT_EQ(Await(operation, document).code, OrvexToolsStatusOk);
    // Flattening works on the document in place: the id stays the same, so a host can go on using
    // the one it holds.
    EXPECT_EQ(Text(document.documentId), id);
    orvex_tools_media_document_descriptor_dispose(&document);
    auto layers = Sized<OrvexToolsImageAnnotationLayerListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_layers(tools, id.c_str(), &layers)).code, OrvexToolsStatusOk);
    // The highlight has been drawn into the picture, and only the base layer remains.
    ASSERT_EQ(layers.count, 1u);
    EXPECT_EQ(Text(static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(layers.items)[0].id), u"base-image");
    orvex_tools_image_annotation_layer_list_descriptor_dispose(&layers);

    // The extension is in capitals on purpose: the export has to recognise the format whatever the
    // case of the letters.
    const fs::path output = dataHome.Path() / "out.PNG";
    const std::u16string outputText(output.u16string());
    ASSERT_EQ(Take(orvex_tools_image_annotation_export(tools, id.c_str(), outputText.c_str(), &operation)).code,
              OrvexToolsStatusOk);
    document = Sized<OrvexToolsMediaDocumentDescriptor>();
    EXPECT_EQ(Await(operation, document).code, OrvexToolsStatusOk);
    orvex_tools_media_document_descriptor_dispose(&document);
    // The file is looked for only after Await, because the export call itself merely queues the
    // work.
    EXPECT_TRUE(fs::exists(output));

    // The file does not exist, yet the call succeeds and writes 0 over the 7. That an image cannot
    // be edited is an answer and not an error.
    std::uint32_t editable = 7;
    const std::u16string gif = (dataHome.Path() / "missing.gif").u16string();
    EXPECT_EQ(Take(orvex_tools_image_annotation_can_edit_linked(tools, gif.c_str(), &editable)).code,
              OrvexToolsStatusOk);
    EXPECT_EQ(editable, 0u);
    EXPECT_EQ(Take(orvex_tools_image_annotation_clear(tools, id.c_str())).code, OrvexToolsStatusOk);
}

TEST_F(ImageAnnotationExportsTest, ASurfaceDrawsThroughTheRuntimeAndItsGesturesBecomeLayers)
{
    const std::u16string id = OpenDocument();
    ASSERT_FALSE(id.empty());
    auto attach = Sized<OrvexToolsImageAnnotationEditorSurfaceArgs>();
    attach.document_id = id.c_str();
    attach.surface_id = u"editor-view";
    // The size is in device pixels and the scale converts it to view units: 640 / 2 = 320 wide and
    // 320 / 2 = 160 high. Pointer positions are given in those units.
    attach.width = 640;
    attach.height = 320;
    attach.scale_x = 2.0;
    attach.scale_y = 2.0;
    attach.visible = 1;
    // Generation 0 is refused. The surface is then attached with 3, and the resize and detach
    // further down name the same number.
    attach.generation = 0;
    EXPECT_EQ(Take(orvex_tools_image_annotation_editor_attach_surface(tools, &attach)).code,
              OrvexToolsStatusInvalidArgument);
    attach.generation = 3;
    ASSERT_EQ(Take(orvex_tools_image_annotation_editor_attach_surface(tools, &attach)).code, OrvexToolsStatusOk);

    auto tool = Sized<OrvexToolsImageAnnotationEditorToolArgs>();
    tool.document_id = id.c_str();
    tool.tool_kind = 2;
    tool.color = 0xFF00FF00u;
    tool.border_color = 0xFF00FF00u;
    // Thickness, opacity and font size are all outside a sensible range and are still accepted.
    // The opacity of 1.7 shows up as 1.0 in the layer drawn below, so such values are adjusted and
    // not refused.
    tool.thickness = 300;
    tool.opacity = 1.7;
    tool.font_size = 0.5;
    tool.font_weight = 400;
    ASSERT_EQ(Take(orvex_tools_image_annotation_editor_set_tool(tools, &tool)).code, OrvexToolsStatusOk);
    // The weight is not adjusted in the same way: 950 refuses the whole call, though the other
    // fields are the ones that were accepted a moment ago.
    tool.font_weight = 950;
    EXPECT_EQ(Take(orvex_tools_image_annotation_editor_set_tool(tools, &tool)).message,
              u"Image editor tool state contains invalid dimensions or opacity.");

    // The 320 x 160 unit view maps onto the 64 x 32 picture: 5 units are one pixel.
    std::uint32_t feedback = 99;
    auto pointer = Sized<OrvexToolsImageAnnotationEditorPointerArgs>();
    pointer.surface_id = u"editor-view";
    pointer.button = 9;
    pointer.pointer_id = 1;
    pointer.feedback = &feedback;
    // Changes only the kind and position, so that each event carries the same surface and pointer
    // id and all of them belong to one gesture.
    const auto send = [&](std::uint32_t kind, double x, double y)
    {
        pointer.event_kind = kind;
        pointer.x = x;
        pointer.y = y;
        return Take(orvex_tools_image_annotation_editor_pointer(tools, &pointer));
    };
    ASSERT_EQ(send(1, 50, 50).code, OrvexToolsStatusOk);
    // The low byte is 7 and the next byte holds the tool kind, here 2, so the value is 7 + 2 * 256
    // = 519.
    EXPECT_EQ(feedback, 7u | 2u * 256u);
    ASSERT_EQ(send(2, 150, 100).code, OrvexToolsStatusOk);
    ASSERT_EQ(send(3, 150, 100).code, OrvexToolsStatusOk);

    auto list = Sized<OrvexToolsImageAnnotationLayerListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_image_annotation_get_layers(tools, id.c_str(), &list)).code, OrvexToolsStatusOk);
    ASSERT_EQ(list.count, 2u);
    const auto& highlight = static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(list.items)[1];
    EXPECT_EQ(Text(highlight.name), u"Highlight 1");
    // The gesture went from (50, 50) to (150, 100) in view units. Divided by 5 that is (10, 10) to
    // (30, 20) in the picture.
    EXPECT_EQ(highlight.start_x, 10.0);
    EXPECT_EQ(highlight.end_y, 20.0);
    EXPECT_EQ(highlight.opacity, 1.0);
    EXPECT_EQ(highlight.selected, 1u);
    orvex_tools_image_annotation_layer_list_descriptor_dispose(&list);

    auto resize = Sized<OrvexToolsImageAnnotationEditorResizeArgs>();
    resize.surface_id = u"editor-view";
    // Half the pixels at half the scale give the same view of 320 x 160 units, so the mapping to
    // the picture does not change.
    resize.width = 320;
    resize.height = 160;
    resize.scale_x = 1.0;
    resize.scale_y = 1.0;
    resize.visible = 1;
    resize.generation = 3;
    EXPECT_EQ(Take(orvex_tools_image_annotation_editor_resize_surface(tools, &resize)).code, OrvexToolsStatusOk);
    EXPECT_EQ(Take(orvex_tools_image_annotation_editor_redraw(tools, id.c_str())).code, OrvexToolsStatusOk);
    auto detach = Sized<OrvexToolsImageAnnotationEditorDetachArgs>();
    detach.surface_id = u"editor-view";
    detach.generation = 3;
    EXPECT_EQ(Take(orvex_tools_image_annotation_editor_detach_surface(tools, &detach)).code, OrvexToolsStatusOk);
    // The detached surface is no longer found, and the 99 must survive, because a refused event
    // leaves the feedback untouched.
    feedback = 99;
    EXPECT_EQ(send(1, 1, 1).code, OrvexToolsStatusNotFound);
    EXPECT_EQ(feedback, 99u);
}

TEST(ImageAnnotationHeader, CompilesAsC)
{
    const fs::path root = Orvex::Tests::TestSourceRoot();
    ASSERT_FALSE(root.empty());
    // The shell returns non-zero when there is no cc command on the path. The test is then
    // skipped, as a missing compiler says nothing about the header.
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    std::string output;
    // The header is compiled with two include folders, the tools' own and the runtime's, because
    // it builds on both. The collected text is shown when the status is not 0.
    const int status = Orvex::Tests::CompileHeaderAsC(
        "orvex/tools/image_annotation.h", {(root / "tools/include").string(), (root / "runtime/abi/include").string()},
        output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace

namespace
{

// Stores the text pointers as they are, so the strings must live until begin has returned. The
// record starts zeroed, which leaves the payload null for kinds that need only texts.
OrvexToolsControlArgs ControlRequest(std::uint32_t kind, const char16_t* text = nullptr,
                                     const char16_t* secondText = nullptr)
{
    OrvexToolsControlArgs args{};
    args.size = sizeof(args);
    args.kind = kind;
    args.text = text;
    args.secondText = secondText;
    return args;
}

// Keeps the address of the record and not a copy of it. The record must outlive the begin call, so
// a temporary must not be passed if the request is stored and used later.
template <typename Record> OrvexToolsControlArgs WithPayload(std::uint32_t kind, const Record& record)
{
    OrvexToolsControlArgs args = ControlRequest(kind);
    args.payload = &record;
    args.payloadSize = sizeof(Record);
    return args;
}

// Builds on the export fixture for its session and OpenDocument, and adds the path through the
// control calls, where a request is begun as a job and its result is taken later.
class ImageAnnotationControlTest : public ImageAnnotationExportsTest
{
protected:
    // Begins the request and polls its take until it is over.
    Outcome Run(const OrvexToolsControlArgs& args, OrvexToolsControlResult& result)
    {
        std::uint64_t job = 0;
        const Outcome begun = Take(orvex_tools_control_begin(tools, &args, &job));
        // A refused request issues no job to poll, so its outcome is returned as it is. A caller
        // of Run cannot tell from the outcome alone whether begin or the job failed. The caller
        // must also set result.size beforehand.
        if (begun.code != OrvexToolsStatusOk)
        {
            return begun;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::uint32_t completed = 0;
            Outcome outcome = Take(orvex_tools_control_take(tools, job, &completed, &result));
            // An error from take ends the wait at once, as in Await, since a failed job is
            // reported through its status.
            if (completed == 1 || outcome.code != OrvexToolsStatusOk)
            {
                return outcome;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "control job " << job << " did not complete";
        return {};
    }
};

TEST_F(ImageAnnotationControlTest, EditsRunOnTheControlWorkerOverCopiesOfTheirRecords)
{
    const std::u16string id = OpenDocument();
    ASSERT_FALSE(id.empty());

    // The request's texts and points are copied at begin: the caller's go away at once.
    auto add = std::make_unique<OrvexToolsImageAnnotationAddArgs>(Sized<OrvexToolsImageAnnotationAddArgs>());
    // Each buffer is separate from the request, so the test can overwrite it right after begin and
    // show that the job does not read it any more.
    auto documentId = std::make_unique<std::u16string>(id);
    auto layerId = std::make_unique<std::u16string>(u"pen");
    auto imagePath = std::make_unique<std::u16string>(u"/pictures/unused.png");
    auto points = std::make_unique<std::vector<OrvexToolsImageAnnotationPoint>>(
        std::vector<OrvexToolsImageAnnotationPoint>{{3.0, 4.0}, {8.0, 9.5}});
    add->document_id = documentId->c_str();
    add->layer_id = layerId->c_str();
    add->image_path = imagePath->c_str();
    add->kind = ORVEX_TOOLS_IMAGE_ANNOTATION_PENCIL;
    add->thickness = 3.0;
    add->opacity = 1.0;
    add->points = points->data();
    add->point_count = 2;
    add->start_x = 3.0;
    add->start_y = 4.0;
    add->end_x = 8.0;
    add->end_y = 9.5;
    add->font_size = 40.0;
    add->font_weight = 400;
    std::uint64_t job = 0;
    const OrvexToolsControlArgs request = WithPayload(13, *add);
    ASSERT_EQ(Take(orvex_tools_control_begin(tools, &request, &job)).code, OrvexToolsStatusOk);
    // Bytes of 0xFF make every coordinate a NaN, which equals nothing. If the worker read the
    // caller's points late, the check for 9.5 below would fail.
    std::memset(points->data(), 0xFF, points->size() * sizeof(OrvexToolsImageAnnotationPoint));
    // Filling with z keeps the length but makes the id name no document, so a late read would fail
    // the job instead of passing unnoticed.
    std::fill(documentId->begin(), documentId->end(), u'z');
    std::fill(layerId->begin(), layerId->end(), u'z');
    std::fill(imagePath->begin(), imagePath->end(), u'z');
    std::memset(static_cast<void*>(add.get()), 0, sizeof(*add));

    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    // An edit has nothing to list, and the 42 must still be there afterwards, which shows that
    // take leaves the count alone for this kind.
    result.count = 42;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::uint32_t completed = 0;
    Outcome added;
    // The wait is written out here instead of calling Run, because the buffers have to be
    // overwritten between begin and the first take.
    while (completed == 0 && std::chrono::steady_clock::now() < deadline)
    {
        added = Take(orvex_tools_control_take(tools, job, &completed, &result));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(completed, 1u);
    ASSERT_EQ(added.code, OrvexToolsStatusOk);
    EXPECT_EQ(result.kind, 13u);
    EXPECT_EQ(result.count, 42u);
    // Even an edit without any items hands back an owner, so each successful result has to be
    // disposed.
    EXPECT_NE(result.owner, nullptr);
    orvex_tools_control_result_dispose(&result);

    result = OrvexToolsControlResult{};
    result.size = sizeof(result);
    ASSERT_EQ(Run(ControlRequest(10, id.c_str()), result).code, OrvexToolsStatusOk);
    ASSERT_EQ(result.count, 1u);
    // The result holds one item, which is itself a layer list with its own count and items.
    // Disposing the result releases the nested list as well, so that list is not disposed
    // separately.
    const auto* layers = static_cast<const OrvexToolsImageAnnotationLayerListDescriptor*>(result.items);
    ASSERT_EQ(layers->count, 2u);
    const auto& pen = static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(layers->items)[1];
    EXPECT_EQ(Text(pen.id), u"pen");
    ASSERT_EQ(pen.point_count, 2u);
    EXPECT_EQ(pen.points[1].y, 9.5);
    // The path was stored as given even though a pencil layer draws no image, which proves that
    // this text was copied before the buffer was overwritten.
    EXPECT_EQ(Text(pen.image_path), u"/pictures/unused.png");
    orvex_tools_control_result_dispose(&result);

    // An effect through its record, then its list; a failing edit keeps the store's text.
    auto effect = Sized<OrvexToolsImageAnnotationEffectAddArgs>();
    effect.document_id = id.c_str();
    effect.effect_kind = 3;
    result = OrvexToolsControlResult{};
    result.size = sizeof(result);
    ASSERT_EQ(Run(WithPayload(20, effect), result).code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);
    // The size is set again after a dispose and before the next take, because take needs it to
    // recognise the record.
    result.size = sizeof(result);
    ASSERT_EQ(Run(ControlRequest(11, id.c_str()), result).code, OrvexToolsStatusOk);
    const auto* effects = static_cast<const OrvexToolsImageAnnotationEffectListDescriptor*>(result.items);
    ASSERT_EQ(effects->count, 1u);
    EXPECT_EQ(Text(static_cast<const OrvexToolsImageAnnotationEffectDescriptor*>(effects->items)[0].name), u"Levels 1");
    orvex_tools_control_result_dispose(&result);

    result.size = sizeof(result);
    const Outcome missing = Run(ControlRequest(16, id.c_str(), u"nothing"), result);
    EXPECT_NE(missing.code, OrvexToolsStatusOk);
    EXPECT_FALSE(missing.message.empty());
    // A failed job leaves no owner behind, so this result is not disposed before it is reused.
    EXPECT_EQ(result.owner, nullptr);

    result.size = sizeof(result);
    ASSERT_EQ(Run(ControlRequest(28, id.c_str()), result).code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);

    // Kind 9 hands its answer back in value.
    result.size = sizeof(result);
    // The 7 has to be replaced by 0, so the answer is known to come from the job and not from what
    // was in the field before.
    result.value = 7;
    ASSERT_EQ(Run(ControlRequest(9, u"/no/such/image.gif"), result).code, OrvexToolsStatusOk);
    EXPECT_EQ(result.value, 0u);
    orvex_tools_control_result_dispose(&result);
}

TEST_F(ImageAnnotationControlTest, PayloadsThatDoNotMatchTheirKindAreRefusedAtBegin)
{
    auto visibility = Sized<OrvexToolsImageAnnotationLayerVisibilityArgs>();
    auto shortRecord = WithPayload(17, visibility);
    // Here the size given beside the payload is wrong while the record's own size is right. The
    // opacity record below is the opposite case, so both sizes must be checked.
    shortRecord.payloadSize = 28;
    auto wrongInner = Sized<OrvexToolsImageAnnotationLayerOpacityArgs>();
    wrongInner.size = 32;
    auto tooManyPoints = Sized<OrvexToolsImageAnnotationAddArgs>();
    const OrvexToolsImageAnnotationPoint point{1.0, 1.0};
    tooManyPoints.points = &point;
    // The record claims 16385 points while there is one. The count has to be refused before any
    // points are copied, or the copy would read past the end of that one.
    tooManyPoints.point_count = 16385;
    auto pointless = Sized<OrvexToolsImageAnnotationAddArgs>();
    pointless.point_count = 1;
    const std::u16string longText(32769, u'a');
    auto longId = Sized<OrvexToolsImageAnnotationEffectAddArgs>();
    longId.document_id = longText.c_str();
    // The requests hold the addresses of the records above, which therefore have to stay in scope
    // until the loop is done. The first request has a kind that needs a payload but brings none.
    const OrvexToolsControlArgs requests[] = {
        ControlRequest(17),          shortRecord,
        WithPayload(18, wrongInner), WithPayload(13, tooManyPoints),
        WithPayload(14, pointless),  WithPayload(20, longId),
    };
    for (const OrvexToolsControlArgs& request : requests)
    {
        std::uint64_t job = 5;
        const Outcome refused = Take(orvex_tools_control_begin(tools, &request, &job));
        EXPECT_EQ(refused.code, OrvexToolsStatusInvalidArgument) << request.kind;
        // The control path gives one text for every mismatch. The same missing point array, sent
        // through the direct export, has a message of its own.
        EXPECT_EQ(refused.message, u"Check the selected options and try again.") << request.kind;
        EXPECT_EQ(job, 0u);
    }
}

TEST_F(ImageAnnotationControlTest, EditorSurfaceKindsRunOverCopiesAndThePointerAnswersInValue)
{
    const std::u16string id = OpenDocument();
    ASSERT_FALSE(id.empty());
    auto documentId = std::make_unique<std::u16string>(id);
    auto surfaceId = std::make_unique<std::u16string>(u"control-view");
    auto attach = Sized<OrvexToolsImageAnnotationEditorSurfaceArgs>();
    attach.document_id = documentId->c_str();
    attach.surface_id = surfaceId->c_str();
    // The view has the picture's size at scale 1, so view units and picture pixels are the same
    // and pointer positions can be compared with layer coordinates directly.
    attach.width = 64;
    attach.height = 32;
    attach.scale_x = 1.0;
    attach.scale_y = 1.0;
    attach.visible = 1;
    attach.generation = 9;
    std::uint64_t job = 0;
    const OrvexToolsControlArgs attachRequest = WithPayload(31, attach);
    ASSERT_EQ(Take(orvex_tools_control_begin(tools, &attachRequest, &job)).code, OrvexToolsStatusOk);
    // The ids are overwritten as soon as begin returns. The attach can only succeed if the job
    // works on its own copies of both.
    std::fill(documentId->begin(), documentId->end(), u'z');
    std::fill(surfaceId->begin(), surfaceId->end(), u'z');
    OrvexToolsControlResult result{};
    result.size = sizeof(result);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::uint32_t completed = 0;
    Outcome attached;
    while (completed == 0 && std::chrono::steady_clock::now() < deadline)
    {
        attached = Take(orvex_tools_control_take(tools, job, &completed, &result));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(attached.code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);

    auto tool = Sized<OrvexToolsImageAnnotationEditorToolArgs>();
    tool.document_id = id.c_str();
    tool.tool_kind = 3;
    tool.thickness = 2;
    tool.opacity = 1;
    tool.font_size = 40;
    tool.font_weight = 400;
    result.size = sizeof(result);
    ASSERT_EQ(Run(WithPayload(34, tool), result).code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);

    // The pointer's feedback arrives in value; a payload with its own output is refused.
    std::uint32_t own = 0;
    auto pointer = Sized<OrvexToolsImageAnnotationEditorPointerArgs>();
    pointer.surface_id = u"control-view";
    pointer.event_kind = 1;
    pointer.pointer_id = 4;
    pointer.x = 10;
    pointer.y = 10;
    pointer.feedback = &own;
    std::uint64_t refusedJob = 5;
    const OrvexToolsControlArgs withOutput = WithPayload(35, pointer);
    EXPECT_EQ(Take(orvex_tools_control_begin(tools, &withOutput, &refusedJob)).message,
              u"Check the selected options and try again.");
    EXPECT_EQ(refusedJob, 0u);
    pointer.feedback = nullptr;
    result.size = sizeof(result);
    ASSERT_EQ(Run(WithPayload(35, pointer), result).code, OrvexToolsStatusOk);
    // The layout is the same as in the direct export: 7 in the low byte and the tool kind in the
    // next, so tool 3 gives 7 + 3 * 256 = 775.
    EXPECT_EQ(result.value, 7u | 3u * 256u);
    orvex_tools_control_result_dispose(&result);
    // The end event follows the start without a move in between. Its own position has to set the
    // end of the arrow, which is why end_x is 40 below.
    pointer.event_kind = 3;
    pointer.x = 40;
    result.size = sizeof(result);
    ASSERT_EQ(Run(WithPayload(35, pointer), result).code, OrvexToolsStatusOk);
    // The arrow tool no longer shows in the second byte, which is now 0: finishing the gesture
    // went back to the selection tool.
    EXPECT_EQ(result.value, 1u) << "the selection tool, over the base image";
    orvex_tools_control_result_dispose(&result);

    result.size = sizeof(result);
    ASSERT_EQ(Run(ControlRequest(10, id.c_str()), result).code, OrvexToolsStatusOk);
    const auto* layers = static_cast<const OrvexToolsImageAnnotationLayerListDescriptor*>(result.items);
    ASSERT_EQ(layers->count, 2u);
    const auto& arrow = static_cast<const OrvexToolsImageAnnotationLayerDescriptor*>(layers->items)[1];
    EXPECT_EQ(Text(arrow.name), u"Arrow 1");
    EXPECT_EQ(arrow.end_x, 40.0);
    orvex_tools_control_result_dispose(&result);

    auto resize = Sized<OrvexToolsImageAnnotationEditorResizeArgs>();
    resize.surface_id = u"control-view";
    resize.width = 128;
    resize.height = 64;
    // The scale and the visible flag are left at zero and the resize is accepted all the same. The
    // generation has to name the attached surface, here 9.
    resize.generation = 9;
    result.size = sizeof(result);
    ASSERT_EQ(Run(WithPayload(32, resize), result).code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);
    result.size = sizeof(result);
    ASSERT_EQ(Run(ControlRequest(30, id.c_str()), result).code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);
    auto detach = Sized<OrvexToolsImageAnnotationEditorDetachArgs>();
    detach.surface_id = u"control-view";
    detach.generation = 9;
    result.size = sizeof(result);
    ASSERT_EQ(Run(WithPayload(33, detach), result).code, OrvexToolsStatusOk);
    orvex_tools_control_result_dispose(&result);
    result.size = sizeof(result);
    // The event is valid in itself and worked before, so NotFound comes from the surface having
    // been detached, just as with the direct export.
    pointer.event_kind = 1;
    EXPECT_EQ(Run(WithPayload(35, pointer), result).code, OrvexToolsStatusNotFound);
}

} // namespace
