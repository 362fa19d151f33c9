// The subtitle exports as a host calls them: records checked before the session,
// descriptors that own copies of what they show and are filled only on success, and
// exported files that ffprobe, an XML parser and a JSON parser read back.

#include "orvex/runtime/lifecycle.h"
#include "orvex/tools/subtitles.h"

#include "foundation/json/Json.h"
#include "foundation/process/ChildProcess.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ExportListChecks.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SharedLibraryChecks.h"
#include "tests/tools_abi/tools_abi_test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace
{

using namespace OrvexToolsAbiTest;

namespace fs = std::filesystem;

// Drives the subtitle exports end to end over a live tools session: text is written to a file in
// the session's own data folder, imported, and from then on addressed by the UTF-16 document and
// cue ids that the import produced. Each fixture test starts with a new session, so the ids it
// expects count from subtitle-document-1. A descriptor must have its size set before a call and be
// disposed after a successful one; disposing zeroes the size too, so the tests make a new record
// before passing it again. Refused calls are compared with such a new record to show that nothing
// was written.
constexpr char16_t kGeneric[] = u"Tool operation could not be completed.";

// Returns a temporary, so a pointer taken with c_str() inside a call's argument list lasts only
// until that full expression ends. An export must have finished with the path by the time it
// returns.
std::u16string U16(const fs::path& path)
{
    return OrvexLifecycleTest::U16(path.string());
}

// Compares against a new record of the same type, so size must still be sizeof(Record) and the
// other bytes zero. That differs from IsAllZero, which describes a disposed record, where size is
// zero as well.
template <typename Record> bool IsUntouched(const Record& record)
{
    Record expected = Sized<Record>();
    return std::memcmp(&record, &expected, sizeof(Record)) == 0;
}

// What ffprobe prints about a file's stream and packets, one "key=value|..." line each.
std::string Probe(const fs::path& file)
{
    Orvex::Platform::Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFPROBE_PROGRAM;
    request.workingDirectory = file.parent_path();
    request.timeoutMilliseconds = 120000;
    // The p=0 option drops the section name from the front of each line and nk=0 keeps the keys,
    // which gives lines such as "pts_time=1.000000|duration_time=1.500000". With "-v error"
    // ffprobe stays quiet about anything less than an error.
    request.arguments = {L"-v",
                         L"error",
                         L"-show_entries",
                         L"stream=codec_name:packet=pts_time,duration_time",
                         L"-of",
                         L"compact=p=0:nk=0",
                         file.wstring()};
    std::string output;
    // The output can arrive in several pieces, so each chunk is appended. The lambda refers to the
    // local string, which is complete only once Run has returned.
    request.standardOutput = [&output](std::span<const std::uint8_t> chunk)
    { output.append(chunk.begin(), chunk.end()); };
    const auto run = Orvex::Platform::Process::Run(request);
    // These are EXPECT checks because a GoogleTest ASSERT needs a function returning void. After a
    // failed run the caller still gets whatever was printed.
    EXPECT_EQ(run.status, Orvex::Platform::Process::ProcessRunStatus::Completed);
    EXPECT_EQ(run.exitCode, 0);
    return output;
}

// Wraps the calls that take long argument lists or argument records, so a test states only the
// values that matter. The wrappers free the status through Take, but a descriptor filled by
// Update, Edit or Export still belongs to the test, which must dispose it.
class SubtitleExportsTest : public ToolsSessionTest
{
protected:
    // Writes into the session's data folder and returns the full path. Repeated calls may use the
    // same name: the import reads the file before the next call replaces it.
    fs::path File(std::string_view bytes, const char* name = "input.srt")
    {
        const fs::path file = dataHome.Path() / name;
        Orvex::Tests::WriteFileBytes(file, bytes);
        return file;
    }

    // Imports `bytes` and returns the new document's id.
    std::u16string Import(std::string_view bytes, const char* name = "input.srt")
    {
        auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
        EXPECT_EQ(Take(orvex_tools_subtitle_import(tools, U16(File(bytes, name)).c_str(), &document)).code,
                  OrvexToolsStatusOk);
        // The id is copied out before the dispose below, which releases the descriptor's strings
        // and zeroes the record.
        const std::u16string id = Text(document.documentId);
        orvex_tools_subtitle_document_descriptor_dispose(&document);
        return id;
    }

    // The argument record only points at the caller's strings, so id, cue and text must stay alive
    // until the call returns. The status is returned rather than checked, which lets the same
    // helper serve both accepted and refused updates.
    Outcome Update(const std::u16string& id, const char16_t* cue, std::uint64_t start, std::uint64_t end,
                   const char16_t* text, bool included, OrvexToolsSubtitleCueDescriptor& out)
    {
        auto args = Sized<OrvexToolsSubtitleCueUpdateArgs>();
        args.documentId = id.c_str();
        args.cueId = cue;
        args.startMilliseconds = start;
        args.endMilliseconds = end;
        args.text = text;
        args.included = included ? 1 : 0;
        return Take(orvex_tools_subtitle_update_cue(tools, &args, &out));
    }

    // Passes `out` as a pointer, unlike Update, because an edit may run without a descriptor. The
    // count goes straight to the caller's variable, so a test can preset it to -1 and see whether
    // the call wrote to it.
    Outcome Edit(const std::u16string& id, const char16_t* cue, std::int32_t kind, OrvexToolsSubtitleCueDescriptor* out,
                 std::int32_t& changed)
    {
        auto args = Sized<OrvexToolsSubtitleTextEditArgs>();
        args.documentId = id.c_str();
        args.cueId = cue;
        args.editKind = kind;
        return Take(orvex_tools_subtitle_apply_text_edit(tools, &args, out, &changed));
    }

    // The format is passed as a bare number so that tests can also send values the export refuses,
    // such as 0 and 7.
    Outcome Export(const std::u16string& id, const fs::path& output, std::uint32_t format,
                   OrvexToolsSubtitleDocumentDescriptor& out)
    {
        return Take(orvex_tools_subtitle_export(tools, id.c_str(), U16(output).c_str(), format, &out));
    }
};

// Expects a malformed record or a missing output pointer to be reported as an invalid argument
// whatever the handle is, and a stale handle to be reported only once the records are sound.
TEST_F(SubtitleExportsTest, RecordsAndOutPointersAreCheckedBeforeTheHandleIsResolved)
{
    struct CheckCase
    {
        const char* name;
        std::function<OrvexToolsStatus(OrvexToolsHandle)> call;
        std::u16string message;
    };
    auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
    auto shortDocument = Sized<OrvexToolsSubtitleDocumentDescriptor>();
    // One byte short here and eight bytes long below: a size must match exactly, so a larger
    // record is refused just as a smaller one is.
    shortDocument.size -= 1;
    auto cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    auto longCue = Sized<OrvexToolsSubtitleCueDescriptor>();
    longCue.size += 8;
    auto update = Sized<OrvexToolsSubtitleCueUpdateArgs>();
    auto shortUpdate = Sized<OrvexToolsSubtitleCueUpdateArgs>();
    // Only the declared size is wrong, as the record itself is complete. The refusal therefore has
    // to come from reading the size field.
    shortUpdate.size = 48;
    auto flaggedUpdate = Sized<OrvexToolsSubtitleCueUpdateArgs>();
    // A nonzero flags field in a record of the right size is refused too, both here and in the
    // text edit arguments.
    flaggedUpdate.flags = 1;
    auto edit = Sized<OrvexToolsSubtitleTextEditArgs>();
    auto shortEdit = Sized<OrvexToolsSubtitleTextEditArgs>();
    shortEdit.size = 36;
    auto flaggedEdit = Sized<OrvexToolsSubtitleTextEditArgs>();
    flaggedEdit.flags = 2;
    std::int32_t count = 0;
    // The lambdas capture the records above by reference, so those must outlive this list. Missing
    // number outputs are answered with a message naming the count, while bad records and missing
    // descriptors share the generic text.
    const std::vector<CheckCase> cases = {
        {"import without descriptor", [&](auto h) { return orvex_tools_subtitle_import(h, u"a.srt", nullptr); },
         kGeneric},
        {"import with a short descriptor",
         [&](auto h) { return orvex_tools_subtitle_import(h, u"a.srt", &shortDocument); }, kGeneric},
        {"document count without pointer", [&](auto h) { return orvex_tools_subtitle_get_document_count(h, nullptr); },
         u"Subtitle document count requires an output pointer."},
        {"document without descriptor", [&](auto h) { return orvex_tools_subtitle_get_document(h, 0, nullptr); },
         kGeneric},
        {"cue count without pointer", [&](auto h) { return orvex_tools_subtitle_get_cue_count(h, u"d", nullptr); },
         u"Subtitle cue count requires an output pointer."},
        {"cue with a long descriptor", [&](auto h) { return orvex_tools_subtitle_get_cue(h, u"d", 0, &longCue); },
         kGeneric},
        {"update without arguments", [&](auto h) { return orvex_tools_subtitle_update_cue(h, nullptr, &cue); },
         kGeneric},
        {"update with short arguments", [&](auto h) { return orvex_tools_subtitle_update_cue(h, &shortUpdate, &cue); },
         kGeneric},
        {"update without descriptor", [&](auto h) { return orvex_tools_subtitle_update_cue(h, &update, nullptr); },
         kGeneric},
        {"update with flags", [&](auto h) { return orvex_tools_subtitle_update_cue(h, &flaggedUpdate, &cue); },
         kGeneric},
        {"edit without arguments",
         [&](auto h) { return orvex_tools_subtitle_apply_text_edit(h, nullptr, nullptr, &count); }, kGeneric},
        {"edit with short arguments",
         [&](auto h) { return orvex_tools_subtitle_apply_text_edit(h, &shortEdit, nullptr, &count); }, kGeneric},
        {"edit without count", [&](auto h) { return orvex_tools_subtitle_apply_text_edit(h, &edit, &cue, nullptr); },
         u"Subtitle text edit requires a changed-count output pointer."},
        {"edit with a long descriptor",
         [&](auto h) { return orvex_tools_subtitle_apply_text_edit(h, &edit, &longCue, &count); }, kGeneric},
        {"edit with flags",
         [&](auto h) { return orvex_tools_subtitle_apply_text_edit(h, &flaggedEdit, nullptr, &count); }, kGeneric},
        {"export without descriptor",
         [&](auto h) { return orvex_tools_subtitle_export(h, u"d", u"out.srt", 1, nullptr); }, kGeneric},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case runs twice. With the stale handle, checking the handle first would give
        // StaleHandle instead; with the live one, the refusal can't be blamed on the handle.
        for (const OrvexToolsHandle handle : {stale, tools})
        {
            const Outcome outcome = Take(c.call(handle));
            EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument);
            EXPECT_EQ(outcome.message, c.message);
        }
    }
    // Both were passed to many of the refused calls, so one check after the loop covers them all:
    // a refusal writes neither a descriptor nor a count.
    EXPECT_TRUE(IsUntouched(cue));
    EXPECT_EQ(count, 0);

    // Sound records reach the handle check.
    EXPECT_EQ(Take(orvex_tools_subtitle_get_document_count(stale, &count)).code, OrvexToolsStatusStaleHandle);
    EXPECT_EQ(Take(orvex_tools_subtitle_import(stale, u"a.srt", &document)).code, OrvexToolsStatusStaleHandle);
    EXPECT_EQ(Take(orvex_tools_subtitle_clear(stale, u"d")).code, OrvexToolsStatusStaleHandle);
    EXPECT_TRUE(IsUntouched(document));
}

// Follows one file from import through its cues, and pins the descriptor sizes, the dispose
// behaviour and the answers for an index or document that doesn't exist.
TEST_F(SubtitleExportsTest, AnImportedFileIsDescribedWithCopiesOfItsDocumentAndCues)
{
    const fs::path file =
        File("1\n00:00:01,000 --> 00:00:02,500\nHello\nthere\n\n2\n00:00:03,000 --> 00:00:09,000\nBye\n", "talk.srt");
    auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
    ASSERT_EQ(Take(orvex_tools_subtitle_import(tools, U16(file).c_str(), &document)).code, OrvexToolsStatusOk);
    // Fixes the record's size in bytes as hosts see it. A field added or resized in the header
    // would fail here, as it would for the cue descriptor's 168 below.
    EXPECT_EQ(document.size, 128u);
    EXPECT_NE(document.owner, nullptr);
    EXPECT_EQ(Text(document.documentId), u"subtitle-document-1");
    EXPECT_EQ(Text(document.name), u"talk.srt");
    EXPECT_EQ(Text(document.sourcePath), U16(file));
    EXPECT_EQ(document.cueCount, 2u);
    EXPECT_EQ(document.includedCueCount, 2u);
    // The duration is the end of the last cue, 9000, and not the time the cues are shown, which
    // would be 1500 + 6000 = 7500.
    EXPECT_EQ(document.durationMilliseconds, 9000u);
    EXPECT_EQ(Text(document.statusText), u"Subtitle document imported.");
    const std::u16string id = Text(document.documentId);
    // The first dispose must leave every byte zero, size included. The second then meets a record
    // that owns nothing, and the third a null pointer; both must do nothing.
    orvex_tools_subtitle_document_descriptor_dispose(&document);
    EXPECT_TRUE(IsAllZero(document));
    orvex_tools_subtitle_document_descriptor_dispose(&document);
    orvex_tools_subtitle_document_descriptor_dispose(nullptr);

    // Starts at -1 so that a call which returns Ok without writing the count would be noticed.
    std::int32_t count = -1;
    ASSERT_EQ(Take(orvex_tools_subtitle_get_cue_count(tools, id.c_str(), &count)).code, OrvexToolsStatusOk);
    EXPECT_EQ(count, 2);
    auto cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    ASSERT_EQ(Take(orvex_tools_subtitle_get_cue(tools, id.c_str(), 0, &cue)).code, OrvexToolsStatusOk);
    EXPECT_EQ(cue.size, 168u);
    // Cue ids count from 1 while indexes count from 0, so index 0 is subtitle-cue-1.
    EXPECT_EQ(Text(cue.cueId), u"subtitle-cue-1");
    EXPECT_EQ(cue.startMilliseconds, 1000u);
    EXPECT_EQ(cue.endMilliseconds, 2500u);
    EXPECT_EQ(Text(cue.text), u"Hello\nthere");
    EXPECT_EQ(Text(cue.originalText), u"Hello\nthere");
    EXPECT_EQ(Text(cue.role), u"Normal");
    EXPECT_EQ(cue.included, 1u);
    EXPECT_EQ(cue.edited, 0u);
    // With no words removed the string is entirely zero, with a null data pointer, rather than an
    // allocated empty text.
    EXPECT_TRUE(IsAllZero(cue.removedWords));
    EXPECT_EQ(cue.removedWordCount, 0);
    orvex_tools_subtitle_cue_descriptor_dispose(&cue);
    EXPECT_TRUE(IsAllZero(cue));
    orvex_tools_subtitle_cue_descriptor_dispose(&cue);
    orvex_tools_subtitle_cue_descriptor_dispose(nullptr);

    // The dispose above zeroed the size, and a record of size zero would be refused before the
    // index was looked at. Index 2 is the first one past the two cues.
    cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    Outcome outcome = Take(orvex_tools_subtitle_get_cue(tools, id.c_str(), 2, &cue));
    EXPECT_EQ(outcome.code, OrvexToolsStatusNotFound);
    EXPECT_EQ(outcome.message, u"Subtitle cue index is outside the document snapshot.");
    EXPECT_TRUE(IsUntouched(cue));
    // An unknown document is not an error when counting: the call succeeds with 0. Asking for one
    // of its cues gives NotFound.
    ASSERT_EQ(Take(orvex_tools_subtitle_get_cue_count(tools, u"subtitle-document-7", &count)).code, OrvexToolsStatusOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Take(orvex_tools_subtitle_get_cue(tools, u"subtitle-document-7", 0, &cue)).code,
              OrvexToolsStatusNotFound);
    EXPECT_TRUE(IsUntouched(cue));
}

// Checks that each kind of refused import keeps its own code and message, leaves the descriptor
// alone and adds nothing to the session.
TEST_F(SubtitleExportsTest, RefusedImportsReachTheHostAsTheStoreSaysAndLeaveTheDescriptor)
{
    struct ImportCase
    {
        const char* name;
        fs::path file;
        std::uint32_t code;
        std::u16string message;
    };
    // The files are written while this array is built, before the first import. The UTF-16 bytes
    // need the explicit length 6, because the text holds zero bytes and would otherwise end at the
    // first one.
    const ImportCase cases[] = {
        {"an empty file", File("", "empty.srt"), OrvexToolsStatusInvalidArgument,
         u"The subtitle document did not contain any usable cues."},
        {"utf-16", File(std::string("\xFF\xFEh\0i\0", 6), "utf16.srt"), OrvexToolsStatusInvalidArgument,
         u"The selected subtitle file must be valid text."},
        {"a timing line without hours", File("00:01.000 --> 00:02.000\nHi\n", "short.vtt"),
         OrvexToolsStatusInvalidArgument, u"The subtitle contains an invalid cue time range."},
        {"a missing file", dataHome.Path() / "missing.srt", OrvexToolsStatusNotFound,
         u"The selected subtitle file could not be found."},
        {"no path", "", OrvexToolsStatusInvalidArgument, u"Choose a subtitle file to import."},
    };
    for (const ImportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
        const Outcome outcome = Take(orvex_tools_subtitle_import(tools, U16(c.file).c_str(), &document));
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(IsUntouched(document));
    }
    // The refused imports neither left a document behind nor used up an id: the count is 0 and the
    // next successful import is still number 1.
    std::int32_t count = -1;
    ASSERT_EQ(Take(orvex_tools_subtitle_get_document_count(tools, &count)).code, OrvexToolsStatusOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Import("hello\n"), u"subtitle-document-1");
}

// Eleven is enough to tell text order from number order, since "10" and "11" sort before "2".
TEST_F(SubtitleExportsTest, ElevenDocumentsAreIndexedByIdAsText)
{
    for (int index = 0; index < 11; ++index)
    {
        Import("one\ntwo\nthree\n");
    }
    std::int32_t count = 0;
    ASSERT_EQ(Take(orvex_tools_subtitle_get_document_count(tools, &count)).code, OrvexToolsStatusOk);
    ASSERT_EQ(count, 11);
    std::vector<std::u16string> ids;
    for (std::uint32_t index = 0; index < 11; ++index)
    {
        auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
        ASSERT_EQ(Take(orvex_tools_subtitle_get_document(tools, index, &document)).code, OrvexToolsStatusOk);
        // "subtitle-document-" is 18 characters long, so only the number remains, for example "10"
        // for subtitle-document-10.
        ids.push_back(Text(document.documentId).substr(18));
        EXPECT_EQ(document.durationMilliseconds, 6000u);
        orvex_tools_subtitle_document_descriptor_dispose(&document);
    }
    EXPECT_EQ(ids, (std::vector<std::u16string>{u"1", u"10", u"11", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}));

    auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
    // The valid indexes are 0 to 10, so 11 is the first one outside.
    const Outcome outcome = Take(orvex_tools_subtitle_get_document(tools, 11, &document));
    EXPECT_EQ(outcome.code, OrvexToolsStatusNotFound);
    EXPECT_EQ(outcome.message, u"Subtitle document index is outside the session snapshot.");
    EXPECT_TRUE(IsUntouched(document));

    // The three plain lines took two seconds each.
    auto cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    ASSERT_EQ(Take(orvex_tools_subtitle_get_cue(tools, u"subtitle-document-2", 2, &cue)).code, OrvexToolsStatusOk);
    EXPECT_EQ(cue.startMilliseconds, 4000u);
    EXPECT_EQ(cue.endMilliseconds, 6000u);
    orvex_tools_subtitle_cue_descriptor_dispose(&cue);
}

// Takes three plain-text cues through cleaning, a role change and a replaced text. The steps build
// on each other, so the expected counts depend on their order.
TEST_F(SubtitleExportsTest, EditsFillTheCueDescriptorOnlyForANamedCue)
{
    const std::u16string id = Import("um hello uh\nsomething uh\nhello big world\n");

    auto cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    std::int32_t changed = -1;
    // Kind 2 with a cue id cleans that cue alone: "um hello uh" becomes "hello", and the two words
    // taken out are listed in order, separated by a line break.
    ASSERT_EQ(Edit(id, u"subtitle-cue-1", 2, &cue, changed).code, OrvexToolsStatusOk);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Text(cue.text), u"hello");
    EXPECT_EQ(Text(cue.removedWords), u"um\nuh");
    EXPECT_EQ(cue.removedWordCount, 2);
    EXPECT_EQ(cue.edited, 1u);
    orvex_tools_subtitle_cue_descriptor_dispose(&cue);

    // Kinds outside 2 to 6 with no cue id clean every included cue; the descriptor stays.
    for (const std::int32_t kind : {0, 7})
    {
        cue = Sized<OrvexToolsSubtitleCueDescriptor>();
        changed = -1;
        ASSERT_EQ(Edit(id, nullptr, kind, &cue, changed).code, OrvexToolsStatusOk);
        // At kind 0 only cue 2, "something uh", still has a filler word, because cue 1 was cleaned
        // above and cue 3 has none. That makes one change; by kind 7 nothing is left to clean.
        EXPECT_EQ(changed, kind == 0 ? 1 : 0);
        EXPECT_TRUE(IsUntouched(cue));
    }

    // Setting the role the first time counts as one change and repeating it counts as none, yet
    // the descriptor is filled both times and has to be disposed both times.
    for (const std::int32_t expected : {1, 0})
    {
        cue = Sized<OrvexToolsSubtitleCueDescriptor>();
        ASSERT_EQ(Edit(id, u"subtitle-cue-3", 5, &cue, changed).code, OrvexToolsStatusOk);
        EXPECT_EQ(changed, expected);
        EXPECT_EQ(Text(cue.role), u"Important Point");
        orvex_tools_subtitle_cue_descriptor_dispose(&cue);
    }
    // A named cue may be edited without a descriptor; the call still succeeds and reports its
    // count.
    ASSERT_EQ(Edit(id, u"subtitle-cue-3", 6, nullptr, changed).code, OrvexToolsStatusOk);
    EXPECT_EQ(changed, 0);

    cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    // Removed words are also worked out for a text typed by the host: going from "hello big world"
    // to "hello world" leaves "big" as the one word missing.
    ASSERT_EQ(Update(id, u"subtitle-cue-3", 100, 900, u"hello world", true, cue).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(cue.removedWords), u"big");
    EXPECT_EQ(cue.removedWordCount, 1);
    EXPECT_EQ(cue.startMilliseconds, 100u);
    orvex_tools_subtitle_cue_descriptor_dispose(&cue);

    struct RefusalCase
    {
        std::function<Outcome(OrvexToolsSubtitleCueDescriptor&)> call;
        std::uint32_t code;
        std::u16string message;
    };
    // The first case has equal start and end times of 900, which shows that an empty time range is
    // refused and not just a reversed one. The last two go through Edit and hand over the change
    // count as well.
    const RefusalCase refusals[] = {
        {[&](auto& out) { return Update(id, u"subtitle-cue-3", 900, 900, u"x", true, out); },
         OrvexToolsStatusInvalidArgument, u"Subtitle cue end time must be after start time."},
        {[&](auto& out) { return Update(id, u"subtitle-cue-9", 0, 900, u"x", true, out); }, OrvexToolsStatusNotFound,
         u"Subtitle cue was not found."},
        {[&](auto& out) { return Edit(id, u"", 3, &out, changed); }, OrvexToolsStatusInvalidArgument,
         u"Subtitle cue text edit requires a cue ID."},
        {[&](auto& out) { return Edit(u"subtitle-document-5", u"subtitle-cue-1", 3, &out, changed); },
         OrvexToolsStatusNotFound, u"Subtitle document was not found."},
    };
    for (const RefusalCase& c : refusals)
    {
        cue = Sized<OrvexToolsSubtitleCueDescriptor>();
        changed = -1;
        const Outcome outcome = c.call(cue);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(IsUntouched(cue));
    }
    // The last refusal was an edit that received this variable, so -1 shows that it left the count
    // alone.
    EXPECT_EQ(changed, -1);
}

// Compares where an outcome is reported: in the returned status, in the descriptor, and in the
// status text the document keeps.
TEST_F(SubtitleExportsTest, ClearingAndExportingReportTheirOutcomeOnTheDocument)
{
    const std::u16string id = Import("hello\n");
    auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
    for (const std::uint32_t format : {0u, 7u})
    {
        const Outcome outcome = Export(id, dataHome.Path() / "out.srt", format, document);
        EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument);
        EXPECT_EQ(outcome.message, u"Unsupported subtitle export format.");
        EXPECT_TRUE(IsUntouched(document));
    }
    EXPECT_EQ(Export(u"subtitle-document-4", dataHome.Path() / "out.srt", 1, document).code, OrvexToolsStatusNotFound);
    // On Linux /dev/full can be opened, but each write to it fails for lack of space, so the
    // export fails while saving and not while checking its arguments.
    EXPECT_EQ(Export(id, "/dev/full", 1, document).code, OrvexToolsStatusFailed);
    EXPECT_TRUE(IsUntouched(document));
    ASSERT_EQ(orvex_tools_subtitle_get_document(tools, 0, &document).code, OrvexToolsStatusOk);
    // The failed export left the caller's descriptor untouched, but the document itself remembers
    // the failure, so it has to be fetched again to see it.
    EXPECT_EQ(Text(document.statusText), u"Subtitle export could not be saved.");
    orvex_tools_subtitle_document_descriptor_dispose(&document);

    document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
    ASSERT_EQ(Export(id, dataHome.Path() / "out.srt", 1, document).code, OrvexToolsStatusOk);
    EXPECT_EQ(Text(document.statusText), u"Subtitle document exported.");
    EXPECT_EQ(document.cueCount, 1u);
    orvex_tools_subtitle_document_descriptor_dispose(&document);

    const Outcome cleared = Take(orvex_tools_subtitle_clear(tools, id.c_str()));
    EXPECT_EQ(cleared.code, OrvexToolsStatusOk);
    EXPECT_EQ(cleared.message, u"Subtitle document cleared.");
    // An id that names no document gives NotFound, whereas a null id is an invalid argument.
    EXPECT_EQ(Take(orvex_tools_subtitle_clear(tools, u"subtitle-document-9")).code, OrvexToolsStatusNotFound);
    EXPECT_EQ(Take(orvex_tools_subtitle_clear(tools, nullptr)).code, OrvexToolsStatusInvalidArgument);
}

// Exports one document in four formats and reads each file with a parser that is independent of
// the code that wrote it.
TEST_F(SubtitleExportsTest, ExportedFilesReadBackInFfprobeAnXmlParserAndTheJsonParser)
{
    // The texts contain &, < and quotation marks, which XML or JSON must escape. The last cue
    // starts beyond an hour, so hours, minutes and seconds are all nonzero.
    const std::u16string id = Import("00:00:01.000 --> 00:00:02.500\nTom & Jerry <3\n\n"
                                     "00:00:02.000 --> 00:00:02.200\nleft out\n\n"
                                     "01:02:03.004 --> 01:02:04.000\nsecond \"line\"\n\n");
    auto cue = Sized<OrvexToolsSubtitleCueDescriptor>();
    // Excludes the middle cue and puts a control character in its text. The subtitle formats must
    // leave this cue out, while the JSON must keep it and escape the character.
    ASSERT_EQ(Update(id, u"subtitle-cue-2", 2000, 2200, u"bell\x01 here", false, cue).code, OrvexToolsStatusOk);
    orvex_tools_subtitle_cue_descriptor_dispose(&cue);

    // The test does not create these folders, so the first export has to do it.
    const fs::path folder = dataHome.Path() / "exports" / "nested";
    for (const auto& [name, format] :
         {std::pair{"talk.srt", 1u}, std::pair{"talk.vtt", 2u}, std::pair{"talk.ttml", 3u}, std::pair{"talk.json", 6u}})
    {
        auto document = Sized<OrvexToolsSubtitleDocumentDescriptor>();
        ASSERT_EQ(Export(id, folder / name, format, document).code, OrvexToolsStatusOk) << name;
        orvex_tools_subtitle_document_descriptor_dispose(&document);
    }

    // Only the two included cues, at their times.
    const std::string packets = "pts_time=1.000000|duration_time=1.500000\n"
                                "pts_time=3723.004000|duration_time=0.996000\n";
    // ffprobe prints the packets ahead of the stream, hence the order. The second start is 3600 +
    // 2 * 60 + 3.004 = 3723.004 seconds, and its length is 3724.000 - 3723.004 = 0.996.
    EXPECT_EQ(Probe(folder / "talk.srt"), packets + "codec_name=subrip\n");
    EXPECT_EQ(Probe(folder / "talk.vtt"), packets + "codec_name=webvtt\n");

    pugi::xml_document ttml;
    ASSERT_TRUE(ttml.load_file((folder / "talk.ttml").c_str()));
    const pugi::xml_node root = ttml.child("tt");
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.w3.org/ns/ttml");
    std::vector<std::string> paragraphs;
    for (const pugi::xml_node p : root.child("body").child("div").children("p"))
    {
        paragraphs.push_back(std::string(p.attribute("begin").value()) + "|" + p.attribute("end").value() + "|" +
                             p.text().get());
    }
    // The parser hands back plain & and <, so they were escaped correctly in the file. The
    // excluded cue has no paragraph.
    EXPECT_EQ(paragraphs, (std::vector<std::string>{"00:00:01.000|00:00:02.500|Tom & Jerry <3",
                                                    "01:02:03.004|01:02:04.000|second \"line\""}));

    const std::string json = Orvex::Tests::ReadFileBytes(folder / "talk.json");
    // Looks at the raw text before parsing, because the parsed value below would no longer show
    // how the character was written.
    EXPECT_NE(json.find("bell\\u0001 here"), std::string::npos);
    Orvex::Native::Core::Security::JsonValue transcript;
    std::wstring error;
    ASSERT_TRUE(Orvex::Native::Core::Security::ParseJson(json, transcript, error, 2097152)) << json;
    // Despite its key, this holds the path of the imported subtitle file.
    EXPECT_EQ(*transcript.Find("sourceVideo")->String(), (dataHome.Path() / "input.srt").string());
    // The value changes with the clock, so only its length is checked.
    EXPECT_EQ(transcript.Find("generatedUtc")->String()->size(), 20u);
    const auto& segments = *transcript.Find("segments")->ArrayValue();
    // The JSON keeps all three cues, the excluded one among them, marked by its included value.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(*segments[0].Find("text")->String(), "Tom & Jerry <3");
    EXPECT_EQ(*segments[0].Find("startSeconds")->Number(), 1.0);
    EXPECT_EQ(*segments[2].Find("endSeconds")->Number(), 3724.0);
    EXPECT_EQ(*segments[2].Find("timePoint")->String(), "01:02:03,004 - 01:02:04,000");
    EXPECT_EQ(*segments[1].Find("editedText")->String(), "bell\x01 here");
    EXPECT_EQ(*segments[1].Find("originalText")->String(), "left out");
    EXPECT_FALSE(*segments[1].Find("included")->Boolean());
    EXPECT_TRUE(*segments[1].Find("edited")->Boolean());
    // None of the words in "left out" remain in the replacement text, so both count as removed, in
    // their original order; index 1 is "out".
    ASSERT_EQ(segments[1].Find("removedWords")->ArrayValue()->size(), 2u);
    EXPECT_EQ(*(*segments[1].Find("removedWords")->ArrayValue())[1].String(), "out");
}

// Uses plain TEST because compiling a header needs no tools session.
TEST(SubtitleHeader, CompilesAsC)
{
    const fs::path root = Orvex::Tests::TestSourceRoot();
    ASSERT_FALSE(root.empty());
    // A machine without cc skips the check rather than failing it, since the result would say
    // nothing about the header.
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    std::string output;
    const int status = Orvex::Tests::CompileHeaderAsC(
        "orvex/tools/subtitles.h", {(root / "tools/include").string(), (root / "runtime/abi/include").string()},
        output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace
