// The subtitle store: the grammar files are imported by, the edits and the records
// they keep, and the files every export format writes.

#include "tools/src/subtitles/SubtitleDocumentStore.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Tools;
using namespace Orvex::Native::Tools::Media;

// Expected values for one cue. Times are in milliseconds and `text` uses bare line feeds, even
// where the imported bytes had CRLF.
struct Cue
{
    std::uint64_t start;
    std::uint64_t end;
    std::wstring text;
};

// One import case. `bytes` is a narrow string because the file is written byte for byte, including
// a byte order mark where a case needs one.
struct ParseCase
{
    const char* name;
    std::string bytes;
    std::vector<Cue> cues; // empty: the import fails with `failureKey`
    std::wstring failureKey = {};
};

class SubtitleStoreTest : public testing::Test
{
protected:
    // Writes `bytes` into the test's own folder and returns the path. A second call with the same
    // name reuses the path, so a test that needs several files at once must pass different names.
    fs::path File(std::string_view bytes, const char* name = "input.srt")
    {
        const fs::path file = folder.Path() / name;
        Orvex::Tests::WriteFileBytes(file, bytes);
        return file;
    }

    // Imports `bytes` and returns the new document's id.
    std::wstring Import(std::string_view bytes)
    {
        SubtitleDocumentSnapshot snapshot;
        const fs::path file = File(bytes);
        // The video path is never created on disk, so this import also shows that the source only
        // has to be named, not present.
        const ToolStatus status = store.ImportDocument(file, folder.Path() / "talk.mp4", snapshot);
        // EXPECT is used because ASSERT macros return from a void function and cannot compile in
        // one that returns a value. After a failure the helper still returns whatever id the
        // snapshot holds. The message is narrowed character by character, which suits plain ASCII
        // text only.
        EXPECT_EQ(status.code, ToolStatusCode::Ok) << std::string(status.message.begin(), status.message.end());
        return snapshot.id;
    }

    // An index past the end gives a default cue, so a missing cue shows up as a failed comparison
    // instead of a read outside the vector.
    SubtitleCueSnapshot CueOf(const std::wstring& documentId, std::size_t index)
    {
        const std::vector<SubtitleCueSnapshot> cues = store.SnapshotCues(documentId);
        return index < cues.size() ? cues[index] : SubtitleCueSnapshot{};
    }

    // Searches a fresh list of snapshots on each call. The result does not follow later edits, so
    // call it again after each change whose status or counts matter.
    SubtitleDocumentSnapshot DocumentOf(const std::wstring& documentId)
    {
        for (const SubtitleDocumentSnapshot& document : store.SnapshotDocuments())
        {
            if (document.id == documentId)
            {
                return document;
            }
        }
        return {};
    }

    // `start` and `length` carry the range for RemoveRange; the tests leave them at zero for the
    // other operations. Ok is expected even when nothing changes, so callers tell a no-op by
    // `changedCount`. Refusals have to call ApplyTextEdit directly.
    SubtitleTextEditResult Edit(const std::wstring& documentId, const std::wstring& cueId,
                                SubtitleTextEditOperation operation, std::uint32_t start = 0, std::uint32_t length = 0)
    {
        SubtitleTextEditResult result;
        const ToolStatus status = store.ApplyTextEdit({documentId, cueId, operation, start, length}, result);
        EXPECT_EQ(status.code, ToolStatusCode::Ok);
        return result;
    }

    // Exports to a file and returns its bytes, so comparisons cover exact line endings and
    // encoding. A successful export also replaces the document's status message, so read an
    // earlier status before calling this.
    std::string Export(const std::wstring& documentId, SubtitleExportFormat format, const char* name = "out")
    {
        SubtitleDocumentSnapshot snapshot;
        const fs::path output = folder.Path() / name;
        EXPECT_EQ(store.ExportDocument(documentId, output, format, snapshot).code, ToolStatusCode::Ok);
        return Orvex::Tests::ReadFileBytes(output);
    }

    // Declared before the store so that it is destroyed after it. GoogleTest builds a new fixture
    // for each test, which is why document numbers start from 1 in every test.
    Orvex::Tests::TemporaryFolder folder;
    SubtitleDocumentStore store;
};

// A block may open with a line of digits, which is dropped when a timing line follows. The timing
// line needs hours, and the text then runs to the next blank line. A line that starts a block
// without timing becomes a cue of its own, two seconds long.
TEST_F(SubtitleStoreTest, FilesAreReadAsSrtWebVttOrPlainLinesByTheBlockGrammar)
{
    // Shared by timings that cannot be read and by ranges whose end is not after their start.
    const std::wstring invalidRange = L"native.26a13388f299f5e2";
    const std::wstring noCues = L"native.0f5b4b6cf502af51";
    // Untimed cue number n starts at (n - 1) * 2000. In "one", a timed "two", "three", the last is
    // cue 3 and gets 4000 to 6000, although cue 2 ends at 11000. Fields are simply added up:
    // 00:00:75.1500 is 75 * 1000 + 1500 = 76500, and 01:70:00.000 is 3600000 + 4200000 = 7800000.
    // The last field is a plain count, so ",5" adds 5 milliseconds, not 500.
    const ParseCase cases[] = {
        {"empty file", "", {}, noCues},
        {"blank lines only", "\n \r\n\t\n", {}, noCues},
        {"srt",
         "1\n00:00:01,000 --> 00:00:02,500\n  Hello  \nworld\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n",
         {{1000, 2500, L"Hello\nworld"}, {3000, 4000, L"Bye"}}},
        {"crlf srt", "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello\r\nworld\r\n\r\n", {{1000, 2500, L"Hello\nworld"}}},
        {"bom then webvtt", "\xEF\xBB\xBFWEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHi\n", {{1000, 2000, L"Hi"}}},
        {"webvtt after an empty first line is text", "\nWEBVTT\n", {{0, 2000, L"WEBVTT"}}},
        {"small-letter webvtt is text", "webvtt\n", {{0, 2000, L"webvtt"}}},
        {"webvtt header lines and named cues become plain cues",
         "WEBVTT\nKind: captions\n\nintro\n00:00:05.000 --> 00:00:06.000\nA\n\n7\n00:00:07.000 --> 00:00:08.000\nB\n",
         {{0, 2000, L"Kind: captions"}, {2000, 4000, L"intro"}, {5000, 6000, L"A"}, {7000, 8000, L"B"}}},
        {"timing without hours", "00:01.000 --> 00:02.000\nHi\n", {}, invalidRange},
        {"settings after the end", "00:00:01.000 --> 00:00:02.000 align:start line:0\nHi\n", {{1000, 2000, L"Hi"}}},
        {"end equal to start", "00:00:01.000 --> 00:00:01.000\nHi\n", {}, invalidRange},
        {"timing followed by a blank line",
         "00:00:01.000 --> 00:00:02.000\n\nNext\n",
         {{1000, 2000, L""}, {2000, 4000, L"Next"}}},
        {"an arrow between words starting a block", "first line\nfoo --> bar\n", {}, invalidRange},
        {"an arrow inside cue text", "00:00:01.000 --> 00:00:02.000\nfoo --> bar\n", {{1000, 2000, L"foo --> bar"}}},
        {"blocks without a blank line run together",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1000, 2000, L"A\n2\n00:00:03,000 --> 00:00:04,000\nB"}}},
        {"a last line of digits is a cue", "hello\n42", {{0, 2000, L"hello"}, {2000, 4000, L"42"}}},
        {"three plain lines", "one\ntwo\nthree\n", {{0, 2000, L"one"}, {2000, 4000, L"two"}, {4000, 6000, L"three"}}},
        {"synthetic times follow the cue number",
         "one\n\n00:00:10.000 --> 00:00:11.000\ntwo\n\nthree\n",
         {{0, 2000, L"one"}, {10000, 11000, L"two"}, {4000, 6000, L"three"}}},
        {"a one-digit last field counts milliseconds", "00:00:01,5 --> 00:01:00,000\nx\n", {{1005, 60000, L"x"}}},
        {"no range checks on the fields", "00:00:75.1500 --> 01:70:00.000\nx\n", {{76500, 7800000, L"x"}}},
        {"a negative field", "00:00:-1.000 --> 00:00:02.000\nx\n", {}, invalidRange},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubtitleDocumentSnapshot snapshot;
        // A marker value: a failed import must leave the caller's snapshot as it was.
        snapshot.id = L"untouched";
        const fs::path file = File(c.bytes);
        // The subtitle file doubles as its own source here, since only the parsing matters.
        const ToolStatus status = store.ImportDocument(file, file, snapshot);
        if (c.cues.empty())
        {
            EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
            EXPECT_EQ(status.messageKey, c.failureKey);
            EXPECT_EQ(snapshot.id, L"untouched");
            continue;
        }
        // Stops the whole test, not just this case, because the lines below depend on a valid
        // document id.
        ASSERT_EQ(status.code, ToolStatusCode::Ok);
        const std::vector<SubtitleCueSnapshot> cues = store.SnapshotCues(snapshot.id);
        // Must hold before the loop indexes both lists with one counter.
        ASSERT_EQ(cues.size(), c.cues.size());
        for (std::size_t index = 0; index < cues.size(); ++index)
        {
            // Cue ids restart at 1 in each document, though this one store collects the documents
            // of all successful cases.
            EXPECT_EQ(cues[index].id, L"subtitle-cue-" + std::to_wstring(index + 1));
            EXPECT_EQ(cues[index].startMilliseconds, c.cues[index].start);
            EXPECT_EQ(cues[index].endMilliseconds, c.cues[index].end);
            EXPECT_EQ(cues[index].text, c.cues[index].text);
            // Import keeps a second copy of the text. Later edits are measured against it and
            // RestoreOriginal brings it back.
            EXPECT_EQ(cues[index].originalText, c.cues[index].text);
            EXPECT_EQ(cues[index].role, L"Normal");
            EXPECT_TRUE(cues[index].included);
            EXPECT_FALSE(cues[index].edited);
        }
    }
}

// Blank paths are InvalidArgument, paths that are not regular files are NotFound, and bytes that
// do not decode as UTF-8 are InvalidArgument again with a key of their own.
TEST_F(SubtitleStoreTest, FilesThatAreNotUtf8TextOrNotFilesAreRefusedAndTakeNoDocumentNumber)
{
    struct ReadCase
    {
        const char* name;
        fs::path file;
        fs::path source;
        ToolStatusCode code;
        std::wstring key;
    };
    // The files are written while this table is built, all before the loop runs, so each needs its
    // own name. The UTF-16 bytes carry an explicit length of 6 because a plain literal would end
    // at its first zero byte. In "caf\xC3\n" the byte C3 announces a continuation byte, and the
    // line feed is not one.
    const ReadCase cases[] = {
        {"utf-16", File(std::string("\xFF\xFE\x31\x00\n\x00", 6), "utf16.srt"), "talk.mp4",
         ToolStatusCode::InvalidArgument, L"native.2d9cbdc5a7c1a770"},
        {"invalid utf-8", File("caf\xC3\n", "bad.srt"), "talk.mp4", ToolStatusCode::InvalidArgument,
         L"native.2d9cbdc5a7c1a770"},
        {"a folder", folder.Path(), "talk.mp4", ToolStatusCode::NotFound, L"native.566fcb3a711e38fd"},
        {"a missing file", folder.Path() / "missing.srt", "talk.mp4", ToolStatusCode::NotFound,
         L"native.566fcb3a711e38fd"},
        {"a blank file path", " \t", "talk.mp4", ToolStatusCode::InvalidArgument, L"native.b0c6e272630a0d22"},
        {"a blank source", File("hello\n", "fine.srt"), "\r\n", ToolStatusCode::InvalidArgument,
         L"native.424c110bd264a7e6"},
    };
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubtitleDocumentSnapshot snapshot;
        const ToolStatus status = store.ImportDocument(c.file, c.source, snapshot);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.messageKey, c.key);
        EXPECT_TRUE(snapshot.id.empty());
    }
    EXPECT_TRUE(store.SnapshotDocuments().empty());
    // After six refusals the next import still gets number 1, so a number is used up only by an
    // import that succeeds.
    EXPECT_EQ(Import("hello\n"), L"subtitle-document-1");
}

// Covers the snapshot an import hands back, and that importing the same file twice gives two
// independent documents.
TEST_F(SubtitleStoreTest, AnImportedDocumentDescribesItsFileSourceAndCues)
{
    const fs::path file =
        File("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:09,000\nB\n", "talk.en.srt");
    SubtitleDocumentSnapshot snapshot;
    ASSERT_EQ(store.ImportDocument(file, "/media/talk.mp4", snapshot).code, ToolStatusCode::Ok);
    EXPECT_EQ(snapshot.id, L"subtitle-document-1");
    EXPECT_EQ(snapshot.displayName, L"talk.en.srt");
    EXPECT_EQ(snapshot.sourceVideo, fs::path("/media/talk.mp4"));
    EXPECT_EQ(snapshot.cueCount, 2u);
    EXPECT_EQ(snapshot.includedCueCount, 2u);
    // The duration is where the last cue ends, 9000, not the time the cues cover, which would be
    // 1000 + 6000 = 7000.
    EXPECT_EQ(snapshot.durationMilliseconds, 9000u);
    EXPECT_EQ(snapshot.statusMessage, L"Subtitle document imported.");
    EXPECT_EQ(snapshot.statusMessageKey, L"native.5122fb03dcd80099");

    // The same file again is a new document whose cues count from 1 again.
    ASSERT_EQ(store.ImportDocument(file, file, snapshot).code, ToolStatusCode::Ok);
    EXPECT_EQ(snapshot.id, L"subtitle-document-2");
    EXPECT_EQ(CueOf(snapshot.id, 0).id, L"subtitle-cue-1");
    EXPECT_TRUE(store.SnapshotCues(L"subtitle-document-3").empty());
    // Ids are matched exactly: a leading space is not trimmed, and an unknown id gives an empty
    // list rather than an error.
    EXPECT_TRUE(store.SnapshotCues(L" subtitle-document-1").empty());
}

TEST_F(SubtitleStoreTest, DocumentsListByIdAsTextSoTenComesBeforeTwo)
{
    // Eleven documents are the fewest that give two ids, 10 and 11, which sort between 1 and 2 as
    // text.
    for (int index = 0; index < 11; ++index)
    {
        Import("line\n");
    }
    std::vector<std::wstring> ids;
    for (const SubtitleDocumentSnapshot& document : store.SnapshotDocuments())
    {
        // Drops the common prefix so the expected order can be written as bare numbers.
        ids.push_back(document.id.substr(std::wstring(L"subtitle-document-").size()));
    }
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"1", L"10", L"11", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}));
}

TEST_F(SubtitleStoreTest, ClearingEmptiesTheCuesButKeepsTheDocument)
{
    const std::wstring id = Import("one\ntwo\n");
    ASSERT_EQ(store.ClearDocument(id).code, ToolStatusCode::Ok);
    // Clearing an already empty document is also Ok.
    ASSERT_EQ(store.ClearDocument(id).code, ToolStatusCode::Ok);
    // Taken before the export below, which would replace the "cleared" status this snapshot is
    // checked for.
    const SubtitleDocumentSnapshot document = DocumentOf(id);
    EXPECT_EQ(document.cueCount, 0u);
    EXPECT_EQ(document.includedCueCount, 0u);
    EXPECT_EQ(document.durationMilliseconds, 0u);
    EXPECT_EQ(document.displayName, L"input.srt");
    EXPECT_EQ(document.statusMessage, L"Subtitle document cleared.");
    EXPECT_EQ(document.statusMessageKey, L"native.cddc6508533690a3");
    EXPECT_EQ(Export(id, SubtitleExportFormat::Srt), "");

    // A blank id and an unknown id are told apart by their keys.
    EXPECT_EQ(store.ClearDocument(L" ").messageKey, L"native.737c945de3ffcd76");
    EXPECT_EQ(store.ClearDocument(L"subtitle-document-9").messageKey, L"native.22822f28a76eb698");
}

// One cue update. `before` is imported and `typed` is sent with `included`; the fields after that
// are the expected state. `includedAfter` can differ from `included` because a cue left without
// text is excluded whatever was asked.
struct UpdateCase
{
    const char* name;
    std::wstring before;
    std::wstring typed;
    bool included;
    std::wstring text;
    std::vector<std::wstring> removed;
    bool includedAfter;
    bool edited;
};

TEST_F(SubtitleStoreTest, AnUpdatedCueRecordsTheCharactersItsNewTextNoLongerHolds)
{
    // The removed text is what lies between the start and the end the two texts share. For "we
    // recieve it" and "we receive it" these are "we rec" and "ve it", which leaves "ie". What
    // remains is split at white space, so emptying "hello world" records two words. White space is
    // cleaned before comparing, so a text differing only in spacing does not count as edited.
    // Excluding a cue does not either.
    const UpdateCase cases[] = {
        {"its own text", L"hello big world", L"hello big world", true, L"hello big world", {}, true, false},
        {"the middle word removed", L"hello big world", L"hello world", true, L"hello world", {L"big"}, true, true},
        {"a word replaced", L"the cat sat", L"the dog sat", true, L"the dog sat", {L"cat"}, true, true},
        {"a typo corrected", L"we recieve it", L"we receive it", true, L"we receive it", {L"ie"}, true, true},
        {"words added", L"hello world", L"hello big new world", true, L"hello big new world", {}, true, true},
        {"white space cleaned", L"hello world", L"  hello \n\t world ", true, L"hello world", {}, true, false},
        {"only spaces", L"hello world", L"   ", true, L"", {L"hello", L"world"}, false, true},
        {"excluded on request", L"hello world", L"hello world", false, L"hello world", {}, false, false},
    };
    for (const UpdateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Copies each wide character into one byte, which is valid UTF-8 only because these texts
        // are ASCII.
        const std::string utf8(c.before.begin(), c.before.end());
        const std::wstring id = Import(utf8 + "\n");
        SubtitleCueSnapshot out;
        // The update replaces the times as well. The imported line ran from 0 to 2000, so the 1500
        // expected below as the duration proves the document was recalculated.
        ASSERT_EQ(store.UpdateCue({id, L"subtitle-cue-1", 500, 1500, c.typed, c.included}, out).code,
                  ToolStatusCode::Ok);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.removedWords, c.removed);
        EXPECT_EQ(out.included, c.includedAfter);
        EXPECT_EQ(out.edited, c.edited);
        EXPECT_EQ(out.originalText, c.before);
        EXPECT_EQ(out.startMilliseconds, 500u);
        EXPECT_EQ(out.endMilliseconds, 1500u);
        const SubtitleDocumentSnapshot document = DocumentOf(id);
        EXPECT_EQ(document.statusMessage, L"Subtitle cue updated.");
        EXPECT_EQ(document.includedCueCount, c.includedAfter ? 1u : 0u);
        EXPECT_EQ(document.durationMilliseconds, 1500u);
    }
}

// The checks run in this order: blank ids, then the time range, then the document, then the cue.
// Each call below gets past one more check than those before it, except that the first two both
// stop at blank ids.
TEST_F(SubtitleStoreTest, CueUpdatesAreCheckedBeforeTheDocumentIsLookedUp)
{
    const std::wstring id = Import("hello\n");
    SubtitleCueSnapshot out;
    out.id = L"untouched";
    EXPECT_EQ(store.UpdateCue({L"", L"subtitle-cue-1", 0, 1, L"x", true}, out).messageKey, L"native.49bf8508516fd761");
    EXPECT_EQ(store.UpdateCue({id, L"\t", 0, 1, L"x", true}, out).messageKey, L"native.49bf8508516fd761");
    // Both the document and the range are wrong here, and the range is reported. Equal start and
    // end count as an invalid range.
    EXPECT_EQ(store.UpdateCue({L"nobody", L"subtitle-cue-1", 5, 5, L"x", true}, out).messageKey,
              L"native.14ccf424a0e01789");
    EXPECT_EQ(store.UpdateCue({L"nobody", L"subtitle-cue-1", 0, 5, L"x", true}, out).code, ToolStatusCode::NotFound);
    EXPECT_EQ(store.UpdateCue({L"nobody", L"subtitle-cue-1", 0, 5, L"x", true}, out).messageKey,
              L"native.SubtitleDocumentStore.d877f3bd055a");
    EXPECT_EQ(store.UpdateCue({id, L"subtitle-cue-2", 0, 5, L"x", true}, out).messageKey, L"native.fe7ef2c482262cbf");
    // None of the refusals wrote to the output cue, and the checks below show that they left the
    // document's text and status alone too.
    EXPECT_EQ(out.id, L"untouched");
    EXPECT_EQ(CueOf(id, 0).text, L"hello");
    EXPECT_EQ(DocumentOf(id).statusMessage, L"Subtitle document imported.");
}

TEST_F(SubtitleStoreTest, FillerRemovalTakesOutWholeFillersAndRecordsThemWithTheirCommas)
{
    struct FillerCase
    {
        const char* name;
        std::string text;
        std::wstring cleaned; // equal to the text: no change
        std::vector<std::wstring> removed;
    };
    const FillerCase cases[] = {
        {"longer words keep their filler",
         "this is likely unlike an umbrella",
         L"this is likely unlike an umbrella",
         {}},
        {"fillers with their commas",
         "Um, so I mean this is, like, fine uh",
         L"so this is, fine",
         {L"Um,", L"I", L"mean", L"like,", L"uh"}},
        {"repeated letters", "ummm hmmmm okay", L"okay", {L"ummm", L"hmmmm"}},
        {"two-word fillers need exactly one space", "you  know it, you know", L"you know it,", {L"you", L"know"}},
    };
    for (const FillerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::wstring id = Import(c.text + "\n");
        const SubtitleTextEditResult result =
            Edit(id, L"subtitle-cue-1", SubtitleTextEditOperation::RemoveCueFillerWords);
        EXPECT_TRUE(result.hasCue);
        EXPECT_EQ(result.cue.text, c.cleaned);
        EXPECT_EQ(result.cue.removedWords, c.removed);
        // Counts changed cues, not removed words: the case with five recorded words still gives 1.
        EXPECT_EQ(result.changedCount, c.removed.empty() ? 0u : 1u);
        EXPECT_EQ(result.cue.edited, !c.removed.empty());
        // An edit of a named cue sets this status even when it changed nothing, unlike the
        // document-wide removal, which has a separate message for that.
        EXPECT_EQ(DocumentOf(id).statusMessage, L"Subtitle text edit applied.");
    }
}

TEST_F(SubtitleStoreTest, DocumentWideFillerRemovalTouchesOnlyIncludedCuesAndCountsTheChangedOnes)
{
    // Four plain lines make four cues of two seconds each, so the fourth runs from 6000 to 8000,
    // the times its update below repeats.
    const std::wstring id = Import("um\nhello\nuh\nkeep um\n");
    SubtitleCueSnapshot cue;
    ASSERT_EQ(store.UpdateCue({id, L"subtitle-cue-4", 6000, 8000, L"keep um", false}, cue).code, ToolStatusCode::Ok);

    // An empty cue id selects the whole document for this operation. Cues 1 and 3 change, cue 2
    // holds no filler, and cue 4 is skipped because it is excluded.
    SubtitleTextEditResult result = Edit(id, L"", SubtitleTextEditOperation::RemoveFillerWords);
    EXPECT_EQ(result.changedCount, 2u);
    // With no single target there is no cue to hand back, so the cues have to be read from the
    // store.
    EXPECT_FALSE(result.hasCue);
    const std::vector<SubtitleCueSnapshot> cues = store.SnapshotCues(id);
    EXPECT_EQ(cues[0].text, L"");
    // Removing the filler left the cue empty, and an empty cue is excluded automatically. That
    // leaves "hello" as the one included cue.
    EXPECT_FALSE(cues[0].included);
    EXPECT_EQ(cues[0].removedWords, std::vector<std::wstring>{L"um"});
    EXPECT_EQ(cues[1].text, L"hello");
    EXPECT_FALSE(cues[2].included);
    EXPECT_EQ(cues[3].text, L"keep um");
    SubtitleDocumentSnapshot document = DocumentOf(id);
    EXPECT_EQ(document.includedCueCount, 1u);
    EXPECT_EQ(document.statusMessage, L"Removed filler text from included transcript segments.");
    EXPECT_EQ(document.statusMessageKey, L"native.cec33669a956c63e");

    // A blank id works like an empty one. The second pass finds nothing, because the emptied cues
    // are now excluded.
    result = Edit(id, L" ", SubtitleTextEditOperation::RemoveFillerWords);
    EXPECT_EQ(result.changedCount, 0u);
    EXPECT_EQ(DocumentOf(id).statusMessage, L"No common filler words found in included transcript segments.");

    // Restored, both fillers are written again one after the other.
    EXPECT_EQ(Edit(id, L"subtitle-cue-1", SubtitleTextEditOperation::RestoreOriginal).changedCount, 1u);
    EXPECT_EQ(Edit(id, L"subtitle-cue-3", SubtitleTextEditOperation::RestoreOriginal).changedCount, 1u);
    EXPECT_EQ(Export(id, SubtitleExportFormat::PlainText), "um\nhello\nuh\n");

    // Named, even an excluded cue is edited.
    result = Edit(id, L"subtitle-cue-4", SubtitleTextEditOperation::RemoveFillerWords);
    EXPECT_EQ(result.changedCount, 1u);
    EXPECT_EQ(result.cue.text, L"keep");
}

TEST_F(SubtitleStoreTest, MarkingRestoringSpacingAndRangesChangeOnlyWhatTheySay)
{
    // Timings are written out because a block of timing alone is how a cue without text can be
    // imported, and cue 2 has to be one. The three spaces inside cue 1 survive the import.
    const std::wstring id =
        Import("00:00:00.000 --> 00:00:01.000\nalpha   beta gamma\n\n00:00:01.000 --> 00:00:02.000\n\n");
    const std::wstring cue = L"subtitle-cue-1";

    SubtitleTextEditResult result = Edit(id, cue, SubtitleTextEditOperation::MarkImportant);
    EXPECT_EQ(result.changedCount, 1u);
    EXPECT_EQ(result.cue.role, L"Important Point");
    // Changing the role alone marks the cue as edited, while its text is still the imported one.
    EXPECT_TRUE(result.cue.edited);
    EXPECT_EQ(Edit(id, cue, SubtitleTextEditOperation::MarkImportant).changedCount, 0u);

    EXPECT_EQ(Edit(id, cue, SubtitleTextEditOperation::CleanSpacing).cue.text, L"alpha beta gamma");
    EXPECT_EQ(Edit(id, cue, SubtitleTextEditOperation::CleanSpacing).changedCount, 0u);

    // Positions count from 0, so 6 and 4 cover "beta" in "alpha beta gamma". Cutting it leaves two
    // spaces side by side, which are then reduced to one.
    result = Edit(id, cue, SubtitleTextEditOperation::RemoveRange, 6, 4);
    EXPECT_EQ(result.changedCount, 1u);
    EXPECT_EQ(result.cue.text, L"alpha gamma");
    EXPECT_EQ(result.cue.removedWords, std::vector<std::wstring>{L"beta"});
    // A length past the end is clipped. Position 7 is the second letter of "gamma", so "amma" goes
    // and is added after the earlier record instead of replacing it.
    result = Edit(id, cue, SubtitleTextEditOperation::RemoveRange, 7, 1000);
    EXPECT_EQ(result.cue.text, L"alpha g");
    EXPECT_EQ(result.cue.removedWords, (std::vector<std::wstring>{L"beta", L"amma"}));
    // "alpha g" is 7 characters long, so a start of 7 is already the end: nothing is removed, and
    // it is not an error.
    result = Edit(id, cue, SubtitleTextEditOperation::RemoveRange, 7, 5);
    EXPECT_EQ(result.changedCount, 0u);
    EXPECT_EQ(Edit(id, cue, SubtitleTextEditOperation::RemoveRange, 0, 0).changedCount, 0u);
    EXPECT_EQ(DocumentOf(id).statusMessage, L"Subtitle text edit applied.");

    result = Edit(id, cue, SubtitleTextEditOperation::RemoveRange, 0, 7);
    EXPECT_EQ(result.cue.text, L"");
    EXPECT_FALSE(result.cue.included);

    // Restoring undoes everything done so far: text with its original spacing, role, removed
    // words, inclusion and the edited mark. A second restore therefore finds nothing to change.
    result = Edit(id, cue, SubtitleTextEditOperation::RestoreOriginal);
    EXPECT_EQ(result.changedCount, 1u);
    EXPECT_EQ(result.cue.text, L"alpha   beta gamma");
    EXPECT_EQ(result.cue.role, L"Normal");
    EXPECT_TRUE(result.cue.removedWords.empty());
    EXPECT_TRUE(result.cue.included);
    EXPECT_FALSE(result.cue.edited);
    EXPECT_EQ(Edit(id, cue, SubtitleTextEditOperation::RestoreOriginal).changedCount, 0u);

    // A cue imported without text stays out when it is restored.
    SubtitleCueSnapshot updated;
    // Inclusion is requested, but the text is empty. Marking the cue next gives the restore below
    // something to undo, so its count is 1 although the text never changed.
    ASSERT_EQ(store.UpdateCue({id, L"subtitle-cue-2", 1000, 2000, L"", true}, updated).code, ToolStatusCode::Ok);
    EXPECT_EQ(Edit(id, L"subtitle-cue-2", SubtitleTextEditOperation::MarkImportant).changedCount, 1u);
    result = Edit(id, L"subtitle-cue-2", SubtitleTextEditOperation::RestoreOriginal);
    EXPECT_EQ(result.changedCount, 1u);
    EXPECT_FALSE(result.cue.included);
}

// An edit request is checked for its document id, then the operation, then whether the document
// exists, then the cue id, and last whether that cue exists.
TEST_F(SubtitleStoreTest, TextEditsAreRefusedInTheirOrderAndLeaveTheResultReset)
{
    const std::wstring id = Import("hello\n");
    struct RefusalCase
    {
        SubtitleTextEditRequest request;
        ToolStatusCode code;
        std::wstring key;
    };
    // Rows two and three each combine two faults to fix the order. Operation 7 on an unknown
    // document is reported as an invalid argument, so the operation is checked first. A blank cue
    // id on an unknown document is reported as not found, so the document comes before the cue.
    // The fourth row shows that CleanSpacing, unlike RemoveFillerWords, needs a named cue.
    const RefusalCase cases[] = {
        {{L"", L"subtitle-cue-1", static_cast<SubtitleTextEditOperation>(9)},
         ToolStatusCode::InvalidArgument,
         L"native.d6c823bdc99d0cd7"},
        {{L"nobody", L"subtitle-cue-1", static_cast<SubtitleTextEditOperation>(7)},
         ToolStatusCode::InvalidArgument,
         L"native.7b0e34fcaf666529"},
        {{L"nobody", L"", SubtitleTextEditOperation::CleanSpacing},
         ToolStatusCode::NotFound,
         L"native.SubtitleDocumentStore.216fff042e02"},
        {{id, L"  ", SubtitleTextEditOperation::CleanSpacing},
         ToolStatusCode::InvalidArgument,
         L"native.a03a4c9a405c5a67"},
        {{id, L"subtitle-cue-2", SubtitleTextEditOperation::MarkImportant},
         ToolStatusCode::NotFound,
         L"native.SubtitleDocumentStore.9d49e26b6455"},
    };
    for (const RefusalCase& c : cases)
    {
        SubtitleTextEditResult result;
        // Filled with old values to show that ApplyTextEdit resets its result even when it
        // refuses, while ImportDocument and UpdateCue leave their output untouched on failure.
        result.changedCount = 5;
        result.hasCue = true;
        result.cue.text = L"stale";
        const ToolStatus status = store.ApplyTextEdit(c.request, result);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.messageKey, c.key);
        EXPECT_EQ(result.changedCount, 0u);
        EXPECT_FALSE(result.hasCue);
        EXPECT_TRUE(result.cue.text.empty());
    }
    EXPECT_EQ(DocumentOf(id).statusMessage, L"Subtitle document imported.");
}

TEST(SubtitleTimestamps, PrintWithTwoOrMoreHourDigitsInBothForms)
{
    // 3723004 is 3600000 + 2 * 60000 + 3 * 1000 + 4. The flag selects a comma before the
    // milliseconds, as SRT uses; without it a dot is written, as in WebVTT.
    EXPECT_EQ(FormatSubtitleTimestamp(3723004, true), L"01:02:03,004");
    EXPECT_EQ(FormatSubtitleTimestamp(3723004, false), L"01:02:03.004");
    EXPECT_EQ(FormatSubtitleTimestamp(0, true), L"00:00:00,000");
    // 360000000 milliseconds are 100 hours. The hour field grows to three digits instead of
    // wrapping or being cut.
    EXPECT_EQ(FormatSubtitleTimestamp(360000000 + 59999, false), L"100:00:59.999");
    std::uint64_t parsed = 7;
    // Minutes and seconds alone are refused, and the output keeps its old value.
    EXPECT_FALSE(TryParseSubtitleTimestamp(L"01:02.500", parsed));
    EXPECT_EQ(parsed, 7u);
    // White space around each field and separator is accepted.
    EXPECT_TRUE(TryParseSubtitleTimestamp(L" 01 : 02 : 03 , 004 ", parsed));
    EXPECT_EQ(parsed, 3723004u);
}

TEST_F(SubtitleStoreTest, EachFormatWritesTheIncludedCuesInItsLayout)
{
    // The three cues cover text with markup characters and two lines, a cue to be excluded, and an
    // end time of 100 hours. The third has no text until its update below.
    const std::wstring id = Import("00:00:01.000 --> 00:00:02.500\nTom & \"Jerry\" <b>\nsecond line\n\n"
                                   "00:00:03.000 --> 00:00:04.000\nleft out\n\n"
                                   "01:02:03.004 --> 100:00:00.000\n\n");
    SubtitleCueSnapshot cue;
    ASSERT_EQ(store.UpdateCue({id, L"subtitle-cue-2", 3000, 4000, L"left out", false}, cue).code, ToolStatusCode::Ok);
    ASSERT_EQ(store.UpdateCue({id, L"subtitle-cue-3", 3723004, 360000000, L"end", true}, cue).code, ToolStatusCode::Ok);

    // SRT numbers count only the cues written: the excluded second cue leaves no gap, so the third
    // is numbered 2. Markup characters go out unchanged here, in WebVTT and in plain text.
    EXPECT_EQ(Export(id, SubtitleExportFormat::Srt),
              "1\n00:00:01,000 --> 00:00:02,500\nTom & \"Jerry\" <b>\nsecond line\n\n"
              "2\n01:02:03,004 --> 100:00:00,000\nend\n\n");
    EXPECT_EQ(Export(id, SubtitleExportFormat::WebVtt),
              "WEBVTT\n\n00:00:01.000 --> 00:00:02.500\nTom & \"Jerry\" <b>\nsecond line\n\n"
              "01:02:03.004 --> 100:00:00.000\nend\n\n");
    // TTML is XML, so the ampersand, quotes and angle brackets are escaped. The line break inside
    // the cue stays a plain line feed.
    const std::string ttml = Export(id, SubtitleExportFormat::Ttml, "a.ttml");
    EXPECT_EQ(ttml, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n"
                    "<p begin=\"00:00:01.000\" end=\"00:00:02.500\">Tom &amp; &quot;Jerry&quot; &lt;b&gt;\nsecond "
                    "line</p>\n"
                    "<p begin=\"01:02:03.004\" end=\"100:00:00.000\">end</p>\n"
                    "</div></body></tt>\n");
    EXPECT_EQ(Export(id, SubtitleExportFormat::TtmlAlternate, "b.ttml"), ttml);
    // Plain text puts one line feed after each cue and no blank line, so the end of a cue looks
    // like a line break inside one.
    EXPECT_EQ(Export(id, SubtitleExportFormat::PlainText), "Tom & \"Jerry\" <b>\nsecond line\nend\n");

    // Export leaves excluded cues in the document: three are stored and two are included.
    const SubtitleDocumentSnapshot document = DocumentOf(id);
    EXPECT_EQ(document.cueCount, 3u);
    EXPECT_EQ(document.includedCueCount, 2u);
    EXPECT_EQ(document.durationMilliseconds, 360000000u);
    EXPECT_EQ(document.statusMessage, L"Subtitle document exported.");
    EXPECT_EQ(document.statusMessageKey, L"native.c2b6929bbce9347c");
}

TEST_F(SubtitleStoreTest, TheJsonTranscriptListsEveryCueWithItsEditingRecord)
{
    // The record is built by hand and rendered directly, so the generation time is a fixed
    // argument and the whole output can be compared.
    SubtitleDocumentStore::SubtitleDocumentRecord record;
    record.snapshot.sourceVideo = "/media/a \"b\".mp4";
    SubtitleCueSnapshot first;
    first.startMilliseconds = 1500;
    first.endMilliseconds = 3723004;
    first.originalText = L"um back\\slash";
    first.text = std::wstring(L"tab\there\x01\x1F\x7F caf\u00E9 /");
    first.removedWords = {L"um", L"uh,"};
    first.edited = true;
    first.role = L"Important Point";
    // All defaults except that it is excluded. The transcript still lists it, with `included`
    // false, where the other formats would leave it out.
    SubtitleCueSnapshot second;
    second.included = false;
    record.cues = {first, second};
    EXPECT_EQ(RenderSubtitleText(SubtitleExportFormat::JsonTranscript, record, L"2026-03-07T09:05:03Z"),
              "{\n"
              "  \"sourceVideo\": \"/media/a \\\"b\\\".mp4\",\n"
              "  \"generatedUtc\": \"2026-03-07T09:05:03Z\",\n"
              "  \"segments\": [\n"
              "    {\n"
              "      \"startSeconds\": 1.500,\n"
              "      \"endSeconds\": 3723.004,\n"
              "      \"timePoint\": \"00:00:01,500 - 01:02:03,004\",\n"
              "      \"included\": true,\n"
              "      \"edited\": true,\n"
              "      \"originalText\": \"um back\\\\slash\",\n"
              "      \"editedText\": \"tab\\there\\u0001\\u001f\x7F caf\xC3\xA9 /\",\n"
              "      \"removedWords\": [\"um\", \"uh,\"],\n"
              "      \"role\": \"Important Point\",\n"
              "      \"text\": \"tab\\there\\u0001\\u001f\x7F caf\xC3\xA9 /\"\n"
              "    },\n"
              "    {\n"
              "      \"startSeconds\": 0.000,\n"
              "      \"endSeconds\": 0.000,\n"
              "      \"timePoint\": \"00:00:00,000 - 00:00:00,000\",\n"
              "      \"included\": false,\n"
              "      \"edited\": false,\n"
              "      \"originalText\": \"\",\n"
              "      \"editedText\": \"\",\n"
              "      \"removedWords\": [],\n"
              "      \"role\": \"Normal\",\n"
              "      \"text\": \"\"\n"
              "    }\n"
              "  ]\n"
              "}\n");
    // With no cues the `segments` brackets remain on their own lines, so the result is still valid
    // JSON.
    record.cues.clear();
    EXPECT_EQ(
        RenderSubtitleText(SubtitleExportFormat::JsonTranscript, record, L"x"),
        "{\n  \"sourceVideo\": \"/media/a \\\"b\\\".mp4\",\n  \"generatedUtc\": \"x\",\n  \"segments\": [\n  ]\n}\n");
}

TEST_F(SubtitleStoreTest, ADocumentWithoutIncludedCuesWritesOnlyTheFrameOfEachFormat)
{
    const std::wstring id = Import("hello\n");
    SubtitleCueSnapshot cue;
    ASSERT_EQ(store.UpdateCue({id, L"subtitle-cue-1", 0, 2000, L"hello", false}, cue).code, ToolStatusCode::Ok);
    EXPECT_EQ(Export(id, SubtitleExportFormat::Srt), "");
    EXPECT_EQ(Export(id, SubtitleExportFormat::PlainText), "");
    EXPECT_EQ(Export(id, SubtitleExportFormat::WebVtt), "WEBVTT\n\n");
    EXPECT_EQ(Export(id, SubtitleExportFormat::Ttml),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>\n"
              "</div></body></tt>\n");
    // Only a fragment is searched for, because the exported transcript also holds a generation
    // time that the test does not set. Finding the text shows that the excluded cue is still in
    // the transcript.
    EXPECT_NE(Export(id, SubtitleExportFormat::JsonTranscript).find("\"editedText\": \"hello\""), std::string::npos);
}

// Bad arguments and unknown documents leave the caller's snapshot alone. Failures while writing
// are recorded as the document's status and handed back in the snapshot.
TEST_F(SubtitleStoreTest, ExportFailuresAreStoredOnTheDocumentUntilTheNextExport)
{
    const std::wstring id = Import("hello\n");
    // An ordinary file used as a parent folder below, so that creating the folder chain has to
    // fail.
    Orvex::Tests::WriteFileBytes(folder.Path() / "plain-file", "x");
    struct FailureCase
    {
        const char* name;
        std::wstring documentId;
        fs::path output;
        // Kept as a number so that the table can hold 0 and 7, which the exporter refuses. It is
        // cast to the enum at the call.
        std::uint32_t format;
        ToolStatusCode code;
        std::wstring key;
        bool stored;
    };
    // The last three rows fail at different stages, each with its own key: creating the parent
    // folder, opening the output, and writing it. /dev/full is a Linux device that opens normally
    // but reports no space on every write, so that failure is seen only if the result of writing
    // is checked.
    const FailureCase cases[] = {
        {"blank id", L" ", folder.Path() / "a.srt", 1, ToolStatusCode::InvalidArgument, L"native.90809b52866ad542",
         false},
        {"blank path", id, "\t", 1, ToolStatusCode::InvalidArgument, L"native.90809b52866ad542", false},
        {"format 7", id, folder.Path() / "a.srt", 7, ToolStatusCode::InvalidArgument, L"native.af3b4b8825d29158",
         false},
        {"format 0", id, folder.Path() / "a.srt", 0, ToolStatusCode::InvalidArgument, L"native.af3b4b8825d29158",
         false},
        {"unknown document", L"subtitle-document-2", folder.Path() / "a.srt", 1, ToolStatusCode::NotFound,
         L"native.SubtitleDocumentStore.1e176b9dfedb", false},
        {"folder under a file", id, folder.Path() / "plain-file" / "sub" / "a.srt", 1, ToolStatusCode::Failed,
         L"native.a04948c6029644b5", true},
        {"output is a folder", id, folder.Path(), 2, ToolStatusCode::Failed, L"native.5b04b7f25315ec67", true},
        {"device full", id, "/dev/full", 6, ToolStatusCode::Failed, L"native.2d9bd13205b20c07", true},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SubtitleDocumentSnapshot out;
        out.id = L"untouched";
        const ToolStatus status =
            store.ExportDocument(c.documentId, c.output, static_cast<SubtitleExportFormat>(c.format), out);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.messageKey, c.key);
        if (c.stored)
        {
            EXPECT_EQ(out.id, id);
            EXPECT_EQ(out.statusMessageKey, c.key);
            EXPECT_EQ(out.statusMessage, status.message);
            // The same failure shows in the document list, so it is kept in the store and not just
            // returned to the caller.
            EXPECT_EQ(DocumentOf(id).statusMessageKey, c.key);
        }
        else
        {
            EXPECT_EQ(out.id, L"untouched");
        }
    }
    // The refused exports that named this path did not create an empty file there.
    EXPECT_FALSE(fs::exists(folder.Path() / "a.srt"));

    // A folder chain that does not exist yet is made first.
    SubtitleDocumentSnapshot out;
    const fs::path nested = folder.Path() / "x" / "y" / "z.srt";
    ASSERT_EQ(store.ExportDocument(id, nested, SubtitleExportFormat::Srt, out).code, ToolStatusCode::Ok);
    EXPECT_EQ(Orvex::Tests::ReadFileBytes(nested), "1\n00:00:00,000 --> 00:00:02,000\nhello\n\n");
    // The successful export replaces the failure status left by the last case of the loop.
    EXPECT_EQ(out.statusMessage, L"Subtitle document exported.");
    EXPECT_EQ(out.cueCount, 1u);
}

} // namespace
