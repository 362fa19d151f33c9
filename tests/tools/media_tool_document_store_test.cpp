// The media tool document store against a real runtime: where it may find the FFmpeg
// tools, where its journal lies, and how it finds its documents again from a journal
// written by an earlier session, interrupted ones failed and damaged journals refused
// without a change to the file.

#include "tools/src/MediaToolDocumentStore.h"

#include "orvex/runtime/lifecycle.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
namespace fs = std::filesystem;

using State = MediaToolDocumentState;

// The first non-blank line a journal must have. The damaged cases show the difference: a file that
// opens with schema=10 instead is refused as invalid, while one that stops after this line is
// refused as incomplete.
constexpr const char* kSignature = "ORVEX_TOOLS_MEDIA_DOCUMENT_JOURNAL_V1";

// Asks the dynamic loader which file holds the runtime's exported function, so the tests use the
// folder of the library really loaded and not a configured path. canonical resolves links, which
// lets the result be compared directly with the store's RootFolder. A failed lookup gives an empty
// path.
fs::path LoadedRuntimeFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&orvex_runtime_abi_version), &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return fs::canonical(fs::path(info.dli_fname)).parent_path();
}

// Encodes text the way the store writes it, two uppercase digits a byte, so results can be
// searched for in a rewritten journal: "R" is 0x52 and becomes "52".
std::string Hex(const std::string& utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned char because a signed one from 0x80 upwards would be negative
    // and index before the start of digits.
    for (const unsigned char c : utf8)
    {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// Builds the four lines that open every valid journal here. With the defaults both counters are 1;
// other lines can be appended directly because the result ends in a line feed.
std::string Header(std::uint64_t sequence = 1, std::uint64_t jobId = 1)
{
    return std::string(kSignature) + "\nschema=10\nnextDocumentSequence=" + std::to_string(sequence) +
           "\nnextJobId=" + std::to_string(jobId) + "\n";
}

// A D line of a Ready video conversion without input, with fields replaced by index.
std::string DocumentLine(const std::string& id, const std::map<int, std::string>& changes = {})
{
    // A document record has exactly 47 tab-separated fields, the tag D being field 0. The tests
    // below rely on these positions: 3 is the kind, 4 the state, 42 the job id, 43 the progress,
    // 44 the status message and 46 the conversion preset.
    std::vector<std::string> fields(47, "0");
    fields[0] = "D";
    fields[1] = Hex(id);
    fields[2] = Hex("Clip");
    fields[3] = "1";
    fields[4] = "1";
    // Text fields have to be empty or whole hexadecimal pairs. Left at the filler "0" they would
    // have an odd length and the line would be refused.
    for (const int text : {5, 6, 7, 8, 9, 44, 45})
    {
        fields[text] = "";
    }
    fields[13] = "1";
    fields[16] = "4";
    fields[30] = "1";
    fields[34] = "1";
    // Changes are applied last so that they win over the defaults above. The index is not checked
    // against the 47 fields, so callers must keep it between 0 and 46.
    for (const auto& [index, value] : changes)
    {
        fields[index] = value;
    }
    std::string line;
    for (std::size_t index = 0; index < fields.size(); ++index)
    {
        // The tab goes before each field except the first, so empty fields keep their place and
        // there is no tab after the last one. The short document case depends on this: cutting the
        // line at its last tab removes exactly one field.
        line += (index == 0 ? "" : "\t") + fields[index];
    }
    return line + "\n";
}

// Joins an effect to its document by id, so the document's D line has to come earlier in the
// journal. Ids and name are hexadecimal, the kind is a plain number; an empty name leaves an empty
// field, which the store fills in while loading.
std::string EffectLine(const std::string& document, const std::string& effect, const std::string& name = "Levels",
                       const std::string& kind = "3")
{
    return "E\t" + Hex(document) + "\t" + Hex(effect) + "\t" + Hex(name) + "\t" + kind + "\t1\t1\n";
}

// Names both the document and the effect it belongs to, so both lines must come before it. The
// field after "black" is left empty on purpose, and the 100 before the step is the maximum that a
// value of 150 is cut down to.
std::string PropertyLine(const std::string& document, const std::string& effect, const std::string& value,
                         const std::string& step = "1")
{
    return "P\t" + Hex(document) + "\t" + Hex(effect) + "\t" + Hex("black") + "\t\t1\t" + value + "\t0\t0\t100\t" +
           step + "\t4294967295\t4294967295\n";
}

// A pencil stroke through `points` points; `extra` fields are appended after them.
std::string PencilLine(const std::string& document, const std::string& layer, int points, int missing = 0)
{
    // The last field of this fixed part announces the number of points, and two coordinates for
    // each point must follow. The empty field after the layer id is its name, left for the store
    // to supply.
    std::string line = "L\t" + Hex(document) + "\t" + Hex(layer) + "\t\t1\t0\t1\t" + Hex("item-1") +
                       "\t1\t4294901760\t4294901760\t4\t1\t0\t0\t0\t0\t\t" + Hex("Sans") + "\t40\t400\t0\t0\t\t" +
                       std::to_string(points);
    // Three points give the six numbers 0, 10, 20, 30, 40 and 50. With missing set to 1 only five
    // are written while the count still says 3, which makes the record inconsistent.
    for (int index = 0; index < 2 * points - missing; ++index)
    {
        line += "\t" + std::to_string(index * 10);
    }
    return line + "\n";
}

// Binary mode returns the bytes unchanged, carriage returns included, so a comparison shows any
// change to the file.
std::string ReadText(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Creates the folders first, as an output stream does not create them, and replaces any earlier
// content. The temporary stream is closed at the end of its statement, so the text is on file
// before a store is created.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Returns a copy, so the result stays usable after the store has gone or changed. An unknown id
// gives an empty optional, which callers must assert on before reading a field.
std::optional<MediaToolDocumentSnapshot> Find(const MediaToolDocumentStore& store, const std::wstring& id)
{
    for (MediaToolDocumentSnapshot& document : store.Snapshot())
    {
        if (document.Id == id)
        {
            return document;
        }
    }
    return std::nullopt;
}

// A runtime, and an application data folder of the test's own that holds the journal.
class MediaToolDocumentStoreTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    // The variable is set before the base class starts its runtime and before any store resolves
    // its journal, so both see the test's folder in place of the user's own. This only works out
    // the journal's path; the file does not exist until a test or a store writes it.
    void SetUp() override
    {
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        journal = dataHome.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools";
        LifecycleRuntime::SetUp();
    }

    // Uses the folder of the loaded runtime, the one base these tests expect to be accepted. On
    // failure the result is null and the reason is in status, so callers that expect success have
    // to check the pointer.
    std::unique_ptr<MediaToolDocumentStore> Make(ToolStatus& status, std::uint32_t capacity = 4)
    {
        return MediaToolDocumentStore::Create(runtime, LoadedRuntimeFolder(), capacity, status);
    }

    // Writes the journal before creating the store, because loading happens during creation. The
    // check on the status does not end the test, so callers still assert that the store is not
    // null before they use it.
    std::unique_ptr<MediaToolDocumentStore> MakeFrom(const std::string& content)
    {
        WriteText(journal, content);
        ToolStatus status;
        auto store = Make(status);
        EXPECT_EQ(status.code, ToolStatusCode::Ok) << status.message << " / " << status.detail;
        return store;
    }

    // Members are destroyed in reverse order, so the environment goes before the folder its
    // variable names.
    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::ScopedEnvironment environment;
    fs::path journal;
};

// Gives Create one unusable argument at a time and expects no store, a plain message and an empty
// detail. The capacity case shows that a valid runtime and base do not make up for a queue of size
// zero.
TEST_F(MediaToolDocumentStoreTest, CreationIsRefusedBeforeAnyFileIsTouched)
{
    const Orvex::Tests::TemporaryFolder elsewhere;
    // A complete installation outside the runtime library's folder is not trusted.
    for (const char* program : {"ffmpeg", "ffprobe"})
    {
        WriteText(elsewhere.Path() / "Tools" / "ffmpeg" / program, "#!/bin/sh\n");
    }
    // Same id and kind as the live runtime but another generation, so the handle does not match
    // it. As the base in that case is the right one, the refusal comes from asking the runtime and
    // not from the location.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    struct Case
    {
        const char* name;
        OrvexRuntimeHandle runtime;
        fs::path base;
        std::uint32_t capacity;
        ToolStatusCode code;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"no capacity", runtime, LoadedRuntimeFolder(), 0, ToolStatusCode::InvalidArgument,
         L"Media tool queue capacity must be greater than zero."},
        // The runtime location's own sentence names a technical word: the plain one shows.
        {"blank base", runtime, fs::path("  "), 4, ToolStatusCode::InvalidArgument,
         L"Check the selected options and try again."},
        {"another base", runtime, elsewhere.Path(), 4, ToolStatusCode::Unavailable,
         L"Media processing tools are not available."},
        {"unanswered runtime", stale, LoadedRuntimeFolder(), 4, ToolStatusCode::Unavailable,
         L"Media processing tools could not be verified."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToolStatus status;
        // The status is new for each case, so a code or message cannot be left over from the case
        // before.
        EXPECT_EQ(MediaToolDocumentStore::Create(c.runtime, c.base, c.capacity, status), nullptr);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.message, c.message);
        EXPECT_TRUE(status.detail.empty());
    }
    // Checked once after all cases: a single refused creation that made the journal's folder would
    // fail here.
    EXPECT_FALSE(fs::exists(dataHome.Path() / "Orvex" / "Tools"));
}

// Follows a successful creation with no journal present: the status is Ok without a message, the
// queue and operation slots exist, and the document list starts empty.
TEST_F(MediaToolDocumentStoreTest, OnceTheRuntimesOutputsFoundFfmpegTheStoreUsesTheStagedPrograms)
{
    ToolStatus status;
    auto store = Make(status);
    ASSERT_NE(store, nullptr) << status.message;
    EXPECT_EQ(status.code, ToolStatusCode::Ok);
    EXPECT_TRUE(status.message.empty());
    // The runtime's own FFmpeg check passed, so the programs staged beside it are used.
    EXPECT_TRUE(fs::is_regular_file(LoadedRuntimeFolder() / "Tools" / "ffmpeg" / "ffprobe"));
    // An empty root has to end the test here, since appending "ffprobe" to it would give a
    // relative path and the next check would look in the current folder.
    ASSERT_FALSE(store->FfmpegRoot().empty());
    EXPECT_TRUE(fs::is_regular_file(store->FfmpegRoot() / "ffprobe")) << store->FfmpegRoot();
    EXPECT_EQ(store->RootFolder(), LoadedRuntimeFolder());
    EXPECT_EQ(store->JournalPath(), journal);
    EXPECT_NE(store->Queue(), nullptr);
    EXPECT_NE(store->OperationSlots(), nullptr);
    EXPECT_TRUE(store->Snapshot().empty());
    // Without a journal nothing is written until the first change.
    store.reset();
    // Looked for only after the store is destroyed, so a write made during its destruction would
    // be noticed too.
    EXPECT_FALSE(fs::exists(journal));
}

TEST_F(MediaToolDocumentStoreTest, AJournalWithoutDocumentsIsRewrittenAsItsFourHeaderLines)
{
    // Blank lines anywhere, carriage returns and a missing last line feed are read
    // like plain lines; a counter of 0 loads as 1.
    auto store = MakeFrom("\n\r\n" + std::string(kSignature) +
                          "\r\n\nschema=10\r\nnextDocumentSequence=0\n"
                          "nextJobId=12\nnextJobId=9");
    ASSERT_NE(store, nullptr);
    // The sequence 1 comes from the stored 0. The job id 9 comes from the second of the two
    // nextJobId lines: a repeated setting is accepted and the later value replaces 12.
    EXPECT_EQ(ReadText(journal), Header(1, 9));
    // No working file of that name may remain beside the journal once the store has been created.
    EXPECT_FALSE(fs::exists(fs::path(journal.string() + ".tmp")));
}

TEST_F(MediaToolDocumentStoreTest, DocumentsQueuedOrRunningWhenTheJournalWasWrittenComeBackFailed)
{
    // Covers four states: 3 is running, 2 queued, 4 completed, and the default 1 ready. The U line
    // stands after the D line of "done", because a key for a document not yet read is refused. The
    // lines are deliberately out of id order so that the sorting of the rewritten file can be
    // seen.
    auto store =
        MakeFrom(Header(3, 20) + DocumentLine("running", {{4, "3"}, {42, "7"}, {43, "40"}, {44, Hex("Running.")}}) +
                 DocumentLine("queued", {{4, "2"}}) +
                 DocumentLine("done", {{4, "4"}, {42, "5"}, {43, "100"}, {44, Hex("Done")}}) + "U\t" + Hex("done") +
                 "\t" + Hex("native.cf3c58257d90bd03") + "\n" + DocumentLine("ready"));
    ASSERT_NE(store, nullptr);
    const std::vector<MediaToolDocumentSnapshot> documents = store->Snapshot();
    ASSERT_EQ(documents.size(), 4u);

    const auto running = Find(*store, L"running");
    ASSERT_TRUE(running);
    EXPECT_EQ(running->State, State::Failed);
    // Job 7 belonged to the earlier session, so the id and the progress of 40 are both reset. The
    // old number remains only in the detail text below.
    EXPECT_EQ(running->JobId, 0u);
    EXPECT_EQ(running->ProgressPercent, 0u);
    EXPECT_EQ(running->StatusMessage, L"Interrupted before Tools shutdown.");
    EXPECT_EQ(running->StatusMessageKey, L"native.fac1e96ef106deca");
    EXPECT_EQ(running->StatusDetail, L"Previous tools job 7 did not complete. Submit again to restart it.");
    EXPECT_TRUE(running->CanSubmit);
    EXPECT_FALSE(running->CanCancel);

    // This line had job id 0, so there is no number to quote and the detail takes its other
    // wording.
    const auto queued = Find(*store, L"queued");
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->State, State::Failed);
    EXPECT_EQ(queued->StatusDetail, L"Submit again to restart this tools operation.");

    // Finished and ready documents keep what the journal said, the key from its U line.
    const auto done = Find(*store, L"done");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->State, State::Completed);
    EXPECT_EQ(done->JobId, 5u);
    EXPECT_EQ(done->ProgressPercent, 100u);
    EXPECT_EQ(done->StatusMessage, L"Done");
    EXPECT_EQ(done->StatusMessageKey, L"native.cf3c58257d90bd03");
    // An empty message takes the state's text, stored without a key.
    const auto ready = Find(*store, L"ready");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->StatusMessage, L"Ready.");
    EXPECT_TRUE(ready->StatusMessageKey.empty());

    // The file is rewritten at once: in id order, the recovered documents failed.
    const std::string rewritten = ReadText(journal);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix. It also shows that the counters 3 and 20 survive the recovery.
    EXPECT_EQ(rewritten.rfind(Header(3, 20), 0), 0u);
    const std::size_t done_ = rewritten.find("D\t" + Hex("done"));
    const std::size_t queued_ = rewritten.find("D\t" + Hex("queued"));
    const std::size_t ready_ = rewritten.find("D\t" + Hex("ready"));
    const std::size_t running_ = rewritten.find("D\t" + Hex("running"));
    // A failed find gives the largest possible position. For the other three, the "less than"
    // checks would then fail by themselves, but a missing "running" would satisfy the last one, so
    // it needs its own check.
    ASSERT_NE(running_, std::string::npos);
    EXPECT_LT(done_, queued_);
    EXPECT_LT(queued_, ready_);
    EXPECT_LT(ready_, running_);
    EXPECT_NE(rewritten.find("\t" + Hex("Ready.") + "\t"), std::string::npos);
    EXPECT_NE(rewritten.find("U\t" + Hex("running") + "\t" + Hex("native.fac1e96ef106deca") + "\n"), std::string::npos);
    // A key has a U line only when there is one: "ready" got its text without a key, so no line is
    // written for it.
    EXPECT_EQ(rewritten.find("U\t" + Hex("ready")), std::string::npos);

    // Loading the rewritten journal again changes nothing more.
    store.reset();
    // The recovered documents are now stored as failed, so a second load finds nothing queued or
    // running and must write the same bytes again.
    auto again = MakeFrom(rewritten);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadText(journal), rewritten);
}

// Loads one annotation document, kind 5, with an effect, its property and a pencil layer, then
// judges the result from the rewritten journal rather than from a snapshot.
TEST_F(MediaToolDocumentStoreTest, ImageAnnotationEffectsAndLayersAreReadBackAndNamed)
{
    const std::string id = "annotation";
    // The order matters: an effect or layer before its document is refused, and so is a property
    // whose effect has not been read.
    auto store = MakeFrom(Header() + DocumentLine(id, {{3, "5"}}) + EffectLine(id, "effect-1", "") +
                          PropertyLine(id, "effect-1", "150") + PencilLine(id, "layer-1", 3));
    ASSERT_NE(store, nullptr);
    const std::string rewritten = ReadText(journal);
    // The value beyond its maximum is stored as the maximum; blank names are given.
    EXPECT_NE(rewritten.find("\t1\t100\t0\t0\t100\t1\t"), std::string::npos) << rewritten;
    // The blank effect name was replaced by a name and a number, "Levels 1", while kind 3 and the
    // two flags came back unchanged.
    EXPECT_NE(rewritten.find("E\t" + Hex(id) + "\t" + Hex("effect-1") + "\t" + Hex("Levels 1") + "\t3\t1\t1\n"),
              std::string::npos)
        << rewritten;
    // A property without a name takes over the text of the field before it, so "black" now appears
    // twice in a row.
    EXPECT_NE(rewritten.find("\t" + Hex("black") + "\t" + Hex("black") + "\t"), std::string::npos);
    EXPECT_NE(rewritten.find("L\t" + Hex(id) + "\t" + Hex("layer-1") + "\t" + Hex("Pencil 1") + "\t"),
              std::string::npos)
        << rewritten;
    // The point count 3 is followed by exactly six coordinates; the line feed in the searched text
    // rules out further fields.
    EXPECT_NE(rewritten.find("\t3\t0\t10\t20\t30\t40\t50\n"), std::string::npos);
}

TEST_F(MediaToolDocumentStoreTest, ADamagedJournalStopsCreationAndIsLeftAsItIs)
{
    // This line loads without complaint when unchanged, so each case built from it fails only
    // because of its own alteration.
    const std::string d = DocumentLine("a");
    const std::string header = Header();
    struct Case
    {
        const char* name;
        std::string content;
        const wchar_t* message;
        const wchar_t* detail;
    };
    // Two kinds of refusal are told apart. Records with a wrong shape, order or range get a
    // message of their own and no detail. Fields that cannot be decoded share the "could not be
    // parsed" message, with the decoder's text as detail. For example, "ABC" has an odd length,
    // and C328 is whole hexadecimal but not UTF-8, because 28 cannot follow C3. The blank id is
    // encoded as 2009, so its tab does not split the line.
    const Case cases[] = {
        {"empty", "", L"Media tool state is incomplete.", L""},
        {"signature only", std::string(kSignature) + "\n", L"Media tool state is incomplete.", L""},
        {"no signature", "schema=10\n", L"Media tool state is invalid.", L""},
        {"old version", std::string(kSignature) + "\nschema=9\n", L"Media tool state is from an unsupported version.",
         L""},
        {"bad counter", header + "nextJobId=12x\n", L"Media tool journal could not be parsed.",
         L"Invalid unsigned integer."},
        {"counter beyond 64 bits", header + "nextJobId=18446744073709551616\n",
         L"Media tool journal could not be parsed.", L"Invalid unsigned integer."},
        {"unknown setting", header + "colour=1\n", L"Media tool state contains unsupported data.", L""},
        {"unknown record", header + "X\t1\n", L"Media tool state contains unsupported data.", L""},
        {"short document", header + d.substr(0, d.rfind('\t')) + "\n",
         L"Media tool state contains invalid document data.", L""},
        {"kind 4", header + DocumentLine("a", {{3, "4"}}), L"Media tool state contains invalid document data.", L""},
        {"state 7", header + DocumentLine("a", {{4, "7"}}), L"Media tool state contains invalid document data.", L""},
        {"conversion preset 5", header + DocumentLine("a", {{46, "5"}}),
         L"Media tool state contains invalid document data.", L""},
        {"blank id", header + DocumentLine(" \t"), L"Media tool state contains invalid document data.", L""},
        {"twice", header + d + d, L"Media tool state contains duplicate document data.", L""},
        {"bool 2", header + DocumentLine("a", {{33, "2"}}), L"Media tool journal could not be parsed.",
         L"Invalid boolean value."},
        {"odd text", header + DocumentLine("a", {{2, "ABC"}}), L"Media tool journal could not be parsed.",
         L"Invalid journal encoded string length."},
        {"bad UTF-8", header + DocumentLine("a", {{2, "C328"}}), L"Media tool journal could not be parsed.",
         L"UTF-8 conversion failed."},
        {"second key",
         header + d + "U\t" + Hex("a") + "\t" + Hex("native.cf3c58257d90bd03") + "\nU\t" + Hex("a") + "\t" +
             Hex("native.cf3c58257d90bd03") + "\n",
         L"Media tool journal could not be parsed.", L"Invalid presentation metadata."},
        {"key of nothing", header + "U\t" + Hex("a") + "\t" + Hex("native.cf3c58257d90bd03") + "\n",
         L"Media tool journal could not be parsed.", L"Invalid presentation metadata."},
        {"effect first", header + EffectLine("a", "e") + d, L"Media tool state contains invalid image effect data.",
         L""},
        {"effect kind 13", header + d + EffectLine("a", "e", "x", "13"),
         L"Media tool state contains invalid image effect data.", L""},
        {"property of no effect", header + d + PropertyLine("a", "e", "1"),
         L"Media tool state contains invalid image effect settings.", L""},
        {"step 0", header + d + EffectLine("a", "e") + PropertyLine("a", "e", "1", "0"),
         L"Media tool state contains invalid image effect settings.", L""},
        {"layer first", header + PencilLine("a", "l", 3) + d, L"Media tool state contains invalid image layer data.",
         L""},
        {"point short", header + d + PencilLine("a", "l", 3, 1), L"Media tool state contains invalid image layer data.",
         L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case replaces the journal of the one before, so they can share one folder and
        // runtime.
        WriteText(journal, c.content);
        ToolStatus status;
        EXPECT_EQ(Make(status), nullptr);
        EXPECT_EQ(status.code, ToolStatusCode::Failed);
        EXPECT_EQ(status.message, c.message);
        EXPECT_EQ(status.detail, c.detail);
        // A journal that loads is rewritten at once, so this comparison proves that a refused one
        // is not: even with valid lines before the damage, nothing is saved.
        EXPECT_EQ(ReadText(journal), c.content);
    }
}

} // namespace
