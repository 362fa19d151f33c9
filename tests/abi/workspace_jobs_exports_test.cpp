// Workspace jobs as a host meets them: the record's checks in their order, jobs that
// end with their callbacks, the views a workspace query prepares, the snapshot's
// contract and the destruction of a runtime with jobs still queued.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/source_views.h"
#include "orvex/runtime/workspace_jobs.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/media/support/PdfFixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using namespace OrvexWorkspaceJobTest;

namespace
{

// Builds a table of bad records, then passes each to begin with jobId preset to 77. A case that
// expects 77 afterwards was refused before begin touched the out parameter. A case that expects 0
// got past those first checks, had jobId cleared, and was refused later. Moving a check in begin
// across that point changes the expected value here even when code and message stay the same.
TEST_F(WorkspaceJobs, TheRecordIsCheckedInItsOrderAndJobIdIsWrittenOnlyPastTheFirstChecks)
{
    // 512 and 513 units sit on either side of the limit for text8: 513 is refused in the table and
    // 512 is admitted at the end. The cases store raw pointers into these strings, so the strings
    // must stay alive and unchanged until the loop has run.
    const std::u16string text512(512, u'a');
    const std::u16string text513(513, u'a');
    const std::u16string longText(1048576, u'x');
    const char16_t* idText = u"x";
    OrvexRuntimeTextView id{sizeof(OrvexRuntimeTextView), 0, idText, 1};
    OrvexRuntimeMissingSourceFileArg missing{};
    missing.size = sizeof(missing);
    OrvexRuntimeCoreFilterParameterSetArgs parameter{};
    parameter.size = sizeof(parameter);
    parameter.valueKind = 7;

    // The expected message is owned, but args is a shallow copy whose pointers still lead to the
    // locals above. A new case that points at a block's own variable would dangle by the time the
    // loop runs.
    struct Case
    {
        const char* name;
        OrvexRuntimeWorkspaceJobArgs args;
        std::u16string message;
        // 77 when the refusal leaves jobId as the caller set it.
        std::uint64_t jobIdAfter;
    };
    std::vector<Case> cases;
    {
        // 311 and 313 are one byte either side of 312. Both are refused, so the size is matched
        // exactly and a larger record is not taken as a newer one with extra fields.
        Case c{"size 311", Args(17), NotStarted, 77};
        c.args.size = 311;
        cases.push_back(c);
        // push_back copied the case, so changing c now leaves the stored one alone. The second
        // case differs from the first in name and size alone.
        c.name = "size 313";
        c.args.size = 313;
        cases.push_back(c);
    }
    {
        // The message is not the general one, yet jobId stays 77, which places the length check on
        // text8 among the first checks.
        Case c{"text8 of 513 units", Args(17),
               u"The selected operation contains too much text. Select fewer items and "
               u"try again.",
               77};
        c.args.text8 = text513.c_str();
        cases.push_back(c);
    }
    {
        // Each placement case has one thing wrong. Kind 26 gets a size of 0 by 10, so the width is
        // at fault; then kind 27 gets a sound 10 by 10, so the kind is.
        Case c{"placement width 0", Args(26), NotStarted, 77};
        c.args.hasPlacement = 1;
        c.args.placementWidth = 0;
        c.args.placementHeight = 10;
        cases.push_back(c);
        c.name = "placement on a kind without one";
        c.args.kind = 27;
        c.args.placementWidth = 10;
        cases.push_back(c);
    }
    {
        // The list and the sub-kind have to agree for kind 81: a list of one file is refused with
        // sub-kind 1, and sub-kind 0 is refused without a list.
        Case c{"deleting missing files and sub-kind 1", Args(81, 1), NotStarted, 77};
        c.args.missingFiles = &missing;
        c.args.missingFileCount = 1;
        cases.push_back(c);
        c.name = "deleting no missing files";
        // The record is rebuilt rather than edited, which also drops the missingFiles pointer and
        // count left from the case before.
        c.args = Args(81, 0);
        cases.push_back(c);
    }
    {
        // From here on the cases expect 0. The record's outline was accepted and jobId cleared,
        // and the refusal comes from what the record carries, although this one still has the
        // general message.
        Case c{"a filter value of an unknown type", Args(42), NotStarted, 0};
        c.args.filterParameters = &parameter;
        c.args.filterParameterCount = 1;
        cases.push_back(c);
    }
    {
        // text40 brings 1,048,576 units and the id one more, 1,048,577 together. Ids therefore
        // count towards the same total as the texts, and the refusal speaks of content items
        // instead of text.
        Case c{"the whole text budget and one id", Args(17), u"Select fewer content items and try again.", 0};
        c.args.text40 = longText.c_str();
        c.args.ids = &id;
        c.args.idCount = 1;
        cases.push_back(c);
    }
    // A provider command attached whole: only to the kinds that send one, as a record of
    // its own size, for the job's own source and of the job's own kind.
    const std::u16string source = u"source-1";
    // The record points into source, so source must not change while a command made here is in
    // use. The size is filled in for every command, which leaves each case to spoil one field of
    // its own.
    const auto command = [&](std::uint32_t kind)
    {
        OrvexRuntimeSourceProviderCommandArgs args{};
        args.size = sizeof(args);
        args.sourceId = source.c_str();
        args.kind = kind;
        return args;
    };
    const OrvexRuntimeSourceProviderCommandArgs play = command(101);
    OrvexRuntimeSourceProviderCommandArgs shortRecord = command(101);
    // The object in memory stays whole and just its declared size is wrong, so the refusal has to
    // come from reading the size field.
    shortRecord.size = 72;
    OrvexRuntimeSourceProviderCommandArgs longSourceId = command(101);
    // The long id goes into the attached command while text8 keeps the short one. A long text8
    // would be refused by the earlier check and leave jobId at 77.
    longSourceId.sourceId = text513.c_str();
    // The case below also uses 11 as its sub-kind. Job and command then agree, and the refusal
    // left to see is the one for the unknown command kind.
    const OrvexRuntimeSourceProviderCommandArgs unsupported = command(11);
    // A record the command parser refuses gets the refusal the command export gives.
    const std::u16string unsupportedRefusal =
        Take(orvex_runtime_source_provider_execute_command(runtime, &unsupported)).message;
    struct Attached
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t subKind;
        const char16_t* text8;
        const OrvexRuntimeSourceProviderCommandArgs* command;
        std::u16string message;
    };
    // In a sound job the sub-kind equals the command's kind and text8 equals its source id. The
    // mismatches are made on purpose: source-2 against source-1 in one row, and sub-kind 100
    // against command kind 101 in another. Kind 17 has both in agreement and is still refused,
    // because it sends no command.
    for (const Attached& a : {
             Attached{"a provider command on a kind that sends none", 17, 101, source.c_str(), &play,
                      u"The requested operation is not available."},
             Attached{"a provider command record of 72 bytes", 16, 101, source.c_str(), &shortRecord,
                      u"The requested operation is not available."},
             Attached{"a provider command for a source id of 513 units", 38, 101, source.c_str(), &longSourceId,
                      u"The requested operation is not available."},
             Attached{"a provider command for another source", 38, 101, u"source-2", &play,
                      u"The requested operation is not available."},
             Attached{"a provider command of another kind than the sub-kind", 16, 100, source.c_str(), &play,
                      u"The requested operation is not available."},
             Attached{"a provider command of an unknown kind", 72, 11, source.c_str(), &unsupported,
                      unsupportedRefusal},
         })
    {
        Case c{a.name, Args(a.kind, a.subKind), a.message, 0};
        c.args.text8 = a.text8;
        c.args.sourceProviderCommand = a.command;
        cases.push_back(c);
    }
    // Kind 17 is admitted elsewhere with a plain record and does nothing with a number. That it is
    // refused here shows that value224 is checked whatever the kind makes of it.
    for (const std::uint32_t kind : {5u, 17u, 39u, 93u})
    {
        Case c{"value224 not a number", Args(kind), u"The requested operation is not available.", 0};
        c.args.value224 = std::numeric_limits<double>::quiet_NaN();
        cases.push_back(c);
    }
    for (const Case& c : cases)
    {
        // 77 is neither 0 nor an id expected here, so an untouched variable can be told from a
        // cleared one. It is set afresh for each case because begin may have written to it.
        std::uint64_t jobId = 77;
        const Outcome outcome = Take(orvex_runtime_workspace_job_begin(runtime, &c.args, &jobId, nullptr, nullptr));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(jobId, c.jobIdAfter) << c.name;
    }

    const OrvexRuntimeWorkspaceJobArgs plain = Args(17);
    // A missing jobId and a missing record both get the general refusal. The second call passes
    // null for everything, so begin has to check its pointers before it reads or clears anything.
    EXPECT_EQ(Take(orvex_runtime_workspace_job_begin(runtime, &plain, nullptr, nullptr, nullptr)).message, NotStarted);
    EXPECT_EQ(Take(orvex_runtime_workspace_job_begin(runtime, nullptr, nullptr, nullptr, nullptr)).message, NotStarted);

    // 512 units pass.
    Jobs jobs(runtime);
    OrvexRuntimeWorkspaceJobArgs longest = Args(17);
    longest.text8 = text512.c_str();
    EXPECT_NE(jobs.Run(longest), 0u);
}

// An unassigned kind is not begin's business: the job gets an id, runs and carries the refusal as
// its result. Ids count up from 1 within the runtime.
TEST_F(WorkspaceJobs, AnUnassignedKindIsAdmittedAndEndsUnavailableWithTheFirstIdOne)
{
    Jobs jobs(runtime);
    const std::uint64_t first = jobs.Run(Args(17));
    EXPECT_EQ(first, 1u);
    const Finished finished = jobs.ReadAndRelease(first);
    // The state says that the job has ended and the code says how. A failed job is still a
    // finished one, so a host must look at both.
    EXPECT_EQ(finished.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(finished.message, Unavailable);
    // Job 1 was released just above, yet the next id is 2, so a released id is not handed out
    // again here.
    EXPECT_EQ(jobs.Run(Args(17)), 2u);
}

// Kinds whose area is not in this runtime yet: the captured families are refused at
// begin, the others run and answer as an unassigned kind does.
TEST_F(WorkspaceJobs, StagedKindsAnswerAsAnUnassignedKind)
{
    Jobs jobs(runtime);
    // Code and message are the same as the result of an unassigned kind. The difference is that
    // they come from begin: Run gives 0, and there is no job to read or release.
    for (const std::uint32_t kind : {67u, 68u})
    {
        // Replay commands and queries, output commands and panel operations run.
        OrvexRuntimeWorkspaceJobArgs args = Args(kind);
        Outcome refusal;
        EXPECT_EQ(jobs.Run(args, &refusal), 0u) << kind;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << kind;
        EXPECT_EQ(refusal.message, Unavailable) << kind;
    }
    // The four sets are what the loop below leaves out, since those kinds answer differently. When
    // a kind gains an operation of its own it has to be added here, or the loop will go on
    // expecting the unavailable answer from it.
    const std::set<std::uint32_t> built = {5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 22, 23, 24,
                                           25, 26, 28, 29, 30, 31, 37, 38, 39, 42, 43, 45, 46, 47, 53, 57, 58, 59,
                                           61, 64, 66, 69, 71, 72, 73, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 89, 90,
                                           93};
    // These cannot go through the loop because it demands a job id, and a bare record of kind 67
    // or 68 is refused before there is one.
    const std::set<std::uint32_t> captured = {65, 67, 68, 75, 76, 77};
    // The studio options and the saved transition default and duration.
    const std::set<std::uint32_t> transitionConfiguration = {52, 54, 55};
    // Closing a preview nobody opened queues nothing.
    const std::set<std::uint32_t> closing = {15, 60, 70};
    // The kinds that remain, such as 17, 27 and 32 to 36, must be admitted with a bare record and
    // then end unavailable. The id is asserted first because reading needs a job.
    for (std::uint32_t kind = 5; kind <= 93; ++kind)
    {
        if (built.count(kind) || captured.count(kind) || closing.count(kind) || transitionConfiguration.count(kind))
        {
            continue;
        }
        OrvexRuntimeWorkspaceJobArgs args = Args(kind, kind == 81 ? 1 : 0);
        const std::uint64_t id = jobs.Run(args);
        ASSERT_NE(id, 0u) << kind;
        const Finished finished = jobs.ReadAndRelease(id);
        EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << kind;
        EXPECT_EQ(finished.message, Unavailable) << kind;
    }
}

// A source command carrying a browser command runs on the browser lane, where the
// source must still be a browser source of the active collection.
TEST_F(WorkspaceJobs, ASourceCommandWithAnAttachedCommandIsCopiedAndChecksItsSourceOnTheWorker)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);
    const std::u16string source = u"no-such-page";
    std::u16string address = u"https://example.invalid/";
    OrvexRuntimeSourceProviderCommandArgs navigate{};
    navigate.size = sizeof(navigate);
    navigate.sourceId = source.c_str();
    navigate.kind = 2;
    navigate.text = address.c_str();
    // The sub-kind equals the command's kind, 2, and text8 equals the command's source id. Begin
    // compares both pairs, and a mismatch would end the test before a worker saw the job.
    OrvexRuntimeWorkspaceJobArgs args = Args(38, 2);
    args.text8 = source.c_str();
    args.sourceProviderCommand = &navigate;
    // The source does not exist, but begin does not look it up. The job gets its id, and the
    // missing source turns up later as the job's NOT_FOUND result.
    const std::uint64_t id = jobs.Run(args);
    ASSERT_NE(id, 0u);
    // The host's record is its own again once begin has returned.
    address.assign(address.size(), u'?');
    const Finished finished = jobs.ReadAndRelease(id);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(finished.message, u"This source is no longer available for interaction.");
}

// The sub-kind chooses how much a query prepares: 1 gives the domain, 0 adds the studio
// transition, and 2 is refused by the job itself. A query holds its place until it is released, so
// every query here is released before the next one that is meant to succeed.
TEST_F(WorkspaceJobs, AWorkspaceQueryPreparesItsViewsOnTheWorkerAndTheyOutliveTheRelease)
{
    CreateCollection(runtime);
    Jobs jobs(runtime);

    const std::uint64_t domainOnly = jobs.Run(Args(39, 1));
    ASSERT_NE(domainOnly, 0u);
    // A second query before the first is released is busy, finished or not.
    Outcome busy;
    EXPECT_EQ(jobs.Run(Args(39, 1), &busy), 0u);
    EXPECT_EQ(busy.code, ORVEX_RUNTIME_STATUS_CONFLICT);
    EXPECT_EQ(busy.message, u"Please finish the current operations and try again.");

    // A read needs a zeroed record with its size set. On success the record holds an owner that
    // keeps the views alive, and the dispose call gives it up.
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, domainOnly, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(snapshot.domain, nullptr);
    EXPECT_EQ(snapshot.studioTransition, nullptr);
    // A list that this kind of job does not fill is still a well-formed empty one: its own size of
    // 32 is set and there is no owner behind it.
    EXPECT_EQ(snapshot.missingFiles.size, 32u);
    EXPECT_EQ(snapshot.missingFiles.owner, nullptr);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_release(runtime, domainOnly, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Released, the job is gone but the snapshot's views stay.
    OrvexRuntimeWorkspaceJobSnapshot again{};
    again.size = sizeof(again);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, domainOnly, &again)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // This read comes after the release on purpose. The name is reached through memory the
    // snapshot holds, so it has to be intact until the dispose below.
    ASSERT_EQ(snapshot.domain->collectionCount, 1u);
    EXPECT_EQ(Read(snapshot.domain->collections[0].name), u"Studio");
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    // Dispose clears everything but the size of 744 bytes. That is why the same record can go
    // straight into the next read, and why a second dispose finds nothing left to free.
    EXPECT_TRUE(OrvexAbiTest::IsClearedWithSize(snapshot, 744));
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    orvex_runtime_workspace_job_snapshot_dispose(nullptr);

    const std::uint64_t everything = jobs.Run(Args(39, 0));
    ASSERT_NE(everything, 0u);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, everything, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(snapshot.domain, nullptr);
    EXPECT_NE(snapshot.studioTransition, nullptr);
    EXPECT_EQ(snapshot.replaySettings, nullptr);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_release(runtime, everything, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);

    // Begin takes sub-kind 2 without complaint and the worker refuses it. Without the release just
    // above, this query would be turned away as busy and the message below would not be seen.
    const std::uint64_t invalid = jobs.Run(Args(39, 2));
    const Finished refused = jobs.ReadAndRelease(invalid);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Workspace query is invalid.");
}

// Covers two queries that answer through a job: the whole filter catalog, and the note query with
// targets it must refuse.
TEST_F(WorkspaceJobs, TheFilterCatalogAndNoteQueriesAnswerThroughTheJob)
{
    Jobs jobs(runtime);
    // No collection has been created in this test, so the catalog has to be available without one.
    // Left without an item in text8, the query lists more than one chosen filter and prepares no
    // domain.
    const std::uint64_t catalog = jobs.Run(Args(43));
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, catalog, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(snapshot.filterCatalog, nullptr);
    EXPECT_GT(snapshot.filterCatalog->recordCount, 0u);
    EXPECT_EQ(snapshot.domain, nullptr);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    // This reads the job a second time. A finished job can be read again until its release, and
    // disposing of one snapshot does not use it up.
    jobs.ReadAndRelease(catalog);

    struct NoteCase
    {
        std::uint32_t ownerKind;
        const char16_t* ownerId;
    };
    // Owner kinds 0 and 4 come with an id, so the kind is what is refused. Kind 1 comes without an
    // id, so there the id is at fault. All three get the same message.
    for (const NoteCase& c : {NoteCase{0, u"scene"}, NoteCase{4, u"scene"}, NoteCase{1, nullptr}})
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(46, c.ownerKind);
        args.text8 = c.ownerId;
        const Finished finished = jobs.ReadAndRelease(jobs.Run(args));
        EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.ownerKind;
        EXPECT_EQ(finished.message, u"The selected note target is invalid.") << c.ownerKind;
    }
}

// An image source of the file, in the collection the setup made.
void CreateImageSource(OrvexRuntimeHandle runtime, const std::u16string& path)
{
    OrvexRuntimeCoreSourceSettingArg setting{};
    setting.size = sizeof(setting);
    setting.key = u"filePath";
    setting.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
    setting.textValue = path.c_str();
    OrvexRuntimeCoreSourceCreateSettingsArgs args{};
    args.size = sizeof(args);
    args.typeName = u"Image";
    args.name = u"Poster";
    args.settings = &setting;
    args.settingCount = 1;
    // An ASSERT in a helper leaves the helper and not the test that called it. After a failure
    // here the caller carries on, and its own checks fail next.
    ASSERT_EQ(Code(orvex_runtime_core_create_source_with_settings(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

// The levels are counted below root/name. Nested(root, "eight", 8) makes eight/level1 and so on
// down to level8 and returns that deepest folder.
std::filesystem::path Nested(const std::filesystem::path& root, const std::string& name, int levels)
{
    std::filesystem::path folder = root / name;
    for (int level = 1; level <= levels; ++level)
    {
        folder /= "level" + std::to_string(level);
    }
    std::filesystem::create_directories(folder);
    return folder;
}

// Kind 5 lists the sources whose files are gone, and kind 6 then searches the folder in text32 for
// a file that could replace them. The source has to be created while its file exists and lose it
// afterwards, or there would be nothing for either job to report.
TEST_F(WorkspaceJobs, MissingFilesAreFoundAndMatchedEightFolderLevelsDownButNotNine)
{
    CreateCollection(runtime);
    // The source is made while its file exists; the file then goes away.
    Orvex::Tests::TemporaryFolder original;
    const std::filesystem::path gone = original.Path() / "poster.png";
    std::ofstream(gone) << "png";
    const std::u16string gonePath = OrvexLifecycleTest::U16(gone.string());
    CreateImageSource(runtime, gonePath);
    std::filesystem::remove(gone);
    Jobs jobs(runtime);

    const std::uint64_t find = jobs.Run(Args(5));
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, find, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.missingFiles.viewCount, 1u);
    // views has no type of its own; the row type follows from which list it is. The count is
    // asserted first so that there is a row to look at, and the row's size confirms the cast.
    const auto* row = static_cast<const OrvexRuntimeMissingSourceFileView*>(snapshot.missingFiles.views);
    EXPECT_EQ(row->size, sizeof(OrvexRuntimeMissingSourceFileView));
    EXPECT_EQ(Read(row->settingKey), u"filePath");
    EXPECT_EQ(Read(row->path), gonePath);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(find);

    Orvex::Tests::TemporaryFolder folder;
    struct Case
    {
        const char* tree;
        int levels;
        std::uint64_t matches;
    };
    // Each tree is searched from its own root, folder/eight or folder/nine, so the file in one
    // cannot count as a match in the other. The file in level8 is found and the one in level9 is
    // not.
    for (const Case& c : {Case{"eight", 8, 1}, Case{"nine", 9, 0}})
    {
        const std::filesystem::path deepest = Nested(folder.Path(), c.tree, c.levels);
        std::ofstream(deepest / "poster.png") << "png";
        const std::u16string root = OrvexLifecycleTest::U16((folder.Path() / c.tree).string());
        OrvexRuntimeWorkspaceJobArgs args = Args(6);
        args.text32 = root.c_str();
        const std::uint64_t match = jobs.Run(args);
        ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, match, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS) << c.tree;
        ASSERT_EQ(snapshot.missingFileMatches.viewCount, c.matches) << c.tree;
        if (c.matches == 1)
        {
            const auto* found =
                static_cast<const OrvexRuntimeMissingSourceFileMatchView*>(snapshot.missingFileMatches.views);
            EXPECT_EQ(Read(found->path), OrvexLifecycleTest::U16((deepest / "poster.png").string()));
        }
        // Every folder and the file were examined (the nine-level tree up to its eighth level).
        EXPECT_GE(snapshot.progress, static_cast<std::uint64_t>(std::min(c.levels, 8))) << c.tree;
        // The snapshot is used again in the next round, and a read refuses a record that still has
        // an owner. Dispose keeps the size, so nothing else needs resetting.
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        jobs.ReadAndRelease(match);
    }
}

TEST_F(WorkspaceJobs, EditSelectionAndNoteJobsCheckTheirArgumentsBeforeTheOperation)
{
    Jobs jobs(runtime);
    // Sub-kind 2 is admitted and then refused by the job. This happens before a collection exists,
    // so the argument check does not depend on one.
    const Finished selection = jobs.ReadAndRelease(jobs.Run(Args(45, 2)));
    EXPECT_EQ(selection.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(selection.message, u"The requested operation is not available.");

    CreateCollection(runtime);
    // A note job takes its target from the note record, whatever the record's own fields.
    OrvexRuntimeCoreSceneSourceNoteMutationArgs note{};
    note.size = sizeof(note);
    note.ownerKind = 1;
    note.ownerId = u"no-such-scene";
    note.richTextRtfBase64 = u"";
    note.plainText = u"Remember the intro";
    OrvexRuntimeWorkspaceJobArgs args = Args(47, 3);
    args.text8 = u"ignored";
    args.sceneSourceNote = &note;
    const Finished unknown = jobs.ReadAndRelease(jobs.Run(args));
    EXPECT_NE(unknown.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Without a note the record is refused at begin.
    OrvexRuntimeWorkspaceJobArgs bare = Args(47, 1);
    // Unlike the two jobs above, this one does not reach a worker. Run returns 0 and the reason
    // lands in refusal.
    Outcome refusal;
    EXPECT_EQ(jobs.Run(bare, &refusal), 0u);
    EXPECT_EQ(refusal.message, u"The selected note target changes are invalid.");
}

// Kind 93 covers several operations chosen by the sub-kind: 0 inspects a document, 1 renders a
// preview, 10 sets QR text, 11 creates a source and 12 changes its view. The test goes from the
// number limits through real rendering to a source it creates, which the last cases then need.
TEST_F(WorkspaceJobs, PdfJobsCheckTheirNumbersInspectARealDocumentAndKeepSourceKindsApart)
{
    CreateCollection(runtime);
    OrvexRuntimeOwnedString collection{};
    OrvexRuntimeOwnedString layout{};
    ASSERT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The text is copied by pointer and length before the owned string is disposed, because the
    // create job further down still needs the id.
    const std::u16string collectionId(collection.data, collection.length);
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);

    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "rundown.pdf";
    Orvex::Tests::Media::WriteBlankPdf(file, 2);
    const std::u16string path = OrvexLifecycleTest::U16(file.string());
    const std::u16string pdfRefused = u"Choose a valid PDF source, page or highlight.";
    Jobs jobs(runtime);

    // The job's own limits; the sizes it lets through may still be refused by the
    // renderer with its own message, but never with the job's.
    struct Case
    {
        const char* name;
        std::uint32_t subKind;
        std::int64_t number64;
        std::uint64_t number72;
        bool refusedByTheJob;
    };
    // The accepted preview sizes run from 1 to 4096, and both neighbours, 0 and 4097, are refused.
    // Page 4294967296 is 2 to the power of 32: cut to 32 bits it would become page 0, so it must
    // be refused before it is narrowed.
    for (const Case& c : {Case{"preview size 0", 1, 0, 0, true}, Case{"preview size 4097", 1, 0, 4097, true},
                          Case{"page beyond 32 bits", 0, 4294967296, 0, true},
                          Case{"preview size 4096", 1, 0, 4096, false}, Case{"preview size 1", 1, 0, 1, false}})
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(93, c.subKind);
        args.text32 = path.c_str();
        args.text40 = u"[]";
        args.number64 = c.number64;
        args.number72 = c.number72;
        const Finished finished = jobs.ReadAndRelease(jobs.Run(args));
        EXPECT_EQ(finished.message == pdfRefused, c.refusedByTheJob) << c.name;
    }
    OrvexRuntimeWorkspaceJobArgs preview = Args(93, 1);
    preview.text32 = path.c_str();
    preview.text40 = u"[]";
    preview.number72 = 256;
    const std::uint64_t previewed = jobs.Run(preview);
    OrvexRuntimeWorkspaceJobSnapshot image{};
    image.size = sizeof(image);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, previewed, &image)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(image.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The length is asserted before the bytes are compared, so that memcmp has its four bytes to
    // read. A file that starts this way is a PNG.
    ASSERT_GT(image.resultByteCount, 8u);
    EXPECT_EQ(std::memcmp(image.resultBytes, "\x89PNG", 4), 0);
    orvex_runtime_workspace_job_snapshot_dispose(&image);
    jobs.ReadAndRelease(previewed);

    OrvexRuntimeWorkspaceJobArgs inspect = Args(93, 0);
    inspect.text32 = path.c_str();
    const std::uint64_t inspected = jobs.Run(inspect);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, inspected, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string detail = Read(snapshot.detailText);
    EXPECT_NE(detail.find(u"\"pages\""), std::u16string::npos) << std::string(detail.begin(), detail.end());
    EXPECT_NE(detail.find(u"612"), std::u16string::npos);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(inspected);

    OrvexRuntimeWorkspaceJobArgs create = Args(93, 11);
    create.text8 = u"Rundown";
    create.text24 = collectionId.c_str();
    create.text32 = path.c_str();
    create.text40 = u"[]";
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(create)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The create job is read for its code alone, so the new source is looked up by the name it was
    // given in text8.
    const std::u16string sourceId = SourceIdNamed(runtime, u"Rundown");
    ASSERT_FALSE(sourceId.empty());

    struct SourceCase
    {
        const char* name;
        std::uint32_t subKind;
        std::int64_t zoom;
        std::u16string message;
    };
    const std::u16string qrRefused = u"Choose a valid QR Code source in the active collection.";
    // The source exists but is a PDF, so the QR operation refuses it with the message of its own
    // kind. Zoom 24 is refused while 25 passes below, which puts the lower limit exactly at 25;
    // 401 is past the upper one.
    for (const SourceCase& c :
         {SourceCase{"QR text on a PDF source", 10, 0, qrRefused}, SourceCase{"sub-kind 13", 13, 0, pdfRefused},
          SourceCase{"zoom 24", 12, 24, pdfRefused}, SourceCase{"zoom 401", 12, 401, pdfRefused}})
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(93, c.subKind);
        args.text8 = sourceId.c_str();
        // The zoom cases need a view mode the job accepts, or they could be refused for the text
        // instead of the number.
        args.text40 = c.subKind == 12 ? u"Fit" : u"text";
        args.number64 = c.zoom;
        const Finished finished = jobs.ReadAndRelease(jobs.Run(args));
        EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(finished.message, c.message) << c.name;
    }
    OrvexRuntimeWorkspaceJobArgs view = Args(93, 12);
    view.text8 = sourceId.c_str();
    view.text40 = u"Fit";
    // 25 is the smallest zoom accepted. The value of -1000 shows that a negative value224 is
    // allowed here, as long as it is a number.
    view.number64 = 25;
    view.value224 = -1000;
    EXPECT_EQ(jobs.ReadAndRelease(jobs.Run(view)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

// With an item in text8 and a filter in text40, kind 43 no longer lists the whole catalog. It
// gives the one record and a domain with the single node an edit would act on.
TEST_F(WorkspaceJobs, AQuickFilterQueryGivesTheOneFilterAndTheNodeItWouldEdit)
{
    CreateCollection(runtime);
    OrvexRuntimeCoreDomainSnapshot workspace{};
    workspace.size = sizeof(workspace);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &workspace)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_GT(workspace.sceneItemCount, 0u);
    const std::u16string itemId = Read(workspace.sceneItems[0].id);
    const std::u16string sourceId = Read(workspace.sceneItems[0].sourceId);
    // The ids were copied out above because the item views belong to this snapshot and end with
    // it.
    orvex_runtime_core_domain_snapshot_dispose(&workspace);

    Jobs jobs(runtime);
    OrvexRuntimeWorkspaceJobArgs args = Args(43);
    args.text8 = itemId.c_str();
    args.text40 = u"orvex_color_correction";
    const std::uint64_t quick = jobs.Run(args);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, quick, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(snapshot.filterCatalog, nullptr);
    ASSERT_EQ(snapshot.filterCatalog->recordCount, 1u);
    EXPECT_EQ(Read(snapshot.filterCatalog->records[0].id), u"orvex_color_correction");
    ASSERT_NE(snapshot.domain, nullptr);
    ASSERT_EQ(snapshot.domain->filterNodeCount, 1u);
    const OrvexRuntimeCoreFilterNodeView& node = snapshot.domain->filterNodes[0];
    EXPECT_EQ(Read(node.nodeKind), u"orvex_color_correction");
    // A node that does not exist yet: on the item's source, without an id.
    EXPECT_EQ(node.ownerKind, 1u);
    EXPECT_EQ(Read(node.ownerId), sourceId);
    EXPECT_TRUE(Read(node.id).empty());
    // The domain in this answer is not the workspace: it carries the node and no scenes, although
    // the collection has scene items.
    EXPECT_EQ(snapshot.domain->sceneCount, 0u);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(quick);

    args.text8 = u"no-such-item";
    // text40 is still set from the first query, so the item id is the only change. Begin admits
    // it, and the unknown item shows up in the job's result.
    const Finished unknown = jobs.ReadAndRelease(jobs.Run(args));
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(unknown.message, u"This source cannot be edited right now. Select it again and try again.");
}

// Two jobs of kind 42 change the lists, sub-kind 1 by creating a filter and sub-kind 18 by marking
// a favourite. The catalog query afterwards must show both effects on that one filter and on no
// other.
TEST_F(WorkspaceJobs, FilterJobsKeepTheRecentAndFavouriteListsTheCatalogShows)
{
    CreateCollection(runtime);
    OrvexRuntimeCoreDomainSnapshot workspace{};
    workspace.size = sizeof(workspace);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &workspace)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_GT(workspace.sceneItemCount, 0u);
    const std::u16string sourceId = Read(workspace.sceneItems[0].sourceId);
    orvex_runtime_core_domain_snapshot_dispose(&workspace);

    Jobs jobs(runtime);
    OrvexRuntimeWorkspaceJobArgs create = Args(42, 1);
    create.number64 = 1;
    create.text8 = sourceId.c_str();
    create.text40 = u"orvex_color_correction";
    create.number72 = 1;
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(create)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeWorkspaceJobArgs favourite = Args(42, 18);
    favourite.text8 = u"orvex_color_correction";
    favourite.number64 = 1;
    ASSERT_EQ(jobs.ReadAndRelease(jobs.Run(favourite)).code, ORVEX_RUNTIME_STATUS_SUCCESS);

    const std::uint64_t catalog = jobs.Run(Args(43));
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, catalog, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(snapshot.filterCatalog, nullptr);
    // Guards the loop below. If the filter were absent from the catalog, every record would pass
    // the other branch and the test would succeed without having checked the favourite at all.
    bool seen = false;
    for (std::uint64_t index = 0; index < snapshot.filterCatalog->recordCount; ++index)
    {
        const OrvexRuntimeFilterCatalogRecordView& record = snapshot.filterCatalog->records[index];
        if (Read(record.id) == u"orvex_color_correction")
        {
            seen = true;
            EXPECT_EQ(record.isFavorite, 1u);
            EXPECT_EQ(record.recentRank, 1u);
        }
        else
        {
            EXPECT_EQ(record.isFavorite, 0u) << std::string(record.id.data, record.id.data + record.id.length);
            EXPECT_EQ(record.recentRank, 0u);
        }
    }
    EXPECT_TRUE(seen);
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    jobs.ReadAndRelease(catalog);
}

TEST_F(WorkspaceJobs, TheSnapshotRecordHasAContractAndJobZeroReadsAsFinished)
{
    // The record claims 743 bytes, one short of 744, and the rest is filled with a pattern.
    // Comparing it with its copy afterwards shows that a refused read does not write a single
    // byte.
    OrvexRuntimeWorkspaceJobSnapshot snapshot = OrvexAbiTest::Patterned<OrvexRuntimeWorkspaceJobSnapshot>(743);
    const OrvexRuntimeWorkspaceJobSnapshot before = snapshot;
    EXPECT_EQ(Take(orvex_runtime_workspace_job_read(runtime, 0, &snapshot)).message,
              u"Operation progress could not be read.");
    EXPECT_TRUE(OrvexAbiTest::SameBytes(snapshot, before));
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, 0, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeWorkspaceJobSnapshot record{};
    record.size = sizeof(record);
    // No job has the id 0, since ids start at 1, yet reading it succeeds and shows a finished job
    // without an error. The record still gets an owner, so it must be disposed like any other.
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, 0, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(record.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    EXPECT_EQ(record.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(record.owner, nullptr);
    // A record that still holds an owner is refused until it is disposed.
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, 0, &record)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_workspace_job_snapshot_dispose(&record);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, 0, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_workspace_job_snapshot_dispose(&record);

    // The record was disposed just before, so this failed read starts from an empty one. It leaves
    // the owner null, and nothing has to be disposed after it.
    const Outcome unknown = Take(orvex_runtime_workspace_job_read(runtime, 4242, &record));
    EXPECT_EQ(unknown.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(unknown.message, u"This operation is no longer available.");
    EXPECT_EQ(record.owner, nullptr);
    // Releasing an id that names no job succeeds, so a host does not have to know whether a job is
    // still there before it lets go of it.
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, 4242, 1)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

// Queues 40 jobs without waiting for any and destroys the runtime at once. The latch is the
// callbacks' context, so it has to outlive the drain, which is what guarantees that no callback is
// still to come.
TEST_F(WorkspaceJobs, DestroyingTheRuntimeWithJobsQueuedReturnsAfterEveryCallbackFired)
{
    Latch latch;
    int admitted = 0;
    for (int index = 0; index < 40; ++index)
    {
        // Alternates jobs that end at once as unavailable with jobs that prepare a catalog, so the
        // queue holds both sorts when destruction begins.
        const OrvexRuntimeWorkspaceJobArgs args = Args(index % 2 == 0 ? 17 : 43);
        std::uint64_t id = 0;
        // Begin is called directly so that the jobs can pile up. The ids are dropped and nothing
        // is released, which leaves finished and waiting jobs alike to the destruction.
        if (Code(orvex_runtime_workspace_job_begin(runtime, &args, &id, &Latch::Completed, &latch)) ==
            ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            ++admitted;
        }
    }
    EXPECT_EQ(admitted, 40);
    // Destruction begins (code 7, handle cleared); the drain waits for its end.
    EXPECT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    ASSERT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Meaningful only after the drain; before it, some callbacks could still be outstanding. Every
    // one of the 40 admitted jobs must have called back, whether it ran or not.
    EXPECT_EQ(latch.Count(), admitted);
}

} // namespace
