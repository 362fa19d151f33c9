// The media tool document exports as a host calls them: record checks before the
// session, descriptors that own copies of every text, and the store's answers mapped
// onto interface codes.

#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/tools.h"

#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools_abi/tools_abi_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using namespace OrvexToolsAbiTest;

namespace fs = std::filesystem;

// Builds an output record that is zeroed except for its size. The size has to be set before a
// call, because the exports refuse a descriptor whose size does not match; the zeroed owner lets a
// test see whether a call filled the record.
OrvexToolsMediaDocumentDescriptor EmptyDescriptor()
{
    OrvexToolsMediaDocumentDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    return descriptor;
}

// The smallest set of arguments the upsert accepts in these tests. Each test takes a new copy and
// changes only the fields it is about, so a refusal can be traced to that change. All texts stay
// null, including the document id.
OrvexToolsMediaUpsertArgs Annotation()
{
    OrvexToolsMediaUpsertArgs args{};
    args.size = sizeof(args);
    args.kind = 5;
    args.encodingPreset = 4;
    return args;
}

// Adds nothing to its base; the separate type gives these tests their own suite name, and gtest
// builds a new fixture object for each of them.
class MediaDocumentExportsTest : public ToolsSessionTest
{
};

TEST_F(MediaDocumentExportsTest, MisshapenRecordsAreRefusedBeforeTheSessionAndLeftAsTheyAre)
{
    // Checked before the handle, which is stale here.
    const OrvexToolsHandle stale{tools.id + 100, tools.generation, 1};
    // Only the size is set, to a value the exports refuse. The same record is passed to get,
    // upsert and submit, so one comparison at the end covers all three.
    OrvexToolsMediaDocumentDescriptor wrong{};
    wrong.size = 455;
    // Snapshot taken before any call, for the byte comparison below: a refused call must not write
    // to the record, not even to clear it.
    const OrvexToolsMediaDocumentDescriptor before = wrong;
    OrvexToolsMediaDocumentDescriptor good = EmptyDescriptor();
    OrvexToolsMediaUpsertArgs shortArgs = Annotation();
    shortArgs.size = 231;
    // The size is right here and only flags is nonzero, so this refusal comes from the flags check
    // and not from the size check.
    OrvexToolsMediaUpsertArgs flagged = Annotation();
    flagged.flags = 1;
    const OrvexToolsMediaUpsertArgs args = Annotation();
    // A string list with a size the export refuses; its owner must still be null after the call.
    OrvexToolsStringListDescriptor list{};
    list.size = 24;

    EXPECT_EQ(Take(orvex_tools_media_get_document_count(stale, nullptr)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(Take(orvex_tools_media_get_document(stale, 0, &wrong)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(Take(orvex_tools_media_get_document(stale, 0, nullptr)).code, OrvexToolsStatusInvalidArgument);
    // The output record is well formed here, so the null arguments alone cause the refusal. The
    // next two calls swap this around: first short arguments with a good output, then good
    // arguments with a wrong output.
    EXPECT_EQ(Take(orvex_tools_media_upsert_document(stale, nullptr, &good)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(Take(orvex_tools_media_upsert_document(stale, &shortArgs, &good)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(Take(orvex_tools_media_upsert_document(stale, &args, &wrong)).code, OrvexToolsStatusInvalidArgument);
    const Outcome flags = Take(orvex_tools_media_upsert_document(stale, &flagged, &good));
    EXPECT_EQ(flags.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(flags.message, u"Tool operation could not be completed.");
    EXPECT_EQ(Take(orvex_tools_media_submit_document(stale, u"x", &wrong)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(Take(orvex_tools_media_enumerate_video_inputs(stale, u"/", &list)).code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(std::memcmp(&wrong, &before, sizeof(wrong)), 0);
    EXPECT_EQ(list.owner, nullptr);

    // Well-formed records with the stale handle reach the session check.
    std::uint32_t count = 7;
    EXPECT_EQ(Take(orvex_tools_media_get_document_count(stale, &count)).code, OrvexToolsStatusStaleHandle);
    // 7 is a marker value: a call that fails on the handle must leave the caller's count alone
    // rather than set it to 0.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(Take(orvex_tools_media_cancel_all(stale)).code, OrvexToolsStatusStaleHandle);
}

TEST_F(MediaDocumentExportsTest, AnUpsertIsDescribedWithCopiesOfEveryTextAndItsDefaultsApplied)
{
    // The values below are ones the store does not keep as given. A zero frame rate denominator
    // and a zero start number both become 1, and the switches given as 2 and 0xFFFFFFFF are both
    // read back as 1.
    OrvexToolsMediaUpsertArgs args = Annotation();
    args.frameRateDenominator = 0;
    args.sequenceStartNumber = 0;
    args.overwrite = 2;
    args.extractSingleFrame = 0xFFFFFFFFu;
    args.aspectRatio = u"16:9";
    OrvexToolsMediaDocumentDescriptor upserted = EmptyDescriptor();
    ASSERT_EQ(Take(orvex_tools_media_upsert_document(tools, &args, &upserted)).code, OrvexToolsStatusOk);
    EXPECT_NE(upserted.owner, nullptr);
    // No id was passed in, so the store makes one up from a counter. The removal below relies on
    // this exact text.
    EXPECT_EQ(Text(upserted.documentId), u"media-tool-document-1");
    EXPECT_EQ(Text(upserted.name), u"Image annotation");
    EXPECT_EQ(upserted.kind, 5u);
    EXPECT_EQ(upserted.state, 1u);
    EXPECT_EQ(Text(upserted.aspectRatio), u"16:9");
    // A text that was never given comes back as an all-zero string record, so a host must expect
    // no buffer there.
    EXPECT_TRUE(IsAllZero(upserted.inputPath));
    EXPECT_EQ(upserted.frameRateDenominator, 1u);
    EXPECT_EQ(upserted.sequenceStartNumber, 1u);
    EXPECT_EQ(upserted.overwrite, 1u);
    EXPECT_EQ(upserted.extractSingleFrame, 1u);
    // Left at zero in the arguments, so it stays 0: only nonzero switches turn into 1.
    EXPECT_EQ(upserted.fastStart, 0u);
    EXPECT_EQ(upserted.encodingPreset, 4u);
    EXPECT_EQ(Text(upserted.statusText), u"Ready.");
    EXPECT_EQ(upserted.canSubmit, 1u);
    EXPECT_EQ(upserted.canCancel, 0u);

    std::uint32_t count = 0;
    ASSERT_EQ(Take(orvex_tools_media_get_document_count(tools, &count)).code, OrvexToolsStatusOk);
    EXPECT_EQ(count, 1u);
    OrvexToolsMediaDocumentDescriptor listed = EmptyDescriptor();
    ASSERT_EQ(Take(orvex_tools_media_get_document(tools, 0, &listed)).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(listed.documentId), u"media-tool-document-1");
    OrvexToolsMediaDocumentDescriptor beyond = EmptyDescriptor();
    // With one document the only valid index is 0, so passing count, which is 1, asks for the
    // first index past the end.
    const Outcome outside = Take(orvex_tools_media_get_document(tools, count, &beyond));
    EXPECT_EQ(outside.code, OrvexToolsStatusNotFound);
    EXPECT_EQ(outside.message, u"Media tool document index is outside the session snapshot.");

    // The copies outlive the document.
    ASSERT_EQ(Take(orvex_tools_media_remove_document(tools, u"media-tool-document-1")).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(listed.name), u"Image annotation");
    // The id is gone after the first removal, so a repeat answers not found instead of passing
    // silently.
    EXPECT_EQ(Take(orvex_tools_media_remove_document(tools, u"media-tool-document-1")).code, OrvexToolsStatusNotFound);

    orvex_tools_media_document_descriptor_dispose(&upserted);
    EXPECT_TRUE(IsAllZero(upserted));
    // The first dispose zeroed the record, so a second one finds nothing to release. A null
    // pointer is accepted as well.
    orvex_tools_media_document_descriptor_dispose(&upserted);
    orvex_tools_media_document_descriptor_dispose(&listed);
    orvex_tools_media_document_descriptor_dispose(nullptr);
}

TEST_F(MediaDocumentExportsTest, KindsAndValuesTheStoreCannotTakeAreRefused)
{
    // Shared by all the refused calls below. Its owner is checked once after them, which shows
    // that none of them filled it.
    OrvexToolsMediaDocumentDescriptor descriptor = EmptyDescriptor();
    OrvexToolsMediaUpsertArgs args = Annotation();
    for (const std::uint32_t kind : {0u, 4u, 6u})
    {
        args.kind = kind;
        const Outcome refused = Take(orvex_tools_media_upsert_document(tools, &args, &descriptor));
        EXPECT_EQ(refused.code, OrvexToolsStatusInvalidArgument) << kind;
        EXPECT_EQ(refused.message, u"The requested media operation is unavailable.") << kind;
    }
    // Starts again from valid arguments, since the loop left kind at 6 and that would be refused
    // before the rotation is looked at.
    args = Annotation();
    args.rotationDegrees = 45;
    const Outcome rotation = Take(orvex_tools_media_upsert_document(tools, &args, &descriptor));
    EXPECT_EQ(rotation.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(rotation.message, u"Media tool rotation must be 0, 90, 180 or 270 degrees.");
    // An encoding preset out of range reaches the store as all ones, which it refuses.
    args = Annotation();
    args.encodingPreset = 9;
    const Outcome preset = Take(orvex_tools_media_upsert_document(tools, &args, &descriptor));
    EXPECT_EQ(preset.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(preset.message, u"Unsupported encoding preset.");
    EXPECT_EQ(descriptor.owner, nullptr);

    args = Annotation();
    args.documentId = u"image";
    ASSERT_EQ(Take(orvex_tools_media_upsert_document(tools, &args, &descriptor)).code, OrvexToolsStatusOk);
    orvex_tools_media_document_descriptor_dispose(&descriptor);
    // Dispose zeroes the whole record, size included, so the size must be set again before the
    // record can be passed to another call.
    descriptor.size = sizeof(descriptor);
    const Outcome submitted = Take(orvex_tools_media_submit_document(tools, u"image", &descriptor));
    EXPECT_EQ(submitted.code, OrvexToolsStatusUnavailable);
    EXPECT_EQ(submitted.message, u"Image annotation documents must be exported from the image editor.");
    EXPECT_EQ(Take(orvex_tools_media_cancel_document(tools, u"missing")).code, OrvexToolsStatusNotFound);
    // Cancelling a document that exists but is not running succeeds; only an unknown id, as in the
    // call above, is an error.
    EXPECT_EQ(Take(orvex_tools_media_cancel_document(tools, u"image")).code, OrvexToolsStatusOk);
    EXPECT_EQ(Take(orvex_tools_media_cancel_all(tools)).code, OrvexToolsStatusOk);
}

TEST_F(MediaDocumentExportsTest, AnOutputPathIsProposedFromTheSourceOrRefusedWithAClearedResult)
{
    OrvexToolsMediaOutputPathArgs args{};
    args.size = sizeof(args);
    args.kind = 1;
    // The upper-case extension shows that the proposal drops the source's extension and takes the
    // one of the output format: clip.MP4 becomes clip_converted.mp4 in the same folder.
    args.sourcePath = u"/videos/clip.MP4";
    args.outputFormat = u"mp4";
    args.options = 1;
    OrvexToolsOwnedString path{};
    ASSERT_EQ(Take(orvex_tools_media_resolve_output_path(tools, &args, &path)).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(path), u"/videos/clip_converted.mp4");
    orvex_tools_owned_string_dispose(&path);

    args.outputFormat = u"no such format!";
    const Outcome refused = Take(orvex_tools_media_resolve_output_path(tools, &args, &path));
    EXPECT_EQ(refused.code, OrvexToolsStatusInvalidArgument);
    EXPECT_EQ(refused.message, u"Choose a valid media output format.");
    EXPECT_TRUE(IsAllZero(path));
    // The output format is still the bad one from above, yet the message is about the request, so
    // the size is checked before the format.
    args.size = 40;
    EXPECT_EQ(Take(orvex_tools_media_resolve_output_path(tools, &args, &path)).message,
              u"Media output path request is invalid.");
}

TEST_F(MediaDocumentExportsTest, AFoldersVideosAreListedAsOneOwnedList)
{
    const Orvex::Tests::TemporaryFolder folder;
    // Two names count as videos, one with an upper-case extension, and c.txt does not. The folder
    // d.mkv, made below, has a video extension but must be left out because it is not a file.
    for (const char* name : {"a.MP4", "B.mov", "c.txt"})
    {
        std::ofstream(folder.Path() / name) << "x";
    }
    fs::create_directory(folder.Path() / "d.mkv");
    fs::create_directory(folder.Path() / "empty");
    const std::u16string path = folder.Path().u16string();

    OrvexToolsStringListDescriptor list{};
    list.size = sizeof(list);
    ASSERT_EQ(Take(orvex_tools_media_enumerate_video_inputs(tools, path.c_str(), &list)).code, OrvexToolsStatusOk);
    ASSERT_EQ(list.count, 2u);
    // By character code B (0x42) would come before a (0x61), so the expected order a.MP4, B.mov
    // ignores case.
    EXPECT_EQ(fs::path(Text(list.items[0])).filename(), "a.MP4");
    EXPECT_EQ(fs::path(Text(list.items[1])).filename(), "B.mov");
    // The items have no owner of their own: their text belongs to the list and goes away with the
    // list's dispose, so a host must not keep an item beyond it.
    EXPECT_EQ(list.items[0].owner, nullptr);
    orvex_tools_string_list_descriptor_dispose(&list);

    list.size = sizeof(list);
    const std::u16string empty = (folder.Path() / "empty").u16string();
    ASSERT_EQ(Take(orvex_tools_media_enumerate_video_inputs(tools, empty.c_str(), &list)).code, OrvexToolsStatusOk);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
    // An empty folder is a success with no items, but the list still has an owner, so it has to be
    // disposed like a filled one.
    EXPECT_NE(list.owner, nullptr);
    orvex_tools_string_list_descriptor_dispose(&list);

    list.size = sizeof(list);
    // The path exists but names a file, and the answer is the same as for a folder that is not
    // there.
    const std::u16string file = (folder.Path() / "c.txt").u16string();
    const Outcome notFolder = Take(orvex_tools_media_enumerate_video_inputs(tools, file.c_str(), &list));
    EXPECT_EQ(notFolder.code, OrvexToolsStatusNotFound);
    EXPECT_EQ(notFolder.message, u"Video folder was not found.");
    EXPECT_EQ(list.owner, nullptr);
}

} // namespace
