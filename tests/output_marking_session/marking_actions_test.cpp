// Deleting saved marks and exporting marked ranges as a host calls them: the record
// checks at the boundary, and the actions over a session whose marking coordinator is
// fed directly.

#include "orvex/runtime/output_marking.h"

#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"
#include "tests/output_marking_session/MarkProcessingSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

// Media durations in the recording snapshots are in nanoseconds, while the tests write ranges in
// whole seconds.
constexpr std::uint64_t kSecond = 1'000'000'000;
// The refusal for a record whose size, reserved field, action, family, layout, session or id count
// does not fit, whichever of them it was.
constexpr wchar_t kRecordInvalid[] = L"Choose a saved session and available marks.";
// The refusal of the collection entry point for a collection id that is null or empty, and for a
// session id that is too long.
constexpr wchar_t kProfileInvalid[] =
    L"Choose a saved output profile and provide a valid mark session ID for session actions.";

// What a test keeps of a status once the status itself has been disposed of.
struct Answer
{
    std::uint32_t code = 0;
    std::wstring text;
};

// Takes over the status: the text is copied out first, because disposing of the status ends the
// life of its message. A status must therefore pass through here only once.
Answer Take(OrvexRuntimeStatus status)
{
    Answer answer{status.code, {}};
    if (status.message.data != nullptr)
    {
        answer.text = Abi::FromAbiText(std::u16string_view(status.message.data, status.message.length));
    }
    DisposeRuntimeStatus(status);
    return answer;
}

// A record with every text set and nothing else.
struct ActionRecord
{
    // The layout and profile ids match those MarkedRecording configures, so the same record serves
    // the session tests once its artifact is replaced by a saved id.
    std::u16string layout = u"lay_main";
    std::u16string profile = u"prof";
    std::u16string artifact = u"mark_x";
    // Left empty, it is handed over as a null pointer, meaning no folder was given.
    std::u16string folder;
    std::vector<std::u16string> ids;
    // The array that range_ids points to. It is kept in the record because the arguments only
    // borrow it.
    std::vector<const OrvexRuntimeChar16*> pointers;

    // The result borrows this record's strings and pointer array, so the record must outlive the
    // call. Changing a text or the ids, or calling Args again, can leave earlier arguments
    // pointing at old memory; build them again after such a change.
    OrvexRuntimeOutputMarkActionArgs Args(std::uint32_t action)
    {
        pointers.clear();
        for (const std::u16string& id : ids)
        {
            pointers.push_back(id.c_str());
        }
        // Zeroing leaves the reserved fields, the clip settings and the progress callback unset,
        // so a case changes just the one thing it is about.
        OrvexRuntimeOutputMarkActionArgs args{};
        args.size = sizeof(args);
        args.action = action;
        args.layout_id = layout.c_str();
        args.profile_id = profile.c_str();
        args.family = 1;
        args.artifact_id = artifact.c_str();
        // An empty vector's data() may be null or not, so null is passed outright to go with the
        // count of zero.
        args.range_ids = pointers.empty() ? nullptr : pointers.data();
        args.range_id_count = pointers.size();
        args.export_folder = folder.empty() ? nullptr : folder.c_str();
        return args;
    }
};

// What the resolver answers for the handle that never resolves.
Answer Unresolved()
{
    std::shared_ptr<ApplicationSession> none;
    return Take(ToStatus(ResolveRuntime(FromAbiHandle(OrvexRuntimeHandle{}), none)));
}

// Calls the plain entry point, or the collection one when a collection is given. It expects a
// count of zero, so it suits deletes, refusals and exports that make no clip; ExportEvery calls
// the entry point itself for this reason.
Answer Apply(const OrvexRuntimeOutputMarkActionArgs& args, const std::u16string* collection,
             OrvexRuntimeHandle handle = {})
{
    // Any value but zero would do: it shows that the call writes the count even when it refuses
    // the record.
    std::uint32_t count = 7;
    const Answer answer =
        Take(collection == nullptr
                 ? orvex_runtime_output_marking_apply(handle, &args, &count)
                 : orvex_runtime_output_marking_apply_in_collection(handle, &args, collection->c_str(), &count));
    EXPECT_EQ(count, 0u);
    return answer;
}

TEST(MarkingActionsBoundaryTest, RecordsAreCheckedBeforeTheHandle)
{
    // A handle that never resolves: what passes the boundary answers with the handle.
    ActionRecord record;
    const OrvexRuntimeOutputMarkActionArgs valid = record.Args(1);
    // The count pointer is checked first: record and handle are unusable here too, yet the answer
    // is about the count.
    EXPECT_EQ(Take(orvex_runtime_output_marking_apply({}, nullptr, nullptr)).text,
              L"The export result could not be returned.");
    const std::u16string collection = u"col_main";
    const std::u16string empty;
    // The count pointer is null here as well, so this answer also shows that the collection id is
    // checked before it.
    EXPECT_EQ(Take(orvex_runtime_output_marking_apply_in_collection({}, &valid, empty.c_str(), nullptr)).text,
              kProfileInvalid);
    EXPECT_EQ(Take(orvex_runtime_output_marking_apply_in_collection({}, &valid, nullptr, nullptr)).text,
              kProfileInvalid);

    // One character over the 512 that an id may have within a collection.
    const std::u16string longId(513, u'a');
    const struct
    {
        const char* name;
        std::uint32_t action;
        // Runs after the arguments were built from the record. A change to the record's own ids or
        // folder must therefore build them again, while a change to a plain field can be made in
        // place.
        void (*change)(ActionRecord&, OrvexRuntimeOutputMarkActionArgs&);
        // Picks the entry point. It matters for the family: 0 is refused by the plain call but
        // passes in a collection.
        bool collection;
        const wchar_t* refusal; // null: passes the boundary
    } cases[] = {
        {"delete", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs&) {}, false, nullptr},
        {"size 135", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.size = 135; }, false,
         kRecordInvalid},
        {"reserved", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.reserved1 = 1; }, false,
         kRecordInvalid},
        {"action 0", 0, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs&) {}, false, kRecordInvalid},
        {"action 5", 5, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs&) {}, false, kRecordInvalid},
        {"no layout", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.layout_id = nullptr; }, false,
         kRecordInvalid},
        {"no session", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.artifact_id = u""; }, false,
         kRecordInvalid},
        {"family 0", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.family = 0; }, false,
         kRecordInvalid},
        {"family 3", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.family = 3; }, false,
         kRecordInvalid},
        {"family 0 in a collection", 1, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.family = 0; }, true,
         nullptr},
        {"ids without an array", 2, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.range_id_count = 1; },
         false, kRecordInvalid},
        {"no ids", 2, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs&) {}, false, nullptr},
        {"10,000 ids", 2,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             // The largest number of ids that passes. Assigning the vector replaces the strings
             // the old arguments pointed to, hence the new Args call.
             r.ids.assign(10'000, u"r");
             a = r.Args(2);
         },
         false, nullptr},
        {"10,001 ids", 2,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             r.ids.assign(10'001, u"r");
             a = r.Args(2);
         },
         false, kRecordInvalid},
        {"an empty id", 2,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             // One empty id refuses the whole record, even beside a usable one, and with the
             // message about marks, not the general one.
             r.ids = {u"r1", u""};
             a = r.Args(2);
         },
         false, L"Choose available marks."},
        {"a 513-character id in a collection", 2,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             r.ids = {std::u16string(513, u'r')};
             a = r.Args(2);
         },
         true, L"Choose available marks."},
        {"a delete with a folder", 1,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             // The path is absolute and would pass for an export; it is refused because a delete
             // takes no folder.
             r.folder = u"/tmp";
             a = r.Args(1);
         },
         false, L"Choose a valid clip export folder."},
        {"a delete with settings", 2, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs& a) { a.settings.width = 1; },
         false, L"Choose valid clip export settings."},
        {"an export beside the media", 4, [](ActionRecord&, OrvexRuntimeOutputMarkActionArgs&) {}, false, nullptr},
        {"an export to a relative folder", 3,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             r.folder = u"clips";
             a = r.Args(3);
         },
         false, L"Choose a valid clip export folder."},
        {"an export to an absolute folder", 3,
         [](ActionRecord& r, OrvexRuntimeOutputMarkActionArgs& a)
         {
             r.folder = u"/srv/clips";
             a = r.Args(3);
         },
         false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ActionRecord own;
        // Each case gets a fresh record, and it stays in scope until Apply returns because the
        // arguments point into it.
        OrvexRuntimeOutputMarkActionArgs args = own.Args(c.action);
        c.change(own, args);
        const Answer answer = Apply(args, c.collection ? &collection : nullptr);
        // Even a record that passes the boundary fails here, since its handle never resolves.
        EXPECT_NE(answer.code, 0u);
        if (c.refusal == nullptr)
        {
            // Getting the resolver's own answer proves that the record passed the checks that come
            // before the handle.
            EXPECT_EQ(answer.text, Unresolved().text);
        }
        else
        {
            EXPECT_EQ(answer.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(answer.text, c.refusal);
        }
    }

    // Ids are limited only within a collection.
    ActionRecord lengthy;
    lengthy.artifact = longId;
    EXPECT_EQ(Apply(lengthy.Args(1), &collection).text, kProfileInvalid);
    EXPECT_EQ(Apply(lengthy.Args(1), nullptr).text, Unresolved().text);
    // Exactly 512 characters pass, which fixes the limit from both sides together with the 513
    // above.
    lengthy.artifact = std::u16string(512, u'a');
    EXPECT_EQ(Apply(lengthy.Args(1), &collection).text, Unresolved().text);
}

// Every message key of the mark processing and the mark actions is in the catalog: a
// missing one would reach the user as the key itself.
TEST(MarkingActionsBoundaryTest, EveryMessageKeyResolves)
{
    // The test reads source files, so it needs the source folder from the environment and is
    // skipped where that is not set.
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    if (root == nullptr)
    {
        GTEST_SKIP() << "ORVEX_TEST_SOURCE_DIR is not set";
    }
    // Finds wide string literals that begin with "native." or "automation."; the first group is
    // the key without its quotes. A key put together at run time would not be found.
    const std::regex key(R"re(L"((?:native|automation)\.[A-Za-z0-9_.]+)")re");
    std::size_t keys = 0;
    // The list is kept by hand: a new source file with message keys is checked only once it is
    // added here.
    for (const char* file : {"runtime/abi/VideoMarkProcessingExports.cpp", "runtime/abi/OutputMarkingActionExports.cpp",
                             "runtime/session/MarkProcessingCommands.cpp"})
    {
        std::ifstream stream(std::filesystem::path(root) / file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(stream)), {});
        // A file that was moved or cannot be opened reads as empty, and without this check it
        // would pass with no key looked at.
        ASSERT_FALSE(text.empty()) << file;
        for (std::sregex_iterator match(text.begin(), text.end(), key), end; match != end; ++match)
        {
            const std::string found = (*match)[1];
            // Widening character by character is enough because the pattern admits only ASCII.
            const std::wstring wide(found.begin(), found.end());
            // A key the catalog lacks comes back unchanged, so an equal text means a missing
            // entry.
            EXPECT_NE(UiMessage(wide), wide) << file << ": " << found;
            ++keys;
        }
    }
    // Guards against a pattern that no longer matches anything, which would let the loop pass
    // without checking a key.
    EXPECT_GT(keys, 0u);
}

// Gives each test a real session over its own database, reached both directly, to feed the marking
// coordinator, and through a handle, as a host would. Home and data folders point into the
// temporary folder.
class MarkingActionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is created, so that whatever it looks up under these variables
        // lands in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        {
            // The workspace is saved and the database closed within this block, before the session
            // below is given the same file.
            Core::PersistenceSession persistence;
            ASSERT_TRUE(persistence.Open(folder_.Path() / "core.db").Succeeded());
            Core::DomainSnapshot workspace = Core::Testing::MinimalValidWorkspace();
            ASSERT_TRUE(persistence.SaveDomain(Core::Testing::HandedOut(workspace), nullptr).Succeeded());
            persistence.Close();
        }
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendOutputMarkingSessionRows(tables);
        // The path is widened byte by byte further down, which keeps it intact only while the
        // temporary path is ASCII.
        const std::string path = (folder_.Path() / "core.db").string();
        session_ = std::make_shared<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(path.begin(), path.end())}, std::move(tables));
        std::uint64_t token = 0;
        // Creating a handle takes a token, which has to be reserved first.
        ASSERT_TRUE(ReserveRuntimeCreation(token).Succeeded());
        ASSERT_TRUE(CreateRuntimeHandle(session_, handle_, token).Succeeded());
    }
    void TearDown() override
    {
        // The order matters: the handle goes first, then the fixture's own reference, so that
        // neither still holds the session when the drain waits for it to retire.
        DestroyRuntimeHandle(handle_);
        session_.reset();
        EXPECT_TRUE(DrainRetiringRuntime(60000).Succeeded());
    }

    // A finished recording of lay_main with one manual range from 1 s to 3 s.
    std::u16string FinishedRecording()
    {
        {
            // The content is plain text, not a playable clip; tests that need real clips call
            // MakeShow instead. The inner block closes the file before the marking starts.
            std::ofstream(folder_.Path() / "Show.mp4") << "media";
        }
        return MarkedRecording({{1, 3}}, 4);
    }

    // The saved session of a finished recording of lay_main into Show.mp4 that marked
    // the ranges (seconds, in order) and recorded `recorded` seconds in all.
    std::u16string MarkedRecording(const std::vector<std::pair<int, int>>& ranges, int recorded)
    {
        const std::shared_ptr<Output::OutputMarkingCoordinator> marking = session_->OutputMarking();
        EXPECT_NE(marking, nullptr);
        Output::OutputMarkingSessionConfig config;
        // The recording snapshot below carries the same id; it ties the reported durations to this
        // configuration.
        config.sessionId = L"rec";
        config.collectionId = L"col_main";
        config.layoutId = L"lay_main";
        config.layoutName = L"HD";
        config.profileId = L"prof";
        config.profileName = L"Rec";
        config.manualEnabled = true;
        EXPECT_TRUE(marking->Configure({config}).Succeeded());
        Output::OutputSessionSnapshot recording;
        recording.sessionId = L"rec";
        recording.state = Output::OutputSessionState::Running;
        recording.outputPath = folder_.Path() / "Show.mp4";
        for (const auto& [in, out] : ranges)
        {
            // Two toggles make one range: the first opens it, the second closes it. For {1, 2} and
            // {3, 5} the toggles come at 1, 2, 3 and 5 seconds, so the ranges must be in order and
            // must not overlap.
            for (const int at : {in, out})
            {
                // The coordinator takes a mark's place from the last reported duration, so the new
                // duration has to be synchronized before the toggle.
                recording.mediaDurationNs = static_cast<std::uint64_t>(at) * kSecond;
                EXPECT_TRUE(marking->Synchronize({recording}, {}).Succeeded());
                EXPECT_TRUE(marking->ToggleManual(L"lay_main", L"").Succeeded());
            }
        }
        // Reporting the recording as stopping is what completes the saved session, which the check
        // on the artifact below confirms.
        recording.state = Output::OutputSessionState::Stopping;
        recording.mediaDurationNs = static_cast<std::uint64_t>(recorded) * kSecond;
        EXPECT_TRUE(marking->Synchronize({recording}, {}).Succeeded());
        Output::OutputMarkingLayoutSnapshot view;
        EXPECT_TRUE(session_
                        ->CopyOutputMarkingLayoutSnapshot(L"lay_main", L"", Core::PersistedOutputMarkFamily::Recording,
                                                          L"", false, false, view)
                        .Succeeded());
        // ASSERT macros return void and cannot be used in a function with a result, so the failure
        // is added by hand and an empty id returned. Callers check for that before they go on.
        if (view.artifacts.size() != 1)
        {
            ADD_FAILURE() << "no saved session";
            return {};
        }
        EXPECT_TRUE(view.artifacts[0].completed);
        return Abi::ToAbiText(view.artifacts[0].artifactId);
    }

    std::size_t SavedSessions()
    {
        Output::OutputMarkingLayoutSnapshot view;
        EXPECT_TRUE(session_
                        ->CopyOutputMarkingLayoutSnapshot(L"lay_main", L"", Core::PersistedOutputMarkFamily::Recording,
                                                          L"", false, false, view)
                        .Succeeded());
        return view.artifacts.size();
    }

    // Show.mp4 as a real clip of `seconds` with a key frame every second.
    void MakeShow(int seconds) { Testing::MakeTestClip(folder_.Path() / "Show.mp4", seconds, 1); }

    // The answer of an export of every range into `clips`, the count it left and the
    // progress it reported.
    struct Exported
    {
        Answer answer;
        std::uint32_t count = 0;
        Testing::Reports reports;
    };
    // Leaves the record without range ids, which for an export means every range. The record is
    // taken by value, so setting the folder does not touch the caller's copy.
    Exported ExportEvery(ActionRecord record, const std::filesystem::path& clips)
    {
        std::filesystem::create_directories(clips);
        record.folder = Abi::ToAbiText(clips.wstring());
        Exported exported;
        OrvexRuntimeOutputMarkActionArgs args = record.Args(4);
        args.progress_callback = &Testing::Reports::Record;
        // The recorder writes through this pointer during the call, so the reports must already be
        // in their final place when the arguments are built.
        args.progress_context = &exported.reports;
        // Starts at a value neither export test expects, so an unwritten count would be noticed.
        exported.count = 7;
        exported.answer = Take(orvex_runtime_output_marking_apply(ToAbiHandle(handle_), &args, &exported.count));
        return exported;
    }

    Tests::TemporaryFolder folder_;
    Tests::ScopedEnvironment environment_;
    std::shared_ptr<ApplicationSession> session_;
    RuntimeHandle handle_{};
};

std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
    {
        entries.push_back(entry.path().filename());
    }
    // Directory iteration has no fixed order; sorting makes the comparison with a written list
    // possible.
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST_F(MarkingActionsTest, AnExportKeepsEveryRangeAsAClipUnderOneProgress)
{
    MakeShow(6);
    ActionRecord record;
    // The recorded length equals the real clip's six seconds, so both ranges lie inside the file.
    record.artifact = MarkedRecording({{1, 2}, {3, 5}}, 6);
    ASSERT_FALSE(record.artifact.empty());
    // Clip names carry the range's ends in milliseconds: 3 to 5 seconds of Show.mp4 becomes
    // Show.keep-mark-3000-5000.mp4.
    const std::filesystem::path clips = folder_.Path() / "clips";
    const Exported exported = ExportEvery(record, clips);
    ASSERT_EQ(exported.answer.code, 0u) << std::string(exported.answer.text.begin(), exported.answer.text.end());
    EXPECT_EQ(exported.count, 2u);
    // The hosts' settings are all zero: each clip is an MP4 of the range.
    EXPECT_EQ(Entries(clips),
              (std::vector<std::filesystem::path>{"Show.keep-mark-1000-2000.mp4", "Show.keep-mark-3000-5000.mp4"}));
    ASSERT_FALSE(exported.reports.percents.empty());
    EXPECT_EQ(exported.reports.percents.front(), 0);
    EXPECT_EQ(exported.reports.percents.back(), 100);
    // Two clips share the scale by number, not by length: the first ends at 50 although the ranges
    // last one and two seconds.
    EXPECT_NE(std::find(exported.reports.percents.begin(), exported.reports.percents.end(), 50.0),
              exported.reports.percents.end());
    // The reports must not fall back when the second clip starts its own run.
    for (std::size_t i = 1; i < exported.reports.percents.size(); ++i)
    {
        EXPECT_GE(exported.reports.percents[i], exported.reports.percents[i - 1]);
    }
    for (const std::u16string& text : exported.reports.texts)
    {
        EXPECT_EQ(text, u"Exporting marked clips...");
    }
}

TEST_F(MarkingActionsTest, AFailingClipEndsTheExportAndTheCountSaysHowManyWereMade)
{
    // The recording counted 20 s but its file holds 6: the second range lies beyond it.
    MakeShow(6);
    ActionRecord record;
    // Marking accepts these ranges because it goes by the reported 20 seconds; the file's real
    // length matters only when a clip is cut.
    record.artifact = MarkedRecording({{1, 2}, {8, 9}, {12, 13}}, 20);
    ASSERT_FALSE(record.artifact.empty());
    const std::filesystem::path clips = folder_.Path() / "clips";
    const Exported exported = ExportEvery(record, clips);
    EXPECT_EQ(exported.answer.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(exported.answer.text, L"Video mark processing Mark In is outside the input duration.");
    // The count is written on failure too: the first clip was made, the second failed, and the
    // third was not tried although it is in the list.
    EXPECT_EQ(exported.count, 1u);
    // The clip finished before the failure stays in the folder, and the failed one leaves no
    // partial file behind.
    EXPECT_EQ(Entries(clips), (std::vector<std::filesystem::path>{"Show.keep-mark-1000-2000.mp4"}));
    // The session is free for the next export.
    EXPECT_EQ(ExportEvery(record, folder_.Path() / "again").count, 1u);
}

TEST_F(MarkingActionsTest, AnExportReleasesItsSessionAndADeleteRemovesIt)
{
    ActionRecord record;
    record.artifact = FinishedRecording();
    ASSERT_FALSE(record.artifact.empty());

    // Whatever an export answers, the mark session is free again afterwards.
    const Answer first = Apply(record.Args(4), nullptr, ToAbiHandle(handle_));
    const Answer second = Apply(record.Args(4), nullptr, ToAbiHandle(handle_));
    // Compared with the first answer and not with a fixed text: what matters is that the first
    // export changed nothing for the second.
    EXPECT_EQ(second.code, first.code);
    EXPECT_EQ(second.text, first.text);
    // This is the answer to be expected if the first export still held the session.
    EXPECT_NE(second.text, L"Wait for this session's export to finish.");

    ActionRecord unknown = record;
    unknown.artifact = u"mark_unknown";
    // An unknown session id is an error, not a delete with nothing to do, and the saved session
    // beside it is left alone.
    EXPECT_NE(Apply(unknown.Args(1), nullptr, ToAbiHandle(handle_)).code, 0u);
    EXPECT_EQ(SavedSessions(), 1u);
    EXPECT_EQ(Apply(record.Args(1), nullptr, ToAbiHandle(handle_)).code, 0u);
    EXPECT_EQ(SavedSessions(), 0u);
    // A delete removes the saved marks only; the recording they belong to stays on disk.
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "Show.mp4"));
}

} // namespace
} // namespace Orvex::Native::Runtime
